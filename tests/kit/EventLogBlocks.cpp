/*
 * Builds log records and packs them into byte blocks, so that a test can compare what a reader
 * decodes with what went in. Records travel newest first between the functions, while inside a
 * block they lie the other way round.
 */
#include "EventLogBlocks.h"

#include "ZANUtils.h"

#include <algorithm>
#include <iterator>

namespace Corvane::Testing {

namespace {
constexpr std::size_t kRecordSize = 8;
} // namespace

std::vector<std::uint8_t> encodeEventBlock(const std::vector<EventLogRecord> &newestFirst)
{
    std::vector<std::uint8_t> block(newestFirst.size() * kRecordSize);
    // Filling runs from the end backwards: three records make 24 bytes, the newest at offset 16,
    // the oldest at 0. No records give an empty block.
    std::size_t offset = block.size();
    for (const EventLogRecord &r : newestFirst) {
        offset -= kRecordSize;
        ZANUtils_writeU32BE(r.relTime, &block[offset]);
        block[offset + 4] = r.source;
        block[offset + 5] = r.code;
        ZANUtils_writeU16BE(r.param, &block[offset + 6]);
    }
    return block;
}

std::vector<EventLogRecord> makeEventRecords(std::size_t count, std::uint32_t newestTime, std::uint32_t seed)
{
    // Events with and without a sensor, a field and a parameter, and a few status codes.
    static constexpr std::uint8_t kCodes[] = {31, 32, 33, 43, 51, 0x88, 3, 46, 35, 44, 45, 30};
    std::vector<EventLogRecord> records;
    records.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        EventLogRecord r;
        // The step back is capped at newestTime, so times stop at 0 instead of wrapping: a
        // newestTime of 2 gives 2, 1, 0, 0.
        r.relTime = newestTime - static_cast<std::uint32_t>(std::min<std::size_t>(n, newestTime));
        r.source = static_cast<std::uint8_t>((n * 7 + seed) % 0x80);
        r.code = kCodes[(n + seed) % std::size(kCodes)];
        r.param = static_cast<std::uint16_t>(n * 37 + seed);
        records.push_back(r);
    }
    return records;
}

std::vector<std::vector<std::uint8_t>> encodeEventBlocks(const std::vector<EventLogRecord> &newestFirst,
                                                         std::size_t recordsPerBlock)
{
    std::vector<std::vector<std::uint8_t>> blocks;
    // A step of 0 would keep the loop below from ever advancing.
    if (recordsPerBlock == 0) {
        return blocks;
    }
    for (std::size_t first = 0; first < newestFirst.size(); first += recordsPerBlock) {
        // The last block may be short: five records by two give blocks of 2, 2 and 1, the single
        // one holding the oldest.
        const std::size_t last = std::min(first + recordsPerBlock, newestFirst.size());
        blocks.push_back(encodeEventBlock({newestFirst.begin() + static_cast<std::ptrdiff_t>(first),
                                           newestFirst.begin() + static_cast<std::ptrdiff_t>(last)}));
    }
    return blocks;
}

} // namespace Corvane::Testing
