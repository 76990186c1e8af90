// CAN statistics by link and revision, and the controller's clock.
#include "SensorsTestFixture.h"

#include "ZANCommandCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

TEST_P(SensorsTest, CanStatisticsByLinkAndRevision)
{
    // Counter i holds 1000 + i, so a row stored at the wrong offset shows up as a wrong number.
    controller.configure([](SimulatedController::State &s) {
        for (u32 i = 0; i < s.canStatistics.size(); ++i) {
            s.canStatistics[i] = 1000 + i;
        }
    });
    std::vector<u32> table(19 * 12, 0);
    ASSERT_TRUE(manager.getCanStatistics(table.data()));
    // HTTP brings the whole table in one reply; the bridge asks row by row, so its last request
    // names row 18 as both first and last.
    EXPECT_EQ(controller.requests().size(), http() ? 1u : 19u);
    EXPECT_EQ(sentPayload(6), http() ? (std::vector<u8>{0, 0, 0, 0, 0, 0}) : (std::vector<u8>{18, 18, 0, 0, 0, 0}));
    for (u32 i = 0; i < table.size(); ++i) {
        ASSERT_EQ(table[i], 1000 + i) << i;
    }

    forget();
    EXPECT_TRUE(manager.getCanStatisticsNodes(3, 3, table.data()));
    EXPECT_EQ(controller.requests().size(), 1u);

    ASSERT_TRUE(manager.resetCanStatistics());
    EXPECT_TRUE(log.contains("Reset ok"));
    // The first counter was 1000 before the reset, so a zero here shows that the reset reached the
    // controller.
    ASSERT_TRUE(manager.getCanStatisticsNodes(0, 1, table.data()));
    EXPECT_EQ(table[0], 0u);

    // A reply without every row asked for fails and leaves the later rows alone.
    std::fill(table.begin(), table.end(), 7u);
    if (http()) {
        // Twenty bytes hold five counters, far short of the 19 * 12 asked for, and the 7 from the
        // fill must survive.
        controller.deviate(ZAN_CMD_GET_CAN_STATISTICS, SimDeviation::ack(std::vector<u8>(20, 0)));
        EXPECT_FALSE(manager.getCanStatistics(table.data()));
        EXPECT_EQ(table[0], 7u);
    }
    forget();
    deviateAll(ZAN_CMD_GET_CAN_STATISTICS, SimDeviation::nack(4));
    EXPECT_FALSE(manager.getCanStatistics(table.data()));
    // The three requests are the tries of one exchange; a further row would add more.
    EXPECT_EQ(controller.requests().size(), 3u) << "no row after the failed one";
    deviateAll(ZAN_CMD_RESET_CAN_STATISTICS, SimDeviation::nack(4));
    EXPECT_FALSE(manager.resetCanStatistics());
    EXPECT_TRUE(log.contains("Reset NOT ok"));
}

TEST_P(SensorsTest, OlderControllersHaveFiveStatisticsRows)
{
    // The session is opened again so that the login meets the older revision.
    manager.disconnect();
    setRevision(24);
    ASSERT_TRUE(connectAndLogin());
    forget();
    std::vector<u32> table(19 * 12, 0);
    ASSERT_TRUE(manager.getCanStatistics(table.data()));
    EXPECT_EQ(controller.requests().size(), http() ? 1u : 5u);
}

TEST_P(SensorsTest, ClockIsWrittenSince1970AndReadSince2000)
{
    const u64 before = static_cast<u64>(std::time(nullptr));
    ASSERT_TRUE(manager.setTimestamp());
    EXPECT_EQ(controller.requests().back().length, http() ? 8 : 48);
    const u64 written = controller.state().lastSetTimestamp;
    // The host's clock may tick between the two readings, hence a window of 5 seconds instead of
    // equality.
    EXPECT_GE(written, before);
    EXPECT_LE(written, before + 5);

    char text[20] = {};
    u64 seconds = 1;
    ASSERT_TRUE(manager.getTimestamp(text, &seconds));
    // 946684800 is 2000-01-01 00:00:00 UTC in Unix time, the offset between the two epochs.
    EXPECT_EQ(seconds, 946684800u);
    const std::time_t t = 946684800;
    std::tm local{};
    // The text is in local time, so the expected string is computed for the machine's zone rather
    // than written out.
    localtime_r(&t, &local);
    char expected[20] = {};
    std::strftime(expected, sizeof expected, "%Y/%m/%d %H:%M:%S", &local);
    EXPECT_STREQ(text, expected);
    EXPECT_TRUE(log.contains(std::string("RTC on the device is ") + expected));

    if (http()) {
        // Three bytes are too few for the time value; the bridge's fixed-length packets cannot
        // come up short like this.
        deviateAll(ZAN_CMD_GET_TIMESTAMP, SimDeviation::ack({0, 0, 1}));
        EXPECT_FALSE(manager.getTimestamp(text, &seconds));
    }
    deviateAll(ZAN_CMD_SET_TIMESTAMP, SimDeviation::nack(4));
    EXPECT_FALSE(manager.setTimestamp());
}

} // namespace
