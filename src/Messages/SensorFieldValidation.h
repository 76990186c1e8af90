// The validation result of one field of a sensor.
#pragma once

#include "BaseJsonParam.h"

namespace Corvane {

class SensorFieldValidation : public BaseJsonParam {
public:
    bool parse(const nlohmann::json *value);
    // Angle, distance and "sod" only travel when a target was found.
    void toJson(nlohmann::json &object) const;

    void setId(std::uint32_t id) { setUInt32("id", id); }
    void setAlarm(bool alarm) { setBool("alarm", alarm); }
    void setTargetFound(bool found) { setBool("target_found", found); }
    void setSod(bool sod) { setBool("sod", sod); }
    void setAngle(std::int32_t angle) { setInt32("angle", angle); }
    void setDistance(std::uint32_t distance) { setUInt32("distance", distance); }
};

} // namespace Corvane
