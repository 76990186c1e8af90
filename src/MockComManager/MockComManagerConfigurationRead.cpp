// Configuration read: the whole configuration with the status, and the CRCs and hash, which the simulated
// device does not compute.
#include "MockComManager.h"

#include "ConfigurationParams.h"
#include "ControllerStatus.h"
#include "RawSystemConfiguration.h"
#include "SensorStatus.h"

#include <algorithm>
#include <vector>

namespace Corvane {

bool MockComManager::getJsonSystemConfiguration(ConfigurationParams *result)
{
    if (result == nullptr || !configuration) {
        return false;
    }
    *result = *configuration;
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
