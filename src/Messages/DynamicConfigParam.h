// One dynamic configuration: its number, its checksum and the part of it that belongs to each sensor.
#pragma once

#include "BaseJsonParam.h"
#include "SensorDynamicConfigParam.h"

#include <vector>

namespace Corvane {

class DynamicConfigParam : public BaseJsonParam {
public:
    bool parse(const nlohmann::json *value);
    void toJson(nlohmann::json &object) const;
    // The sensor parts become the other's list, in its order; the caller pairs configurations by "id".
    bool update(const DynamicConfigParam &other);

    bool getId(std::uint8_t &id) const { return getUInt8("id", id); }
    void setId(std::uint8_t id) { setUInt8("id", id); }
    bool getChecksum(std::uint32_t &checksum) const { return getUInt32("checksum", checksum); }
    void setChecksum(std::uint32_t checksum) { setUInt32("checksum", checksum); }
    // Appends; false (vector untouched) when "sensor_configs" is absent or not an array.
    bool getSensorDynamicConfigs(std::vector<SensorDynamicConfigParam> &configs) const;
    void setSensorDynamicConfigs(const std::vector<SensorDynamicConfigParam> &configs);
};

} // namespace Corvane
