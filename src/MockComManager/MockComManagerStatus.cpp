// Status and system information: the stored configuration, and the status of the controller and its sensors.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "ConfigurationParams.h"
#include "ControllerStatus.h"
#include "SensorStatus.h"

#include <vector>

namespace Corvane {

using namespace MockDetail;

// Reports the simulated device's state: a copy of the configuration in memory, and a healthy
// status made up on each call. The status depends on the configuration only for the sensor family,
// which must be known before any sensor is reported.
bool MockComManager::getSystemInfo(ConfigurationParams *result)
{
    if (result == nullptr || !configuration) {
        return false;
    }
    *result = *configuration;
    return true;
}

bool MockComManager::debugGetStatus()
{
    return true;
}

bool MockComManager::getSystemStatus(ControllerStatus *controller, std::vector<SensorStatus> &sensors, u32 sensorCount)
{
    if (controller == nullptr) {
        return false;
    }
    // Running, no error, no OSSD or input set, dynamic configuration 1.
    ControllerStatus status;
    status.setFromSystemStatus(0, 0, 0xF0, 0, 0, 0, 0, 1);
    status.setTeachinFeedback(0);
    *controller = status;

    std::int32_t family = 0;
    // Fails after the controller status has been written; the sensor list is then unchanged.
    if (!parseSensorsModel(family)) {
        return false;
    }
    // A request for more sensors than the payload holds is cut to ZAN_PAYLOAD_SENSORS; zero adds
    // none and still succeeds.
    const u32 count = std::min<u32>(sensorCount, ZAN_PAYLOAD_SENSORS);
    for (u32 node = 1; node <= count; ++node) {
        SensorStatus sensor;
        sensor.setId(static_cast<std::uint8_t>(node));
        sensor.setErrorContext(family);
        sensor.setRunning(true);
        sensor.setError(0, 0, 0, 0);
        sensor.setInBoot(false);
        sensor.setLevelAndConfiguring(false, false);
        sensor.addFieldStatus({});
        sensors.push_back(sensor);
    }
    return true;
}

} // namespace Corvane
