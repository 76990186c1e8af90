// Configuration read: the streamed and the grouped read, the read operations built on them, the configuration
// CRCs and hash.
#include "ComManager.h"

#include "ComManagerConfigurationInternal.h"

#include "CipFieldbusParams.h"
#include "ComHelper.h"
#include "CommitHiddenParams.h"
#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "ConfigStreamDecoder.h"
#include "ConfigurationParams.h"
#include "ErrorWords.h"
#include "InterruptRequest.h"
#include "Log.h"
#include "NicknamesParams.h"
#include "ParserAndFormatters.h"
#include "ZANCommandCodes.h"
#include "ZANConfigStream.h"
#include "ZANControllerVariables.h"
#include "ZANParameterRevisions.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"
#include "ZANSensorVariables.h"
#include "ZANUtils.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace Corvane {

using namespace ComManagerDetail;

namespace ComManagerDetail {

bool stoppedBeforeCommit()
{
    if (!InterruptRequest::pending()) {
        return false;
    }
    ZAN_LOG_WARNING("Stopped by a termination signal before the commit");
    return true;
}

bool streamed()
{
    return controllerHas(kConfigurationStreamRevision) && capabilityFlags.useStreamedConfiguration;
}

bool sizesFit(const RawSystemConfiguration &record)
{
    if (record.params[CORVANE_IDX_PARAM_NUM_SENSORS] > ZAN_PAYLOAD_SENSORS ||
        record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET] > kRawDynamicConfigs) {
        ZAN_LOG_ERROR("Configuration with %?i sensors and %?i dynamic configurations does not fit",
                      record.params[CORVANE_IDX_PARAM_NUM_SENSORS], record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET]);
        return false;
    }
    return true;
}

std::string hashText(const u8 *hash16)
{
    char text[25] = {};
    const std::size_t n = ComManager::encodeBase64(hash16, 16, text, 24);
    return std::string(text, n);
}

ZANFieldV0 fieldToTable(const RawFieldRecord &in, bool jup)
{
    ZANFieldV0 out{};
    out.workingMode = in.workingMode;
    if (jup) {
        out.fovWidth = static_cast<u8>(in.rightEnd - in.leftStart);
    } else {
        out.fovWidth = in.leftStart == -25 && in.rightEnd == 25 ? 1 : 0;
    }
    out.restartTimeout = in.restartTimeout;
    out.distance = static_cast<u16>((in.maxRangeCm - in.minRangeCm) * 10);
    out.staticObjDetEnable = in.staticObjDetEnable;
    out.RCSGain = jup ? in.RCSGain : kDefaultRcsGain;
    out.leftCorridor = static_cast<i16>(in.leftCorridor * -10);
    out.rightCorridor = static_cast<i16>(in.rightCorridor * -10);
    out.fovRightNegated = jup ? static_cast<i16>(-in.rightEnd) : 0;
    return out;
}

} // namespace ComManagerDetail

namespace {

constexpr u32 kBlockReadTries = 10;
// A controller that has nothing more to send ends its stream with the last-block flag; blocks without data and
// without that flag, this many in a row, mean a stream that has stalled.
constexpr u32 kMaxEmptyStreamBlocks = 10;
// The smallest block a controller fills: a fixed-length packet without mirroring (48 payload bytes) less the
// block header. No stream of a real configuration needs more blocks than the largest one in blocks this small.
constexpr u32 kSmallestFullBlock = 46;
constexpr u32 kMaxStreamBlocks =
    (ConfigStreamDecoder::kMaxStreamBytes + kSmallestFullBlock - 1) / kSmallestFullBlock + kMaxEmptyStreamBlocks;
// The whole read of a configuration ends this long after the time its requests earn with their tries: every
// try of every request fits, and this is what is left over for replies the controller announces as delayed (up
// to 180 s each), so a controller that keeps announcing them cannot keep the read going for hours.
constexpr std::chrono::minutes kConfigurationReadAllowance{10};

void storeStatus(RawStatusSnapshot &out, const ZANStatusInfo &status)
{
    const u8 *b = status.statusBlock;
    out.statusFlags = b[0];
    out.runningBits = b[1];
    out.ossdBits = b[2];
    out.inputBits = b[3];
    out.inputChannelBits = b[4];
    out.controllerErrorCode = b[5];
    out.errorContext = b[6];
    for (std::size_t i = 0; i < ZAN_PAYLOAD_SENSORS; ++i) {
        out.sensorErrorCodes[i] = b[7 + i];
        out.sensorFieldBits[i] = b[13 + i];
        out.sensorErrorDetails[i] = status.values[1 + i];
    }
    out.dynamicConfigId = b[19];
    out.controllerErrorDetail = status.values[0];
    out.temperature = status.word;
    out.teachinFeedback = status.lastByte;
}

// One field of a field-table reply into the record's form; `previous` is the field before it as already stored.
void fieldFromTable(RawFieldRecord &out, const ZANFieldV0 &in, const RawFieldRecord *previous, bool jup)
{
    out.isUsed = in.distance != 0 ? 1 : 0;
    out.workingMode = in.workingMode;
    out.restartTimeout = in.restartTimeout;
    out.staticObjDetEnable = in.staticObjDetEnable;
    out.RCSGain = jup ? in.RCSGain : kDefaultRcsGain;
    out.fovShapeType = 0;
    out.minRangeCm = previous != nullptr ? previous->maxRangeCm : 0;
    out.maxRangeCm = static_cast<u16>(out.minRangeCm + in.distance / 10);
    if (jup) {
        out.rightEnd = static_cast<i16>(-in.fovRightNegated);
        out.leftStart = static_cast<i16>(-in.fovRightNegated - in.fovWidth);
    } else {
        const i16 half = in.fovWidth == 1 ? 25 : 55;
        out.leftStart = static_cast<i16>(-half);
        out.rightEnd = half;
    }
    out.leftCorridor = static_cast<i16>(in.leftCorridor / -10);
    out.rightCorridor = static_cast<i16>(in.rightCorridor / -10);
}

// Fields 2 and 3 of the families that have two: unused, both ends at field 1's far edge.
void closeUnusedFields(RawFieldRecord (&fields)[kRawFieldsPerSensor])
{
    for (u32 i = 2; i < kRawFieldsPerSensor; ++i) {
        RawFieldRecord &f = fields[i];
        f.isUsed = 0;
        f.workingMode = 0;
        f.restartTimeout = 0;
        f.staticObjDetEnable = 0;
        f.fovShapeType = 0;
        f.leftStart = 0;
        f.rightEnd = 0;
        f.leftCorridor = 0;
        f.rightCorridor = 0;
        f.RCSGain = kDefaultRcsGain;
        f.minRangeCm = fields[1].maxRangeCm;
        f.maxRangeCm = fields[1].maxRangeCm;
    }
}

// The controller's ten revision words: in one or two requests from the revision that offers the range, one
// request a word before it.
bool readControllerRevisionWords(ComManager &com, RawSystemConfiguration &record)
{
    if (comSessionState.paramVers >= kControllerRevisionsCommandRevision) {
        ZAN_LOG_DEBUG("1");
        if (comSessionState.httpOrBulkUsb) {
            ZAN_LOG_DEBUG("2");
            if (!com.getControllerFwHwRev(0, 9, record.controllerRevisions)) {
                return false;
            }
        } else if (!com.getControllerFwHwRev(0, 4, record.controllerRevisions) ||
                   !com.getControllerFwHwRev(5, 9, record.controllerRevisions + 5)) {
            return false;
        }
        return true;
    }
    for (u8 kind = 0; kind < 10; ++kind) {
        if (!com.getControllerFwHwRev(kind, kind, record.controllerRevisions + kind)) {
            return false;
        }
    }
    return true;
}

// The parameters, group by group in requests of `perRequest`, and the wizard status (100 before the revision that
// keeps it).
bool readParameterGroups(ComManager &com, RawSystemConfiguration &record, u32 perRequest)
{
    struct Group {
        u8 first;
        u8 last;
        const char *marker;
        const char *error;
    };
    static const Group groups[] = {{0, 78, "g1", "g1 err"},    {100, 137, "g2", "g2 err"}, {200, 207, "g3", "g3 err"},
                                   {208, 212, "g4", "g4 err"}, {215, 235, "g5", "g5 err"}, {236, 249, "g6", "g6 err"}};
    for (const Group &g : groups) {
        for (u32 a = g.first; a <= g.last; a += perRequest) {
            ZAN_LOG_DEBUG("%s", std::string(g.marker));
            const u32 last = std::min<u32>(a + perRequest, g.last);
            if (!com.getVariable(static_cast<u8>(a), static_cast<u8>(last), record.params + a)) {
                ZAN_LOG_DEBUG("%s", std::string(g.error));
                return false;
            }
        }
    }
    if (comSessionState.paramVers >= kWizardStatusRevision) {
        ZAN_LOG_DEBUG("g7");
        if (!com.getVariable(CORVANE_IDX_PARAM_USER_WIZARD_STATUS, CORVANE_IDX_PARAM_USER_WIZARD_STATUS,
                             record.params + CORVANE_IDX_PARAM_USER_WIZARD_STATUS)) {
            ZAN_LOG_DEBUG("g7 err");
            return false;
        }
    } else {
        record.params[CORVANE_IDX_PARAM_USER_WIZARD_STATUS] = 100;
    }
    return true;
}

// Each field set's checksum, in requests of `perRequest`.
bool readFieldSetChecksums(ComManager &com, RawSystemConfiguration &record, u32 perRequest)
{
    const u32 m = record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET];
    for (u32 a = 0; a < m; a += perRequest) {
        ZAN_LOG_DEBUG("crc");
        u32 scratch = 0;
        if (!com.getConfigurationCrc(static_cast<u8>(a), static_cast<u8>(std::min(a + perRequest, m) - 1),
                                     record.fieldSetCrcs, &scratch)) {
            ZAN_LOG_DEBUG("crc err");
            return false;
        }
    }
    return true;
}

// Every sensor's fields of every field set, from the field table.
bool readFieldTables(ComManager &com, RawSystemConfiguration &record)
{
    const u32 n = record.params[CORVANE_IDX_PARAM_NUM_SENSORS];
    const u32 m = record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET];
    const bool jup = record.params[CORVANE_IDX_PARAM_SENSOR_MODEL] == kFamilyJup;
    const u32 q = std::max<u32>(capabilityFlags.sensorFieldsPerRequest, 1);
    for (u32 j = 0; j < m; ++j) {
        com.sendProgress("dynamic-params-get", j + 1, m + 2);
        ZAN_LOG_DEBUG("dyncfg");
        for (u32 s = 0; s < n; ++s) {
            // From revision 33 the field table is not offered: the configuration travels as a stream only.
            bool failed = comSessionState.paramVers >= kStreamOnlyConfigurationRevision;
            ZANFieldV0 table[ZAN_PAYLOAD_FIELDS] = {};
            RawFieldRecord(&fields)[kRawFieldsPerSensor] = record.fieldSets[j][s];
            for (u32 first = 0; first < kRawFieldsPerSensor && !failed; first += q) {
                if (!com.getFieldV0(static_cast<u8>(s + 1), static_cast<u8>(j + 1), static_cast<u8>(first), table)) {
                    failed = true;
                    break;
                }
                for (u32 i = first; i < std::min<u32>(first + q, kRawFieldsPerSensor); ++i) {
                    fieldFromTable(fields[i], table[i], i == 0 ? nullptr : &fields[i - 1], jup);
                }
            }
            if (failed) {
                ZAN_LOG_DEBUG("dyncfg err");
                return false;
            }
            if (!jup) {
                closeUnusedFields(fields);
            }
        }
    }
    return true;
}

// Each sensor's revision words, each at its own kind number; a sensor that does not answer its protocol revision
// or serial number, or an ULVAR sensor that is not running its application, gives no more. Never fails.
void readSensorRevisionWords(ComManager &com, RawSystemConfiguration &record)
{
    const u32 n = record.params[CORVANE_IDX_PARAM_NUM_SENSORS];
    const u32 family = record.params[CORVANE_IDX_PARAM_SENSOR_MODEL];
    for (u32 i = 1; i <= n; ++i) {
        ZAN_LOG_DEBUG("sensor");
        u32 *rev = record.sensorRevisions[i - 1];
        std::fill(rev, rev + kRawRevisionWords, 0u);
        const u8 node = static_cast<u8>(i);
        // Each word lands at its own kind number.
        const auto readWord = [&com, node, rev](u8 kind, bool retry) {
            return com.getFwHwRevSensor(node, kind, rev + kind, retry);
        };
        bool serialOk = false;
        if (readWord(CORVANE_SENSOR_REV_PROTOCOL, true)) {
            serialOk = com.getSerialNumber(node, rev + 6, nullptr, false);
        }
        if (family == SensorFamilyUlvarV1 || family == SensorFamilyUlvarV2) {
            // A sensor that is not running its application has no more revisions to give.
            u32 bootState = CORVANE_BOOT_STATUS_APPLICATION_RUNNING;
            if (com.getBootVariable(CORVANE_IDX_BOOT_SENSOR_STATUS, static_cast<u8>(i - 1), 3, &bootState) &&
                bootState != CORVANE_BOOT_STATUS_APPLICATION_RUNNING) {
                continue;
            }
        }
        if (serialOk) {
            const bool firmware = readWord(CORVANE_SENSOR_REV_FIRMWARE, false);
            const bool hardware = readWord(CORVANE_SENSOR_REV_HARDWARE, false);
            if (firmware && hardware && controllerHas(kSensorHardwareIdRevision) &&
                readWord(CORVANE_SENSOR_REV_HARDWARE_ID, false)) {
                readWord(CORVANE_SENSOR_REV_EXTCAP, false);
            }
        }
    }
}

// A controller that keeps sending without ever ending its stream, or sends only empty blocks, must not keep the
// read going: false, with an error line, once either bound is reached.
bool streamWithinBounds(u32 blocks, u32 total, u32 emptyInARow)
{
    if (blocks >= kMaxStreamBlocks || total > ConfigStreamDecoder::kMaxStreamBytes) {
        ZAN_LOG_ERROR("Configuration stream without end after %?i blocks and %?i bytes", blocks, total);
        return false;
    }
    if (emptyInARow >= kMaxEmptyStreamBlocks) {
        ZAN_LOG_ERROR("Configuration stream stalled: %?i blocks in a row without data", emptyInARow);
        return false;
    }
    return true;
}

// Whether the decoded stream is whole: no decoding error, its end reached where the controller marks one, and
// every announced section opened and closed.
bool streamComplete(const ConfigStreamDecoder &decoder, bool endMarked)
{
    const bool ended = !endMarked || decoder.ended();
    ZAN_LOG_INFO("ended: %?i", ended ? 1 : 0);
    ZAN_LOG_INFO("retFunc: %?i", decoder.result());
    if (decoder.result() != 0 || (endMarked && !decoder.ended())) {
        return false;
    }
    ZAN_LOG_INFO("configurationStreamSectionCloseReceived: %?i", decoder.closeReceived() ? 1 : 0);
    ZAN_LOG_INFO("configurationStreamSectionReceivedCount: %?i", decoder.sectionsOpened());
    ZAN_LOG_INFO("configurationStreamSectionCount: %?i", decoder.sectionsAnnounced());
    return decoder.closeReceived() && decoder.sectionsOpened() == decoder.sectionsAnnounced();
}

} // namespace

std::size_t ComManager::encodeBase64(const u8 *data, std::size_t length, char *out, std::size_t capacity)
{
    const std::size_t needed = 4 * ((length + 2) / 3);
    if (length == 0 || data == nullptr || out == nullptr || capacity < needed) {
        return 0;
    }
    const std::string text = formatBase64(data, length);
    std::copy(text.begin(), text.end(), out);
    return text.size();
}

bool ComManager::getStreamedConfiguration(RawSystemConfiguration &record, u32 mode)
{
    auto decoder = std::make_unique<ConfigStreamDecoder>(
        record, !controllerHas(kRecordFieldTypeRevision),
        [this](const char *phase, u32 done, u32 total) { sendProgress(phase, done, total); });
    u8 index = 0;
    u8 requestFlags = mode == 1 ? 5 : 1;
    u32 total = 0;
    u32 blocks = 0;
    u32 emptyInARow = 0;
    bool last = false;
    while (!last && !decoder->ended()) {
        if (!streamWithinBounds(blocks, total, emptyInARow)) {
            return false;
        }
        ZANPacket request{};
        ZANPacket reply{};
        bool ok = false;
        for (u32 attempt = 0; attempt < kBlockReadTries && !ok; ++attempt) {
            if (attempt != 0) {
                ZAN_LOG_DEBUG("Error retrieving block: %?i", static_cast<int>(index));
                // Past the read's end no request goes out any more: asking again would only wait.
                if (earned && now() >= earned->end) {
                    break;
                }
                earn(std::chrono::milliseconds(kBlockRetryPauseMs));
                waitMs(kBlockRetryPauseMs);
            }
            if (!beginRequest(request, ZAN_CMD_GET_STREAMED_CONFIG, HeaderClass::NoMirroring)) {
                return false;
            }
            const ZANStreamRequest query{index, requestFlags, 0};
            ZANPayload_packGetStreamedConfig(&request, &query);
            ExchangeArgs args;
            args.attempts = 1;
            args.preSendMs = 10;
            args.preReadMs = 10;
            ok = exchange(request, reply, acceptResponse, args);
        }
        if (!ok) {
            return false;
        }
        // A reply without its two header bytes carries no block at all.
        if (reply.length == ZAN_PACKET_LENGTH_UNSET || reply.length < 2) {
            ZAN_LOG_ERROR("Configuration block %?i without header", static_cast<int>(index));
            return false;
        }
        ZANStreamBlock block{};
        ZANPayload_unpackGetStreamedConfig(&reply, &block);
        last = (block.flags & ZAN_STREAM_FLAG_LAST_BLOCK) != 0;
        total += block.length;
        ++blocks;
        emptyInARow = block.length == 0 && !last ? emptyInARow + 1 : 0;
        ZAN_LOG_INFO("Block: %?i Size: %?i St: %?i Lst: %?i Global count: %?i", static_cast<int>(block.index),
                     static_cast<int>(block.length), static_cast<int>(block.flags), last ? 1 : 0, total);
        requestFlags = 0;
        if (!decoder->feed(block.data, block.length, last)) {
            break;
        }
        ++index;
    }
    if (!streamComplete(*decoder, controllerHas(kStreamedCorridorsRevision))) {
        return false;
    }
    const auto &hash = decoder->hashItem();
    record.configHash = hashText(hash.data() + (controllerHas(kPrefixedConfigurationHashRevision) ? 8 : 0));
    ZANStatusInfo status{};
    if (!getSystemStatusRaw(&status)) {
        return false;
    }
    storeStatus(record.statusSnapshot, status);
    return true;
}

bool ComManager::getMultiMsgSystemConfiguration(RawSystemConfiguration &record)
{
    ZAN_LOG_DEBUG("getMultiMsgSystemConfiguration");
    if (!readControllerRevisionWords(*this, record)) {
        return false;
    }
    if (comSessionState.paramVers >= kConfigurationHashRevision) {
        ZAN_LOG_DEBUG("hash");
        std::string hash;
        if (getConfigurationHash(&hash)) {
            record.configHash = hash;
        }
    }
    // At least one, so the loops always move on.
    const u32 k = std::max<u32>(capabilityFlags.variablesPerRequest, 1);
    if (!readParameterGroups(*this, record, k)) {
        return false;
    }
    // The counts index fixed tables: a controller that claims more is refused before any field is asked.
    if (!sizesFit(record)) {
        return false;
    }
    const u32 m = record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET];
    sendProgress("dynamic-params-get", 1, 34);
    if (!readFieldSetChecksums(*this, record, k) || !readFieldTables(*this, record)) {
        return false;
    }
    sendProgress("system-status-get", m + 1, m + 2);
    ZAN_LOG_DEBUG("stat");
    ZANStatusInfo status{};
    if (!getSystemStatusRaw(&status)) {
        ZAN_LOG_DEBUG("status err");
        return false;
    }
    storeStatus(record.statusSnapshot, status);
    readSensorRevisionWords(*this, record);
    ZAN_LOG_DEBUG("end");
    return true;
}

bool ComManager::readConfigurationRecord(RawSystemConfiguration &record, u32 mode)
{
    bool ok = false;
    {
        // Each exchange has its tries and each delayed reply its 180 s, but nothing else bounds their sum over
        // the hundreds of blocks or requests of a read.
        const EarnedDeadline bounded(*this, kConfigurationReadAllowance);
        ok = streamed() ? getStreamedConfiguration(record, mode) : getMultiMsgSystemConfiguration(record);
        if (!ok && bounded.passed()) {
            ZAN_LOG_ERROR("Configuration not read within %?i s",
                          static_cast<int>(std::chrono::ceil<std::chrono::seconds>(bounded.granted()).count()));
        }
    }
    std::fill(std::begin(record.sensorInternalFirmware), std::end(record.sensorInternalFirmware), 0u);
    if (record.params[CORVANE_IDX_PARAM_SENSOR_MODEL] == kFamilyJup &&
        (controllerHas(kConfigurationStreamRevision) || !comSessionState.sessionPassword.empty())) {
        ZAN_LOG_DEBUG("get sensor internal rev");
        getSensorsInternalFw(std::min<u32>(record.params[CORVANE_IDX_PARAM_NUM_SENSORS], ZAN_PAYLOAD_SENSORS),
                             record.sensorInternalFirmware);
    }
    return ok;
}

bool ComManager::getSystemConfiguration(RawSystemConfiguration &record, u32 mode)
{
    ZAN_LOG_DEBUG("start getSystemConfiguration");
    if (comSessionState.paramVers < kConfigurationRecordRevision) {
        ZAN_LOG_ERROR("Connected to a controller with old param_vers: %?i", comSessionState.paramVers);
        return false;
    }
    const bool ok = readConfigurationRecord(record, mode);
    ZAN_LOG_DEBUG("middle getSystemConfiguration");
    ZAN_LOG_DEBUG("CommitHiddenParams::customizeConfigurationAfterGet");
    if (ok && CommitHiddenParams::customizeConfigurationAfterGet(*this, record)) {
        ZAN_LOG_DEBUG("end getSystemConfiguration");
        return true;
    }
    ZAN_LOG_ERROR("Cannot apply cfg customization");
    return false;
}

bool ComManager::getJsonSystemConfiguration(ConfigurationParams *configuration)
{
    ZAN_LOG_DEBUG("start getJsonSystemConfiguration");
    if (configuration == nullptr) {
        return false;
    }
    auto record = std::make_unique<RawSystemConfiguration>();
    sendProgress("system-params-get", 0, 35);
    if (markBootState(*configuration)) {
        return true;
    }
    if (comSessionState.paramVers < kConfigurationRecordRevision) {
        ZAN_LOG_ERROR("Connected to a controller with old param_vers: %?i", comSessionState.paramVers);
        return true;
    }
    const bool ok = readConfigurationRecord(*record, 0);
    ZAN_LOG_DEBUG("middle getJsonSystemConfiguration");
    ZAN_LOG_DEBUG("CommitHiddenParams::customizeConfigurationAfterGet");
    if (!ok || !CommitHiddenParams::customizeConfigurationAfterGet(*this, *record)) {
        ZAN_LOG_ERROR("Cannot apply cfg customization");
        return false;
    }
    const u32 m = std::min<u32>(record->params[CORVANE_IDX_PARAM_NUM_FIELD_SET], kRawDynamicConfigs);
    ZAN_LOG_DEBUG("convert to JSON");
    const bool converted = configuration->setFromSystemConfig(*record);
    if (converted && controllerHas(kNicknamesRevision)) {
        ZAN_LOG_DEBUG("labels");
        sendProgress("nonsafe-params-get", m + 1, m + 3);
        ZAN_LOG_DEBUG("Forcing reauthentication for get labels");
        keepAliveSession(nullptr);
        std::vector<std::string> names;
        for (u8 slot = 1; slot <= 7; ++slot) {
            char text[kNonSafeStringBufferSize] = {};
            if (!getNonSafeString(slot, text)) {
                return false;
            }
            names.emplace_back(text);
        }
        NicknamesParams nicknames;
        nicknames.setController(names[0]);
        nicknames.setSensors(std::vector<std::string>(names.begin() + 1, names.end()));
        configuration->setNicknamesParams(nicknames);
    }
    if (converted && controllerHas(kCipSafetySettingsRevision)) {
        ZAN_LOG_DEBUG("CIP safety");
        sendProgress("nonsafe-params-get", m + 2, m + 3);
        CipFieldbusRecord cip;
        if (!getCipFieldbusParams(cip)) {
            return false;
        }
        configuration->setCipFieldbusParams(CipFieldbusParams::setFromDevice(cip));
    }
    sendProgress("completed", m + 3, m + 3);
    ZAN_LOG_DEBUG("end getJsonSystemConfiguration");
    return converted;
}

bool ComManager::getConfigurationCrc(u8 first, u8 last, u32 *values, u32 *crc)
{
    if (values == nullptr || crc == nullptr) {
        return false;
    }
    ZANPacket reply{};
    const bool global = first == 32 && last == 32;
    if (!global) {
        *crc = 0;
        const u32 capacity = payloadCapacity(HeaderClass::Full);
        if ((static_cast<u32>(last) - first + 1) * 4 > capacity - 2) {
            last = static_cast<u8>(first + (capacity - 2) / 4 - 1);
        }
        last = std::min<u8>(last, 31);
        if (last + 1 < first || first > 31) {
            ZAN_LOG_FATAL("Data size too big!");
            return false;
        }
        if (last < first) {
            return true;
        }
    }
    const bool ok = varRangeExchange(ZAN_CMD_GET_CONFIGURATION_CRC, first, last, nullptr,
                                     global ? acceptResponse : checkFirstPayloadByte, reply);
    if (global) {
        ZAN_LOG_INFO("ret %?i", ok ? 0 : 1);
    }
    // A reply that stops short of the values asked for would report zero checksums.
    const u32 count = global ? 1u : static_cast<u32>(last - first) + 1u;
    if (!ok || !replyCarries(reply, 2u + 4u * count)) {
        ZAN_LOG_WARNING("Configuration CRC get NOT ok");
        return false;
    }
    ZANVarRange answer{};
    ZANPayload_unpackVarRange(&reply, &answer);
    if (global) {
        *crc = answer.values[0];
        ZAN_LOG_INFO("Global CRC is %?i (0x%08X)", *crc, static_cast<unsigned>(*crc));
        return true;
    }
    for (u32 i = first; i <= last; ++i) {
        values[i] = answer.values[i - first];
        ZAN_LOG_INFO("CRC of configuration %?i is %?i (0x%08X)", i, values[i], static_cast<unsigned>(values[i]));
    }
    return true;
}

bool ComManager::getConfigurationHash(std::string *hash)
{
    if (hash == nullptr) {
        return false;
    }
    ZANPacket reply{};
    bool ok = emptyExchange(ZAN_CMD_GET_CONFIGURATION_HASH, HeaderClass::Full, acceptResponse, {}, reply) &&
              carries(reply, ZAN_PAYLOAD_HASH_SIZE);
    if (!ok) {
        hash->clear();
        ZAN_LOG_WARNING("Configuration hash NOT ok");
        return false;
    }
    u8 raw[16] = {};
    ZANPayload_unpackGetConfigurationHash(&reply, raw);
    *hash = hashText(raw);
    return true;
}

} // namespace Corvane
