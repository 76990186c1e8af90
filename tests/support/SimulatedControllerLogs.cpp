// The simulated controller's logs: event and diagnostic blocks, the configuration history, the log
// parameters, clearing a log, and the sensors' internal debug information in chunks.
#include "SimulatedController.h"

#include "ZANCommandCodes.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <algorithm>
#include <cstring>

namespace Corvane::Testing {

namespace {

// Answers log requests from record vectors in the controller's state and lays the records out
// backwards within a block. Event, diagnostic and history blocks are stateless: the request names
// the block, and its position follows from the reply's capacity, so a host must keep the capacity
// constant while it walks a log. Sensor debug information works the other way, with a cursor per
// node that a start request rewinds and the following requests move on.
constexpr std::size_t kEventRecordSize = 8;
constexpr std::size_t kHistoryRecordSize = 64;
constexpr u8 kFormatEventLog = 0;
constexpr u8 kFormatDiagnosticLog = 2;

// Block `block` of a record log, as many whole records as the reply carries: the newest of the block at its
// end, the end record (or the tail) after the oldest.
void serveEventBlock(const std::vector<std::array<u8, 8>> &records, SimLogTail tail, u32 block, ZANPacket &reply)
{
    // A capacity of 60 bytes holds 7 records, so block 2 starts at record 14.
    const std::size_t perBlock = reply.capacity / kEventRecordSize;
    const std::size_t first = static_cast<std::size_t>(block) * perBlock;
    std::vector<std::array<u8, 8>> slots;
    for (std::size_t i = first; i < records.size() && slots.size() < perBlock; ++i) {
        slots.push_back(records[i]);
    }
    // A full block carries no tail. With 14 records and 7 per block, blocks 0 and 1 are full and
    // the end record stands alone in block 2.
    if (slots.size() < perBlock) {
        switch (tail) {
        case SimLogTail::EndRecord: slots.push_back({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}); break;
        // A partly filled block goes out short, and a block without records is an empty reply.
        case SimLogTail::EmptyBlocks:
            if (slots.empty()) {
                reply.length = 0;
                return;
            }
            break;
        case SimLogTail::ZeroRecords: slots.resize(perBlock, std::array<u8, 8>{}); break;
        }
    }
    // Filling from the back puts the first slot last: three slots land at offsets 16, 8 and 0.
    std::size_t offset = slots.size() * kEventRecordSize;
    for (const auto &slot : slots) {
        offset -= kEventRecordSize;
        std::memcpy(reply.payload + offset, slot.data(), kEventRecordSize);
    }
    reply.length = static_cast<u16>(slots.size() * kEventRecordSize);
}

// Block `block` of the history: the records in the order they are read go from the block's end to its start.
// A reply shorter than a record carries the part of the first record that fits, as a fixed-size frame would.
void serveHistoryBlock(const std::vector<std::array<u8, 64>> &records, u32 block, ZANPacket &reply)
{
    std::vector<std::array<u8, 64>> slots;
    std::array<u8, 64> endRecord{};
    // The end record is eight bytes of 0xFF followed by 56 zero bytes.
    std::fill_n(endRecord.begin(), 8, 0xFF);
    // At least one record per block, so that block numbers still step through the records when the
    // reply is shorter than one.
    const std::size_t perBlock = std::max<std::size_t>(reply.capacity / kHistoryRecordSize, 1);
    const std::size_t first = static_cast<std::size_t>(block) * perBlock;
    // The index equal to the record count stands for the end record. With 5 records and 2 per
    // block, block 2 holds record 4 and the end record, and block 3 has no slots.
    for (std::size_t i = first; i <= records.size() && slots.size() < perBlock; ++i) {
        slots.push_back(i < records.size() ? records[i] : endRecord);
    }
    // A block past the end sends the cut end record again here, where the whole-record path below
    // would send an empty reply.
    if (reply.capacity < kHistoryRecordSize) {
        const std::array<u8, 64> &cut = slots.empty() ? endRecord : slots.front();
        std::memcpy(reply.payload, cut.data(), reply.capacity);
        reply.length = reply.capacity;
        return;
    }
    std::size_t offset = slots.size() * kHistoryRecordSize;
    for (const auto &slot : slots) {
        offset -= kHistoryRecordSize;
        std::memcpy(reply.payload + offset, slot.data(), kHistoryRecordSize);
    }
    reply.length = static_cast<u16>(slots.size() * kHistoryRecordSize);
}

} // namespace

// The three start commands give the same stored time and keep no read position. The block commands
// depend on the number in the request alone, so blocks may be read again or in any order.
void SimulatedController::logCommand(const ZANPacket &request, ZANPacket &reply)
{
    switch (request.msgId) {
    case ZAN_CMD_GET_EVENT_LOG_START:
    case ZAN_CMD_GET_DIAGNOSTIC_LOG_START:
    case ZAN_CMD_GET_EVENT_CONFIGURATION_LOG_START:
        ZANUtils_writeU32BE(_state.eventLogTime, reply.payload);
        reply.length = 4;
        break;
    case ZAN_CMD_GET_NEXT_EVENT_LOG:
        serveEventBlock(_state.eventRecords, _state.eventTail, ZANUtils_readU32BE(request.payload), reply);
        break;
    case ZAN_CMD_GET_NEXT_EVENT_DIAGNISTIC_LOG:
        serveEventBlock(_state.diagnosticRecords, _state.diagnosticTail, ZANUtils_readU32BE(request.payload), reply);
        break;
    case ZAN_CMD_GET_NEXT_EVENT_CONFIGURATION_LOG:
        serveHistoryBlock(_state.historyRecords, ZANUtils_readU32BE(request.payload), reply);
        break;
    case ZAN_CMD_FORMAT_LOG: {
        ZANVarValue value{};
        ZANPayload_unpackVarValue(&request, &value);
        // The number is recorded before it is checked, so unknown log numbers show up here too;
        // they get status 1 and clear nothing.
        _state.formattedLogs.push_back(value.value);
        u8 status = 0;
        if (value.value == kFormatEventLog) {
            _state.eventRecords.clear();
        } else if (value.value == kFormatDiagnosticLog) {
            _state.diagnosticRecords.clear();
        } else {
            status = 1;
        }
        reply.payload[0] = status;
        reply.length = 1;
        break;
    }
    case ZAN_CMD_GET_LOG_PARAMETERS: {
        ZANVarRange range{};
        ZANPayload_unpackVarRange(&request, &range);
        // Both ends are inclusive: first 2 and last 4 fill value slots 0 to 2.
        if (range.last < range.first || range.last >= _state.logParameters.size()) {
            nack(request, reply, 2);
            return;
        }
        for (u32 i = range.first; i <= range.last; ++i) {
            range.values[i - range.first] = _state.logParameters[i];
        }
        ZANPayload_packVarRange(&reply, &range);
        break;
    }
    default: nack(request, reply, 5); break;
    }
}

void SimulatedController::sensorDebugCommand(const ZANPacket &request, ZANPacket &reply)
{
    const u8 node = request.payload[0];
    auto found = _state.sensorDebugInfo.find(node);
    if (found == _state.sensorDebugInfo.end()) {
        nack(request, reply, 4);
        return;
    }
    if (request.msgId == ZAN_CMD_JUP_INTERNAL_INFO_START) {
        _debugCursor[node] = 0;
        std::memcpy(reply.payload, request.payload, 6);
        reply.length = 6;
        return;
    }
    const std::vector<u8> &bytes = found->second;
    std::size_t &cursor = _debugCursor[node];
    // Three header bytes come before items of 6 bytes, and the item count must fit in one byte. A
    // capacity of 64 gives 10 items.
    const std::size_t fit = std::min<std::size_t>((reply.capacity - 3u) / 6u, 255u);
    // Limiting the cursor to the size keeps the unsigned subtraction from wrapping. The division
    // drops a tail shorter than one item.
    const std::size_t items = std::min(fit, (bytes.size() - std::min(cursor, bytes.size())) / 6u);
    reply.payload[0] = node;
    reply.payload[1] = static_cast<u8>(items);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(cursor), items * 6u, reply.payload + 3);
    cursor += items * 6u;
    // The last-chunk flag is set when no whole item remains: with 20 bytes and the cursor at 18,
    // 24 is greater than 20 and the flag is 1.
    reply.payload[2] = cursor + 6u > bytes.size() ? 1 : 0;
    reply.length = static_cast<u16>(3u + items * 6u);
}

} // namespace Corvane::Testing
