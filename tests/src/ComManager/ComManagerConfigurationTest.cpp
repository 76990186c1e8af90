/*
 * Drives ComManager against a simulated controller, over HTTP and over the CP2130 bridge, and
 * checks that a configuration is written, committed and read back equal, or that a failed write
 * leaves the earlier one in place. The record makers build full configurations in the form each
 * revision gives back, so a round trip can be compared exactly. The fixtures set the revision
 * before the login, since the session's form of transfer follows from it, and then call forget()
 * so that later request counts start at zero. Tests inject faults through the simulator's state
 * and compare snapshots of it; a lasting fault has to be lifted before a read-back.
 */
#include "ComManagerFixture.h"

#include "ConfigurationParams.h"
#include "CommitHiddenParams.h"
#include "ConfigStreamDecoder.h"
#include "InterruptRequest.h"
#include "ParserAndFormatters.h"
#include "RecordEquality.h"
#include "ScopedSessionRecord.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <Poco/Format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

// These are the largest counts a record holds: the tests below expect 7 sensors or 33 fieldsets to
// be refused.
constexpr u32 kSensors = 6;
constexpr u32 kFieldsets = 32;

// The field type every sensor's items carry at a revision (sensor family 2, JUP).
u8 fieldTypeFor(u32 revision, u32 sensor)
{
    // From revision 34 even sensor indexes get type 4 and odd ones type 5, so a single record
    // covers both types.
    if (revision >= 34) {
        return sensor % 2 == 0 ? ZANP_FIELD_TYPE_4 : ZANP_FIELD_TYPE_5;
    }
    // Revisions 32 and 33 use type 3, older ones type 2.
    return revision >= 32 ? ZANP_FIELD_TYPE_3 : ZANP_FIELD_TYPE_2;
}

// One field in the form the controller gives back for its type, so a round trip must reproduce it exactly.
RawFieldRecord makeField(u8 type, u32 j, u32 s, u32 i, u16 previousEnd)
{
    // The record starts zeroed, so whatever the given type does not carry stays zero and compares
    // equal after the round trip.
    RawFieldRecord f{};
    // The values depend on configuration, sensor and field, so data that lands at a wrong index is
    // likely to differ. For j = 3, i = 2 the timeout is 100 * 3 + 3 = 303 and the gain 2000 + 30 +
    // 2 = 2032.
    f.workingMode = static_cast<u8>((j + s + i) % 2);
    f.restartTimeout = static_cast<u16>(100 * (i + 1) + j);
    f.staticObjDetEnable = static_cast<u8>((s + i) % 2);
    f.RCSGain = static_cast<u16>(2000 + 10 * j + i);
    if (type == ZANP_FIELD_TYPE_4 || type == ZANP_FIELD_TYPE_5) {
        f.fovShapeType = type == ZANP_FIELD_TYPE_5 ? 1 : 0;
        // Types 4 and 5 carry both edges of a range, so fields may overlap and previousEnd is not
        // used. For j = 31 and s = 1, field 1 spans 41 to 102 while field 2 already starts at 81.
        f.minRangeCm = static_cast<u16>(40 * i + s);
        // In every third configuration field 2 has equal edges, which covers a closed field
        // between open ones.
        f.maxRangeCm = i == 2 && j % 3 == 0 ? f.minRangeCm : static_cast<u16>(f.minRangeCm + 30 + j);
        f.leftStart = static_cast<i16>(-40 - static_cast<int>(s));
        f.rightEnd = static_cast<i16>(35 + i);
        f.leftCorridor = static_cast<i16>(-5 - static_cast<int>(i));
        f.rightCorridor = static_cast<i16>(6 + j);
        // The six extra values and the tail are filled for shape 1 alone; for shape 0 they stay
        // zero, as they are expected back.
        if (f.fovShapeType == 1) {
            for (u32 k = 0; k < 6; ++k) {
                f.shapeExtra[k] = static_cast<u16>(1000 + 7 * k + j + s);
            }
            f.shapeTail = static_cast<u8>(j + i);
        }
        // The flag is derived from the range, so a closed field must not be marked as used or the
        // comparison after the read would fail.
        f.isUsed = f.maxRangeCm != f.minRangeCm ? 1 : 0;
        return f;
    }
    // Types 2 and 3 chain their fields, each starting at the far edge of the one before. For j = 3
    // the lengths are 53, 63, 0 and 83, giving 0-53, 53-116, 116-116 and 116-199.
    const u16 length = i == 2 && j % 3 == 0 ? 0 : static_cast<u16>(50 + 10 * i + j);
    f.minRangeCm = previousEnd;
    f.maxRangeCm = static_cast<u16>(previousEnd + length);
    f.isUsed = length != 0 ? 1 : 0;
    // Type 2 has angles that mirror each other and no corridors: sensor index 5 gets -30 and 30.
    // Type 3 has independent angles and both corridors.
    if (type == ZANP_FIELD_TYPE_2) {
        f.leftStart = static_cast<i16>(-20 - 2 * static_cast<int>(s));
        f.rightEnd = static_cast<i16>(20 + 2 * s);
    } else {
        f.leftStart = static_cast<i16>(-30 - static_cast<int>(s));
        f.rightEnd = static_cast<i16>(25 + i);
        f.leftCorridor = static_cast<i16>(-5 - static_cast<int>(i));
        f.rightCorridor = static_cast<i16>(7 + j);
    }
    return f;
}

// 32 configurations of 6 sensors with every field the revision's types carry, and the sensor block.
std::unique_ptr<RawSystemConfiguration> makeMaximalRecord(u32 revision, u32 salt = 0)
{
    // make_unique zeroes the record, which the byte-wise comparisons of the sensor blocks rely on.
    auto record = std::make_unique<RawSystemConfiguration>();
    for (u32 i = 0; i < kRawParamCount; ++i) {
        // Each parameter gets its own value, and the salt shifts them all, so two configurations
        // with different salts can be told apart: parameter 30 is 286 with salt 0 and 293 with
        // salt 7.
        record->params[i] = 0x100 + i + salt;
    }
    // These overrides must follow the loop. Parameters 16 and 17 are the sensor and fieldset
    // counts, and the filler values would be far beyond what the record holds.
    record->params[16] = kSensors;
    record->params[17] = kFieldsets;
    // The filler would be 256 + 158 = 414, which has bit 8 set. The sensor bits of this word start
    // at bit 8, and customizeConfigurationBeforeSet refuses a record that enables one, so the word
    // is cleared.
    record->params[158] = 0;
    record->params[202] = 2;
    for (u32 s = 0; s < kSensors; ++s) {
        const u8 type = fieldTypeFor(revision, s);
        record->fieldType[s] = type;
        const bool extended = type == ZANP_FIELD_TYPE_4 || type == ZANP_FIELD_TYPE_5;
        if (extended) {
            // A few entries of different widths are set at different places of the block, with
            // values that depend on the sensor; the rest stays zero and must come back as zero.
            RawSensorExtData &ext = record->sensorExtData[s];
            ext.bytes[0] = static_cast<u8>(s + 1);
            ext.words[1] = 0x01020304u + s;
            ext.halves[6] = static_cast<u16>(0xBEEF + s);
            ext.tail[5] = 0x5A;
            // The three lower bytes must be zero here: they are not transferred, so another value
            // could not compare equal after the read.
            ext.values[3] = 0xCAFE0000u + s;
            ext.values[4] = 0x7F000000u; // only the top byte travels
            record->sensorValidity[s] = 1;
        }
        for (u32 j = 0; j < kFieldsets; ++j) {
            // The extra byte per configuration and sensor belongs to type 5; for other types it
            // stays zero.
            if (type == ZANP_FIELD_TYPE_5) {
                record->fieldSetAux[j][s] = static_cast<u8>(j + s + salt);
            }
            // The chain starts again at 0 for each sensor of each configuration, then takes over
            // the far edge of the field just made. This requires the fields to be built in
            // ascending order.
            u16 end = 0;
            for (u32 i = 0; i < kRawFieldsPerSensor; ++i) {
                record->fieldSets[j][s][i] = makeField(type, j, s, i, end);
                end = record->fieldSets[j][s][i].maxRangeCm;
            }
        }
    }
    return record;
}

// One run of a parameterized test: the link to connect over and the revision the controller
// reports.
struct Case {
    Link link;
    u32 revision;
};

// GoogleTest accepts only letters, digits and underscores in a test's name, so the parts are
// joined without separators, as in HttpRev33.
std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    return std::string(info.param.link == Link::Http ? "Http" : "Cp2130") + "Rev" + std::to_string(info.param.revision);
}

// Logs in over the link and at the revision of the case, on a controller that has not yet seen a
// commit.
class ConfigurationRoundTrip : public ::testing::TestWithParam<Case>, public ComManagerFixture {
protected:
    void SetUp() override
    {
        // The revision has to be in place before the login, which is when the host learns what it
        // is talking to.
        setRevision(GetParam().revision);
        ASSERT_TRUE(connectAndLogin(GetParam().link));
        // Drops what the login left behind, so the tests look at their own requests.
        forget();
    }
};

// Follows one record through the write, the commit and the read, comparing it with both the
// simulator's state and what the host decodes.
TEST_P(ConfigurationRoundTrip, MaximalConfigurationIsWrittenCommittedAndReadBackEqual)
{
    const u32 revision = GetParam().revision;
    auto written = makeMaximalRecord(revision);
    std::string hash;
    ASSERT_TRUE(manager.setSystemConfiguration(*written, &hash, "bench-pc"));
    EXPECT_EQ(hash.size(), 24u);
    // The debug lines of the stream: every field's shape first, then each item's shapes and validity.
    const u32 lastFieldset = written->params[17];
    const u32 lastSensor = written->params[16];
    // The log counts from 1 and the arrays from 0, hence the subtractions. The shape is held as an
    // int because Poco::format checks the argument's type against %d and prints an error mark on a
    // mismatch.
    const int lastShape = written->fieldSets[lastFieldset - 1][lastSensor - 1][3].fovShapeType;
    EXPECT_TRUE(log.contains(Poco::format("config %u sens %u field 3 shape %d", lastFieldset, lastSensor, lastShape)));
    EXPECT_TRUE(log.contains(Poco::format("singleSensorData -> field 3 shape %d", lastShape)));
    EXPECT_TRUE(log.contains("Sensor validity 1"));
    EXPECT_TRUE(log.contains("Sensor validity 0"));

    // The snapshot is taken before the read, so what the read returns is compared with the state
    // the commit produced.
    const SimulatedController::State after = controller.state();
    EXPECT_EQ(after.config.commits, 1u);
    // 6 sensors times 32 fieldsets make 192 items, so none was skipped or stored under another's
    // key.
    ASSERT_EQ(after.config.fieldsets.size(), kSensors * kFieldsets);

    auto read = std::make_unique<RawSystemConfiguration>();
    ASSERT_TRUE(manager.getSystemConfiguration(*read, 0));
    // Every parameter the host writes is back; the others are the controller's own.
    Corvane::ComManager::ParameterRange ranges[kRawParamCount];
    u32 count = 0;
    ComManager::buildParameterRanges(ranges, count);
    // The ranges are turned into one mark per parameter; both ends of a range belong to it, hence
    // the <= below.
    std::vector<bool> writtenIndex(kRawParamCount, false);
    for (u32 r = 0; r < count; ++r) {
        for (u32 i = ranges[r].first; i <= ranges[r].last; ++i) {
            writtenIndex[i] = true;
        }
    }
    for (u32 i = 0; i < kRawParamCount; ++i) {
        // A parameter outside the written ranges must show the controller's value and not the
        // record's filler, so a write that goes too far is caught as well.
        EXPECT_EQ(read->params[i], writtenIndex[i] ? written->params[i] : after.parameters[i]) << "parameter " << i;
    }
    for (u32 s = 0; s < kSensors; ++s) {
        EXPECT_EQ(read->fieldType[s], fieldTypeFor(revision, s)) << s;
        EXPECT_EQ(read->sensorValidity[s], written->sensorValidity[s]) << s;
        // Each byte of the block counts, including those the record maker left at zero.
        EXPECT_EQ(std::memcmp(&read->sensorExtData[s], &written->sensorExtData[s], sizeof(RawSensorExtData)), 0) << s;
    }
    EXPECT_TRUE(sameFieldSets(*read, *written));
    EXPECT_EQ(std::memcmp(read->fieldSetAux, written->fieldSetAux, sizeof read->fieldSetAux), 0);
    // Hash and checks as the controller reports them.
    EXPECT_EQ(read->configHash, hash);
    for (u32 j = 0; j < kFieldsets; ++j) {
        EXPECT_EQ(read->fieldSetCrcs[j], after.config.fieldsetCrcs[j]) << j;
    }
    EXPECT_EQ(read->globalCrc, after.config.globalCrc);
    EXPECT_EQ(read->controllerRevisions[1], after.revisionWords[1]);
    EXPECT_EQ(read->sensorRevisions[0][1], after.sensors[0].firmwareVersion);
    EXPECT_EQ(read->statusSnapshot.statusFlags, after.status.statusBlock[0]);

    std::string readHash;
    ASSERT_TRUE(manager.getConfigurationHash(&readHash));
    EXPECT_EQ(readHash, hash);
    u32 crcs[32] = {};
    u32 global = 0;
    // Index 32 is one past the last fieldset and asks for the global checksum by itself.
    ASSERT_TRUE(manager.getConfigurationCrc(32, 32, crcs, &global));
    EXPECT_EQ(global, after.config.globalCrc);
    ASSERT_TRUE(manager.getConfigurationCrc(0, 31, crcs, &global));
    // 32 checksums take 128 bytes, more than one fixed-length packet of the bridge holds, so the
    // last one is compared over HTTP and the first one over the bridge.
    EXPECT_EQ(crcs[GetParam().link == Link::Http ? 31 : 0], after.config.fieldsetCrcs[GetParam().link == Link::Http ? 31 : 0]);
}

// Revisions 30, 33 and 34 bring field type 2, type 3 and the mix of 4 and 5. The bridge starts at
// 33 here; at 30 it uses the grouped form tested further down.
INSTANTIATE_TEST_SUITE_P(Links, ConfigurationRoundTrip,
                         ::testing::Values(Case{Link::Http, 30}, Case{Link::Http, 33}, Case{Link::Http, 34},
                                           Case{Link::Cp2130, 33}, Case{Link::Cp2130, 34}),
                         caseName);

// Puts a known configuration on the controller first, so a test can show that a failed write
// changed nothing.
class ConfigurationTest : public ComManagerLinkTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(connectAndLogin());
        // An earlier configuration on the controller that the faults must leave untouched.
        auto earlier = makeMaximalRecord(33, 7);
        // Salt 7 keeps this record apart from those the tests write with salts 0, 1 and 2.
        ASSERT_TRUE(manager.setSystemConfiguration(*earlier, &earlierHash, "earlier"));
        // The snapshot has to come after the commit above; expectUnchanged compares against it.
        before = controller.state();
        forget();
    }

    // The controller still holds the earlier configuration, hash and checks.
    void expectUnchanged()
    {
        // The simulator's state is compared first, then the same configuration is read through the
        // manager. Faults that would disturb the read must be switched off before this is called.
        const SimulatedController::State now = controller.state();
        EXPECT_EQ(now.config.commits, before.config.commits);
        EXPECT_EQ(now.config.hash, before.config.hash);
        EXPECT_EQ(now.config.fieldsetCrcs, before.config.fieldsetCrcs);
        EXPECT_EQ(now.config.globalCrc, before.config.globalCrc);
        EXPECT_EQ(now.parameters, before.parameters);
        auto read = std::make_unique<RawSystemConfiguration>();
        ASSERT_TRUE(manager.getSystemConfiguration(*read, 0));
        EXPECT_EQ(read->configHash, earlierHash);
        // 256 + 30 + 7 = 293 is the earlier record's value; a record with salt 0 that slipped
        // through would give 286.
        EXPECT_EQ(read->params[30], 0x100u + 30 + 7);
    }

    // Looks through the requests since the last forget(), so a commit made during SetUp does not
    // count.
    bool anyCommit() const
    {
        const auto ids = controller.requestIds();
        return std::find(ids.begin(), ids.end(), ZAN_CMD_COMMIT) != ids.end();
    }

    // Both are filled by SetUp: the hash that the earlier commit returned and the controller's
    // state right after it.
    std::string earlierHash;
    SimulatedController::State before;
};

// Checksum replies that stop short of the values asked for are failures, not zeros.
TEST_P(ConfigurationTest, ShortChecksumRepliesAreFailures)
{
    // A reply cannot be cut short on the bridge, so the case can be set up over HTTP only.
    if (link() != Link::Http) {
        GTEST_SKIP() << "the bridge's fixed packets always carry the whole reply";
    }
    u32 crcs[32] = {};
    u32 global = 0;
    // The first two bytes repeat the range 0 to 3, then come two checksums of four bytes each,
    // where the range needs four.
    controller.deviate(ZAN_CMD_GET_CONFIGURATION_CRC, SimDeviation::ack({0, 3, 0, 0, 0, 1, 0, 0, 0, 2}));
    EXPECT_FALSE(manager.getConfigurationCrc(0, 3, crcs, &global));
    // The header is there but the global checksum is missing altogether.
    controller.deviate(ZAN_CMD_GET_CONFIGURATION_CRC, SimDeviation::ack({32, 32}));
    EXPECT_FALSE(manager.getConfigurationCrc(32, 32, crcs, &global));
    EXPECT_TRUE(log.contains("Configuration CRC get NOT ok"));
    // Whole replies still read.
    ASSERT_TRUE(manager.getConfigurationCrc(0, 3, crcs, &global));
    EXPECT_EQ(crcs[3], controller.state().config.fieldsetCrcs[3]);
}

// A refusal in the middle of the stream must stop the write before the commit, since the blocks
// sent so far take effect with the commit.
TEST_P(ConfigurationTest, RefusedBlockMidWriteCommitsNothing)
{
    controller.configure([](SimulatedController::State &s) { s.config.refuseWriteBlock = 2; });
    auto record = makeMaximalRecord(33);
    std::string hash = "kept";
    EXPECT_FALSE(manager.setSystemConfiguration(*record, &hash, "pc"));
    // The caller's string keeps its marker text, so a hash is handed out for a successful write
    // alone.
    EXPECT_EQ(hash, "kept");
    EXPECT_FALSE(anyCommit());
    EXPECT_TRUE(log.contains("Error sending block: 2"));
    EXPECT_TRUE(log.contains("Cannot set variables(1)"));
    // -1 switches the refusal off again, so the following check starts from a controller that
    // behaves normally.
    controller.configure([](SimulatedController::State &s) { s.config.refuseWriteBlock = -1; });
    expectUnchanged();
}

// The controller falls silent partway through the blocks instead of refusing one; the outcome for
// the stored configuration must be the same.
TEST_P(ConfigurationTest, DroppedConnectionMidWriteCommitsNothing)
{
    controller.configure([](SimulatedController::State &s) { s.config.dropAfterWriteBlock = 3; });
    auto record = makeMaximalRecord(33);
    EXPECT_FALSE(manager.setSystemConfiguration(*record, nullptr, "pc"));
    EXPECT_FALSE(anyCommit());
    // The drop leaves the simulator silent, so this has to be undone along with the trigger, or
    // the read in expectUnchanged would get no answer.
    controller.configure([](SimulatedController::State &s) {
        s.silent = false;
        s.config.dropAfterWriteBlock = -1;
    });
    expectUnchanged();
}

TEST_P(ConfigurationTest, FailedCommitLeavesTheEarlierConfiguration)
{
    // A refused commit may be sent again, so a refusal is queued for each of three tries; the next
    // one would be accepted.
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_COMMIT, SimDeviation::nack(4));
    }
    auto record = makeMaximalRecord(33);
    EXPECT_FALSE(manager.setSystemConfiguration(*record, nullptr, "pc"));
    EXPECT_TRUE(log.contains("Cannot commit variables"));
    expectUnchanged();
}

// The reply must hold the whole value and hash, ZAN_PAYLOAD_COMMIT_SIZE bytes. The sizes tried are
// the smallest non-empty reply and the one that misses the limit by a single byte.
TEST_P(ConfigurationTest, CommitReplyWithoutItsHashIsAFailedCommit)
{
    if (link() != Link::Http) {
        GTEST_SKIP() << "the fixed-length packets of the CP2130 link always carry their whole capacity";
    }
    // One byte, then twenty: neither carries the whole value and hash.
    for (const std::size_t size : {std::size_t{1}, std::size_t{ZAN_PAYLOAD_COMMIT_SIZE - 1}}) {
        controller.deviate(ZAN_CMD_COMMIT, SimDeviation::ack(std::vector<u8>(size, 0)));
        std::string hash = "kept";
        EXPECT_FALSE(manager.commit("pc", 0, &hash)) << size;
        EXPECT_EQ(hash, "kept") << size;
        EXPECT_TRUE(log.contains("Commit reply too short: " + std::to_string(size) + " bytes")) << size;
    }
    // The two replies were made up by the simulator and no commit took place, so the count and
    // hash must be those of SetUp.
    expectUnchanged();
    // A whole reply still commits.
    std::string hash;
    EXPECT_TRUE(manager.commit("pc", 0, &hash));
    EXPECT_EQ(hash.size(), 24u);
}

// The commit is first answered as delayed, and the host has to keep asking for the result instead
// of taking the first answer as final.
TEST_P(ConfigurationTest, DelayedCommitAnswerIsPolledToItsEnd)
{
    controller.configure([](SimulatedController::State &s) { s.config.commitDelayPolls = 4; });
    auto record = makeMaximalRecord(33, 1);
    std::string hash;
    ASSERT_TRUE(manager.setSystemConfiguration(*record, &hash, "pc"));
    const auto state = controller.state();
    // Exactly one more commit: waiting for the delayed answer must not send the commit a second
    // time.
    EXPECT_EQ(state.config.commits, before.config.commits + 1);
    EXPECT_NE(state.config.hash, before.config.hash);
    EXPECT_EQ(state.parameters[30], 0x100u + 30 + 1);
    const auto ids = controller.requestIds();
    // With a delay of 4, four polls find nothing yet and a fifth fetches the result.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ZAN_CMD_GET_DELAYED_RESPONSE), 5);
    auto read = std::make_unique<RawSystemConfiguration>();
    ASSERT_TRUE(manager.getSystemConfiguration(*read, 0));
    // The hash that came with the delayed answer must be the one the controller now stores.
    EXPECT_EQ(read->configHash, hash);
}

// A stop request that comes while a block of the write is under way takes effect when that exchange ends: the
// block is not sent again and no further block goes out, whether the controller answers it or stays silent.
// Nothing is committed.
TEST_P(ConfigurationTest, StopRequestEndsTheWriteWhenTheExchangeUnderWayEnds)
{
    if (link() != Link::Cp2130) {
        GTEST_SKIP() << "the stop is raised from the bridge's responder, in the middle of an exchange";
    }
    // The stop is raised while the third block request is being answered, so two blocks have
    // already gone through.
    constexpr std::size_t kStopDuringBlockRequest = 3;
    // A block that gets no answer is sent twice, even after the stop, because the exchange under
    // way runs to its end.
    constexpr std::size_t kTriesOfOneBlockExchange = 2;
    struct Case {
        const char *name;
        bool silentFromTheStop;
        std::size_t blockRequests;
    };
    // The answered case ends with 3 block requests. The silent case has 2 answered blocks and 2
    // tries of the third, 3 - 1 + 2 = 4.
    for (const Case c : {Case{"answered", false, kStopDuringBlockRequest},
                         Case{"silent", true, kStopDuringBlockRequest - 1 + kTriesOfOneBlockExchange}}) {
        forget();
        // Makes the stop fire once: other requests may come while the count of blocks still stands
        // at 3.
        bool stopped = false;
        bridge->setResponder([&](const std::vector<u8> &written) {
            // The simulator handles the request first, so the count checked next already includes
            // the block under way.
            std::vector<u8> answer = controller.answerEncoded(written);
            if (!stopped && controller.requests(ZAN_CMD_SET_STREAMED_CONFIG).size() == kStopDuringBlockRequest) {
                Corvane::InterruptRequest::set();
                stopped = true;
                if (c.silentFromTheStop) {
                    controller.configure([](SimulatedController::State &s) { s.silent = true; });
                    // The answer was built before the simulator went silent, so it is dropped here
                    // to keep the host from seeing it.
                    answer.clear();
                }
            }
            return answer;
        });
        auto record = makeMaximalRecord(33, 2);
        EXPECT_FALSE(manager.setSystemConfiguration(*record, nullptr, "pc")) << c.name;
        // The stop request is global state; left set, it would also stop the read-back and the
        // next case.
        Corvane::InterruptRequest::clear();
        // The responder holds references to variables of this loop pass, so it must be replaced
        // before the pass ends.
        bridge->setResponder(controller.encodedResponder());
        controller.configure([](SimulatedController::State &s) { s.silent = false; });

        EXPECT_EQ(controller.requests(ZAN_CMD_SET_STREAMED_CONFIG).size(), c.blockRequests) << c.name;
        EXPECT_FALSE(anyCommit()) << c.name;
        EXPECT_TRUE(log.contains("Stopped by a termination signal before the commit")) << c.name;
        // Going through the loop twice relies on this: the second case starts from the same stored
        // configuration as the first.
        expectUnchanged();
    }
}

// A controller whose stream stalls (blocks without data and without the last flag) or never ends fails the read
// after a bounded number of blocks instead of keeping it going.
TEST_P(ConfigurationTest, StreamThatStallsOrNeverEndsFailsTheRead)
{
    // stallAfter counts the blocks with data before the stall: 0 stalls at once and -1 means no
    // stall.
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
        // The time comes from the test's own clock, which can be advanced without waiting, so the
        // bound of 60 seconds below is not real time.
        const auto start = clock.clock().now();
        auto read = std::make_unique<RawSystemConfiguration>();
        EXPECT_FALSE(manager.getSystemConfiguration(*read, 0));
        const std::size_t blocks = controller.requests(ZAN_CMD_GET_STREAMED_CONFIG).size();
        const auto texts = log.texts();
        // Compares the start of a log line, because the message goes on with a number that this
        // test does not fix.
        const auto logged = [&texts](const std::string &prefix) {
            return std::any_of(texts.begin(), texts.end(),
                               [&prefix](const std::string &line) { return line.rfind(prefix, 0) == 0; });
        };
        // Never more blocks than the largest configuration needs in the smallest blocks.
        EXPECT_LE(blocks, (ConfigStreamDecoder::kMaxStreamBytes + 45) / 46 + 10);
        if (c.endless) {
            EXPECT_TRUE(logged("Configuration stream without end after "));
        } else if (link() == Link::Http) {
            // Ten empty blocks in a row end the read, so a stall after three blocks gives 3 + 10 =
            // 13 requests.
            EXPECT_EQ(blocks, static_cast<std::size_t>(c.stallAfter) + 10);
            EXPECT_TRUE(log.contains("Configuration stream stalled: 10 blocks in a row without data"));
        }
        // (Fixed-length packets always carry their 46 data bytes: there a stalled stream reads as zeros, which
        // the decoder refuses.)
        EXPECT_LT(clock.clock().now() - start, 60s);
    }
    // Both faults are lifted together, since the check that follows needs a stream that delivers
    // data and comes to its end.
    controller.configure([](SimulatedController::State &s) {
        s.config.readStallAfterBlocks = -1;
        s.config.readNeverEnds = false;
    });
    expectUnchanged();
}

// Each pair goes over one limit by one, 7 sensors or 33 fieldsets, with the other count valid, so
// both limits are tested separately.
TEST_P(ConfigurationTest, WritersRefuseTablesTheRecordCannotHold)
{
    for (const auto &[n, m] : {std::pair<u32, u32>{7, 1}, {1, 33}}) {
        auto record = makeMaximalRecord(33);
        record->params[16] = n;
        record->params[17] = m;
        EXPECT_FALSE(manager.setSystemConfiguration(*record, nullptr, "pc")) << n << " " << m;
    }
    // The counts are checked before the transfer starts; the controller sees no request for either
    // record.
    EXPECT_TRUE(controller.requests().empty());
}

TEST_P(ConfigurationTest, CommitPayloadCarriesTimeNameAndFlag)
{
    // Thirty letters are more than the name's slot takes. Bytes 8 to 31 hold up to 23 bytes of
    // text and a zero, and byte 32 is the flag.
    const std::string longName(30, 'N');
    ASSERT_TRUE(manager.commit(longName.c_str(), 5, nullptr));
    ZANPacket commit = controller.requests().back();
    ASSERT_EQ(commit.msgId, ZAN_CMD_COMMIT);
    // 8 + 24 + 1 = 33 bytes; over the bridge the length is that of the fixed packet, so it is not
    // compared.
    if (link() == Link::Http) {
        EXPECT_EQ(commit.length, 33);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(commit.payload + 8)), std::string(23, 'N'));
    EXPECT_EQ(commit.payload[31], 0);
    EXPECT_EQ(commit.payload[32], 5);
    // Reads the eight bytes as one big-endian number, upper half first.
    const u64 seconds = (static_cast<u64>(ZANUtils_readU32BE(commit.payload)) << 32) | ZANUtils_readU32BE(commit.payload + 4);
    EXPECT_GT(seconds, 1600000000u);

    // A name cut inside a two-byte character leaves the whole character out.
    const std::string accented = std::string(22, 'a') + "\xC3\xA9" + "z";
    // 22 letters leave one free byte, and the next character needs two. Cutting at the byte limit
    // would leave a broken UTF-8 sequence, so the text ends after 22.
    ASSERT_TRUE(manager.commit(accented.c_str(), 0, nullptr));
    commit = controller.requests().back();
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(commit.payload + 8)), std::string(22, 'a'));
    // A name that ends with a whole character right at the limit is kept whole.
    const std::string fitting = std::string(21, 'a') + "\xC3\xA9";
    // 21 letters and a two-byte character fill the 23 bytes exactly, which shows that the cut is
    // not made one character too early.
    ASSERT_TRUE(manager.commit(fitting.c_str(), 0, nullptr));
    commit = controller.requests().back();
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(commit.payload + 8)), fitting);

    // Clearing the earlier commits lets the empty request list prove that a null name is turned
    // down on the host.
    forget();
    EXPECT_FALSE(manager.commit(nullptr, 0, nullptr));
    EXPECT_TRUE(controller.requests().empty());
}

TEST_P(ConfigurationTest, DefaultsChangeWhatIsReadBack)
{
    controller.configure([](SimulatedController::State &s) {
        // The defaults are the current parameters with one changed and no fieldsets, so parameter
        // 30 and an empty field together show that both were replaced.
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
    // setDefaultParams takes one request, so the dynamic reset is at index 1. Its payload is laid
    // out like the commit's, with a name at byte 8 and a flag at byte 32.
    const ZANPacket dynamic = controller.requests()[1];
    ASSERT_EQ(dynamic.msgId, ZAN_CMD_SET_DEFAULT_PARAM_DYNAMIC);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(dynamic.payload + 8)), "first-start-wizard");
    EXPECT_EQ(dynamic.payload[32], 1);

    // The variable is planted directly in the simulator; the reset must remove the entry, which is
    // why its count is checked and not its value.
    controller.configure([](SimulatedController::State &s) { s.sensors[0].variables[9] = 77; });
    u32 flag = 1;
    ASSERT_TRUE(manager.setDefaultSensor(1, 9, &flag));
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(controller.state().sensors[0].variables.count(9), 0u);
}

// An empty bag cannot be turned into a record. The failure is reported by an error code, and
// neither a request nor a change of the caller's hash may come before it.
TEST_P(ConfigurationTest, JsonWriteThatCannotBeBuiltOrWrittenIsNeverCommitted)
{
    ConfigurationParams empty;
    std::string hash = "kept";
    const ErrCodeRetVal_t parsed = manager.setJsonSystemConfiguration(&empty, "", &hash, false, true);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.errorCode, "parse-params-error");
    EXPECT_TRUE(controller.requests().empty());
    EXPECT_EQ(hash, "kept");
    expectUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Links, ConfigurationTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

// ---- Grouped form (field tables and parameter ranges) ----

// A maximal record in the form the field tables of `revision` carry it back: chained ranges; below revision 29
// symmetric angles and no corridors, below 26 neither static-object detection nor RCS gain.
std::unique_ptr<RawSystemConfiguration> makeGroupedRecord(u32 revision, u32 family = 2, u32 salt = 0)
{
    auto record = std::make_unique<RawSystemConfiguration>();
    for (u32 i = 0; i < kRawParamCount; ++i) {
        record->params[i] = 0x100 + i + salt;
    }
    record->params[16] = kSensors;
    record->params[17] = kFieldsets;
    record->params[158] = 0;
    record->params[202] = family;
    // Family 2 uses four fields per sensor with settings of their own; for the others fields 2 and
    // 3 stay closed.
    const bool jup = family == 2;
    for (u32 j = 0; j < kFieldsets; ++j) {
        for (u32 s = 0; s < kSensors; ++s) {
            u16 end = 0;
            for (u32 i = 0; i < kRawFieldsPerSensor; ++i) {
                RawFieldRecord &f = record->fieldSets[j][s][i];
                // A length of 0 closes a field. For j = 3 and salt 0, family 2 gets 53, 63, 0 and
                // 83, the other families 53, 63, 0 and 0.
                const u16 length = (i == 2 && j % 3 == 0) || (!jup && i >= 2) ? 0 : static_cast<u16>(50 + 10 * i + j + salt);
                f.workingMode = static_cast<u8>((j + s + i) % 2);
                f.restartTimeout = static_cast<u16>(100 * (i + 1) + j);
                f.minRangeCm = end;
                f.maxRangeCm = static_cast<u16>(end + length);
                f.isUsed = length != 0 ? 1 : 0;
                end = f.maxRangeCm;
                // 2000 is the neutral gain, which stands wherever the revision or the family
                // carries none.
                f.RCSGain = 2000;
                if (!jup) {
                    // These families have two fixed widths, 25 or 55 to each side, chosen by a
                    // flag. Alternating them with j + i exercises both values.
                    f.leftStart = (j + i) % 2 == 0 ? -25 : -55;
                    f.rightEnd = static_cast<i16>(-f.leftStart);
                    if (i >= 2) {
                        // The mode and timeout set above are wiped too, because a closed field
                        // reads back without them. Its two edges then both take field 1's far
                        // edge, which is ready since the loop runs upwards.
                        f = RawFieldRecord{};
                        f.RCSGain = 2000;
                        f.minRangeCm = record->fieldSets[j][s][1].maxRangeCm;
                        f.maxRangeCm = f.minRangeCm;
                    }
                    // The settings by revision below apply to family 2 alone.
                    continue;
                }
                if (revision >= 26) {
                    f.staticObjDetEnable = static_cast<u8>((s + i) % 2);
                    f.RCSGain = static_cast<u16>(2000 + 10 * j + i);
                }
                if (revision >= 29) {
                    f.leftStart = static_cast<i16>(-30 - static_cast<int>(s));
                    f.rightEnd = static_cast<i16>(25 + i);
                    f.leftCorridor = static_cast<i16>(-5 - static_cast<int>(i));
                    f.rightCorridor = static_cast<i16>(7 + j);
                } else {
                    // The tables before revision 29 carry one angle for both sides, so the values
                    // must mirror each other: sensor index 5 gets -25 and 25.
                    f.leftStart = static_cast<i16>(-20 - static_cast<int>(s));
                    f.rightEnd = static_cast<i16>(20 + s);
                }
            }
        }
    }
    return record;
}

// Logs in with a link and revision for which the host uses field tables and parameter ranges
// instead of the stream.
class GroupedConfiguration : public ::testing::TestWithParam<Case>, public ComManagerFixture {
protected:
    void SetUp() override
    {
        setRevision(GetParam().revision);
        // Six sensors, so every node of a maximal configuration answers.
        controller.configure([](SimulatedController::State &s) {
            // Sensors 3 to 6 are copies of the first with their own serial number and firmware
            // version, so a revision read from the wrong node would be noticed.
            for (u32 i = 2; i < kSensors; ++i) {
                s.sensors[i] = s.sensors[0];
                s.sensors[i].serialNumber = s.sensors[0].serialNumber + i;
                s.sensors[i].firmwareVersion = 0x1020000 + i;
            }
        });
        ASSERT_TRUE(connectAndLogin(GetParam().link));
        // If the session could stream, the tests would pass through the other path without testing
        // the grouped one, so the setup stops here.
        ASSERT_FALSE(capabilityFlags.supportsZan170 && capabilityFlags.useStreamedConfiguration);
        forget();
    }

    bool anyRequest(u8 msgId) const
    {
        return !controller.requests(msgId).empty();
    }
};

TEST_P(GroupedConfiguration, MaximalConfigurationIsWrittenCommittedAndReadBackEqual)
{
    const u32 revision = GetParam().revision;
    auto written = makeGroupedRecord(revision);
    std::string hash;
    ASSERT_TRUE(manager.setSystemConfiguration(*written, &hash, "bench-pc"));
    EXPECT_EQ(hash.size(), 24u);
    // Confirms that the write took the grouped path; its result alone would not tell.
    EXPECT_FALSE(anyRequest(ZAN_CMD_SET_STREAMED_CONFIG));
    const SimulatedController::State after = controller.state();
    EXPECT_EQ(after.config.commits, 1u);
    ASSERT_EQ(after.config.fieldsets.size(), kSensors * kFieldsets);

    // From here the request list and the log belong to the read, so the searches below cannot hit
    // something the write left.
    forget();
    auto read = std::make_unique<RawSystemConfiguration>();
    log.clear();
    ASSERT_TRUE(manager.getSystemConfiguration(*read, 0));
    EXPECT_FALSE(anyRequest(ZAN_CMD_GET_STREAMED_CONFIG));
    // Its markers: "1" for the revision block, then "2" where one request carries the whole block.
    const std::vector<std::string> texts = log.texts();
    const auto marker = std::find(texts.begin(), texts.end(), "getMultiMsgSystemConfiguration");
    // Covers a missing marker as well: find then returns the end and the distance is 0. Without
    // this stop the two accesses below could run past the list.
    ASSERT_GE(texts.end() - marker, 3);
    EXPECT_EQ(marker[1], "1");
    EXPECT_EQ(marker[2] == "2", GetParam().link == Link::Http);
    Corvane::ComManager::ParameterRange ranges[kRawParamCount];
    u32 count = 0;
    ComManager::buildParameterRanges(ranges, count);
    for (u32 r = 0; r < count; ++r) {
        for (u32 i = ranges[r].first; i <= ranges[r].last; ++i) {
            // Parameter 158 is left out below revision 32, where the host reports a fixed 100 for
            // it, as checked after the loop.
            if (i != 158 || revision >= 32) {
                EXPECT_EQ(read->params[i], written->params[i]) << "parameter " << i;
            }
        }
    }
    EXPECT_EQ(read->params[158], revision >= 32 ? after.parameters[158] : 100u);
    EXPECT_TRUE(sameFieldSets(*read, *written));
    for (u32 j = 0; j < kFieldsets; ++j) {
        ASSERT_EQ(read->fieldSetCrcs[j], after.config.fieldsetCrcs[j]) << j;
    }
    EXPECT_EQ(read->configHash, hash);
    EXPECT_EQ(read->controllerRevisions[1], after.revisionWords[1]);
    EXPECT_EQ(read->controllerRevisions[9], after.revisionWords[9]);
    EXPECT_EQ(read->sensorRevisions[0][1], after.sensors[0].firmwareVersion);
    // The last sensor is checked along with the first, so a loop over the nodes that ends early is
    // caught.
    EXPECT_EQ(read->sensorRevisions[5][1], after.sensors[5].firmwareVersion);
    EXPECT_EQ(read->sensorRevisions[5][6], after.sensors[5].serialNumber);
    EXPECT_EQ(read->statusSnapshot.statusFlags, after.status.statusBlock[0]);

    // The grouped write left one variable per request for the session: every range read asks for two entries.
    for (const ZANPacket &request : controller.requests()) {
        if (request.msgId == ZAN_CMD_GET_PARAMETER) {
            // The payload names the first and last parameter of the range, both included, so a
            // difference of 1 means two entries.
            EXPECT_LE(request.payload[1] - request.payload[0], 1) << int(request.payload[0]);
        }
    }
    EXPECT_TRUE(anyRequest(ZAN_CMD_GET_PARAMETER));

    // One configuration store: a controller that also streams gives the same fields over HTTP.
    if (revision >= 29) {
        // The link is chosen at login, so the session has to be closed before the same controller
        // is read over HTTP. Of the cases below, the bridge at revision 30 gets here.
        manager.disconnect();
        ASSERT_TRUE(connectAndLogin(Link::Http));
        auto streamedRead = std::make_unique<RawSystemConfiguration>();
        ASSERT_TRUE(manager.getSystemConfiguration(*streamedRead, 0));
        EXPECT_TRUE(sameFieldSets(*streamedRead, *written));
        EXPECT_EQ(streamedRead->configHash, hash);
    }
}

// For a family with two fields, the write must leave out the other two and the read must still
// return them in a defined closed form.
TEST_P(GroupedConfiguration, TwoFieldFamilyKeepsFieldsTwoAndThreeClosed)
{
    // The family is the controller's own: the host never writes parameter 202.
    controller.configure([](SimulatedController::State &s) { s.parameters[202] = 3; });
    auto written = makeGroupedRecord(GetParam().revision, 3, 1);
    ASSERT_TRUE(manager.setSystemConfiguration(*written, nullptr, "pc"));
    for (const ZANPacket &request : controller.requests()) {
        if (request.msgId == ZAN_CMD_SET_SENSOR_FIELD_V0) {
            // Byte 2 of this request is the field's index within the sensor.
            EXPECT_LT(request.payload[2], 2) << "fields 2 and 3 of a two-field family are never written";
        }
        if (request.msgId == ZAN_CMD_SET_PARAMETER) {
            // The whole range is tested, as parameter 202 could also be overwritten by a range
            // that merely passes over it.
            EXPECT_FALSE(request.payload[0] <= 202 && 202 <= request.payload[1]) << "parameter 202 is the controller's";
        }
    }
    EXPECT_TRUE(anyRequest(ZAN_CMD_SET_SENSOR_FIELD_V0));
    auto read = std::make_unique<RawSystemConfiguration>();
    ASSERT_TRUE(manager.getSystemConfiguration(*read, 0));
    EXPECT_TRUE(sameFieldSets(*read, *written));
    // One closed field as an example: in configuration index 4 with salt 1, fields 0 and 1 are 55
    // and 65 long, so both edges of field 3 lie at 120.
    const RawFieldRecord &closed = read->fieldSets[4][2][3];
    EXPECT_EQ(closed.isUsed, 0);
    EXPECT_EQ(closed.RCSGain, 2000);
    EXPECT_EQ(closed.minRangeCm, read->fieldSets[4][2][1].maxRangeCm);
    EXPECT_EQ(closed.maxRangeCm, closed.minRangeCm);
}

// The grouped write sends fields one by one, so a refusal can come after many were accepted; those
// must not reach the committed configuration.
TEST_P(GroupedConfiguration, RefusedFieldWriteCommitsNothing)
{
    // Salt 3 makes the stored ranges differ from those of the refused record, so fields that got
    // through would show in the comparison.
    auto earlier = makeGroupedRecord(GetParam().revision, 2, 3);
    std::string earlierHash;
    ASSERT_TRUE(manager.setSystemConfiguration(*earlier, &earlierHash, "earlier"));
    const SimulatedController::State before = controller.state();
    forget();

    // The sixth sensor is gone: its first field write is refused after sensors 1 to 5 took theirs.
    controller.configure([](SimulatedController::State &s) { s.sensors[5].present = false; });
    auto record = makeGroupedRecord(GetParam().revision);
    std::string hash = "kept";
    EXPECT_FALSE(manager.setSystemConfiguration(*record, &hash, "pc"));
    EXPECT_EQ(hash, "kept");
    EXPECT_TRUE(anyRequest(ZAN_CMD_SET_SENSOR_FIELD_V0));
    // Without the commit the accepted fields stay without effect, which the comparison of the
    // stored fieldsets confirms.
    EXPECT_FALSE(anyRequest(ZAN_CMD_COMMIT));
    EXPECT_TRUE(log.contains("Fieldset set NOT ok"));
    EXPECT_TRUE(log.contains("Cannot set variables(1)"));
    const SimulatedController::State now = controller.state();
    EXPECT_EQ(now.config.commits, before.config.commits);
    EXPECT_EQ(now.config.hash, before.config.hash);
    EXPECT_EQ(now.config.fieldsetCrcs, before.config.fieldsetCrcs);
    EXPECT_EQ(now.config.globalCrc, before.config.globalCrc);
    ASSERT_EQ(now.config.fieldsets.size(), before.config.fieldsets.size());
    // Compares the stored items key by key, including those of the five sensors that did accept
    // the new fields.
    for (const auto &[key, item] : before.config.fieldsets) {
        EXPECT_TRUE(sameRecord(now.config.fieldsets.at(key).fieldset, item.fieldset));
    }
}

TEST_P(GroupedConfiguration, ReadRefusesCountsTheRecordCannotHold)
{
    for (const auto &[n, m] : {std::pair<u32, u32>{7, 1}, {1, 33}}) {
        // The values are copied into new captures because C++17 does not let a lambda capture
        // structured bindings directly.
        controller.configure([n = n, m = m](SimulatedController::State &s) {
            s.parameters[16] = n;
            s.parameters[17] = m;
        });
        forget();
        auto read = std::make_unique<RawSystemConfiguration>();
        EXPECT_FALSE(manager.getSystemConfiguration(*read, 0)) << n << " " << m;
        // The counts come with the parameters and are checked before the loops that depend on
        // them, so neither checksums nor fields are asked for.
        EXPECT_FALSE(anyRequest(ZAN_CMD_GET_CONFIGURATION_CRC));
        EXPECT_FALSE(anyRequest(ZAN_CMD_GET_SENSOR_FIELD_V0));
    }
}

// Revisions 25 and 27 lie on either side of 26, where detection and gain appear; 30 adds the
// asymmetric angles and corridors that start at 29.
INSTANTIATE_TEST_SUITE_P(Links, GroupedConfiguration,
                         ::testing::Values(Case{Link::Http, 25}, Case{Link::Http, 27}, Case{Link::Cp2130, 27},
                                           Case{Link::Cp2130, 30}),
                         caseName);

// Connects inside the test, because the field table must be prepared in the simulator before the
// login.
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
        // Lengths in the table are in millimetres and in the record in centimetres: 3000 gives
        // 300, and 1505 gives 150 as the fraction is dropped.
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
    // The table says 1500, but this family reads back the neutral gain whatever is stored.
    EXPECT_EQ(f[0].RCSGain, 2000);
    EXPECT_EQ(f[1].minRangeCm, 300);
    EXPECT_EQ(f[1].maxRangeCm, 450);
    // The width flag of 1 selects 55 to each side; the -40 and 50 in the same table record are not
    // used.
    EXPECT_EQ(f[1].leftStart, -55);
    EXPECT_EQ(f[1].rightEnd, 55);
    EXPECT_EQ(f[1].isUsed, 1);
    EXPECT_EQ(f[1].RCSGain, 2000);
    // The third table record holds a length of 700, yet the field comes back closed and without a
    // timeout, because this family has two fields.
    EXPECT_EQ(f[2].isUsed, 0);
    EXPECT_EQ(f[2].restartTimeout, 0);
    EXPECT_EQ(f[3].minRangeCm, 450);
    EXPECT_EQ(f[3].maxRangeCm, 450);
}

// ---- The JSON configuration ----

class JsonConfigurationRoundTrip : public ::testing::TestWithParam<Case>, public ComManagerFixture {
protected:
    // Leaves a configuration on the controller that survives the way into the JSON form and back,
    // so the tests can demand exact equality.
    void SetUp() override
    {
        setRevision(GetParam().revision);
        ASSERT_TRUE(connectAndLogin(GetParam().link));
        // A configuration the controller holds, written as the configuration application would write it.
        auto earlier = GetParam().revision >= 29 && (GetParam().link == Link::Http || GetParam().revision >= 33)
                           ? makeMaximalRecord(GetParam().revision)
                           : makeGroupedRecord(GetParam().revision);
        // Parameters as a controller holds them (enumerations among their values), two sensors, three fieldsets.
        const SimulatedController::State state = controller.state();
        // The filler values of the record makers are replaced by the simulator's own parameters,
        // since filler is not valid where JSON expects one of a few named values.
        std::copy(state.parameters.begin(), state.parameters.end(), earlier->params);
        earlier->params[16] = 2;
        earlier->params[17] = 3;
        // A controller past its first start: the wizard's state word and the configuration interface's mask as
        // every configuration write leaves them.
        earlier->params[158] = 100;
        // The configuration bag knows field type 4 only (cuboid sensors have their own command), and each field
        // starts where the one before it ends.
        // The bag has no sensor block either.
        for (u32 sensor = 0; sensor < kSensors && GetParam().revision >= 34; ++sensor) {
            // The odd sensors that the record maker gave type 5 become type 4 too, and their
            // sensor blocks and extra bytes are emptied, because the bag could not return them.
            earlier->fieldType[sensor] = ZANP_FIELD_TYPE_4;
            earlier->sensorExtData[sensor] = RawSensorExtData{};
            for (u32 j = 0; j < kFieldsets; ++j) {
                earlier->fieldSetAux[j][sensor] = 0;
                u16 end = 0;
                for (u32 i = 0; i < kRawFieldsPerSensor; ++i) {
                    RawFieldRecord &f = earlier->fieldSets[j][sensor][i];
                    f = makeField(ZANP_FIELD_TYPE_4, j, sensor, i, 0);
                    // Only the width of the generated range is kept and laid after the previous
                    // field. For j = 1 each field is 31 wide, giving 0-31, 31-62, 62-93 and
                    // 93-124.
                    const u16 length = static_cast<u16>(f.maxRangeCm - f.minRangeCm);
                    f.minRangeCm = end;
                    f.maxRangeCm = static_cast<u16>(end + length);
                    end = f.maxRangeCm;
                }
            }
        }
        controller.configure([](SimulatedController::State &s) { s.parameters[212] = 8; });
        ASSERT_TRUE(manager.setSystemConfiguration(*earlier, nullptr, "earlier"));
        forget();
    }

    // nlohmann::json keeps the keys of an object sorted, so two bags with the same content give
    // the same text whatever the order of insertion.
    static std::string textOf(const ConfigurationParams &bag)
    {
        nlohmann::json object;
        bag.toJson(object);
        return object.dump();
    }
};

// Reads, writes back and reads again. What the JSON form lost or altered on the way would show up
// as a difference between the two texts.
TEST_P(JsonConfigurationRoundTrip, WhatIsReadIsWrittenBackAndReadAgainEqual)
{
    ConfigurationParams first;
    ASSERT_TRUE(manager.getJsonSystemConfiguration(&first));
    // The name is set to the same text in both bags, so it cannot make the comparison at the end
    // fail.
    first.setString("cfg_pc_name", "round-trip");
    const u32 commitsBefore = controller.state().config.commits;
    // Taken before the write, so the loop below compares the stored items with those from before
    // and not with themselves.
    const auto beforeSets = controller.state().config.fieldsets;

    std::string hash;
    const ErrCodeRetVal_t written = manager.setJsonSystemConfiguration(&first, "", &hash, false, true);
    ASSERT_TRUE(written.ok) << written.errorCode;
    EXPECT_EQ(hash.size(), 24u);
    EXPECT_EQ(controller.state().config.commits, commitsBefore + 1);
    // Nothing of the controller's fieldsets changed: the same items, hence the same checks.
    for (const auto &[key, item] : controller.state().config.fieldsets) {
        EXPECT_TRUE(sameRecord(beforeSets.at(key).fieldset, item.fieldset)) << int(key.first) << " " << int(key.second);
    }

    ConfigurationParams second;
    ASSERT_TRUE(manager.getJsonSystemConfiguration(&second));
    second.setString("cfg_pc_name", "round-trip");
    // The new configuration's hash is the commit's; everything else is as it was read.
    EXPECT_EQ(second.getString("config_hash"), hash);
    // The new commit has its own hash, already checked above; the old one is put in so that the
    // rest can be compared as a whole.
    second.setString("config_hash", first.getString("config_hash"));
    EXPECT_EQ(textOf(second), textOf(first));
}

TEST_P(JsonConfigurationRoundTrip, NumbersTheRecordCannotHoldAreRefusedBeforeAnythingIsSent)
{
    ConfigurationParams read;
    ASSERT_TRUE(manager.getJsonSystemConfiguration(&read));
    nlohmann::json base = nlohmann::json::object();
    // Rebuilds the bag's content as one JSON object, in which the cases can change a single value
    // at a time.
    for (const auto &[key, value] : read.getMap()) {
        base[key] = value;
    }
    // The cases change the first field of the first sensor. If there were none, indexing would
    // create it and the refusal could have another cause.
    ASSERT_FALSE(base["dynamic_configs"][0]["sensor_configs"][0]["fields"].empty());
    const u32 commitsBefore = controller.state().config.commits;
    const auto field = [](nlohmann::json &j) -> nlohmann::json & {
        return j["dynamic_configs"][0]["sensor_configs"][0]["fields"][0];
    };
    // Most values would turn into a harmless number if cut to the target's width: 65636 and
    // 4294967396 both become 100 in 16 bits, and 256 becomes 0 in 8 bits. Others lie one step
    // outside a signed range, such as -32769 and 2147483648.
    const std::vector<std::pair<const char *, std::function<void(nlohmann::json &)>>> cases = {
        {"distance 65636", [&](nlohmann::json &j) { field(j)["distance"] = 65636; }},
        {"distance 4294967396", [&](nlohmann::json &j) { field(j)["distance"] = 4294967396ull; }},
        {"distance -5", [&](nlohmann::json &j) { field(j)["distance"] = -5; }},
        {"distance 1e308", [&](nlohmann::json &j) { field(j)["distance"] = 1e308; }},
        {"restart_timeout -1", [&](nlohmann::json &j) { field(j)["restart_timeout"] = -1; }},
        {"rcs_gain 635.36", [&](nlohmann::json &j) { field(j)["rcs_gain"] = 635.36; }},
        {"field id 256", [&](nlohmann::json &j) { field(j)["id"] = 256; }},
        {"sensor pitch -32769", [](nlohmann::json &j) { j["sensors"][0]["pitch"] = -32769; }},
        {"sensor hwid 4294967296", [](nlohmann::json &j) { j["sensors"][0]["hwid"] = 4294967296ull; }},
        {"country_override 256", [](nlohmann::json &j) { j["country_override"] = 256; }},
        {"sod_sensitivity_db 2147483648", [](nlohmann::json &j) { j["sod_sensitivity_db"] = 2147483648LL; }},
    };
    for (const auto &[what, change] : cases) {
        // Each case starts from a fresh copy, so exactly one value is out of range and the error
        // can be put down to it.
        nlohmann::json changed = base;
        change(changed);
        ConfigurationParams bag;
        bag.parse(&changed);
        // Clears the requests of the first read and of the case before, so an empty list means
        // that this write sent nothing.
        forget();
        std::string hash = "kept";
        const ErrCodeRetVal_t r = manager.setJsonSystemConfiguration(&bag, "", &hash, false, true);
        EXPECT_EQ(r.errorCode, "parse-params-error") << what;
        EXPECT_TRUE(controller.requests().empty()) << what;
        EXPECT_EQ(hash, "kept") << what;
    }
    EXPECT_EQ(controller.state().config.commits, commitsBefore);
}

// Covers the grouped and the streamed form on both links, with revision 34 adding the setup's
// rework to field type 4.
INSTANTIATE_TEST_SUITE_P(Links, JsonConfigurationRoundTrip,
                         ::testing::Values(Case{Link::Http, 27}, Case{Link::Http, 30}, Case{Link::Http, 33},
                                           Case{Link::Http, 34}, Case{Link::Cp2130, 30}, Case{Link::Cp2130, 33}),
                         caseName);

// A PROFINET controller of the JX edition whose fieldbus identity is not yet the edition's: the JSON write
// writes it, commits, and restarts the controller, then finds it again.
class JsonWriteWithRestart : public ::testing::Test, public ComManagerFixture {
protected:
    // The model, customer code and parameters are set before the login, so the session meets the
    // controller as this edition from the start.
    void SetUp() override
    {
        controller.configure([](SimulatedController::State &s) {
            s.revision = 32;
            s.modelType = 6;
            s.customerCode = parseShortSerialNumber("JX001");
            s.parameters[17] = 1;
            s.parameters[158] = 100;
            s.parameters[212] = 8;
        });
        ASSERT_TRUE(connectAndLogin(Link::Http));
    }
};

// The order matters: a restart before the last commit would lose the configuration, so the test
// checks where the two requests stand relative to each other.
TEST_F(JsonWriteWithRestart, IdentityWrittenThenCommittedRestartedAndFoundAgain)
{
    ConfigurationParams bag;
    ASSERT_TRUE(manager.getJsonSystemConfiguration(&bag));
    bag.setString("cfg_pc_name", "restart");
    forget();
    std::string hash;
    const ErrCodeRetVal_t written = manager.setJsonSystemConfiguration(&bag, "", &hash, false, true);
    ASSERT_TRUE(written.ok) << written.errorCode;
    const SimulatedController::State state = controller.state();
    EXPECT_EQ(state.parameters[242], 640u);
    EXPECT_EQ(state.config.commits, 2u) << "the identity's commit, then the configuration's";
    EXPECT_TRUE(state.bootMode) << "found again in its boot loader, which starts the application by itself";
    const auto ids = controller.requestIds();
    // Searching from the back finds the last request of each kind, which matters for the commit as
    // there are two of them.
    const auto commit = std::find(ids.rbegin(), ids.rend(), ZAN_CMD_COMMIT);
    const auto boot = std::find(ids.rbegin(), ids.rend(), ZAN_CMD_SET_BOOTLOADER);
    ASSERT_NE(boot, ids.rend());
    // The distances are counted from the end of the list, so the smaller one belongs to the later
    // request.
    EXPECT_LT(boot - ids.rbegin(), commit - ids.rbegin()) << "the restart follows the last commit";
    // Once the application runs again, a new login reads the configuration just committed.
    clock.clock().advance(std::chrono::seconds(5));
    // The simulated time has moved on by 5 seconds, enough for the application to be running,
    // before the manager is asked to connect again.
    ASSERT_TRUE(manager.checkReconnection(30, false));
    EXPECT_FALSE(controller.state().bootMode);
    std::string again;
    ASSERT_TRUE(manager.getConfigurationHash(&again));
    EXPECT_EQ(again, hash);

    // In line with the edition now: the next write neither writes the identity nor restarts.
    forget();
    ASSERT_TRUE(manager.setJsonSystemConfiguration(&bag, "", &hash, false, true).ok);
    const auto later = controller.requestIds();
    EXPECT_EQ(std::count(later.begin(), later.end(), ZAN_CMD_SET_BOOTLOADER), 0);
    // One more than the two from the first write: the configuration's commit, with no separate one
    // for the identity.
    EXPECT_EQ(controller.state().config.commits, 3u);
}

// Works on a record in memory without a connection and checks the gain reduction by distance, its
// limits, and the refusal on the way back.
TEST(HiddenParameters, ReductionByFarEdgeNeverWrapsTheGain)
{
    // No login fills the session's data here, so the test sets the revision in it directly, before
    // the manager is created.
    ScopedSessionRecord keep(ScopedSessionRecord::Start::Clear);
    ScopedSessionRecord::useRevision(32);
    ComManager manager; // family 0: no sensor is asked
    auto record = std::make_unique<RawSystemConfiguration>();
    record->params[16] = 3;
    record->params[17] = 1;
    // Bit 8 + n stands for the sensor with index n, so bit 10 marks the third one.
    record->params[158] = 1u << (8 + 2); // sensor 3
    struct Row {
        u16 far;
        u16 gain;
        u8 mode;
        u16 expectedGain;
        i16 reduction;
    };
    // A far edge of 300 still takes 400 off, while 301 takes 300 and 500 takes 200. In the third
    // row 150 - 200 stops at 0, where 16 bits would wrap to 65486. The last row has working mode 1
    // and is left as it is.
    const Row rows[4] = {{300, 2000, 0, 1600, 400}, {301, 2000, 0, 1700, 300}, {500, 150, 0, 0, 200}, {300, 2000, 1, 2000, 0}};
    for (u32 k = 0; k < 4; ++k) {
        RawFieldRecord &f = record->fieldSets[0][2][k];
        f.isUsed = 1;
        f.maxRangeCm = rows[k].far;
        f.RCSGain = rows[k].gain;
        f.workingMode = rows[k].mode;
    }
    record->fieldSets[0][1][0] = record->fieldSets[0][2][0]; // sensor 2 has no bit: untouched
    ASSERT_TRUE(CommitHiddenParams::customizeConfigurationAfterGet(manager, *record));
    for (u32 k = 0; k < 4; ++k) {
        EXPECT_EQ(record->fieldSets[0][2][k].RCSGain, rows[k].expectedGain) << k;
        // The reduction noted is the full step for the distance: 200 in the third row, although
        // the gain had just 150 to give.
        EXPECT_EQ(record->rcsReduction[0][2][k], rows[k].reduction) << k;
    }
    EXPECT_EQ(record->fieldSets[0][1][0].RCSGain, 2000);

    // A write that enables the first form is refused naming the sensor; 239 becomes 600 either way.
    EXPECT_FALSE(CommitHiddenParams::customizeConfigurationBeforeSet(*record));
    // Parameter 239 is already replaced when the call fails, so a refusal does not mean an
    // untouched record.
    EXPECT_EQ(record->params[239], 600u);
    // With the sensor bits cleared the same record is accepted, so they alone caused the refusal.
    record->params[158] = 0;
    EXPECT_TRUE(CommitHiddenParams::customizeConfigurationBeforeSet(*record));
}

// Three, two and one input bytes cover the three endings of Base64: no padding, one sign and two.
TEST(ConfigurationBase64, EncodesWithPaddingAndRespectsCapacity)
{
    char out[16] = {};
    EXPECT_EQ(ComManager::encodeBase64(reinterpret_cast<const u8 *>("abc"), 3, out, sizeof out), 4u);
    // The text is taken by its returned length of 4, so the check does not depend on a closing
    // zero.
    EXPECT_EQ(std::string(out, 4), "YWJj");
    EXPECT_EQ(ComManager::encodeBase64(reinterpret_cast<const u8 *>("ab"), 2, out, sizeof out), 4u);
    EXPECT_EQ(std::string(out, 4), "YWI=");
    EXPECT_EQ(ComManager::encodeBase64(reinterpret_cast<const u8 *>("a"), 1, out, sizeof out), 4u);
    EXPECT_EQ(std::string(out, 4), "YQ==");
    // Three bytes need four characters; with room for three the function reports 0 rather than a
    // partial result.
    EXPECT_EQ(ComManager::encodeBase64(reinterpret_cast<const u8 *>("abc"), 3, out, 3), 0u);
    // Empty input gives 0 as well, so a caller cannot tell it from missing room by the result
    // alone.
    EXPECT_EQ(ComManager::encodeBase64(reinterpret_cast<const u8 *>("abc"), 0, out, sizeof out), 0u);
}

} // namespace
