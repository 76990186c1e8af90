/*
 * Reads, writes, merges and prints the settings of one sensor, which live as keyed values in the
 * BaseJsonParam base. Typed getters report whether they could read a key, and toJson and update
 * rely on that answer to skip what is not there instead of inventing a zero. toJson also works out
 * the model type and the capabilities from the hardware id and the extended capabilities, so
 * update copies those two numbers and not the derived values.
 */
#include "SensorParam.h"

#include "ParserAndFormatters.h"

namespace Corvane {

namespace {

// The position is the field index, so index 0 is "field1_output_group"; reordering the table would
// send getFieldOutputGroup and setFieldOutputGroup to other fields.
constexpr const char *kFieldOutputGroups[SensorParam::kFieldCount] = {"field1_output_group", "field2_output_group",
                                                                      "field3_output_group", "field4_output_group"};
// toJson and update both walk this table; a new flag key has to be added here to be written out
// and merged.
constexpr const char *kFlags[] = {"environmental_robustness",
                                  "environmental_robustness_2",
                                  "acc_enable",
                                  "acc_enable_pitch",
                                  "acc_enable_roll",
                                  "acc_enable_yaw",
                                  "connected"};
// Written even when empty, unlike "masking_sensitivity", which is left out when it has no text.
constexpr const char *kAlwaysTexts[] = {"model", "firmware_vers", "firmware_vers_internal", "hardware_vers",
                                        "serial_number"};

// The id, the status and the texts every sensor writes.
void writeIdentity(const SensorParam &sensor, nlohmann::json &object)
{
    std::uint8_t id = 0;
    std::uint32_t u32 = 0;
    if (sensor.getId(id)) {
        object["id"] = id;
    }
    object["status"] = sensor.getString("status");
    if (sensor.getUInt32("status_level", u32)) {
        object["status_level"] = u32;
    }
    object["status_detail"] = sensor.getString("status_detail");
    if (sensor.getGroup(u32)) {
        // Stored unsigned but written signed: 4294967295 comes out as -1.
        object["group"] = static_cast<std::int32_t>(u32);
    }
    for (const char *key : kAlwaysTexts) {
        object[key] = sensor.getString(key);
    }
}

// The hardware id, the model type, the extended capabilities and what they make the sensor able to do.
void writeCapabilities(const SensorParam &sensor, nlohmann::json &object)
{
    std::uint32_t hwid = 0;
    std::uint32_t extcap = 0;
    // Whether each number was found is kept apart from its value, since 0 is also a possible
    // stored value.
    const bool hasHwid = sensor.getHwid(hwid);
    const bool hasExtcap = sensor.getExtcap(extcap);
    if (hasHwid) {
        object["hwid"] = hwid;
    }
    object["type"] = sensor.getModelType();
    if (hasExtcap) {
        object["extcap"] = extcap;
    }
    // Without a hardware id this is worked out from 0, so each use of mt below is guarded by
    // hasHwid or both.
    const std::uint8_t mt = getSensorModelType(hwid);
    const bool both = hasHwid && hasExtcap;
    const bool rcsEditable = sensor.isRcsEditable();
    // Member by member: an initializer list would build every pair as a two-element array first.
    nlohmann::json &capabilities = object["capabilities"];
    capabilities = nlohmann::json::object();
    capabilities["reduced_power"] = hasExtcap && (extcap & SensorInfo::kExtcapReducedPower) != 0;
    // Both numbers are required even when one would settle it: extcap 0x002 without a hardware id
    // gives false.
    capabilities["static_objects_detection"] =
        both && ((extcap & SensorInfo::kExtcapStaticObjects) != 0 || SensorInfo::isR620AModel(mt));
    capabilities["rcs_editable"] = rcsEditable;
    // Needs no check of its own, because rcsEditable is true only when both numbers were read.
    capabilities["rcs_editable_per_field"] = rcsEditable && (extcap & SensorInfo::kExtcapShape1Fields) != 0;
    capabilities["download_debug_info"] =
        both && ((extcap & SensorInfo::kExtcapDebugInfo) != 0 || SensorInfo::isR620AModel(mt));
    capabilities["long_range"] = hasHwid && SensorInfo::isLongRangeModel(mt);
    capabilities["shape1_fields"] = hasExtcap && (extcap & SensorInfo::kExtcapShape1Fields) != 0;
    capabilities["w_chirp"] = hasExtcap && (extcap & SensorInfo::kExtcapWChirp) != 0;
    capabilities["w_chirp_fcc"] =
        both && ((extcap & SensorInfo::kExtcapWChirpFcc) != 0 || (hwid & SensorInfo::kHwidFccFlag) != 0);
    capabilities["environmental_robustness_2"] =
        hasExtcap && (extcap & SensorInfo::kExtcapEnvironmentalRobustness2) != 0;
    capabilities["teachin"] = hasHwid && SensorInfo::isTeachinModel(mt);
}

// The mounting position and angles, then the masking settings.
void writePlacement(const SensorParam &sensor, nlohmann::json &object)
{
    std::uint16_t u16 = 0;
    std::int16_t i16 = 0;
    std::uint32_t u32 = 0;
    if (sensor.getX(u16)) {
        object["x"] = u16;
    }
    if (sensor.getY(u16)) {
        object["y"] = u16;
    }
    if (sensor.getH(u16)) {
        object["h"] = u16;
    }
    if (sensor.getPitch(i16)) {
        object["pitch"] = i16;
    }
    if (sensor.getRoll(i16)) {
        object["roll"] = i16;
    }
    if (sensor.getYaw(u16)) {
        object["yaw"] = u16;
    }
    std::string sensitivity = sensor.getMaskingSensitivity();
    if (!sensitivity.empty()) {
        object["masking_sensitivity"] = std::move(sensitivity);
    }
    if (sensor.getMaskingDistance(u32)) {
        object["masking_distance"] = u32;
    }
}

// The output group of each field the sensor has one for.
void writeFieldOutputGroups(const SensorParam &sensor, nlohmann::json &object)
{
    std::uint32_t group = 0;
    for (const char *key : kFieldOutputGroups) {
        if (sensor.getUInt32(key, group)) {
            object[key] = static_cast<std::int32_t>(group);
        }
    }
}

} // namespace

bool SensorParam::parse(const nlohmann::json *value)
{
    return parseTraced(value, __FILE__, __LINE__);
}

// Returns whether the key could be read, and leaves on untouched when it could not. A stored 2 is
// read successfully and gives on = false.
bool SensorParam::getFlag(const char *key, bool &on) const
{
    std::uint32_t number = 0;
    if (!getUInt32(key, number)) {
        return false;
    }
    on = number == 1;
    return true;
}

bool SensorParam::getFieldOutputGroup(std::uint8_t index, std::uint32_t &group) const
{
    // The bound is tested first, so index 4 never reaches the table of four keys.
    return index < kFieldCount && getUInt32(kFieldOutputGroups[index], group);
}

bool SensorParam::setFieldOutputGroup(std::uint8_t index, std::uint32_t group)
{
    if (index >= kFieldCount) {
        return false;
    }
    setUInt32(kFieldOutputGroups[index], group);
    return true;
}

std::string SensorParam::getModelType() const
{
    std::uint32_t hwid = 0;
    if (!getHwid(hwid)) {
        return "n.a.";
    }
    return formatSensorModelType(getSensorModelType(hwid));
}

// False unless both numbers can be read, even if the capability bit alone would allow it; after
// that, the bit or the model's set is enough.
bool SensorParam::isRcsEditable() const
{
    std::uint32_t extcap = 0;
    std::uint32_t hwid = 0;
    if (!getExtcap(extcap) || !getHwid(hwid)) {
        return false;
    }
    return (extcap & SensorInfo::kExtcapRcsEditable) != 0 || SensorInfo::isRcsEditableModel(getSensorModelType(hwid));
}

// Copies texts already formatted by SensorInfo, not its raw numbers. The id, hardware id and
// extended capabilities are not touched, so "type" and "capabilities" still follow what this
// object held before.
void SensorParam::setSensorInfo(SensorInfo info)
{
    setSerialNumber(info.getSerialNumber());
    setHardwareVers(info.getHardwareVersText());
    setString("firmware_vers", info.getFirmwareVersText());
    setFirmwareVersInternal(info.getFirmwareVersInternal());
    setString("model", info.getModelGeneration());
    setConnected(info.isConnected() ? 1 : 0);
}

void SensorParam::toJson(nlohmann::json &object) const
{
    writeIdentity(*this, object);
    writeCapabilities(*this, object);
    writePlacement(*this, object);
    bool flag = false;
    for (const char *key : kFlags) {
        if (getFlag(key, flag)) {
            object[key] = flag;
        }
    }
    writeFieldOutputGroups(*this, object);
}

bool SensorParam::update(const SensorParam &other)
{
    std::uint8_t mine = 0;
    std::uint8_t theirs = 0;
    // A missing id on either side refuses the merge before anything is changed, so two sensors
    // without an id do not match.
    if (!getId(mine) || !other.getId(theirs) || mine != theirs) {
        return false;
    }
    std::uint32_t u32 = 0;
    std::uint16_t u16 = 0;
    std::int16_t i16 = 0;
    bool flag = false;
    // An empty text is taken as absent, so a merge cannot blank a text through this helper.
    const auto copyText = [&](const char *key) {
        std::string text = other.getString(key);
        if (!text.empty()) {
            setString(key, text);
        }
    };
    const auto copyUInt32 = [&](const char *key) {
        if (other.getUInt32(key, u32)) {
            setUInt32(key, u32);
        }
    };

    copyText("status");
    copyUInt32("status_level");
    copyText("status_detail");
    copyUInt32("group");
    copyText("model");
    copyText("firmware_vers");
    // The internal version is always taken, so a sensor that lost it does not keep a stale one.
    setString("firmware_vers_internal", other.getString("firmware_vers_internal"));
    copyText("hardware_vers");
    copyText("serial_number");
    copyUInt32("hwid");
    copyUInt32("extcap");
    // The type of the variable, u16 or i16, picks the unsigned or signed read, which is why yaw is
    // handled apart from pitch and roll.
    for (const char *key : {"x", "y", "h"}) {
        if (other.getInt16(key, u16)) {
            setUInt16(key, u16);
        }
    }
    for (const char *key : {"pitch", "roll"}) {
        if (other.getInt16(key, i16)) {
            setInt16(key, i16);
        }
    }
    if (other.getInt16("yaw", u16)) {
        setUInt16("yaw", u16);
    }
    copyText("masking_sensitivity");
    copyUInt32("masking_distance");
    for (const char *key : kFlags) {
        if (other.getFlag(key, flag)) {
            // Normalises the number: a stored 2 reads as off and arrives here as 0.
            setFlag(key, flag ? 1 : 0);
        }
    }
    for (const char *key : kFieldOutputGroups) {
        copyUInt32(key);
    }
    // True means the ids matched, not that something changed.
    return true;
}

} // namespace Corvane
