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

} // namespace Corvane
