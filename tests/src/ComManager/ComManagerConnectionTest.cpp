#include "ComManagerFixture.h"

#include "ComHelper.h"
#include "MaintenanceManager.h"
#include "ParserAndFormatters.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <Poco/Format.h>
#include <Poco/Message.h>
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

std::vector<std::string> g_progress;

void recordProgress(std::string phase, int done, int total)
{
    g_progress.push_back(phase + ":" + std::to_string(done) + "/" + std::to_string(total));
}

int count(const std::vector<u8> &ids, u8 id)
{
    return static_cast<int>(std::count(ids.begin(), ids.end(), id));
}

std::vector<u8> payloadOf(const ZANPacket &packet, std::size_t size)
{
    return std::vector<u8>(packet.payload, packet.payload + size);
}

// ---- Connect ---------------------------------------------------------------------------------------------------

using ConnectTest = ComManagerLinkTest;

TEST_P(ConnectTest, ApplicationModeLearnsRevisionAndIdentityAndReportsProgress)
{
    g_progress.clear();
    ASSERT_TRUE(manager.setComProgressCallback(recordProgress));
    LogCapture info(Poco::Message::PRIO_INFORMATION);
    ASSERT_TRUE(connect());
    // The elapsed time is a number, never an empty placeholder.
    const auto texts = info.texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string &text) {
        const std::string head = "TIME ELAPSED FOR:getParamRev: ";
        return text.rfind(head, 0) == 0 && text.size() > head.size() + 3 &&
               std::isdigit(static_cast<unsigned char>(text[head.size()])) &&
               text.compare(text.size() - 3, 3, " ms") == 0;
    })) << ::testing::PrintToString(texts);

    const ComSessionState &session = comSessionState;
    EXPECT_EQ(session.paramVers, 33u);
    EXPECT_FALSE(session.bootMode);
    EXPECT_TRUE(session.protocolSupported);
    EXPECT_EQ(session.httpOrBulkUsb, link() == Link::Http);
    EXPECT_EQ(session.controllerModelType, 1u);
    EXPECT_EQ(formatSerialNumber(session.controllerSerialNumber), "ZC123");
    EXPECT_EQ(formatSerialNumber(session.controllerCustomerCode), "WW000");
    EXPECT_EQ(session.factoryState, 1u);
    EXPECT_EQ(session.controllerFirmwareVersion, 0x2000010u);
    EXPECT_TRUE(manager.isProtocolSupported());
    EXPECT_EQ(manager.isHttpOrBulkUsb(), link() == Link::Http);
    EXPECT_EQ(g_progress,
              (std::vector<std::string>{"connection-in-progress:0/0", "connection-done:0/0", "running-command:0/0"}));

    // Boot variable 1 first (no flags before the revision is known), then the revision and, from revision 30,
    // controller revision words 1 and 11 with the flags of the revision.
    const std::vector<ZANPacket> requests = controller.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].msgId, ZAN_CMD_GET_BOOT);
    EXPECT_EQ(requests[0].flags, 0);
    EXPECT_EQ(requests[0].payload[0], 1);
    EXPECT_EQ(requests[1].msgId, ZAN_CMD_GET_PARAM_REV);
    EXPECT_EQ(requests[2].msgId, ZAN_CMD_GET_FW_HW_REV_C);
    EXPECT_EQ(payloadOf(requests[2], 2), (std::vector<u8>{1, 1}));
    EXPECT_EQ(requests[2].flags, link() == Link::Http ? 7 : 5);
    EXPECT_EQ(payloadOf(requests[3], 2), (std::vector<u8>{11, 11}));
    EXPECT_EQ(capabilityFlags.variablesPerRequest, link() == Link::Http ? 126u : 5u);
    EXPECT_TRUE(capabilityFlags.supportsImprovedDiscovery);
}

TEST_P(ConnectTest, BootLoaderAnswersOnlyItsModeAndNeedsNoLogin)
{
    controller.configure([](SimulatedController::State &s) { s.bootMode = true; });
    ASSERT_TRUE(connect());
    EXPECT_TRUE(comSessionState.bootMode);
    EXPECT_EQ(comSessionState.paramVers, 0u);
    EXPECT_TRUE(manager.isProtocolSupported());
    EXPECT_EQ(controller.requestIds(), std::vector<u8>{ZAN_CMD_GET_BOOT});

    u8 seconds = 9;
    EXPECT_EQ(manager.holdSession(&seconds), 0);
    EXPECT_TRUE(manager.keepAliveSession(nullptr));
    EXPECT_EQ(controller.requestIds().size(), 1u);
}

TEST_P(ConnectTest, RevisionBelow30ReadsIdentityFromParametersAndRevisionWords)
{
    setRevision(27);
    ASSERT_TRUE(connect());
    EXPECT_EQ(comSessionState.paramVers, 27u);
    EXPECT_EQ(formatSerialNumber(comSessionState.controllerSerialNumber), "ZC123");
    EXPECT_EQ(formatSerialNumber(comSessionState.controllerCustomerCode), "WW000");
    EXPECT_EQ(comSessionState.controllerModelType, 1u);
    EXPECT_EQ(comSessionState.controllerFirmwareVersion, 0x2000010u);
    EXPECT_EQ(comSessionState.revisionWord11, 0u);

    const std::vector<ZANPacket> requests = controller.requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[2].msgId, ZAN_CMD_GET_PARAMETER);
    EXPECT_EQ(payloadOf(requests[2], 2), (std::vector<u8>{236, 236}));
    EXPECT_EQ(payloadOf(requests[3], 2), (std::vector<u8>{200, 201}));
    EXPECT_EQ(requests[4].msgId, ZAN_CMD_GET_FW_HW_REV_C);
    EXPECT_EQ(payloadOf(requests[4], 2), (std::vector<u8>{1, 1}));
    EXPECT_EQ(payloadOf(requests[5], 2), (std::vector<u8>{3, 3}));
    EXPECT_TRUE(log.contains("Controller parameters revision is 27"));
    EXPECT_TRUE(log.contains("Controller S/N ZC123"));
    EXPECT_TRUE(log.contains("Controller customer code WW000"));
}

TEST_P(ConnectTest, ControllerThatStaysAtRevisionZeroFailsAfterSixSeconds)
{
    controller.configure([](SimulatedController::State &s) { s.paramRevZeroReplies = 2; });
    ASSERT_TRUE(connect());
    EXPECT_EQ(comSessionState.paramVers, 33u);

    manager.disconnect();
    controller.configure([](SimulatedController::State &s) { s.paramRevZeroReplies = 1000; });
    const auto before = clock.clock().now();
    EXPECT_FALSE(connect());
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock.clock().now() - before);
    EXPECT_GE(waited, 6000ms);
    EXPECT_LT(waited, 9000ms);
}

// A controller that never answers fails the connect at its time limit, long before the 255 boot-variable
// attempts (minutes over the bridge); one that answers within it still connects.
TEST_P(ConnectTest, SilentControllerFailsAtTheConnectTimeLimit)
{
    // Only errors: over the bridge each silent attempt polls the bus about 500 times.
    LogCapture errors(Poco::Message::PRIO_ERROR);
    for (int i = 0; i < 255; ++i) {
        controller.deviate(ZAN_CMD_GET_BOOT, SimDeviation::silence());
    }
    const auto before = clock.clock().now();
    EXPECT_FALSE(connect());
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock.clock().now() - before);
    EXPECT_GE(waited, 10s);
    EXPECT_LE(waited, 10s + 200ms);
    EXPECT_TRUE(errors.contains("getBootVariable ERROR"));
    const int asked = count(controller.requestIds(), ZAN_CMD_GET_BOOT);
    EXPECT_GT(asked, 10);
    EXPECT_LT(asked, 100);
    EXPECT_EQ(controller.requestIds().size(), static_cast<std::size_t>(asked));
}

TEST_P(ConnectTest, ControllerThatAnswersLateWithinTheLimitConnects)
{
    // About 5 s of silence: an attempt lasts 120 ms over HTTP (the empty reply fails at once) and 620 ms over
    // the bridge (its reads poll for 500 ms).
    const int silentAttempts = link() == Link::Http ? 40 : 8;
    for (int i = 0; i < silentAttempts; ++i) {
        controller.deviate(ZAN_CMD_GET_BOOT, SimDeviation::silence());
    }
    ASSERT_TRUE(connect());
    EXPECT_EQ(comSessionState.paramVers, 33u);
    EXPECT_EQ(count(controller.requestIds(), ZAN_CMD_GET_BOOT), silentAttempts + 1);
}

TEST_P(ConnectTest, RevisionWaitEndsAtTheConnectTimeLimit)
{
    // The mode comes after about 8 s; the 6 s revision wait that follows is cut at the connection's limit.
    const int silentAttempts = link() == Link::Http ? 66 : 13;
    for (int i = 0; i < silentAttempts; ++i) {
        controller.deviate(ZAN_CMD_GET_BOOT, SimDeviation::silence());
    }
    controller.configure([](SimulatedController::State &s) { s.paramRevZeroReplies = 1000; });
    const auto before = clock.clock().now();
    EXPECT_FALSE(connect());
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock.clock().now() - before);
    EXPECT_GE(waited, 10s);
    EXPECT_LT(waited, 11s);
    EXPECT_GT(count(controller.requestIds(), ZAN_CMD_GET_PARAM_REV), 0);
}

// A revision that comes at the connection's time limit leaves the identity reads no time: the connect
// fails rather than keeping zeros the controller never sent (firmware version 0 would switch capabilities off);
// a revision that comes in time connects with every identity value read.
TEST_P(ConnectTest, IdentityReadsCutByTheTimeLimitFailTheConnect)
{
    for (const u32 revision : {33u, 27u}) {
        SCOPED_TRACE(revision);
        setRevision(revision);
        controller.configure([](SimulatedController::State &s) { s.revisionWords[11] = 0x0B0B; });
        controller.deviate(ZAN_CMD_GET_PARAM_REV, SimDeviation::late(10s));
        EXPECT_FALSE(connect());
        EXPECT_TRUE(log.contains("Controller identity not read within the time of the wait"));
        EXPECT_EQ(count(controller.requestIds(), ZAN_CMD_GET_PARAM_REV), 1);
        manager.disconnect();

        forget();
        log.clear();
        comSessionState = {};
        capabilityFlags = {};
        controller.deviate(ZAN_CMD_GET_PARAM_REV, SimDeviation::late(5000ms));
        ASSERT_TRUE(connect());
        EXPECT_FALSE(log.contains("Controller identity not read within the time of the wait"));
        EXPECT_EQ(comSessionState.paramVers, revision);
        EXPECT_EQ(comSessionState.controllerFirmwareVersion, 0x2000010u);
        EXPECT_EQ(comSessionState.revisionWord11, revision >= 30 ? 0x0B0Bu : 0u);
        EXPECT_EQ(formatSerialNumber(comSessionState.controllerSerialNumber), "ZC123");
        manager.disconnect();
        forget();
        log.clear();
        comSessionState = {};
        capabilityFlags = {};
    }
}

TEST_P(ConnectTest, UserNamesAndTokens)
{
    comSessionState.sessionUser = "admin";
    comSessionState.sessionToken = 0x77;
    ASSERT_TRUE(connect("", "Admin-1234"));
    EXPECT_EQ(comSessionState.sessionUser, "admin");
    EXPECT_EQ(comSessionState.sessionToken, 0x77u);
    EXPECT_TRUE(log.contains("USERNAME NOT INSERTED, admin IS USED AS DEFAULT"));

    ASSERT_TRUE(connect("admin", "Admin-1234"));
    EXPECT_TRUE(log.contains("Username: admin"));
    EXPECT_EQ(comSessionState.sessionToken, 0x77u);

    ASSERT_TRUE(connect("bob", "secret"));
    EXPECT_TRUE(log.contains("User change: admin -> bob"));
    EXPECT_EQ(comSessionState.sessionUser, "bob");
    EXPECT_EQ(comSessionState.sessionPassword, "secret");
    EXPECT_EQ(comSessionState.sessionToken, 0u);
}

INSTANTIATE_TEST_SUITE_P(Links, ConnectTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

class ConnectFailureTest : public ::testing::Test, public ComManagerFixture {};

TEST_F(ConnectFailureTest, UnopenableTransportKeepsNothingOpenAndCanConnectAgain)
{
    EXPECT_FALSE(manager.connect("usb", "NO-SUCH-BRIDGE", "admin", "Admin-1234"));
    EXPECT_TRUE(log.contains("comHelper->init ERROR"));
    EXPECT_EQ(manager.lock(), -1) << "no transport to hold";
    // The connection object of the failed connect is replaced, closed first, by the next one.
    ASSERT_TRUE(connect(Link::Http));
    EXPECT_EQ(manager.lock(), 0);
    EXPECT_EQ(manager.unlock(), 0);
    ASSERT_TRUE(connect(Link::Cp2130));
    EXPECT_TRUE(manager.disconnect());
    EXPECT_TRUE(manager.disconnect());
    EXPECT_EQ(manager.getConnection(), nullptr);
    EXPECT_EQ(usb.liveHandles, 0);
}

TEST_F(ConnectFailureTest, OperationsWithoutAConnectionFailWithoutAnExchange)
{
    u32 values[4] = {};
    EXPECT_FALSE(manager.getVariable(0, 3, values));
    EXPECT_FALSE(manager.debugGetStatus());
    u8 seconds = 0;
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), 5);
    EXPECT_TRUE(controller.requests().empty());
}

TEST_F(ConnectFailureTest, CallbacksRefuseNullAndKeepTheOneHeld)
{
    g_progress.clear();
    EXPECT_FALSE(manager.setComProgressCallback(nullptr));
    EXPECT_TRUE(manager.setComProgressCallback(recordProgress));
    EXPECT_FALSE(manager.setComProgressCallback(nullptr));
    manager.sendProgress("reboot-in-progress", 1, 2);
    EXPECT_EQ(g_progress, std::vector<std::string>{"reboot-in-progress:1/2"});
    EXPECT_FALSE(manager.setUpdateProgressCallback(nullptr));
}

TEST_F(ConnectFailureTest, CreatedManagerIsBoundToTheMaintenanceService)
{
    std::unique_ptr<IComManager> created = createComManager();
    ASSERT_NE(dynamic_cast<ComManager *>(created.get()), nullptr);
    EXPECT_EQ(MaintenanceManager::manager(), created.get());
    MaintenanceManager::Initialize(nullptr);
}

// ---- Login -----------------------------------------------------------------------------------------------------

struct SchemeRow {
    u32 revision;
    Link link;
    std::vector<u8> loginCommands; // what a successful login sends
    int lockedResult;              // what a locked controller answers through verifyPassword
};

std::string schemeName(const ::testing::TestParamInfo<SchemeRow> &info)
{
    return "Revision" + std::to_string(info.param.revision) + linkText(info.param.link);
}

class LoginSchemeTest : public ::testing::TestWithParam<SchemeRow>, public ComManagerFixture {};

TEST_P(LoginSchemeTest, RightAndWrongPasswordsAndLockOut)
{
    const SchemeRow &row = GetParam();
    setRevision(row.revision);
    ASSERT_TRUE(connect(row.link));
    forget();

    u8 seconds = 99;
    ZANUserRecord record{};
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, &record), 0);
    EXPECT_EQ(controller.requestIds(), row.loginCommands);
    EXPECT_EQ(record.accessLevel, 3);
    EXPECT_EQ(seconds, 0);
    EXPECT_TRUE(controller.state().sessionActive);
    EXPECT_EQ(comSessionState.sessionPassword, "Admin-1234");

    EXPECT_EQ(manager.verifyPassword("admin", "wrong-1", &seconds, &record), 1);
    EXPECT_EQ(manager.verifyPassword("admin", "wrong-2", &seconds, &record), 1);
    EXPECT_EQ(manager.verifyPassword("admin", "wrong-3", &seconds, &record), 1);
    // Locked: even the right password is refused until the lock-out time has passed.
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, &record), row.lockedResult);
    if (row.lockedResult == 6) {
        EXPECT_GT(seconds, 20);
        EXPECT_LE(seconds, 30);
    }
    clock.clock().advance(31s);
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, &record), 0);
    EXPECT_EQ(seconds, 0);
}

// Every refused login counts toward the account's lock: a password the controller refused when the session
// logged in again is forgotten, and the command that asked for the login ends there.
TEST_P(LoginSchemeTest, APasswordRefusedWhenLoggingInAgainIsNotSentAgain)
{
    const SchemeRow &row = GetParam();
    setRevision(row.revision);
    ASSERT_TRUE(connectAndLogin(row.link));
    // Another client changes the admin's password, and the session ends.
    controller.configure([](SimulatedController::State &s) { s.users[0].password = "Admin-5678"; });
    controller.expireSession();
    forget();
    const u32 value = 42;
    EXPECT_FALSE(manager.setVariable(100, 100, &value));
    std::vector<u8> once{ZAN_CMD_SET_PARAMETER};
    once.insert(once.end(), row.loginCommands.begin(), row.loginCommands.end());
    EXPECT_EQ(controller.requestIds(), once);
    EXPECT_EQ(comSessionState.reloginRefusal, 1);
    EXPECT_TRUE(comSessionState.sessionPassword.empty());
    EXPECT_FALSE(comSessionState.passwordAccepted);

    // Nothing logs in by itself any more: not a command, nor the session hold, nor the wait after a restart.
    forget();
    EXPECT_FALSE(manager.setVariable(100, 100, &value));
    EXPECT_EQ(controller.requestIds(), std::vector<u8>{ZAN_CMD_SET_PARAMETER});
    u8 seconds = 0;
    EXPECT_NE(manager.holdSession(&seconds), 0);
    EXPECT_FALSE(manager.checkReconnection(0, false));
    EXPECT_EQ(count(controller.requestIds(), row.loginCommands.back()), 0);

    // The new password logs in and is held.
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-5678", &seconds, nullptr), 0);
    EXPECT_TRUE(comSessionState.passwordAccepted);
    EXPECT_EQ(comSessionState.reloginRefusal, 0);
    EXPECT_TRUE(manager.setVariable(100, 100, &value));
}

// Whoever asks for a login: a password nobody gave, or one the controller refused in this run, is not sent, and
// the login answers as the refused one did. A password that the program itself gave a user (a user made again)
// may go out again.
TEST_P(LoginSchemeTest, NoLoginGoesOutWithoutAPasswordOrWithOneRefusedBefore)
{
    const SchemeRow &row = GetParam();
    setRevision(row.revision);
    ASSERT_TRUE(connect(row.link));
    forget();
    u8 seconds = 0;
    EXPECT_EQ(manager.verifyPassword("admin", "", &seconds, nullptr), kLoginWithoutPassword);
    EXPECT_EQ(manager.verifyPassword("admin", nullptr, &seconds, nullptr), kLoginWithoutPassword);
    EXPECT_TRUE(controller.requestIds().empty());

    EXPECT_EQ(manager.verifyPassword("admin", "wrong-1", &seconds, nullptr), 1);
    EXPECT_EQ(controller.requestIds(), row.loginCommands);
    forget();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(manager.verifyPassword("admin", "wrong-1", &seconds, nullptr), 1);
    }
    EXPECT_TRUE(controller.requestIds().empty()) << "a refused password went out again";
    EXPECT_EQ(comSessionState.reloginRefusal, 1);

    // One refusal counted: the right password still logs in. The controller counts afresh from an accepted login,
    // and so does the program: the refused one goes out once more, and stays refused after that.
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), 0);
    EXPECT_EQ(comSessionState.reloginRefusal, 0);
    forget();
    EXPECT_EQ(manager.verifyPassword("admin", "wrong-1", &seconds, nullptr), 1);
    EXPECT_EQ(controller.requestIds(), row.loginCommands);
    forget();
    EXPECT_EQ(manager.verifyPassword("admin", "wrong-1", &seconds, nullptr), 1);
    EXPECT_TRUE(controller.requestIds().empty());
    if (row.revision >= 30) {
        // A user made again with a password that was refused before logs in with it.
        EXPECT_EQ(manager.verifyPassword("otto", "Otto-1234", &seconds, nullptr), 14);
        ASSERT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), 0);
        ASSERT_EQ(manager.makeUser("otto", "Otto-1234", 1), 4);
        EXPECT_EQ(manager.verifyPassword("otto", "Otto-1234", &seconds, nullptr), 0);
    }
}

// The ways a login's reply is lost after the controller carried the login out: a broken reply on every link, and a
// connection cut before the reply leaves over HTTP.
std::vector<std::pair<const char *, SimDeviation>> lostReplies(Link link)
{
    std::vector<std::pair<const char *, SimDeviation>> ways = {{"broken reply", SimDeviation::corruptedReply()}};
    if (link == Link::Http) {
        ways.emplace_back("cut connection", SimDeviation::cutReply());
    }
    return ways;
}

int judgedWrong(const SimulatedController &controller)
{
    const std::vector<SimLogin> logins = controller.logins();
    return static_cast<int>(std::count_if(
        logins.begin(), logins.end(), [](const SimLogin &login) { return login.result == SimLogin::Result::Refused; }));
}

// Below the session tokens the controller's session state tells a lost verdict; from them on it cannot be asked.
bool learnsALostVerdict(u32 revision)
{
    return revision < 30;
}

// A wrong password whose reply is lost may have been judged: each judgement counts toward the lock, so it goes out
// once in a request, whatever becomes of its replies, and the request ends without a verdict. Nothing is kept as
// refused: the next request may send it once more.
TEST_P(LoginSchemeTest, AWrongPasswordWhoseReplyIsLostIsJudgedOncePerRequest)
{
    const SchemeRow &row = GetParam();
    setRevision(row.revision);
    const u8 verify = row.loginCommands.back();
    for (const auto &[way, lost] : lostReplies(row.link)) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(connect(row.link));
        forget();
        const int judgedBefore = judgedWrong(controller);
        controller.deviate(verify, lost);
        u8 seconds = 0;
        EXPECT_EQ(manager.verifyPassword("admin", "Wrong-4711", &seconds, nullptr), kLoginVerdictLost);
        std::vector<u8> once = row.loginCommands;
        if (learnsALostVerdict(row.revision)) {
            once.push_back(ZAN_CMD_GET_SESSION_STATE);
        }
        EXPECT_EQ(controller.requestIds(), once);
        EXPECT_EQ(judgedWrong(controller), judgedBefore + 1);
        EXPECT_EQ(comSessionState.reloginRefusal, kLoginVerdictLost);
        EXPECT_TRUE(comSessionState.refusedLogins.empty()) << "a lost verdict was kept as a refusal";

        // Not again in this request: neither asked for nor by a refused command.
        forget();
        EXPECT_EQ(manager.verifyPassword("admin", "Wrong-4711", &seconds, nullptr), kLoginVerdictLost);
        const u32 value = 42;
        EXPECT_FALSE(manager.setVariable(100, 100, &value));
        EXPECT_EQ(count(controller.requestIds(), verify), 0);
        EXPECT_EQ(controller.lockOuts(), 0U);

        // A new request sends it once more, and the readable refusal is kept.
        ASSERT_TRUE(connect(row.link, "admin", "Wrong-4711"));
        forget();
        EXPECT_EQ(manager.verifyPassword("admin", "Wrong-4711", &seconds, nullptr), 1);
        EXPECT_EQ(judgedWrong(controller), judgedBefore + 2);
        EXPECT_EQ(controller.lockOuts(), 0U);
        // The right password clears the controller's count and the memory of the refused one.
        EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), 0);
        EXPECT_TRUE(comSessionState.refusedLogins.empty());
    }
}

// The right password whose reply is lost: below the session tokens the session query tells it was accepted, and
// the login stands; from them on the request ends, and the next one logs in. A password this run has seen
// accepted goes out again, and a login whose password never reached the controller (a lost user selection or
// challenge) is made again whole.
TEST_P(LoginSchemeTest, ARightPasswordWhoseReplyIsLostLogsInWhereTheRevisionCanTell)
{
    const SchemeRow &row = GetParam();
    setRevision(row.revision);
    const u8 verify = row.loginCommands.back();
    for (const auto &[way, lost] : lostReplies(row.link)) {
        SCOPED_TRACE(way);
        comSessionState = {};
        ASSERT_TRUE(connect(row.link));
        controller.expireSession();
        forget();
        controller.deviate(verify, lost);
        u8 seconds = 0;
        std::vector<u8> expected = row.loginCommands;
        if (learnsALostVerdict(row.revision)) {
            EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), 0);
            expected.push_back(ZAN_CMD_GET_SESSION_STATE);
            EXPECT_TRUE(comSessionState.passwordAccepted);
            EXPECT_EQ(comSessionState.sessionPassword, "Admin-1234");
            EXPECT_EQ(controller.requestIds(), expected);
            // Taken from the open session, not from a verdict: the next request logs in and is accepted.
            ASSERT_TRUE(connect(row.link));
            forget();
            EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), 0);
        } else {
            EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), kLoginVerdictLost);
            EXPECT_FALSE(comSessionState.passwordAccepted);
            EXPECT_EQ(controller.requestIds(), expected);
            // The next request logs in.
            ASSERT_TRUE(connect(row.link));
            forget();
            EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), 0);
        }
        EXPECT_EQ(controller.requestIds(), row.loginCommands);
        EXPECT_TRUE(controller.state().sessionActive);

        // Accepted in this run: sent again after a lost reply.
        forget();
        controller.deviate(verify, lost);
        EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), 0);
        std::vector<u8> twice = row.loginCommands;
        twice.insert(twice.end(), row.loginCommands.begin(), row.loginCommands.end());
        EXPECT_EQ(controller.requestIds(), twice);
    }

    if (row.loginCommands.size() > 1) {
        // The selection or the challenge lost: the password never went out, and the login is made again whole.
        comSessionState = {};
        ASSERT_TRUE(connect(row.link));
        forget();
        controller.deviate(row.loginCommands.front(), SimDeviation::corruptedReply());
        u8 seconds = 0;
        EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), 0);
        std::vector<u8> again{row.loginCommands.front()};
        again.insert(again.end(), row.loginCommands.begin(), row.loginCommands.end());
        EXPECT_EQ(controller.requestIds(), again);
    }
}

// Below the session tokens the controller has one session. A refused login closes it, but another client that
// logs in between the lost reply and the session query opens it again, and it reads as this login's: a wrong
// password is then taken as accepted. A command that the controller refuses later in the request for want of a
// login must not send that password again: it is judged once in the request.
TEST_P(LoginSchemeTest, AnotherClientsSessionReadAsOursAfterALostReplySendsThePasswordNoMore)
{
    const SchemeRow &row = GetParam();
    if (!learnsALostVerdict(row.revision)) {
        GTEST_SKIP() << "from the session tokens on a lost verdict is not asked for";
    }
    setRevision(row.revision);
    const u8 verify = row.loginCommands.back();
    ASSERT_TRUE(connect(row.link));
    forget();
    const int judgedBefore = judgedWrong(controller);
    controller.deviate(verify, SimDeviation::corruptedReply());
    // The other client's session, open when the query comes (not this pipe's: the controller's state is not it).
    controller.deviate(ZAN_CMD_GET_SESSION_STATE, SimDeviation::ack({1, 0, 0}));
    u8 seconds = 0;
    EXPECT_EQ(manager.verifyPassword("admin", "Wrong-4711", &seconds, nullptr), 0) << "the open session read as ours";
    // The next command that needs a session is refused, and nothing is sent to log in.
    const u32 value = 42;
    EXPECT_FALSE(manager.setVariable(100, 100, &value));
    EXPECT_EQ(count(controller.requestIds(), verify), 1);
    EXPECT_EQ(judgedWrong(controller), judgedBefore + 1);
    EXPECT_EQ(comSessionState.reloginRefusal, kLoginVerdictLost);
    EXPECT_TRUE(comSessionState.sessionPassword.empty());
    // Nor is it taken as accepted: a later lost reply of it in a new request asks the session state again.
    ASSERT_TRUE(connect(row.link, "admin", "Wrong-4711"));
    forget();
    controller.deviate(verify, SimDeviation::corruptedReply());
    EXPECT_EQ(manager.verifyPassword("admin", "Wrong-4711", &seconds, nullptr), kLoginVerdictLost);
    std::vector<u8> once = row.loginCommands;
    once.push_back(ZAN_CMD_GET_SESSION_STATE);
    EXPECT_EQ(controller.requestIds(), once);
    EXPECT_EQ(controller.lockOuts(), 0U);
}

// Any accepted login of a user clears what was refused of that user: a password that another client has made
// right since logs in.
TEST_P(LoginSchemeTest, AnAcceptedLoginClearsTheRefusalsOfItsUser)
{
    const SchemeRow &row = GetParam();
    setRevision(row.revision);
    ASSERT_TRUE(connect(row.link));
    u8 seconds = 0;
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-5678", &seconds, nullptr), 1);
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-5678", &seconds, nullptr), 1);
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), 0);
    controller.configure([](SimulatedController::State &s) { s.users[0].password = "Admin-5678"; });
    forget();
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-5678", &seconds, nullptr), 0);
    EXPECT_EQ(controller.requestIds(), row.loginCommands);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, LoginSchemeTest,
    ::testing::Values(SchemeRow{27, Link::Http, {ZAN_CMD_GET_RANDOM_NUM, ZAN_CMD_VERIFY_PASSWORD}, 12},
                      SchemeRow{27, Link::Cp2130, {ZAN_CMD_GET_RANDOM_NUM, ZAN_CMD_VERIFY_PASSWORD}, 12},
                      SchemeRow{29, Link::Http, {ZAN_CMD_VERIFY_SECURE_PASSWORD}, 6},
                      SchemeRow{29, Link::Cp2130, {ZAN_CMD_VERIFY_SECURE_PASSWORD}, 6},
                      SchemeRow{30, Link::Http, {ZAN_CMD_SELECT_USER, ZAN_CMD_VERIFY_SECURE_PASSWORD}, 6},
                      SchemeRow{33, Link::Cp2130, {ZAN_CMD_SELECT_USER, ZAN_CMD_VERIFY_SECURE_PASSWORD}, 6}),
    schemeName);

class LoginTest : public ::testing::TestWithParam<Link>, public ComManagerFixture {
protected:
    Link link() const { return GetParam(); }
};

TEST_P(LoginTest, ChallengeDigestIsTheHashOfPasswordAndBigEndianChallenge)
{
    setRevision(27);
    controller.configure([](SimulatedController::State &s) {
        s.users[0].password = "abc";
        s.nextChallenge = 1;
    });
    ASSERT_TRUE(connect(link(), "admin", "abc"));
    forget();
    u8 seconds = 0;
    ASSERT_EQ(manager.verifyPassword("admin", "abc", &seconds, nullptr), 0);
    const std::vector<ZANPacket> requests = controller.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].flags, link() == Link::Http ? 2 : 0) << "no mirroring class";
    const u8 input[11] = {'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 1};
    u8 digest[SHA256_DIGEST_LENGTH];
    SHA256(input, sizeof input, digest);
    std::vector<u8> expected{0x20};
    expected.insert(expected.end(), digest, digest + sizeof digest);
    EXPECT_EQ(payloadOf(requests[1], 33), expected);
    EXPECT_TRUE(log.contains("Password status 0: correct"));
}

TEST_P(LoginTest, ChallengeFailuresEndTheLoginWithoutAGuess)
{
    setRevision(27);
    ASSERT_TRUE(connect(link()));
    forget();
    // Three tries of the challenge for each of the login's three tries.
    for (int i = 0; i < 9; ++i) {
        controller.deviate(ZAN_CMD_GET_RANDOM_NUM, SimDeviation::nack(4));
    }
    u8 seconds = 0;
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), 5);
    EXPECT_EQ(count(controller.requestIds(), ZAN_CMD_VERIFY_PASSWORD), 0);
    EXPECT_TRUE(log.contains("Random num error"));

    // A password the digest input cannot hold is refused before any exchange.
    forget();
    EXPECT_EQ(manager.verifyPassword("admin", std::string(33, 'x').c_str(), &seconds, nullptr), 5);
    EXPECT_TRUE(controller.requests().empty());

    // An answer other than correct or wrong is undefined.
    controller.deviate(ZAN_CMD_VERIFY_PASSWORD, SimDeviation::ack({7}));
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), 12);
    EXPECT_TRUE(log.contains("Password status 7: undefined"));
}

TEST_P(LoginTest, SecurePasswordRepliesByStep)
{
    setRevision(29);
    ASSERT_TRUE(connect(link()));
    forget();
    u8 seconds = 0;
    ZANUserRecord record{};
    controller.deviate(ZAN_CMD_VERIFY_SECURE_PASSWORD, SimDeviation::ack({3, 6, 30}));
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, &record), 6);
    EXPECT_EQ(seconds, 30);
    const ZANPacket sent = controller.requests().back();
    const std::vector<u8> expected{10, 'A', 'd', 'm', 'i', 'n', '-', '1', '2', '3', '4'};
    EXPECT_EQ(payloadOf(sent, expected.size()), expected);

    controller.deviate(ZAN_CMD_VERIFY_SECURE_PASSWORD, SimDeviation::ack({2, 0, 0}));
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, &record), 10);
    EXPECT_TRUE(log.contains("Crypto step not expected"));

    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_VERIFY_SECURE_PASSWORD, SimDeviation::nack(4));
    }
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, &record), 5);
}

// Over the HTTP link only: the fixed-length packets of the CP2130 link always carry their whole capacity.
class LoginTestOverHttp : public LoginTest {};
INSTANTIATE_TEST_SUITE_P(Links, LoginTestOverHttp, ::testing::Values(Link::Http), linkName);

TEST_P(LoginTestOverHttp, LoginRepliesShorterThanWhatTheyCarryLogNobodyIn)
{
    u8 seconds = 0;
    ZANUserRecord record{};
    // Result 0 is "Login ok": an empty or one-byte answer would read as it, for a password never checked.
    struct Case {
        u32 revision;
        u8 command;
        std::vector<u8> answer;
    };
    const Case cases[] = {
        {33, ZAN_CMD_VERIFY_SECURE_PASSWORD, {0}},
        {33, ZAN_CMD_VERIFY_SECURE_PASSWORD, std::vector<u8>(ZAN_PAYLOAD_USER_SIZE - 1, 0)},
        {29, ZAN_CMD_VERIFY_SECURE_PASSWORD, {3}},
        {27, ZAN_CMD_VERIFY_PASSWORD, {}},
        {27, ZAN_CMD_GET_RANDOM_NUM, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        manager.disconnect();
        setRevision(c.revision);
        ASSERT_TRUE(connect(link(), "admin", "wrong"));
        // A challenge that falls short is asked for again, each time getting the short answer; a verdict that falls
        // short is lost, and the password is not sent again in the request.
        for (int i = 0; i < 3; ++i) {
            controller.deviate(c.command, SimDeviation::ack(c.answer));
        }
        EXPECT_EQ(manager.verifyPassword("admin", "wrong", &seconds, &record),
                  c.command == ZAN_CMD_GET_RANDOM_NUM ? 5 : kLoginVerdictLost)
            << c.revision << " " << ZANCommand_name(c.command) << " " << c.answer.size();
        EXPECT_FALSE(controller.state().sessionActive);
    }
}

TEST_P(LoginTest, UserSchemeSelectsThenVerifiesAndTakesTheToken)
{
    ASSERT_TRUE(connect(link()));
    forget();
    u8 seconds = 0;
    ZANUserRecord record{};
    ASSERT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, &record), 0);
    const u32 token = controller.state().sessionToken;
    EXPECT_NE(token, 0u);
    EXPECT_EQ(comSessionState.sessionToken, token);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(record.name)), "admin");
    EXPECT_EQ(record.state, 3);
    EXPECT_EQ(record.accessLevel, 3);
    EXPECT_TRUE(log.contains("New session token: 0x********"));

    // The selection names the user in a 29-byte record.
    const ZANPacket select = controller.requests().front();
    EXPECT_EQ(select.msgId, ZAN_CMD_SELECT_USER);
    EXPECT_EQ(select.payload[6], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(select.payload + 7), 5), "admin");

    // Later requests carry the token (all of it over HTTP, its low byte in fixed packets).
    forget();
    u32 value = 0;
    ASSERT_TRUE(manager.getVariable(16, 16, &value));
    const ZANPacket next = controller.requests().back();
    EXPECT_EQ(next.flags & ZAN_PACKET_FLAG_TOKEN, ZAN_PACKET_FLAG_TOKEN);
    EXPECT_EQ(next.token, link() == Link::Http ? token : (token & 0xFF));

    // The token logs the session in: log lines, which go to support, show only that there is one.
    EXPECT_TRUE(log.contains("Sending command GET_PARAMETER (1) with token 0x********"));
    for (const std::string &text : log.texts()) {
        for (const std::string &form :
             {Poco::format("%08x", token), Poco::format("%08X", token), std::to_string(token)}) {
            EXPECT_EQ(text.find(form), std::string::npos) << text;
        }
    }
}

TEST_P(LoginTest, UserSchemeStopsAtARefusedSelection)
{
    controller.configure([](SimulatedController::State &s) { s.users.push_back({"paused", "Paused-1234", 1, 4, 0}); });
    ASSERT_TRUE(connect(link()));
    forget();
    u8 seconds = 0;
    EXPECT_EQ(manager.verifyPassword("nobody", "whatever", &seconds, nullptr), 14);
    EXPECT_EQ(manager.verifyPassword("paused", "Paused-1234", &seconds, nullptr), 12);
    EXPECT_EQ(count(controller.requestIds(), ZAN_CMD_VERIFY_SECURE_PASSWORD), 0);
    EXPECT_EQ(comSessionState.sessionToken, 0u);
    // A name that the record cannot hold is refused before anything is sent.
    forget();
    EXPECT_EQ(manager.verifyPassword("a-very-long-user-name", "x", &seconds, nullptr), 13);
    EXPECT_TRUE(controller.requests().empty());
}

TEST_P(LoginTest, NackOrWrongSequenceMidLogin)
{
    ASSERT_TRUE(connect(link()));
    forget();
    u8 seconds = 0;
    // A stale reply to the password leaves its own verdict unknown: the password may have been judged, and a
    // password not accepted in the run goes out once a request.
    controller.deviate(ZAN_CMD_VERIFY_SECURE_PASSWORD, SimDeviation::wrongSequence());
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), kLoginVerdictLost);
    EXPECT_EQ(count(controller.requestIds(), ZAN_CMD_VERIFY_SECURE_PASSWORD), 1);

    // A selection refused on every attempt ends the login before the password.
    ASSERT_TRUE(connect(link()));
    forget();
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_SELECT_USER, SimDeviation::nack(4));
    }
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), 8);
    EXPECT_EQ(count(controller.requestIds(), ZAN_CMD_VERIFY_SECURE_PASSWORD), 0);
    EXPECT_EQ(comSessionState.sessionToken, 0u);
}

TEST_P(LoginTest, NullUserIsAdminAndNullPasswordIsEmpty)
{
    ASSERT_TRUE(connect(link()));
    u8 seconds = 0;
    forget();
    EXPECT_EQ(manager.verifyPassword(nullptr, nullptr, &seconds, nullptr), kLoginWithoutPassword);
    // A login that was not sent leaves the session as it was.
    EXPECT_EQ(comSessionState.sessionUser, "admin");
    EXPECT_EQ(comSessionState.sessionPassword, "Admin-1234");
    EXPECT_TRUE(controller.requestIds().empty()) << "an empty password went out";
    EXPECT_TRUE(log.contains("USERNAME NOT INSERTED, admin IS USED AS DEFAULT"));
}

INSTANTIATE_TEST_SUITE_P(Links, LoginTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

// ---- Session -----------------------------------------------------------------------------------------------------

class SessionTest : public ::testing::TestWithParam<Link>, public ComManagerFixture {
protected:
    Link link() const { return GetParam(); }
};

TEST_P(SessionTest, HoldSessionKeepsALiveSessionAndLogsInAgainAfterItExpired)
{
    ASSERT_TRUE(connectAndLogin(link()));
    forget();
    u8 seconds = 0;
    EXPECT_EQ(manager.holdSession(&seconds), 0);
    EXPECT_EQ(controller.requestIds(), std::vector<u8>{ZAN_CMD_GET_SESSION_STATE});
    // From revision 31 the query carries the token.
    const ZANPacket query = controller.requests().front();
    EXPECT_EQ(ZANUtils_readU32BE(query.payload + 1), comSessionState.sessionToken);

    controller.expireSession();
    forget();
    EXPECT_EQ(manager.holdSession(&seconds), 0);
    EXPECT_EQ(controller.requestIds(),
              (std::vector<u8>{ZAN_CMD_GET_SESSION_STATE, ZAN_CMD_SELECT_USER, ZAN_CMD_VERIFY_SECURE_PASSWORD}));
    EXPECT_TRUE(controller.state().sessionActive);
}

TEST_P(SessionTest, RefusedCommandLogsInAgainAndIsSentWithTheNewToken)
{
    ASSERT_TRUE(connectAndLogin(link()));
    const u32 oldToken = comSessionState.sessionToken;
    controller.expireSession();
    forget();
    const u32 value = 42;
    ASSERT_TRUE(manager.setVariable(100, 100, &value));
    EXPECT_EQ(controller.requestIds(), (std::vector<u8>{ZAN_CMD_SET_PARAMETER, ZAN_CMD_SELECT_USER,
                                                        ZAN_CMD_VERIFY_SECURE_PASSWORD, ZAN_CMD_SET_PARAMETER}));
    const u32 newToken = comSessionState.sessionToken;
    EXPECT_NE(newToken, oldToken);
    EXPECT_EQ(controller.requests().back().token, link() == Link::Http ? newToken : (newToken & 0xFF));
    EXPECT_EQ(controller.state().parameters[100], 42u);
    EXPECT_TRUE(log.contains("Reauthentication result: 1"));
    EXPECT_TRUE(log.contains("keepAliveSession -> supportsZanPR200"));
}

// A reconnection given up while the controller still ran its boot loader leaves that mode on record. Once the
// application is back and refuses a command for want of a session, the mode is learnt again and the program
// logs in: the commands after it run. (The refused command itself was framed for the boot loader and stays
// refused.)
TEST_P(SessionTest, SessionRefusedAfterAnAbandonedRestartLogsInAgain)
{
    ASSERT_TRUE(connectAndLogin(link()));
    controller.configure([](SimulatedController::State &s) { s.bootMode = true; });
    EXPECT_FALSE(manager.checkReconnection(0, false));
    ASSERT_TRUE(comSessionState.bootMode);

    controller.configure([](SimulatedController::State &s) { s.bootMode = false; });
    controller.expireSession();
    const u32 value = 42;
    manager.setVariable(100, 100, &value);
    EXPECT_FALSE(comSessionState.bootMode);
    EXPECT_TRUE(controller.state().sessionActive);
    forget();
    ASSERT_TRUE(manager.setVariable(100, 100, &value));
    EXPECT_EQ(controller.requestIds(), std::vector<u8>{ZAN_CMD_SET_PARAMETER});
    EXPECT_EQ(controller.state().parameters[100], 42u);
}

TEST_P(SessionTest, OlderRevisionsLogInAgainAfterUnauthorized)
{
    setRevision(27);
    ASSERT_TRUE(connectAndLogin(link()));
    controller.expireSession();
    forget();
    const u32 value = 7;
    ASSERT_TRUE(manager.setVariable(101, 101, &value));
    EXPECT_EQ(controller.requestIds(), (std::vector<u8>{ZAN_CMD_SET_PARAMETER, ZAN_CMD_GET_RANDOM_NUM,
                                                        ZAN_CMD_VERIFY_PASSWORD, ZAN_CMD_SET_PARAMETER}));
    EXPECT_TRUE(log.contains("keepAliveSession -> no supportsZan170"));

    // Without a stored password there is nothing to log in with.
    comSessionState.sessionPassword.clear();
    controller.expireSession();
    EXPECT_FALSE(manager.setVariable(101, 101, &value));
    EXPECT_TRUE(log.contains("WARNING: no authentication data stored"));
}

TEST_P(SessionTest, SessionStateFormsByRevision)
{
    setRevision(30);
    ASSERT_TRUE(connectAndLogin(link()));
    forget();
    u8 state = 0;
    ASSERT_TRUE(manager.getSessionState(&state, comSessionState.sessionToken));
    EXPECT_EQ(state, 1);
    EXPECT_EQ(payloadOf(controller.requests().back(), 3), (std::vector<u8>{0, 0, 0}));

    manager.disconnect();
    setRevision(31);
    ASSERT_TRUE(connectAndLogin(link()));
    // A reply range of two variables carries no state.
    controller.deviate(ZAN_CMD_GET_SESSION_STATE, SimDeviation::ack({0, 1, 0, 0, 0, 1, 0, 0, 0, 0}));
    state = 9;
    ASSERT_TRUE(manager.getSessionState(&state, comSessionState.sessionToken));
    EXPECT_EQ(state, 0);
    ASSERT_TRUE(manager.getSessionState(&state, comSessionState.sessionToken));
    EXPECT_EQ(state, 1);

    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_GET_SESSION_STATE, SimDeviation::nack(4));
    }
    u8 seconds = 0;
    EXPECT_EQ(manager.holdSession(&seconds), 5);
    EXPECT_TRUE(log.contains("Get session state error"));
}

TEST_P(SessionTest, ReconnectionWaitsForTheControllerAndLogsIn)
{
    ASSERT_TRUE(connectAndLogin(link()));
    controller.expireSession();
    EXPECT_TRUE(manager.checkReconnection(0, false));
    EXPECT_TRUE(controller.state().sessionActive);

    // A controller that does not come back within the time: false, after trying once.
    LogCapture errors(Poco::Message::PRIO_ERROR);
    for (int i = 0; i < 255 * 3; ++i) {
        controller.deviate(ZAN_CMD_GET_BOOT, SimDeviation::silence());
    }
    forget();
    EXPECT_FALSE(manager.checkReconnection(0, false));
    EXPECT_EQ(count(controller.requestIds(), ZAN_CMD_GET_BOOT), 1);
}

// The wait after a restart ends at its timeout plus one short try, whatever the link's tries cost, and still
// finds a controller that comes back late in it.
TEST_P(SessionTest, ReconnectionEndsAtItsTimeout)
{
    ASSERT_TRUE(connectAndLogin(link()));
    for (const u32 timeout : {30u, 60u}) {
        SCOPED_TRACE(timeout);
        controller.configure([](SimulatedController::State &s) { s.silent = true; });
        const auto start = clock.clock().now();
        EXPECT_FALSE(manager.checkReconnection(timeout, true));
        const auto spent = clock.clock().now() - start;
        EXPECT_GE(spent, std::chrono::seconds(timeout));
        EXPECT_LE(spent, std::chrono::seconds(timeout + 2));
    }

    controller.configure([](SimulatedController::State &s) {
        s.silent = false;
        s.firmware.silentUntil = processClock().now() + std::chrono::seconds(25);
    });
    controller.expireSession();
    const auto start = clock.clock().now();
    EXPECT_TRUE(manager.checkReconnection(30, false));
    EXPECT_LE(clock.clock().now() - start, std::chrono::seconds(32));
    EXPECT_TRUE(controller.state().sessionActive);
}

// A controller that comes back only at the end of the wait still gets its revision, identity and login with their
// own tries: a reply lost there does not fail a controller that answered (a wait cut to the time left gave the login
// one try and failed the identity read).
TEST_P(SessionTest, ControllerThatAnswersAtTheEndGetsItsWholeLogin)
{
    struct Case {
        const char *name;
        u32 revision;
        u8 lost;
    };
    for (const Case &c : {Case{"token login, login reply lost", 33, ZAN_CMD_VERIFY_SECURE_PASSWORD},
                          Case{"token login, revision word lost", 33, ZAN_CMD_GET_FW_HW_REV_C},
                          Case{"challenge login, identity read lost", 27, ZAN_CMD_GET_PARAMETER},
                          Case{"challenge login, login reply lost", 27, ZAN_CMD_VERIFY_PASSWORD}}) {
        SCOPED_TRACE(c.name);
        manager.disconnect();
        setRevision(c.revision);
        ASSERT_TRUE(connectAndLogin(link()));
        const u32 serial = controller.state().controllerSerial;
        comSessionState.controllerSerialNumber = 0;
        controller.configure(
            [](SimulatedController::State &s) { s.firmware.silentUntil = processClock().now() + 29'500ms; });
        controller.expireSession();
        // Over HTTP a try ends at once when the controller stays silent: there the reply comes after the time a
        // wait cut to the timeout would have given it.
        controller.deviate(c.lost, link() == Link::Http ? SimDeviation::late(1500ms) : SimDeviation::silence());
        forget();
        const auto start = clock.clock().now();
        EXPECT_TRUE(manager.checkReconnection(30, false));
        // The mode came in the last second, the rest after the timeout.
        EXPECT_GE(clock.clock().now() - start, 30s);
        EXPECT_TRUE(controller.state().sessionActive);
        EXPECT_EQ(comSessionState.paramVers, c.revision);
        EXPECT_EQ(comSessionState.controllerSerialNumber, serial);
        EXPECT_FALSE(log.contains("Controller identity not read within the time of the wait"));
    }
}

// What lies past the timeout is bounded by the tries of what follows the mode: a controller that answers its mode
// at the end and then no revision request ends after its 6 s revision wait, whose last read keeps its tries.
TEST_P(SessionTest, ControllerThatAnswersOnlyItsModeEndsAfterItsRevisionWait)
{
    ASSERT_TRUE(connectAndLogin(link()));
    controller.configure(
        [](SimulatedController::State &s) { s.firmware.silentUntil = processClock().now() + 29'500ms; });
    if (link() == Link::Http) {
        // Each try takes the link's whole reply time before it fails.
        http.setHandler(ZAN_CMD_GET_PARAM_REV, [this](const ZANPacket &request, ZANPacket &reply) {
            clock.clock().advance(10s);
            ControllerSimulator::makeNack(request, reply, 4);
        });
    } else {
        for (int i = 0; i < 3 * 20; ++i) {
            controller.deviate(ZAN_CMD_GET_PARAM_REV, SimDeviation::silence());
        }
    }
    forget();
    const auto start = clock.clock().now();
    EXPECT_FALSE(manager.checkReconnection(30, true));
    const auto spent = clock.clock().now() - start;
    // Over the bridge the revision wait of 6 s and its last read's tries; over HTTP one read's three tries of 10 s.
    EXPECT_LE(spent, link() == Link::Http ? 61s : 37s);
    EXPECT_EQ(count(controller.requestIds(), ZAN_CMD_SELECT_USER), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, SessionTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

// Over HTTP a reply may take the link's whole 10 s; the reconnection's deadline still holds, in the tries it makes
// and in the time each try waits.
class HttpReconnectionTest : public ::testing::Test, public ComManagerFixture {};

// A controller whose every reply comes 3 s late: a wait of 1 s does not take one, and fails.
TEST_F(HttpReconnectionTest, NoReplyIsAwaitedPastTheTimeout)
{
    ASSERT_TRUE(connectAndLogin(Link::Http));
    for (int i = 0; i < 8; ++i) {
        http.script(SimStep::normal().after(3s));
    }
    http.clearRecords();
    EXPECT_FALSE(manager.checkReconnection(1, true));
    // Each try asked for the mode and got no answer in time; nothing else went out (no login).
    const auto asked = http.packets();
    EXPECT_FALSE(asked.empty());
    for (const ZANPacket &packet : asked) {
        EXPECT_EQ(packet.msgId, ZAN_CMD_GET_BOOT);
    }
    EXPECT_TRUE(log.contains("HTTP Exception 1: Timeout"));
}

// A controller whose every try costs the link's whole reply time (10 s, in virtual time here) before it fails:
// no try starts once the timeout has passed, where the tries that the estimate allowed took 20 s for a wait of
// 3 s and over 4 minutes for one of 30 s.
TEST_F(HttpReconnectionTest, TriesThatTakeTheWholeReplyTimeEndAtTheTimeout)
{
    ASSERT_TRUE(connectAndLogin(Link::Http));
    http.setHandler(ZAN_CMD_GET_BOOT, [this](const ZANPacket &request, ZANPacket &reply) {
        clock.clock().advance(10s);
        ControllerSimulator::makeNack(request, reply, 4);
    });
    for (const u32 timeout : {3u, 30u}) {
        SCOPED_TRACE(timeout);
        forget();
        const auto start = clock.clock().now();
        EXPECT_FALSE(manager.checkReconnection(timeout, true));
        const auto spent = clock.clock().now() - start;
        // The last try started before the timeout and took its 10 s.
        EXPECT_LE(spent, std::chrono::seconds(timeout) + 11s);
        EXPECT_LE(count(controller.requestIds(), ZAN_CMD_GET_BOOT), static_cast<int>(timeout / 10 + 1));
    }
}

// ---- Password change -------------------------------------------------------------------------------------------

class PasswordChangeTest : public ::testing::TestWithParam<Link>, public ComManagerFixture {
protected:
    Link link() const { return GetParam(); }
};

TEST_P(PasswordChangeTest, ChallengeSchemeTakesEveryAcknowledgedChange)
{
    setRevision(27);
    ASSERT_TRUE(connectAndLogin(link()));
    EXPECT_EQ(manager.setPassword("admin", "New-1234"), 4);
    EXPECT_EQ(comSessionState.sessionPassword, "New-1234");
    EXPECT_EQ(controller.state().users[0].password, "New-1234");
    EXPECT_EQ(payloadOf(controller.requests().back(), 9), (std::vector<u8>{8, 'N', 'e', 'w', '-', '1', '2', '3', '4'}));

    // A unit that answers 1 after the change: the change stands, and later logins use the new password.
    controller.configure([](SimulatedController::State &s) { s.simplePasswordResult = 1; });
    EXPECT_EQ(manager.setPassword("admin", "Newer-1234"), 4);
    EXPECT_EQ(comSessionState.sessionPassword, "Newer-1234");
    EXPECT_EQ(controller.state().users[0].password, "Newer-1234");
    EXPECT_TRUE(log.contains("Set password result 1"));
    controller.configure([](SimulatedController::State &s) { s.sessionActive = false; });
    u8 seconds = 0;
    EXPECT_EQ(manager.holdSession(&seconds), 0);
    EXPECT_TRUE(controller.state().sessionActive);

    // Not answered at all: the session password is dropped rather than kept stale.
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_SET_PASSWORD, SimDeviation::nack(4));
    }
    EXPECT_EQ(manager.setPassword("admin", "Other-1234"), 10);
    EXPECT_EQ(comSessionState.sessionPassword, "");
    EXPECT_TRUE(log.contains("Set password error"));
}

TEST_P(PasswordChangeTest, SecureSchemesByRevision)
{
    setRevision(29);
    ASSERT_TRUE(connectAndLogin(link()));
    EXPECT_EQ(manager.setPassword("admin", "New-1234"), 4);
    EXPECT_EQ(comSessionState.sessionPassword, "New-1234");
    EXPECT_EQ(manager.setPassword("admin", "ab"), 3);
    EXPECT_EQ(comSessionState.sessionPassword, "");

    manager.disconnect();
    setRevision(33);
    ASSERT_TRUE(connectAndLogin(link(), "admin", "New-1234"));
    forget();
    EXPECT_EQ(manager.setPassword("admin", "Newer-1234"), 4);
    EXPECT_EQ(controller.requestIds(), (std::vector<u8>{ZAN_CMD_SELECT_USER, ZAN_CMD_SET_SECURE_PASSWORD}));
    EXPECT_EQ(comSessionState.sessionPassword, "Newer-1234");
    EXPECT_TRUE(log.contains("setSecurePassword func result value: 4"));
    EXPECT_EQ(manager.setPassword("nobody", "Newer-1234"), 10);
    EXPECT_TRUE(log.contains("User selection err"));
    u8 seconds = 0;
    EXPECT_EQ(manager.verifyPassword("admin", "Newer-1234", &seconds, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, PasswordChangeTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

} // namespace
