/*
 * Keeps a controller's configuration as a map of JSON members, writes it back as JSON and merges
 * another configuration into it. parse takes every member of the object into the map; toJson then
 * picks known keys, each read as its own kind, so an unknown key stays in the bag but is not
 * written. Nested settings, sensors and dynamic configurations pass through their own bag types on
 * the way out. update copies present members over the stored ones and rebuilds both child arrays
 * from the received lists. MemberWriter and MemberCopy share one idea of absence: an empty text or
 * a failed read leaves the target alone.
 */
#include "ConfigurationParams.h"
#include "ConfigurationParamsInternal.h"

#include "JsonText.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "SensorModelDefaults.h"

#include <algorithm>
#include <cmath>

namespace Corvane {

using json = nlohmann::json;
using namespace ConfigurationDetail;

namespace {

// One element's own keys, without its child array, as its bag writes them.
template <class Bag>
json scalarsToJson(const json &element, const char *childKey)
{
    // A temporary Bag takes the element's members and its toJson decides which of them come out
    // and in what form. The child key is skipped because dynamicConfigsToJson writes that array
    // itself, one level further down.
    BaseJsonParam::Map members;
    for (const auto &[name, value] : element.items()) {
        if (name != childKey) {
            members.emplace(name, value);
        }
    }
    Bag bag;
    bag.assignMap(std::move(members));
    json out = json::object();
    bag.toJson(out);
    return out;
}

// What DynamicConfigParam::toJson writes for each configuration of the level read.
json dynamicConfigsToJson(const json &configs)
{
    // Walks configurations, sensor parts and fields on the stored JSON instead of building vectors
    // of bags first. Each child array is attached only when readLevel returns one; otherwise its
    // key is missing from the output.
    json result = json::array();
    for (const json &config : configs) {
        json out = scalarsToJson<DynamicConfigParam>(config, "sensor_configs");
        if (const json *parts = readLevel(config, "sensor_configs", kPartTexts)) {
            json partsOut = json::array();
            for (const json &part : *parts) {
                json partOut = scalarsToJson<SensorDynamicConfigParam>(part, "fields");
                if (const json *fields = readLevel(part, "fields", kFieldTexts)) {
                    json fieldsOut = json::array();
                    for (const json &field : *fields) {
                        json fieldOut = json::object();
                        // Fields are the innermost level and have no child array to hold back, so
                        // the view reads the stored JSON and writeJson fills the new object
                        // without a bag between them.
                        SensorFieldV0Param::writeJson(SensorFieldV0Param::JsonView(field), fieldOut);
                        fieldsOut.push_back(std::move(fieldOut));
                    }
                    partOut["fields"] = std::move(fieldsOut);
                }
                partsOut.push_back(std::move(partOut));
            }
            out["sensor_configs"] = std::move(partsOut);
        }
        result.push_back(std::move(out));
    }
    return result;
}

// Copies one member of the record to the output when the record has it, as its kind of value.
struct MemberWriter {
    // Both members are references, so a writer must not outlive the record or the output. toJson
    // builds one on its stack and hands it to the write functions in turn.
    const ConfigurationParams &params;
    json &out;

    void text(const char *key) const
    {
        // An empty text counts as absent, so a member stored as "" does not appear in the output
        // at all.
        std::string value = params.getString(key);
        if (!value.empty()) {
            out[key] = std::move(value);
        }
    }
    void u32(const char *key) const
    {
        // Zero is a valid value here: only a failed read keeps the key out, so a stored 0 is
        // written as 0.
        std::uint32_t value = 0;
        if (params.getUInt32(key, value)) {
            out[key] = value;
        }
    }
    void boolean(const char *key) const
    {
        bool value = false;
        if (params.getBool(key, value)) {
            out[key] = value;
        }
    }
    void flag(const char *key) const
    {
        // Read with readFlag and not getBool, because setPasswordSet and MemberCopy::flag store
        // such members as 1 or 0. The output is still true or false.
        bool value = false;
        if (readFlag(params, key, value)) {
            out[key] = value;
        }
    }
};

// The boot state, the parameter version and the texts naming the controller, its firmware and its record.
void writeIdentity(const MemberWriter &write)
{
    write.boolean("boot_state");
    // Version 0 is treated as no version and left out, unlike the other numbers, where a stored 0
    // is written.
    std::uint32_t paramVers = 0;
    if (write.params.getUInt32("param_vers", paramVers) && paramVers != 0) {
        write.out["param_vers"] = paramVers;
    }
    for (const char *key :
         {"model", "config_hash", "firmware_vers", "firmware_date", "hardware_vers", "boot_vers", "secure_eth_vers",
          "fieldbus_fw_vers", "fieldbus_stack_variant", "fieldbus_stack_vers", "sensors_model",
          "expected_sensors_model_type", "cfg_timestamp", "cfg_pc_name", "controller_id", "controller_producer"}) {
        write.text(key);
    }
}

// The controller's numeric settings, the input logic, the sensitivity, the counts and the area.
void writeSettings(const MemberWriter &write)
{
    for (const char *key :
         {"controller_channel", "log_level", "fields_management", "input_debouncing", "teachin_offset",
          "teachin_corridor", "teachin_azimuth", "teachin_max_distance", "teachin_min_distance", "application_type",
          "restart_feedback_blink", "user_wizard_status"}) {
        write.u32(key);
    }
    write.text("user_programming_tool");
    // Read as unsigned and written as signed: the 32 bits stay the same, but the upper half of the
    // range comes out negative, so 4294967295 is written as -1.
    std::uint32_t inputLogic = 0;
    if (write.params.getUInt32("digital_input_logic", inputLogic)) {
        write.out["digital_input_logic"] = static_cast<std::int32_t>(inputLogic);
    }
    // The decibels go out as stored. getSodSensitivityDb would give the linear value instead, so
    // it is not used here.
    std::int32_t sodDb = 0;
    if (write.params.getInt32("sod_sensitivity_db", sodDb)) {
        write.out["sod_sensitivity_db"] = sodDb;
    }
    write.flag("password_set");
    write.u32("num_sensors");
    write.u32("num_dynamic_configs");
    // One variable serves both sizes. Each write depends on its own read having succeeded, so a
    // missing area_size_y does not repeat the X value.
    std::uint16_t area = 0;
    if (write.params.getAreaSizeX(area)) {
        write.out["area_size_x"] = area;
    }
    if (write.params.getAreaSizeY(area)) {
        write.out["area_size_y"] = area;
    }
    write.text("interference_robustness_level");
}

// The external backup and restore, then the sensitivities and the masking distance.
void writeBackupAndSensitivities(const MemberWriter &write)
{
    bool extBackup = false;
    // Presence is kept apart from the value because the users' data need both: with ext_backup
    // absent or false, a stored ext_backup_users_data of true is written as false. The key itself
    // still appears whenever it can be read.
    const bool hasExtBackup = write.params.getBool("ext_backup", extBackup);
    if (hasExtBackup) {
        write.out["ext_backup"] = extBackup;
    }
    bool usersData = false;
    if (write.params.getBool("ext_backup_users_data", usersData)) {
        // The users' data go to the backup only with the backup itself.
        write.out["ext_backup_users_data"] = usersData && hasExtBackup && extBackup;
    }
    write.boolean("ext_restore");
    write.text("access_sensitivity");
    write.text("restart_sensitivity");
    write.text("masking_sensitivity");
    write.u32("masking_distance");
}

// The accelerometer, the outputs and inputs, the country, the muting times and the fields' restart modes.
void writeInputsAndOutputs(const MemberWriter &write)
{
    for (const char *key : {"acc_enable", "acc_enable_pitch", "acc_enable_roll", "acc_enable_yaw"}) {
        write.flag(key);
    }
    for (const char *key : {"output1", "output2", "output3", "output4", "input1", "input2", "input1ch1", "input1ch2",
                            "input2ch1", "input2ch2", "ossd_pulse_width"}) {
        write.text(key);
    }
    write.boolean("ossd_checks");
    write.u32("country");
    std::uint8_t countryOverride = 0;
    if (write.params.getCountryOverride(countryOverride)) {
        write.out["country_override"] = countryOverride;
    }
    // Three kinds times three indexes give nine keys. The loops stay inside the ranges that
    // mutingKey accepts, so its result is not checked.
    for (std::uint32_t kind = 1; kind <= 3; ++kind) {
        for (std::uint32_t index = 1; index <= 3; ++index) {
            std::string key;
            mutingKey(kind, index, key);
            write.u32(key.c_str());
        }
    }
    for (const char *key :
         {"field1_restart_mode", "field2_restart_mode", "field3_restart_mode", "field4_restart_mode"}) {
        write.text(key);
    }
}

// One object member as its bag writes it, when the record has it as an object.
template <class Bag>
void writeObject(json &out, const char *key, bool found, const Bag &bag)
{
    // The callers fill the bag in the expression that gives `found`. The bag is passed by
    // reference and read only in here, after all arguments are evaluated, so their order of
    // evaluation does not matter.
    if (found) {
        json object = json::object();
        bag.toJson(object);
        out[key] = std::move(object);
    }
}

// The network and fieldbus objects, the controller's status and the nicknames.
void writeObjects(const ConfigurationParams &params, json &out)
{
    NetworkParams net;
    writeObject(out, "net", params.getNetworkParams(net), net);
    ModbusParams modbus;
    writeObject(out, "modbus", params.getModbusParams(modbus), modbus);
    FieldbusParams fieldbus;
    writeObject(out, "fieldbus", params.getFieldbusParams(fieldbus), fieldbus);
    CipFieldbusParams cipFieldbus;
    writeObject(out, "cip_fieldbus", params.getCipFieldbusParams(cipFieldbus), cipFieldbus);
    // The status comes from the record's own member and not from the bag. It is built aside and
    // attached only when its toJson returns true, so a refused status leaves no half-filled object
    // in the output.
    json controller = json::object();
    if (params.getControllerStatus().toJson(controller)) {
        out["controller"] = std::move(controller);
    }
    NicknamesParams nicknames;
    writeObject(out, "nicknames", params.getNicknamesParams(nicknames), nicknames);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Bag

bool ConfigurationParams::parse(const json *value)
{
    if (value == nullptr) {
        return false;
    }
    if (!value->is_object()) {
        // The JSON library's type error 302, raised before the bag changes.
        (void)value->get<json::object_t>();
    }
    // The new map is complete before assignMap replaces the old one, so an exception while copying
    // leaves the bag as it was.
    Map params;
    params.reserve(value->size());
    for (const auto &[name, member] : value->items()) {
        params.emplace(name, member);
    }
    assignMap(std::move(params));
    return true;
}

bool ConfigurationParams::parse(json &&value)
{
    // Anything but an object goes to the copying overload, which raises its type error; get_ref
    // below would raise a different one. Nothing has been moved at that point.
    if (!value.is_object()) {
        return parse(&value);
    }
    auto &members = value.get_ref<json::object_t &>();
    Map params;
    params.reserve(members.size());
    // The members are moved out one by one, so the caller must not rely on the contents of `value`
    // afterwards.
    for (auto &[name, member] : members) {
        params.emplace(name, std::move(member));
    }
    assignMap(std::move(params));
    return true;
}

std::uint32_t ConfigurationParams::getParamVers() const
{
    std::uint32_t value = 0;
    getUInt32("param_vers", value);
    return value;
}

bool ConfigurationParams::getPasswordSet(bool &value) const
{
    return readFlag(*this, "password_set", value);
}

// Converts decibels to a linear value scaled by 1000: 0 dB gives 1000, and 3 dB gives 10^0.3 *
// 1000, rounded to 1995. On failure `value` is left untouched.
bool ConfigurationParams::getSodSensitivityDb(std::int32_t &value) const
{
    std::int32_t decibels = 0;
    if (!getInt32("sod_sensitivity_db", decibels)) {
        return false;
    }
    const float linear = std::roundf(std::pow(10.0f, static_cast<float>(decibels) / 10.0f) * 1000.0f);
    // 4294967296.0f is the first float above 32 bits.
    if (!(linear >= 0.0f && linear < 4294967296.0f)) {
        return false;
    }
    // The 32 unsigned bits are returned in a signed variable, so from 64 dB on the result looks
    // negative until it is cast back to unsigned, as copySettings does. 66 dB still fits; 67 dB
    // was refused above.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(linear)));
    return true;
}

// Rounds to whole decibels, so a linear value is not kept exactly: 2000 gives log10(2) * 10 =
// 3.01, is stored as 3 and reads back as 1995.
void ConfigurationParams::setSodSensitivityDb(std::uint32_t linear)
{
    if (linear == 0) {
        // The logarithm of zero; -100 dB reads back as 0.
        setInt32("sod_sensitivity_db", -100);
        return;
    }
    const float decibels = std::roundf(std::log10(static_cast<float>(linear) / 1000.0f) * 10.0f);
    setInt32("sod_sensitivity_db", static_cast<std::int32_t>(decibels));
}

// `value` becomes 0 on either failure, a kind or index that mutingKey refuses or a key that cannot
// be read, so a caller that ignores the result works with 0.
bool ConfigurationParams::getTimeMutingInput(std::uint32_t &value, std::uint32_t kind, std::uint32_t index) const
{
    std::string key;
    if (!mutingKey(kind, index, key) || !getUInt32(key.c_str(), value)) {
        value = 0;
        return false;
    }
    return true;
}

// A kind or index that mutingKey refuses stores nothing, and the caller is not told.
void ConfigurationParams::setTimeMutingInput(std::uint32_t value, std::uint32_t kind, std::uint32_t index)
{
    std::string key;
    if (mutingKey(kind, index, key)) {
        setUInt32(key.c_str(), value);
    }
}

void ConfigurationParams::setHardwareVers(const char *text, bool variantFlag)
{
    setString("hardware_vers", text);
    _hardwareVariant = variantFlag;
}

bool ConfigurationParams::getSensors(std::vector<SensorParam> &sensors) const
{
    // Only the two reading texts are filled and the writing text is null; setSensors does the
    // reverse. The pair getDynamicConfigs and setDynamicConfigs follows the same pattern.
    static constexpr ChildTexts texts{"Scanning sensors array", "Parsing sensor obj", nullptr};
    return readChildren("sensors", sensors, texts, __FILE__, __LINE__);
}

void ConfigurationParams::setSensors(const std::vector<SensorParam> &sensors)
{
    static constexpr ChildTexts texts{nullptr, nullptr, "Adding sensor %s"};
    writeChildren("sensors", sensors, texts, __FILE__, __LINE__);
}

bool ConfigurationParams::getDynamicConfigs(std::vector<DynamicConfigParam> &configs) const
{
    static constexpr ChildTexts texts{kConfigTexts.scanning, kConfigTexts.parsing, nullptr};
    return readChildren("dynamic_configs", configs, texts, __FILE__, __LINE__);
}

void ConfigurationParams::setDynamicConfigs(const std::vector<DynamicConfigParam> &configs)
{
    static constexpr ChildTexts texts{nullptr, nullptr, kConfigTexts.adding};
    writeChildren("dynamic_configs", configs, texts, __FILE__, __LINE__);
}

// Adds to `out` instead of replacing it: a null becomes an object first, and members already there
// stay unless a key written here overwrites them. It returns true whatever members were found.
bool ConfigurationParams::toJson(json &out) const
{
    if (out.is_null()) {
        out = json::object();
    }
    out["supports_secure_fw_update"] = _secureUpdate;

    const MemberWriter write{*this, out};
    writeIdentity(write);
    writeSettings(write);
    writeBackupAndSensitivities(write);
    writeInputsAndOutputs(write);

    std::vector<SensorParam> sensors;
    if (getSensors(sensors)) {
        out["sensors"] = childrenToJson(sensors);
    }
    if (const json *configs = readLevel(find("dynamic_configs"), kConfigTexts)) {
        out["dynamic_configs"] = dynamicConfigsToJson(*configs);
    }
    writeObjects(*this, out);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Merge of the mock device

namespace {

// Copies a member that `from` has onto `to` as its kind of value; an absent member leaves `to` as it is.
struct MemberCopy {
    ConfigurationParams &to;
    const ConfigurationParams &from;

    void text(const char *key) const
    {
        // Since an empty text is taken as absent, a merge through here can replace a stored text
        // but not clear it.
        const std::string value = from.getString(key);
        if (!value.empty()) {
            to.setString(key, value);
        }
    }
    void number(const char *key) const
    {
        std::uint32_t value = 0;
        if (from.getUInt32(key, value)) {
            to.setUInt32(key, value);
        }
    }
    void boolean(const char *key) const
    {
        bool value = false;
        if (from.getBool(key, value)) {
            to.setBool(key, value);
        }
    }
    void flag(const char *key) const
    {
        bool value = false;
        if (readFlag(from, key, value)) {
            // Stored as 1 or 0, the form setPasswordSet uses, so that the member keeps one form
            // after a merge.
            to.setUInt32(key, value ? 1 : 0);
        }
    }
};

// The controller's identity, revisions and the record of its last configuration.
void copyIdentity(ConfigurationParams &to, const ConfigurationParams &from)
{
    const MemberCopy copy{to, from};
    copy.boolean("boot_state");
    const std::uint32_t paramVers = from.getParamVers();
    if (paramVers != 0) {
        to.setParamVers(paramVers);
    }
    copy.text("model");
    copy.text("firmware_vers");
    copy.text("firmware_date");
    // The setter also takes the variant flag, so the stored flag is handed back to it; otherwise
    // the new version text would bring a new flag with it.
    const std::string hardwareVers = from.getHardwareVers();
    if (!hardwareVers.empty()) {
        to.setHardwareVers(hardwareVers.c_str(), to.getHardwareVariantFlag());
    }
    for (const char *key : {"boot_vers", "secure_eth_vers", "fieldbus_fw_vers", "fieldbus_stack_variant",
                            "fieldbus_stack_vers", "sensors_model", "expected_sensors_model_type", "cfg_timestamp",
                            "cfg_pc_name", "controller_id", "controller_producer"}) {
        copy.text(key);
    }
}

// The controller's own settings, up to its number of sensors.
void copySettings(ConfigurationParams &to, const ConfigurationParams &from)
{
    const MemberCopy copy{to, from};
    for (const char *key :
         {"controller_channel", "log_level", "fields_management", "input_debouncing", "teachin_offset",
          "teachin_corridor", "teachin_azimuth", "teachin_max_distance", "teachin_min_distance", "application_type",
          "restart_feedback_blink", "user_wizard_status"}) {
        copy.number(key);
    }
    // Copied always: a configuration without a programming tool clears the stored one.
    to.setString("user_programming_tool", from.getProgrammingTool());
    copy.number("digital_input_logic");
    // The value travels in linear form and is converted back. 3 dB becomes 1995 and then 3 again,
    // but -34 dB and below round to 0 and are stored as -100. Above 66 dB the getter fails and the
    // stored value stays.
    std::int32_t sodLinear = 0;
    if (from.getSodSensitivityDb(sodLinear)) {
        to.setSodSensitivityDb(static_cast<std::uint32_t>(sodLinear));
    }
    copy.flag("password_set");
    copy.number("num_dynamic_configs");
    std::uint16_t area = 0;
    if (from.getAreaSizeX(area)) {
        to.setAreaSizeX(area);
    }
    if (from.getAreaSizeY(area)) {
        to.setAreaSizeY(area);
    }
    copy.text("interference_robustness_level");
    copy.boolean("ext_backup");
    // Copied as received, without the tie to ext_backup; toJson applies that tie when it writes.
    copy.boolean("ext_backup_users_data");
    copy.boolean("ext_restore");
    copy.text("access_sensitivity");
    copy.text("restart_sensitivity");
    copy.text("masking_sensitivity");
    copy.number("masking_distance");
    for (const char *key : {"acc_enable", "acc_enable_pitch", "acc_enable_roll", "acc_enable_yaw"}) {
        copy.flag(key);
    }
    for (const char *key : {"output1", "output2", "output3", "output4", "input1", "input2", "input1ch1", "input1ch2",
                            "input2ch1", "input2ch2", "field1_restart_mode", "field2_restart_mode",
                            "field3_restart_mode", "field4_restart_mode", "ossd_pulse_width"}) {
        copy.text(key);
    }
    copy.boolean("ossd_checks");
    copy.number("country");
    std::uint8_t countryOverride = 0;
    if (from.getCountryOverride(countryOverride)) {
        to.setCountryOverride(countryOverride);
    }
    for (std::uint32_t kind = 1; kind <= 3; ++kind) {
        for (std::uint32_t index = 1; index <= 3; ++index) {
            std::uint32_t value = 0;
            if (from.getTimeMutingInput(value, kind, index)) {
                to.setTimeMutingInput(value, kind, index);
            }
        }
    }
    // The count is copied as received; it is not worked out from the array that mergeSensors
    // builds later.
    copy.number("num_sensors");
}

// A sensor the stored configuration does not have yet: its identity is made up from the first stored sensor
// (an empty one when there is none).
SensorParam addedSensor(const std::vector<SensorParam> &stored, const SensorParam &incoming)
{
    // The template may already carry changes, because mergeSensors updates the stored list in
    // place while it goes through the received sensors.
    SensorParam added = stored.empty() ? SensorParam() : stored.front();
    std::uint8_t id = 0;
    // Without an id the template is returned as it is, and nothing of `incoming` is taken.
    if (!incoming.getUInt8("id", id)) {
        return added;
    }
    std::string serial = incoming.getString("serial_number");
    if (serial.empty()) {
        // Without a serial number of its own, the sensor gets the template's with the fifth
        // character moved on by id - 1: "SN-A0001" with id 3 becomes "SN-A2001". The size check
        // guarantees that index 4 exists; shorter texts are used unchanged.
        serial = added.getString("serial_number");
        if (serial.size() > 4) {
            serial[4] = static_cast<char>(serial[4] + (id - 1));
        }
    }
    added.setString("serial_number", serial);
    added.setUInt8("id", id);
    std::uint32_t hwid = 0;
    if (incoming.getHwid(hwid)) {
        // A model without defaults keeps the version texts of the template.
        if (const SensorModelDefaults *versions = findSensorModelDefaults(getSensorModelType(hwid))) {
            added.setString("firmware_vers", versions->firmware);
            added.setString("hardware_vers", versions->hardware);
        }
    }
    added.update(incoming);
    return added;
}

// The received sensors, each merged into the first stored sensor that takes it.
void mergeSensors(ConfigurationParams &to, const ConfigurationParams &from)
{
    std::vector<SensorParam> received;
    std::vector<SensorParam> stored;
    // If either list cannot be read, the merge stops here and the stored sensors stay as they are.
    if (!from.getSensors(received) || !to.getSensors(stored)) {
        return;
    }
    // The result has the order and length of the received list, so a stored sensor that no
    // received one matches is dropped.
    std::vector<SensorParam> merged;
    merged.reserve(received.size());
    for (const SensorParam &incoming : received) {
        // The search does the merging: update works on the stored element itself, and its true
        // result ends the search. The copy pushed below therefore already holds the incoming
        // values.
        const auto taken = std::find_if(stored.begin(), stored.end(),
                                        [&](SensorParam &candidate) { return candidate.update(incoming); });
        merged.push_back(taken != stored.end() ? *taken : addedSensor(stored, incoming));
    }
    to.setSensors(merged);
}

// The received dynamic configurations, each merged into the stored one of its id, or taken as it came.
void mergeDynamicConfigs(ConfigurationParams &to, const ConfigurationParams &from)
{
    std::vector<DynamicConfigParam> received;
    std::vector<DynamicConfigParam> stored;
    if (!from.getDynamicConfigs(received) || !to.getDynamicConfigs(stored)) {
        return;
    }
    std::vector<DynamicConfigParam> merged;
    merged.reserve(received.size());
    for (const DynamicConfigParam &incoming : received) {
        std::uint8_t incomingId = 0;
        const bool hasId = incoming.getUInt8("id", incomingId);
        // The ids are compared before update is called, so a stored configuration with another id
        // is not touched. A received one without an id matches nothing and is added as it came.
        const auto taken = std::find_if(stored.begin(), stored.end(), [&](DynamicConfigParam &candidate) {
            std::uint8_t candidateId = 0;
            return hasId && candidate.getUInt8("id", candidateId) && candidateId == incomingId &&
                   candidate.update(incoming);
        });
        merged.push_back(taken != stored.end() ? *taken : incoming);
    }
    to.setDynamicConfigs(merged);
}

} // namespace

// Of the nested objects only the nicknames are taken over, as a whole. The stored config_hash, the
// net, modbus, fieldbus and cip_fieldbus objects, the status record and both flags stay as they
// are. The result is true even when nothing was copied.
bool ConfigurationParams::update(const ConfigurationParams &other)
{
    copyIdentity(*this, other);
    copySettings(*this, other);
    mergeSensors(*this, other);
    mergeDynamicConfigs(*this, other);
    NicknamesParams nicknames;
    if (other.getNicknamesParams(nicknames)) {
        setNicknamesParams(nicknames);
    }
    return true;
}

} // namespace Corvane
