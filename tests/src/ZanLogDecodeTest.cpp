// Event-log blocks as records: the scan of a block, the end marker, the record bound and the rebuilt clock.
#include "ZanLogTestFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing::ZanLogTests;

std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST_P(ZanLogTest, BlockScanSlots)
{
    ZanLog log;
    log.init("1", 0, false, "WW00");

    // 20 bytes: two whole slots, the last 4 bytes ignored; the newest record (at the end) comes first.
    std::vector<std::uint8_t> block = encodeBlock({rec(2, 1, 33, 1), rec(1, 0, 30, 7)});
    block.insert(block.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_FALSE(scanEvents(log, block));
    ASSERT_EQ(log.getEvents().size(), 2u);
    EXPECT_EQ(log.getEvents()[0], rec(2, 1, 33, 1));
    EXPECT_EQ(log.getEvents()[1], rec(1, 0, 30, 7));
    EXPECT_EQ(log.getRecordCount(), 2u);

    // All-zero slots are skipped; a short block has no slot.
    EXPECT_FALSE(scanEvents(log, std::vector<std::uint8_t>(24, 0x00)));
    EXPECT_FALSE(scanEvents(log, std::vector<std::uint8_t>(7, 0x11)));
    EXPECT_FALSE(log.parseEventBlock(nullptr, 64, 3500));
    EXPECT_EQ(log.getEvents().size(), 2u);

    // An end marker in the last slot ends the log at once; the count keeps the records taken.
    std::vector<std::uint8_t> ended = encodeBlock({rec(9, 0, 35, 1)});
    ended.insert(ended.end(), 8, 0xFF);
    EXPECT_TRUE(scanEvents(log, ended));
    EXPECT_EQ(log.getEvents().size(), 2u);
    EXPECT_EQ(log.getRecordCount(), 2u);

    // Records newer than the end marker in the same block are taken first, and counted.
    log.resetRecordCount();
    std::vector<std::uint8_t> tail(8, 0xFF);
    const auto newer = encodeBlock({rec(21, 0, 35, 2), rec(20, 0, 35, 1)});
    tail.insert(tail.end(), newer.begin(), newer.end());
    EXPECT_TRUE(scanEvents(log, tail));
    ASSERT_EQ(log.getEvents().size(), 4u);
    EXPECT_EQ(log.getEvents()[2], rec(21, 0, 35, 2));
    EXPECT_EQ(log.getRecordCount(), 2u);

    // The diagnostic scan fills its own list.
    log.resetRecordCount();
    EXPECT_FALSE(log.parseDiagnosticBlock(block.data(), 16, 1000));
    EXPECT_EQ(log.getDiagnostics().size(), 2u);
    EXPECT_EQ(log.getEvents().size(), 4u);
}

TEST_P(ZanLogTest, BlockScanStopsAtMaxRecords)
{
    ZanLog log;
    log.init("1", 0, false, "WW00");
    log.resetRecordCount();
    std::vector<EventLogRecord> records;
    for (std::uint32_t i = 0; i < 600; ++i) {
        records.push_back(rec(1000 - i, 0, 35, static_cast<std::uint16_t>(i)));
    }
    const auto block = encodeBlock(records);
    int blocks = 0;
    bool done = false;
    while (!done && blocks < 10) {
        done = scanEvents(log, block, 3500);
        ++blocks;
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(blocks, 6);
    EXPECT_EQ(log.getEvents().size(), 3500u);
    EXPECT_EQ(log.getRecordCount(), 0u);
}

TEST_P(ZanLogTest, ClockRebuildAcrossBootCycles)
{
    ZanLog log;
    const std::int64_t before = nowSeconds();
    log.init("1", 1000, true, "WW00");
    const std::int64_t after = nowSeconds();

    // Newest first: running cycle, its boot, an older cycle with a clock setting (low half first), its boot,
    // and a still older cycle without one.
    const auto block = encodeBlock({
        rec(400, 0, 33, 1),
        rec(5, 0, 30, 9),
        rec(900, 0, 35, 2),
        rec(800, 0, 39, 0x5678),
        rec(700, 0, 38, 0x1234),
        rec(600, 0, 35, 1),
        rec(2, 0, 30, 8),
        rec(50, 0, 35, 0),
    });
    EXPECT_FALSE(scanEvents(log, block));
    const auto &e = log.getEvents();
    ASSERT_EQ(e.size(), 8u);
    const std::int64_t t0 = static_cast<std::int64_t>(e[0].absTime) + 946684800 + 600;
    EXPECT_GE(t0, before);
    EXPECT_LE(t0, after);
    EXPECT_EQ(e[1].absTime, e[0].absTime - 395); // the boot record keeps its time
    EXPECT_EQ(e[2].absTime, 0u);
    EXPECT_EQ(e[3].absTime, 0u);                 // one half only
    EXPECT_EQ(e[4].absTime, 700u + 0x12345678u); // completes the offset
    EXPECT_EQ(e[5].absTime, 600u + 0x12345678u);
    EXPECT_EQ(e[6].absTime, 2u + 0x12345678u);
    EXPECT_EQ(e[7].absTime, 0u);

    // The second pass dates what follows the clock setting within its cycle.
    log.fillAbsoluteTimes();
    EXPECT_EQ(e[7].absTime, 0u);
    EXPECT_EQ(e[3].absTime, 800u + 0x12345678u);
    EXPECT_EQ(e[2].absTime, 900u + 0x12345678u);
    EXPECT_EQ(e[0].absTime + 600, e[1].absTime + 995);
}

TEST_P(ZanLogTest, ClockSettingCancelledBySystemConfiguration)
{
    ZanLog log;
    log.init("1", 0, true, "WW00");
    const auto block = encodeBlock(
        {rec(10, 0, 30, 1), rec(9, 0, 38, 0x0001), rec(8, 0, 37, 4), rec(7, 0, 39, 0x0002), rec(6, 0, 35, 1)});
    scanEvents(log, block);
    for (std::size_t i = 1; i < log.getEvents().size(); ++i) {
        EXPECT_EQ(log.getEvents()[i].absTime, 0u) << i;
    }
    EXPECT_EQ(log.getClockOffset(), 0x00010002u); // the bits already seen stay
    EXPECT_EQ(log.getClockState(), 0x0Fu);
}

TEST_P(ZanLogTest, NoTimeSyncKeepsTimesUnknownUntilSecondPass)
{
    ZanLog log;
    log.init("1", 1000, false, "WW00");
    scanEvents(log, encodeBlock({rec(400, 0, 33, 1), rec(300, 0, 38, 1), rec(200, 0, 39, 1)}));
    for (const auto &r : log.getEvents()) {
        EXPECT_EQ(r.absTime, 0u);
    }
    log.fillAbsoluteTimes();
    EXPECT_NE(log.getEvents()[0].absTime, 0u);

    // ... but the lines show relative times only.
    log.clearReport();
    EXPECT_NE(line(log, log.getEvents()[0]).find("\tRel. "), std::string::npos);
}

TEST_P(ZanLogTest, MockRecordsTakenUnchanged)
{
    ZanLog log;
    log.init("1", 0, true, "WW00");
    const std::uint32_t offset = log.getClockOffset();
    EXPECT_TRUE(log.addEventRecord(rec(100, 0, 33, 1, 0)));
    EXPECT_TRUE(log.addEventRecord(rec(90, 0, 35, 1, 12345)));
    EXPECT_TRUE(log.addEventRecord(rec(50, 0, 30, 2)));
    EXPECT_TRUE(log.addEventRecord(rec(40, 0, 35, 3)));
    EXPECT_EQ(log.getEvents()[1], rec(90, 0, 35, 1, 12345));
    log.fillAbsoluteTimes();
    const auto &e = log.getEvents();
    EXPECT_EQ(e[3].absTime, 40u + offset); // the offset of init dates records until a boot record
    EXPECT_EQ(e[2].absTime, 0u);
    EXPECT_EQ(e[1].absTime, 12345u);
    EXPECT_EQ(e[0].absTime, 100u + 12345u - 90u);

    ZanLog fresh;
    fresh.init("1", 0, true, "WW00");
    fresh.addEventRecord(rec(100, 0, 33, 1));
    fresh.fillAbsoluteTimes();
    EXPECT_EQ(fresh.getEvents()[0].absTime, 100u + fresh.getClockOffset());
}

} // namespace
