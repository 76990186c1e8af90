// Configuration: the streamed read and write, the read and write operations built on them, commit, the
// configuration CRCs and hash, and the defaults.
#include "ComManager.h"

#include "CipFieldbusParams.h"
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
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"
#include "ZANUtils.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

// A termination signal came while the configuration was written: what was written stays uncommitted, so the
// controller keeps its active configuration.
bool stoppedBeforeCommit()
{
    if (!InterruptRequest::pending()) {
        return false;
    }
    ZAN_LOG_WARNING("Stopped by a termination signal before the commit");
    return true;
}

constexpr u8 kFirstBlockFlag = 0x01;
constexpr u32 kBlockReadTries = 10;
// A controller that has nothing more to send ends its stream with the last-block flag; blocks without data and
// without that flag, this many in a row, mean a stream that has stalled.
constexpr u32 kMaxEmptyStreamBlocks = 10;
// The smallest block a controller fills: a fixed-length packet without mirroring (48 payload bytes) less the
// block header. No stream of a real configuration needs more blocks than the largest one in blocks this small.
constexpr u32 kSmallestFullBlock = 46;
// Adding one less than the block size rounds the division up: 100 bytes would need (100 + 45) / 46
// = 3 blocks. The empty blocks that a stream may contain in a row are allowed on top.
constexpr u32 kMaxStreamBlocks =
    (ConfigStreamDecoder::kMaxStreamBytes + kSmallestFullBlock - 1) / kSmallestFullBlock + kMaxEmptyStreamBlocks;
// Serves two limits in sendStreamBuffer: the tries for one block, and the answers in a row with
// which the controller may say that it takes no data.
constexpr u32 kBlockWriteTries = 3;
constexpr u32 kBlockRetryPauseMs = 500;
constexpr u32 kBlockPauseMs = 1000;
constexpr u32 kFamilyJup = 2;
constexpr u16 kDefaultRcsGain = ZAN_PAYLOAD_RCS_GAIN_DEFAULT;

// Chooses between the stream and the request-by-request path, for reading as well as for writing.
// Both flags must be set, so clearing useStreamedConfiguration is enough to force the older path.
bool streamed()
{
    return capabilityFlags.supportsZan170 && capabilityFlags.useStreamedConfiguration;
}

// n and m index fixed tables: a record that claims more is refused before anything is sent.
bool sizesFit(const RawSystemConfiguration &record)
{
    // A count equal to the table size still fits, because the loops over sensors and
    // configurations stop at count - 1.
    if (record.params[CORVANE_IDX_PARAM_NUM_SENSORS] > kRawSensorSlots ||
        record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET] > kRawDynamicConfigs) {
        ZAN_LOG_ERROR("Configuration with %?i sensors and %?i dynamic configurations does not fit",
                      record.params[CORVANE_IDX_PARAM_NUM_SENSORS], record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET]);
        return false;
    }
    return true;
}

// Used for log lines, so a time that cannot be converted becomes "?" instead of an error. The _r
// variants write into the local struct rather than a buffer shared by the whole process.
std::string formatTime(std::time_t t, bool utc)
{
    std::tm parts{};
    char text[32] = {};
    const bool ok = utc ? gmtime_r(&t, &parts) != nullptr : localtime_r(&t, &parts) != nullptr;
    if (!ok || std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &parts) == 0) {
        return "?";
    }
    return text;
}

// Reply check for the two requests that restore defaults: a first payload byte other than 0 makes
// the exchange fail.
bool checkPayloadByte0Zero(const ZANPacket *response, const ZANPacket *)
{
    return response->payload[0] == 0;
}

} // namespace

std::size_t ComManager::encodeBase64(const u8 *data, std::size_t length, char *out, std::size_t capacity)
{
    // Base64 turns every 3 bytes, or a started group of 3, into 4 characters: 16 bytes give 4 *
    // (18 / 3) = 24. No terminator is written, so the caller has to use the returned length; 0
    // means that nothing was written.
    const std::size_t needed = 4 * ((length + 2) / 3);
    if (length == 0 || data == nullptr || out == nullptr || capacity < needed) {
        return 0;
    }
    const std::string text = formatBase64(data, length);
    std::copy(text.begin(), text.end(), out);
    return text.size();
}

namespace {

std::string hashText(const u8 *hash16)
{
    // A 16-byte hash fills exactly 24 characters. The text is built from the returned length, so a
    // failed encoding yields an empty string.
    char text[25] = {};
    const std::size_t n = ComManager::encodeBase64(hash16, 16, text, 24);
    return std::string(text, n);
}

void storeStatus(RawStatusSnapshot &out, const ZANStatusInfo &status)
{
    // The status block holds seven controller bytes, then per-sensor bytes from offset 7 and again
    // from offset 13, then the configuration id at 19. The two runs are six bytes apart, so
    // kRawSensorSlots cannot grow past 6 without one run reading into the next. In status.values
    // the controller's own detail comes first, which shifts sensor i to 1 + i.
    const u8 *b = status.statusBlock;
    out.statusFlags = b[0];
    out.runningBits = b[1];
    out.ossdBits = b[2];
    out.inputBits = b[3];
    out.inputChannelBits = b[4];
    out.controllerErrorCode = b[5];
    out.errorContext = b[6];
    for (std::size_t i = 0; i < kRawSensorSlots; ++i) {
        out.sensorErrorCodes[i] = b[7 + i];
        out.sensorFieldBits[i] = b[13 + i];
        out.sensorErrorDetails[i] = status.values[1 + i];
    }
    out.dynamicConfigId = b[19];
    out.controllerErrorDetail = status.values[0];
    out.temperature = status.word;
    out.teachinFeedback = status.lastByte;
}

} // namespace

// Asks for one block after another and feeds each to the decoder, which fills the record. The loop
// ends at the last-block flag or when the decoder says so; the checks after it decide whether what
// arrived is a complete configuration. The status is not taken from the stream and is fetched with
// a request of its own at the end.
bool ComManager::getStreamedConfiguration(RawSystemConfiguration &record, u32 mode)
{
    auto decoder = std::make_unique<ConfigStreamDecoder>(
        record, !capabilityFlags.supportsParamRev34,
        [this](const char *phase, u32 done, u32 total) { sendProgress(phase, done, total); });
    // The block index is a u8 and wraps from 255 to 0 in a long stream. The limit on the number of
    // blocks is therefore counted separately in the wider blocks.
    u8 index = 0;
    // Both values contain bit 0x01, and mode 1 adds bit 0x04. They go out with the first block's
    // request, including its retries, and are cleared once a reply has come, so later requests
    // carry 0.
    u8 requestFlags = mode == 1 ? 5 : 1;
    u32 total = 0;
    u32 blocks = 0;
    u32 emptyInARow = 0;
    bool last = false;
    while (!last && !decoder->ended()) {
        // A controller that keeps sending without ever ending its stream must not keep the read going.
        if (blocks >= kMaxStreamBlocks || total > ConfigStreamDecoder::kMaxStreamBytes) {
            ZAN_LOG_ERROR("Configuration stream without end after %?i blocks and %?i bytes", blocks, total);
            return false;
        }
        if (emptyInARow >= kMaxEmptyStreamBlocks) {
            ZAN_LOG_ERROR("Configuration stream stalled: %?i blocks in a row without data", emptyInARow);
            return false;
        }
        ZANPacket request{};
        ZANPacket reply{};
        bool ok = false;
        // A failed block is asked for again under the same index, up to ten times with half a
        // second between tries. A controller that stays silent thus costs 9 * 500 ms = 4.5 s in
        // pauses alone before the read gives up.
        for (u32 attempt = 0; attempt < kBlockReadTries && !ok; ++attempt) {
            if (attempt != 0) {
                ZAN_LOG_DEBUG("Error retrieving block: %?i", static_cast<int>(index));
                waitMs(kBlockRetryPauseMs);
            }
            if (!beginRequest(request, ZAN_CMD_GET_STREAMED_CONFIG, HeaderClass::NoMirroring)) {
                return false;
            }
            const ZANStreamRequest query{index, requestFlags, 0};
            ZANPayload_packGetStreamedConfig(&request, &query);
            ExchangeArgs args;
            // This loop does the retrying and the pausing. More attempts inside exchange would
            // multiply with the ten tries here.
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
        // A block with data starts the count again, so only an unbroken run of empty blocks
        // reaches the stall limit at the top of the loop. An empty last block is a normal end and
        // does not count.
        emptyInARow = block.length == 0 && !last ? emptyInARow + 1 : 0;
        ZAN_LOG_INFO("Block: %?i Size: %?i St: %?i Lst: %?i Global count: %?i", static_cast<int>(block.index),
                     static_cast<int>(block.length), static_cast<int>(block.flags), last ? 1 : 0, total);
        requestFlags = 0;
        // Leaving the loop is not yet a failure: the decoder's result, read below, tells whether
        // it stopped on an error.
        if (!decoder->feed(block.data, block.length, last)) {
            break;
        }
        ++index;
    }
    const bool ended = !capabilityFlags.supportsParamRev32 || decoder->ended();
    ZAN_LOG_INFO("ended: %?i", ended ? 1 : 0);
    ZAN_LOG_INFO("retFunc: %?i", decoder->result());
    // Below parameter revision 32 the decoder's result has to be 0 and that is enough. From
    // revision 32 on the decoder must also have seen the end of the stream, so a stream cut off
    // between two elements is refused.
    if (decoder->result() != 0 || (capabilityFlags.supportsParamRev32 && !decoder->ended())) {
        return false;
    }
    ZAN_LOG_INFO("configurationStreamSectionCloseReceived: %?i", decoder->closeReceived() ? 1 : 0);
    ZAN_LOG_INFO("configurationStreamSectionReceivedCount: %?i", decoder->sectionsOpened());
    ZAN_LOG_INFO("configurationStreamSectionCount: %?i", decoder->sectionsAnnounced());
    // Catches a stream that decoded without error but is incomplete: the closing element must have
    // come, and as many sections must have been opened as were announced.
    if (!decoder->closeReceived() || decoder->sectionsOpened() != decoder->sectionsAnnounced()) {
        return false;
    }
    const auto &hash = decoder->hashItem();
    // With supportsZanPR200 the 16 hash bytes start at offset 8 of the item, otherwise at its
    // beginning. The text has the same form as the one getConfigurationHash returns.
    record.configHash = hashText(hash.data() + (capabilityFlags.supportsZanPR200 ? 8 : 0));
    ZANStatusInfo status{};
    if (!getSystemStatusRaw(&status)) {
        return false;
    }
    storeStatus(record.statusSnapshot, status);
    return true;
}

namespace {

// One field of a field-table reply into the record's form; `previous` is the field before it as already stored.
void fieldFromTable(RawFieldRecord &out, const ZANFieldV0 &in, const RawFieldRecord *previous, bool jup)
{
    // The field table has no flag for a used field; a distance of 0 stands for an unused one.
    out.isUsed = in.distance != 0 ? 1 : 0;
    out.workingMode = in.workingMode;
    out.restartTimeout = in.restartTimeout;
    out.staticObjDetEnable = in.staticObjDetEnable;
    out.RCSGain = jup ? in.RCSGain : kDefaultRcsGain;
    out.fovShapeType = 0;
    // The table gives each field's depth, the record its near and far edge, so a field starts
    // where the previous one ends. Depths of 4000 and 1500 become 0 to 400 cm and 400 to 550 cm.
    // This is why the fields have to be converted in ascending order.
    out.minRangeCm = previous != nullptr ? previous->maxRangeCm : 0;
    out.maxRangeCm = static_cast<u16>(out.minRangeCm + in.distance / 10);
    if (jup) {
        // The table holds the right edge with its sign turned, and the width. With fovRightNegated
        // -30 and a width of 60, the right edge is 30 and the left one 30 - 60 = -30.
        out.rightEnd = static_cast<i16>(-in.fovRightNegated);
        out.leftStart = static_cast<i16>(-in.fovRightNegated - in.fovWidth);
    } else {
        // The other families have two symmetrical openings: code 1 is -25 to 25, and other codes
        // are taken as -55 to 55.
        const i16 half = in.fovWidth == 1 ? 25 : 55;
        out.leftStart = static_cast<i16>(-half);
        out.rightEnd = half;
    }
    // Turns the sign and divides by ten, so 500 in the table is -50 in the record. Integer
    // division cuts towards zero: 505 also gives -50, and the last digit is lost.
    out.leftCorridor = static_cast<i16>(in.leftCorridor / -10);
    out.rightCorridor = static_cast<i16>(in.rightCorridor / -10);
}

// The inverse, for the grouped write.
ZANFieldV0 fieldToTable(const RawFieldRecord &in, bool jup)
{
    // isUsed is not looked at here. A field with equal near and far edges gets distance 0, which
    // fieldFromTable reads back as unused, so an unused field must have its edges closed up.
    ZANFieldV0 out{};
    out.workingMode = in.workingMode;
    if (jup) {
        out.fovWidth = static_cast<u8>(in.rightEnd - in.leftStart);
    } else {
        // Exactly -25 to 25 is coded as 1. Any other pair of edges is sent as 0 and would be read
        // back as -55 to 55.
        out.fovWidth = in.leftStart == -25 && in.rightEnd == 25 ? 1 : 0;
    }
    out.restartTimeout = in.restartTimeout;
    // Edges of 400 and 550 cm give 1500, the depth that fieldFromTable started from. The u16 holds
    // depths of up to 6553 cm.
    out.distance = static_cast<u16>((in.maxRangeCm - in.minRangeCm) * 10);
    out.staticObjDetEnable = in.staticObjDetEnable;
    out.RCSGain = jup ? in.RCSGain : kDefaultRcsGain;
    out.leftCorridor = static_cast<i16>(in.leftCorridor * -10);
    out.rightCorridor = static_cast<i16>(in.rightCorridor * -10);
    out.fovRightNegated = jup ? static_cast<i16>(-in.rightEnd) : 0;
    return out;
}

// Fields 2 and 3 of the families that have two: unused, both ends at field 1's far edge.
void closeUnusedFields(RawFieldRecord (&fields)[kRawFieldsPerSensor])
{
    // Takes its edges from field 1, so it has to run after that field has been converted. Equal
    // edges keep the depth at zero, and fieldToTable turns them into distance 0 again.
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

} // namespace

// Reads the configuration with many small requests. The variables come before the field sets
// because they hold the sensor count, the number of configurations and the sensor model that steer
// the later loops. Failures up to and including the status request end the read; the sensor
// revisions at the end are best effort and do not change the result.
bool ComManager::getMultiMsgSystemConfiguration(RawSystemConfiguration &record)
{
    ZAN_LOG_DEBUG("getMultiMsgSystemConfiguration");
    const u32 p = comSessionState.paramVers;
    if (p >= 22) {
        ZAN_LOG_DEBUG("1");
        // HTTP and bulk USB get the ten revisions in one request, other links in two halves. The
        // second half is stored from element 5, so the layout in the record is the same.
        if (comSessionState.httpOrBulkUsb) {
            ZAN_LOG_DEBUG("2");
            if (!getControllerFwHwRev(0, 9, record.controllerRevisions)) {
                return false;
            }
        } else if (!getControllerFwHwRev(0, 4, record.controllerRevisions) ||
                   !getControllerFwHwRev(5, 9, record.controllerRevisions + 5)) {
            return false;
        }
    } else {
        for (u8 kind = 0; kind < 10; ++kind) {
            if (!getControllerFwHwRev(kind, kind, record.controllerRevisions + kind)) {
                return false;
            }
        }
    }
    if (p >= 23) {
        ZAN_LOG_DEBUG("hash");
        std::string hash;
        // A hash that cannot be read does not fail the configuration read; the record then keeps
        // the hash it had.
        if (getConfigurationHash(&hash)) {
            record.configHash = hash;
        }
    }
    // first and last are variable numbers, both included, and a variable's number is also its
    // index in record.params. Numbers in the gaps between groups, such as 79 to 99, are not read
    // here.
    struct Group {
        u8 first;
        u8 last;
        const char *marker;
        const char *error;
    };
    static const Group groups[] = {{0, 78, "g1", "g1 err"},      {100, 137, "g2", "g2 err"},
                                   {200, 207, "g3", "g3 err"},   {208, 212, "g4", "g4 err"},
                                   {215, 235, "g5", "g5 err"},   {236, 249, "g6", "g6 err"}};
    // At least one, so the loops below always move on.
    const u32 k = std::max<u32>(capabilityFlags.variablesPerRequest, 1);
    for (const Group &g : groups) {
        for (u32 a = g.first; a <= g.last; a += k) {
            ZAN_LOG_DEBUG("%s", std::string(g.marker));
            const u32 last = std::min<u32>(a + k, g.last);
            if (!getVariable(static_cast<u8>(a), static_cast<u8>(last), record.params + a)) {
                ZAN_LOG_DEBUG("%s", std::string(g.error));
                return false;
            }
        }
    }
    if (p >= 32) {
        ZAN_LOG_DEBUG("g7");
        if (!getVariable(158, 158, record.params + 158)) {
            ZAN_LOG_DEBUG("g7 err");
            return false;
        }
    } else {
        // Controllers below revision 32 are not asked for variable 158, and the record gets 100 in
        // its place. Without this the entry would keep whatever the caller's record held.
        record.params[158] = 100;
    }
    // The counts index fixed tables: a controller that claims more is refused before any field is asked.
    if (!sizesFit(record)) {
        return false;
    }
    const u32 n = record.params[CORVANE_IDX_PARAM_NUM_SENSORS];
    const u32 m = record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET];
    const bool jup = record.params[CORVANE_IDX_PARAM_SENSOR_MODEL] == kFamilyJup;
    sendProgress("dynamic-params-get", 1, 34);
    // Splits the configurations into ranges of k with both ends included: with m = 10 and k = 4
    // the requests are 0 to 3, 4 to 7 and 8 to 9. getConfigurationCrc stores by configuration
    // number, so it gets the start of the array and not an offset into it. scratch is there
    // because a null crc pointer is refused.
    for (u32 a = 0; a < m; a += k) {
        ZAN_LOG_DEBUG("crc");
        u32 scratch = 0;
        if (!getConfigurationCrc(static_cast<u8>(a), static_cast<u8>(std::min(a + k, m) - 1), record.fieldSetCrcs,
                                 &scratch)) {
            ZAN_LOG_DEBUG("crc err");
            return false;
        }
    }
    // Raised to at least 1 because the field loop steps by q and would otherwise stay at field 0.
    const u32 q = std::max<u32>(capabilityFlags.sensorFieldsPerRequest, 1);
    for (u32 j = 0; j < m; ++j) {
        sendProgress("dynamic-params-get", j + 1, m + 2);
        ZAN_LOG_DEBUG("dyncfg");
        for (u32 s = 0; s < n; ++s) {
            // From revision 33 the field table is not offered: the configuration travels as a stream only.
            bool failed = p >= 33;
            ZANFieldV0 table[ZAN_PAYLOAD_FIELDS] = {};
            RawFieldRecord(&fields)[kRawFieldsPerSensor] = record.fieldSets[j][s];
            // table is indexed by field number and not by position in the reply. With q = 2 the
            // rounds handle fields 0 and 1, then 2 and 3, and field 2 takes its near edge from the
            // field 1 stored in the round before. Sensor and configuration are counted from 1 in
            // the request but from 0 in the record.
            for (u32 first = 0; first < kRawFieldsPerSensor && !failed; first += q) {
                if (!getFieldV0(static_cast<u8>(s + 1), static_cast<u8>(j + 1), static_cast<u8>(first), table)) {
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
            // Comes after the field loop because it replaces what the table gave for fields 2 and
            // 3.
            if (!jup) {
                closeUnusedFields(fields);
            }
        }
    }
    sendProgress("system-status-get", m + 1, m + 2);
    ZAN_LOG_DEBUG("stat");
    ZANStatusInfo status{};
    if (!getSystemStatusRaw(&status)) {
        ZAN_LOG_DEBUG("status err");
        return false;
    }
    storeStatus(record.statusSnapshot, status);
    const u32 family = record.params[CORVANE_IDX_PARAM_SENSOR_MODEL];
    for (u32 i = 1; i <= n; ++i) {
        ZAN_LOG_DEBUG("sensor");
        u32 *rev = record.sensorRevisions[i - 1];
        // Cleared first, because the requests below may fail or be skipped without ending the
        // read; a word that was not obtained is then 0 and not a leftover.
        std::fill(rev, rev + kRawRevisionWords, 0u);
        const u8 node = static_cast<u8>(i);
        bool serialOk = false;
        // The serial number is asked for once revision 3 has come, and serialOk in turn guards the
        // remaining requests. A sensor that does not answer the first one is therefore not asked
        // for its firmware and hardware.
        if (getFwHwRevSensor(node, 3, rev + 3, true)) {
            serialOk = getSerialNumber(node, rev + 6, nullptr, false);
        }
        if (family == 0 || family == 3) {
            // A sensor that is not running its application has no more revisions to give.
            u32 bootState = 16;
            // 16 is also the starting value, so a boot variable that cannot be read is treated
            // like a running application and the sensor is still asked for the rest.
            if (getBootVariable(7, static_cast<u8>(i - 1), 3, &bootState) && bootState != 16) {
                continue;
            }
        }
        if (serialOk) {
            // The two results are kept in variables so that both requests are made; joined
            // directly with && a failed firmware request would skip the hardware one. Kind 4 needs
            // both, and kind 5 needs kind 4. The result of kind 5 is dropped because nothing
            // depends on it.
            const bool firmware = getFwHwRevSensor(node, 1, rev + 1, false);
            const bool hardware = getFwHwRevSensor(node, 2, rev + 2, false);
            if (firmware && hardware && capabilityFlags.supportsParamRev26 &&
                getFwHwRevSensor(node, 4, rev + 4, false)) {
                getFwHwRevSensor(node, 5, rev + 5, false);
            }
        }
    }
    ZAN_LOG_DEBUG("end");
    return true;
}

// Reads the record by the path that streamed() picks and then adds the sensors' internal firmware,
// which neither path fills in. The result is that of the configuration read alone; a failure to
// get the internal firmware is not reported.
bool ComManager::readConfigurationRecord(RawSystemConfiguration &record, u32 mode)
{
    const bool ok = streamed() ? getStreamedConfiguration(record, mode) : getMultiMsgSystemConfiguration(record);
    std::fill(std::begin(record.sensorInternalFirmware), std::end(record.sensorInternalFirmware), 0u);
    if (record.params[CORVANE_IDX_PARAM_SENSOR_MODEL] == kFamilyJup &&
        (capabilityFlags.supportsZan170 || !comSessionState.sessionPassword.empty())) {
        ZAN_LOG_DEBUG("get sensor internal rev");
        // This also runs after a failed read, when the sensor count may not have been checked. The
        // clamp to kMaxSensors bounds the number of sensors asked for.
        getSensorsInternalFw(std::min<u32>(record.params[CORVANE_IDX_PARAM_NUM_SENSORS], kMaxSensors),
                             record.sensorInternalFirmware);
    }
    return ok;
}

bool ComManager::getSystemConfiguration(RawSystemConfiguration &record, u32 mode)
{
    ZAN_LOG_DEBUG("start getSystemConfiguration");
    if (comSessionState.paramVers < 22) {
        ZAN_LOG_ERROR("Connected to a controller with old param_vers: %?i", comSessionState.paramVers);
        return false;
    }
    const bool ok = readConfigurationRecord(record, mode);
    ZAN_LOG_DEBUG("middle getSystemConfiguration");
    ZAN_LOG_DEBUG("CommitHiddenParams::customizeConfigurationAfterGet");
    // The customisation runs on a complete record only. The error logged below therefore covers a
    // failed read as well as a failed customisation.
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
    // A controller that markBootState recognises is reported as success at once, and its
    // configuration is not read.
    if (markBootState(*configuration)) {
        return true;
    }
    if (comSessionState.paramVers < 22) {
        ZAN_LOG_ERROR("Connected to a controller with old param_vers: %?i", comSessionState.paramVers);
        // Unlike getSystemConfiguration, this returns true for an old controller, so true does not
        // mean that the configuration has been filled.
        return true;
    }
    const bool ok = readConfigurationRecord(*record, 0);
    ZAN_LOG_DEBUG("middle getJsonSystemConfiguration");
    ZAN_LOG_DEBUG("CommitHiddenParams::customizeConfigurationAfterGet");
    if (!ok || !CommitHiddenParams::customizeConfigurationAfterGet(*this, *record)) {
        ZAN_LOG_ERROR("Cannot apply cfg customization");
        return false;
    }
    // Used for the progress figures alone; the clamp keeps their total sensible.
    const u32 m = std::min<u32>(record->params[CORVANE_IDX_PARAM_NUM_FIELD_SET], kRawDynamicConfigs);
    ZAN_LOG_DEBUG("convert to JSON");
    const bool converted = configuration->setFromSystemConfig(*record);
    if (converted && capabilityFlags.supportsParamRev28) {
        ZAN_LOG_DEBUG("labels");
        sendProgress("nonsafe-params-get", m + 1, m + 3);
        ZAN_LOG_DEBUG("Forcing reauthentication for get labels");
        keepAliveSession(nullptr);
        std::vector<std::string> names;
        // Seven labels are read, and one failure ends the whole call with false although the
        // parameters were already converted. After the loop names therefore has seven entries,
        // which the split below relies on.
        for (u8 slot = 1; slot <= 7; ++slot) {
            char text[kNonSafeStringBufferSize] = {};
            if (!getNonSafeString(slot, text)) {
                return false;
            }
            names.emplace_back(text);
        }
        NicknamesParams nicknames;
        // Slot 1 is the controller's label, slots 2 to 7 are those of the six sensors.
        nicknames.setController(names[0]);
        nicknames.setSensors(std::vector<std::string>(names.begin() + 1, names.end()));
        configuration->setNicknamesParams(nicknames);
    }
    if (converted && capabilityFlags.supportsParamRev33) {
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

// Works in two modes. 32 for both first and last asks for the checksum of the whole configuration
// and puts it in *crc; other ranges ask for single configurations, put them in values at their own
// number and set *crc to 0. Both pointers must be given in either mode.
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
        // The reply spends 2 bytes on the range and 4 on each value. With a capacity of 50 that
        // leaves 48 / 4 = 12 values, so a request for 0 to 31 is cut to 0 to 11, and the later
        // entries of values stay as they were.
        if ((static_cast<u32>(last) - first + 1) * 4 > capacity - 2) {
            last = static_cast<u8>(first + (capacity - 2) / 4 - 1);
        }
        last = std::min<u8>(last, 31);
        if (last + 1 < first || first > 31) {
            ZAN_LOG_FATAL("Data size too big!");
            return false;
        }
        // A range that ends just before it begins, such as first 5 and last 4, is empty and
        // succeeds without a request.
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
    // For 0 to 11 the reply has to carry 2 + 4 * 12 = 50 bytes, for the global checksum 6.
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
    // The reply counts from the start of the range, values from configuration 0: for the range 4
    // to 7, answer.values[0] goes to values[4].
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
    bool ok = emptyExchange(ZAN_CMD_GET_CONFIGURATION_HASH, HeaderClass::Full, acceptResponse, {}, reply);
    if (!ok) {
        // Clearing the text keeps a caller that ignores the result from using an older hash.
        hash->clear();
        ZAN_LOG_WARNING("Configuration hash NOT ok");
        return false;
    }
    u8 raw[16] = {};
    ZANPayload_unpackGetConfigurationHash(&reply, raw);
    *hash = hashText(raw);
    return true;
}

// ---- Write ----

bool ComManager::buildParameterRanges(ParameterRange *ranges, u32 &count)
{
    // Lists the variables that may be written, as ranges with both ends included, and widens the
    // list with the parameter revision. At 28 the second range starts at 15 instead of 16, and 11
    // to 12 and 54 to 56 are written; at 29 the latter grows to 54 to 59 and 49 joins. From
    // revision 33 there are 17 ranges, which the caller's array has to hold. Both write paths use
    // this list.
    const u32 p = comSessionState.paramVers;
    count = 0;
    auto add = [&](u32 first, u32 last) { ranges[count++] = {first, last}; };
    add(1, 7);
    add(p >= 28 ? 15 : 16, 19);
    add(21, p >= 25 ? 26 : 25);
    add(27, 32);
    add(33, 36);
    add(38, 41);
    add(100, 137);
    add(43, 43);
    if (p >= 23) {
        add(238, 240);
    }
    if (p >= 25) {
        add(11, p >= 28 ? 12 : 11);
    }
    if (p >= 28) {
        add(54, p >= 29 ? 59 : 56);
    }
    if (p >= 29) {
        add(49, 49);
    }
    if (p >= 30) {
        add(61, 61);
        add(63, 67);
        add(158, 158);
    }
    if (p >= 33) {
        add(70, 74);
        add(76, 76);
    }
    return count <= kRawParamCount;
}

// Sends one buffer of the stream, cut into blocks. state carries the block index and the
// first-block mark from one buffer to the next, so the buffers of one write must share one state.
// The last-block flag goes out with data only, so the call with complete set needs a buffer that
// is not empty.
bool ComManager::sendStreamBuffer(StreamWriteState &state, const u8 *buffer, u32 size, bool complete)
{
    ZAN_LOG_INFO("Temporary buffer: %?i count", size);
    const u32 capacity = payloadCapacity(HeaderClass::NoMirroring) - 2u;
    // The first block of each buffer may be as large as a packet allows. After that the
    // controller's answer sets the limit: with 100 bytes, a capacity of 46 and an answer of 20
    // after the first block, the second one carries 20.
    u32 available = capacity;
    u32 sent = 0;
    u32 emptyAnswers = 0;
    while (sent < size) {
        if (stoppedBeforeCommit()) {
            return false; // the blocks sent so far stay uncommitted
        }
        const u32 left = size - sent;
        ZAN_LOG_INFO("Send msg: block %?i availableSize %?i configurationStreamCountg %?i",
                     static_cast<int>(state.index), available, left);
        const u32 take = std::min({capacity, left, available});
        u8 flags = state.first ? kFirstBlockFlag : 0;
        // The flag needs both conditions: this block takes the rest of the buffer, and the caller
        // has said that no further buffer follows.
        if (take == left && complete) {
            flags |= ZAN_STREAM_FLAG_LAST_BLOCK;
        }
        ZANPacket request{};
        ZANPacket reply{};
        bool ok = false;
        // Three tries with two attempts each allow up to six sendings of one block. Index,
        // first-block mark and position move on after a matching answer, so a retry repeats the
        // same bytes under the same index.
        for (u32 attempt = 0; attempt < kBlockWriteTries && !ok; ++attempt) {
            if (attempt != 0) {
                ZAN_LOG_DEBUG("Error sending block: %?i", static_cast<int>(state.index));
                if (stoppedBeforeCommit()) {
                    return false; // the exchange under way has ended; no block is sent again
                }
                waitMs(kBlockRetryPauseMs);
            }
            if (!beginRequest(request, ZAN_CMD_SET_STREAMED_CONFIG, HeaderClass::NoMirroring)) {
                return false;
            }
            const ZANStreamBlock block{state.index, flags, static_cast<u16>(take), buffer + sent};
            ZANPayload_packSetStreamedConfig(&request, &block);
            ZAN_LOG_DEBUG("Send msg: block %?i outStatus %?i stream data sent %?i stream %?i remaining %?i msg len %?i",
                          static_cast<int>(state.index), static_cast<int>(flags), take, sent + take,
                          left - take, static_cast<int>(request.length));
            ExchangeArgs args;
            args.attempts = 2;
            args.preSendMs = 10;
            args.preReadMs = 10;
            ok = exchange(request, reply, acceptResponse, args);
        }
        if (!ok) {
            return false;
        }
        StreamCmdInfo info{};
        ZANPayload_unpackSetStreamedConfig(&reply, &info);
        ZAN_LOG_DEBUG("Received ans: StreamCmdInfo.dataLen %?i", static_cast<int>(info.dataLen));
        // An answer that names another block means that the two sides no longer agree on the
        // position, and going on could misplace data in the stream.
        if (info.blockId != state.index) {
            ZAN_LOG_DEBUG("Received ans: blockId %?i StreamCmdInfo.blockId %?i", static_cast<int>(state.index),
                          static_cast<int>(info.blockId));
            return false;
        }
        state.first = false;
        ++state.index;
        sent += take;
        if (comSessionState.httpOrBulkUsb) {
            waitMs(kBlockPauseMs);
            ZAN_LOG_INFO("This delay is needed for ST V1.2.1 ");
        }
        // Checked before the announced size is looked at, because nothing follows the last block.
        if ((flags & ZAN_STREAM_FLAG_LAST_BLOCK) != 0) {
            return true;
        }
        // A controller that takes no data would be sent empty blocks for ever: three such answers end the write.
        if (info.dataLen == 0 && sent < size) {
            if (++emptyAnswers >= kBlockWriteTries) {
                ZAN_LOG_ERROR("Controller takes no more configuration data");
                return false;
            }
            // The next round sends a block with no data, whose answer tells whether the controller
            // takes data again. Bytes are still left, so that block cannot be mistaken for the
            // last one. An answer above zero resets the count.
            available = 0;
            continue;
        }
        emptyAnswers = 0;
        available = info.dataLen;
    }
    return true;
}

// Encodes the record into a buffer of fixed size and sends that buffer each time it is full, so
// the whole stream is not held in memory. Inside the global section come the parameters and then
// the field sets. Nothing is committed here; that is left to the caller.
bool ComManager::setStreamedConfiguration(RawSystemConfiguration &record)
{
    if (!sizesFit(record)) {
        return false;
    }
    const u32 n = record.params[CORVANE_IDX_PARAM_NUM_SENSORS];
    const u32 m = record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET];
    const u32 family = record.params[CORVANE_IDX_PARAM_SENSOR_MODEL];
    ParameterRange ranges[kRawParamCount];
    u32 rangeCount = 0;
    buildParameterRanges(ranges, rangeCount);
    // The parameter section announces its number of items before the first one is written, so they
    // are counted beforehand from the same ranges. Both ends count: 1 to 7 adds 7 - 1 + 1 = 7.
    u32 parameterCount = 0;
    for (u32 r = 0; r < rangeCount; ++r) {
        parameterCount += ranges[r].last - ranges[r].first + 1;
    }
    for (u32 s = 0; s < n; ++s) {
        // Below revision 34 the type follows from family and revision and overwrites what the
        // record held; a JUP sensor at revision 26 gets 2, at revision 32 it gets 3. From revision
        // 34 the record has to bring one of the two permitted types itself, and a different one
        // ends the write before a block is sent.
        if (!capabilityFlags.supportsParamRev34) {
            record.fieldType[s] = family != kFamilyJup                     ? 0
                                  : capabilityFlags.supportsParamRev32 ? 3
                                  : capabilityFlags.supportsParamRev26 ? 2
                                                                       : 1;
        } else if (record.fieldType[s] != ZANP_FIELD_TYPE_4 && record.fieldType[s] != ZANP_FIELD_TYPE_5) {
            ZAN_LOG_DEBUG("Field type not allowed for 2.10 Final param rev");
            return false;
        }
        ZAN_LOG_DEBUG("sens %?i ZANP_FIELD_TYPE: %?i", s + 1, static_cast<int>(record.fieldType[s]));
    }
    if (Log::passes(Poco::Message::PRIO_DEBUG)) { // one line per field of every fieldset
        for (u32 j = 1; j <= m; ++j) {
            for (u32 s = 1; s <= n; ++s) {
                for (u32 i = 0; i < 4; ++i) {
                    ZAN_LOG_DEBUG("config %?i sens %?i field %?i shape %?i", j, s, i,
                                  static_cast<int>(record.fieldSets[j - 1][s - 1][i].fovShapeType));
                }
            }
        }
    }

    std::vector<u8> buffer(ConfigStreamDecoder::kBufferSize);
    ZANConfigStreamCtx ctx{};
    ZANConfigStream_init(&ctx, buffer.data(), static_cast<u32>(buffer.size()));
    StreamWriteState state;
    // Writes one element, sending the buffer whenever the element does not fit; writers resume where they stopped.
    auto emit = [&](auto &&writer) {
        // A return value other than 0 is an error, done ends the element, and more asks for the
        // buffer to be sent before the writer is called again. A writer that reports neither has
        // made no progress and would keep the loop going for ever, so that counts as a failure.
        for (;;) {
            bool more = false;
            bool done = false;
            const int ret = writer(&more, &done);
            if (ret != 0) {
                return false;
            }
            if (done) {
                return true;
            }
            if (!more) {
                return false;
            }
            if (!sendStreamBuffer(state, buffer.data(), ZANConfigStream_getLength(&ctx), false)) {
                return false;
            }
            // Emptied after the sending has succeeded, so that the writer continues at the start
            // of the buffer and the bytes just sent do not go out twice.
            ZANConfigStream_setLength(&ctx, 0);
        }
    };
    bool ok = emit([&](bool *more, bool *done) {
        // The 2 is the number of sections inside the global one: parameters and field sets. It has
        // to change together with the sections written below.
        return ZANConfigStream_writeOpenSection(&ctx, ZANP_SECTION_GLOBAL, 2, more, done);
    });
    ZAN_LOG_INFO("Encoded OPEN SECTION: %?i items", 2);
    ok = ok && emit([&](bool *more, bool *done) {
        return ZANConfigStream_writeOpenSection(&ctx, ZANP_SECTION_PARAMETERS, parameterCount, more, done);
    });
    ZAN_LOG_INFO("Encoded OPEN PARAMETERS: %?i items", parameterCount);
    for (u32 r = 0; ok && r < rangeCount; ++r) {
        const ParameterRange range = ranges[r];
        ok = emit([&](bool *more, bool *done) {
            return ZANConfigStream_writeParameters(&ctx, static_cast<u8>(range.first), static_cast<u8>(range.last),
                                                   record.params, more, done);
        });
        ZAN_LOG_INFO("Encoded PARAMETERS [%?i, %?i]", range.first, range.last);
        for (u32 i = range.first; i <= range.last; ++i) {
            ZAN_LOG_DEBUG("\tPar %?i = %?i 0x%08X", i, record.params[i], static_cast<unsigned>(record.params[i]));
        }
    }
    ok = ok && emit([&](bool *more, bool *done) { return ZANConfigStream_writeCloseSection(&ctx, more, done); });
    ZAN_LOG_INFO("Encoded CLOSE PARAMETERS");
    // One item for each pair of configuration and sensor: 3 configurations with 2 sensors make 6.
    ok = ok && emit([&](bool *more, bool *done) {
        return ZANConfigStream_writeOpenSection(&ctx, ZANP_SECTION_FIELDSETS, n * m, more, done);
    });
    ZAN_LOG_INFO("Encoded DYN CONFIG: %?i items   (s %?i fs %?i)", n * m, n, m);
    for (u32 j = 0; ok && j < m; ++j) {
        for (u32 s = 0; ok && s < n; ++s) {
            ZANFieldset item{};
            item.paramTypeAndRev = record.fieldType[s];
            // A sensor's extra data does not depend on the configuration and goes out once, with
            // configuration 0. Of the 6 items for 3 configurations and 2 sensors, the first 2
            // carry it.
            item.hasSensorBlock = j == 0 ? 1 : 0;
            item.aux2 = record.fieldSetAux[j][s];
            // Copied as raw bytes, so the fields in ZANFieldset and in the record must keep the
            // same layout and size. The copies below take their size from the record's side, so
            // the item's arrays must be at least as large.
            std::memcpy(item.fields, record.fieldSets[j][s], sizeof item.fields);
            if (j == 0) {
                const RawSensorExtData &ext = record.sensorExtData[s];
                std::memcpy(item.blockBytes, ext.bytes, sizeof ext.bytes);
                std::memcpy(item.blockWords, ext.words, sizeof ext.words);
                std::memcpy(item.blockHalves, ext.halves, sizeof ext.halves);
                std::memcpy(item.blockTail, ext.tail, sizeof ext.tail);
                std::memcpy(item.blockValues, ext.values, sizeof ext.values);
            }
            ZAN_LOG_DEBUG("Sensor %?i", s + 1);
            for (u32 i = 0; i < 4; ++i) {
                ZAN_LOG_DEBUG("singleSensorData -> field %?i shape %?i", i, static_cast<int>(item.fields[i].fovShapeType));
            }
            ZAN_LOG_DEBUG("Sensor validity %?i", j == 0 ? 1 : 0);
            for (u32 i = 0; i < 4; ++i) {
                const RawFieldRecord &f = item.fields[i];
                if (f.isUsed != 0) {
                    ZAN_LOG_DEBUG("\tField %1?i => WM: %1?i RT: %5?i FOV:%3?i (%3?i, %3?i) R(in cm): %4?i C(in cm): "
                                  "(%4?i,%4?i) STOD: %1?i RCS: %?i",
                                  i + 1, static_cast<int>(f.workingMode), static_cast<int>(f.restartTimeout),
                                  f.rightEnd - f.leftStart, static_cast<int>(f.leftStart),
                                  static_cast<int>(f.rightEnd), f.maxRangeCm - f.minRangeCm,
                                  static_cast<int>(f.leftCorridor), static_cast<int>(f.rightCorridor),
                                  static_cast<int>(f.staticObjDetEnable), static_cast<int>(f.RCSGain));
                } else {
                    ZAN_LOG_DEBUG("\tField %1?i => NOT USED", i + 1);
                }
            }
            // The writer can be called several times for one item when the buffer fills up in the
            // middle of it, so the item is built outside and stays unchanged until the element is
            // done.
            ok = emit([&](bool *more, bool *done) {
                const int ret = ZANConfigStream_writeFieldset(&ctx, record.fieldType[s], static_cast<u8>(j),
                                                              static_cast<u8>(s), &item, more, done);
                if (ret != 0) {
                    ZAN_LOG_INFO("Encoded DYN CONFIG retval err %?i", ret);
                }
                return ret;
            });
            if (ok) {
                ZAN_LOG_INFO("Encoded DYN CONFIG (sens = %?i, dc = %?i)", s, j);
            }
        }
    }
    ok = ok && emit([&](bool *more, bool *done) { return ZANConfigStream_writeCloseSection(&ctx, more, done); });
    ZAN_LOG_INFO("Encoded CLOSE DYN CONFIG");
    if (!ok) {
        return false;
    }
    ZAN_LOG_INFO("Encoding end");
    // Sends what is left in the buffer, with complete set to mark the end of the stream. The
    // earlier calls pass false because more was still to come.
    return sendStreamBuffer(state, buffer.data(), ZANConfigStream_getLength(&ctx), true);
}

bool ComManager::setParameterRanges(const u32 *parameters)
{
    ParameterRange ranges[kRawParamCount];
    u32 count = 0;
    buildParameterRanges(ranges, count);
    // Changes the shared capability flags and not a local copy, so the value stays 1 after this
    // call and getMultiMsgSystemConfiguration will also step by 1 from then on.
    capabilityFlags.variablesPerRequest = 1;
    for (u32 r = 0; r < count; ++r) {
        for (u32 a = ranges[r].first; a <= ranges[r].last; a += capabilityFlags.variablesPerRequest) {
            // Asked before each request, so a termination signal ends the write between two
            // requests and not within one.
            if (stoppedBeforeCommit()) {
                return false;
            }
            const u32 last = std::min(a + capabilityFlags.variablesPerRequest, ranges[r].last);
            if (!setVariable(static_cast<u8>(a), static_cast<u8>(last), parameters + a)) {
                return false;
            }
        }
    }
    return true;
}

// Writes the field sets one group of q fields at a time, as the counterpart to the field loop in
// getMultiMsgSystemConfiguration. The variables must have been written before, which
// writeConfigurationRecord sees to.
bool ComManager::setMultiMsgSystemConfiguration(const RawSystemConfiguration &record)
{
    if (!sizesFit(record)) {
        return false;
    }
    const u32 n = record.params[CORVANE_IDX_PARAM_NUM_SENSORS];
    const u32 m = record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET];
    const bool jup = record.params[CORVANE_IDX_PARAM_SENSOR_MODEL] == kFamilyJup;
    const u32 q = std::max<u32>(capabilityFlags.sensorFieldsPerRequest, 1);
    for (u32 j = 0; j < m; ++j) {
        sendProgress("dynamic-params-set", j + 1, m + 2);
        for (u32 s = 0; s < n; ++s) {
            for (u32 first = 0; first < kRawFieldsPerSensor; first += q) {
                // Only the JUP family has fields 2 and 3 of their own.
                if (first >= 2 && !jup) {
                    continue;
                }
                if (stoppedBeforeCommit()) {
                    return false;
                }
                ZANFieldV0 table[ZAN_PAYLOAD_FIELDS] = {};
                // The table is again indexed by field number. With q = 2 the second round fills
                // entries 2 and 3 and leaves 0 and 1 at zero; first and q tell setFieldV0 which
                // part counts.
                for (u32 i = first; i < std::min<u32>(first + q, kRawFieldsPerSensor); ++i) {
                    table[i] = fieldToTable(record.fieldSets[j][s][i], jup);
                }
                if (!setFieldV0(static_cast<u8>(s + 1), static_cast<u8>(j + 1), static_cast<u8>(first),
                                static_cast<u8>(q), table)) {
                    return false;
                }
            }
        }
    }
    return true;
}

bool ComManager::writeConfigurationRecord(RawSystemConfiguration &record)
{
    // Both write paths check the sizes themselves, but on the older one setParameterRanges would
    // already have sent variables by then. Checking here refuses such a record before anything
    // goes out.
    if (!sizesFit(record)) {
        return false;
    }
    if (streamed()) {
        return setStreamedConfiguration(record);
    }
    if (!setParameterRanges(record.params)) {
        return false;
    }
    sendProgress("system-params-set", 1, std::min<u32>(record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET], 32) + 2);
    return setMultiMsgSystemConfiguration(record);
}

bool ComManager::setSystemConfiguration(RawSystemConfiguration &record, std::string *hash, std::string pcName)
{
    // A failed write returns before the commit, so what was written up to then is not made active
    // by this call.
    if (!writeConfigurationRecord(record)) {
        ZAN_LOG_ERROR("Cannot set variables(1)");
        return false;
    }
    if (!commit(pcName.c_str(), capabilityFlags.commitFlag, hash)) {
        ZAN_LOG_ERROR("Cannot commit variables");
        return false;
    }
    return true;
}

ErrCodeRetVal_t ComManager::setJsonSystemConfiguration(ConfigurationParams *configuration,
                                                       std::string rcsFwUpdatePath, std::string *hash, bool,
                                                       bool skipRcsFix)
{
    // Parses the configuration, adjusts it, writes it, sets the hidden parameters, applies the RCS
    // step unless skipped, commits, and restarts if needed. The order matters because the commit
    // comes after the writing steps: a failure in one of them returns without committing. The
    // unnamed bool parameter has no effect.
    sendProgress("system-params-set", 0, 100);
    auto record = std::make_unique<RawSystemConfiguration>();
    if (configuration == nullptr || !configuration->getSystemConfig(*record)) {
        ZAN_LOG_ERROR("Cannot parse all parameters");
        return ErrCodeRetVal_t(ErrorWord::ParseParamsError);
    }
    // Runs before the customisation and the write, and gives a parse error for a record whose
    // counts are too large.
    if (!sizesFit(*record)) {
        return ErrCodeRetVal_t(ErrorWord::ParseParamsError);
    }
    const u32 m = record->params[CORVANE_IDX_PARAM_NUM_FIELD_SET];
    sendProgress("system-params-set", 0, 100);
    if (!CommitHiddenParams::customizeConfigurationBeforeSet(*record)) {
        ZAN_LOG_ERROR("Cannot apply cfg customization");
        return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
    }
    sendProgress("system-params-set", 0, m + 2);
    if (!writeConfigurationRecord(*record)) {
        ZAN_LOG_ERROR("Cannot set variables(2)");
        return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
    }
    if (stoppedBeforeCommit()) {
        return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
    }
    // In this combination one variable is written on its own after the stream, with the value from
    // the same record. It has to come before the commit like the rest of the configuration.
    if (capabilityFlags.supportsZanPR200 && capabilityFlags.useStreamedConfiguration) {
        ZAN_LOG_INFO("Manually writing CORVANE_IDX_PARAM_EXT_BACKUP_RESTORE");
        if (!setVariable(CORVANE_IDX_PARAM_EXT_BACKUP_RESTORE, CORVANE_IDX_PARAM_EXT_BACKUP_RESTORE,
                         record->params + CORVANE_IDX_PARAM_EXT_BACKUP_RESTORE)) {
            ZAN_LOG_ERROR("Cannot set variables(3)");
            return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
        }
    }
    sendProgress("finalizing-params-set", m + 1, m + 2);
    bool restartNeeded = false;
    // restartNeeded is set here but acted on after the commit, since a restart before it would
    // come too early for the new configuration.
    ErrCodeRetVal_t r = CommitHiddenParams::prepareFieldbusParams(*this, *record, restartNeeded);
    if (!r.ok) {
        ZAN_LOG_ERROR("Cannot set hidden parameters: %s", r.errorCode);
        return r;
    }
    if (!skipRcsFix) {
        sendProgress("rcs-fw-fix-in-progress", 0, 0);
        ZAN_LOG_INFO("RCS FW PATH: %s", rcsFwUpdatePath);
        r = CommitHiddenParams::EnvironmentalRobustness(*this, *record, rcsFwUpdatePath);
        if (!r.ok) {
            ZAN_LOG_ERROR("Cannot apply RCS FIX: %s", r.errorCode);
            return r;
        }
    }
    sendProgress("finalizing-params-set", m + 2, m + 2);
    // The steps since the last check can take time, so the signal is looked at again. commit looks
    // once more itself, but a stop found there is reported as a commit error, one found here as a
    // configuration error.
    if (stoppedBeforeCommit()) {
        return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
    }
    const std::string pcName = configuration->getConfigPcName();
    if (!commit(pcName.c_str(), capabilityFlags.commitFlag, hash)) {
        ZAN_LOG_ERROR("Cannot commit variables");
        return ErrCodeRetVal_t(ErrorWord::CommitError);
    }
    // The configuration is already committed at this point. A RebootError therefore says that the
    // controller did not restart or was not found again, not that the new configuration was
    // rejected.
    if (restartNeeded) {
        sendProgress("reboot-in-progress", 0, 0);
        waitMs(500);
        if (!enterBootModeSelect(0, true)) {
            return ErrCodeRetVal_t(ErrorWord::RebootError);
        }
        waitMs(1500);
        if (!checkReconnection(30, true)) {
            ZAN_LOG_ERROR("Cannot find controller after restart");
            return ErrCodeRetVal_t(ErrorWord::RebootError);
        }
    }
    return ErrCodeRetVal_t();
}

// ---- Commit and defaults ----

bool ComManager::commit(const char *pcName, u8 flag, std::string *hash)
{
    sendProgress("commit-in-progress", 0, 0);
    // Last chance to stop: once the request below is sent, a termination signal no longer prevents
    // the commit. A null name is refused because it is packed into the request.
    if (pcName == nullptr || stoppedBeforeCommit()) {
        return false;
    }
    // Taken once, so that the request and both log lines show the same moment.
    const std::time_t pcTime = std::time(nullptr);
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, ZAN_CMD_COMMIT, HeaderClass::NoMirroring)) {
        return false;
    }
    ZANPayload_packCommitRequest(&request, static_cast<u64>(pcTime), pcName, flag);
    ExchangeArgs args;
    args.preSendMs = 10;
    // The commit gets a full second before its reply is read, against 10 ms for a stream block.
    args.preReadMs = 1000;
    // A failure here does not prove that nothing was committed, since the request may have arrived
    // and the reply been lost.
    if (!exchange(request, reply, acceptResponse, args)) {
        return false;
    }
    // A reply without its value and hash would pass for a commit with an all-zero hash.
    if (reply.length < ZAN_PAYLOAD_COMMIT_SIZE) {
        ZAN_LOG_ERROR("Commit reply too short: %?i bytes", static_cast<int>(reply.length));
        return false;
    }
    ZANCommitResult result{};
    ZANPayload_unpackCommit(&reply, &result);
    ZAN_LOG_INFO("Commit result: %?i", result.value);
    const std::string text = hashText(result.hash);
    if (hash != nullptr) {
        *hash = text;
    }
    ZAN_LOG_INFO("Hash b64: %s", text);
    ZAN_LOG_INFO("Local time: %s", formatTime(pcTime, false));
    ZAN_LOG_INFO("UTC time: %s", formatTime(pcTime, true));
    return true;
}

bool ComManager::setConfigSession(u8 value)
{
    ExchangeArgs args;
    args.preSendMs = 10;
    ZANPacket reply{};
    // The value is sent for variable 0, and the reply has to pass the first-byte check. The value
    // unpacked from the reply is logged but not compared with the one sent.
    if (!varValueExchange(ZAN_CMD_SET_CONFIG_SESSION, HeaderClass::Full, 0, value, checkFirstPayloadByte, args,
                          reply)) {
        ZAN_LOG_WARNING("Config session set NOT ok");
        return false;
    }
    ZANVarValue answer{};
    ZANPayload_unpackVarValue(&reply, &answer);
    ZAN_LOG_INFO("Config session set with %u", static_cast<unsigned>(answer.value));
    return true;
}

bool ComManager::setDefaultParams(u8 value)
{
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, ZAN_CMD_SET_DEFAULT_PARAM, HeaderClass::FullFromRevision34)) {
        return false;
    }
    // The value travels in the node position of the packet, with variable and value left at 0.
    const ZANNodeVarValue query{value, 0, 0};
    ZANPayload_packNodeVarValue(&request, &query);
    ExchangeArgs args;
    args.readTimeoutMs = 1500;
    return exchange(request, reply, checkPayloadByte0Zero, args);
}

bool ComManager::setDefaultParamsDynamic()
{
    // Without supportsZanPR200 the session is renewed first, and this has to happen before the
    // request is begun. Its result is not looked at; if the session is not accepted, the exchange
    // below fails.
    if (!capabilityFlags.supportsZanPR200) {
        ZAN_LOG_DEBUG("Forcing reauthentication for set default dynamic params command");
        keepAliveSession(nullptr);
    }
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, ZAN_CMD_SET_DEFAULT_PARAM_DYNAMIC, HeaderClass::FullFromRevision34)) {
        return false;
    }
    // This command uses the payload of a commit: time, name and flag. A fixed name stands where
    // commit would put the name of the PC.
    ZANPayload_packCommitRequest(&request, static_cast<u64>(std::time(nullptr)), "first-start-wizard", 1);
    ExchangeArgs args;
    args.readTimeoutMs = 1500;
    return exchange(request, reply, checkPayloadByte0Zero, args);
}

bool ComManager::setDefaultSensor(u8 node, u8 variable, u32 *hardReset)
{
    // hardReset works in both directions: its value is sent as the flag, and after success it
    // holds the value from the reply. Null sends 0 and drops the answer. On failure the caller's
    // value is left unchanged.
    const u32 flag = hardReset != nullptr ? *hardReset : 0;
    ZAN_LOG_INFO("Set default var %?i on sensor %?i (hard reset flag %?i)", static_cast<int>(variable),
                 static_cast<int>(node), flag);
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, ZAN_CMD_SET_SENSOR_DEFAULT, HeaderClass::Full);
    if (ok) {
        const ZANNodeVarValue query{node, variable, flag};
        ZANPayload_packNodeVarValue(&request, &query);
        ok = exchange(request, reply, checkFirstPayloadByte, {});
    }
    if (!ok) {
        ZAN_LOG_WARNING("Set default NOT ok");
        return false;
    }
    u8 echoed = 0;
    u32 value = 0;
    ZANPayload_getVarValue(reply.payload, &echoed, &value);
    if (hardReset != nullptr) {
        *hardReset = value;
    }
    ZAN_LOG_INFO("Set default ok");
    return true;
}

} // namespace Corvane
