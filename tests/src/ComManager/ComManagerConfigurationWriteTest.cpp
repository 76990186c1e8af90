// Configuration write: streamed and grouped writes read back equal, faults in the middle of a write that commit
// nothing, and the JSON write.
#include "ConfigurationTestFixture.h"

#include "ConfigurationParams.h"
#include "InterruptRequest.h"
#include "RecordEquality.h"
#include "ZANCommandCodes.h"

#include <Poco/Format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

// Runs once for each pair of link and revision listed in the Links suite below. SetUp leaves a
// logged-in session and an emptied record of requests, so what a test finds on the controller
// comes from its own calls.
class ConfigurationRoundTrip : public ::testing::TestWithParam<Case>, public ComManagerFixture {
protected:
    void SetUp() override
    {
        // The revision has to be in place before the connect, because the host learns it while
        // connecting and picks the form of its later exchanges from it.
        setRevision(GetParam().revision);
        ASSERT_TRUE(connectAndLogin(GetParam().link));
        forget();
    }
};

TEST_P(ConfigurationRoundTrip, MaximalConfigurationIsWrittenCommittedAndReadBackEqual)
{
    const u32 revision = GetParam().revision;
    auto written = makeMaximalRecord(revision);
    std::string hash;
    ASSERT_TRUE(manager.setSystemConfiguration(*written, &hash, "bench-pc"));
    EXPECT_EQ(hash.size(), 24u);
    // The debug lines of the stream: every field's shape first, then each item's shapes and validity.
    const u32 lastFieldset = written->params[17];
    // Parameters 16 and 17 hold the counts of sensors and fieldsets, so the last item of the
    // stream sits at count minus one. With 2 sensors and 3 fieldsets that is fieldSets[2][1].
    const u32 lastSensor = written->params[16];
    const int lastShape = written->fieldSets[lastFieldset - 1][lastSensor - 1][3].fovShapeType;
    EXPECT_TRUE(log.contains(Poco::format("config %u sens %u field 3 shape %d", lastFieldset, lastSensor, lastShape)));
    EXPECT_TRUE(log.contains(Poco::format("singleSensorData -> field 3 shape %d", lastShape)));
    EXPECT_TRUE(log.contains("Sensor validity 1"));
    EXPECT_TRUE(log.contains("Sensor validity 0"));

    // A copy of the controller's state right after the write. The values that the host does not
    // write, such as checks, revision words and status, are compared with this copy further down.
    const SimulatedController::State after = controller.state();
    EXPECT_EQ(after.config.commits, 1u);
    ASSERT_EQ(after.config.fieldsets.size(), kSensors * kFieldsets);

    auto read = std::make_unique<RawSystemConfiguration>();
    ASSERT_TRUE(manager.getSystemConfiguration(*read, 0));
    // Every parameter the host writes is back; the others are the controller's own.
    Corvane::ComManager::ParameterRange ranges[kRawParamCount];
    u32 count = 0;
    ComManager::buildParameterRanges(ranges, count);
    std::vector<bool> writtenIndex(kRawParamCount, false);
    for (u32 r = 0; r < count; ++r) {
        // Both ends of a range belong to it: a range from 10 to 12 marks 10, 11 and 12. Spreading
        // the ranges into one flag for each index lets the loop below check the whole parameter
        // table, including the gaps between ranges.
        for (u32 i = ranges[r].first; i <= ranges[r].last; ++i) {
            writtenIndex[i] = true;
        }
    }
    for (u32 i = 0; i < kRawParamCount; ++i) {
        // An index outside the ranges is expected to hold the controller's value even where the
        // record carried another one, so a write that strays outside its ranges shows up here as
        // well.
        EXPECT_EQ(read->params[i], writtenIndex[i] ? written->params[i] : after.parameters[i]) << "parameter " << i;
    }
    for (u32 s = 0; s < kSensors; ++s) {
        EXPECT_EQ(read->fieldType[s], fieldTypeFor(revision, s)) << s;
        EXPECT_EQ(read->sensorValidity[s], written->sensorValidity[s]) << s;
        // The comparison is byte by byte, so every byte of the block has to survive the round
        // trip, not just selected members.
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
    // Indices 0 to 31 are the fieldsets' checks and fill the array; index 32 is the global check,
    // which comes back through its own pointer. Asking for 32 alone therefore does not need a 33rd
    // element in crcs.
    ASSERT_TRUE(manager.getConfigurationCrc(32, 32, crcs, &global));
    EXPECT_EQ(global, after.config.globalCrc);
    ASSERT_TRUE(manager.getConfigurationCrc(0, 31, crcs, &global));
    // Over HTTP the last of the 32 checks is compared, which shows that the whole range arrived.
    // Over the bridge the first one is compared, so this test says nothing there about the indices
    // after it.
    EXPECT_EQ(crcs[GetParam().link == Link::Http ? 31 : 0],
              after.config.fieldsetCrcs[GetParam().link == Link::Http ? 31 : 0]);
}

// The pairs are those for which the streamed form is used in these tests: over HTTP from revision
// 29, over the bridge from 33. This is the same split that the JSON fixture below makes when it
// chooses its record.
INSTANTIATE_TEST_SUITE_P(Links, ConfigurationRoundTrip,
                         ::testing::Values(Case{Link::Http, 30}, Case{Link::Http, 33}, Case{Link::Http, 34},
                                           Case{Link::Cp2130, 33}, Case{Link::Cp2130, 34}),
                         caseName);

TEST_P(ConfigurationTest, RefusedBlockMidWriteCommitsNothing)
{
    // The block number counts as the log line does: the refused block 2 is the one named in "Error
    // sending block: 2". Blocks before it have been accepted by then, so the controller holds part
    // of a configuration when the write fails.
    controller.configure([](SimulatedController::State &s) { s.config.refuseWriteBlock = 2; });
    auto record = makeMaximalRecord(33);
    std::string hash = "kept";
    EXPECT_FALSE(manager.setSystemConfiguration(*record, &hash, "pc"));
    // The caller's hash is filled on success alone. A failed write has to leave the old text, so
    // that a caller cannot take it for the hash of a new configuration.
    EXPECT_EQ(hash, "kept");
    EXPECT_FALSE(anyCommit());
    EXPECT_TRUE(log.contains("Error sending block: 2"));
    EXPECT_TRUE(log.contains("Cannot set variables(1)"));
    // No block has the number -1, so this switches the fault off before the controller's
    // configuration is checked.
    controller.configure([](SimulatedController::State &s) { s.config.refuseWriteBlock = -1; });
    expectUnchanged();
}

TEST_P(ConfigurationTest, DroppedConnectionMidWriteCommitsNothing)
{
    controller.configure([](SimulatedController::State &s) { s.config.dropAfterWriteBlock = 3; });
    auto record = makeMaximalRecord(33);
    EXPECT_FALSE(manager.setSystemConfiguration(*record, nullptr, "pc"));
    EXPECT_FALSE(anyCommit());
    // The dropped connection leaves the controller silent. It has to answer again before
    // expectUnchanged, or the check would fail for want of a reply rather than for a changed
    // configuration.
    controller.configure([](SimulatedController::State &s) {
        s.silent = false;
        s.config.dropAfterWriteBlock = -1;
    });
    expectUnchanged();
}

// A stop request that comes while a block of the write is under way takes effect when that exchange ends: the
// block is not sent again and no further block goes out, whether the controller answers it or stays silent.
// Nothing is committed.
TEST_P(ConfigurationTestOverCp2130, StopRequestEndsTheWriteWhenTheExchangeUnderWayEnds)
{
    constexpr std::size_t kStopDuringBlockRequest = 3;
    constexpr std::size_t kTriesOfOneBlockExchange = 2;
    // Within this test the local type hides the outer Case, which pairs a link with a revision.
    struct Case {
        const char *name;
        bool silentFromTheStop;
        std::size_t blockRequests;
    };
    // When the third block is answered, three block requests are seen in all. When the controller
    // falls silent, the first two blocks take one request each and the third takes both tries of
    // its exchange: 3 - 1 + 2 = 4. A fifth request would mean that the stop was ignored.
    for (const Case c : {Case{"answered", false, kStopDuringBlockRequest},
                         Case{"silent", true, kStopDuringBlockRequest - 1 + kTriesOfOneBlockExchange}}) {
        forget();
        bool stopped = false;
        // The controller handles the request before the count is looked at, so the count includes
        // the block under way and reaches 3 during the third block. The stop is thus raised while
        // the host still waits for that block's answer.
        bridge->setResponder([&](const std::vector<u8> &written) {
            std::vector<u8> answer = controller.answerEncoded(written);
            if (!stopped && controller.requests(ZAN_CMD_SET_STREAMED_CONFIG).size() == kStopDuringBlockRequest) {
                Corvane::InterruptRequest::set();
                // The count may still be 3 when the responder is called again, so the flag makes
                // sure that the stop is raised once in each round.
                stopped = true;
                if (c.silentFromTheStop) {
                    controller.configure([](SimulatedController::State &s) { s.silent = true; });
                    // The controller has already taken this block, but the host gets no bytes
                    // back. The silence set just before covers the second try, which is still
                    // recorded as a request.
                    answer.clear();
                }
            }
            return answer;
        });
        auto record = makeMaximalRecord(33, 2);
        EXPECT_FALSE(manager.setSystemConfiguration(*record, nullptr, "pc")) << c.name;
        // The stop request is shared by the whole process and outlives the write. Left set, it
        // would carry over into the check below, the next round and later tests.
        Corvane::InterruptRequest::clear();
        // The responder above holds references to locals of this round, so it has to be replaced
        // before they go out of scope. The plain responder also lets expectUnchanged talk to the
        // controller.
        bridge->setResponder(controller.encodedResponder());
        controller.configure([](SimulatedController::State &s) { s.silent = false; });

        EXPECT_EQ(controller.requests(ZAN_CMD_SET_STREAMED_CONFIG).size(), c.blockRequests) << c.name;
        EXPECT_FALSE(anyCommit()) << c.name;
        EXPECT_TRUE(log.contains("Stopped by a termination signal before the commit")) << c.name;
        expectUnchanged();
    }
}

TEST_P(ConfigurationTest, WritersRefuseTablesTheRecordCannotHold)
{
    // Each pair breaks one limit and keeps the other count at 1: 7 sensors is one more than the
    // record's 6, and 33 fieldsets is one more than its 32. A check of just one of the two counts
    // would let one pair through.
    for (const auto &[n, m] : {std::pair<u32, u32>{7, 1}, {1, 33}}) {
        auto record = makeMaximalRecord(33);
        record->params[16] = n;
        record->params[17] = m;
        EXPECT_FALSE(manager.setSystemConfiguration(*record, nullptr, "pc")) << n << " " << m;
    }
    // The counts are checked before the first exchange, so not even a read goes out. Without that
    // check the write would index past the record's tables.
    EXPECT_TRUE(controller.requests().empty());
}

TEST_P(ConfigurationTest, JsonWriteThatCannotBeBuiltOrWrittenIsNeverCommitted)
{
    ConfigurationParams empty;
    std::string hash = "kept";
    // A bag without any values cannot be turned into a record. The error code tells this apart
    // from a failure on the link, and the empty request list below shows that the failure comes
    // first.
    const ErrCodeRetVal_t parsed = manager.setJsonSystemConfiguration(&empty, "", &hash, false, true);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.errorCode, "parse-params-error");
    EXPECT_TRUE(controller.requests().empty());
    EXPECT_EQ(hash, "kept");
    expectUnchanged();
}

// ---- Grouped form (field tables and parameter ranges) ----

TEST_P(GroupedConfiguration, MaximalConfigurationIsWrittenCommittedAndReadBackEqual)
{
    const u32 revision = GetParam().revision;
    auto written = makeGroupedRecord(revision);
    std::string hash;
    ASSERT_TRUE(manager.setSystemConfiguration(*written, &hash, "bench-pc"));
    EXPECT_EQ(hash.size(), 24u);
    // The same call as in the streamed test is used here; the host itself chooses the grouped
    // form. This line proves that the choice was made, since the results alone would look alike.
    EXPECT_FALSE(anyRequest(ZAN_CMD_SET_STREAMED_CONFIG));
    const SimulatedController::State after = controller.state();
    EXPECT_EQ(after.config.commits, 1u);
    ASSERT_EQ(after.config.fieldsets.size(), kSensors * kFieldsets);

    forget();
    auto read = std::make_unique<RawSystemConfiguration>();
    // The log still holds the lines of the write. Clearing it makes the search below find the
    // markers of this read.
    log.clear();
    ASSERT_TRUE(manager.getSystemConfiguration(*read, 0));
    EXPECT_FALSE(anyRequest(ZAN_CMD_GET_STREAMED_CONFIG));
    // Its markers: "1" for the revision block, then "2" where one request carries the whole block.
    const std::vector<std::string> texts = log.texts();
    const auto marker = std::find(texts.begin(), texts.end(), "getMultiMsgSystemConfiguration");
    // Guards the two accesses that follow. If the marker is missing, the search returns the end
    // and the distance is 0; with the marker found but fewer than two lines after it, the distance
    // is 1 or 2. In both cases the test stops here.
    ASSERT_GE(texts.end() - marker, 3);
    EXPECT_EQ(marker[1], "1");
    EXPECT_EQ(marker[2] == "2", GetParam().link == Link::Http);
    Corvane::ComManager::ParameterRange ranges[kRawParamCount];
    u32 count = 0;
    ComManager::buildParameterRanges(ranges, count);
    for (u32 r = 0; r < count; ++r) {
        for (u32 i = ranges[r].first; i <= ranges[r].last; ++i) {
            // Parameter 158 depends on the revision. From 32 on it is compared like the others;
            // below that the read yields 100 whatever the record carried, which is checked after
            // the loop.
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
    EXPECT_EQ(read->sensorRevisions[5][1], after.sensors[5].firmwareVersion);
    EXPECT_EQ(read->sensorRevisions[5][6], after.sensors[5].serialNumber);
    EXPECT_EQ(read->statusSnapshot.statusFlags, after.status.statusBlock[0]);

    // The grouped write left one variable per request for the session: every range read asks for two entries.
    for (const ZANPacket &request : controller.requests()) {
        if (request.msgId == ZAN_CMD_GET_PARAMETER) {
            // The payload starts with the first and last index of the range, both included: 10 and
            // 11 give a difference of 1, that is two entries. The cast prints the index as a
            // number instead of a character.
            EXPECT_LE(request.payload[1] - request.payload[0], 1) << int(request.payload[0]);
        }
    }
    // Without this the loop above would also pass if the read had sent no parameter request at
    // all.
    EXPECT_TRUE(anyRequest(ZAN_CMD_GET_PARAMETER));

    // One configuration store: a controller that also streams gives the same fields over HTTP.
    if (revision >= 29) {
        // The connection is made anew because the link decides the form of the read. What was
        // written field by field is now read as a stream, and has to give the same fields and the
        // same hash.
        manager.disconnect();
        ASSERT_TRUE(connectAndLogin(Link::Http));
        auto streamedRead = std::make_unique<RawSystemConfiguration>();
        ASSERT_TRUE(manager.getSystemConfiguration(*streamedRead, 0));
        EXPECT_TRUE(sameFieldSets(*streamedRead, *written));
        EXPECT_EQ(streamedRead->configHash, hash);
    }
}

TEST_P(GroupedConfiguration, TwoFieldFamilyKeepsFieldsTwoAndThreeClosed)
{
    // The family is the controller's own: the host never writes parameter 202.
    controller.configure([](SimulatedController::State &s) { s.parameters[202] = 3; });
    auto written = makeGroupedRecord(GetParam().revision, 3, 1);
    ASSERT_TRUE(manager.setSystemConfiguration(*written, nullptr, "pc"));
    for (const ZANPacket &request : controller.requests()) {
        if (request.msgId == ZAN_CMD_SET_SENSOR_FIELD_V0) {
            EXPECT_LT(request.payload[2], 2) << "fields 2 and 3 of a two-field family are never written";
        }
        if (request.msgId == ZAN_CMD_SET_PARAMETER) {
            // The payload gives a range, so 202 has to be looked for between its ends and not just
            // at them: a request for 200 to 205 would overwrite it too.
            EXPECT_FALSE(request.payload[0] <= 202 && 202 <= request.payload[1]) << "parameter 202 is the controller's";
        }
    }
    EXPECT_TRUE(anyRequest(ZAN_CMD_SET_SENSOR_FIELD_V0));
    auto read = std::make_unique<RawSystemConfiguration>();
    ASSERT_TRUE(manager.getSystemConfiguration(*read, 0));
    EXPECT_TRUE(sameFieldSets(*read, *written));
    const RawFieldRecord &closed = read->fieldSets[4][2][3];
    EXPECT_EQ(closed.isUsed, 0);
    EXPECT_EQ(closed.RCSGain, 2000);
    // A closed field has no depth and starts where field 1 ends. If field 1 ends at 400 cm, field
    // 3 reads as 400 to 400.
    EXPECT_EQ(closed.minRangeCm, read->fieldSets[4][2][1].maxRangeCm);
    EXPECT_EQ(closed.maxRangeCm, closed.minRangeCm);
}

TEST_P(GroupedConfiguration, RefusedFieldWriteCommitsNothing)
{
    // A first configuration is committed so that there is something to lose. Compared with an
    // empty controller, a partly applied write would be harder to tell from an untouched one.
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
    // Shows that the failure came in the middle: field writes had gone out, yet no commit
    // followed.
    EXPECT_TRUE(anyRequest(ZAN_CMD_SET_SENSOR_FIELD_V0));
    EXPECT_FALSE(anyRequest(ZAN_CMD_COMMIT));
    EXPECT_TRUE(log.contains("Fieldset set NOT ok"));
    EXPECT_TRUE(log.contains("Cannot set variables(1)"));
    const SimulatedController::State now = controller.state();
    EXPECT_EQ(now.config.commits, before.config.commits);
    EXPECT_EQ(now.config.hash, before.config.hash);
    EXPECT_EQ(now.config.fieldsetCrcs, before.config.fieldsetCrcs);
    EXPECT_EQ(now.config.globalCrc, before.config.globalCrc);
    // The sizes are compared first, and at() throws for a key that is gone. Together they show
    // that the controller holds the same items as before, with none added and none lost.
    ASSERT_EQ(now.config.fieldsets.size(), before.config.fieldsets.size());
    for (const auto &[key, item] : before.config.fieldsets) {
        EXPECT_TRUE(sameRecord(now.config.fieldsets.at(key).fieldset, item.fieldset));
    }
}

// ---- The JSON configuration ----

class JsonConfigurationRoundTrip : public ::testing::TestWithParam<Case>, public ComManagerFixture {
protected:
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
        std::copy(state.parameters.begin(), state.parameters.end(), earlier->params);
        // Has to come after the copy, which fills the whole parameter table and would put the
        // controller's own counts back.
        earlier->params[16] = 2;
        earlier->params[17] = 3;
        // A controller past its first start: the wizard's state word and the configuration interface's mask as
        // every configuration write leaves them.
        earlier->params[158] = 100;
        // The configuration bag knows field type 4 only (cuboid sensors have their own command), and each field
        // starts where the one before it ends.
        // The bag has no sensor block either.
        for (u32 sensor = 0; sensor < kSensors && GetParam().revision >= 34; ++sensor) {
            earlier->fieldType[sensor] = ZANP_FIELD_TYPE_4;
            earlier->sensorExtData[sensor] = RawSensorExtData{};
            for (u32 j = 0; j < kFieldsets; ++j) {
                earlier->fieldSetAux[j][sensor] = 0;
                u16 end = 0;
                for (u32 i = 0; i < kRawFieldsPerSensor; ++i) {
                    RawFieldRecord &f = earlier->fieldSets[j][sensor][i];
                    f = makeField(ZANP_FIELD_TYPE_4, j, sensor, i, 0);
                    // The depth has to be taken before minRangeCm is overwritten. With depths of
                    // 100 and 250 cm the fields become 0 to 100 and 100 to 350: the depths stay as
                    // made and the gaps or overlaps between fields go.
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

    // The JSON object keeps its keys sorted, so two bags with equal content give equal text
    // whatever the order in which they were filled. One string comparison then covers the whole
    // configuration.
    static std::string textOf(const ConfigurationParams &bag)
    {
        nlohmann::json object;
        bag.toJson(object);
        return object.dump();
    }
};

TEST_P(JsonConfigurationRoundTrip, WhatIsReadIsWrittenBackAndReadAgainEqual)
{
    ConfigurationParams first;
    ASSERT_TRUE(manager.getJsonSystemConfiguration(&first));
    // The name is set to the same text in both bags, here for the write and later for the
    // comparison, so it cannot cause a difference between them.
    first.setString("cfg_pc_name", "round-trip");
    const u32 commitsBefore = controller.state().config.commits;
    // A copy of the items taken before the write. The loop below looks up each item in it, so an
    // item that the write had added would make at() throw.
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
    // The hash has been checked against the commit's on the line before. Giving both bags the same
    // one leaves the text comparison to judge everything else.
    second.setString("config_hash", first.getString("config_hash"));
    EXPECT_EQ(textOf(second), textOf(first));
}

TEST_P(JsonConfigurationRoundTrip, NumbersTheRecordCannotHoldAreRefusedBeforeAnythingIsSent)
{
    ConfigurationParams read;
    ASSERT_TRUE(manager.getJsonSystemConfiguration(&read));
    nlohmann::json base = nlohmann::json::object();
    for (const auto &[key, value] : read.getMap()) {
        base[key] = value;
    }
    // Indexing a missing element of a JSON array would quietly create it. The assertion makes sure
    // that the cases below change a field that was really read.
    ASSERT_FALSE(base["dynamic_configs"][0]["sensor_configs"][0]["fields"].empty());
    const u32 commitsBefore = controller.state().config.commits;
    // Returns a reference into the document passed in, so an assignment to a key changes that
    // document itself.
    const auto field = [](nlohmann::json &j) -> nlohmann::json & {
        return j["dynamic_configs"][0]["sensor_configs"][0]["fields"][0];
    };
    // The numbers are chosen so that a plain narrowing would give a believable value: 65636
    // becomes 100 in 16 bits, 4294967396 becomes 100 in 32 bits, and a field id of 256 becomes 0
    // in a byte. Others lie one step outside their type, such as -32769 for a signed 16-bit number
    // and 2147483648 for a signed 32-bit one.
    const std::vector<std::pair<const char *, std::function<void(nlohmann::json &)>>> cases = {
        // Below revision 34 a field's depth travels in 16-bit millimetres; from 34 its ends in 16-bit centimetres.
        {"distance beyond the field record",
         [&](nlohmann::json &j) { field(j)["distance"] = GetParam().revision < 34 ? 65636 : 655360; }},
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
        // Each case starts from a fresh copy of what was read, so exactly one value is wrong and
        // the refusal can be put down to it.
        nlohmann::json changed = base;
        change(changed);
        ConfigurationParams bag;
        bag.parse(&changed);
        forget();
        std::string hash = "kept";
        const ErrCodeRetVal_t r = manager.setJsonSystemConfiguration(&bag, "", &hash, false, true);
        EXPECT_EQ(r.errorCode, "parse-params-error") << what;
        EXPECT_TRUE(controller.requests().empty()) << what;
        EXPECT_EQ(hash, "kept") << what;
    }
    EXPECT_EQ(controller.state().config.commits, commitsBefore);
}

// By the choice made in SetUp, HTTP at revision 27 and the bridge at 30 start from a grouped
// record, and the other four pairs from a streamed one. The JSON path is thus run over both forms.
INSTANTIATE_TEST_SUITE_P(Links, JsonConfigurationRoundTrip,
                         ::testing::Values(Case{Link::Http, 27}, Case{Link::Http, 30}, Case{Link::Http, 33},
                                           Case{Link::Http, 34}, Case{Link::Cp2130, 30}, Case{Link::Cp2130, 33}),
                         caseName);

// A PROFINET controller of the JX edition whose fieldbus identity is not yet the edition's: the JSON write
// writes it, commits, and restarts the controller, then finds it again.
class JsonWriteWithRestart : public ::testing::Test, public ComManagerFixture {
protected:
    void SetUp() override
    {
        controller.configure([](SimulatedController::State &s) {
            makeJxEditionProfinet(s);
            s.parameters[17] = 1;
            s.parameters[158] = 100;
            s.parameters[212] = 8;
        });
        ASSERT_TRUE(connectAndLogin(Link::Http));
    }
};

TEST_F(JsonWriteWithRestart, IdentityWrittenThenCommittedRestartedAndFoundAgain)
{
    ConfigurationParams bag;
    // The bag holds what the controller already has, so the restart that follows is caused by the
    // fieldbus identity and not by a changed configuration.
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
    const auto commit = std::find(ids.rbegin(), ids.rend(), ZAN_CMD_COMMIT);
    const auto boot = std::find(ids.rbegin(), ids.rend(), ZAN_CMD_SET_BOOTLOADER);
    ASSERT_NE(boot, ids.rend());
    // Both searches run from the end, so a smaller distance means a later request. With a commit
    // at index 7 and the boot request at index 9 of ten requests, the distances are 2 and 0.
    EXPECT_LT(boot - ids.rbegin(), commit - ids.rbegin()) << "the restart follows the last commit";
    // Once the application runs again, a new login reads the configuration just committed.
    clock.clock().advance(std::chrono::seconds(5));
    // The time was moved on so that the boot loader can hand over to the application. The
    // reconnection also logs in again, which the hash read below relies on.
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
    // One more than the two commits of the first write: the configuration is committed again, but
    // the identity no longer needs a commit of its own.
    EXPECT_EQ(controller.state().config.commits, 3u);
}

} // namespace
