// Configuration read: the whole configuration with the status, and the CRCs and hash, which the simulated
// device does not compute.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "ConfigurationParams.h"
#include "ControllerStatus.h"
#include "RawSystemConfiguration.h"
#include "SensorStatus.h"
#include "ZANParameterRevisions.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <string_view>
#include <array>
#include <vector>

namespace Corvane {

using namespace MockDetail;

namespace {

// Below the per-sensor revision a controller keeps the masking and accelerometer settings of the first sensor
// alone and reads them back as every sensor's.
void firstSensorsAntiTamperingForAll(ConfigurationParams &config)
{
    std::uint32_t revision = 0;
    if (!uint32Of(config, "param_vers", revision) || revision >= kPerSensorAntiTamperingRevision) {
        return;
    }
    BaseJsonParam::Map map = config.getMap();
    const auto sensors = map.find(std::string_view("sensors"));
    if (sensors == map.end() || !sensors->second.is_array() || sensors->second.size() < 2 ||
        !sensors->second.front().is_object()) {
        return;
    }
    const nlohmann::json first = sensors->second.front();
    for (nlohmann::json &sensor : sensors->second) {
        if (!sensor.is_object()) {
            continue;
        }
        for (const char *key : {"masking_sensitivity", "masking_distance", "acc_enable", "acc_enable_pitch",
                                "acc_enable_roll", "acc_enable_yaw"}) {
            if (const auto held = first.find(key); held != first.end()) {
                sensor[key] = *held;
            }
        }
    }
    config.assignMap(std::move(map));
}

// The sensors as a controller of the device's revision and family reads them, whatever the device file holds (a
// file of an older mock holds robustness members where a controller has none): each sensor's internal firmware as
// the sensor answers it (`internalFirmware`, by id).
void sensorsAsRead(ConfigurationParams &config, const std::array<u32, ZAN_PAYLOAD_SENSORS> &internalFirmware)
{
    std::uint32_t revision = 0;
    uint32Of(config, "param_vers", revision);
    std::int32_t family = 0;
    const bool jup = parseSensorFamily(textOf(config, "sensors_model"), &family) && family == SensorFamilyJup;
    std::vector<SensorParam> sensors;
    if (!tolerant([&] { return config.getSensors(sensors); })) {
        return;
    }
    robustnessAsAControllerReadsIt(sensors, revision >= kEnvironmentalRobustnessRevision, jup);
    for (SensorParam &sensor : sensors) {
        std::uint8_t id = 0;
        if (sensorIdOf(sensor, id) && id >= 1 && id <= internalFirmware.size()) {
            sensor.setFirmwareVersInternal(internalFirmwareText(internalFirmware[id - 1]));
        }
    }
    config.setSensors(sensors);
}

} // namespace

bool MockComManager::getJsonSystemConfiguration(ConfigurationParams *result)
{
    if (result == nullptr || !configuration) {
        return false;
    }
    *result = *configuration;
    firstSensorsAntiTamperingForAll(*result);
    // Each sensor's internal firmware as a controller asks the sensor for it: its own, the family's where the
    // device file names none, and 0.0.0 from a sensor not connected.
    std::array<u32, ZAN_PAYLOAD_SENSORS> internalFirmware{};
    getSensorsInternalFw(ZAN_PAYLOAD_SENSORS, internalFirmware.data());
    sensorsAsRead(*result, internalFirmware);
    ControllerStatus status;
    std::vector<SensorStatus> sensors;
    getSystemStatus(&status, sensors, cappedNumSensors());
    result->setControllerStatus(status);
    return true;
}

bool MockComManager::getSystemConfiguration(RawSystemConfiguration &, u32)
{
    return false;
}

bool MockComManager::getConfigurationCrc(u8 first, u8 last, u32 *values, u32 *crc)
{
    if (values != nullptr && last >= first) {
        std::fill(values, values + (last - first + 1), 0u);
    }
    if (crc != nullptr) {
        *crc = 0;
    }
    return true;
}

bool MockComManager::getConfigurationHash(std::string *)
{
    return true;
}

} // namespace Corvane
