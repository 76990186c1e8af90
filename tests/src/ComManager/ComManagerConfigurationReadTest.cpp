// Configuration read: the streamed and the grouped read with their bounds, the field tables' form, and the
// configuration checksums and hash.
#include "ConfigurationTestFixture.h"

#include "ConfigStreamDecoder.h"
#include "RecordEquality.h"
#include "ZANCommandCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

// Checksum replies that stop short of the values asked for are failures, not zeros.
TEST_P(ConfigurationTestOverHttp, ShortChecksumRepliesAreFailures)
{
    u32 crcs[32] = {};
    u32 global = 0;
    controller.deviate(ZAN_CMD_GET_CONFIGURATION_CRC, SimDeviation::ack({0, 3, 0, 0, 0, 1, 0, 0, 0, 2}));
    EXPECT_FALSE(manager.getConfigurationCrc(0, 3, crcs, &global));
    controller.deviate(ZAN_CMD_GET_CONFIGURATION_CRC, SimDeviation::ack({32, 32}));
    EXPECT_FALSE(manager.getConfigurationCrc(32, 32, crcs, &global));
    EXPECT_TRUE(log.contains("Configuration CRC get NOT ok"));
    // Whole replies still read.
    ASSERT_TRUE(manager.getConfigurationCrc(0, 3, crcs, &global));
    EXPECT_EQ(crcs[3], controller.state().config.fieldsetCrcs[3]);
}

// A controller whose stream stalls (blocks without data and without the last flag) or never ends fails the read
// after a bounded number of blocks instead of keeping it going.
TEST_P(ConfigurationTest, StreamThatStallsOrNeverEndsFailsTheRead)
{
    struct Case {
        const char *name;
        int stallAfter;
        bool endless;
    };
    for (const Case &c : {Case{"stalled at once", 0, false}, Case{"stalled after three blocks", 3, false},
                          Case{"never ends", -1, true}}) {
        SCOPED_TRACE(c.name);
        controller.configure([&c](SimulatedController::State &s) {
            s.config.readStallAfterBlocks = c.stallAfter;
            s.config.readNeverEnds = c.endless;
        });
        forget();
        const auto start = clock.clock().now();
        auto read = std::make_unique<RawSystemConfiguration>();
        EXPECT_FALSE(manager.getSystemConfiguration(*read, 0));
        const std::size_t blocks = controller.requests(ZAN_CMD_GET_STREAMED_CONFIG).size();
        const auto texts = log.texts();
        const auto logged = [&texts](const std::string &prefix) {
            return std::any_of(texts.begin(), texts.end(),
                               [&prefix](const std::string &line) { return line.rfind(prefix, 0) == 0; });
        };
        // Never more blocks than the largest configuration needs in the smallest blocks.
        EXPECT_LE(blocks, (ConfigStreamDecoder::kMaxStreamBytes + 45) / 46 + 10);
        if (c.endless) {
            EXPECT_TRUE(logged("Configuration stream without end after "));
        } else if (link() == Link::Http) {
            EXPECT_EQ(blocks, static_cast<std::size_t>(c.stallAfter) + 10);
            EXPECT_TRUE(log.contains("Configuration stream stalled: 10 blocks in a row without data"));
        }
        // (Fixed-length packets always carry their 46 data bytes: there a stalled stream reads as zeros, which
        // the decoder refuses.)
        EXPECT_LT(clock.clock().now() - start, 60s);
    }
    controller.configure([](SimulatedController::State &s) {
        s.config.readStallAfterBlocks = -1;
        s.config.readNeverEnds = false;
    });
    expectUnchanged();
}

// Blocks announced as delayed: each delayed reply keeps its 180 s, so a block 170 s late and blocks that are all
// a little late are read whole; a controller that lets every delayed reply run out (ten sends of 180 s for each
// block) fails the read once its 10 minutes beyond what the sends earned are gone, rather than after half an hour
// for each block.
TEST_P(ConfigurationTest, DelayedBlocksKeepTheirTimeAndTheReadItsBound)
{
    const auto delay = [this](int polls, u32 pollMs, int blocks) {
        controller.configure([=](SimulatedController::State &s) {
            s.config.readDelayPolls = polls;
            s.config.readDelayPollMs = pollMs;
            s.config.readDelayedBlocks = blocks;
        });
        forget();
    };
    auto read = std::make_unique<RawSystemConfiguration>();
    delay(17, 10'000, 1);
    ASSERT_TRUE(manager.getSystemConfiguration(*read, 0));
    EXPECT_EQ(read->configHash, earlierHash);
    EXPECT_EQ(controller.requests(ZAN_CMD_GET_DELAYED_RESPONSE).size(), 18u);

    delay(2, 100, -1);
    read = std::make_unique<RawSystemConfiguration>();
    ASSERT_TRUE(manager.getSystemConfiguration(*read, 0));
    EXPECT_EQ(read->configHash, earlierHash);
    EXPECT_EQ(controller.requests(ZAN_CMD_GET_DELAYED_RESPONSE).size(),
              3 * controller.requests(ZAN_CMD_GET_STREAMED_CONFIG).size());

    delay(1'000'000, 5'000, -1);
    const auto start = clock.clock().now();
    EXPECT_FALSE(manager.getSystemConfiguration(*read, 0));
    const auto waited = clock.clock().now() - start;
    EXPECT_GE(waited, 600s);
    // Each send earned its one try and the pause before the next: 1.6 s over the bridge, 20.5 s over HTTP,
    // where a try may take the link's whole time; the last delayed poll may end one poll late.
    const std::size_t sends = controller.requests(ZAN_CMD_GET_STREAMED_CONFIG).size();
    EXPECT_LE(sends, 10u);
    const auto earned = sends * (link() == Link::Http ? 20'500ms : 1'620ms);
    EXPECT_LE(waited, 600s + earned + 5s);
    EXPECT_TRUE(log.contains("Configuration not read within " +
                             std::to_string(std::chrono::ceil<std::chrono::seconds>(600s + earned - 500ms).count()) +
                             " s"));

    delay(-1, 0, -1);
    expectUnchanged();
}

TEST_P(GroupedConfiguration, ReadRefusesCountsTheRecordCannotHold)
{
    for (const auto &[n, m] : {std::pair<u32, u32>{7, 1}, {1, 33}}) {
        controller.configure([n = n, m = m](SimulatedController::State &s) {
            s.parameters[16] = n;
            s.parameters[17] = m;
        });
        forget();
        auto read = std::make_unique<RawSystemConfiguration>();
        EXPECT_FALSE(manager.getSystemConfiguration(*read, 0)) << n << " " << m;
        EXPECT_FALSE(anyRequest(ZAN_CMD_GET_CONFIGURATION_CRC));
        EXPECT_FALSE(anyRequest(ZAN_CMD_GET_SENSOR_FIELD_V0));
    }
}

// The largest grouped read over the bridge after a grouped write in the session (one variable per request, 32
// field sets of 6 sensors) on a link that loses the first reply of every request: each request needs its second
// try, and the read runs well past 10 minutes; it completes whole. A controller that then stops answering still
// ends the read after the tries of its first request.
TEST_P(GroupedConfigurationOverCp2130, LargestReadWithSecondTriesCompletes)
{
    auto written = makeGroupedRecord(GetParam().revision);
    std::string hash;
    ASSERT_TRUE(manager.setSystemConfiguration(*written, &hash, "bench-pc"));
    // A try is sent again byte for byte (same sequence number): only those are answered.
    auto previous = std::make_shared<std::vector<u8>>();
    bridge->setResponder([this, previous](const std::vector<u8> &written) {
        const bool again = written == *previous;
        *previous = written;
        return again ? controller.answerEncoded(written) : std::vector<u8>{};
    });
    forget();
    auto read = std::make_unique<RawSystemConfiguration>();
    auto start = clock.clock().now();
    ASSERT_TRUE(manager.getSystemConfiguration(*read, 0));
    const auto spent = clock.clock().now() - start;
    // From revision 29 the most requests: 981 here.
    if (GetParam().revision >= 29) {
        EXPECT_GT(controller.requests().size(), 900u);
        EXPECT_GT(spent, 10min);
    }
    EXPECT_TRUE(sameFieldSets(*read, *written));
    EXPECT_EQ(read->configHash, hash);
    EXPECT_EQ(read->params[30], written->params[30]);

    controller.configure([](SimulatedController::State &s) { s.silent = true; });
    start = clock.clock().now();
    EXPECT_FALSE(manager.getSystemConfiguration(*read, 0));
    EXPECT_LE(clock.clock().now() - start, 30s);
    EXPECT_FALSE(log.contains("Configuration not read within"));
}

class GroupedFieldConversion : public ::testing::Test, public ComManagerFixture {};

TEST_F(GroupedFieldConversion, TableRecordsBecomeChainedRanges)
{
    // A field of 1505 mm after one whose far edge is 300 cm spans 300 to 450 cm; other families take the
    // fixed angles of their width flag and the neutral gain, and fields 2 and 3 close at field 1's far edge.
    setRevision(27);
    controller.configure([](SimulatedController::State &s) {
        s.parameters[16] = 1;
        s.parameters[17] = 1;
        s.parameters[202] = 0;
        s.config.fieldsets[{0, 0}].table = std::array<ZANFieldV0, 4>{
            ZANFieldV0{1, 1, 10, 3000, 0, 1500, 0, 0, 0}, ZANFieldV0{0, 0, 20, 1505, 1, 1800, -40, 50, 0},
            ZANFieldV0{1, 1, 30, 700, 0, 2000, 0, 0, 0}, ZANFieldV0{}};
    });
    ASSERT_TRUE(connectAndLogin(Link::Http));
    auto read = std::make_unique<RawSystemConfiguration>();
    ASSERT_TRUE(manager.getSystemConfiguration(*read, 0));
    const RawFieldRecord(&f)[kRawFieldsPerSensor] = read->fieldSets[0][0];
    EXPECT_EQ(f[0].minRangeCm, 0);
    EXPECT_EQ(f[0].maxRangeCm, 300);
    EXPECT_EQ(f[0].leftStart, -25);
    EXPECT_EQ(f[0].RCSGain, 2000);
    EXPECT_EQ(f[1].minRangeCm, 300);
    EXPECT_EQ(f[1].maxRangeCm, 450);
    EXPECT_EQ(f[1].leftStart, -55);
    EXPECT_EQ(f[1].rightEnd, 55);
    EXPECT_EQ(f[1].isUsed, 1);
    EXPECT_EQ(f[1].RCSGain, 2000);
    EXPECT_EQ(f[2].isUsed, 0);
    EXPECT_EQ(f[2].restartTimeout, 0);
    EXPECT_EQ(f[3].minRangeCm, 450);
    EXPECT_EQ(f[3].maxRangeCm, 450);
}

TEST(ConfigurationBase64, EncodesWithPaddingAndRespectsCapacity)
{
    char out[16] = {};
    EXPECT_EQ(ComManager::encodeBase64(reinterpret_cast<const u8 *>("abc"), 3, out, sizeof out), 4u);
    EXPECT_EQ(std::string(out, 4), "YWJj");
    EXPECT_EQ(ComManager::encodeBase64(reinterpret_cast<const u8 *>("ab"), 2, out, sizeof out), 4u);
    EXPECT_EQ(std::string(out, 4), "YWI=");
    EXPECT_EQ(ComManager::encodeBase64(reinterpret_cast<const u8 *>("a"), 1, out, sizeof out), 4u);
    EXPECT_EQ(std::string(out, 4), "YQ==");
    EXPECT_EQ(ComManager::encodeBase64(reinterpret_cast<const u8 *>("abc"), 3, out, 3), 0u);
    EXPECT_EQ(ComManager::encodeBase64(reinterpret_cast<const u8 *>("abc"), 0, out, sizeof out), 0u);
}

} // namespace
