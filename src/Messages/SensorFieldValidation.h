// The validation result of one field of a sensor.
#pragma once

#include "BaseJsonParam.h"

#include <string>

namespace Corvane {

class SensorFieldValidation : public BaseJsonParam {
public:
    // One field's result as a device reports it; angle, distance and "sod" count only with a target.
    struct Result {
        std::uint32_t id = 0;
        bool alarm = false;
        bool targetFound = false;
        std::int32_t angle = 0;
        std::uint32_t distance = 0;
        bool sod = false;
    };

    bool parse(const nlohmann::json *value);
    // Angle, distance and "sod" only travel when a target was found.
    void toJson(nlohmann::json &object) const;
    // The same form written from a field object as parse would take it, without a bag in between.
    static void toJson(const nlohmann::json &stored, nlohmann::json &object);
    // The form of a bag holding the result's values.
    static nlohmann::json toJson(const Result &result);

    void setId(std::uint32_t id) { setUInt32("id", id); }
    void setAlarm(bool alarm) { setBool("alarm", alarm); }
    void setTargetFound(bool found) { setBool("target_found", found); }
    void setSod(bool sod) { setBool("sod", sod); }
    void setAngle(std::int32_t angle) { setInt32("angle", angle); }
    void setDistance(std::uint32_t distance) { setUInt32("distance", distance); }

private:
    template <class Lookup>
    static void writeJson(const Lookup &lookup, nlohmann::json &object);
};

} // namespace Corvane
