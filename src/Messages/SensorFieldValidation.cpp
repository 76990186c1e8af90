#include "SensorFieldValidation.h"

namespace Corvane {

bool SensorFieldValidation::parse(const nlohmann::json *value)
{
    return parseTraced(value, __FILE__, __LINE__);
}

void SensorFieldValidation::toJson(nlohmann::json &object) const
{
    std::uint32_t u32 = 0;
    std::int32_t i32 = 0;
    bool flag = false;
    if (getUInt32("id", u32)) {
        object["id"] = u32;
    }
    if (getBool("alarm", flag)) {
        object["alarm"] = flag;
    }
    bool targetFound = false;
    if (!getBool("target_found", targetFound)) {
        return;
    }
    object["target_found"] = targetFound;
    if (!targetFound) {
        return;
    }
    if (getInt32("angle", i32)) {
        object["angle"] = i32;
    }
    if (getUInt32("distance", u32)) {
        object["distance"] = u32;
    }
    if (getBool("sod", flag)) {
        object["sod"] = flag;
    }
}

} // namespace Corvane
