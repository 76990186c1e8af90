#include "SensorFieldV0Param.h"

namespace Corvane {

bool SensorFieldV0Param::parse(const nlohmann::json *value)
{
    return parseTraced(value, __FILE__, __LINE__);
}

void SensorFieldV0Param::toJson(nlohmann::json &object) const
{
    std::uint8_t u8 = 0;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    bool flag = false;
    if (getWorkingMode(u8)) {
        object["working_mode"] = u8;
    }
    if (getFovLeft(i16)) {
        object["fov_left"] = i16;
    }
    if (getFovRight(i16)) {
        object["fov_right"] = i16;
    }
    if (getRestartTimeout(u16)) {
        object["restart_timeout"] = u16;
    }
    if (getDistance(u16)) {
        object["distance"] = u16;
    }
    if (getId(u8)) {
        object["id"] = u8;
    }
    if (getStaticObjectsDetection(flag)) {
        object["static_objects_detection"] = flag;
    }
    if (getRcsGain(u16)) {
        object["rcs_gain"] = JsonNumber::rawToScaled(u16, kRcsGainScale, kRcsGainOffset);
    }
    std::int16_t left = 0;
    std::int16_t right = 0;
    if (getCorridorLeft(left)) {
        object["corridor_left"] = left;
    }
    if (getCorridorRight(right)) {
        object["corridor_right"] = right;
    }
    object["shape_type"] = (left != 0 || right != 0) ? "corridor" : "cone";
}

bool SensorFieldV0Param::update(const SensorFieldV0Param &other)
{
    std::uint8_t mine = 0;
    std::uint8_t theirs = 0;
    if (!getId(mine) || !other.getId(theirs) || mine != theirs) {
        return false;
    }
    std::uint8_t u8 = 0;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    bool flag = false;
    if (other.getWorkingMode(u8)) {
        setWorkingMode(u8);
    }
    if (other.getFovLeft(i16)) {
        setFovLeft(i16);
    }
    if (other.getFovRight(i16)) {
        setFovRight(i16);
    }
    if (other.getRestartTimeout(u16)) {
        setRestartTimeout(u16);
    }
    if (other.getDistance(u16)) {
        setDistance(u16);
    }
    if (other.getStaticObjectsDetection(flag)) {
        setStaticObjectsDetection(flag);
    }
    if (other.getRcsGain(u16)) {
        setRcsGain(u16);
    }
    if (other.getCorridorLeft(i16)) {
        setCorridorLeft(i16);
    }
    if (other.getCorridorRight(i16)) {
        setCorridorRight(i16);
    }
    return true;
}

} // namespace Corvane
