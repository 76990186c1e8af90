// Configuration write: the streamed and the grouped write and the write operations built on them.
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
#include "RawSystemConfiguration.h"
#include "ZANCommandCodes.h"
#include "ZANConfigStream.h"
#include "ZANControllerVariables.h"
#include "ZANParameterRevisions.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"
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

namespace {

// Stays in the flags for each try of the first block of a stream, because state.first is cleared
// only after that block's answer has been accepted.
constexpr u8 kFirstBlockFlag = 0x01;
// Bounds two things in sendStreamBuffer: the tries of a single block, and the answers in a row by
// which the controller says it takes no data.
constexpr u32 kBlockWriteTries = 3;
// Waited after each accepted block on links where httpOrBulkUsb is set, so a stream of 60 blocks
// spends a full minute in these pauses alone.
constexpr u32 kBlockPauseMs = 1000;

// Each sensor's field type: the legacy type before revision 34, from it the type the record asks for, which must
// be type 4 or 5. False on any other.
bool settleFieldTypes(RawSystemConfiguration &record)
{
    // The count indexes fieldType without a further check, so sizesFit must have accepted the
    // record first.
    const u32 n = record.params[CORVANE_IDX_PARAM_NUM_SENSORS];
    const u32 family = record.params[CORVANE_IDX_PARAM_SENSOR_MODEL];
    for (u32 s = 0; s < n; ++s) {
        if (!controllerHas(kRecordFieldTypeRevision)) {
            // This overwrites the type in the caller's record. fieldsetItem and the field-set
            // writer both read it from there later, so the two agree on one type per sensor.
            record.fieldType[s] =
                ZANConfigStream_legacyFieldType(comSessionState.paramVers, family == kFamilyJup, true);
        } else if (record.fieldType[s] != ZANP_FIELD_TYPE_4 && record.fieldType[s] != ZANP_FIELD_TYPE_5) {
            ZAN_LOG_DEBUG("Field type not allowed for 2.10 Final param rev");
            return false;
        }
        ZAN_LOG_DEBUG("sens %?i ZANP_FIELD_TYPE: %?i", s + 1, static_cast<int>(record.fieldType[s]));
    }
    return true;
}

// One line per field of every field set, at debug level only.
void logFieldShapes(const RawSystemConfiguration &record)
{
    // Leaves before the nested loops when nothing would be logged: 2 field sets with 3 sensors
    // already make 24 lines. Sets and sensors are counted from 1 in these lines, fields from 0.
    if (!Log::passes(Poco::Message::PRIO_DEBUG)) {
        return;
    }
    const u32 n = record.params[CORVANE_IDX_PARAM_NUM_SENSORS];
    const u32 m = record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET];
    for (u32 j = 1; j <= m; ++j) {
        for (u32 s = 1; s <= n; ++s) {
            for (u32 i = 0; i < 4; ++i) {
                ZAN_LOG_DEBUG("config %?i sens %?i field %?i shape %?i", j, s, i,
                              static_cast<int>(record.fieldSets[j - 1][s - 1][i].fovShapeType));
            }
        }
    }
}

// The stream item of sensor `s` in field set `j`; the first field set carries the sensors' own block.
ZANFieldset fieldsetItem(const RawSystemConfiguration &record, u32 j, u32 s)
{
    // Zeroed first: for field sets after the first, the sensor block is not filled below and stays
    // zero, with hasSensorBlock at 0.
    ZANFieldset item{};
    item.paramTypeAndRev = record.fieldType[s];
    item.hasSensorBlock = j == 0 ? 1 : 0;
    item.aux2 = record.fieldSetAux[j][s];
    // A copy, so the shapes replaced below change the item that is sent and leave the caller's
    // record as it was.
    std::memcpy(item.fields, record.fieldSets[j][s], sizeof item.fields);
    // Each field of a type 4 or 5 item is a sub-record of the type's one size, chosen by its shape. A field not in
    // use carries no geometry, so it takes the type's shape: a 3-D field set of fewer than four fields, or the
    // other field sets of a sensor whose shape changed, would otherwise never fit the item.
    const u8 type = record.fieldType[s];
    if (type == ZANP_FIELD_TYPE_4 || type == ZANP_FIELD_TYPE_5) {
        for (RawFieldRecord &field : item.fields) {
            if (field.isUsed == 0) {
                // An unused field of a type 5 sensor goes out with shape 1, one of a type 4 sensor
                // with shape 0, whatever the record holds. A field in use keeps the record's
                // shape.
                field.fovShapeType = type == ZANP_FIELD_TYPE_5 ? 1 : 0;
            }
        }
    }
    if (j == 0) {
        const RawSensorExtData &ext = record.sensorExtData[s];
        // The sizes are those of the record's arrays, so the item's arrays must be at least as
        // large; a change to either structure has to keep that true.
        std::memcpy(item.blockBytes, ext.bytes, sizeof ext.bytes);
        std::memcpy(item.blockWords, ext.words, sizeof ext.words);
        std::memcpy(item.blockHalves, ext.halves, sizeof ext.halves);
        std::memcpy(item.blockTail, ext.tail, sizeof ext.tail);
        std::memcpy(item.blockValues, ext.values, sizeof ext.values);
    }
    return item;
}

// Logs the item as it will be encoded, after fieldsetItem has replaced the shapes of unused
// fields, so these can differ from what logFieldShapes printed from the record. Here `j` and `s`
// count from 0.
void logFieldsetItem(const ZANFieldset &item, u32 j, u32 s)
{
    ZAN_LOG_DEBUG("Sensor %?i", s + 1);
    for (u32 i = 0; i < 4; ++i) {
        ZAN_LOG_DEBUG("singleSensorData -> field %?i shape %?i", i, static_cast<int>(item.fields[i].fovShapeType));
    }
    ZAN_LOG_DEBUG("Sensor validity %?i", j == 0 ? 1 : 0);
    for (u32 i = 0; i < 4; ++i) {
        const RawFieldRecord &f = item.fields[i];
        if (f.isUsed != 0) {
            // FOV is the width between the two ends and R the depth of the field, not its distance
            // from the sensor: ends -25 and 25 give 50, a range from 100 to 250 cm gives 150.
            ZAN_LOG_DEBUG("\tField %1?i => WM: %1?i RT: %5?i FOV:%3?i (%3?i, %3?i) R(in cm): %4?i C(in cm): "
                          "(%4?i,%4?i) STOD: %1?i RCS: %?i",
                          i + 1, static_cast<int>(f.workingMode), static_cast<int>(f.restartTimeout),
                          f.rightEnd - f.leftStart, static_cast<int>(f.leftStart), static_cast<int>(f.rightEnd),
                          f.maxRangeCm - f.minRangeCm, static_cast<int>(f.leftCorridor),
                          static_cast<int>(f.rightCorridor), static_cast<int>(f.staticObjDetEnable),
                          static_cast<int>(f.RCSGain));
        } else {
            ZAN_LOG_DEBUG("\tField %1?i => NOT USED", i + 1);
        }
    }
}

// Writes one stream element: `writer` resumes where it stopped, and `sendFull` sends and empties the buffer
// whenever the element does not fit. False when the writer fails, or stops with room to spare, or a send fails.
template <class Writer, class SendFull>
bool emitStreamElement(Writer &&writer, SendFull &&sendFull)
{
    // The writer is called again with the same arguments after each send, so its position inside
    // the element must survive between calls. An element larger than the free space therefore goes
    // out in pieces over several rounds.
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
        // Neither finished nor asking for room: sending the buffer would not help, and without
        // this exit the loop could go on for ever.
        if (!more) {
            return false;
        }
        if (!sendFull()) {
            return false;
        }
    }
}

// Both ends are inclusive, as in the ranges of buildParameterRanges.
void logParameterValues(const RawSystemConfiguration &record, u32 first, u32 last)
{
    for (u32 i = first; i <= last; ++i) {
        ZAN_LOG_DEBUG("\tPar %?i = %?i 0x%08X", i, record.params[i], static_cast<unsigned>(record.params[i]));
    }
}

// One field-set item of sensor `s` in field set `j`; a writer's error is logged with its code.
int writeFieldsetElement(ZANConfigStreamCtx &ctx, u8 fieldType, u32 j, u32 s, const ZANFieldset &item, bool *more,
                         bool *done)
{
    // `j` and `s` go to the writer counted from 0, unlike the field-table requests, which count
    // from 1. The code is handed back unchanged, and any value but 0 makes emitStreamElement give
    // up.
    const int ret =
        ZANConfigStream_writeFieldset(&ctx, fieldType, static_cast<u8>(j), static_cast<u8>(s), &item, more, done);
    if (ret != 0) {
        ZAN_LOG_INFO("Encoded DYN CONFIG retval err %?i", ret);
    }
    return ret;
}

} // namespace

// Lists the parameters to write as inclusive ranges, chosen by the controller's parameter
// revision. Both write paths use this list, so a parameter added here is streamed as well as sent
// in grouped requests. `ranges` must have room for kRawParamCount entries. With none of the
// revision conditions met the result is 8 ranges holding 69 parameters. The ranges must not
// overlap, since the streamed write announces the sum of their lengths.
bool ComManager::buildParameterRanges(ParameterRange *ranges, u32 &count)
{
    const u32 p = comSessionState.paramVers;
    count = 0;
    auto add = [&](u32 first, u32 last) { ranges[count++] = {first, last}; };
    add(1, 7);
    // A newer revision widens a range instead of adding one: 16 to 19 becomes 15 to 19 here, and
    // 21 to 25 becomes 21 to 26 on the next line. Indexes in no range, such as 20, 37 and 42, are
    // not written from this list.
    add(p >= kOssdChecksRevision ? 15 : 16, 19);
    add(21, p >= kFieldRestartModesRevision ? 26 : 25);
    add(27, 32);
    add(33, 36);
    add(38, 41);
    add(100, 137);
    add(43, 43);
    if (p >= kApplicationTypeRevision) {
        add(238, 240);
    }
    if (p >= kFieldRestartModesRevision) {
        add(11, p >= kOssdChecksRevision ? 12 : 11);
    }
    if (p >= kPerSensorAntiTamperingRevision) {
        add(54, p >= kOutputGroupsRevision ? 59 : 56);
    }
    if (p >= kInputLogicRevision) {
        add(49, 49);
    }
    if (p >= kInputChannelsRevision) {
        // The backup switches and the wizard status join the written block with the input channels.
        add(61, 61);
        add(63, 67);
        add(158, 158);
    }
    if (p >= kTeachInRevision) {
        add(70, 74);
        add(76, 76);
    }
    return count <= kRawParamCount;
}

// Cuts the buffer into blocks and sends them one at a time, letting each answer set the size of
// the next. `state` carries the block index and the first-block mark from one buffer to the next,
// so several calls form a single stream; `complete` is given with the last buffer only.
bool ComManager::sendStreamBuffer(StreamWriteState &state, const u8 *buffer, u32 size, bool complete)
{
    ZAN_LOG_INFO("Temporary buffer: %?i count", size);
    // Two payload bytes of each packet are the block's own header, so a payload of 48 bytes
    // carries 46 bytes of stream.
    const u32 capacity = payloadCapacity(HeaderClass::NoMirroring) - 2u;
    // No answer has been seen for this buffer yet, so its first block may fill the packet; after
    // that the controller's answers decide.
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
        // For example, with a capacity of 46, 100 bytes to send and answers that offer 30, the
        // blocks carry 46, 30 and 24 bytes.
        const u32 take = std::min({capacity, left, available});
        u8 flags = state.first ? kFirstBlockFlag : 0;
        // Both conditions are needed: the end of a buffer that is not the final one must not end
        // the stream. An empty block cannot carry the flag, because something is still left
        // whenever the loop runs.
        if (take == left && complete) {
            flags |= ZAN_STREAM_FLAG_LAST_BLOCK;
        }
        ZANPacket request{};
        ZANPacket reply{};
        bool ok = false;
        // Index, flags and data stay the same over the tries, as `state` and `sent` move on only
        // after a good answer. The request is built anew for each try.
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
                          static_cast<int>(state.index), static_cast<int>(flags), take, sent + take, left - take,
                          static_cast<int>(request.length));
            ExchangeArgs args;
            args.attempts = 2;
            args.preSendMs = 10;
            args.preReadMs = 10;
            // An accepted reply too short to hold the stream information counts as a failed try,
            // so the block is sent again instead of being judged by missing fields.
            ok = exchange(request, reply, acceptResponse, args) && carries(reply, ZAN_PAYLOAD_STREAM_INFO_SIZE);
        }
        if (!ok) {
            return false;
        }
        StreamCmdInfo info{};
        ZANPayload_unpackSetStreamedConfig(&reply, &info);
        ZAN_LOG_DEBUG("Received ans: StreamCmdInfo.dataLen %?i", static_cast<int>(info.dataLen));
        // The answer belongs to another block, so it says nothing about this one. The write ends
        // here without another try, and neither the index nor the count of sent bytes moves.
        if (info.blockId != state.index) {
            ZAN_LOG_DEBUG("Received ans: blockId %?i StreamCmdInfo.blockId %?i", static_cast<int>(state.index),
                          static_cast<int>(info.blockId));
            return false;
        }
        state.first = false;
        ++state.index;
        sent += take;
        // The pause comes before the test for the last block, so it also follows the final block
        // and delays whatever the caller sends next.
        if (comSessionState.httpOrBulkUsb) {
            waitMs(kBlockPauseMs);
            ZAN_LOG_INFO("This delay is needed for ST V1.2.1 ");
        }
        // The stream is finished, so the room the controller reports in this answer no longer
        // matters and is not looked at.
        if ((flags & ZAN_STREAM_FLAG_LAST_BLOCK) != 0) {
            return true;
        }
        // A controller that takes no data would be sent empty blocks for ever: three such answers end the write.
        if (info.dataLen == 0 && sent < size) {
            // The count includes the answer to the data block: after it come two empty blocks, and
            // if their answers also offer no room the write fails. An answer with room in between
            // starts the count again.
            if (++emptyAnswers >= kBlockWriteTries) {
                ZAN_LOG_ERROR("Controller takes no more configuration data");
                return false;
            }
            // Makes the next block an empty one, whose only use is to get a new answer about the
            // room. It still takes an index of its own.
            available = 0;
            continue;
        }
        emptyAnswers = 0;
        available = info.dataLen;
    }
    // The whole buffer is out but the stream is still open; the next call continues it with the
    // following block index.
    return true;
}

// Encodes the record into one reused buffer: an opening that announces two sections, then the
// parameters, then the field sets. The buffer is sent whenever an element no longer fits, and the
// rest goes at the end with the last-block flag. The record is not const because settleFieldTypes
// may change its field types. True means that the controller answered the blocks; committing is
// left to the caller.
bool ComManager::setStreamedConfiguration(RawSystemConfiguration &record)
{
    if (!sizesFit(record)) {
        return false;
    }
    const u32 n = record.params[CORVANE_IDX_PARAM_NUM_SENSORS];
    const u32 m = record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET];
    ParameterRange ranges[kRawParamCount];
    u32 rangeCount = 0;
    buildParameterRanges(ranges, rangeCount);
    u32 parameterCount = 0;
    for (u32 r = 0; r < rangeCount; ++r) {
        // Both ends count, so 16 to 19 adds 4. The sum is needed before any value is encoded,
        // because the section's opening announces it.
        parameterCount += ranges[r].last - ranges[r].first + 1;
    }
    // Done before the first block goes out, so a record with a field type that is not allowed is
    // refused without the controller having received part of a stream.
    if (!settleFieldTypes(record)) {
        return false;
    }
    logFieldShapes(record);

    std::vector<u8> buffer(ConfigStreamDecoder::kBufferSize);
    ZANConfigStreamCtx ctx{};
    ZANConfigStream_init(&ctx, buffer.data(), static_cast<u32>(buffer.size()));
    StreamWriteState state;
    const auto sendFull = [&] {
        if (!sendStreamBuffer(state, buffer.data(), ZANConfigStream_getLength(&ctx), false)) {
            return false;
        }
        // The length is reset only after the bytes were sent; without the reset the writer would
        // find no room and the same bytes would go out again.
        ZANConfigStream_setLength(&ctx, 0);
        return true;
    };
    const auto emit = [&](auto &&writer) { return emitStreamElement(writer, sendFull); };
    bool ok = emit([&](bool *more, bool *done) {
        return ZANConfigStream_writeOpenSection(&ctx, ZANP_SECTION_GLOBAL, 2, more, done);
    });
    ZAN_LOG_INFO("Encoded OPEN SECTION: %?i items", 2);
    // From here on a failed element stops the encoding: `ok` short-circuits the later writers, so
    // nothing is appended behind a gap.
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
        logParameterValues(record, range.first, range.last);
    }
    ok = ok && emit([&](bool *more, bool *done) { return ZANConfigStream_writeCloseSection(&ctx, more, done); });
    ZAN_LOG_INFO("Encoded CLOSE PARAMETERS");
    ok = ok && emit([&](bool *more, bool *done) {
             // One item per sensor and field set: 3 sensors with 2 field sets announce 6. The
             // loops below must emit exactly that many.
             return ZANConfigStream_writeOpenSection(&ctx, ZANP_SECTION_FIELDSETS, n * m, more, done);
         });
    ZAN_LOG_INFO("Encoded DYN CONFIG: %?i items   (s %?i fs %?i)", n * m, n, m);
    // Field sets outside, sensors inside: the items of the first set, which carry the sensor
    // blocks, all come before those of the second.
    for (u32 j = 0; ok && j < m; ++j) {
        for (u32 s = 0; ok && s < n; ++s) {
            // Built once per element and kept while emit runs, since the writer may be called
            // several times for the same item when the buffer fills in the middle of it.
            const ZANFieldset item = fieldsetItem(record, j, s);
            logFieldsetItem(item, j, s);
            ok = emit([&](bool *more, bool *done) {
                return writeFieldsetElement(ctx, record.fieldType[s], j, s, item, more, done);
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
    // Sends what is left in the buffer and closes the stream; the earlier sends pass false, so the
    // last-block flag appears nowhere else.
    return sendStreamBuffer(state, buffer.data(), ZANConfigStream_getLength(&ctx), true);
}

bool ComManager::setParameterRanges(const u32 *parameters)
{
    ParameterRange ranges[kRawParamCount];
    u32 count = 0;
    buildParameterRanges(ranges, count);
    // Written a pair of neighbours a request, whatever the link carries; on purpose not restored: the session's
    // later grouped reads and writes keep this step until the next connection computes the flags again.
    capabilityFlags.variablesPerRequest = 1;
    for (u32 r = 0; r < count; ++r) {
        for (u32 a = ranges[r].first; a <= ranges[r].last; a += capabilityFlags.variablesPerRequest) {
            if (stoppedBeforeCommit()) {
                return false;
            }
            // `last` is inclusive, so with a step of 1 the range 1 to 7 goes as 1-2, 2-3 and so on
            // up to 6-7, then 7 alone. The minimum keeps a request from running past its range
            // into indexes the list leaves out.
            const u32 last = std::min(a + capabilityFlags.variablesPerRequest, ranges[r].last);
            if (!setVariable(static_cast<u8>(a), static_cast<u8>(last), parameters + a)) {
                return false;
            }
        }
    }
    return true;
}

// Writes just the field tables. The parameters, among them the counts read here, go separately
// through setParameterRanges, and writeConfigurationRecord calls the two in that order.
bool ComManager::setMultiMsgSystemConfiguration(const RawSystemConfiguration &record)
{
    if (!sizesFit(record)) {
        return false;
    }
    const u32 n = record.params[CORVANE_IDX_PARAM_NUM_SENSORS];
    const u32 m = record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET];
    const bool jup = record.params[CORVANE_IDX_PARAM_SENSOR_MODEL] == kFamilyJup;
    // At least one, so the loop over the fields always moves on even when the capability is 0.
    const u32 q = std::max<u32>(capabilityFlags.sensorFieldsPerRequest, 1);
    for (u32 j = 0; j < m; ++j) {
        sendProgress("dynamic-params-set", j + 1, m + 2);
        for (u32 s = 0; s < n; ++s) {
            // With 4 fields a request there is one request per sensor and set; with 2 they start
            // at fields 0 and 2, and the second is skipped for families other than JUP.
            for (u32 first = 0; first < kRawFieldsPerSensor; first += q) {
                // Only the JUP family has fields 2 and 3 of their own.
                if (first >= 2 && !jup) {
                    continue;
                }
                if (stoppedBeforeCommit()) {
                    return false;
                }
                ZANFieldV0 table[ZAN_PAYLOAD_FIELDS] = {};
                for (u32 i = first; i < std::min<u32>(first + q, kRawFieldsPerSensor); ++i) {
                    // Each field sits at its own index, not at its offset from `first`. The table
                    // holds depth instead of absolute range: 100 to 250 cm becomes 1500, and the
                    // read puts each field behind the one before it.
                    table[i] = fieldToTable(record.fieldSets[j][s][i], jup);
                }
                // Sensors and field sets are numbered from 1 in the request, as in the getFieldV0
                // call of the read.
                if (!setFieldV0(static_cast<u8>(s + 1), static_cast<u8>(j + 1), static_cast<u8>(first),
                                static_cast<u8>(q), table)) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Sends the record by the path the controller supports and does not commit; each caller does that
// itself. On failure part of the configuration may already have been sent, still uncommitted.
bool ComManager::writeConfigurationRecord(RawSystemConfiguration &record)
{
    // Both paths check the sizes themselves, but the grouped one only after the parameters, so the
    // check here keeps those from being sent for a record that does not fit.
    if (!sizesFit(record)) {
        return false;
    }
    if (streamed()) {
        return setStreamedConfiguration(record);
    }
    if (!setParameterRanges(record.params)) {
        return false;
    }
    const u32 fieldSets = std::min<u32>(record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET], kRawDynamicConfigs);
    sendProgress("system-params-set", 1, fieldSets + 2);
    return setMultiMsgSystemConfiguration(record);
}

// The short route for a record that is already in raw form: write and commit, without the
// customization, fieldbus and restart steps of setJsonSystemConfiguration. A failed write returns
// before the commit.
bool ComManager::setSystemConfiguration(RawSystemConfiguration &record, std::string *hash, std::string pcName)
{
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

namespace {

// The record of a configuration bag; the error word when it does not convert or does not fit the record.
ErrCodeRetVal_t convertConfiguration(const ConfigurationParams &configuration, RawSystemConfiguration &record)
{
    if (!configuration.getSystemConfig(record)) {
        ZAN_LOG_ERROR("Cannot parse all parameters");
        return ErrCodeRetVal_t(ErrorWord::ParseParamsError);
    }
    if (!sizesFit(record)) {
        return ErrCodeRetVal_t(ErrorWord::ParseParamsError);
    }
    // The default value means success; callers test its `ok`.
    return {};
}

} // namespace

// Runs the same conversion as the write does, into a record that is dropped on return, so a
// configuration can be refused before a write is begun.
ErrCodeRetVal_t ComManager::checkJsonSystemConfiguration(const ConfigurationParams &configuration)
{
    auto record = std::make_unique<RawSystemConfiguration>();
    return convertConfiguration(configuration, *record);
}

ErrCodeRetVal_t ComManager::checkJsonSystemConfigurationOnDevice(const ConfigurationParams &configuration)
{
    // A controller keeps the family its sensors were set to and is never given one with a configuration. Fields
    // converted for another family's record would be read by its own: a corridor written for one family reads
    // back 0 on the other. The family given is the conversion's, which the check above has run.
    std::int32_t given = 0;
    // Parsed before the controller is asked, so an unknown family name costs no request.
    if (!parseSensorFamily(configuration.getSensorsModel(), &given)) {
        return ErrCodeRetVal_t(ErrorWord::ParseParamsError);
    }
    u32 held = 0;
    if (!getVariable(CORVANE_IDX_PARAM_SENSOR_MODEL, CORVANE_IDX_PARAM_SENSOR_MODEL, &held)) {
        ZAN_LOG_ERROR("Cannot read the sensor family");
        // A family that could not be read is reported with a different word from one that does not
        // match: the first says nothing about the configuration itself.
        return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
    }
    if (static_cast<u32>(given) != held) {
        ZAN_LOG_ERROR("The configuration is for sensors of the family %s, the controller's are %s",
                      formatSensorFamily(given), formatSensorFamily(static_cast<std::int32_t>(held)));
        return ErrCodeRetVal_t(ErrorWord::ParseParamsError);
    }
    return {};
}

// Converts, customizes, writes, prepares the fieldbus parameters, commits and, if needed,
// restarts, in that order; errors before the commit return without it. The sensor family is not
// compared here, which is the task of checkJsonSystemConfigurationOnDevice. The unnamed flag has
// no effect.
ErrCodeRetVal_t ComManager::setJsonSystemConfiguration(ConfigurationParams *configuration, std::string rcsFwUpdatePath,
                                                       std::string *hash, bool, bool skipRcsFix)
{
    sendProgress("system-params-set", 0, 100);
    auto record = std::make_unique<RawSystemConfiguration>();
    if (configuration == nullptr) {
        ZAN_LOG_ERROR("Cannot parse all parameters");
        return ErrCodeRetVal_t(ErrorWord::ParseParamsError);
    }
    if (const ErrCodeRetVal_t converted = convertConfiguration(*configuration, *record); !converted.ok) {
        return converted;
    }
    const u32 m = record->params[CORVANE_IDX_PARAM_NUM_FIELD_SET];
    sendProgress("system-params-set", 0, 100);
    // Comes before the write so that what it changes in the record is what the controller
    // receives.
    if (!CommitHiddenParams::customizeConfigurationBeforeSet(*record)) {
        ZAN_LOG_ERROR("Cannot apply cfg customization");
        return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
    }
    // The total is the field sets plus two. With 3 sets the grouped write reports step 1 of 5 for
    // the parameters and 1 to 3 of 5 for the sets, and the finalizing steps are 4 and 5.
    sendProgress("system-params-set", 0, m + 2);
    if (!writeConfigurationRecord(*record)) {
        ZAN_LOG_ERROR("Cannot set variables(2)");
        return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
    }
    if (stoppedBeforeCommit()) {
        return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
    }
    // Sent as a request of its own after the stream, and before the commit so that it is part of
    // what is committed.
    if (controllerHas(kBackupSwitchesOutsideStreamRevision) && capabilityFlags.useStreamedConfiguration) {
        ZAN_LOG_INFO("Manually writing CORVANE_IDX_PARAM_EXT_BACKUP_RESTORE");
        if (!setVariable(CORVANE_IDX_PARAM_EXT_BACKUP_RESTORE, CORVANE_IDX_PARAM_EXT_BACKUP_RESTORE,
                         record->params + CORVANE_IDX_PARAM_EXT_BACKUP_RESTORE)) {
            ZAN_LOG_ERROR("Cannot set variables(3)");
            return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
        }
    }
    sendProgress("finalizing-params-set", m + 1, m + 2);
    bool restartNeeded = false;
    // `restartNeeded` is filled in here but acted on only after the commit, at the end of the
    // method.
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
    // The last place where this method lets a signal turn the write back; once the commit is done,
    // a needed restart follows without asking again.
    if (stoppedBeforeCommit()) {
        return ErrCodeRetVal_t(ErrorWord::SetConfigurationError);
    }
    const std::string pcName = configuration->getConfigPcName();
    if (!commit(pcName.c_str(), capabilityFlags.commitFlag, hash)) {
        ZAN_LOG_ERROR("Cannot commit variables");
        return ErrCodeRetVal_t(ErrorWord::CommitError);
    }
    // The configuration is already committed at this point, so RebootError means that the restart
    // or the reconnection failed, not that the configuration was rejected.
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

} // namespace Corvane
