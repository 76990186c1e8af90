/*
 * Fills the bag from one JSON item and writes out only the members it can read back, so an absent
 * key stays absent.
 */
#include "SensorVariableParam.h"

namespace Corvane {

bool SensorVariableParam::parse(const nlohmann::json *value)
{
    return parseTraced(value, __FILE__, __LINE__);
}

void SensorVariableParam::toJson(nlohmann::json &object) const
{
    std::uint8_t id = 0;
    if (getSensorId(id)) {
        object["sensor_id"] = id;
    }
    std::uint32_t value = 0;
    if (getValue(value)) {
        object["value"] = value;
    }
}

} // namespace Corvane
