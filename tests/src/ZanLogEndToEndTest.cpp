// The event log from blocks to a verified report file, and the time zones every event-log test runs in.
#include "ZanLogTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing::ZanLogTests;
namespace fs = std::filesystem;

// UTC, and a zone with a half-hour offset and summer time that needs no zone database.
INSTANTIATE_TEST_SUITE_P(Zones, ZanLogTest, ::testing::Values("UTC", "ACST-9:30ACDT,M10.1.0,M4.1.0/3"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // The suffix of a test name may hold letters, digits and underscores,
                             // so a zone string with commas, dots and a colon can't serve as its
                             // own name.
                             return std::string(info.index == 0 ? "Utc" : "HalfHourWithSummerTime");
                         });

TEST_P(ZanLogTest, FullSizeLogDecodedWrittenAndVerified)
{
    ZanLog log;
    log.init("SN-1", 5000, true, "KF00");
    log.resetRecordCount();
    std::vector<EventLogRecord> events;
    for (std::uint32_t i = 0; i < 3600; ++i) {
        const std::uint8_t codes[] = {31, 32, 33, 43, 51, 0x88, 3, 46, 35};
        // Times fall from 4000 to 401, newest first, as the blocks expect. The parameter wraps at
        // 16 bits: record 3599 gives 3599 * 37 = 133163, stored as 2091.
        events.push_back(rec(4000 - i, static_cast<std::uint8_t>(i % 0x80), codes[i % std::size(codes)],
                             static_cast<std::uint16_t>(i * 37)));
    }
    std::vector<EventLogRecord> diagnostics(events.begin(), events.begin() + 1200);

    // Blocks of 100 records, newest block first.
    int blocks = 0;
    bool done = false;
    // The increment runs before done is tested, so the block that ends the scan is counted too: 35
    // blocks of 100 make the 3500 events expected below, and the last 100 records are not offered.
    for (std::size_t first = 0; !done && first < events.size(); first += 100, ++blocks) {
        done = scanEvents(log, encodeBlock({events.begin() + first, events.begin() + first + 100}));
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(blocks, 35);
    log.fillAbsoluteTimes();
    log.resetRecordCount();
    done = false;
    for (std::size_t first = 0; !done && first < diagnostics.size(); first += 100) {
        const auto block = encodeBlock({diagnostics.begin() + first, diagnostics.begin() + first + 100});
        done = log.parseDiagnosticBlock(block.data(), static_cast<std::uint16_t>(block.size()), 1000);
    }
    EXPECT_TRUE(done);
    // The lists are checked before the report is written, because writeReport leaves both empty.
    // The last event kept is index 3499, with time 4000 - 3499 = 501.
    ASSERT_EQ(log.getEvents().size(), 3500u);
    ASSERT_EQ(log.getDiagnostics().size(), 1000u);
    EXPECT_EQ(log.getEvents()[3499].relTime, events[3499].relTime);
    EXPECT_EQ(log.getDiagnostics()[999].param, diagnostics[999].param);

    std::vector<std::uint32_t> statistics(ZanLog::kStatisticsWordCount, 3);
    // Four words for each of the six sensors.
    std::vector<std::uint32_t> sensorWords(24, 0x12345);
    const fs::path path = _dir / "eventLog.txt";
    ASSERT_EQ(log.writeReport(path.string(), 6, sensorWords, statistics, 19, {}, "h", 0, {}, {}), 0);
    const std::string file = readFile(path);
    // The label "Auth Code: " takes 11 characters, and the 64 hex digits of the code follow it.
    EXPECT_EQ(file.substr(11, 64), referenceHmac(bodyOf(file)));
    EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), 0);
    const auto lines = std::count(file.begin(), file.end(), '\n');
    EXPECT_GT(lines, 4500);
}

} // namespace
