// The whole configuration of one controller as one parameter bag: identity and revisions, controller-level
// settings, sensors, dynamic configurations with their fields, and the network, Modbus, fieldbus, CIP and
// nickname settings. It converts to and from the controller's system-configuration record.
#pragma once

#include "BaseJsonParam.h"
#include "CipFieldbusParams.h"
#include "ControllerStatus.h"
#include "DynamicConfigParam.h"
#include "FieldbusParams.h"
#include "ModbusParams.h"
#include "NetworkParams.h"
#include "NicknamesParams.h"
#include "RawSystemConfiguration.h"
#include "SensorFieldV0Param.h"
#include "SensorParam.h"
#include "ZANPayloadStatus.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Corvane {

// Most of the state lives in the inherited bag under text keys, and the typed getters and setters
// are thin wrappers that fix a key and a kind of value. A key's spelling must therefore agree
// between its getter, its setter, toJson and update, because the compiler cannot check it. The
// status record and two flags are kept outside the bag, so replacing the bag's members does not
// reset them.
class ConfigurationParams : public BaseJsonParam {
public:
    ConfigurationParams() = default;

    // Silent parse; replaces the keys only (status record and flags stay).
    bool parse(const nlohmann::json *value);
    // The same, taking the members over from `value`.
    bool parse(nlohmann::json &&value);
    bool toJson(nlohmann::json &out) const;
    // The mock device's merge of a received configuration into the stored one.
    bool update(const ConfigurationParams &other);

    // Record conversions.
    bool getSystemConfig(RawSystemConfiguration &record) const;
    bool getControllerConfig(RawParams &params, std::vector<SensorParam> &sensors,
                             std::vector<DynamicConfigParam> &configs) const;
    bool getSensorStaticParams(RawSystemConfiguration &record, const std::vector<SensorParam> &sensors) const;
    bool getAntiTamperingParams(RawParams &params) const;
    bool getDynamicConfigurations(RawFieldSets &fieldSets, std::uint32_t family) const;

    bool setFromSystemConfig(RawSystemConfiguration &record);
    void setSystemParams(const RawParams &params);
    // The array is taken by reference with its size in the type, so a shorter array or a plain
    // pointer does not compile and the length needs no check at run time.
    void setRevisions(const std::uint32_t (&revisions)[kRawRevisionWords], std::uint32_t hardwareRevision);
    // `checksums` has one entry for each of the kRawDynamicConfigs slots, whatever `configCount`
    // says.
    void setDynamicConfigurations(const RawFieldSets &fieldSets, std::uint32_t family, std::uint32_t sensorCount,
                                  std::uint32_t configCount, const std::uint32_t (&checksums)[kRawDynamicConfigs]);
    void setSensorParams(const RawSystemConfiguration &record);
    bool setAntiTamperingParams(const RawParams &params);
    // One field of the record (`id` 1 to 4) as the read writes it, straight from the record; and the field bag
    // the same field gives through the bag's setters, whose JSON is the same.
    static void fieldToJson(const RawFieldRecord &field, std::uint32_t id, std::uint32_t family, nlohmann::json &out);
    static SensorFieldV0Param fieldParam(const RawFieldRecord &field, std::uint32_t id, std::uint32_t family);
    // Each field's depth in millimetres, taken from the record's centimetres before they become millimetres in
    // 16 bits, which a band beyond 65,535 mm does not survive.
    using FieldDistances = std::uint32_t[kRawDynamicConfigs][ZAN_PAYLOAD_SENSORS][kRawFieldsPerSensor];
    // The distances are indexed by configuration, sensor and field. They are 32 bits wide so that
    // deep fields fit: 7,000 cm are 70,000 mm, of which 16 bits would keep only 4,464.
    void setDynamicConfigurations(const RawFieldSets &fieldSets, std::uint32_t family, std::uint32_t sensorCount,
                                  std::uint32_t configCount, const std::uint32_t (&checksums)[kRawDynamicConfigs],
                                  const FieldDistances *distances);

    // Flags and status record.
    void setSessionFlag(bool supportsSecureUpdate) { _secureUpdate = supportsSecureUpdate; }
    // Despite its general name, this is the flag for secure update support that toJson writes as
    // supports_secure_fw_update.
    bool getSessionFlag() const { return _secureUpdate; }
    bool getHardwareVariantFlag() const { return _hardwareVariant; }
    void setControllerStatus(const ControllerStatus &status) { _controllerStatus = status; }
    // Returns a reference to the member, so it shows later calls of setControllerStatus and must
    // not be used after this object is gone.
    const ControllerStatus &getControllerStatus() const { return _controllerStatus; }

    // Getters.
    bool getBootState(bool &value) const { return getBool("boot_state", value); }
    // This key and leave_config_session_active have no named setter here, and neither toJson nor
    // update handles them. They enter the bag as members of a parsed object.
    bool getExitFsw(bool &value) const { return getBool("exit_fsw", value); }
    bool getLeaveConfigSessionActive(bool &value) const { return getBool("leave_config_session_active", value); }
    bool getExtBackup(bool &value) const { return getBool("ext_backup", value); }
    bool getExtBackupUsersData(bool &value) const { return getBool("ext_backup_users_data", value); }
    bool getExtRestore(bool &value) const { return getBool("ext_restore", value); }
    bool getAreaSizeX(std::uint16_t &value) const { return getInt16("area_size_x", value); }
    bool getAreaSizeY(std::uint16_t &value) const { return getInt16("area_size_y", value); }
    bool getCountryOverride(std::uint8_t &value) const { return getUInt8("country_override", value); }
    bool getInputDebouncing(std::uint32_t &value) const { return getUInt32("input_debouncing", value); }
    bool getNumDynamicConfigs(std::uint32_t &value) const { return getUInt32("num_dynamic_configs", value); }
    bool getNumSensors(std::uint32_t &value) const { return getUInt32("num_sensors", value); }
    bool getTeachinAzimuth(std::uint32_t &value) const { return getUInt32("teachin_azimuth", value); }
    bool getTeachinCorridor(std::uint32_t &value) const { return getUInt32("teachin_corridor", value); }
    bool getTeachinMaxDistance(std::uint32_t &value) const { return getUInt32("teachin_max_distance", value); }
    bool getTeachinMinDistance(std::uint32_t &value) const { return getUInt32("teachin_min_distance", value); }
    bool getTeachinOffset(std::uint32_t &value) const { return getUInt32("teachin_offset", value); }
    // Returns 0 when the key is absent, so an absent version and a stored 0 look the same; update
    // relies on this and copies only a version other than 0.
    std::uint32_t getParamVers() const;
    bool getPasswordSet(bool &value) const;
    // The linear value (× 1000) of the stored decibels; false when absent or when it does not fit 32 bits.
    bool getSodSensitivityDb(std::int32_t &value) const;
    // kind 1 "low", 2 "high", 3 "diff"; index 1 to 3.
    bool getTimeMutingInput(std::uint32_t &value, std::uint32_t kind, std::uint32_t index) const;

    // The text getters return a copy and have no found result. toJson and update take an empty
    // text to mean that the member is absent.
    std::string getBootVers() const { return getString("boot_vers"); }
    std::string getConfigHash() const { return getString("config_hash"); }
    // The key is cfg_pc_name, not spelled like the method. The setter, toJson and the merge use
    // the same short form, as they do for cfg_timestamp.
    std::string getConfigPcName() const { return getString("cfg_pc_name"); }
    std::string getControllerId() const { return getString("controller_id"); }
    std::string getControllerProducer() const { return getString("controller_producer"); }
    std::string getExpectedSensorsModelType() const { return getString("expected_sensors_model_type"); }
    std::string getFieldbusStackVariant() const { return getString("fieldbus_stack_variant"); }
    std::string getFieldbusStackVers() const { return getString("fieldbus_stack_vers"); }
    std::string getFirmwareVers() const { return getString("firmware_vers"); }
    std::string getHardwareVers() const { return getString("hardware_vers"); }
    std::string getModel() const { return getString("model"); }
    // update copies this text even when it is empty, so here an empty result from a received
    // configuration clears the stored tool.
    std::string getProgrammingTool() const { return getString("user_programming_tool"); }
    std::string getSecureEthVers() const { return getString("secure_eth_vers"); }
    std::string getSensorsModel() const { return getString("sensors_model"); }

    // Setters.
    void setBootState(bool value) { setBool("boot_state", value); }
    void setExtBackup(bool value) { setBool("ext_backup", value); }
    void setExtBackupUsersData(bool value) { setBool("ext_backup_users_data", value); }
    void setExtRestore(bool value) { setBool("ext_restore", value); }
    // Stored as the number 1 or 0 and not as a JSON boolean. getPasswordSet reads it through
    // readFlag, and toJson turns it into true or false.
    void setPasswordSet(bool value) { setUInt32("password_set", value ? 1 : 0); }
    void setAreaSizeX(std::uint16_t value) { setUInt16("area_size_x", value); }
    void setAreaSizeY(std::uint16_t value) { setUInt16("area_size_y", value); }
    void setCountryOverride(std::uint8_t value) { setUInt8("country_override", value); }
    void setApplicationType(std::uint32_t value) { setUInt32("application_type", value); }
    void setControllerChannel(std::uint32_t value) { setUInt32("controller_channel", value); }
    void setCountry(std::uint32_t value) { setUInt32("country", value); }
    void setDigitalInputLogic(std::uint32_t value) { setUInt32("digital_input_logic", value); }
    void setFieldsManagement(std::uint32_t value) { setUInt32("fields_management", value); }
    void setInputDebouncing(std::uint32_t value) { setUInt32("input_debouncing", value); }
    void setLogLevel(std::uint32_t value) { setUInt32("log_level", value); }
    void setNumDynamicConfigs(std::uint32_t value) { setUInt32("num_dynamic_configs", value); }
    // The count is a member of its own beside the sensors array. Setting it does not add or remove
    // sensors, so a caller that changes one has to see to the other; the same holds for
    // num_dynamic_configs.
    void setNumSensors(std::uint32_t value) { setUInt32("num_sensors", value); }
    void setParamVers(std::uint32_t value) { setUInt32("param_vers", value); }
    // Stores the decibels of a linear value (× 1000); 0 stores -100 dB.
    void setSodSensitivityDb(std::uint32_t linear);
    void setTimeMutingInput(std::uint32_t value, std::uint32_t kind, std::uint32_t index);

    // These text setters pass the text on as it is, without comparing it with a list of allowed
    // values. An empty text is stored too, but toJson then leaves the key out.
    void setAccessSensitivity(const char *text) { setString("access_sensitivity", text); }
    void setBootVers(const char *text) { setString("boot_vers", text); }
    // The hash is not worked out here. update does not copy it either, so after a merge the stored
    // hash is still the one from before.
    void setConfigHash(const char *text) { setString("config_hash", text); }
    void setConfigPcName(const char *text) { setString("cfg_pc_name", text); }
    void setConfigTimestamp(const char *text) { setString("cfg_timestamp", text); }
    void setControllerId(const char *text) { setString("controller_id", text); }
    void setControllerProducer(const char *text) { setString("controller_producer", text); }
    void setExpectedSensorsModelType(const char *text) { setString("expected_sensors_model_type", text); }
    void setField1RestartMode(const char *text) { setString("field1_restart_mode", text); }
    void setField2RestartMode(const char *text) { setString("field2_restart_mode", text); }
    void setField3RestartMode(const char *text) { setString("field3_restart_mode", text); }
    void setField4RestartMode(const char *text) { setString("field4_restart_mode", text); }
    void setFieldbusFwVers(const char *text) { setString("fieldbus_fw_vers", text); }
    void setFieldbusStackVariant(const char *text) { setString("fieldbus_stack_variant", text); }
    void setFieldbusStackVers(const char *text) { setString("fieldbus_stack_vers", text); }
    void setFirmwareDate(const char *text) { setString("firmware_date", text); }
    void setFirmwareVers(const char *text) { setString("firmware_vers", text); }
    void setInput1(const char *text) { setString("input1", text); }
    void setInput1Ch1(const char *text) { setString("input1ch1", text); }
    void setInput1Ch2(const char *text) { setString("input1ch2", text); }
    void setInput2(const char *text) { setString("input2", text); }
    void setInput2Ch1(const char *text) { setString("input2ch1", text); }
    void setInput2Ch2(const char *text) { setString("input2ch2", text); }
    void setInterferenceRobustnessLevel(const char *text) { setString("interference_robustness_level", text); }
    void setModel(const char *text) { setString("model", text); }
    void setOssdPulseWidth(const char *text) { setString("ossd_pulse_width", text); }
    void setOutput1(const char *text) { setString("output1", text); }
    void setOutput2(const char *text) { setString("output2", text); }
    void setOutput3(const char *text) { setString("output3", text); }
    void setOutput4(const char *text) { setString("output4", text); }
    void setRestartSensitivity(const char *text) { setString("restart_sensitivity", text); }
    void setSecureEthVers(const char *text) { setString("secure_eth_vers", text); }
    void setSensorsModel(const char *text) { setString("sensors_model", text); }
    // Stores the text and the hardware-variant flag that comes with it.
    void setHardwareVers(const char *text, bool variantFlag);

    // Child arrays and nested bags.
    bool getSensors(std::vector<SensorParam> &sensors) const;
    // The bags that getSensors hands out are separate from the stored JSON. Changes to them reach
    // this record only when the vector is passed back here, as mergeSensors does at its end.
    void setSensors(const std::vector<SensorParam> &sensors);
    bool getDynamicConfigs(std::vector<DynamicConfigParam> &configs) const;
    // Takes the whole list, so a caller that wants to change one configuration reads all of them,
    // edits that one and passes all of them back.
    void setDynamicConfigs(const std::vector<DynamicConfigParam> &configs);
    bool getNetworkParams(NetworkParams &params) const { return getObject("net", params); }
    bool getModbusParams(ModbusParams &params) const { return getObject("modbus", params); }
    bool getFieldbusParams(FieldbusParams &params) const { return getObject("fieldbus", params); }
    bool getCipFieldbusParams(CipFieldbusParams &params) const { return getObject("cip_fieldbus", params); }
    bool getNicknamesParams(NicknamesParams &params) const { return getObject("nicknames", params); }
    void setNetworkParams(const NetworkParams &params) { setObject("net", params); }
    void setModbusParams(const ModbusParams &params) { setObject("modbus", params); }
    void setFieldbusParams(const FieldbusParams &params) { setObject("fieldbus", params); }
    // The CIP settings have their own key beside fieldbus, so setting one of the two objects
    // leaves the other as it is.
    void setCipFieldbusParams(const CipFieldbusParams &params) { setObject("cip_fieldbus", params); }
    void setNicknamesParams(const NicknamesParams &params) { setObject("nicknames", params); }

private:
    // Without a vector only the number of configurations is taken.
    bool controllerConfig(RawParams &params, std::vector<SensorParam> &sensors,
                          std::vector<DynamicConfigParam> *configs) const;

    // An absent key and a member that is not an object both give false before the bag is touched,
    // so the caller's bag keeps what it held. The type check also keeps a wrong kind of value,
    // such as a number under "net", away from the bag's parse.
    template <class Bag>
    bool getObject(const char *key, Bag &bag) const
    {
        const nlohmann::json *value = find(key);
        if (value == nullptr || !value->is_object()) {
            return false;
        }
        return bag.parse(value);
    }

    // The object is built anew from the bag, so the stored form holds just what the bag's toJson
    // writes. Starting from an empty object and not from null means that a bag with nothing to
    // write is still stored as an object, which getObject accepts.
    template <class Bag>
    void setObject(const char *key, const Bag &bag)
    {
        nlohmann::json object = nlohmann::json::object();
        bag.toJson(object);
        setValue(key, std::move(object));
    }

    // Written by toJson under "controller", but not filled by parse: a "controller" member in the
    // parsed JSON goes into the bag like any other key.
    ControllerStatus _controllerStatus;
    // toJson writes this flag on every call, so a record on which setSessionFlag was not called
    // reports false.
    bool _secureUpdate = false;
    // Changes only together with the hardware version text in setHardwareVers. toJson does not
    // write it, so it is lost when a record is passed on as JSON.
    bool _hardwareVariant = false;
};

} // namespace Corvane
