// One detection field of one sensor in one dynamic configuration.
#pragma once

#include "BaseJsonParam.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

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

    // The members a field writes, in the order of their names (the order of a JSON object's members).
    static constexpr std::string_view kKeys[] = {
        "corridor_left",   "corridor_right",           "distance",    "fov_left", "fov_right", "id", "rcs_gain",
        "restart_timeout", "static_objects_detection", "working_mode"};

    // The index of `key` in kKeys, or the size of kKeys for another key.
    static constexpr std::size_t keyIndex(std::string_view key)
    {
        std::size_t index = 0;
        while (index < std::size(kKeys) && kKeys[index] != key) {
            ++index;
        }
        return index;
    }

    // A field object read in place, with the bag's getters and their conversions and errors, so a reader that
    // only looks need not copy the members into a bag first. The object must outlive the view.
    class JsonView {
    public:
        // One walk over the object's members, whose names come in order like kKeys.
        explicit JsonView(const nlohmann::json &object);

        // The member, or null when absent (or not one of kKeys).
        const nlohmann::json *member(std::string_view key) const;
        // The member of kKeys[index] (see keyIndex), or null when absent.
        const nlohmann::json *memberAt(std::size_t index) const { return _members[index]; }
        bool getCorridorLeft(std::int16_t &width) const { return readStoredInt16(_members[0], width); }
        bool getCorridorRight(std::int16_t &width) const { return readStoredInt16(_members[1], width); }
        bool getDistance(std::uint32_t &distance) const { return readStoredUInt32(_members[2], distance); }
        bool getFovLeft(std::int16_t &fov) const { return readStoredInt16(_members[3], fov); }
        bool getFovRight(std::int16_t &fov) const { return readStoredInt16(_members[4], fov); }
        bool getId(std::uint8_t &id) const { return readStoredUInt8(_members[5], id); }
        bool getRcsGain(std::uint16_t &raw) const
        {
            return readStoredScaled(_members[6], raw, kRcsGainScale, kRcsGainOffset);
        }
        bool getRestartTimeout(std::uint16_t &timeout) const { return readStoredInt16(_members[7], timeout); }
        bool getStaticObjectsDetection(bool &on) const { return readStoredBool(_members[8], on); }
        bool getWorkingMode(std::uint8_t &mode) const { return readStoredUInt8(_members[9], mode); }

    private:
        const nlohmann::json *_members[std::size(kKeys)] = {};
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
    // Millimetres: the device keeps a band's ends in centimetres, 16 bits, so a band may pass 65,535 mm.
    bool getDistance(std::uint32_t &distance) const { return getUInt32("distance", distance); }
    void setDistance(std::uint32_t distance) { setUInt32("distance", distance); }
    bool getStaticObjectsDetection(bool &on) const { return getBool("static_objects_detection", on); }
    void setStaticObjectsDetection(bool on) { setBool("static_objects_detection", on); }
    bool getRcsGain(std::uint16_t &raw) const { return getScaled("rcs_gain", raw, kRcsGainScale, kRcsGainOffset); }
    void setRcsGain(std::uint16_t raw) { setScaled("rcs_gain", raw, kRcsGainScale, kRcsGainOffset); }
    bool getCorridorLeft(std::int16_t &width) const { return getInt16("corridor_left", width); }
    void setCorridorLeft(std::int16_t width) { setInt16("corridor_left", width); }
    bool getCorridorRight(std::int16_t &width) const { return getInt16("corridor_right", width); }
    void setCorridorRight(std::int16_t width) { setInt16("corridor_right", width); }

private:
    // What a source gives, read once.
    struct Values {
        std::uint8_t workingMode = 0;
        std::int16_t fovLeft = 0;
        std::int16_t fovRight = 0;
        std::uint16_t restartTimeout = 0;
        std::uint32_t distance = 0;
        std::uint8_t id = 0;
        bool staticObjects = false;
        std::uint16_t gain = 0;
        std::int16_t left = 0;
        std::int16_t right = 0;
        bool hasWorkingMode = false;
        bool hasFovLeft = false;
        bool hasFovRight = false;
        bool hasRestartTimeout = false;
        bool hasDistance = false;
        bool hasId = false;
        bool hasStaticObjects = false;
        bool hasGain = false;
        bool hasLeft = false;
        bool hasRight = false;

        const char *shapeType() const { return left != 0 || right != 0 ? "corridor" : "cone"; }
    };
    template <class Source>
    static Values read(const Source &source);
};

template <class Source>
SensorFieldV0Param::Values SensorFieldV0Param::read(const Source &source)
{
    // Read in the getters' order, so a wrong type raises the error it always raised.
    Values v;
    v.hasWorkingMode = source.getWorkingMode(v.workingMode);
    v.hasFovLeft = source.getFovLeft(v.fovLeft);
    v.hasFovRight = source.getFovRight(v.fovRight);
    v.hasRestartTimeout = source.getRestartTimeout(v.restartTimeout);
    v.hasDistance = source.getDistance(v.distance);
    v.hasId = source.getId(v.id);
    v.hasStaticObjects = source.getStaticObjectsDetection(v.staticObjects);
    v.hasGain = source.getRcsGain(v.gain);
    v.hasLeft = source.getCorridorLeft(v.left);
    v.hasRight = source.getCorridorRight(v.right);
    return v;
}

template <class Source>
void SensorFieldV0Param::writeJson(const Source &source, nlohmann::json &object)
{
    using nlohmann::json;
    const Values v = read(source);

    // Members go in in the order of their names, each at the end of those before it.
    if (object.is_null()) {
        object = json::object();
    }
    if (!object.is_object()) {
        (void)object["shape_type"]; // the JSON library's error for a member of a non-object
    }
    json::object_t &members = object.get_ref<json::object_t &>();
    const auto put = [&members](bool present, const char *key, json value) {
        if (present) {
            members.insert_or_assign(members.end(), key, std::move(value));
        }
    };
    put(v.hasLeft, "corridor_left", v.left);
    put(v.hasRight, "corridor_right", v.right);
    put(v.hasDistance, "distance", v.distance);
    put(v.hasFovLeft, "fov_left", v.fovLeft);
    put(v.hasFovRight, "fov_right", v.fovRight);
    put(v.hasId, "id", v.id);
    put(v.hasGain, "rcs_gain", JsonNumber::rawToScaled(v.gain, kRcsGainScale, kRcsGainOffset));
    put(v.hasRestartTimeout, "restart_timeout", v.restartTimeout);
    put(true, "shape_type", v.shapeType());
    put(v.hasStaticObjects, "static_objects_detection", v.staticObjects);
    put(v.hasWorkingMode, "working_mode", v.workingMode);
}

} // namespace Corvane
