// Configuration read, write and commit, the field geometry, external flash and the CIP settings.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "CapabilityFlags.h"
#include "CipFieldbusParams.h"
#include "CipFieldbusRecord.h"
#include "ConfigurationParams.h"
#include "ConfigurationValueRanges.h"
#include "ControllerStatus.h"
#include "ErrorWords.h"
#include "JsonText.h"
#include "ParserAndFormatters.h"
#include "RawSystemConfiguration.h"
#include "SensorStatus.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace Corvane {

using namespace MockDetail;

namespace MockDetail {

constexpr std::array<std::uint64_t, 24> kHistoryTimestamps = {
    1666165081, 1680419643, 1654822944, 1646698285, 1660960101, 1674419551, 1684497515, 1656057730,
    1653449371, 1649862354, 1673252656, 1671260276, 1692103419, 1689371577, 1648071861, 1646065207,
    1661951300, 1659669773, 1673991288, 1674717878, 1689206345, 1668159799, 1680635243, 1641091347,
};

const std::array<MockHistoryEntry, 24> &mockConfigurationHistory()
{
    static const std::array<MockHistoryEntry, 24> history = [] {
        std::array<MockHistoryEntry, 24> entries{};
        for (std::size_t i = 0; i < entries.size(); ++i) {
            entries[i].timestamp = kHistoryTimestamps[i];
            // Fixed and distinct: the first byte alone differs between entries.
            for (std::size_t j = 0; j < 16; ++j) {
                entries[i].hash[j] = static_cast<std::uint8_t>((i * 37 + j * 59 + (i * j) * 13 + 0x5A) & 0xFF);
            }
        }
        return entries;
    }();
    return history;
}

} // namespace MockDetail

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

// Why a received configuration cannot be taken, or the empty text. The device record holds 6 sensors with ids
// 1 to 6 and 32 dynamic configurations of 6 sensor parts with 4 fields each; the mock connects only to a known
// model of a supported revision. A configuration beyond that would be saved but never read back, or would lock
// the device out. Members of the wrong type are left to the merge, which refuses them.
std::string refusalOf(const ConfigurationParams &received)
{
    const BaseJsonParam::Map &map = received.getMap();
    const auto outside = [](const nlohmann::json *value, double low, double high) {
        const std::optional<double> number = value != nullptr ? numberOf(*value) : std::nullopt;
        return number && (*number < low || *number >= high + 1);
    };

    // The count as the record can hold it: 0 to 6, as variable 16 may hold none after a sensor-bus write. Whether
    // a configuration's count is valid (1 to 6) the range table judges after this, with its own error word.
    const nlohmann::json *sensors = memberOf(map, "sensors");
    if (longerThan(sensors, ZAN_PAYLOAD_SENSORS) ||
        outside(memberOf(map, "num_sensors"), 0, ZAN_PAYLOAD_SENSORS)) {
        return "more than " + std::to_string(ZAN_PAYLOAD_SENSORS) + " sensors";
    }
    if (sensors != nullptr && sensors->is_array()) {
        for (const nlohmann::json &sensor : *sensors) {
            if (outside(memberOf(sensor, "id"), 1, ZAN_PAYLOAD_SENSORS)) {
                return "sensor id " + toJsonText(sensor["id"]) + " outside 1 to " +
                       std::to_string(ZAN_PAYLOAD_SENSORS);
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
                return "a dynamic configuration with more than " + std::to_string(ZAN_PAYLOAD_SENSORS) +
                       " sensors";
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

} // namespace

bool MockComManager::getSystemInfo(ConfigurationParams *result)
{
    if (result == nullptr || !configuration) {
        return false;
    }
    *result = *configuration;
    return true;
}

bool MockComManager::getJsonSystemConfiguration(ConfigurationParams *result)
{
    if (result == nullptr || !configuration) {
        return false;
    }
    *result = *configuration;
    ControllerStatus status;
    std::vector<SensorStatus> sensors;
    getSystemStatus(&status, sensors, cappedNumSensors());
    result->setControllerStatus(status);
    return true;
}

ErrCodeRetVal_t MockComManager::checkJsonSystemConfiguration(const ConfigurationParams &received)
{
    const std::string refusal = refusalOf(received);
    if (!refusal.empty()) {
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
    return {};
}

ErrCodeRetVal_t MockComManager::setJsonSystemConfiguration(ConfigurationParams *received,
                                                           std::string rcsFwUpdatePath, std::string *hash,
                                                           bool unused, bool skipRcsFix)
{
    (void)unused;
    (void)skipRcsFix;
    if (received == nullptr || !configuration) {
        return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
    }
    if (const ErrCodeRetVal_t checked = checkJsonSystemConfiguration(*received); !checked.ok) {
        return checked;
    }
    // Merged into a copy, so a member of the wrong type leaves the device as it was.
    ConfigurationParams merged = *configuration;
    try {
        merged.update(*received);
    } catch (const nlohmann::json::exception &e) {
        ZAN_LOG_ERROR("Cannot merge the configuration: %s", std::string(e.what()));
        return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
    }
    ZAN_LOG_INFO("RCS FW PATH: %s", rcsFwUpdatePath);
    // The device holds the merge only once its file does: a save that fails leaves both as they were.
    ConfigurationParams previous = std::exchange(*configuration, std::move(merged));
    std::string newHash;
    if (!commit("", 0, hash != nullptr ? hash : &newHash)) {
        *configuration = std::move(previous);
        return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
    }
    return ErrCodeRetVal_t();
}

bool MockComManager::getSystemConfiguration(RawSystemConfiguration &record, u32 mode)
{
    (void)record;
    (void)mode;
    return false;
}

bool MockComManager::setSystemConfiguration(RawSystemConfiguration &record, std::string *hash, std::string pcName)
{
    (void)record;
    (void)hash;
    (void)pcName;
    return false;
}

bool MockComManager::commit(const char *pcName, u8 flag, std::string *hash)
{
    (void)pcName;
    (void)flag;
    if (!configuration) {
        return false;
    }
    const auto &history = mockConfigurationHistory();
    const MockHistoryEntry &entry = history[static_cast<std::size_t>(std::rand()) % history.size()];
    // A configuration that did not reach the file was never committed: it has no hash.
    const bool saved = saveDeviceFile(*configuration, false, false);
    if (hash != nullptr) {
        *hash = saved ? formatBase64(entry.hash.data(), entry.hash.size()) : std::string();
    }
    return saved;
}

bool MockComManager::setConfigSession(u8 value)
{
    (void)value;
    return true;
}

bool MockComManager::getConfigState(u32 *value)
{
    if (value != nullptr) {
        *value = 0;
    }
    return true;
}

bool MockComManager::checkReadyState(u32 count, u32 waitMs)
{
    (void)count;
    (void)waitMs;
    return true;
}

bool MockComManager::getConfigurationCrc(u8 first, u8 last, u32 *values, u32 *crc)
{
    if (values != nullptr && last >= first) {
        std::fill(values, values + (last - first + 1), 0u);
    }
    if (crc != nullptr) {
        *crc = 0;
    }
    return true;
}

bool MockComManager::getConfigurationHash(std::string *hash)
{
    (void)hash;
    return true;
}

bool MockComManager::setFieldV0(u8 node, u8 fieldSet, u8 firstField, u8 fieldCount, const ZANFieldV0 *fields)
{
    (void)node;
    (void)fieldSet;
    (void)firstField;
    (void)fieldCount;
    (void)fields;
    return true;
}

bool MockComManager::getFieldV0(u8 node, u8 fieldSet, u8 firstField, ZANFieldV0 *fields)
{
    (void)node;
    (void)fieldSet;
    (void)firstField;
    if (fields != nullptr) {
        std::fill(fields, fields + 4, ZANFieldV0{});
    }
    return true;
}

bool MockComManager::setFieldsetId(u8 id)
{
    (void)id;
    return true;
}

bool MockComManager::setOssd(u8 ossdId, u8 value)
{
    (void)ossdId;
    (void)value;
    return true;
}

bool MockComManager::debugGetStatus()
{
    return true;
}

bool MockComManager::extFlashEncode(u8 *image, u32 *length, u8 recordType, u8 m, u8 n, u8 tag, const u32 *values)
{
    (void)image;
    (void)length;
    (void)recordType;
    (void)m;
    (void)n;
    (void)tag;
    (void)values;
    return true;
}

bool MockComManager::extFlashDecode(const u8 *image, u32 *length, u8 recordType, u8 m, u8 n, u8 tag, u32 *values)
{
    (void)image;
    (void)length;
    (void)recordType;
    (void)m;
    (void)n;
    (void)tag;
    (void)values;
    return true;
}

bool MockComManager::extFlashOpen(u32 sectorA, u32 sectorB, u32 sectorC, bool write)
{
    (void)sectorA;
    (void)sectorB;
    (void)sectorC;
    (void)write;
    return true;
}

bool MockComManager::extFlashClose()
{
    return true;
}

int MockComManager::extFlashWrite(u8 *data, u32 length)
{
    (void)data;
    (void)length;
    return 0;
}

bool MockComManager::extFlashWriteProfiles()
{
    return false;
}

bool MockComManager::extFlashReadProfiles()
{
    return true;
}

bool MockComManager::extFlashTest()
{
    return false;
}

int MockComManager::extFlashRead(u8 *buffer, u32 *length, u32 bufferSize)
{
    (void)buffer;
    (void)bufferSize;
    if (length != nullptr) {
        *length = 0;
    }
    return 0;
}

// The SNN comes as parseSnn made it and goes back in the controller's page order, as a controller takes and
// gives it; the device keeps the text a controller's configuration shows, the number as it was typed.
bool MockComManager::setCipFieldbusParams(const CipFieldbusRecord &record)
{
    if (!configuration) {
        return false;
    }
    CipFieldbusRecord stored = record;
    snnInPageOrder(record.snn, stored.snn);
    configuration->setCipFieldbusParams(CipFieldbusParams::setFromDevice(stored));
    return true;
}

bool MockComManager::getCipFieldbusParams(CipFieldbusRecord &record)
{
    return guarded([&]() -> bool {
        if (!configuration) {
            return false;
        }
        CipFieldbusParams cip;
        tolerant([&] { return configuration->getCipFieldbusParams(cip); });
        if (!cip.getToDevice(record)) {
            return false;
        }
        snnInPageOrder(record.snn, record.snn);
        return true;
    });
}

bool MockComManager::doCipSafetyAction(u8 action)
{
    (void)action;
    return true;
}

} // namespace Corvane
