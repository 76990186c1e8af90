/*
 * Runs the command engine, ComHelper, against a simulated controller over real HTTP, with a fake
 * clock in place of the engine's pauses. A typical test scripts the controller's next replies,
 * sends one command, and compares the return value with the packets the simulator recorded, the
 * pauses the clock noted and the log lines. The first fixture covers single commands with their
 * retries, re-authentication and delayed-response polling; later tests cover opening, the
 * keep-alive task and closing. The session record, the capability flags and the clock are
 * process-wide, so tests hold them through scoped objects or reset them by hand between rows.
 */
#include "CapabilityFlags.h"
#include "ComHelper.h"
#include "AnyReplyCheck.h"
#include "ComHelperResponseOldNewCallback.h"
#include "ComSessionState.h"
#include "ControllerSimulator.h"
#include "CtrlHttpInterface.h"
#include "FakeClock.h"
#include "HangGuard.h"
#include "LogCapture.h"
#include "ScopedSessionRecord.h"
#include "ZANCommandCodes.h"

#include <Poco/Message.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

TEST(ComHelperCommandName, TableRowsAndGaps)
{
    const std::pair<int, const char *> rows[] = {
        {0, "ACK"},
        {17, "GET_BOOT"},
        {37, "GET_NEXT_EVENT_DIAGNISTIC_LOG"},
        {44, "NACK"},
        {45, "GET_DELAYED_RESPONSE"},
        {106, "ST_RESTORE_STATUS"},
        {107, "??"},
        {199, "??"},
        {200, "DO_CIP_SAFETY_ACTION"},
        {201, "??"},
        {254, "??"},
        {255, "UNAUTHORIZED"},
    };
    for (const auto &[id, name] : rows) {
        EXPECT_EQ(Corvane::ComHelper::getCommandName(static_cast<u8>(id)), name) << id;
    }
}

TEST(ComHelperCommandName, EveryNamedIdIsUniqueAndMatchesItsCode)
{
    std::set<std::string> names;
    int named = 0;
    // The counter is an int because a u8 would wrap from 255 to 0 and the loop would not end.
    for (int id = 0; id < 256; ++id) {
        const std::string name = Corvane::ComHelper::getCommandName(static_cast<u8>(id));
        if (name != "??") {
            ++named;
            // The insert reports false for a name that is already in the set, which catches two
            // ids sharing one name.
            EXPECT_TRUE(names.insert(name).second) << name;
        }
    }
    // Naming a further command changes this count. 109 is what the ids 0 to 106 together with 200
    // and 255 add up to.
    EXPECT_EQ(named, 109);
    EXPECT_EQ(Corvane::ComHelper::getCommandName(ZAN_CMD_GET_STREAMED_CONFIG), "GET_STREAMED_CONFIG");
    EXPECT_EQ(Corvane::ComHelper::getCommandName(ZAN_CMD_HEARTBEAT), "HEARTBEAT");
}

// The engine against the controller simulator over real HTTP.

using Corvane::ComHelper;
using Corvane::ComHelperResponseOldNewCallback;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

// The owner handed to the engine: counts re-authentications and does what the test asks.
struct Owner {
    // Raised on entry, before the action runs, so a failed re-authentication counts as well.
    int calls = 0;
    // The answer when no action is set; with an action it is not read.
    bool result = true;
    // Gets the refused request and may change it, for example put a new token into it, before the
    // engine sends it again.
    std::function<bool(ZANPacket *)> action;
};

// The engine passes back the pointer it was constructed with as a void pointer, so the cast holds
// only for an engine that was given an Owner.
bool keepAliveSession(void *owner, ZANPacket *request)
{
    auto *state = static_cast<Owner *>(owner);
    ++state->calls;
    return state->action ? state->action(request) : state->result;
}

// Gives each test an open HTTP link to its own simulator. The members' order matters: helper comes
// after the clock, the log, the simulator and the owner it was given, so it is destroyed before
// them, and the session record, declared first, is restored last.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A long idle period keeps the keep-alive task out of the exchanges under test.
        sim.setDefaultKeepAlive("timeout=100000");
        // Opening sends a connect test to /loopback. It does not show up in sim.packets(), so the
        // packet lists in the tests start with the first command.
        ASSERT_TRUE(helper.open("http", sim.address()));
    }

    // Runs while all members still exist. A test may have closed the helper itself, so closing
    // twice has to be harmless.
    void TearDown() override { helper.close(); }

    // Every test starts from no connected controller and leaves the record as it found it.
    Corvane::Testing::ScopedSessionRecord session{Corvane::Testing::ScopedSessionRecord::Start::Clear};

    // Builds a packet with the five payload bytes 1 to 5. The variable-length flag is the default,
    // so the simulator's echo has length 5 as well. Each call takes a number from the engine, so
    // building a request already moves the numbering on.
    ZANPacket request(u8 msgId, u8 flags = ZAN_PACKET_FLAG_VARIABLE_LENGTH)
    {
        ZANPacket packet;
        std::memset(&packet, 0, sizeof packet);
        // This number is not the one that goes out: the exchange stamps its own. The first request
        // takes 0 here and is sent as 1.
        ZANPacket_initHeader(&packet, msgId, flags, helper.nextSequence(), 0);
        const u8 payload[5] = {1, 2, 3, 4, 5};
        std::memcpy(packet.payload, payload, sizeof payload);
        packet.length = sizeof payload;
        return packet;
    }

    // Sends with the fixture's reply check, which accepts any reply, and a read timeout of 500 ms.
    // The defaults of 20 ms before the send and 100 ms before the read reappear in the recorded
    // sleeps.
    int send(ZANPacket &packet, u32 attempts = 3, u32 preSend = 20, u32 preRead = 100)
    {
        // Cleared first, so that a reply left by an earlier exchange cannot satisfy an expectation
        // about this one.
        std::memset(&response, 0, sizeof response);
        return helper.sendCommand(&packet, &response, attempts, preSend, preRead, 500, &check);
    }

    // The numbers as the controller received them, retries included: a repeated number is a
    // resend, a new one a fresh exchange.
    std::vector<u8> sequences() const
    {
        std::vector<u8> result;
        for (const ZANPacket &p : sim.packets()) {
            result.push_back(p.seq);
        }
        return result;
    }

    std::vector<u8> messageIds() const
    {
        std::vector<u8> result;
        for (const ZANPacket &p : sim.packets()) {
            result.push_back(p.msgId);
        }
        return result;
    }

    // One clock for the whole test, whose list of sleeps keeps growing; tests that loop over rows
    // remember its length and compare only what was added.
    ScopedFakeClock fakeClock;
    LogCapture log;
    ControllerSimulator sim;
    Owner owner;
    ComHelper helper{keepAliveSession, &owner};
    ComHelperResponseOldNewCallback check = anyReplyCheck();
    ZANPacket response{};
};

TEST_F(EngineTest, AcknowledgedCommandSendsTheEncodedRequestOnceAndAdvancesTheSequenceByTwo)
{
    ZANPacket first = request(ZAN_CMD_GET_PARAM_REV);
    ASSERT_EQ(send(first), 0);
    ZANPacket second = request(ZAN_CMD_GET_PARAM_REV);
    ASSERT_EQ(send(second), 0);

    const auto bodies = sim.requests("/singleRawCommand");
    ASSERT_EQ(bodies.size(), 2u);
    u8 expected[ZAN_PACKET_MAX_ENCODED];
    u16 length = 0;
    // Encoding the caller's packet again after the exchange gives the bytes that were sent,
    // because sendCommand wrote the stamped sequence number into that packet: it was built with 0
    // and went out with 1.
    ASSERT_EQ(ZANPacket_encode(&first, expected, sizeof expected, &length), 0);
    EXPECT_EQ(bodies[0].body, std::vector<u8>(expected, expected + length));
    EXPECT_EQ(bodies[0].header("Content-Type"), "application/octet-stream");
    // nextSequence took 0 and 2, the exchanges stamped 1 and 3.
    EXPECT_EQ(sequences(), (std::vector<u8>{1, 3}));
    // The simulator echoes the payload; the reply reached the caller.
    EXPECT_EQ(response.msgId, ZAN_CMD_ACK);
    EXPECT_EQ(response.seq, 3);
    EXPECT_EQ(response.length, 5);
    EXPECT_EQ(response.payload[4], 5);
    EXPECT_TRUE(log.contains("Sending command GET_PARAM_REV (27) with token 0x00000000"));
    // One pause before the send and one before the read for each of the two exchanges, with
    // nothing added after a success.
    EXPECT_EQ(fakeClock.clock().sleeps(), (std::vector<std::chrono::milliseconds>{20ms, 100ms, 20ms, 100ms}));
}

TEST_F(EngineTest, ZeroAttemptsSendNothing)
{
    ZANPacket packet = request(ZAN_CMD_GET_STATUS);
    EXPECT_EQ(send(packet, 0), -1);
    EXPECT_TRUE(sim.packets().empty());
    // The request took number 0, so 1 shows that a command without attempts stamps nothing.
    EXPECT_EQ(helper.nextSequence(), 1);
}

// A read that fails leaves open whether the controller saw the request, so the try is repeated
// unchanged, under the same number. The log counts the tries from 0, so the third of three is
// "retry 2 on max 3".
TEST_F(EngineTest, FailedReadsResendTheSameSequenceNumber)
{
    sim.script({SimStep::drop(), SimStep::drop(), SimStep::drop()});
    ZANPacket packet = request(ZAN_CMD_GET_STATUS);
    EXPECT_EQ(send(packet), -1);
    EXPECT_EQ(sequences(), (std::vector<u8>{1, 1, 1}));
    EXPECT_TRUE(log.contains("Read response failed (retry 0 on max 3)"));
    EXPECT_TRUE(log.contains("Read response failed (retry 2 on max 3)"));
    // Each drop cost the session; each retry opened a new connection.
    EXPECT_EQ(sim.connectionCount(), 3u);
}

TEST_F(EngineTest, SilentDeviceTimesOutEachTry)
{
    // The timeout setter belongs to the HTTP transport and not to the general interface, hence the
    // cast and the check for null.
    auto *http = dynamic_cast<CtrlHttpInterface *>(helper.getCtrlInterface());
    ASSERT_NE(http, nullptr);
    // The socket timeout runs in real time, not on the fake clock, so it is cut to 150 ms (0 s and
    // 150,000 microseconds). Two silent tries then cost about 0.3 s instead of the scripted 10 s
    // each.
    http->setRequestTimeoutForTests(Poco::Timespan(0, 150'000));
    sim.script({SimStep::silent(10s), SimStep::silent(10s)});
    ZANPacket packet = request(ZAN_CMD_GET_STATUS);
    EXPECT_EQ(send(packet, 2), -1);
    EXPECT_EQ(sequences(), (std::vector<u8>{1, 1}));
    EXPECT_TRUE(log.contains("Read command failed - read -1 bytes"));
}

TEST_F(EngineTest, StaleSequenceIsNeverHandedToTheCaller)
{
    // The offset makes the controller answer request 1 with number 0. Only this one step is
    // scripted; after it the simulator acknowledges normally, which ends the second exchange.
    sim.script(SimStep::ack({9}).withSequenceOffset(-1));
    ZANPacket packet = request(ZAN_CMD_GET_STATUS);
    ASSERT_EQ(send(packet), 0);
    // The second exchange carries a new number.
    EXPECT_EQ(sequences(), (std::vector<u8>{1, 2}));
    EXPECT_EQ(response.seq, 2);
    EXPECT_TRUE(log.contains("Response to other command received"));
    EXPECT_TRUE(log.contains("seq num: TX 1 RX 0"));
    // These two values are the message ids, not sequence numbers: 26 is GET_STATUS and 0 is ACK.
    EXPECT_TRUE(log.contains("seq id: TX 26 RX 0"));
}

// Separates three outcomes. A reply that cannot be decoded counts as a failed read and is resent
// under number 1. A reply that lost the mirroring bit decodes but is rejected, so the next try
// carries number 2. A reply that gained the bit is logged and accepted, so one packet is enough.
TEST_F(EngineTest, DamagedRepliesAndMirroringBitViolations)
{
    struct Row {
        const char *name;
        u8 flags;
        SimStep step;
        std::vector<u8> expectedSequences; // a failed read resends the same number, a rejected reply a new one
        const char *logLine;
    };
    const Row rows[] = {
        {"corrupt CRC", 0x03, SimStep::normal().corruptingCrc(), {1, 1}, "Decode message 0 failed - error code -1"},
        {"corrupt mirror copy",
         0x03,
         SimStep::normal().corruptingMirrorCopy(),
         {1, 1},
         "Decode message 0 failed - error code -2"},
        {"corrupt CRC, fixed packet",
         0x00,
         SimStep::normal().corruptingCrc(),
         {1, 1},
         "Decode message 0 failed - error code -1"},
        {"mirror bit dropped",
         0x03,
         SimStep::normal().flippingMirrorBit(),
         {1, 2},
         "Safety protocol violation for mirroring bit in command 26: sent 1, received 0 (packet ignored)"},
        {"mirror bit added",
         0x02,
         SimStep::normal().flippingMirrorBit(),
         {1},
         "Safety protocol violation for mirroring bit in command 26: sent 0, received 1"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A simulator and an engine per row restart the numbering, so every expected list begins
        // with 1.
        ControllerSimulator device;
        ComHelper engine(keepAliveSession, &owner);
        ASSERT_TRUE(engine.open("http", device.address()));
        device.script(row.step);
        // The log is shared by all rows; cleared here, after the opening, it holds only this row's
        // exchange.
        log.clear();
        ZANPacket packet;
        std::memset(&packet, 0, sizeof packet);
        ZANPacket_initHeader(&packet, ZAN_CMD_GET_STATUS, row.flags, engine.nextSequence(), 0);
        EXPECT_EQ(engine.sendCommand(&packet, &response, 3, 0, 0, 500, &check), 0);
        std::vector<u8> seqs;
        for (const ZANPacket &p : device.packets()) {
            seqs.push_back(p.seq);
        }
        EXPECT_EQ(seqs, row.expectedSequences);
        EXPECT_TRUE(log.contains(row.logLine)) << testing::PrintToString(log.texts());
    }
}

TEST_F(EngineTest, VerificationFailureRetriesThenFails)
{
    int checks = 0;
    // The lambda below captures nothing and reaches the counter through this static pointer, which
    // lets it convert to a plain function pointer.
    static int *counter;
    // Set on every run, because the static pointer outlives the local variable it points to.
    counter = &checks;
    ComHelperResponseOldNewCallback refusing(
        ComHelperResponseOldNewCallback::verifyWithOldCheck,
        [](const ZANPacket *response, const ZANPacket *request) {
            ++*counter;
            return false;
        },
        acceptAnyReply);
    ZANPacket packet = request(ZAN_CMD_GET_STATUS);
    EXPECT_EQ(helper.sendCommand(&packet, &response, 2, 0, 0, 500, &refusing), -1);
    // The check runs once per try, and a refused reply uses up its attempt: two attempts, two
    // checks, two packets, then -1.
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(sim.packets().size(), 2u);
    EXPECT_TRUE(log.contains("Response verification failed!"));
}

TEST_F(EngineTest, SomethingElseIsRetried)
{
    // A reply that is neither ACK, NACK nor UNAUTHORIZED, here one with the request's own message
    // id, costs one attempt and is followed by another try.
    sim.script(SimStep::reply(ZAN_CMD_GET_STATUS));
    ZANPacket packet = request(ZAN_CMD_GET_STATUS);
    EXPECT_EQ(send(packet), 0);
    EXPECT_EQ(sim.packets().size(), 2u);
    EXPECT_TRUE(log.contains("Command response something else!"));
}

// Detail 7 ends the command at once. Details 6 and 8 ask the owner to log in again, except that
// GET_BOOT with detail 6 is just retried, and with the revision 30 flag set detail 6 ends the
// command without a login. The other details here use one attempt and are retried. Details 0 and 3
// have no row because they start the delayed-response poll, tested further down.
TEST_F(EngineTest, NackDetails)
{
    struct Row {
        u8 detail;
        u8 msgId;
        bool revision30;
        int result;
        std::size_t exchanges; // with one NACK scripted, then ACKs
        int reauthentications;
        std::vector<std::string> warnings;
    };
    // clang-format off
    const Row rows[] = {
        {1, ZAN_CMD_GET_STATUS, false, 0, 2, 0, {"Command response failed with detail 1: Invalid MSGID!"}},
        {2, ZAN_CMD_GET_STATUS, false, 0, 2, 0, {"Command response failed with detail 2: Invalid input!"}},
        {4, ZAN_CMD_GET_STATUS, false, 0, 2, 0, {"Command response failed with detail 4: Command failed!"}},
        {5, ZAN_CMD_GET_STATUS, false, 0, 2, 0, {"Command response failed with detail 5: Not implemented!"}},
        {6, ZAN_CMD_GET_STATUS, false, 0, 2, 1, {"Command response failed with detail 6: Unauthorized!"}},
        {6, ZAN_CMD_GET_BOOT, false, 0, 2, 0, {"Command response failed with detail 6: Unauthorized!"}},
        {6, ZAN_CMD_GET_STATUS, true, -1, 1, 0,
         {"Command result is permission denied but new FW should not require reauthentication.",
          "Command response failed with detail 6: Unauthorized!"}},
        {7, ZAN_CMD_GET_STATUS, false, -1, 1, 0,
         {"Command is not authorized.", "-----------------------------------------------",
          "Check privilegies or if it is the first access,", "change the password to be operative",
          "-----------------------------------------------"}},
        {8, ZAN_CMD_GET_STATUS, false, 0, 2, 1, {"Command response failed with detail 8: Session expired!"}},
        {9, ZAN_CMD_GET_STATUS, false, 0, 2, 0, {"Command response failed with detail 9: Unknown error!"}},
        {255, ZAN_CMD_GET_STATUS, false, 0, 2, 0, {"Command response failed with detail 255: Unknown error!"}},
    };
    // clang-format on
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "detail " << int(row.detail) << " msgId " << int(row.msgId));
        ControllerSimulator device;
        Owner rowOwner;
        ComHelper engine(keepAliveSession, &rowOwner);
        ASSERT_TRUE(engine.open("http", device.address()));
        // Set by hand, as no connect sequence runs here that would derive the flag from a
        // revision.
        Corvane::capabilityFlags.supportsZanPR200 = row.revision30;
        device.script(SimStep::nack(row.detail));
        log.clear();
        ZANPacket packet;
        std::memset(&packet, 0, sizeof packet);
        ZANPacket_initHeader(&packet, row.msgId, 0x02, engine.nextSequence(), 0);
        packet.length = 0;
        EXPECT_EQ(engine.sendCommand(&packet, &response, 5, 0, 0, 500, &check), row.result);
        EXPECT_EQ(device.packets().size(), row.exchanges);
        EXPECT_EQ(rowOwner.calls, row.reauthentications);
        // Collects just the warnings, in the order they were logged, so an extra or missing
        // warning fails the row as well as a changed text.
        std::vector<std::string> warnings;
        for (const auto &[priority, text] : log.entries()) {
            if (priority == Poco::Message::PRIO_WARNING) {
                warnings.push_back(text);
            }
        }
        EXPECT_EQ(warnings, row.warnings);
        // The flags are process-wide; without this reset a row would start with the previous row's
        // setting.
        Corvane::capabilityFlags = {};
    }
}

TEST_F(EngineTest, ShortNackCountsAsUnknownError)
{
    // Two payload bytes are too few to carry a detail. The 1 in the second byte must not be read
    // as detail 1, so the NACK is reported as 255 and retried.
    sim.script(SimStep::reply(ZAN_CMD_NACK, {ZAN_CMD_GET_STATUS, 1}));
    ZANPacket packet = request(ZAN_CMD_GET_STATUS);
    EXPECT_EQ(send(packet), 0);
    EXPECT_TRUE(log.contains("Command response failed with detail 255: Unknown error!"));
    EXPECT_EQ(sim.packets().size(), 2u);
}

TEST_F(EngineTest, UnauthorizedReauthenticatesAndRetries)
{
    // The callback puts the new session's token into the request; the retry carries it.
    owner.action = [](ZANPacket *request) {
        request->token = 0x0BADCAFE;
        return true;
    };
    sim.script(SimStep::unauthorized());
    // The token flag is set along with the variable length, so that the token is part of what the
    // controller receives.
    ZANPacket packet = request(ZAN_CMD_GET_STATUS, ZAN_PACKET_FLAG_VARIABLE_LENGTH | ZAN_PACKET_FLAG_TOKEN);
    EXPECT_EQ(send(packet), 0);
    const auto packets = sim.packets();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].token, 0u);
    EXPECT_EQ(packets[1].token, 0x0BADCAFEu);
    EXPECT_EQ(owner.calls, 1);
    EXPECT_TRUE(log.contains("Command response unauthorized!"));
}

// The login runs although no attempt is left to use it. The refusal of the first attempt does not
// give that attempt back, so a single attempt means a single packet, even after a successful
// login.
TEST_F(EngineTest, ReauthenticationWithOneAttemptSendsOnce)
{
    sim.script(SimStep::unauthorized());
    ZANPacket packet = request(ZAN_CMD_GET_STATUS);
    EXPECT_EQ(send(packet, 1), -1);
    EXPECT_EQ(sim.packets().size(), 1u);
    EXPECT_EQ(owner.calls, 1);
}

TEST_F(EngineTest, SuccessfulReauthenticationGivesTheAttemptBack)
{
    // Two attempts, three exchanges: the second refusal's attempt came back.
    sim.script({SimStep::unauthorized(), SimStep::nack(8)});
    ZANPacket packet = request(ZAN_CMD_GET_STATUS);
    // Traced: attempt 1 is refused and stays used, attempt 2 is refused and given back after the
    // login, and attempt 2 then runs again and is acknowledged.
    EXPECT_EQ(send(packet, 2), 0);
    EXPECT_EQ(sim.packets().size(), 3u);
    EXPECT_EQ(owner.calls, 2);
    EXPECT_TRUE(log.contains("\r\n\n\n keepAliveSession 1 \n\n\n"));
}

// A login that fails gives nothing back. Both attempts are used, each with its own call to the
// owner, and the command ends with -1.
TEST_F(EngineTest, FailedReauthenticationUsesTheAttempt)
{
    owner.result = false;
    sim.script({SimStep::nack(8), SimStep::nack(8)});
    ZANPacket packet = request(ZAN_CMD_GET_STATUS);
    EXPECT_EQ(send(packet, 2), -1);
    EXPECT_EQ(sim.packets().size(), 2u);
    EXPECT_EQ(owner.calls, 2);
    EXPECT_TRUE(log.contains("keepAliveSession failed"));
}

// A new try could only log in with the password the controller just refused, and each refusal counts toward the
// account's lock.
TEST_F(EngineTest, ReauthenticationWhoseLoginIsRefusedEndsTheCommandAtOnce)
{
    for (const bool unauthorizedReply : {false, true}) {
        SCOPED_TRACE(unauthorizedReply ? "UNAUTHORIZED" : "session expired");
        ControllerSimulator device;
        Owner refusing;
        // Besides returning false, this action records the refusal in the session record. That
        // record makes the difference to the test above, where false alone still allowed the next
        // attempt.
        refusing.action = [](ZANPacket *) {
            Corvane::comSessionState.reloginRefusal = 1;
            return false;
        };
        ComHelper engine(keepAliveSession, &refusing);
        ASSERT_TRUE(engine.open("http", device.address()));
        const SimStep refusal = unauthorizedReply ? SimStep::unauthorized() : SimStep::nack(8);
        // Three refusals are scripted for three attempts; that only one packet arrives shows that
        // the command stopped by itself and did not run out of script.
        device.script({refusal, refusal, refusal});
        ZANPacket packet;
        std::memset(&packet, 0, sizeof packet);
        ZANPacket_initHeader(&packet, ZAN_CMD_GET_STATUS, 0x02, engine.nextSequence(), 0);
        packet.length = 0;
        EXPECT_EQ(engine.sendCommand(&packet, &response, 3, 0, 0, 500, &check), -1);
        EXPECT_EQ(device.packets().size(), 1u);
        EXPECT_EQ(refusing.calls, 1);
        // Reset by hand, because the record is process-wide and the next row would otherwise begin
        // with a refused login.
        Corvane::comSessionState.reloginRefusal = 0;
    }
}

TEST_F(EngineTest, ReauthenticationsPerCommandAreCapped)
{
    // A handler answers every GET_STATUS this way, however many arrive, whereas scripted steps
    // would run out and be followed by normal replies.
    sim.setHandler(ZAN_CMD_GET_STATUS, [](const ZANPacket &request, ZANPacket &reply) {
        ControllerSimulator::prepareReply(request, reply, ZAN_CMD_UNAUTHORIZED);
    });
    ZANPacket packet = request(ZAN_CMD_GET_STATUS);
    EXPECT_EQ(send(packet, 3), -1);
    // The limit is 3, and the 5 packets below and the log text depend on it: a change of the
    // constant changes both. Without a limit, a controller that refuses everything would be asked
    // again without end, since successful logins give attempts back.
    EXPECT_EQ(owner.calls, ComHelper::kMaxReauthenticationsPerCommand);
    // Refusals after the cap use their attempts: 1, 2, 2, 2 (capped), 3.
    EXPECT_EQ(sim.packets().size(), 5u);
    EXPECT_TRUE(log.contains("Re-authentication limit of 3 reached for command 26"));
}

// The callback uses the same engine to send the login, so sendCommand runs inside sendCommand. The
// login is refused with detail 8, which would normally ask for another login; the engine has to
// notice the nesting, or the two would call each other again and again.
TEST_F(EngineTest, RefusedLoginDoesNotStartAnotherLogin)
{
    sim.setHandler(ZAN_CMD_VERIFY_PASSWORD, [](const ZANPacket &request, ZANPacket &reply) {
        ControllerSimulator::makeNack(request, reply, 8);
    });
    sim.script(SimStep::unauthorized());
    // 99 differs from the results 0 and -1, so the check below also fails if the login was not
    // sent at all.
    int loginResult = 99;
    owner.action = [&](ZANPacket *) {
        ZANPacket login;
        std::memset(&login, 0, sizeof login);
        ZANPacket_initHeader(&login, ZAN_CMD_VERIFY_PASSWORD, 0x02, helper.nextSequence(), 0);
        login.length = 0;
        ZANPacket loginReply;
        loginResult = helper.sendCommand(&login, &loginReply, 1, 0, 0, 500, &check);
        // The refused login returns false, which uses the outer command's first attempt; its
        // second finds the script empty and is acknowledged.
        return loginResult == 0;
    };
    ZANPacket packet = request(ZAN_CMD_GET_STATUS);
    EXPECT_EQ(send(packet, 2), 0);
    EXPECT_EQ(loginResult, -1);
    EXPECT_EQ(owner.calls, 1);
    EXPECT_TRUE(log.contains("Login refused inside a re-authentication: no further re-authentication"));
    EXPECT_EQ(messageIds(), (std::vector<u8>{ZAN_CMD_GET_STATUS, ZAN_CMD_VERIFY_PASSWORD, ZAN_CMD_GET_STATUS}));
}

TEST_F(EngineTest, DelayedResponseIsPolledUntilAcknowledged)
{
    // Static for the same reason as the counter above: the lambda captures nothing. Both are
    // written by the last verification, the one of the final answer.
    static const ZANPacket *verifiedRequest;
    static std::vector<u8> verifiedPayload;
    ComHelperResponseOldNewCallback recording(
        ComHelperResponseOldNewCallback::verifyWithOldCheck,
        [](const ZANPacket *response, const ZANPacket *request) {
            verifiedRequest = request;
            verifiedPayload.assign(response->payload, response->payload + response->length);
            return true;
        },
        nullptr);
    // Gives four replies: the NACK that announces a delayed response, two polls still in progress,
    // and an ACK with the three bytes. Hence one COMMIT and three polls.
    sim.script(Corvane::Testing::delayedResponse(2, {0xC0, 0xFF, 0xEE}));
    ZANPacket commit = request(ZAN_CMD_COMMIT);
    EXPECT_EQ(helper.sendCommand(&commit, &response, 3, 20, 100, 500, &recording), 0);

    EXPECT_EQ(messageIds(), (std::vector<u8>{ZAN_CMD_COMMIT, ZAN_CMD_GET_DELAYED_RESPONSE, ZAN_CMD_GET_DELAYED_RESPONSE,
                                             ZAN_CMD_GET_DELAYED_RESPONSE}));
    // The poll header took a number from nextSequence (2), each poll stamps its own (3, 4, 5).
    EXPECT_EQ(sequences(), (std::vector<u8>{1, 3, 4, 5}));
    const auto packets = sim.packets();
    EXPECT_EQ(packets[1].flags, 0);
    // The final answer is checked against the original command and not against the poll packet
    // that fetched it.
    EXPECT_EQ(verifiedRequest, &commit);
    // The poll is a fixed packet, so is its answer: 48 payload bytes, the scripted ones first.
    ASSERT_EQ(verifiedPayload.size(), 48u);
    EXPECT_EQ(std::vector<u8>(verifiedPayload.begin(), verifiedPayload.begin() + 3),
              (std::vector<u8>{0xC0, 0xFF, 0xEE}));
    EXPECT_EQ(fakeClock.clock().sleeps(),
              (std::vector<std::chrono::milliseconds>{20ms, 100ms,         // the COMMIT
                                                      20ms, 100ms, 1000ms, // poll: in progress
                                                      20ms, 100ms, 1000ms, // poll: in progress
                                                      20ms, 100ms}));      // poll: ACK
    EXPECT_TRUE(log.contains("Command needs delayed response!"));
    EXPECT_TRUE(log.contains("Delayed response in progress"));
    EXPECT_TRUE(log.contains("Delayed Command OK!"));
}

// The caller's 7 and 11 ms apply to the command itself; once polling starts, the timing depends on
// the command being waited for. Only the discovery command also depends on the revision 30 flag.
TEST_F(EngineTest, DelayedPollTimingByCommand)
{
    struct Row {
        u8 msgId;
        bool revision30;
        std::chrono::milliseconds interval, preRead, preSend;
    };
    const Row rows[] = {
        {ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER, true, 500ms, 3000ms, 20ms},
        {ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER, false, 100ms, 100ms, 20ms},
        {ZAN_CMD_COMMIT, false, 1000ms, 100ms, 20ms},
        {ZAN_CMD_SET_DEFAULT_PARAM, false, 1000ms, 100ms, 20ms},
        {ZAN_CMD_SET_DEFAULT_PARAM_DYNAMIC, false, 1000ms, 100ms, 20ms},
        {40, false, 1ms, 5ms, 1ms},
        {43, false, 1ms, 5ms, 1ms},
        {58, false, 1ms, 5ms, 1ms},
        {60, false, 1ms, 5ms, 1ms},
        {72, false, 1ms, 5ms, 1ms},
        {90, false, 1ms, 5ms, 1ms},
        {ZAN_CMD_GET_STATUS, false, 100ms, 100ms, 20ms},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.msgId));
        // The fixture's clock serves every row: see SendCommandOnceResults.
        const std::size_t sleptBefore = fakeClock.clock().sleeps().size();
        Corvane::capabilityFlags.supportsZanPR200 = row.revision30;
        // One reply in progress and then the ACK, so the interval between polls appears once in
        // the expected sleeps.
        sim.script(Corvane::Testing::delayedResponse(1));
        ZANPacket packet = request(row.msgId);
        EXPECT_EQ(helper.sendCommand(&packet, &response, 3, 7, 11, 500, &check), 0);
        const auto sleeps = fakeClock.clock().sleeps();
        // Traced for COMMIT: 7 and 11 for the command, 20 and 100 for the first poll, 1000 until
        // the next, then 20 and 100 for the poll that is acknowledged. No interval follows the
        // ACK.
        EXPECT_EQ(std::vector<std::chrono::milliseconds>(sleeps.begin() + static_cast<std::ptrdiff_t>(sleptBefore),
                                                         sleeps.end()),
                  (std::vector<std::chrono::milliseconds>{7ms, 11ms, row.preSend, row.preRead, row.interval,
                                                          row.preSend, row.preRead}));
    }
}

TEST_F(EngineTest, FastTimingReplacesTheDelays)
{
    Corvane::capabilityFlags.fastTiming = true;
    Corvane::capabilityFlags.fastPreSendDelayMs = 5;
    Corvane::capabilityFlags.fastPreReadDelayMs = 10;
    Corvane::capabilityFlags.fastRetryDelayMs = 100;
    sim.script(SimStep::drop());
    ZANPacket packet = request(ZAN_CMD_GET_STATUS);
    EXPECT_EQ(send(packet, 3, 20, 100), 0);
    // The caller's 20 and 100 ms do not appear. The dropped try sleeps 5 and 10, the retry pause
    // adds 100, and the second try sleeps 5 and 10 again.
    EXPECT_EQ(fakeClock.clock().sleeps(), (std::vector<std::chrono::milliseconds>{5ms, 10ms, 100ms, 5ms, 10ms}));
}

TEST_F(EngineTest, DelayedPollEndsOnOtherNackAndResendsTheCommand)
{
    // Detail 0 starts the poll as 3 does; 0 in answer to the poll ends it.
    sim.script({SimStep::nack(0), SimStep::nack(0)});
    ZANPacket packet = request(ZAN_CMD_GET_STATUS);
    // The failed poll costs the command one attempt; the second attempt sends the whole command
    // again and meets the simulator's normal reply.
    EXPECT_EQ(send(packet), 0);
    EXPECT_EQ(messageIds(), (std::vector<u8>{ZAN_CMD_GET_STATUS, ZAN_CMD_GET_DELAYED_RESPONSE, ZAN_CMD_GET_STATUS}));
    EXPECT_TRUE(log.contains("Command delayed response failed with detail 0: Delayed response already running!"));
    EXPECT_TRUE(log.contains("Delayed response failed!"));
}

TEST_F(EngineTest, DelayedPollSkipsUnauthorizedStaleAndOtherReplies)
{
    // The first step answers the command and starts the poll; the next three are replies the poll
    // logs and passes over, and the last one ends it. That makes one command and four polls.
    sim.script({SimStep::nack(3), SimStep::unauthorized(), SimStep::ack().withSequenceOffset(1),
                SimStep::reply(ZAN_CMD_GET_STATUS), SimStep::ack({7})});
    ZANPacket packet = request(ZAN_CMD_GET_STATUS);
    EXPECT_EQ(send(packet), 0);
    EXPECT_EQ(sim.packets().size(), 5u);
    // During a poll an UNAUTHORIZED reply does not start a login, unlike the same reply to the
    // command itself.
    EXPECT_EQ(owner.calls, 0);
    EXPECT_EQ(response.payload[0], 7);
    EXPECT_TRUE(log.contains("Command delayed response unauthorized!"));
    EXPECT_TRUE(log.contains("Command delayed response something else!"));
    EXPECT_TRUE(log.contains("Response to other command received"));
}

// Each round takes 20 + 100 + 1000 ms of virtual time, so the 180 s allow about 160 polls and cost
// little real time.
TEST_F(EngineTest, DelayedPollGivesUpAtItsDeadline)
{
    sim.script(SimStep::nack(3));
    sim.setHandler(ZAN_CMD_GET_DELAYED_RESPONSE, [](const ZANPacket &request, ZANPacket &reply) {
        ControllerSimulator::makeNack(request, reply, 3);
    });
    const auto start = fakeClock.clock().now();
    ZANPacket commit = request(ZAN_CMD_COMMIT);
    // One attempt, because a further one would send COMMIT again and start another poll of the
    // same length.
    EXPECT_EQ(send(commit, 1), -1);
    const auto elapsed = fakeClock.clock().now() - start;
    EXPECT_GE(elapsed, ComHelper::kDelayedResponseDeadline);
    // The 2 s cover the COMMIT exchange before the poll and the last round, which may begin just
    // before the deadline.
    EXPECT_LT(elapsed, ComHelper::kDelayedResponseDeadline + 2s);
    EXPECT_TRUE(log.contains("Delayed response not complete after 180 s"));
    EXPECT_TRUE(log.contains("Delayed response failed!"));
    EXPECT_EQ(sim.packets().front().msgId, ZAN_CMD_COMMIT);
}

// sendCommandOnce makes one exchange and leaves the reaction to its caller: 0 for ACK, 1 for the
// details 6 and 8, -2 for the other NACKs here, -3 for another sequence number, and -1 for a lost
// or unauthorized reply. It does not poll after detail 3 and does not call the owner.
TEST_F(EngineTest, SendCommandOnceResults)
{
    struct Row {
        const char *name;
        SimStep step;
        int result;
    };
    const Row rows[] = {
        {"ACK", SimStep::ack(), 0},
        {"NACK 6", SimStep::nack(6), 1},
        {"NACK 8", SimStep::nack(8), 1},
        {"NACK 3", SimStep::nack(3), -2},
        {"NACK 7", SimStep::nack(7), -2},
        {"other sequence", SimStep::ack().withSequenceOffset(5), -3},
        {"unauthorized", SimStep::unauthorized(), -1},
        {"mirror bit dropped (not checked)", SimStep::ack().flippingMirrorBit(), 0},
        {"dropped", SimStep::drop(), -1},
    };
    Corvane::capabilityFlags.fastPreSendDelayMs = 3;
    Corvane::capabilityFlags.fastPreReadDelayMs = 4;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // One clock for the whole test: the keep-alive task reads the process clock at any time, so a clock
        // installed per row could be read while it is being destroyed.
        const std::size_t sleptBefore = fakeClock.clock().sleeps().size();
        // The simulator serves all rows, so its record is emptied for the packet count below to
        // mean this row alone.
        sim.clearRecords();
        sim.script(row.step);
        ZANPacket packet = request(ZAN_CMD_GET_VALIDATION_STATUS, 0x03);
        EXPECT_EQ(helper.sendCommandOnce(&packet, &response), row.result);
        EXPECT_EQ(sim.packets().size(), 1u);
        EXPECT_EQ(owner.calls, 0);
        // Always the fast delays, fast timing or not.
        const auto sleeps = fakeClock.clock().sleeps();
        EXPECT_EQ(std::vector<std::chrono::milliseconds>(sleeps.begin() + static_cast<std::ptrdiff_t>(sleptBefore),
                                                         sleeps.end()),
                  (std::vector<std::chrono::milliseconds>{3ms, 4ms}));
    }
}

TEST_F(EngineTest, ClosedEngineSendsNothing)
{
    // Takes number 0 before the close. The next number would be 1, so the 0 below shows the
    // restart.
    ZANPacket packet = request(ZAN_CMD_GET_STATUS);
    helper.close();
    // close() restarts the numbering.
    EXPECT_EQ(helper.nextSequence(), 0);
    EXPECT_EQ(send(packet), -1);
    EXPECT_EQ(helper.sendCommandOnce(&packet, &response), -1);
    EXPECT_EQ(helper.getCtrlInterface(), nullptr);
    EXPECT_TRUE(sim.packets().empty());
}

// Ports from 1 to 65534 are accepted. Without a colon the port comes back as 0, which is success,
// while a written 0 is refused. Text after the digits, as in 80/extra, is ignored, but the port
// must begin with a digit. 4294967377 is 2^32 + 81 and would pass as port 81 if it were cut to 32
// bits.
TEST(ComHelperOpen, AddressRules)
{
    struct Row {
        const char *address;
        bool ok;
        const char *host;
        u16 port;
    };
    const Row rows[] = {
        {"device.local", true, "device.local", 0},     {"10.0.0.7:8080", true, "10.0.0.7", 8080},
        {"10.0.0.7:65534", true, "10.0.0.7", 65534},   {"10.0.0.7:80/extra", true, "10.0.0.7", 80},
        {"10.0.0.7:", false, "10.0.0.7", 0},           {"10.0.0.7:0", false, "10.0.0.7", 0},
        {"10.0.0.7:65535", false, "10.0.0.7", 0},      {"10.0.0.7:65536", false, "10.0.0.7", 0},
        {"10.0.0.7:4294967377", false, "10.0.0.7", 0}, {"10.0.0.7::80", false, "10.0.0.7", 0},
        {"10.0.0.7:x80", false, "10.0.0.7", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.address);
        std::string host;
        // Starts at 1, so the 0 expected for an address without a port has to be written by the
        // function.
        u16 port = 1;
        EXPECT_EQ(ComHelper::splitHostPort(row.address, host, port), row.ok);
        EXPECT_EQ(host, row.host);
        // After a failure the port is not compared; the host is, and it holds the text before the
        // first colon.
        if (row.ok) {
            EXPECT_EQ(port, row.port);
        }
    }
}

TEST(ComHelperOpen, FailuresLeaveNoTransportAndOneErrorLine)
{
    // Lives through all rows, because each row ends by opening a working link to it with the
    // helper that has just failed.
    ControllerSimulator sim;
    struct Row {
        std::string type;
        std::string address;
        std::string error;
    };
    // A port nobody listens on: the simulator's, after it has gone.
    u16 closedPort = 0;
    {
        ControllerSimulator gone;
        closedPort = gone.port();
    }
    // The type is case-sensitive: "USB" and "Http" are refused although the address may be good.
    // The other rows fail one step later each: no device, an address that cannot be parsed, and a
    // port that does not answer.
    const Row rows[] = {
        {"USB", "", "Cannot recognize device type"},
        {"Http", sim.address(), "Cannot recognize device type"},
        {"ftp", sim.address(), "Cannot recognize device type"},
        {"usb", "", "No USB device found"},
        {"usb", "ZAN0001", "No USB device found"},
        {"http", "127.0.0.1:", "Cannot parse connection address"},
        {"https", "127.0.0.1:0", "Cannot parse connection address"},
        {"http", "127.0.0.1:70000", "Cannot parse connection address"},
        {"http", "127.0.0.1:" + std::to_string(closedPort), "Cannot open http connection"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.type + " " + row.address);
        LogCapture log;
        ComHelper helper(nullptr, nullptr);
        EXPECT_FALSE(helper.open(row.type, row.address));
        EXPECT_EQ(helper.getCtrlInterface(), nullptr);
        EXPECT_FALSE(helper.isHttpOrBulkUsb());
        std::vector<std::string> errors;
        for (const auto &[priority, text] : log.entries()) {
            // The transports log errors of their own about the same failure. Lines with those
            // beginnings are left out, so that what remains is the engine's single line. A result
            // of rfind other than 0 means that the text does not begin that way.
            if (priority == Poco::Message::PRIO_ERROR && text.rfind("HTTP Exception", 0) != 0 &&
                text.rfind("Cannot connect to device", 0) != 0 && text != "ERROR: Device not found") {
                errors.push_back(text);
            }
        }
        EXPECT_EQ(errors, std::vector<std::string>{row.error});
        // Open may be tried again after a failure.
        EXPECT_TRUE(helper.open("http", sim.address()));
        EXPECT_TRUE(helper.isHttpOrBulkUsb());
    }
}

TEST(ComHelperOpen, OpeningLogsAndConnectTest)
{
    LogCapture log;
    ControllerSimulator sim;
    ComHelper helper(nullptr, nullptr);
    ASSERT_TRUE(helper.open("http", sim.address()));
    EXPECT_TRUE(log.contains("Opening http connection"));
    const auto loopback = sim.requests("/loopback");
    ASSERT_EQ(loopback.size(), 1u);
    EXPECT_EQ(loopback[0].method, "PUT");
    EXPECT_EQ(loopback[0].header("Content-Type"), "application/octet-stream");
    const u32 number = static_cast<u32>(std::stoul(loopback[0].bodyText()));
    EXPECT_GT(number, 0u);
    // The number must lie strictly between 0 and 2^31 - 1. That is the range of a Park-Miller
    // generator, which would stay at 0 if it ever got there.
    EXPECT_LT(number, 2'147'483'647u);
}

// Leaves the simulator's keep-alive setting alone, so the engine's idle period is the 3 s these
// tests step around. The helper needs no owner, since no command is sent that could be refused.
class KeepAliveTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(helper.open("http", sim.address())); }

    // Moves the time on and lets the keep-alive task look at it: each of its checks reads the clock, and after a
    // few checks at the new time whatever it was due to send has gone out.
    void step(std::chrono::milliseconds duration)
    {
        fakeClock.clock().advance(duration);
        // Waits in real time, up to the hang guard, for four more clock reads counted from after
        // the advance. A failure here ends step() and marks the test as failed, but the test body
        // goes on.
        ASSERT_TRUE(fakeClock.clock().waitForReads(fakeClock.clock().reads() + 4, kHangGuard));
    }

    Corvane::Testing::ScopedSessionRecord session{Corvane::Testing::ScopedSessionRecord::Start::Clear};
    ScopedFakeClock fakeClock;
    LogCapture log;
    ControllerSimulator sim;
    ComHelper helper{nullptr, nullptr};
};

TEST_F(KeepAliveTest, IdleLinkGetsParkMillerEchoesOncePerIdlePeriod)
{
    // Just short of the idle period (3 s): nothing but the connect test.
    step(2999ms);
    // The one request is the connect test made while opening, so the counts below are always one
    // higher than the number of echoes.
    EXPECT_EQ(sim.requestCount("/loopback"), 1u);
    // 2999 + 2 = 3001 ms, just past the idle period.
    step(2ms);
    ASSERT_TRUE(sim.waitForRequests("/loopback", 2, kHangGuard));
    // The echo stamped the clock: no second one within the next idle period.
    step(2999ms);
    EXPECT_EQ(sim.requestCount("/loopback"), 2u);
    step(2ms);
    ASSERT_TRUE(sim.waitForRequests("/loopback", 3, kHangGuard));

    const auto loopback = sim.requests("/loopback");
    std::vector<u32> numbers;
    for (const auto &request : loopback) {
        numbers.push_back(static_cast<u32>(std::stoul(request.bodyText())));
    }
    // Each echo continues the number sequence that the connect test began.
    EXPECT_EQ(numbers[1], CtrlHttpInterface::nextLoopbackNumber(numbers[0]));
    EXPECT_EQ(numbers[2], CtrlHttpInterface::nextLoopbackNumber(numbers[1]));
    EXPECT_TRUE(log.contains("Keep alive connection"));
}

TEST_F(KeepAliveTest, FailedEchoesAreNotRepeatedWithinHalfASecond)
{
    // A refused echo stamps nothing, so the link stays expired; only the spacing holds the next echo back.
    sim.script(
        {SimStep::httpStatus(404, "Not Found").on("/loopback"), SimStep::httpStatus(404, "Not Found").on("/loopback")});
    // The spacing counts from the end of the echo, which the step waits for.
    step(3001ms);
    ASSERT_EQ(sim.requestCount("/loopback"), 2u);
    ASSERT_TRUE(log.contains("Cannot connect to device (2)"));
    // The idle period has been over since the step of 3001 ms, so only the half second of spacing
    // counts now: 499 ms lie inside it, and 2 ms more make 501.
    step(499ms);
    EXPECT_EQ(sim.requestCount("/loopback"), 2u);
    step(2ms);
    ASSERT_TRUE(sim.waitForRequests("/loopback", 3, kHangGuard));
}

TEST_F(KeepAliveTest, CloseWaitsForARunningKeepAlive)
{
    // Holds the answer back so that close() is called while the echo is still under way.
    sim.script(SimStep::normal().on("/loopback").after(300ms));
    // The clock is moved directly, because step() also waits for further checks by the task, and
    // the echo could be finished by then.
    fakeClock.clock().advance(3001ms);
    ASSERT_TRUE(sim.waitForRequests("/loopback", 2, kHangGuard));
    helper.close();
    EXPECT_EQ(helper.getCtrlInterface(), nullptr);
    // The echo that was under way got its whole answer: the transport outlived it.
    EXPECT_FALSE(log.contains("Cannot connect to device (2)"));
    // A transport destroyed too early would break off the echo and leave such a line in the log.
    for (const std::string &text : log.texts()) {
        EXPECT_NE(text.rfind("HTTP Exception", 0), 0u) << text;
    }
}

// One keep-alive task serves every open engine: each idle link gets its own echoes, and closing one link (or
// opening another) leaves the others looked after.
TEST(ComHelperLifetime, EachOpenEngineKeepsItsOwnLinkAlive)
{
    ScopedFakeClock fakeClock;
    ControllerSimulator first;
    ControllerSimulator second;
    // An echo still under way when the clock moves stamps its time after the move, so the next idle period is
    // counted from there: the clock steps on until the expected echo arrives.
    const auto echoesReach = [&](ControllerSimulator &sim, std::size_t count) {
        // The guard uses the real clock, since the fake one is what the loop moves.
        for (const auto guard = std::chrono::steady_clock::now() + kHangGuard;
             std::chrono::steady_clock::now() < guard;) {
            // Three rounds make 3003 ms, enough for one idle period; further rounds cover an echo
            // that was stamped late.
            fakeClock.clock().advance(1001ms);
            if (sim.waitForRequests("/loopback", count, 300ms)) {
                return true;
            }
        }
        return false;
    };
    ComHelper one(nullptr, nullptr);
    ComHelper two(nullptr, nullptr);
    ASSERT_TRUE(one.open("http", first.address()));
    ASSERT_TRUE(two.open("http", second.address()));
    // Two requests are the connect test and the first echo.
    ASSERT_TRUE(echoesReach(first, 2));
    ASSERT_TRUE(echoesReach(second, 2));

    one.close();
    // Read after close(), which waits for a running echo, so the number cannot grow through an
    // echo that was already on its way.
    const std::size_t closedEchoes = first.requestCount("/loopback");
    ASSERT_TRUE(echoesReach(second, 3));
    EXPECT_EQ(first.requestCount("/loopback"), closedEchoes);

    // Reopened, the first link is looked after again.
    ASSERT_TRUE(one.open("http", first.address()));
    // Reopening sends a connect test, which accounts for one of the two; the other must be an
    // echo.
    EXPECT_TRUE(echoesReach(first, closedEchoes + 2));
    EXPECT_TRUE(echoesReach(second, 4));
}

// The destructor closes the link and ends the keep-alive task: the simulator sees the connection closed, and no
// echo follows when the idle period passes afterwards. (The idle engine's CPU use is measured in bench_engine.)
TEST(ComHelperLifetime, DestroyingAnOpenEngineClosesIt)
{
    ScopedFakeClock fakeClock;
    ControllerSimulator sim;
    {
        // Not closed by hand: the end of this block, through the destructor, is what the test is
        // about.
        ComHelper helper(nullptr, nullptr);
        ASSERT_TRUE(helper.open("http", sim.address()));
        // The task runs: an idle period brings an echo.
        fakeClock.clock().advance(3001ms);
        ASSERT_TRUE(sim.waitForRequests("/loopback", 2, kHangGuard));
        EXPECT_EQ(sim.openConnections(), 1u);
    }
    // Waits, because the simulator may notice the closed connection a moment after the destructor
    // has returned.
    EXPECT_TRUE(sim.waitForOpenConnectionsAtMost(0, kHangGuard));
    const std::size_t echoes = sim.requestCount("/loopback");
    fakeClock.clock().advance(10s);
    // 10 s are more than three idle periods, so a task still serving this link would send an echo
    // within the 300 ms of waiting.
    EXPECT_FALSE(sim.waitForRequests("/loopback", echoes + 1, 300ms));
    EXPECT_EQ(sim.connectionCount(), 1u);
}

} // namespace
