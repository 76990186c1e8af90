// The simulated controller's sensor services: LED, fault injection, OSSD, field set, alarm bits,
// muting timing, validation picture, alarm snapshot, RCS detections, CAN statistics, clock and RESET_NEXT.
#include "SimulatedController.h"
#include "SimulatedPacket.h"

#include "ZANCommandCodes.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <algorithm>
#include <cstring>

namespace Corvane::Testing {

using namespace SimPacket;

namespace {

// Answers sensor service requests by reading or recording fields of the controller's state, so a
// test can set up the answers beforehand and look at the recorded requests afterwards. Several
// commands confirm by echoing the first bytes of the request. The picture and snapshot replies
// change layout at revision 33, with the older layouts written byte by byte here. RCS detections
// are the one service that needs an earlier start request for the same node.
constexpr u32 kStatisticsColumns = 12;
constexpr u32 kRcsEntrySize = 11;

// Node numbers start at 1 while the sensor array starts at 0, so node 0 is refused. The range
// tests must come before the array access.
bool sensorPresent(const SimulatedController::State &state, u8 node)
{
    return node >= 1 && node <= state.sensors.size() && state.sensors[node - 1].present;
}

} // namespace

void SimulatedController::sensorService(const ZANPacket &request, ZANPacket &reply)
{
    switch (request.msgId) {
    case ZAN_CMD_BLINK_LED: {
        const u8 node = request.payload[0];
        if (!sensorPresent(_state, node)) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            return;
        }
        _state.ledBlinks.push_back(node);
        std::memcpy(reply.payload, request.payload, 6);
        reply.length = 6;
        return;
    }
    case ZAN_CMD_FIX_ANGLE:
        ++_state.fixAngleRequests;
        std::memcpy(reply.payload, request.payload, 6);
        reply.length = 6;
        return;
    case ZAN_CMD_SET_OSSD: {
        const auto [id, value] = varValueOf(request);
        // The id is used as an array index, so it is checked before anything is stored or
        // confirmed.
        if (id >= _state.ossd.size()) {
            nack(request, reply, ZAN_NACK_INVALID_INPUT);
            return;
        }
        _state.ossd[id] = value;
        answerVarValue(reply, id, value);
        return;
    }
    case ZAN_CMD_APPLY_FIELDSET_ID: {
        const auto [id, value] = varValueOf(request);
        // Only the value is kept; the id goes back in the reply without a check.
        _state.appliedFieldset = value;
        answerVarValue(reply, id, value);
        return;
    }
    case ZAN_CMD_SET_FAULT_INJECTION: {
        const auto [id, value] = varValueOf(request);
        // Requests are appended, so repeats and their order stay visible.
        _state.faultInjections.emplace_back(id, value);
        answerVarValue(reply, id, value);
        return;
    }
    // The first request byte is returned as the id but does not select anything: the same alarm
    // bits answer for any node.
    case ZAN_CMD_GET_SENSOR_ALARM_STATUS: answerVarValue(reply, request.payload[0], _state.alarmBits); return;
    case ZAN_CMD_GET_MUTING_TIME: ZANPayload_packMutingTime(&reply, &_state.muting); return;
    case ZAN_CMD_HEATMAP_READER_GET: reply.length = 0; return;
    case ZAN_CMD_RESET_NEXT:
        _state.resetNextArguments.push_back(request.payload[0]);
        std::memcpy(reply.payload, request.payload, 5);
        reply.length = 5;
        return;
    default: nack(request, reply, ZAN_NACK_COMMAND_FAILED); return;
    }
}

void SimulatedController::validationPicture(const ZANPacket &request, ZANPacket &reply)
{
    const u8 part = request.payload[0];
    ZANValidationStatus picture = _state.validation;
    // The status block comes from the live status, so the picture agrees with a plain status
    // reply. It is replaced in a copy, which leaves the stored validation data as it was.
    std::memcpy(picture.statusBlock, _state.status.statusBlock, sizeof picture.statusBlock);
    ++_state.validationReplies;
    if (_state.revision >= 33) {
        ZANPayload_packValidationStatus(&reply, &picture, part);
        return;
    }
    // Older controllers send a 16-bit distance word and an angle byte per field.
    const u32 first = part == 1 ? 4 : 0;
    // Part 0 covers the first four sensors and part 1 the remaining ones. Any other part number
    // starts at sensor 0 and runs through the last.
    const u32 end = part == 0 ? 4u : static_cast<u32>(ZAN_PAYLOAD_SENSORS);
    u32 offset = 0;
    for (u32 s = first; s < end; ++s) {
        for (const ZANLegacyTarget &t : picture.legacyTargets[s]) {
            ZANUtils_writeU16BE(t.distance, reply.payload + offset);
            reply.payload[offset + 2] = t.angle;
            offset += 3;
        }
    }
    // Alarm bitmap and status block follow the targets in the parts that reach the last sensor;
    // part 0 ends after its targets.
    if (part != 0) {
        std::memcpy(reply.payload + offset, picture.alarmBitmap, 4);
        std::memcpy(reply.payload + offset + 4, picture.statusBlock, ZAN_PAYLOAD_STATUS_BLOCK_SIZE);
        offset += 4 + ZAN_PAYLOAD_STATUS_BLOCK_SIZE;
    }
    reply.length = static_cast<u16>(offset);
}

void SimulatedController::alarmSnapshot(const ZANPacket &, ZANPacket &reply)
{
    if (_state.revision >= 33) {
        ZANPayload_packAlarmInfo(&reply, &_state.alarmInfo);
        return;
    }
    u8 *out = reply.payload;
    for (u32 s = 0; s < ZAN_PAYLOAD_SENSORS; ++s) {
        ZANUtils_writeU16BE(_state.alarmInfo.legacyTargets[s].distance, out + 3 * s);
        out[3 * s + 2] = _state.alarmInfo.legacyTargets[s].angle;
    }
    // Six sensors of three bytes fill bytes 0 to 17, the bitmap takes 18 to 21 and the
    // configuration index 22, which makes 23 bytes.
    std::memcpy(out + 18, _state.alarmInfo.alarmBitmap, 4);
    out[22] = _state.alarmInfo.dynamicConfigIndex;
    reply.length = 23;
}

// A start request marks the node and is echoed; reads for a node not marked are refused. Reading
// neither consumes detections nor moves a position, so repeated reads send the same list from its
// beginning, whichever started node asks.
void SimulatedController::rcsReader(const ZANPacket &request, ZANPacket &reply)
{
    const u8 node = request.payload[0];
    if (!sensorPresent(_state, node)) {
        nack(request, reply, ZAN_NACK_COMMAND_FAILED);
        return;
    }
    if (request.msgId == ZAN_CMD_RCS_READER_START) {
        _state.rcsStarted.insert(node);
        std::memcpy(reply.payload, request.payload, 6);
        reply.length = 6;
        return;
    }
    if (_state.rcsStarted.count(node) == 0) {
        nack(request, reply, ZAN_NACK_COMMAND_FAILED);
        return;
    }
    // Two header bytes come before entries of 11 bytes: a capacity of 64 has room for 5. The count
    // below is also held to 255 because it travels in one byte.
    const u32 room = (reply.capacity - 2u) / kRcsEntrySize;
    const u32 count = std::min<u32>({static_cast<u32>(_state.rcsDetections.size()), room, 255u});
    reply.payload[0] = node;
    reply.payload[1] = static_cast<u8>(count);
    for (u32 i = 0; i < count; ++i) {
        const SimRcsDetection &d = _state.rcsDetections[i];
        // Sequence (4 bytes), distance (2), azimuth (1) and raw RCS (4) add up to the entry size;
        // a changed field needs kRcsEntrySize changed with it.
        u8 *out = reply.payload + 2 + kRcsEntrySize * i;
        ZANUtils_writeU32BE(d.sequence, out);
        ZANUtils_writeU16BE(d.distance, out + 4);
        out[6] = d.azimuth;
        ZANUtils_writeU32BE(d.rawRcs, out + 7);
    }
    reply.length = static_cast<u16>(2 + kRcsEntrySize * count);
}

void SimulatedController::canStatistics(const ZANPacket &request, ZANPacket &reply)
{
    if (request.msgId == ZAN_CMD_RESET_CAN_STATISTICS) {
        _state.canStatistics.fill(0);
        reply.length = 0;
        return;
    }
    // The reply starts at the row asked for and carries as many whole rows as fit, up to the last.
    const u32 rows = _state.revision >= 25 ? 19 : 5;
    const u32 first = request.payload[0];
    if (first >= rows) {
        nack(request, reply, ZAN_NACK_INVALID_INPUT);
        return;
    }
    // A row is 12 words or 48 bytes. With a capacity of 256 five rows fit, but a request for row
    // 17 of 19 gets the two that are left.
    const u32 fit = reply.capacity / (4 * kStatisticsColumns);
    const u32 count = std::min(rows - first, fit);
    // The table is stored row after row, so row 2 begins at word 24.
    for (u32 i = 0; i < count * kStatisticsColumns; ++i) {
        ZANUtils_writeU32BE(_state.canStatistics[first * kStatisticsColumns + i], reply.payload + 4 * i);
    }
    reply.length = static_cast<u16>(4 * kStatisticsColumns * count);
}

// Setting the time just records the 64-bit value for tests to look at; the clock that is read back
// is a separate field and does not change.
void SimulatedController::clock(const ZANPacket &request, ZANPacket &reply)
{
    if (request.msgId == ZAN_CMD_SET_TIMESTAMP) {
        if (carried(request) < 8) {
            nack(request, reply, ZAN_NACK_INVALID_INPUT);
            return;
        }
        _state.lastSetTimestamp = ZANUtils_readU64BE(request.payload);
        reply.length = 0;
        return;
    }
    ZANUtils_writeU32BE(_state.clockSince2000, reply.payload);
    reply.length = 4;
}

} // namespace Corvane::Testing
