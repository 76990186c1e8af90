// The configuration bag to and from the controller's system-configuration record.
#include "ConfigurationParams.h"
#include "ConfigurationParamTable.h"
#include "ConfigurationParamsInternal.h"
#include "ConfigurationShapes.h"

#include "CapabilityFlags.h"
#include "ComSessionState.h"
#include "JsonText.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "SensorInfo.h"
#include "SensorStatus.h"
#include "ZANControllerVariables.h"
#include "ZANParameterRevisions.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Corvane {

using json = nlohmann::json;
using namespace ConfigurationDetail;
namespace Table = ConfigurationTable;

// ---------------------------------------------------------------------------------------------------------
// Bag to device record

namespace {

// Whether the fields a controller below revision 34 is sent, in its units, fit the field record it takes.
bool legacyFieldsFit(const RawSystemConfiguration &record, std::uint32_t sensorCount, std::uint32_t configCount)
{
    // From revision 34 the record's own field type travels, which holds every member at its width.
    if (controllerHas(kRecordFieldTypeRevision)) {
        return true;
    }
    const CapabilityFlags &flags = capabilityFlags;
    const std::uint32_t revision = flaggedRevision();
    const bool streamed = controllerHas(kConfigurationStreamRevision) && flags.useStreamedConfiguration;
    const u8 type = ZANConfigStream_legacyFieldType(
        revision, record.params[CORVANE_IDX_PARAM_SENSOR_MODEL] == kFamilyWithCorridors, streamed);
    // The streamed field of these types holds the width alone and reads back as two equal halves: a field turned to
    // one side would come back turned to the middle, another area than the one written.
    const bool widthOnly = streamed && (type == ZANP_FIELD_TYPE_1 || type == ZANP_FIELD_TYPE_2);
    // Nor do these types carry corridors: one given would be dropped and read back as 0.
    const bool noCorridors = type == ZANP_FIELD_TYPE_1 || type == ZANP_FIELD_TYPE_2;
    for (std::uint32_t d = 0; d < configCount; ++d) {
        for (std::uint32_t s = 0; s < sensorCount; ++s) {
            // The family without corridors sends its first two fields only.
            const std::uint32_t sent = type == ZANP_FIELD_TYPE_0 ? 2 : kRawFieldsPerSensor;
            // A field in use past those would be dropped and read back as not in use.
            for (std::uint32_t f = sent; f < kRawFieldsPerSensor; ++f) {
                if (record.fieldSets[d][s][f].isUsed != 0) {
                    ZAN_LOG_ERROR("Field %?i of sensor %?i in cfg %?i: the field record of revision %?i holds the "
                                  "first %?i fields only",
                                  f + 1, s + 1, d + 1, revision, sent);
                    return false;
                }
            }
            for (std::uint32_t f = 0; f < sent; ++f) {
                const RawFieldRecord &field = record.fieldSets[d][s][f];
                if (!ZANConfigStream_fieldFits(type, &field)) {
                    ZAN_LOG_ERROR("Field %?i of sensor %?i in cfg %?i does not fit the field record of revision %?i",
                                  f + 1, s + 1, d + 1, revision);
                    return false;
                }
                if (widthOnly && field.leftStart != -field.rightEnd) {
                    ZAN_LOG_ERROR("Field %?i of sensor %?i in cfg %?i: the field record of revision %?i holds equal "
                                  "left and right edges only",
                                  f + 1, s + 1, d + 1, revision);
                    return false;
                }
                // This family's record keeps of a field's edges only whether it is narrow or wide, read back as
                // 25 and 25 or 55 and 55 degrees: a field in use with other edges would cover another area.
                if (type == ZANP_FIELD_TYPE_0 && field.isUsed != 0 &&
                    !(field.leftStart == -25 && field.rightEnd == 25) &&
                    !(field.leftStart == -55 && field.rightEnd == 55)) {
                    ZAN_LOG_ERROR("Field %?i of sensor %?i in cfg %?i: the field record of revision %?i holds edges of "
                                  "25 and 25 or 55 and 55 degrees only",
                                  f + 1, s + 1, d + 1, revision);
                    return false;
                }
                if (noCorridors && (field.leftCorridor != 0 || field.rightCorridor != 0)) {
                    ZAN_LOG_ERROR("Field %?i of sensor %?i in cfg %?i: the field record of revision %?i holds no "
                                  "corridors",
                                  f + 1, s + 1, d + 1, revision);
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

bool ConfigurationParams::getSystemConfig(RawSystemConfiguration &record) const
{
    // A list or object of another kind would be read as none.
    if (const std::string misshapen = ConfigurationShapes::firstMisshapen(getMap()); !misshapen.empty()) {
        ZAN_LOG_ERROR("Not of its kind: %s", misshapen);
        return false;
    }
    std::vector<SensorParam> sensors;
    if (!controllerConfig(record.params, sensors, nullptr)) {
        ZAN_LOG_ERROR("Cannot get controller params");
        return false;
    }
    if (!getSensorStaticParams(record, sensors)) {
        ZAN_LOG_ERROR("Cannot get static sensor params");
        return false;
    }
    if (!getAntiTamperingParams(record.params)) {
        ZAN_LOG_ERROR("Cannot get anti-tampering params");
        return false;
    }
    if (!getDynamicConfigurations(record.fieldSets, record.params[CORVANE_IDX_PARAM_SENSOR_MODEL])) {
        ZAN_LOG_ERROR("Cannot get dynamic config params");
        return false;
    }
    // The numbers the record does not take from the bag must not be cut to another value either.
    const std::string outside = ValueRanges::firstOutOfRange(getMap());
    if (!outside.empty()) {
        ZAN_LOG_ERROR("Value out of range: %s", outside);
        return false;
    }
    const std::uint32_t sensorCount = boundedCount(record.params[CORVANE_IDX_PARAM_NUM_SENSORS], ZAN_PAYLOAD_SENSORS);
    const std::uint32_t configCount = boundedCount(record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET], kRawDynamicConfigs);
    // A sensor part past the sensors the configuration has would be sent nowhere and dropped.
    if (const json *configs = readLevel(find("dynamic_configs"), kConfigTexts); configs != nullptr) {
        for (std::size_t d = 0; d < configs->size(); ++d) {
            const json *parts = readLevel((*configs)[d], "sensor_configs", kPartTexts);
            if (parts != nullptr && parts->size() > sensorCount) {
                ZAN_LOG_ERROR("Cfg %?i has %?i sensor configs for %?i sensors", static_cast<int>(d + 1),
                              static_cast<int>(parts->size()), sensorCount);
                return false;
            }
        }
    }
    // The bag gives millimetres and positive edges; the record holds centimetres with the left edge and the
    // left corridor negative.
    for (std::uint32_t d = 0; d < configCount; ++d) {
        for (std::uint32_t s = 0; s < sensorCount; ++s) {
            record.fieldType[s] = ZANP_FIELD_TYPE_4;
            // The near and far ends are centimetres already (storeField).
            for (RawFieldRecord &field : record.fieldSets[d][s]) {
                field.leftCorridor = static_cast<i16>(field.leftCorridor / 10);
                field.rightCorridor = static_cast<i16>(field.rightCorridor / 10);
                if (field.leftStart != 0) {
                    field.leftStart = static_cast<i16>(-field.leftStart);
                }
                if (field.leftCorridor != 0) {
                    field.leftCorridor = static_cast<i16>(-field.leftCorridor);
                }
            }
        }
    }
    return legacyFieldsFit(record, sensorCount, configCount);
}

bool ConfigurationParams::getControllerConfig(RawParams &params, std::vector<SensorParam> &sensors,
                                              std::vector<DynamicConfigParam> &configs) const
{
    return controllerConfig(params, sensors, &configs);
}

namespace {

// The number of configurations in the bag's list, for a caller that reads the configurations itself later.
bool countListedConfigs(const json *member, std::size_t &count)
{
    const json *array = readLevel(member, kConfigTexts);
    if (array == nullptr) {
        ZAN_LOG_ERROR("No dynamic configs provided");
        return false;
    }
    count = array->size();
    return true;
}

// The configurations' bags, from the bags' own reader, for a caller that asks for them.
bool readConfigBags(const ConfigurationParams &bag, std::vector<DynamicConfigParam> &configs, std::size_t &count)
{
    configs.clear();
    if (!bag.getDynamicConfigs(configs)) {
        ZAN_LOG_ERROR("No dynamic configs provided");
        return false;
    }
    count = configs.size();
    return true;
}

// The number of sensors, which must fit and match the sensors given.
bool storeSensorCount(const ConfigurationParams &bag, std::size_t givenSensors, std::uint32_t &sensorCount,
                      RawParams &params)
{
    if (!bag.getNumSensors(sensorCount)) {
        ZAN_LOG_ERROR("No number of sensors provided");
        return false;
    }
    if (!presentAndFits(bag, ValueRanges::kConfigurationKeys, "num_sensors") || sensorCount != givenSensors) {
        ZAN_LOG_ERROR("Number of sensors mismatch");
        return false;
    }
    params[CORVANE_IDX_PARAM_NUM_SENSORS] = sensorCount;
    return true;
}

// The number of configurations, which must fit and match the configurations given.
bool storeConfigCount(const ConfigurationParams &bag, std::size_t givenConfigs, RawParams &params)
{
    std::uint32_t configCount = 0;
    if (!bag.getNumDynamicConfigs(configCount)) {
        ZAN_LOG_ERROR("No dynamic configs provided");
        return false;
    }
    if (!presentAndFits(bag, ValueRanges::kConfigurationKeys, "num_dynamic_configs") || configCount != givenConfigs) {
        ZAN_LOG_ERROR("Number of dynamic configs mismatch");
        return false;
    }
    params[CORVANE_IDX_PARAM_NUM_FIELD_SET] = configCount;
    return true;
}

// Each sensor's group in its id's slot; the slots after the last sensor take group 1.
bool storeSensorGroups(const std::vector<SensorParam> &sensors, std::uint32_t sensorCount, RawParams &params)
{
    bool seen[ZAN_PAYLOAD_SENSORS + 1] = {};
    for (const SensorParam &sensor : sensors) {
        std::uint32_t group = 0;
        std::uint8_t id = 0;
        if (!sensor.getUInt32("group", group) || !sensor.getUInt8("id", id) || !idWithin(sensor, sensorCount)) {
            ZAN_LOG_ERROR("Sensor has invalid group or id");
            return false;
        }
        // The bag writes a group as a signed number, so the negative form is the same 32 bits.
        if (!ValueRanges::fits(sensor, ValueRanges::kSensorKeys, "group")) {
            logOutOfRange("group");
            return false;
        }
        // Two sensors with one id would leave another sensor's slot unset.
        if (seen[id]) {
            ZAN_LOG_ERROR("Sensor id %?i used twice", id);
            return false;
        }
        seen[id] = true;
        params[Table::kParamSensorGroupBase + id] = group;
    }
    for (std::size_t k = sensors.size() + 1; k <= ZAN_PAYLOAD_SENSORS; ++k) {
        params[Table::kParamSensorGroupBase + k] = 1;
    }
    return true;
}

// The four fields' restart modes, packed into one parameter, for the revisions that keep them.
bool storeFieldRestartModes(const ConfigurationParams &bag, RawParams &params)
{
    if (!controllerHas(kFieldRestartModesRevision)) {
        return true;
    }
    std::uint32_t modes[4] = {};
    if (!readEnum(bag, "field1_restart_mode", parseFieldRestartMode, modes[0], "No field 1 restart mode provided") ||
        !readEnum(bag, "field2_restart_mode", parseFieldRestartMode, modes[1], "No field 2 restart mode provided") ||
        !readEnum(bag, "field3_restart_mode", parseFieldRestartMode, modes[2], "No field 3 restart mode provided") ||
        !readEnum(bag, "field4_restart_mode", parseFieldRestartMode, modes[3], "No field 4 restart mode provided")) {
        return false;
    }
    params[Table::kParamFieldRestartModes] = static_cast<std::uint32_t>(
        packFieldRestartModes(static_cast<std::int32_t>(modes[0]), static_cast<std::int32_t>(modes[1]),
                              static_cast<std::int32_t>(modes[2]), static_cast<std::int32_t>(modes[3])));
    return true;
}

// The country override in the wizard-status parameter's top byte, with 100 in its low byte.
bool storeCountryOverride(const ConfigurationParams &bag, RawParams &params)
{
    std::uint32_t countryOverride = 0;
    if (!readU32(bag, "country_override", countryOverride, "No country override provided")) {
        return false;
    }
    params[CORVANE_IDX_PARAM_USER_WIZARD_STATUS] = (countryOverride << 24) + 100;
    return true;
}

// The OSSD checks switch, in both of its parameters, for the revisions that keep it.
bool storeOssdChecks(const ConfigurationParams &bag, RawParams &params)
{
    if (!controllerHas(kOssdChecksRevision)) {
        return true;
    }
    bool checks = false;
    if (!readBool(bag, "ossd_checks", checks, "No OSSD no checks provided")) {
        return false;
    }
    params[Table::kParamOssdChecks1] = checks ? 2 : 1;
    params[Table::kParamOssdChecks2] = checks ? 2 : 1;
    return true;
}

// The fields management; from its revision on, any mode but 0 goes as kFieldsManagementAll, which reads back as 1,
// so only 0 and 1 are taken there.
bool storeFieldsManagement(const ConfigurationParams &bag, RawParams &params)
{
    std::uint32_t fieldsManagement = 0;
    if (!readU32(bag, "fields_management", fieldsManagement, "No fields management provided")) {
        return false;
    }
    const bool allOrNone = controllerHas(kFieldsManagementAllRevision);
    if (allOrNone && fieldsManagement > 1) {
        logOutOfRange("fields_management");
        return false;
    }
    params[Table::kParamFieldsManagement] =
        allOrNone && fieldsManagement != 0 ? kFieldsManagementAll : fieldsManagement;
    return true;
}

// The input-logic revision's parameters: the SOD sensitivity, the interference robustness and the external
// backup and restore bits.
bool storeInputLogic(const ConfigurationParams &bag, RawParams &params)
{
    if (!controllerHas(kInputLogicRevision)) {
        return true;
    }
    std::int32_t sodLinear = 0;
    if (!bag.getSodSensitivityDb(sodLinear)) {
        ZAN_LOG_ERROR("No sod sensitivity provided");
        return false;
    }
    params[Table::kParamSodSensitivity] = static_cast<std::uint32_t>(sodLinear);
    if (!readEnum(bag, "interference_robustness_level", parseInterferenceRobustnessLevel,
                  params[Table::kParamInterferenceRobustness], "No interference robustness level provided")) {
        return false;
    }
    bool backup = false;
    bool usersData = false;
    bool restore = false;
    if (!readBool(bag, "ext_backup", backup, "No ext backup value provided") ||
        !readBool(bag, "ext_backup_users_data", usersData, "No ext backup users data value provided") ||
        !readBool(bag, "ext_restore", restore, "No ext restore value provided")) {
        return false;
    }
    params[CORVANE_IDX_PARAM_EXT_BACKUP_RESTORE] =
        (backup ? 1u : 0u) + (restore ? 2u : 0u) + (backup && usersData ? 4u : 0u);
    return true;
}

// The area's size, millimetres in the bag and centimetres in the record.
bool storeAreaSize(const ConfigurationParams &bag, RawParams &params)
{
    std::uint16_t areaX = 0;
    std::uint16_t areaY = 0;
    if (!bag.getAreaSizeX(areaX) || !bag.getAreaSizeY(areaY)) {
        return false;
    }
    for (const char *key : {"area_size_x", "area_size_y"}) {
        if (!presentAndFits(bag, ValueRanges::kConfigurationKeys, key)) {
            logOutOfRange(key);
            return false;
        }
    }
    params[Table::kParamAreaSizeX] = areaX / 10u;
    params[Table::kParamAreaSizeY] = areaY / 10u;
    return true;
}

} // namespace

bool ConfigurationParams::controllerConfig(RawParams &params, std::vector<SensorParam> &sensors,
                                           std::vector<DynamicConfigParam> *configs) const
{
    sensors.clear();
    if (!getSensors(sensors)) {
        ZAN_LOG_ERROR("No sensors provided");
        return false;
    }
    // The record conversion needs only the number of configurations; it reads them itself later.
    std::size_t readConfigs = 0;
    const bool configsRead = configs == nullptr ? countListedConfigs(find("dynamic_configs"), readConfigs)
                                                : readConfigBags(*this, *configs, readConfigs);
    std::uint32_t sensorCount = 0;
    if (!configsRead || !storeSensorCount(*this, sensors.size(), sensorCount, params) ||
        !storeConfigCount(*this, readConfigs, params)) {
        return false;
    }
    if (!Table::stepToRecord(*this, Table::Step::Model, params)) {
        return false;
    }
    params[Table::kParamPacketSize] = 4;
    params[Table::kParamPacketCount] = 1;
    // The table's rows and the parameters that are not simple, step by step; the first step that fails ends
    // the conversion with its own line.
    return Table::stepToRecord(*this, Table::Step::Inputs, params) && storeSensorGroups(sensors, sensorCount, params) &&
           Table::stepToRecord(*this, Table::Step::Outputs, params) && storeFieldRestartModes(*this, params) &&
           Table::stepToRecord(*this, Table::Step::Country, params) && storeCountryOverride(*this, params) &&
           Table::stepToRecord(*this, Table::Step::LogLevel, params) && storeOssdChecks(*this, params) &&
           storeFieldsManagement(*this, params) && Table::stepToRecord(*this, Table::Step::Application, params) &&
           storeInputLogic(*this, params) && Table::stepToRecord(*this, Table::Step::TeachIn, params) &&
           storeAreaSize(*this, params);
}

namespace {

// The sensor's id and its six placement values: x, y and h in millimetres, then pitch, roll and yaw.
bool readPlacement(const SensorParam &sensor, std::uint8_t &id, std::uint16_t (&values)[6])
{
    static constexpr struct {
        const char *key;
        const char *invalid;
    } positions[] = {
        {"x", "Sensor has invalid x position"},       {"y", "Sensor has invalid y position"},
        {"h", "Sensor has invalid h position"},       {"pitch", "Sensor has invalid pitch position"},
        {"roll", "Sensor has invalid roll position"}, {"yaw", "Sensor has invalid yaw position"},
    };
    if (!sensor.getUInt8("id", id) || !presentAndFits(sensor, ValueRanges::kSensorKeys, "id")) {
        ZAN_LOG_ERROR("Sensor has invalid id");
        return false;
    }
    for (std::size_t j = 0; j < std::size(positions); ++j) {
        if (!presentAndFits(sensor, ValueRanges::kSensorKeys, positions[j].key) ||
            !sensor.getInt16(positions[j].key, values[j])) {
            ZAN_LOG_ERROR(positions[j].invalid);
            return false;
        }
    }
    return true;
}

// The placement in sensor `id`'s six parameters: centimetres, and the angles shifted to be positive.
void storePlacement(const std::uint16_t (&values)[6], std::uint8_t id, RawParams &params)
{
    const std::size_t base = Table::kParamSensorPositionBase + 6 * static_cast<std::size_t>(id - 1);
    params[base] = values[0] / 10u;
    params[base + 1] = values[1] / 10u;
    params[base + 2] = values[2] / 10u;
    params[base + 3] = static_cast<std::uint32_t>(static_cast<std::int16_t>(values[3]) + 180);
    params[base + 4] = static_cast<std::uint32_t>(static_cast<std::int16_t>(values[4]) + 180);
    params[base + 5] = values[5];
}

// Sensor `id`'s fields' output groups as bits of the two group parameters; a field without a group adds none.
void addOutputGroupBits(const SensorParam &sensor, std::uint8_t id, std::uint32_t &groupBits1,
                        std::uint32_t &groupBits2)
{
    for (unsigned field = 0; field < kRawFieldsPerSensor; ++field) {
        std::uint32_t group = 0;
        if (!sensor.getUInt32(outputGroupKey(field).c_str(), group)) {
            continue;
        }
        const std::uint32_t bit = 1u << (4 * (id - 1) + field);
        if (group == 1 || group == 3) {
            groupBits1 |= bit;
        }
        if (group == 2 || group == 3) {
            groupBits2 |= bit;
        }
    }
}

// Sensor `id`'s two environmental-robustness switches: the first a bit of the wizard-status parameter, the
// second its own byte. A missing switch is logged and taken as off.
void addEnvironmentalRobustness(const SensorParam &sensor, std::uint8_t id, std::uint32_t &robustness, u32 &robustness2)
{
    bool robust = false;
    if (!readFlag(sensor, "environmental_robustness", robust)) {
        ZAN_LOG_ERROR("No environmental robustness provided");
    } else if (robust) {
        robustness |= 1u << (7 + id);
    }
    bool robust2 = false;
    if (!readFlag(sensor, "environmental_robustness_2", robust2)) {
        ZAN_LOG_ERROR("No environmental robustness 2 provided");
    }
    robustness2 = robust2 ? 1 : 0;
}

// The placements of the slots no sensor takes: zeros from the revision that asks for them, a default before.
void storeUnusedPlacements(std::size_t sensorCount, RawParams &params)
{
    const bool zeroUnused = controllerHas(kZeroUnusedSlotsRevision);
    for (std::size_t slot = std::min<std::size_t>(sensorCount, ZAN_PAYLOAD_SENSORS); slot < ZAN_PAYLOAD_SENSORS;
         ++slot) {
        const std::size_t base = Table::kParamSensorPositionBase + 6 * slot;
        params[base] = zeroUnused ? 0 : 100;
        params[base + 1] = zeroUnused ? 0 : 100;
        params[base + 2] = 0;
        params[base + 3] = zeroUnused ? 0 : 180;
        params[base + 4] = zeroUnused ? 0 : 180;
        params[base + 5] = 0;
    }
}

} // namespace

bool ConfigurationParams::getSensorStaticParams(RawSystemConfiguration &record,
                                                const std::vector<SensorParam> &sensors) const
{
    RawParams &params = record.params;
    std::uint32_t robustness = params[CORVANE_IDX_PARAM_USER_WIZARD_STATUS];
    std::uint32_t groupBits1 = params[Table::kParamOutputGroup1Bits];
    std::uint32_t groupBits2 = params[Table::kParamOutputGroup2Bits];
    for (const SensorParam &sensor : sensors) {
        std::uint8_t id = 0;
        std::uint16_t values[6] = {};
        if (!readPlacement(sensor, id, values)) {
            return false;
        }
        storePlacement(values, id, params);
        if (controllerHas(kOutputGroupsRevision)) {
            addOutputGroupBits(sensor, id, groupBits1, groupBits2);
        }
        if (controllerHas(kEnvironmentalRobustnessRevision)) {
            addEnvironmentalRobustness(sensor, id, robustness, record.environmentalRobustness2[id - 1]);
        }
    }
    params[CORVANE_IDX_PARAM_USER_WIZARD_STATUS] = robustness;
    if (controllerHas(kOutputGroupsRevision)) {
        params[Table::kParamOutputGroup1Bits] = groupBits1;
        params[Table::kParamOutputGroup2Bits] = groupBits2;
    }
    storeUnusedPlacements(sensors.size(), params);
    return true;
}

namespace {

// One sensor's anti-tampering settings as the record holds them.
struct AntiTamperingSettings {
    std::uint32_t sensitivity = 0;
    std::uint32_t distance = 0;
    std::uint32_t accelerometer = 0;
};

// The masking sensitivity's code and the masking distance.
bool readMaskingSettings(const SensorParam &sensor, AntiTamperingSettings &settings)
{
    if (!readEnum(sensor, "masking_sensitivity", parseMaskingSensitivity, settings.sensitivity,
                  "No antimasking sensitivity provided")) {
        return false;
    }
    if (!sensor.getUInt32("masking_distance", settings.distance)) {
        ZAN_LOG_ERROR("No antimasking distance provided");
        return false;
    }
    return true;
}

// The accelerometer's four switches as its bits.
bool readAccelerometerSettings(const SensorParam &sensor, AntiTamperingSettings &settings)
{
    bool enable = false;
    bool pitch = false;
    bool roll = false;
    bool yaw = false;
    if (!readFlag(sensor, "acc_enable", enable) || !readFlag(sensor, "acc_enable_pitch", pitch) ||
        !readFlag(sensor, "acc_enable_roll", roll) || !readFlag(sensor, "acc_enable_yaw", yaw)) {
        ZAN_LOG_ERROR("No antitamper provided");
        return false;
    }
    settings.accelerometer = accelerometerBits(enable, pitch, roll, yaw);
    return true;
}

// Below the per-sensor revision the first sensor's settings are the whole system's.
bool storeSharedAntiTampering(const std::vector<SensorParam> &sensors, RawParams &params)
{
    if (sensors.empty()) {
        return true;
    }
    AntiTamperingSettings settings;
    if (!readMaskingSettings(sensors.front(), settings)) {
        return false;
    }
    if (!presentAndFits(sensors.front(), ValueRanges::kSensorKeys, "masking_distance")) {
        ZAN_LOG_ERROR("Antimasking distance error");
        return false;
    }
    if (!readAccelerometerSettings(sensors.front(), settings)) {
        return false;
    }
    params[CORVANE_IDX_PARAM_MASKING_SENSITIVITY] = settings.sensitivity & 0xFu;
    // The read gives the whole parameter as the distance, so the whole of it is written back: a distance
    // beyond 16 bits is neither cut nor turned into another one.
    params[Table::kParamMaskingDistance] = settings.distance;
    params[Table::kParamAccelerometer] = settings.accelerometer;
    return true;
}

// One sensor's settings, read and checked, for the per-sensor revision.
bool readSensorAntiTampering(const SensorParam &sensor, std::uint8_t &id, AntiTamperingSettings &settings)
{
    if (!sensor.getUInt8("id", id)) {
        ZAN_LOG_ERROR("Sensor has invalid id");
        return false;
    }
    if (!readMaskingSettings(sensor, settings)) {
        return false;
    }
    // Each sensor's distance is a 16-bit half of a parameter from this revision on.
    const auto &map = sensor.getMap();
    const auto distance = map.find(std::string_view("masking_distance"));
    if (!presentAndFits(sensor, ValueRanges::kSensorKeys, "id") || distance == map.end() ||
        !ValueRanges::fits(distance->second, ValueRanges::kMaskingDistanceHalf)) {
        ZAN_LOG_ERROR("Antimasking distance error");
        return false;
    }
    return readAccelerometerSettings(sensor, settings);
}

// Sensor `id`'s settings into its four bits of the sensitivity and accelerometer words and its half of a
// distance word.
void packSensorAntiTampering(std::uint8_t id, const AntiTamperingSettings &settings,
                             std::uint32_t (&words)[Table::kParamMaskingDistance56 + 1])
{
    const unsigned shift = 4u * (id - 1u);
    std::uint32_t &sensitivity = words[CORVANE_IDX_PARAM_MASKING_SENSITIVITY];
    sensitivity = (sensitivity & ~(0xFu << shift)) | ((settings.sensitivity & 0xFu) << shift);
    std::uint32_t &accelerometer = words[Table::kParamAccelerometer];
    accelerometer = (accelerometer & ~(0xFu << shift)) | (settings.accelerometer << shift);
    std::size_t parameter = 0;
    unsigned half = 0;
    maskingDistanceSlot(id, parameter, half);
    words[parameter] = (words[parameter] & ~(0xFFFFu << half)) | ((settings.distance & 0xFFFFu) << half);
}

// From the per-sensor revision each sensor has its own bits; the parameters change only when every sensor's
// settings were read.
bool storePerSensorAntiTampering(const std::vector<SensorParam> &sensors, RawParams &params)
{
    std::uint32_t words[Table::kParamMaskingDistance56 + 1] = {};
    for (const SensorParam &sensor : sensors) {
        std::uint8_t id = 0;
        AntiTamperingSettings settings;
        if (!readSensorAntiTampering(sensor, id, settings)) {
            return false;
        }
        packSensorAntiTampering(id, settings, words);
    }
    for (std::size_t parameter :
         {std::size_t{CORVANE_IDX_PARAM_MASKING_SENSITIVITY}, Table::kParamAccelerometer, Table::kParamMaskingDistance,
          Table::kParamMaskingDistance34, Table::kParamMaskingDistance56}) {
        params[parameter] = words[parameter];
    }
    return true;
}

// Below the per-sensor revision the record holds the first sensor's settings alone, and a read gives them to every
// sensor: whether each other sensor's are the same as the record would hold them (the sensitivity's four bits, the
// distance, the accelerometer's bits, which keep no axes while it is off), so that none is taken and lost. A
// member a sensor leaves out is the first's; one the first lacks is left to the first's own check.
bool othersAsTheFirst(const std::vector<SensorParam> &sensors)
{
    if (sensors.size() < 2) {
        return true;
    }
    const SensorParam &first = sensors.front();
    AntiTamperingSettings held;
    bool enable = false;
    bool pitch = false;
    bool roll = false;
    bool yaw = false;
    if (!readMaskingSettings(first, held) || !presentAndFits(first, ValueRanges::kSensorKeys, "masking_distance") ||
        !readFlag(first, "acc_enable", enable) || !readFlag(first, "acc_enable_pitch", pitch) ||
        !readFlag(first, "acc_enable_roll", roll) || !readFlag(first, "acc_enable_yaw", yaw)) {
        return true;
    }
    held.accelerometer = accelerometerBits(enable, pitch, roll, yaw);
    for (std::size_t k = 1; k < sensors.size(); ++k) {
        const SensorParam &sensor = sensors[k];
        AntiTamperingSettings own = held;
        bool ownEnable = enable;
        bool ownPitch = pitch;
        bool ownRoll = roll;
        bool ownYaw = yaw;
        if (sensor.has("masking_sensitivity") && !readEnum(sensor, "masking_sensitivity", parseMaskingSensitivity,
                                                           own.sensitivity, "No antimasking sensitivity provided")) {
            return false;
        }
        if (sensor.has("masking_distance")) {
            sensor.getUInt32("masking_distance", own.distance);
        }
        readFlag(sensor, "acc_enable", ownEnable);
        readFlag(sensor, "acc_enable_pitch", ownPitch);
        readFlag(sensor, "acc_enable_roll", ownRoll);
        readFlag(sensor, "acc_enable_yaw", ownYaw);
        own.accelerometer = accelerometerBits(ownEnable, ownPitch, ownRoll, ownYaw);
        if ((own.sensitivity & 0xFu) != (held.sensitivity & 0xFu) || own.distance != held.distance ||
            own.accelerometer != held.accelerometer) {
            ZAN_LOG_ERROR("Sensor %?i: its masking or accelerometer settings differ from the first sensor's, and this "
                          "controller keeps the first sensor's for all",
                          static_cast<int>(k + 1));
            return false;
        }
    }
    return true;
}

} // namespace

bool ConfigurationParams::getAntiTamperingParams(RawParams &params) const
{
    std::vector<SensorParam> sensors;
    if (!getSensors(sensors)) {
        return false;
    }
    if (controllerHas(kPerSensorAntiTamperingRevision)) {
        return storePerSensorAntiTampering(sensors, params);
    }
    return othersAsTheFirst(sensors) && storeSharedAntiTampering(sensors, params);
}

namespace {

// One field into its record; the running start (millimetres) is the near end of the next field. The ends go
// into the record in centimetres at once: in millimetres they would not fit its 16 bits. False, with the
// field's lines, when a key is missing, a value does not fit its device field or the far end passes 16 bits.
bool storeField(const SensorFieldV0Param::JsonView &field, int fieldNumber, int sensorNumber, int cfg,
                std::uint32_t family, std::uint32_t &start, RawFieldRecord &record)
{
    ZAN_LOG_DEBUG("Copying field %?i params for sensor %?i in cfg %?i", fieldNumber, sensorNumber, cfg);
    std::uint8_t workingMode = 0;
    std::uint16_t restartTimeout = 0;
    std::uint32_t distance = 0;
    std::uint16_t gain = 0;
    bool staticObjects = false;
    std::int16_t fovLeft = 0;
    std::int16_t fovRight = 0;
    std::int16_t corridorLeft = 0;
    std::int16_t corridorRight = 0;
    const bool present =
        field.getWorkingMode(workingMode) && field.getRestartTimeout(restartTimeout) && field.getDistance(distance) &&
        field.getRcsGain(gain) && field.getStaticObjectsDetection(staticObjects) && field.getFovLeft(fovLeft) &&
        field.getFovRight(fovRight) && field.getCorridorLeft(corridorLeft) && field.getCorridorRight(corridorRight);
    // The rows hold each value to its device field; the sum, to the far end the record can keep.
    bool fits = present && distance <= ValueRanges::kFieldEndMaxMm - start;
    for (std::size_t row = 0; fits && row < std::size(ValueRanges::kFieldKeys); ++row) {
        const json *value = field.memberAt(ValueRanges::kFieldKeyIndexes[row]);
        fits = value == nullptr || ValueRanges::fits(*value, ValueRanges::kFieldKeys[row]);
    }
    if (!fits) {
        ZAN_LOG_ERROR("Error in field %?i params for sensor %?i in cfg %?i", fieldNumber, sensorNumber, cfg);
        json text = json::object();
        SensorFieldV0Param::writeJson(field, text);
        ZAN_LOG_ERROR(toJsonText(text));
        return false;
    }
    record.workingMode = workingMode;
    record.restartTimeout = restartTimeout;
    record.isUsed = distance != 0 ? 1 : 0;
    record.fovShapeType = 0;
    record.minRangeCm = static_cast<u16>(start / 10);
    start += distance;
    record.maxRangeCm = static_cast<u16>(start / 10);
    record.RCSGain = gain;
    record.staticObjDetEnable = staticObjects ? 1 : 0;
    record.leftStart = fovLeft;
    record.rightEnd = fovRight;
    record.leftCorridor = family == kFamilyWithCorridors ? corridorLeft : 0;
    record.rightCorridor = family == kFamilyWithCorridors ? corridorRight : 0;
    return true;
}

} // namespace

bool ConfigurationParams::getDynamicConfigurations(RawFieldSets &fieldSets, std::uint32_t family) const
{
    const json *configs = readLevel(find("dynamic_configs"), kConfigTexts);
    if (configs == nullptr) {
        ZAN_LOG_ERROR("Error in getDynamicConfigs");
        return false;
    }
    if (configs->size() > kRawDynamicConfigs) {
        ZAN_LOG_ERROR("Too many dynamic configs");
        return false;
    }
    for (std::size_t d = 0; d < configs->size(); ++d) {
        const int cfg = static_cast<int>(d + 1);
        const json *parts = readLevel((*configs)[d], "sensor_configs", kPartTexts);
        if (parts == nullptr) {
            ZAN_LOG_ERROR("Error in getSensorDynamicConfigs for cfg %?i", cfg);
            return false;
        }
        if (parts->size() > ZAN_PAYLOAD_SENSORS) {
            ZAN_LOG_ERROR("Too many sensor configs in cfg %?i", cfg);
            return false;
        }
        for (std::size_t s = 0; s < parts->size(); ++s) {
            const int sensorNumber = static_cast<int>(s + 1);
            const json *fields = readLevel((*parts)[s], "fields", kFieldTexts);
            if (fields == nullptr) {
                ZAN_LOG_ERROR("Error in getSensorsFields for sensor %?i in cfg %?i", sensorNumber, cfg);
                return false;
            }
            if (fields->size() > kRawFieldsPerSensor) {
                ZAN_LOG_ERROR("Too many fields for sensor %?i in cfg %?i", sensorNumber, cfg);
                return false;
            }
            std::uint32_t start = 0;
            for (std::size_t f = 0; f < fields->size(); ++f) {
                if (!storeField(SensorFieldV0Param::JsonView((*fields)[f]), static_cast<int>(f + 1), sensorNumber, cfg,
                                family, start, fieldSets[d][s][f])) {
                    return false;
                }
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Device record to bag

namespace {

// Masking and accelerometer keys of sensor `id` (1 to 6): from revision 28 each sensor has its own bits.
void setAntiTamperingKeys(SensorParam &sensor, std::uint32_t id, const RawParams &params)
{
    if (controllerHas(kPerSensorAntiTamperingRevision)) {
        const unsigned shift = 4u * (id - 1u);
        std::size_t parameter = 0;
        unsigned half = 0;
        maskingDistanceSlot(id, parameter, half);
        sensor.setMaskingSensitivity(formatMaskingSensitivity(
            static_cast<std::int32_t>((params[CORVANE_IDX_PARAM_MASKING_SENSITIVITY] >> shift) & 0xFu)));
        sensor.setMaskingDistance((params[parameter] >> half) & 0xFFFFu);
        setAccelerometerKeys(sensor, (params[Table::kParamAccelerometer] >> shift) & 0xFu);
    } else {
        sensor.setMaskingSensitivity(
            formatMaskingSensitivity(static_cast<std::int32_t>(params[CORVANE_IDX_PARAM_MASKING_SENSITIVITY])));
        sensor.setMaskingDistance(params[Table::kParamMaskingDistance]);
        setAccelerometerKeys(sensor, params[Table::kParamAccelerometer] & 0xFu);
    }
}

} // namespace

bool ConfigurationParams::setFromSystemConfig(RawSystemConfiguration &record)
{
    const RawParams &params = record.params;
    // Counts come from the device: loops stay within the record, the keys keep what the device said.
    if (params[CORVANE_IDX_PARAM_NUM_SENSORS] > ZAN_PAYLOAD_SENSORS) {
        ZAN_LOG_ERROR("Number of sensors %?i out of range, using %?i", params[CORVANE_IDX_PARAM_NUM_SENSORS],
                      unsigned{ZAN_PAYLOAD_SENSORS});
    }
    if (params[CORVANE_IDX_PARAM_NUM_FIELD_SET] > kRawDynamicConfigs) {
        ZAN_LOG_ERROR("Number of dynamic configurations %?i out of range, using %?i",
                      params[CORVANE_IDX_PARAM_NUM_FIELD_SET], unsigned{kRawDynamicConfigs});
    }
    const std::uint32_t sensorCount = boundedCount(params[CORVANE_IDX_PARAM_NUM_SENSORS], ZAN_PAYLOAD_SENSORS);
    const std::uint32_t configCount = boundedCount(params[CORVANE_IDX_PARAM_NUM_FIELD_SET], kRawDynamicConfigs);
    FieldDistances distances = {};
    for (std::uint32_t d = 0; d < configCount; ++d) {
        for (std::uint32_t s = 0; s < sensorCount; ++s) {
            for (std::uint32_t f = 0; f < kRawFieldsPerSensor; ++f) {
                distances[d][s][f] = fieldDepthMm(record.fieldSets[d][s][f]);
            }
        }
    }
    for (std::uint32_t d = 0; d < configCount; ++d) {
        for (std::uint32_t s = 0; s < sensorCount; ++s) {
            record.fieldType[s] = ZANP_FIELD_TYPE_4;
            for (RawFieldRecord &field : record.fieldSets[d][s]) {
                field.maxRangeCm = static_cast<u16>(field.maxRangeCm * 10);
                field.minRangeCm = static_cast<u16>(field.minRangeCm * 10);
                field.leftCorridor = static_cast<i16>(field.leftCorridor * 10);
                field.rightCorridor = static_cast<i16>(field.rightCorridor * 10);
                if (field.leftStart < 0) {
                    field.leftStart = static_cast<i16>(-field.leftStart);
                }
                if (field.leftCorridor < 0) {
                    field.leftCorridor = static_cast<i16>(-field.leftCorridor);
                }
            }
        }
    }

    setSystemParams(params);
    setRevisions(record.controllerRevisions, comSessionState.controllerFirmwareVersion);
    setDynamicConfigurations(record.fieldSets, params[CORVANE_IDX_PARAM_SENSOR_MODEL],
                             params[CORVANE_IDX_PARAM_NUM_SENSORS], params[CORVANE_IDX_PARAM_NUM_FIELD_SET],
                             record.fieldSetCrcs, &distances);
    // The sensors' anti-tampering keys are set with the rest of each sensor, so the sensors are written once.
    setSensorParams(record);
    setConfigHash(record.configHash.c_str());
    return true;
}

namespace {

// The numbers of sensors and of configurations, each with its line.
void setCountKeys(ConfigurationParams &bag, const RawParams &params)
{
    bag.setNumSensors(params[CORVANE_IDX_PARAM_NUM_SENSORS]);
    ZAN_LOG_INFO("Number of sensors %?i", params[CORVANE_IDX_PARAM_NUM_SENSORS]);
    bag.setNumDynamicConfigs(params[CORVANE_IDX_PARAM_NUM_FIELD_SET]);
    ZAN_LOG_INFO("Number of dynamic configurations %?i", params[CORVANE_IDX_PARAM_NUM_FIELD_SET]);
}

// The four fields' restart modes, unpacked from their one parameter.
void setFieldRestartModeKeys(ConfigurationParams &bag, const RawParams &params)
{
    std::int32_t modes[4] = {};
    unpackFieldRestartModes(static_cast<std::int32_t>(params[Table::kParamFieldRestartModes]), &modes[0], &modes[1],
                            &modes[2], &modes[3]);
    bag.setField1RestartMode(formatFieldRestartMode(modes[0]).c_str());
    bag.setField2RestartMode(formatFieldRestartMode(modes[1]).c_str());
    bag.setField3RestartMode(formatFieldRestartMode(modes[2]).c_str());
    bag.setField4RestartMode(formatFieldRestartMode(modes[3]).c_str());
}

// The input-logic revision's keys: the SOD sensitivity and the external backup and restore switches.
void setInputLogicKeys(ConfigurationParams &bag, const RawParams &params)
{
    bag.setSodSensitivityDb(params[Table::kParamSodSensitivity]);
    bag.setExtBackup((params[CORVANE_IDX_PARAM_EXT_BACKUP_RESTORE] & 1u) != 0);
    bag.setExtRestore((params[CORVANE_IDX_PARAM_EXT_BACKUP_RESTORE] & 2u) != 0);
    bag.setExtBackupUsersData((params[CORVANE_IDX_PARAM_EXT_BACKUP_RESTORE] & 4u) != 0);
}

// The country override from the wizard-status parameter's top byte, and the wizard's status from its low byte.
void setWizardStatusKeys(ConfigurationParams &bag, const RawParams &params)
{
    // The write needs the country override at every revision and takes it from these bits, so the read
    // reports it at every revision too.
    bag.setCountryOverride(static_cast<std::uint8_t>(params[CORVANE_IDX_PARAM_USER_WIZARD_STATUS] >> 24));
    if (controllerHas(kWizardStatusRevision)) {
        bag.setUInt32("user_wizard_status", params[CORVANE_IDX_PARAM_USER_WIZARD_STATUS] & 0xFFu);
    }
}

// The network and Modbus bags.
void setNetworkKeys(ConfigurationParams &bag, const RawParams &params)
{
    NetworkParams network =
        NetworkParams::fromVariables(params[CORVANE_IDX_PARAM_IP_ADDRESS], params[CORVANE_IDX_PARAM_NETMASK],
                                     params[CORVANE_IDX_PARAM_GATEWAY], params[CORVANE_IDX_PARAM_PORT]);
    network.setConfigMask(params[CORVANE_IDX_PARAM_ETH_CONFIG_MASK]);
    bag.setNetworkParams(network);

    ModbusParams modbus;
    modbus.setEnable(params[CORVANE_IDX_PARAM_MODBUS_ENABLE] != 0);
    modbus.setPort(params[CORVANE_IDX_PARAM_MODBUS_PORT]);
    bag.setModbusParams(modbus);
}

// The fieldbus bag: its addresses and, from the revision that keeps it, its byte order.
void setFieldbusKeys(ConfigurationParams &bag, const RawParams &params)
{
    // Parameters 215 on, as far as the table goes.
    const std::uint32_t addressCount =
        std::min<std::uint32_t>(capabilityFlags.fieldbusParamCount, kRawParamCount - 215);
    // The bags write it, with their trace lines.
    FieldbusParams fieldbus;
    std::vector<GenericParam> addresses;
    for (std::uint32_t k = 1; k <= addressCount; ++k) {
        GenericParam address;
        address.setId(k);
        address.setValue(static_cast<std::uint16_t>(params[CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_BASE + k]));
        addresses.push_back(std::move(address));
    }
    fieldbus.setFAddresses(addresses);
    if (controllerHas(kFieldbusEndiannessRevision)) {
        fieldbus.setEndianness(params[CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS]);
    }
    bag.setFieldbusParams(fieldbus);
}

} // namespace

void ConfigurationParams::setSystemParams(const RawParams &params)
{
    Table::rowsToBag(*this, params);
    setCountKeys(*this, params);
    if (controllerHas(kFieldRestartModesRevision)) {
        setFieldRestartModeKeys(*this, params);
    }
    if (controllerHas(kOssdChecksRevision)) {
        setBool("ossd_checks", params[Table::kParamOssdChecks1] == 2 || params[Table::kParamOssdChecks2] == 2);
    }
    const std::uint32_t fieldsManagement = params[Table::kParamFieldsManagement];
    setFieldsManagement(controllerHas(kFieldsManagementAllRevision) ? (fieldsManagement != 0 ? 1 : 0)
                                                                    : fieldsManagement);
    setAreaSizeX(static_cast<std::uint16_t>(params[Table::kParamAreaSizeX] * 10));
    setAreaSizeY(static_cast<std::uint16_t>(params[Table::kParamAreaSizeY] * 10));
    if (controllerHas(kInputLogicRevision)) {
        setInputLogicKeys(*this, params);
    }
    // Written at every revision: below the one that keeps it, as code 0.
    setInterferenceRobustnessLevel(
        formatInterferenceRobustnessLevel(controllerHas(kInterferenceRobustnessRevision)
                                              ? static_cast<std::int32_t>(params[Table::kParamInterferenceRobustness])
                                              : 0)
            .c_str());
    setWizardStatusKeys(*this, params);
    setNetworkKeys(*this, params);
    setFieldbusKeys(*this, params);
}

void ConfigurationParams::setRevisions(const std::uint32_t (&revisions)[kRawRevisionWords],
                                       std::uint32_t hardwareRevision)
{
    const auto versionOrNone = [](std::uint32_t word) {
        return word == 0 ? std::string("n.a.") : formatVersion(word, true);
    };
    setModel(formatControllerModel(revisions[3], hardwareRevision).c_str());
    setFirmwareVers(formatVersion(revisions[1], true).c_str());
    setFirmwareDate(formatVersion(revisions[8], true).c_str());
    setHardwareVers(formatVersion(revisions[2] & 0xFFFFFFu, false).c_str(), (revisions[2] & (1u << 24)) != 0);
    setBootVers(versionOrNone(revisions[0]).c_str());
    setSecureEthVers(versionOrNone(revisions[4]).c_str());
    setFieldbusFwVers(versionOrNone(revisions[7]).c_str());
    setFieldbusStackVers(versionOrNone(revisions[6]).c_str());
    setFieldbusStackVariant(revisions[5] == 0 ? "n.a." : formatFieldbusStack(revisions[5]).c_str());
}

namespace {

// One field of the record with the field bag's getters, giving what the bag's setters would have stored: the
// gain and the static-object switch of the family with corridors from revision 26, its corridors from 29.
class RecordField {
public:
    RecordField(const RawFieldRecord &record, std::uint32_t id, std::uint32_t family)
        : RecordField(record, id, family, static_cast<std::uint16_t>(record.maxRangeCm - record.minRangeCm))
    {
    }
    RecordField(const RawFieldRecord &record, std::uint32_t id, std::uint32_t family, std::uint32_t distance)
        : _record(record), _id(static_cast<std::uint8_t>(id)), _distance(distance),
          _gainAndStatic(family == kFamilyWithCorridors && controllerHas(kFieldGainAndStaticRevision)),
          _corridors(family == kFamilyWithCorridors && controllerHas(kFieldCorridorsRevision))
    {
    }

    bool getId(std::uint8_t &id) const { return give(id, _id); }
    bool getWorkingMode(std::uint8_t &mode) const { return give(mode, _record.workingMode); }
    bool getFovLeft(std::int16_t &fov) const { return give(fov, _record.leftStart); }
    bool getFovRight(std::int16_t &fov) const { return give(fov, _record.rightEnd); }
    bool getRestartTimeout(std::uint16_t &timeout) const { return give(timeout, _record.restartTimeout); }
    bool getDistance(std::uint32_t &distance) const { return give(distance, _distance); }
    bool getStaticObjectsDetection(bool &on) const
    {
        return give(on, _gainAndStatic && _record.staticObjDetEnable != 0);
    }
    // The bag keeps the gain as its scaled number; reading that back gives the raw value the writer sees.
    bool getRcsGain(std::uint16_t &raw) const
    {
        const std::uint16_t stored = _gainAndStatic ? _record.RCSGain : 0;
        return give(raw,
                    JsonNumber::scaledToRaw(JsonNumber::rawToScaled(stored, SensorFieldV0Param::kRcsGainScale,
                                                                    SensorFieldV0Param::kRcsGainOffset),
                                            SensorFieldV0Param::kRcsGainScale, SensorFieldV0Param::kRcsGainOffset));
    }
    bool getCorridorLeft(std::int16_t &width) const { return give(width, _corridors ? _record.leftCorridor : 0); }
    bool getCorridorRight(std::int16_t &width) const { return give(width, _corridors ? _record.rightCorridor : 0); }

private:
    template <class T, class V>
    static bool give(T &out, V value)
    {
        out = static_cast<T>(value);
        return true;
    }

    const RawFieldRecord &_record;
    std::uint8_t _id;
    std::uint32_t _distance;
    bool _gainAndStatic;
    bool _corridors;
};

} // namespace

void ConfigurationParams::fieldToJson(const RawFieldRecord &field, std::uint32_t id, std::uint32_t family, json &out)
{
    SensorFieldV0Param::writeJson(RecordField(field, id, family), out);
}

SensorFieldV0Param ConfigurationParams::fieldParam(const RawFieldRecord &record, std::uint32_t id, std::uint32_t family)
{
    const bool corridors = family == kFamilyWithCorridors;
    const bool gainAndStatic = corridors && controllerHas(kFieldGainAndStaticRevision);
    const bool corridorValues = corridors && controllerHas(kFieldCorridorsRevision);
    SensorFieldV0Param field;
    field.setId(static_cast<std::uint8_t>(id));
    field.setWorkingMode(record.workingMode);
    field.setRestartTimeout(record.restartTimeout);
    field.setDistance(static_cast<std::uint16_t>(record.maxRangeCm - record.minRangeCm));
    field.setFovLeft(record.leftStart);
    field.setFovRight(record.rightEnd);
    field.setStaticObjectsDetection(gainAndStatic && record.staticObjDetEnable != 0);
    field.setRcsGain(gainAndStatic ? record.RCSGain : 0);
    field.setCorridorLeft(corridorValues ? record.leftCorridor : 0);
    field.setCorridorRight(corridorValues ? record.rightCorridor : 0);
    return field;
}

void ConfigurationParams::setDynamicConfigurations(const RawFieldSets &fieldSets, std::uint32_t family,
                                                   std::uint32_t sensorCount, std::uint32_t configCount,
                                                   const std::uint32_t (&checksums)[kRawDynamicConfigs])
{
    setDynamicConfigurations(fieldSets, family, sensorCount, configCount, checksums, nullptr);
}

void ConfigurationParams::setDynamicConfigurations(const RawFieldSets &fieldSets, std::uint32_t family,
                                                   std::uint32_t sensorCount, std::uint32_t configCount,
                                                   const std::uint32_t (&checksums)[kRawDynamicConfigs],
                                                   const FieldDistances *distances)
{
    const std::uint32_t sensors = boundedCount(sensorCount, ZAN_PAYLOAD_SENSORS);
    const std::uint32_t configs = boundedCount(configCount, kRawDynamicConfigs);

    // Built in place, one level at a time, as the bags' writers would build it.
    const bool traced = tracing();
    json list = json::array();
    for (std::uint32_t d = 0; d < configs; ++d) {
        json parts = json::array();
        for (std::uint32_t s = 0; s < sensors; ++s) {
            json fields = json::array();
            for (std::uint32_t f = 0; f < kRawFieldsPerSensor; ++f) {
                json object = json::object();
                const RawFieldRecord &field = fieldSets[d][s][f];
                if (distances != nullptr) {
                    SensorFieldV0Param::writeJson(RecordField(field, f + 1, family, (*distances)[d][s][f]), object);
                } else {
                    fieldToJson(field, f + 1, family, object);
                }
                if (traced) {
                    traceAddedField(object);
                }
                fields.push_back(std::move(object));
            }
            // Member by member: an initializer list would build every pair as an array first.
            json part = json::object();
            part["sensor_id"] = s + 1;
            part["fields"] = std::move(fields);
            parts.push_back(std::move(part));
        }
        if (traced) {
            for (const json &part : parts) {
                traceAddedPart(part);
            }
        }
        json config = json::object();
        config["id"] = d + 1;
        config["checksum"] = checksums[d];
        config["sensor_configs"] = std::move(parts);
        list.push_back(std::move(config));
    }
    if (traced) {
        for (const json &config : list) {
            traceAddedConfig(config);
        }
    }
    setValue("dynamic_configs", std::move(list));
}

namespace {

// The controller's status from the record's snapshot; true when the controller or one of the first
// `sensorCount` sensors reports an error.
bool setControllerStatusFromSnapshot(ControllerStatus &controller, const RawStatusSnapshot &status,
                                     std::uint32_t sensorCount)
{
    controller.setFromSystemStatus(status.controllerErrorCode, status.controllerErrorDetail, status.statusFlags,
                                   status.runningBits, status.ossdBits, status.inputBits, status.inputChannelBits,
                                   status.dynamicConfigId);
    controller.setTemperature(status.temperature);
    bool anyError = controller.hasError();
    for (std::uint32_t i = 0; i < sensorCount; ++i) {
        anyError = anyError || status.sensorErrorCodes[i] != 0;
    }
    controller.setSystemHasError(anyError);
    return anyError;
}

// Slot `i`'s id, group and placement: millimetres, and the angles shifted back to signed degrees.
void setPlacementKeys(SensorParam &sensor, const RawParams &params, std::uint32_t i)
{
    const std::size_t base = Table::kParamSensorPositionBase + 6 * static_cast<std::size_t>(i);
    sensor.setUInt8("id", static_cast<std::uint8_t>(i + 1));
    sensor.setGroup(params[Table::kParamSensorGroupBase + 1 + i]);
    sensor.setX(static_cast<std::uint16_t>(params[base] * 10));
    sensor.setY(static_cast<std::uint16_t>(params[base + 1] * 10));
    sensor.setH(static_cast<std::uint16_t>(params[base + 2] * 10));
    sensor.setPitch(static_cast<std::int16_t>(params[base + 3] - 180));
    sensor.setRoll(static_cast<std::int16_t>(params[base + 4] - 180));
    sensor.setYaw(static_cast<std::uint16_t>(params[base + 5]));
}

// Slot `i`'s firmware, hardware and serial number from its revision words, with the serial number's line.
void setRevisionKeys(SensorParam &sensor, const std::uint32_t (&words)[kRawRevisionWords], std::uint32_t internal,
                     std::uint32_t i)
{
    char internalText[32];
    std::snprintf(internalText, sizeof internalText, "%u.%u.%u", (internal >> 16) & 0xFFu, (internal >> 8) & 0xFFu,
                  internal & 0xFFu);
    sensor.setFirmwareVersInternal(internalText);

    SensorInfo info;
    info.setId(static_cast<std::uint8_t>(i + 1));
    info.setFirmwareVers(words[1]);
    info.setFirmwareVersInternal(internal);
    info.setHardwareVers(getSensorHwVersionCode(getSensorModelType(words[4]), words[6], words[2]));
    const std::string serial = formatSerialNumber(words[6]);
    info.setSerialNumber(serial, words[6]);
    ZAN_LOG_INFO("Sensor %?i S/N: %s", i + 1, serial);
    info.setFamily(words[3] & 0xFFu);
    const std::uint32_t extcap = controllerHas(kExtcapBit2Revision) ? words[5] : (words[5] & ~4u);
    info.setExtcap(extcap);
    info.setHwid(words[4]);
    sensor.setSensorInfo(info);
    if (controllerHas(kSensorHardwareIdRevision)) {
        sensor.setHwid(words[4]);
        sensor.setExtcap(extcap);
    }
}

// Slot `i`'s fields' output groups from their bits in the two group parameters.
void setOutputGroupKeys(SensorParam &sensor, const RawParams &params, std::uint32_t i)
{
    for (unsigned field = 0; field < kRawFieldsPerSensor; ++field) {
        const unsigned bit = 4 * i + field;
        const std::uint32_t group = ((params[Table::kParamOutputGroup2Bits] >> bit) & 1u) * 2 +
                                    ((params[Table::kParamOutputGroup1Bits] >> bit) & 1u);
        sensor.setFieldOutputGroup(static_cast<std::uint8_t>(field), group);
    }
}

// Slot `i`'s status text, level and detail, from the snapshot and the system's error and configuring state.
void setStatusKeys(SensorParam &sensor, const RawStatusSnapshot &status, std::uint32_t i, bool anyError,
                   bool configuring)
{
    SensorStatus sensorStatus;
    sensorStatus.setId(static_cast<std::uint8_t>(i + 1));
    sensorStatus.setErrorContext(status.errorContext);
    sensorStatus.setRunning(((status.runningBits >> i) & 1u) != 0);
    sensorStatus.setError(status.sensorErrorCodes[i],
                          controllerHas(kSensorErrorDetailRevision) ? status.sensorErrorDetails[i] : 0,
                          status.controllerErrorCode, status.controllerErrorDetail);
    sensorStatus.setInBoot(false);
    sensorStatus.setLevelAndConfiguring(anyError, configuring);
    std::string statusText;
    std::int32_t level = 0;
    sensorStatus.getStatus(statusText, level);
    sensor.setStatus(statusText);
    sensor.setStatusLevel(static_cast<std::uint32_t>(level));
    sensor.setStatusDetail(sensorStatus.getStatusDetail());
}

} // namespace

void ConfigurationParams::setSensorParams(const RawSystemConfiguration &record)
{
    const RawParams &params = record.params;
    const RawStatusSnapshot &status = record.statusSnapshot;
    const std::uint32_t sensorCount = boundedCount(params[CORVANE_IDX_PARAM_NUM_SENSORS], ZAN_PAYLOAD_SENSORS);
    const bool anyError = setControllerStatusFromSnapshot(_controllerStatus, status, sensorCount);

    std::vector<SensorParam> sensors;
    sensors.reserve(sensorCount);
    for (std::uint32_t i = 0; i < sensorCount; ++i) {
        SensorParam sensor;
        setPlacementKeys(sensor, params, i);
        setRevisionKeys(sensor, record.sensorRevisions[i], record.sensorInternalFirmware[i], i);
        if (controllerHas(kOutputGroupsRevision)) {
            setOutputGroupKeys(sensor, params, i);
        }
        if (controllerHas(kEnvironmentalRobustnessRevision)) {
            sensor.setEnvironmentalRobustness(((params[CORVANE_IDX_PARAM_USER_WIZARD_STATUS] >> (i + 8)) & 1u) != 0);
            sensor.setEnvironmentalRobustness2(record.environmentalRobustness2[i] == 1);
        }
        setStatusKeys(sensor, status, i, anyError, _controllerStatus.isConfiguring());
        setAntiTamperingKeys(sensor, i + 1, params);
        sensors.push_back(std::move(sensor));
    }
    setSensors(sensors);
}

bool ConfigurationParams::setAntiTamperingParams(const RawParams &params)
{
    std::vector<SensorParam> sensors;
    if (!getSensors(sensors)) {
        ZAN_LOG_ERROR("During antitampering settings, impossible to get sensors");
        return false;
    }
    for (SensorParam &sensor : sensors) {
        std::uint8_t id = 0;
        if (!sensor.getUInt8("id", id) || !presentAndFits(sensor, ValueRanges::kSensorKeys, "id")) {
            ZAN_LOG_ERROR("During antitampering settings, invalid sensor id");
            return false;
        }
        setAntiTamperingKeys(sensor, id, params);
    }
    setSensors(sensors);
    return true;
}

} // namespace Corvane
