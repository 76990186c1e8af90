/*
 * Locates and merges the members of a detection field. JsonView walks a stored object once and
 * keeps pointers into it, while update carries the present members from one bag to another through
 * typed getters and setters.
 */
#include "SensorFieldV0Param.h"

#include <string_view>

namespace Corvane {

bool SensorFieldV0Param::parse(const nlohmann::json *value)
{
    return parseTraced(value, __FILE__, __LINE__);
}

SensorFieldV0Param::JsonView::JsonView(const nlohmann::json &object)
{
    if (!object.is_object()) {
        return;
    }
    std::size_t next = 0;
    for (const auto &[name, value] : object.get_ref<const nlohmann::json::object_t &>()) {
        const std::string_view key(name);
        // Both sequences ascend, so keys smaller than the current name are absent and can be
        // passed for good. After "distance", the name "id" passes "fov_left" and "fov_right" and
        // fills slot 5.
        while (next < std::size(kKeys) && key > kKeys[next]) {
            ++next;
        }
        if (next == std::size(kKeys)) {
            break;
        }
        // A name outside kKeys, such as "shape_type", matches nothing and leaves next where it is.
        if (key == kKeys[next]) {
            _members[next++] = &value;
        }
    }
}

const nlohmann::json *SensorFieldV0Param::JsonView::member(std::string_view key) const
{
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        if (key == kKeys[i]) {
            return _members[i];
        }
    }
    return nullptr;
}

void SensorFieldV0Param::toJson(nlohmann::json &object) const
{
    writeJson(*this, object);
}

bool SensorFieldV0Param::update(const SensorFieldV0Param &other)
{
    std::uint8_t mine = 0;
    std::uint8_t theirs = 0;
    // The ids are compared before anything is written, so false means this field is unchanged and
    // a caller may try another.
    if (!getId(mine) || !other.getId(theirs) || mine != theirs) {
        return false;
    }
    std::uint8_t u8 = 0;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    bool flag = false;
    // From here on, a member the other field lacks keeps its present value.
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
    std::uint32_t distance = 0;
    if (other.getDistance(distance)) {
        setDistance(distance);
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
