// Event and diagnostic log blocks as the controller sends them, the encoder beside ZanLog's block scans.
#pragma once

#include "EventLogRecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Corvane::Testing {

// One block of 8-byte records: relative time (32 bits), source, code and parameter (16 bits), big-endian. The
// records are given newest first; the newest lies at the end of the block. The absolute time does not travel.
std::vector<std::uint8_t> encodeEventBlock(const std::vector<EventLogRecord> &newestFirst);

// `count` varied records, newest first, from relative time `newestTime` down; the same seed gives the same records.
std::vector<EventLogRecord> makeEventRecords(std::size_t count, std::uint32_t newestTime, std::uint32_t seed);

// The records cut into blocks of `recordsPerBlock`, newest block first, as the controller hands them out.
std::vector<std::vector<std::uint8_t>> encodeEventBlocks(const std::vector<EventLogRecord> &newestFirst,
                                                         std::size_t recordsPerBlock);

} // namespace Corvane::Testing
