// Default contents of the simulated device: what a new device file and the factory resets hold.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "CipFieldbusParams.h"
#include "ConfigurationParams.h"
#include "DynamicConfigParam.h"
#include "FieldbusParams.h"
#include "GenericParam.h"
#include "ModbusParams.h"
#include "NetworkParams.h"
#include "NicknamesParams.h"
#include "RawSystemConfiguration.h"
#include "SensorDynamicConfigParam.h"
#include "SensorFieldV0Param.h"
#include "SensorModelDefaults.h"
#include "StatusHelper.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <vector>

namespace Corvane {

using namespace MockDetail;

namespace {

// Serves twice: formatted to text as the default expected type of an identity, and as the starting
// number in fillDefaults before that text is parsed back.
constexpr std::int32_t kDefaultExpectedType = 0x0504; // "R610A-W+R630A-W"
constexpr const char *kMockPcName = "ZAN-MOCK-PC";

// The identity a fresh configuration takes: the device's own where it is kept and known, else the defaults.
struct DefaultIdentity {
    std::string controllerId = "XM000";
    std::string producer = "WW000";
    std::string model = "K410A-PNS";
    std::string sensorsModel = "JUP";
    // Kept as text like the other members, because identityToKeep may replace it with the stored
    // text; fillDefaults turns it back into a number.
    std::string expected = formatExpectedSensorModelType(kDefaultExpectedType);
};

// Starts from the defaults and overlays stored values one by one, so a partly filled configuration
// still gives a complete identity. The result holds its own strings and stays valid after the
// configuration it was read from is cleared. With no current configuration, or with keepIdentity
// false, the defaults come back unchanged.
DefaultIdentity identityToKeep(const ConfigurationParams *current, bool keepIdentity)
{
    DefaultIdentity identity;
    if (keepIdentity && current != nullptr) {
        const auto keep = [&](const char *key, std::string &value) {
            const std::string text = textOf(*current, key);
            // An empty text counts as not known, so the default already in value stays.
            if (!text.empty()) {
                value = text;
            }
        };
        keep("controller_id", identity.controllerId);
        keep("controller_producer", identity.producer);
        keep("model", identity.model);
        // The sensor model and the expected type are kept as a pair. If the model is not stored, a
        // stored expected type is dropped too, since it would otherwise be combined with the
        // default "JUP" model it may not belong to.
        const std::string currentSensorsModel = textOf(*current, "sensors_model");
        if (!currentSensorsModel.empty()) {
            identity.sensorsModel = currentSensorsModel;
            keep("expected_sensors_model_type", identity.expected);
        }
    }
    return identity;
}

void writeIdentity(ConfigurationParams &target, const DefaultIdentity &identity)
{
    target.setBootState(false);
    target.setControllerId(identity.controllerId.c_str());
    target.setControllerProducer(identity.producer.c_str());
    // connect() parses this text and refuses the device file if it names no known controller
    // model, so a new default must be a name parseControllerModel accepts.
    target.setModel(identity.model.c_str());
    target.setSensorsModel(identity.sensorsModel.c_str());
    target.setExpectedSensorsModelType(identity.expected.c_str());
}

// The versions and the configuration stamp; the fieldbus stack follows the controller model the device had.
void writeVersions(ConfigurationParams &target, const std::string &currentModel)
{
    // getParamRev reports this number as the parameter revision, and connect() copies it into the
    // session.
    target.setParamVers(35);
    target.setFirmwareVers("2.0.0");
    target.setFirmwareDate("21.12.2022");
    target.setHardwareVers("2.4", false);
    target.setBootVers("1.0.0");
    target.setSecureEthVers("1.0.10");
    target.setFieldbusFwVers("2.0.0");
    target.setConfigHash(kDefaultConfigHash);
    target.setConfigPcName(kMockPcName);
    target.setConfigTimestamp("01.01.2020 00:00:00");

    // The test uses the model read before the reset, not the one writeIdentity has just stored. An
    // empty text, as when there was no configuration, takes the else branch.
    if (currentModel == "K410B") {
        target.setFieldbusStackVariant("ETC1");
        target.setFieldbusStackVers("4.9.1");
    } else {
        target.setFieldbusStackVariant("PNS1");
        target.setFieldbusStackVers("4.5.6");
    }
}

void writeNetwork(ConfigurationParams &target)
{
    // Each address word holds one octet per byte, highest first: 0xFFFFFF00 is the mask
    // 255.255.255.0. Under that mask the first and third words fall in the same network, which a
    // change to one of them should preserve.
    NetworkParams net = NetworkParams::fromVariables(0xC0A80014u, 0xFFFFFF00u, 0xC0A80001u, 80);
    net.setConfigMask(8);
    target.setNetworkParams(net);
}

void writeControllerSettings(ConfigurationParams &target)
{
    target.setControllerChannel(0);
    target.setLogLevel(0);
    target.setFieldsManagement(0);
    target.setApplicationType(0);
    target.setInputDebouncing(0);
}

// The fieldbus addresses and byte order, the CIP fieldbus and Modbus.
void writeBuses(ConfigurationParams &target)
{
    FieldbusParams fieldbus;
    std::vector<GenericParam> addresses;
    // Ids run from 1 to 16 and the values follow them at a fixed offset: id 1 gets 145 and id 16
    // gets 160.
    for (std::uint32_t i = 1; i <= 16; ++i) {
        GenericParam address;
        address.setId(i);
        address.setValue(static_cast<std::uint16_t>(144 + i));
        addresses.push_back(address);
    }
    fieldbus.setFAddresses(addresses);
    fieldbus.setEndianness(0);
    target.setFieldbusParams(fieldbus);

    CipFieldbusParams cip;
    cip.setUInt32("endianness", 0);
    target.setCipFieldbusParams(cip);

    ModbusParams modbus;
    modbus.setEnable(true);
    // 502 is the standard port for Modbus over TCP.
    modbus.setPort(502);
    target.setModbusParams(modbus);
}

// Sensitivities, inputs, outputs, field restarts, area, country, muting and the counts.
void writeSafetySettings(ConfigurationParams &target)
{
    // Enumerated settings are stored as the text their formatter gives for a code. The pointer
    // from c_str() on such a temporary is valid only until the end of the statement.
    target.setInterferenceRobustnessLevel(formatInterferenceRobustnessLevel(0).c_str());
    target.setExtBackup(false);
    target.setExtRestore(false);
    target.setExtBackupUsersData(false);
    target.setAccessSensitivity(formatAccessSensitivity(102).c_str());
    target.setRestartSensitivity(formatRestartSensitivity(2).c_str());
    const std::string output = formatOutputFunction(0);
    target.setOutput1(output.c_str());
    target.setOutput2(output.c_str());
    target.setOutput3(output.c_str());
    target.setOutput4(output.c_str());
    const std::string input = formatInputFunction(0);
    target.setInput1(input.c_str());
    target.setInput2(input.c_str());
    const std::string channel = formatInputChannelFunction(0);
    target.setInput1Ch1(channel.c_str());
    target.setInput2Ch1(channel.c_str());
    target.setInput1Ch2(channel.c_str());
    target.setInput2Ch2(channel.c_str());
    const std::string restart = formatFieldRestartMode(0);
    target.setField1RestartMode(restart.c_str());
    target.setField2RestartMode(restart.c_str());
    target.setField3RestartMode(restart.c_str());
    target.setField4RestartMode(restart.c_str());
    target.setOssdPulseWidth(formatOssdPulseWidth(290).c_str());
    target.setAreaSizeX(10000);
    target.setAreaSizeY(7000);
    target.setCountry(1);
    target.setCountryOverride(0);
    // Inputs 1 and 2 only: the keys of a third input are not written.
    for (std::uint32_t kind = 1; kind <= 3; ++kind) {
        // Three kinds for two inputs make six calls, each with 0 as the first argument.
        for (std::uint32_t index = 1; index <= 2; ++index) {
            target.setTimeMutingInput(0, kind, index);
        }
    }
    target.setDigitalInputLogic(0);
    target.setInt32("sod_sensitivity_db", 102);
    // Until setPassword sets this flag to true, verifyPassword answers 2 before it even looks at
    // the user name.
    target.setPasswordSet(false);
    // fillDefaultSensors and fillDefaultDynamicConfigs read these two counts back from the target
    // to size their lists, so they must be written before those two run.
    target.setNumSensors(2);
    target.setNumDynamicConfigs(4);
}

void writeNicknames(ConfigurationParams &target)
{
    NicknamesParams nicknames;
    nicknames.setController("");
    // One empty name for each sensor the payload can hold, not just for the sensors counted in
    // num_sensors.
    nicknames.setSensors(std::vector<std::string>(ZAN_PAYLOAD_SENSORS));
    target.setNicknamesParams(nicknames);
}

} // namespace

// Rebuilds the target from nothing: save what must survive, clear, write the plain settings, then
// build the sensor and field lists that depend on them. The identity is kept only on request,
// while the old model is read in both cases because writeVersions needs it.
bool MockComManager::fillDefaults(ConfigurationParams &target, bool keepIdentity)
{
    // Read what is kept before the target (which may be the current configuration itself) is cleared.
    const ConfigurationParams *current = configuration.get();
    const std::string currentModel = current != nullptr ? textOf(*current, "model") : std::string();
    const DefaultIdentity identity = identityToKeep(current, keepIdentity);

    // From here on the old values may be gone, so current must not be read again. Clearing first
    // also drops keys that none of the writers below sets.
    target.assignMap({});
    writeIdentity(target, identity);
    writeVersions(target, currentModel);
    writeNetwork(target);
    writeControllerSettings(target);
    writeBuses(target);
    writeSafetySettings(target);

    // Both start from defaults because the parsers' results are not checked. The texts are read
    // from the target, so a kept identity also decides which sensors and fields are built.
    std::int32_t family = SensorFamilyJup;
    std::int32_t expectedType = kDefaultExpectedType;
    parseSensorFamily(target.getSensorsModel(), &family);
    parseExpectedSensorModelTypeAsRead(target.getExpectedSensorsModelType(), &expectedType);
    fillDefaultSensors(target, family, expectedType);
    fillDefaultDynamicConfigs(target, family);

    writeNicknames(target);
    return true;
}

void MockComManager::fillDefaultSensors(ConfigurationParams &target, std::int32_t family, std::int32_t expectedType)
{
    std::uint32_t count = 0;
    uint32Of(target, "num_sensors", count);
    // The count is limited to what the payload can hold. With the default of 2, sensors with ids 1
    // and 2 are built; a count of 0 stores an empty list.
    count = std::min<std::uint32_t>(count, ZAN_PAYLOAD_SENSORS);
    std::vector<SensorParam> sensors;
    for (std::uint32_t id = 1; id <= count; ++id) {
        SensorParam sensor;
        fillDefaultSensor(sensor, static_cast<std::uint8_t>(id), family, expectedType);
        sensors.push_back(sensor);
    }
    target.setSensors(sensors);
}

void MockComManager::fillDefaultSensor(SensorParam &sensor, std::uint8_t id, std::int32_t family,
                                       std::int32_t expectedType)
{
    sensor.setUInt8("id", id);
    sensor.setString("model", formatSensorFamily(family));
    sensor.setUInt32("connected", 1);

    // The two pointers do not own their text, which has to stay valid until the setString calls
    // below have run.
    struct Identity {
        const char *firmware;
        const char *hardware;
        std::uint32_t hwid;
        std::uint32_t extcap;
    };
    // These values stand for a family that neither branch below handles. For JUP the expected type
    // selects the entry; the other families ignore it.
    Identity identity{"2.10", "1.2", 0, 0};
    if (family == SensorFamilyJup) {
        const SensorModelDefaults &model = defaultJupSensor(expectedType);
        identity = {model.firmware, model.hardware, model.defaultHwid, model.defaultExtcap};
    } else if (family == SensorFamilyUlvarV1) {
        identity = {"1.80", "1.2", 0, 0};
    }
    sensor.setString("firmware_vers", identity.firmware);
    sensor.setString("hardware_vers", identity.hardware);
    sensor.setUInt32("hwid", identity.hwid);
    sensor.setUInt32("extcap", identity.extcap);

    std::string status;
    StatusHelper::formatStatus(static_cast<SensorFamily>(family), 0, status);
    sensor.setString("status", status);
    sensor.setUInt32("status_level", 0);
    sensor.setUInt32("group", 1);

    // Ids count from 1 and the grid from 0. Without the test, an id of 0 would wrap to the largest
    // unsigned value.
    const std::uint32_t index = id > 0 ? id - 1u : 0u;
    sensor.setUInt16("h", 0);
    sensor.setInt16("pitch", -180);
    sensor.setInt16("roll", -180);
    sensor.setUInt16("yaw", 180);
    // Sensors are laid out three to a row, 3000 apart both ways. Id 1 lands at (2000, 3000), id 2
    // at (5000, 3000), and id 4 starts the next row at (2000, 6000).
    sensor.setUInt16("x", static_cast<std::uint16_t>((index % 3) * 3000 + 2000));
    sensor.setUInt16("y", static_cast<std::uint16_t>((index / 3) * 3000 + 3000));

    // Id 2 gives "XM002". The id is added as a single character, which is a digit only for ids up
    // to 9.
    sensor.setString("serial_number", std::string("XM00") + static_cast<char>('0' + id));

    sensor.setString("masking_sensitivity", "high");
    sensor.setUInt32("masking_distance", 1000);
    // The accelerometer off, with its axes as a controller reads them then: on.
    sensor.setUInt32("acc_enable", 0);
    sensor.setUInt32("acc_enable_pitch", 1);
    sensor.setUInt32("acc_enable_roll", 1);
    sensor.setUInt32("acc_enable_yaw", 1);
    sensor.setUInt32("environmental_robustness", 0);
    sensor.setUInt32("environmental_robustness_2", 0);
    sensor.setUInt32("field1_output_group", 0);
    sensor.setUInt32("field2_output_group", 0);
    sensor.setUInt32("field3_output_group", 0);
    sensor.setUInt32("field4_output_group", 0);
}

// Fields 1 and 2 get a working distance, angles and timeout; higher numbers get zeros there. A
// used JUP field has 45 on each side and a timeout of 4000, one of another family 55 and 10000.
SensorFieldV0Param MockComManager::makeDefaultField(std::uint8_t k, std::int32_t family)
{
    const bool used = k <= 2;
    const bool jup = family == SensorFamilyJup;
    SensorFieldV0Param field;
    field.setId(k);
    field.setDistance(used ? 1000 : 0);
    const std::int16_t fov = used ? (jup ? 45 : 55) : 0;
    field.setFovLeft(fov);
    field.setFovRight(fov);
    field.setRestartTimeout(used ? (jup ? 4000 : 10000) : 0);
    // From here on the values are the same for used and unused fields.
    field.setWorkingMode(0);
    field.setCorridorLeft(0);
    field.setCorridorRight(0);
    field.setStaticObjectsDetection(false);
    field.setRcsGain(2000);
    return field;
}

// Gives each configuration an entry for each sensor, all with the same four fields. The defaults
// of 4 configurations and 2 sensors give 8 entries and 32 fields. Sensor ids run from 1, matching
// those from fillDefaultSensors, which limits its count in the same way.
void MockComManager::fillDefaultDynamicConfigs(ConfigurationParams &target, std::int32_t family)
{
    std::uint32_t configCount = 0;
    std::uint32_t sensorCount = 0;
    uint32Of(target, "num_dynamic_configs", configCount);
    uint32Of(target, "num_sensors", sensorCount);
    configCount = std::min<std::uint32_t>(configCount, kRawDynamicConfigs);
    sensorCount = std::min<std::uint32_t>(sensorCount, ZAN_PAYLOAD_SENSORS);

    // Built once outside the loops, as a default field depends only on its number and the sensor
    // family.
    std::vector<SensorFieldV0Param> fields;
    for (std::uint8_t k = 1; k <= 4; ++k) {
        fields.push_back(makeDefaultField(k, family));
    }
    std::vector<DynamicConfigParam> configs;
    for (std::uint32_t d = 1; d <= configCount; ++d) {
        DynamicConfigParam config;
        config.setId(static_cast<std::uint8_t>(d));
        // A fixed number, not computed from the fields, so changing the default fields does not
        // alter it.
        config.setChecksum(1234);
        std::vector<SensorDynamicConfigParam> parts;
        for (std::uint32_t s = 1; s <= sensorCount; ++s) {
            SensorDynamicConfigParam part;
            part.setSensorId(static_cast<std::uint8_t>(s));
            part.setSensorsFields(fields);
            parts.push_back(part);
        }
        config.setSensorDynamicConfigs(parts);
        configs.push_back(config);
    }
    target.setDynamicConfigs(configs);
}

} // namespace Corvane
