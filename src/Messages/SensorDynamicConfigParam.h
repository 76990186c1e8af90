// The part of one dynamic configuration that belongs to one sensor: its node id and its fields.
#pragma once

#include "BaseJsonParam.h"
#include "SensorFieldV0Param.h"

#include <vector>

namespace Corvane {

class SensorDynamicConfigParam : public BaseJsonParam {
public:
    bool parse(const nlohmann::json *value);
    void toJson(nlohmann::json &object) const;
    // The fields become the other's list, in its order, each completed from this bag's field of the same id.
    bool update(const SensorDynamicConfigParam &other);

    bool getSensorId(std::uint8_t &id) const { return getUInt8("sensor_id", id); }
    void setSensorId(std::uint8_t id) { setUInt8("sensor_id", id); }
    // Appends; false (vector untouched) when "fields" is absent or not an array.
    bool getSensorsFields(std::vector<SensorFieldV0Param> &fields) const;
    void setSensorsFields(const std::vector<SensorFieldV0Param> &fields);
};

} // namespace Corvane
