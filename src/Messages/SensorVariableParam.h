// One sensor's value of a multiple-sensor variable: "sensor_id" (node id) and "value".
#pragma once

#include "BaseJsonParam.h"

#include <cstdint>

namespace Corvane {

class SensorVariableParam : public BaseJsonParam {
public:
    bool parse(const nlohmann::json *value);
    // Writes the keys the bag holds.
    void toJson(nlohmann::json &object) const;

    bool getSensorId(std::uint8_t &id) const { return getUInt8("sensor_id", id); }
    void setSensorId(std::uint8_t id) { setUInt8("sensor_id", id); }
    bool getValue(std::uint32_t &value) const { return getUInt32("value", value); }
    void setValue(std::uint32_t value) { setUInt32("value", value); }
};

} // namespace Corvane
