// Configuration commit: its payload, its reply and the delayed answer, a failed commit, and the defaults.
#include "ConfigurationTestFixture.h"

#include "ZANCommandCodes.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

TEST_P(ConfigurationTest, FailedCommitLeavesTheEarlierConfiguration)
{
    // Three refusals are queued so that a repeated commit meets one too; with a single one, the
    // next try could succeed.
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_COMMIT, SimDeviation::nack(4));
    }
    auto record = makeMaximalRecord(33);
    EXPECT_FALSE(manager.setSystemConfiguration(*record, nullptr, "pc"));
    EXPECT_TRUE(log.contains("Cannot commit variables"));
    expectUnchanged();
}

TEST_P(ConfigurationTestOverHttp, CommitReplyWithoutItsHashIsAFailedCommit)
{
    // One byte, then twenty: neither carries the whole value and hash.
    for (const std::size_t size : {std::size_t{1}, std::size_t{ZAN_PAYLOAD_COMMIT_SIZE - 1}}) {
        controller.deviate(ZAN_CMD_COMMIT, SimDeviation::ack(std::vector<u8>(size, 0)));
        // The marker text shows that a failed commit leaves the caller's string alone instead of
        // clearing it.
        std::string hash = "kept";
        EXPECT_FALSE(manager.commit("pc", 0, &hash)) << size;
        EXPECT_EQ(hash, "kept") << size;
        EXPECT_TRUE(log.contains("Commit reply too short: " + std::to_string(size) + " bytes")) << size;
    }
    // The short replies must not count as commits on the controller either, so its state and its
    // read-back are compared with the earlier configuration.
    expectUnchanged();
    // A whole reply still commits.
    std::string hash;
    EXPECT_TRUE(manager.commit("pc", 0, &hash));
    EXPECT_EQ(hash.size(), 24u);
}

TEST_P(ConfigurationTest, DelayedCommitAnswerIsPolledToItsEnd)
{
    controller.configure([](SimulatedController::State &s) { s.config.commitDelayPolls = 4; });
    // Salt 1 makes parameter 30 equal 256 + 30 + 1 = 287, which tells this record from the earlier
    // one.
    auto record = makeMaximalRecord(33, 1);
    std::string hash;
    ASSERT_TRUE(manager.setSystemConfiguration(*record, &hash, "pc"));
    const auto state = controller.state();
    EXPECT_EQ(state.config.commits, before.config.commits + 1);
    EXPECT_NE(state.config.hash, before.config.hash);
    EXPECT_EQ(state.parameters[30], 0x100u + 30 + 1);
    const auto ids = controller.requestIds();
    // Four polls find the answer still pending and the fifth brings it, hence 5 for a delay of 4.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ZAN_CMD_GET_DELAYED_RESPONSE), 5);
    auto read = std::make_unique<RawSystemConfiguration>();
    ASSERT_TRUE(manager.getSystemConfiguration(*read, 0));
    EXPECT_EQ(read->configHash, hash);
}

TEST_P(ConfigurationTest, CommitPayloadCarriesTimeNameAndFlag)
{
    // The name's slot is bytes 8 to 31: at most 23 bytes of text and a closing zero. Thirty
    // letters are therefore cut to 23, and the flag follows at byte 32.
    const std::string longName(30, 'N');
    ASSERT_TRUE(manager.commit(longName.c_str(), 5, nullptr));
    ZANPacket commit = controller.requests().back();
    ASSERT_EQ(commit.msgId, ZAN_CMD_COMMIT);
    // 8 bytes of time, 24 of name and 1 of flag make 33; the length is compared over HTTP, where
    // packets are not padded to a fixed size.
    if (link() == Link::Http) {
        EXPECT_EQ(commit.length, 33);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(commit.payload + 8)), std::string(23, 'N'));
    EXPECT_EQ(commit.payload[31], 0);
    EXPECT_EQ(commit.payload[32], 5);
    // The time is a 64-bit big-endian number, joined here from its two 32-bit halves.
    const u64 seconds =
        (static_cast<u64>(ZANUtils_readU32BE(commit.payload)) << 32) | ZANUtils_readU32BE(commit.payload + 4);
    // The bound lies in September 2020, so a zero time or swapped halves would fail.
    EXPECT_GT(seconds, 1600000000u);

    // A name cut inside a two-byte character leaves the whole character out.
    const std::string accented = std::string(22, 'a') + "\xC3\xA9" + "z";
    // The two-byte character would take bytes 23 and 24 of the text, one past the limit; half of
    // it would be invalid UTF-8.
    ASSERT_TRUE(manager.commit(accented.c_str(), 0, nullptr));
    commit = controller.requests().back();
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(commit.payload + 8)), std::string(22, 'a'));
    // A name that ends with a whole character right at the limit is kept whole.
    const std::string fitting = std::string(21, 'a') + "\xC3\xA9";
    // 21 + 2 = 23 bytes, exactly the limit.
    ASSERT_TRUE(manager.commit(fitting.c_str(), 0, nullptr));
    commit = controller.requests().back();
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(commit.payload + 8)), fitting);

    forget();
    // A null name is refused before a request goes out.
    EXPECT_FALSE(manager.commit(nullptr, 0, nullptr));
    EXPECT_TRUE(controller.requests().empty());
}

TEST_P(ConfigurationTest, DefaultsChangeWhatIsReadBack)
{
    // The defaults differ from the current state in parameter 30 and in having no fieldsets, so
    // both parts of the reset can be seen in the read-back.
    controller.configure([](SimulatedController::State &s) {
        s.config.defaultParameters = s.parameters;
        s.config.defaultParameters[30] = 4242;
        s.config.defaultFieldsets.clear();
    });
    ASSERT_TRUE(manager.setDefaultParams(0));
    ASSERT_TRUE(manager.setDefaultParamsDynamic());
    auto read = std::make_unique<RawSystemConfiguration>();
    ASSERT_TRUE(manager.getSystemConfiguration(*read, 0));
    EXPECT_EQ(read->params[30], 4242u);
    EXPECT_EQ(read->fieldSets[3][2][1].maxRangeCm, 0);
    EXPECT_NE(read->configHash, earlierHash);
    // Request 0 belongs to setDefaultParams, so index 1 is the dynamic one, which has the commit's
    // layout: name at byte 8, flag at byte 32.
    const ZANPacket dynamic = controller.requests()[1];
    ASSERT_EQ(dynamic.msgId, ZAN_CMD_SET_DEFAULT_PARAM_DYNAMIC);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(dynamic.payload + 8)), "first-start-wizard");
    EXPECT_EQ(dynamic.payload[32], 1);

    controller.configure([](SimulatedController::State &s) { s.sensors[0].variables[9] = 77; });
    u32 flag = 1;
    ASSERT_TRUE(manager.setDefaultSensor(1, 9, &flag));
    EXPECT_EQ(flag, 1u);
    // The reset removes the stored variable; a leftover entry with another value would still count
    // as 1.
    EXPECT_EQ(controller.state().sensors[0].variables.count(9), 0u);
}

} // namespace
