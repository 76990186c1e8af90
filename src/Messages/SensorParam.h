// One sensor of the controller's configuration: identity, status, mounting, masking and robustness settings,
// and the output group of each of its four fields.
#pragma once

#include "BaseJsonParam.h"
#include "SensorInfo.h"

#include <string>

namespace Corvane {

// Each setting is a keyed value in the base, so the getters that return bool can tell a missing
// setting from a stored zero. Use the out-argument only when the call returned true.
class SensorParam : public BaseJsonParam {
public:
    // Sizes the table of output-group keys; raising it alone would leave null keys at the end of
    // that table.
    static constexpr std::uint8_t kFieldCount = 4;

    bool parse(const nlohmann::json *value);
    // Adds the derived "type" and "capabilities".
    void toJson(nlohmann::json &object) const;
    // Copies the keys the other sensor holds when both have the same "id".
    bool update(const SensorParam &other);

    // The key that update compares: it refuses to merge unless the id can be read on both sides
    // and the values are equal.
    bool getId(std::uint8_t &id) const { return getUInt8("id", id); }
    void setId(std::uint8_t id) { setUInt8("id", id); }
    std::string getSerialNumber() const { return getString("serial_number"); }
    void setSerialNumber(std::string text) { setString("serial_number", text); }

    bool getGroup(std::uint32_t &group) const { return getUInt32("group", group); }
    // Together with getExtcap, the source of the derived "type" and "capabilities"; without it the
    // type reads "n.a." and the model-based capabilities are false.
    bool getHwid(std::uint32_t &hwid) const { return getUInt32("hwid", hwid); }
    bool getExtcap(std::uint32_t &extcap) const { return getUInt32("extcap", extcap); }
    bool getMaskingDistance(std::uint32_t &distance) const { return getUInt32("masking_distance", distance); }
    // The position values and yaw are unsigned 16-bit while pitch and roll are signed, so only
    // those two can be negative.
    bool getX(std::uint16_t &x) const { return getInt16("x", x); }
    bool getY(std::uint16_t &y) const { return getInt16("y", y); }
    bool getH(std::uint16_t &h) const { return getInt16("h", h); }
    bool getYaw(std::uint16_t &yaw) const { return getInt16("yaw", yaw); }
    bool getPitch(std::int16_t &pitch) const { return getInt16("pitch", pitch); }
    bool getRoll(std::int16_t &roll) const { return getInt16("roll", roll); }
    // Has no found flag; toJson and update take an empty result as not set.
    std::string getMaskingSensitivity() const { return getString("masking_sensitivity"); }
    // Flags: true exactly when the stored number is 1.
    bool getEnvironmentalRobustness(bool &on) const { return getFlag("environmental_robustness", on); }
    bool getEnvironmentalRobustness2(bool &on) const { return getFlag("environmental_robustness_2", on); }
    bool getAccEnable(bool &on) const { return getFlag("acc_enable", on); }
    bool getAccEnablePitch(bool &on) const { return getFlag("acc_enable_pitch", on); }
    bool getAccEnableRoll(bool &on) const { return getFlag("acc_enable_roll", on); }
    bool getAccEnableYaw(bool &on) const { return getFlag("acc_enable_yaw", on); }
    // Index 0 to 3 for fields 1 to 4; false for any other index.
    bool getFieldOutputGroup(std::uint8_t index, std::uint32_t &group) const;
    // Worked out from the hardware id on each call, not stored.
    std::string getModelType() const;
    bool isRcsEditable() const;

    void setStatus(std::string text) { setString("status", text); }
    void setStatusDetail(std::string text) { setString("status_detail", text); }
    void setHardwareVers(std::string text) { setString("hardware_vers", text); }
    // update overwrites this key even with an empty text, unlike the other texts.
    void setFirmwareVersInternal(std::string text) { setString("firmware_vers_internal", text); }
    void setMaskingSensitivity(std::string text) { setString("masking_sensitivity", text); }
    void setStatusLevel(std::uint32_t level) { setUInt32("status_level", level); }
    // Values above 2147483647 turn negative in toJson, which writes the group as a signed number.
    void setGroup(std::uint32_t group) { setUInt32("group", group); }
    void setHwid(std::uint32_t hwid) { setUInt32("hwid", hwid); }
    void setExtcap(std::uint32_t extcap) { setUInt32("extcap", extcap); }
    void setMaskingDistance(std::uint32_t distance) { setUInt32("masking_distance", distance); }
    void setX(std::uint16_t x) { setUInt16("x", x); }
    void setY(std::uint16_t y) { setUInt16("y", y); }
    void setH(std::uint16_t h) { setUInt16("h", h); }
    void setYaw(std::uint16_t yaw) { setUInt16("yaw", yaw); }
    void setPitch(std::int16_t pitch) { setInt16("pitch", pitch); }
    void setRoll(std::int16_t roll) { setInt16("roll", roll); }
    // Flags keep the low 8 bits of the argument.
    void setEnvironmentalRobustness(std::uint32_t value) { setFlag("environmental_robustness", value); }
    void setEnvironmentalRobustness2(std::uint32_t value) { setFlag("environmental_robustness_2", value); }
    void setAccEnable(std::uint32_t value) { setFlag("acc_enable", value); }
    void setAccEnablePitch(std::uint32_t value) { setFlag("acc_enable_pitch", value); }
    void setAccEnableRoll(std::uint32_t value) { setFlag("acc_enable_roll", value); }
    void setAccEnableYaw(std::uint32_t value) { setFlag("acc_enable_yaw", value); }
    // setSensorInfo sets this to 1 or 0 from SensorInfo::isConnected.
    void setConnected(std::uint32_t value) { setFlag("connected", value); }
    // False for an index of 4 or more, with nothing stored.
    bool setFieldOutputGroup(std::uint8_t index, std::uint32_t group);
    // Takes the identity keys from the sensor's information record.
    void setSensorInfo(SensorInfo info);

private:
    bool getFlag(const char *key, bool &on) const;
    // The mask can change what a large number means: 257 is stored as 1 and reads as on, while 256
    // is stored as 0 and reads as off. A 2 is stored as it is and also reads as off.
    void setFlag(const char *key, std::uint32_t value) { setUInt32(key, value & 0xFFu); }
};

} // namespace Corvane
