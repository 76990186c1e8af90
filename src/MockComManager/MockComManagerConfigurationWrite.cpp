// Configuration write: a received configuration checked against what the device record holds, merged and
// committed; the raw record write, which the simulated device does not take.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "CapabilityFlags.h"
#include "ComSessionState.h"
#include "CommitHiddenParams.h"
#include "ConfigurationParams.h"
#include "ConfigurationShapes.h"
#include "ConfigurationValueRanges.h"
#include "DynamicConfigParam.h"
#include "ErrorWords.h"
#include "JsonText.h"
#include "ParserAndFormatters.h"
#include "RawSystemConfiguration.h"
#include "SensorDynamicConfigParam.h"
#include "SensorFieldV0Param.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace Corvane {

using namespace MockDetail;

namespace {

// A number as the bags read it (a boolean counts as 0 or 1); none for any other JSON type.
std::optional<double> numberOf(const nlohmann::json &value)
{
    if (value.is_boolean()) {
        return value.get<bool>() ? 1.0 : 0.0;
    }
    if (value.is_number()) {
        return value.get<double>();
    }
    return std::nullopt;
}

const nlohmann::json *memberOf(const BaseJsonParam::Map &map, const char *key)
{
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

const nlohmann::json *memberOf(const nlohmann::json &object, const char *key)
{
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

bool longerThan(const nlohmann::json *array, std::size_t limit)
{
    return array != nullptr && array->is_array() && array->size() > limit;
}

// Why a received configuration does not fit the device record, or the empty text. The record holds 6 sensors
// with ids 1 to 6 and 32 dynamic configurations of 6 sensor parts with 4 fields each; a configuration beyond that
// would be saved but never read back. A controller's conversion refuses the same with its own word. Members of
// the wrong type are left to the merge, which refuses them.
std::string beyondTheRecord(const ConfigurationParams &received)
{
    const BaseJsonParam::Map &map = received.getMap();
    const auto outside = [](const nlohmann::json *value, double low, double high) {
        const std::optional<double> number = value != nullptr ? numberOf(*value) : std::nullopt;
        return number && (*number < low || *number >= high + 1);
    };

    // The count as the record can hold it: 0 to 6, as variable 16 may hold none after a sensor-bus write. Whether
    // a configuration's count is valid (1 to 6) the range table judges after this, with its own error word.
    const nlohmann::json *sensors = memberOf(map, "sensors");
    if (longerThan(sensors, ZAN_PAYLOAD_SENSORS) || outside(memberOf(map, "num_sensors"), 0, ZAN_PAYLOAD_SENSORS)) {
        return "more than " + std::to_string(ZAN_PAYLOAD_SENSORS) + " sensors";
    }
    if (sensors != nullptr && sensors->is_array()) {
        for (const nlohmann::json &sensor : *sensors) {
            if (outside(memberOf(sensor, "id"), 1, ZAN_PAYLOAD_SENSORS)) {
                return "sensor id " + toJsonText(sensor["id"]) + " outside 1 to " + std::to_string(ZAN_PAYLOAD_SENSORS);
            }
        }
    }

    const nlohmann::json *configs = memberOf(map, "dynamic_configs");
    if (longerThan(configs, kRawDynamicConfigs) ||
        outside(memberOf(map, "num_dynamic_configs"), 0, kRawDynamicConfigs)) {
        return "more than " + std::to_string(kRawDynamicConfigs) + " dynamic configurations";
    }
    if (configs != nullptr && configs->is_array()) {
        for (const nlohmann::json &config : *configs) {
            const nlohmann::json *parts = memberOf(config, "sensor_configs");
            if (longerThan(parts, ZAN_PAYLOAD_SENSORS)) {
                return "a dynamic configuration with more than " + std::to_string(ZAN_PAYLOAD_SENSORS) + " sensors";
            }
            if (parts == nullptr || !parts->is_array()) {
                continue;
            }
            for (const nlohmann::json &part : *parts) {
                if (longerThan(memberOf(part, "fields"), kRawFieldsPerSensor)) {
                    return "a sensor with more than " + std::to_string(kRawFieldsPerSensor) + " fields";
                }
            }
        }
    }
    return {};
}

// Why the mock could not connect to the device again with a received configuration (an unknown model, a revision
// it does not support), or the empty text. A controller does not take these members from a write at all.
std::string lockingOut(const ConfigurationParams &received)
{
    const BaseJsonParam::Map &map = received.getMap();
    const nlohmann::json *model = memberOf(map, "model");
    std::int32_t modelType = 0;
    if (model != nullptr && model->is_string() && !model->get_ref<const std::string &>().empty() &&
        !parseControllerModel(model->get<std::string>(), &modelType)) {
        return "unknown controller model " + toJsonText(*model);
    }
    std::uint32_t paramVers = 0;
    if (uint32Of(received, "param_vers", paramVers) && paramVers != 0 &&
        (paramVers < kMinSupportedParamVers || paramVers > kMaxSupportedParamVers)) {
        return "parameter revision " + std::to_string(paramVers) + " outside " +
               std::to_string(kMinSupportedParamVers) + " to " + std::to_string(kMaxSupportedParamVers);
    }
    return {};
}

// What `held` has and `given` lacks, laid under `given` in place: an object under an object member by member, a
// list under a list element by element (as long as the given list), anything else left as given. The
// configuration a device would hold after a write of some of its members, built on the one copy of the write.
void layUnder(nlohmann::json &given, const nlohmann::json &held)
{
    if (given.is_object() && held.is_object()) {
        for (auto it = held.begin(); it != held.end(); ++it) {
            const auto over = given.find(it.key());
            if (over != given.end()) {
                layUnder(*over, it.value());
            } else {
                given.emplace(it.key(), it.value());
            }
        }
        return;
    }
    if (given.is_array() && held.is_array() && !held.empty()) {
        // An element the device did not hold yet takes what it lacks from the first one, as the merge makes it.
        for (std::size_t i = 0; i < given.size(); ++i) {
            layUnder(given[i], held[std::min(i, held.size() - 1)]);
        }
    }
}

void layUnder(BaseJsonParam::Map &given, const BaseJsonParam::Map &held)
{
    for (const auto &[key, value] : held) {
        const auto found = given.find(key);
        if (found != given.end()) {
            layUnder(found->second, value);
        } else {
            given.emplace(key, value);
        }
    }
}

// The capability flags of a controller of the device's revision reached over a network, for the life of a scope:
// a controller's conversion judges a configuration by them (the field record of revision 34 and later, the
// streamed write).
class ControllerFlags {
public:
    ControllerFlags() : _saved(capabilityFlags)
    {
        ComSessionState session = comSessionState;
        session.httpOrBulkUsb = true;
        refreshCapabilityFlags(session, capabilityFlags);
    }
    ~ControllerFlags() { capabilityFlags = _saved; }
    ControllerFlags(const ControllerFlags &) = delete;
    ControllerFlags &operator=(const ControllerFlags &) = delete;

private:
    CapabilityFlags _saved;
};

// The members a controller has and the mock's configuration may lack, with a neutral value.
void addNeutralMembers(ConfigurationParams &config)
{
    if (!config.has("ossd_checks")) {
        config.setBool("ossd_checks", false);
    }
    if (!config.has("user_programming_tool")) {
        config.setString("user_programming_tool", "n.a.");
    }
    for (const char *key : {"restart_feedback_blink", "user_wizard_status", "teachin_offset", "teachin_corridor",
                            "teachin_azimuth", "teachin_max_distance", "teachin_min_distance"}) {
        if (!config.has(key)) {
            config.setUInt32(key, 0);
        }
    }
}

// How a controller of the device's revision answers `config` through its own conversion to the record: none
// when it takes it; "parse-params-error" when the record cannot hold it; "input-error" when a member is of a type
// its reader does not take (the controller's request then fails as a whole). The decibels of the static-object
// detection that the device already holds (the mock's own, 102 by default, stand for a linear value that no
// record holds) are not refused when a write leaves them.
std::optional<std::string> controllerRefusal(ConfigurationParams config, const ConfigurationParams &stored)
{
    addNeutralMembers(config);
    const BaseJsonParam::Map &map = config.getMap();
    const BaseJsonParam::Map &held = stored.getMap();
    const auto sod = map.find(std::string_view("sod_sensitivity_db"));
    const auto heldSod = held.find(std::string_view("sod_sensitivity_db"));
    if (sod != map.end() && heldSod != held.end() && sod->second == heldSod->second) {
        config.setSodSensitivityDb(1000); // 0 dB
    }
    const ControllerFlags flags;
    auto record = std::make_unique<RawSystemConfiguration>();
    try {
        if (!config.getSystemConfig(*record)) {
            return std::string(ErrorWord::ParseParamsError);
        }
    } catch (const nlohmann::json::exception &e) {
        ZAN_LOG_ERROR("Cannot convert the configuration: %s", std::string(e.what()));
        return std::string(ErrorWord::InputError);
    }
    // The step a controller's write takes before it sends anything: from the revision that replaced it, the first
    // environmental robustness switched on is refused.
    if (!CommitHiddenParams::customizeConfigurationBeforeSet(*record)) {
        return std::string(ErrorWord::SetConfigurationError);
    }
    return std::nullopt;
}

// A controller keeps a sensor's accelerometer axes only while its accelerometer is on (the axes are bits of the
// accelerometer's word, all 0 when it is off): with it off, each axis reads back as on, whatever was given.
void keepAxesAsAControllerDoes(ConfigurationParams &config)
{
    std::vector<SensorParam> sensors;
    if (!config.getSensors(sensors)) {
        return;
    }
    bool changed = false;
    for (SensorParam &sensor : sensors) {
        bool on = false;
        if (!sensor.getAccEnable(on) || on) {
            continue;
        }
        bool pitch = false;
        bool roll = false;
        bool yaw = false;
        if (!sensor.getAccEnablePitch(pitch) || !sensor.getAccEnableRoll(roll) || !sensor.getAccEnableYaw(yaw) ||
            !pitch || !roll || !yaw) {
            sensor.setAccEnablePitch(1);
            sensor.setAccEnableRoll(1);
            sensor.setAccEnableYaw(1);
            changed = true;
        }
    }
    if (changed) {
        config.setSensors(sensors);
    }
}

// A sensor's fields as a controller of the device's revision reads them back: four of them, those not given as
// fields not in use, and of each only what the record keeps for the sensor family. The family without corridors
// keeps no corridors, static-object detection or gain, and below the revision whose record carries the fields'
// own type only its first two fields (a third or fourth in use is refused before) and of their edges only a narrow
// or a wide field; the family with corridors keeps the gain and the static-object detection from their revision,
// its corridors from theirs.
std::vector<SensorFieldV0Param> fieldsAsAControllerKeepsThem(const std::vector<SensorFieldV0Param> &given,
                                                             std::uint32_t family)
{
    const RawFieldRecord notInUse{};
    const bool corridorFamily = family == SensorFamilyJup;
    const bool gainAndStatic = corridorFamily && controllerHas(kFieldGainAndStaticRevision);
    const bool corridors = corridorFamily && controllerHas(kFieldCorridorsRevision);
    const std::size_t kept = corridorFamily || controllerHas(kRecordFieldTypeRevision) ? kRawFieldsPerSensor : 2;
    std::vector<SensorFieldV0Param> fields;
    for (std::size_t f = 0; f < kRawFieldsPerSensor; ++f) {
        if (f >= kept) {
            fields.push_back(ConfigurationParams::fieldParam(notInUse, static_cast<std::uint32_t>(f + 1), family));
            continue;
        }
        SensorFieldV0Param field =
            f < given.size() ? given[f]
                             : ConfigurationParams::fieldParam(notInUse, static_cast<std::uint32_t>(f + 1), family);
        if (!gainAndStatic) {
            field.setStaticObjectsDetection(false);
            field.setRcsGain(0);
        }
        if (!corridors) {
            field.setCorridorLeft(0);
            field.setCorridorRight(0);
        }
        // Where it keeps two fields, the record keeps of their edges only whether they span 50 degrees (narrow) or
        // not (wide); one in use with other edges is refused before.
        std::int16_t left = 0;
        std::int16_t right = 0;
        if (kept == 2 && field.getFovLeft(left) && field.getFovRight(right)) {
            const std::int16_t half = left + right == 50 ? 25 : 55;
            field.setFovLeft(half);
            field.setFovRight(half);
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

// Each field set as a controller of the device's revision reads it back: a part for each sensor, none for a sensor
// the configuration does not have, and four fields in each (fieldsAsAControllerKeepsThem).
void keepFieldsAsAControllerDoes(ConfigurationParams &config)
{
    std::int32_t family = 0;
    std::uint32_t sensorCount = 0;
    std::vector<DynamicConfigParam> configs;
    if (!parseSensorFamily(textOf(config, "sensors_model"), &family) || !uint32Of(config, "num_sensors", sensorCount) ||
        !config.getDynamicConfigs(configs)) {
        return;
    }
    sensorCount = std::min<std::uint32_t>(sensorCount, ZAN_PAYLOAD_SENSORS);
    const ControllerFlags flags;
    for (DynamicConfigParam &set : configs) {
        std::vector<SensorDynamicConfigParam> parts;
        if (!set.getSensorDynamicConfigs(parts)) {
            continue;
        }
        parts.resize(std::min<std::size_t>(parts.size(), sensorCount));
        while (parts.size() < sensorCount) {
            SensorDynamicConfigParam part;
            part.setSensorId(static_cast<std::uint8_t>(parts.size() + 1));
            part.setSensorsFields({});
            parts.push_back(std::move(part));
        }
        for (SensorDynamicConfigParam &part : parts) {
            std::vector<SensorFieldV0Param> fields;
            if (part.getSensorsFields(fields)) {
                part.setSensorsFields(fieldsAsAControllerKeepsThem(fields, static_cast<std::uint32_t>(family)));
            }
        }
        set.setSensorDynamicConfigs(parts);
    }
    config.setDynamicConfigs(configs);
}

// Whether the member `given` can be read where `held` is: a text where a text is, a number or a boolean where
// either is, a list or an object where one of the same kind is.
bool sameKind(const nlohmann::json &held, const nlohmann::json &given)
{
    const auto kind = [](const nlohmann::json &value) {
        return value.is_boolean() || value.is_number() ? 1
               : value.is_string()                     ? 2
               : value.is_array()                      ? 3
               : value.is_object()                     ? 4
                                                       : 0;
    };
    return kind(held) == kind(given);
}

// `given` without the members of another kind than those held, in place: members a controller does not read
// (its identity, a sensor's status), since a controller has already judged those it reads. The merge would refuse
// them.
void dropOtherKinds(nlohmann::json &given, const nlohmann::json &held)
{
    if (given.is_object() && held.is_object()) {
        for (auto it = given.begin(); it != given.end();) {
            const auto found = held.find(it.key());
            if (found == held.end()) {
                ++it;
            } else if (sameKind(*found, it.value())) {
                dropOtherKinds(it.value(), *found);
                ++it;
            } else {
                it = given.erase(it);
            }
        }
        return;
    }
    if (given.is_array() && held.is_array() && !held.empty()) {
        for (std::size_t i = 0; i < given.size(); ++i) {
            dropOtherKinds(given[i], held[std::min(i, held.size() - 1)]);
        }
    }
}

// `received` as a controller reads it: the place of a field set, of a sensor's part of one and of a field in their
// lists is their id, whatever id is given, and a field set's checksum is the device's own, so a given one is left.
// So are the members a controller does not take from a configuration: the wizard's status and programming tool go
// only with the wizard's exit, the nicknames have a request of their own, and the sensor family is the one the
// device's sensors were set to.
BaseJsonParam::Map asAControllerReadsIt(const ConfigurationParams &received, bool forTheMerge)
{
    BaseJsonParam::Map map = received.getMap();
    if (forTheMerge) {
        for (const char *key : {"user_wizard_status", "user_programming_tool", "nicknames", "sensors_model"}) {
            if (const auto found = map.find(std::string_view(key)); found != map.end()) {
                map.erase(found);
            }
        }
    }
    const auto configs = map.find(std::string_view("dynamic_configs"));
    if (configs != map.end() && configs->second.is_array()) {
        std::uint32_t d = 0;
        for (nlohmann::json &config : configs->second) {
            ++d;
            if (!config.is_object()) {
                continue;
            }
            config["id"] = d;
            config.erase("checksum");
            const auto parts = config.find("sensor_configs");
            if (parts == config.end() || !parts->is_array()) {
                continue;
            }
            std::uint32_t s = 0;
            for (nlohmann::json &part : *parts) {
                ++s;
                if (!part.is_object()) {
                    continue;
                }
                part["sensor_id"] = s;
                const auto fields = part.find("fields");
                if (fields == part.end() || !fields->is_array()) {
                    continue;
                }
                std::uint32_t f = 0;
                for (nlohmann::json &field : *fields) {
                    ++f;
                    if (field.is_object()) {
                        field["id"] = f;
                    }
                }
            }
        }
    }
    return map;
}

} // namespace

struct MockComManager::WriteJudgements {
    // The device's configuration as a controller's conversion last judged it, and whether it took it.
    std::optional<BaseJsonParam::Map> stored;
    bool storedTaken = false;
    // The configuration the last check took, on the device's configuration `stored`: the write that follows the
    // check does not judge it again. Taken once.
    std::optional<BaseJsonParam::Map> taken;
};

namespace {

// Whether `a` and `b` are the same JSON, member by member and of the same types (1 and 1.0 differ).
bool identical(const nlohmann::json &a, const nlohmann::json &b)
{
    if (a.type() != b.type()) {
        return false;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto found = b.find(it.key());
            if (found == b.end() || !identical(it.value(), *found)) {
                return false;
            }
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!identical(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    return a == b;
}

bool identical(const BaseJsonParam::Map &a, const BaseJsonParam::Map &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (const auto &[key, value] : a) {
        const auto found = b.find(key);
        if (found == b.end() || !identical(value, found->second)) {
            return false;
        }
    }
    return true;
}

} // namespace

ErrCodeRetVal_t MockComManager::checkJsonSystemConfiguration(const ConfigurationParams &received)
{
    if (!judgements) {
        judgements = std::make_shared<WriteJudgements>();
    }
    WriteJudgements &judged = *judgements;
    const bool storedAsJudged = configuration && judged.stored && identical(*judged.stored, configuration->getMap());
    std::optional<BaseJsonParam::Map> taken = std::exchange(judged.taken, std::nullopt);
    if (storedAsJudged && taken && identical(*taken, received.getMap())) {
        return {};
    }
    if (const std::string misshapen = ConfigurationShapes::firstMisshapen(received.getMap()); !misshapen.empty()) {
        ZAN_LOG_ERROR("The configuration is refused: %s is not of its kind", misshapen);
        return ErrCodeRetVal_t(ErrorWord::ParseParamsError);
    }
    // A controller's sensor family is the one its sensors were set to, never one a configuration gives; fields
    // written for another family would be judged by what that family keeps. A family that is not a text is
    // refused by the conversion below, as a member of the wrong type.
    const nlohmann::json *family = memberOf(received.getMap(), "sensors_model");
    if (family != nullptr && family->is_string() && configuration) {
        std::int32_t given = 0;
        std::int32_t held = 0;
        if (!parseSensorFamily(textOf(received, "sensors_model"), &given) ||
            !parseSensorFamily(textOf(*configuration, "sensors_model"), &held) || given != held) {
            ZAN_LOG_ERROR("The configuration is refused: it is for sensors of the family %s, the device's are %s",
                          textOf(received, "sensors_model"), textOf(*configuration, "sensors_model"));
            return ErrCodeRetVal_t(ErrorWord::ParseParamsError);
        }
    }
    if (const std::string beyond = beyondTheRecord(received); !beyond.empty()) {
        ZAN_LOG_ERROR("The configuration is refused: %s", beyond);
        return ErrCodeRetVal_t(ErrorWord::ParseParamsError);
    }
    if (const std::string refusal = lockingOut(received); !refusal.empty()) {
        ZAN_LOG_ERROR("The configuration is refused: %s", refusal);
        return ErrCodeRetVal_t(ErrorWord::InputError);
    }
    // A number the device's field cannot hold is refused as the controller's conversion refuses it, not kept cut
    // to the field's width.
    const std::string outside = ValueRanges::firstOutOfRange(received.getMap());
    if (!outside.empty()) {
        ZAN_LOG_ERROR("Value out of range: %s", outside);
        return ErrCodeRetVal_t(ErrorWord::ParseParamsError);
    }
    // What the device would hold after the write must be a configuration a controller of its revision takes (names
    // of inputs and outputs, a sensor count that agrees with the sensors, a field's edges), or a configuration
    // tried here fails on a controller. A device file whose own configuration the conversion does not take is
    // judged as before.
    if (configuration) {
        if (!storedAsJudged) {
            judged.storedTaken = !controllerRefusal(*configuration, *configuration);
            judged.stored = configuration->getMap();
        }
        if (judged.storedTaken) {
            BaseJsonParam::Map laid = asAControllerReadsIt(received, false);
            layUnder(laid, configuration->getMap());
            ConfigurationParams after;
            after.assignMap(std::move(laid));
            if (const std::optional<std::string> refusal = controllerRefusal(std::move(after), *configuration)) {
                ZAN_LOG_ERROR("The configuration is refused: a controller's record cannot hold it");
                return ErrCodeRetVal_t(*refusal);
            }
        }
    }
    judged.taken = received.getMap();
    return {};
}

ErrCodeRetVal_t MockComManager::setJsonSystemConfiguration(ConfigurationParams *received, std::string rcsFwUpdatePath,
                                                           std::string *hash, bool, bool skipRcsFix)
{
    if (received == nullptr || !configuration) {
        return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
    }
    if (const ErrCodeRetVal_t checked = checkJsonSystemConfiguration(*received); !checked.ok) {
        return checked;
    }
    BaseJsonParam::Map read = asAControllerReadsIt(*received, true);
    // Merged into a copy, so a member of the wrong type leaves the device as it was. What a controller would not
    // read is left out, as a controller leaves it.
    ConfigurationParams merged = *configuration;
    try {
        BaseJsonParam::Map members;
        for (auto &[key, value] : read) {
            const auto held = configuration->getMap().find(key);
            if (held == configuration->getMap().end()) {
                members.emplace(key, std::move(value));
            } else if (sameKind(held->second, value)) {
                dropOtherKinds(value, held->second);
                members.emplace(key, std::move(value));
            }
        }
        ConfigurationParams taken;
        taken.assignMap(std::move(members));
        merged.update(taken);
        keepAxesAsAControllerDoes(merged);
        keepFieldsAsAControllerDoes(merged);
    } catch (const nlohmann::json::exception &e) {
        ZAN_LOG_ERROR("Cannot merge the configuration: %s", std::string(e.what()));
        return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
    }
    if (const ErrCodeRetVal_t fixed = environmentalRobustness(merged, rcsFwUpdatePath, skipRcsFix); !fixed.ok) {
        return fixed;
    }
    // The device holds the merge only once its file does: a save that fails leaves both as they were.
    ConfigurationParams previous = std::exchange(*configuration, std::move(merged));
    std::string newHash;
    if (!commit("", 0, hash != nullptr ? hash : &newHash)) {
        *configuration = std::move(previous);
        return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
    }
    return ErrCodeRetVal_t();
}

bool MockComManager::setSystemConfiguration(RawSystemConfiguration &, std::string *, std::string)
{
    return false;
}

} // namespace Corvane
