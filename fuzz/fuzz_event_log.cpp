// Feeds arbitrary device bytes to the event and diagnostic block scans, then writes every decoded record as a
// report line and the statistics tables from the same bytes. Also checks that re-encoding the decoded records
// gives blocks that decode to the same records.
#include "EventLogBlocks.h"
#include "ZanLog.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    const bool timeSync = (flags & 1) != 0;
    const std::uint32_t maxRecords = 1 + data[1];
    data += 2;
    size -= 2;

    ZanLog log;
    log.init("NID", 1000, timeSync, (flags & 2) != 0 ? "JX00" : "WW00");
    log.resetRecordCount();
    // Blocks of varying length: each starts with its length byte.
    std::size_t pos = 0;
    bool done = false;
    while (!done && pos < size) {
        const std::size_t length = std::min<std::size_t>(data[pos], size - pos - 1);
        done = log.parseEventBlock(data + pos + 1, static_cast<std::uint16_t>(length), maxRecords);
        pos += 1 + length;
    }
    log.fillAbsoluteTimes();
    log.resetRecordCount();
    log.parseDiagnosticBlock(data, static_cast<std::uint16_t>(std::min<std::size_t>(size, 0xFFFF)), 1000);

    if (log.getEvents().size() > maxRecords || log.getDiagnostics().size() > 1000) {
        std::abort();
    }

    // Round trip: records without the all-0x00 / all-0xFF forms come back unchanged.
    std::vector<EventLogRecord> plain = log.getDiagnostics();
    for (EventLogRecord &r : plain) {
        r.absTime = 0;
    }
    const std::vector<std::uint8_t> block = Testing::encodeEventBlock(plain);
    ZanLog again;
    again.init("", 0, false, "");
    const bool complete = again.parseDiagnosticBlock(block.data(), static_cast<std::uint16_t>(block.size()), 1000);
    if (again.getDiagnostics() != plain || (complete && plain.size() != 1000)) {
        std::abort();
    }

    log.clearReport();
    for (const auto *records : {&log.getEvents(), &log.getDiagnostics()}) {
        for (const EventLogRecord &r : *records) {
            log.selectRecord(r);
            log.writeEventLine();
        }
    }
    std::vector<std::uint32_t> words(ZanLog::kStatisticsWordCount);
    std::memcpy(words.data(), data, std::min(size, words.size() * sizeof(std::uint32_t)));
    log.writeStatistics(words, 19);
    log.writeSensorStatistics(static_cast<std::int8_t>(flags), std::span(words).first(24));
    if (log.getReportText().empty()) {
        std::abort();
    }
    return 0;
}
