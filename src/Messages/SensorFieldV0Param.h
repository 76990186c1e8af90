// One detection field of one sensor in one dynamic configuration.
#pragma once

#include "BaseJsonParam.h"

namespace Corvane {

class SensorFieldV0Param : public BaseJsonParam {
public:
    // "rcs_gain" is kept as a gain in steps of 0.01; the device's raw value is 100 * gain + 2000.
    static constexpr std::uint16_t kRcsGainScale = 100;
    static constexpr std::uint16_t kRcsGainOffset = 2000;

    bool parse(const nlohmann::json *value);
    // Adds the derived "shape_type".
    void toJson(nlohmann::json &object) const;
    // What toJson writes, from anything with this bag's getters: the bag itself, a field object read in place
    // (JsonView) or a field of the device record. The one writer of a field's JSON.
    template <class Source>
    static void writeJson(const Source &source, nlohmann::json &object);

    // A field object read in place, with the bag's getters and their conversions and errors, so a reader that
    // only looks need not copy the members into a bag first. The object must outlive the view.
    class JsonView {
    public:
        explicit JsonView(const nlohmann::json &object) : _object(object) {}

        // The member, or null when absent.
        const nlohmann::json *member(const char *key) const
        {
            const auto found = _object.find(key);
            return found == _object.end() ? nullptr : &*found;
        }
        bool getId(std::uint8_t &id) const { return readStoredUInt8(member("id"), id); }
        bool getWorkingMode(std::uint8_t &mode) const { return readStoredUInt8(member("working_mode"), mode); }
        bool getFovLeft(std::int16_t &fov) const { return readStoredInt16(member("fov_left"), fov); }
        bool getFovRight(std::int16_t &fov) const { return readStoredInt16(member("fov_right"), fov); }
        bool getRestartTimeout(std::uint16_t &timeout) const
        {
            return readStoredInt16(member("restart_timeout"), timeout);
        }
        bool getDistance(std::uint16_t &distance) const { return readStoredInt16(member("distance"), distance); }
        bool getStaticObjectsDetection(bool &on) const
        {
            return readStoredBool(member("static_objects_detection"), on);
        }
        bool getRcsGain(std::uint16_t &raw) const
        {
            return readStoredScaled(member("rcs_gain"), raw, kRcsGainScale, kRcsGainOffset);
        }
        bool getCorridorLeft(std::int16_t &width) const { return readStoredInt16(member("corridor_left"), width); }
        bool getCorridorRight(std::int16_t &width) const
        {
            return readStoredInt16(member("corridor_right"), width);
        }

    private:
        const nlohmann::json &_object;
    };
    // Copies the keys the other field holds when both have the same "id".
    bool update(const SensorFieldV0Param &other);

    bool getId(std::uint8_t &id) const { return getUInt8("id", id); }
    void setId(std::uint8_t id) { setUInt8("id", id); }
    bool getWorkingMode(std::uint8_t &mode) const { return getUInt8("working_mode", mode); }
    void setWorkingMode(std::uint8_t mode) { setUInt8("working_mode", mode); }
    bool getFovLeft(std::int16_t &fov) const { return getInt16("fov_left", fov); }
    void setFovLeft(std::int16_t fov) { setInt16("fov_left", fov); }
    bool getFovRight(std::int16_t &fov) const { return getInt16("fov_right", fov); }
    void setFovRight(std::int16_t fov) { setInt16("fov_right", fov); }
    bool getRestartTimeout(std::uint16_t &timeout) const { return getInt16("restart_timeout", timeout); }
    void setRestartTimeout(std::uint16_t timeout) { setUInt16("restart_timeout", timeout); }
    bool getDistance(std::uint16_t &distance) const { return getInt16("distance", distance); }
    void setDistance(std::uint16_t distance) { setUInt16("distance", distance); }
    bool getStaticObjectsDetection(bool &on) const { return getBool("static_objects_detection", on); }
    void setStaticObjectsDetection(bool on) { setBool("static_objects_detection", on); }
    bool getRcsGain(std::uint16_t &raw) const { return getScaled("rcs_gain", raw, kRcsGainScale, kRcsGainOffset); }
    void setRcsGain(std::uint16_t raw) { setScaled("rcs_gain", raw, kRcsGainScale, kRcsGainOffset); }
    bool getCorridorLeft(std::int16_t &width) const { return getInt16("corridor_left", width); }
    void setCorridorLeft(std::int16_t width) { setInt16("corridor_left", width); }
    bool getCorridorRight(std::int16_t &width) const { return getInt16("corridor_right", width); }
    void setCorridorRight(std::int16_t width) { setInt16("corridor_right", width); }
};

template <class Source>
void SensorFieldV0Param::writeJson(const Source &source, nlohmann::json &object)
{
    std::uint8_t u8 = 0;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    bool flag = false;
    if (source.getWorkingMode(u8)) {
        object["working_mode"] = u8;
    }
    if (source.getFovLeft(i16)) {
        object["fov_left"] = i16;
    }
    if (source.getFovRight(i16)) {
        object["fov_right"] = i16;
    }
    if (source.getRestartTimeout(u16)) {
        object["restart_timeout"] = u16;
    }
    if (source.getDistance(u16)) {
        object["distance"] = u16;
    }
    if (source.getId(u8)) {
        object["id"] = u8;
    }
    if (source.getStaticObjectsDetection(flag)) {
        object["static_objects_detection"] = flag;
    }
    if (source.getRcsGain(u16)) {
        object["rcs_gain"] = JsonNumber::rawToScaled(u16, kRcsGainScale, kRcsGainOffset);
    }
    std::int16_t left = 0;
    std::int16_t right = 0;
    if (source.getCorridorLeft(left)) {
        object["corridor_left"] = left;
    }
    if (source.getCorridorRight(right)) {
        object["corridor_right"] = right;
    }
    object["shape_type"] = (left != 0 || right != 0) ? "corridor" : "cone";
}

} // namespace Corvane
