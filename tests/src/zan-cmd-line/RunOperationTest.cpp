/*
 * Drives runOperation with a scripted device manager and checks three things for each request: the
 * result, the JSON reply and the exact order of device calls. Switches and queues on the manager
 * decide which call fails, while its call list records what the operation asked for. Inputs reach
 * the operation through the argument record and the global session state, whose protocol revision
 * and password change which path is taken. Several tests run many operations in a row, so
 * arguments, switches and session state carry over from one step to the next unless a step resets
 * them.
 */
#include "RunOperation.h"

#include "ComSessionState.h"
#include "ConfigurationParams.h"
#include "LogCapture.h"
#include "MockComManager.h"
#include "SetConfigurationMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Corvane::CommandLineArgs;
using Corvane::OutputMessage;
using nlohmann::json;

// A device whose configuration calls are scripted and recorded in order.
class ScriptedManager : public Corvane::MockComManager {
public:
    // Grows across runs within a test, so a step that compares the full list must clear it first.
    std::vector<std::string> calls;
    // Consumed one per attempt to enter the session; once the queue is empty, entering succeeds.
    std::deque<bool> enterResults;
    std::deque<std::string> writeErrors; // empty text: success
    bool readOk = true;
    bool keepAliveOk = true;
    bool variableOk = true;
    bool defaultsOk = true;
    bool defaultsUnanswered = false;
    bool commitOk = true;
    bool throwOnWrite = false;

    bool setConfigSession(u8 value) override
    {
        calls.push_back("session " + std::to_string(value));
        // Only entering (value 1) draws on the script. Leaving succeeds regardless, so a queued
        // refusal cannot be used up by a session 0 call.
        if (value == 1 && !enterResults.empty()) {
            const bool ok = enterResults.front();
            enterResults.pop_front();
            return ok;
        }
        return true;
    }
    Corvane::ErrCodeRetVal_t setJsonSystemConfiguration(Corvane::ConfigurationParams *, std::string path,
                                                        std::string *hash, bool, bool) override
    {
        calls.push_back("write " + path);
        // Thrown after the call is recorded but before the error queue is touched, so a test still
        // sees the write attempt.
        if (throwOnWrite) {
            throw json::type_error::create(302, "type must be boolean, but is number", nullptr);
        }
        std::string error;
        if (!writeErrors.empty()) {
            error = writeErrors.front();
            writeErrors.pop_front();
        }
        if (!error.empty()) {
            // The hash stays untouched on failure, so a hash in the reply can come only from a
            // write that succeeded.
            return Corvane::ErrCodeRetVal_t(error);
        }
        *hash = "HASH";
        return Corvane::ErrCodeRetVal_t();
    }
    bool checkReadyState(u32 count, u32 waitMs) override
    {
        calls.push_back("ready " + std::to_string(count) + " " + std::to_string(waitMs));
        return true;
    }
    bool getJsonSystemConfiguration(Corvane::ConfigurationParams *configuration) override
    {
        calls.push_back("read");
        json content = {{"area_size_x", 4321}, {"param_vers", 33}};
        // The content is filled in even when readOk is false, which lets a test tell a reported
        // read failure from missing data.
        configuration->parse(&content);
        return readOk;
    }
    bool keepAliveSession(ZANPacket *) override
    {
        calls.push_back("keepalive");
        return keepAliveOk;
    }
    bool setVariable(u8 first, u8 last, const u32 *values) override
    {
        calls.push_back("var " + std::to_string(first) + "-" + std::to_string(last) + " " + std::to_string(values[0]));
        return variableOk;
    }
    bool commit(const char *pcName, u8 flag, std::string *hash) override
    {
        calls.push_back(std::string("commit ") + pcName + " " + std::to_string(flag));
        *hash = "C0MM1T";
        return commitOk;
    }
    bool setDefaultParams(u8 value) override
    {
        calls.push_back("defaults " + std::to_string(value));
        return defaultsOk;
    }
    // Tied to defaultsOk so that a reset which succeeded cannot also count as unanswered.
    bool lastRequestUnanswered() const override { return !defaultsOk && defaultsUnanswered; }
    bool setDefaultSensor(u8 node, u8 variable, u32 *hardReset) override
    {
        calls.push_back("sensor " + std::to_string(node) + " " + std::to_string(variable) + " " +
                        std::to_string(*hardReset));
        *hardReset = 77;
        // The value 77 has just been stored through the pointer, so a test can see whether it
        // travels back to the caller's record.
        return true;
    }
};

// GoogleTest builds a new fixture for each test, so manager and args start from their defaults.
// The session state is global and would outlive the test, which is why it is saved and restored
// here.
class RunOperationTest : public testing::Test {
protected:
    void SetUp() override
    {
        saved = Corvane::comSessionState;
        Corvane::comSessionState.paramVers = 33;
        Corvane::comSessionState.sessionPassword = "Secret1!";
        Corvane::comSessionState.controllerFirmwareVersion = 0x1000000;
    }
    void TearDown() override { Corvane::comSessionState = saved; }

    // Runs the operation and returns its result and its reply's JSON.
    std::pair<int, json> run(Corvane::OperationCode code)
    {
        std::unique_ptr<OutputMessage> reply;
        const int result = Corvane::runOperation(code, manager, args, true, reply);
        std::string text;
        // This check does not stop the function. Without a reply the text stays empty and
        // json::parse throws, which ends the test there.
        EXPECT_TRUE(reply && reply->toJson(text));
        return {result, json::parse(text)};
    }

    // The request's command object travels in the record, as the mapping leaves it.
    void setRequest(const json &params)
    {
        auto request = std::make_unique<Corvane::SetConfigurationMessage>();
        // A failed assertion returns from this helper only; the calling test goes on with whatever
        // message the record held before.
        ASSERT_TRUE(request->parse({{"cmd", "controller_cfg_set"}, {"params", params}}));
        args.message = std::move(request);
    }

    Corvane::ComSessionState saved;
    ScriptedManager manager;
    CommandLineArgs args;
};

TEST_F(RunOperationTest, CodesWithoutAnOperationAnswerABareFailure)
{
    // None of these codes may reach the device, which the empty call list confirms. The failure
    // carries no error_code, unlike a failure inside a known operation.
    for (const Corvane::OperationCode code : {0, 1, 2, 200}) {
        const auto [result, reply] = run(code);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(reply, json::parse(R"({"success":false})"));
    }
    EXPECT_TRUE(manager.calls.empty());
    const auto [result, reply] = run(Corvane::Op::Close);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(reply, json::parse(R"({"success":true})"));
}

TEST_F(RunOperationTest, ReadingTheConfiguration)
{
    // The bindings name the elements of a returned pair, so std::tie can assign later runs to the
    // same two names.
    auto [result, reply] = run(Corvane::Op::ConfigurationGet);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(reply["params"]["area_size_x"], 4321);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"keepalive", "read"}));

    // A failed re-authentication still returns what was read.
    manager.calls.clear();
    manager.keepAliveOk = false;
    std::tie(result, reply) = run(Corvane::Op::ConfigurationGet);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(reply["error_code"], "authentication-error");
    EXPECT_EQ(reply["success"], false);
    EXPECT_EQ(reply["params"]["area_size_x"], 4321);

    manager.calls.clear();
    manager.keepAliveOk = true;
    manager.readOk = false;
    std::tie(result, reply) = run(Corvane::Op::ConfigurationGet);
    EXPECT_EQ(reply["error_code"], "get-configuration-error");

    // Without a password a recent controller shows only its identity, and nothing is requested.
    manager.calls.clear();
    Corvane::comSessionState.sessionPassword.clear();
    Corvane::comSessionState.controllerModelType = 1;
    // Two letters and a number are packed together: X from bit 17, M from bit 10 and 1 in the low
    // ten bits read as XM001. The customer code below has number 0 and reads as WW000.
    Corvane::comSessionState.controllerSerialNumber = ('X' << 17) | ('M' << 10) | 1;
    Corvane::comSessionState.controllerCustomerCode = ('W' << 17) | ('W' << 10);
    Corvane::comSessionState.factoryState = 1;
    Corvane::comSessionState.bootMode = false;
    std::tie(result, reply) = run(Corvane::Op::ConfigurationGet);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(manager.calls.empty());
    const json &identity = reply["params"];
    EXPECT_EQ(identity["param_vers"], 33);
    // Reported as true although the session's own password was cleared above.
    EXPECT_EQ(identity["password_set"], true);
    EXPECT_EQ(identity["boot_state"], false);
    EXPECT_EQ(identity["controller_id"], "XM001");
    EXPECT_EQ(identity["controller_producer"], "WW000");
    EXPECT_TRUE(identity["model"].is_string());
    EXPECT_FALSE(identity.contains("area_size_x"));
}

TEST_F(RunOperationTest, WritingTheConfigurationRetriesTheWholeSequence)
{
    Corvane::Testing::LogCapture log;
    setRequest({{"cfg_pc_name", "PC-7"}, {"area_size_x", 1}});
    // One entry per attempt: two failures, then an empty text for success. Each attempt enters the
    // session again before writing; the ready check, the leaving and the read-back follow only the
    // successful write.
    manager.writeErrors = {"set-configuration-error", "rcs-fix-error", ""};
    auto [result, reply] = run(Corvane::Op::ConfigurationSet);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(reply["config_hash"], "HASH");
    // The request asked for 1, so 4321 shows that the reply carries what was read back. The PC
    // name is absent from the scripted read and therefore comes from the request.
    EXPECT_EQ(reply["params"]["area_size_x"], 4321);
    EXPECT_EQ(reply["params"]["cfg_pc_name"], "PC-7");
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"session 1", "write ", "session 1", "write ", "session 1",
                                                       "write ", "ready 150 500", "session 0", "read"}));
    EXPECT_TRUE(log.contains("SET_CONFIGURATION Retry: 0"));
    EXPECT_TRUE(log.contains("SET_CONFIGURATION Retry: 2"));

    // Three failures: the last word is answered with the (empty) read-back.
    manager.calls.clear();
    manager.writeErrors = {"a-error", "b-error", "c-error"};
    // The request is not set again: the operation leaves the message in the record, so the same
    // one can be run repeatedly.
    std::tie(result, reply) = run(Corvane::Op::ConfigurationSet);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(reply["error_code"], "c-error");

    // The session cannot be entered: no word, three attempts.
    manager.calls.clear();
    manager.enterResults = {false, false, false};
    std::tie(result, reply) = run(Corvane::Op::ConfigurationSet);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(reply.contains("error_code"));
    // No write follows a refused entry, and no session 0 is sent for a session that was not
    // entered.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"session 1", "session 1", "session 1"}));
}

TEST_F(RunOperationTest, WritingTheConfigurationWithTheWizardAndAnOpenSession)
{
    Corvane::comSessionState.paramVers = 32;
    Corvane::comSessionState.controllerFirmwareVersion = 0x2000001;
    setRequest({{"exit_fsw", true},
                {"country_override", 3},
                {"user_programming_tool", "xun3d"},
                {"leave_config_session_active", true}});
    auto [result, reply] = run(Corvane::Op::ConfigurationSet);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(manager.calls,
              (std::vector<std::string>{"session 1", "var 158-158 " + std::to_string((3u << 24) | 0x64u),
                                        "var 159-159 2", "write ", "ready 150 500", "session 1", "read"}));

    // A programming-tool text that does not parse refuses the write before anything is sent: the wizard's state
    // is not left written.
    manager.calls.clear();
    setRequest({{"exit_fsw", true}, {"user_programming_tool", "pencil"}});
    std::tie(result, reply) = run(Corvane::Op::ConfigurationSet);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(reply["error_code"], "set-wizard-state-error");
    // The error code is the same as for a refusal by the controller, so the empty call list is
    // what tells the two cases apart.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{}));

    // A wizard state the controller refuses stops at once.
    manager.calls.clear();
    manager.variableOk = false;
    setRequest({{"exit_fsw", true}, {"user_programming_tool", "xun3d"}});
    std::tie(result, reply) = run(Corvane::Op::ConfigurationSet);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(reply["error_code"], "set-wizard-state-error");
    // Without a country the value is plain 100. A single session 1 shows that this failure is not
    // retried, unlike a failed write, and no configuration write follows it.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"session 1", "var 158-158 100"}));
}

TEST_F(RunOperationTest, LibraryErrorsFailTheRequestAndLeaveTheSession)
{
    setRequest({{"area_size_x", 1}});
    manager.throwOnWrite = true;
    auto [result, reply] = run(Corvane::Op::ConfigurationSet);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(reply, json::parse(R"({"error_code":"input-error","success":false})"));
    // The exception ends the operation after one attempt, yet session 0 is still sent, so the
    // controller is not left in the configuration session.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"session 1", "write ", "session 0"}));

    // A record without a request gives the same input-error as a request the library rejects.
    args.message.reset();
    std::tie(result, reply) = run(Corvane::Op::ConfigurationSet);
    EXPECT_EQ(reply["error_code"], "input-error");
}

TEST_F(RunOperationTest, CommitFactoryResetAndSensorReset)
{
    std::snprintf(args.text1, sizeof args.text1, "%s", "PC-9");
    args.number1 = 1;
    auto [result, reply] = run(Corvane::Op::Commit);
    EXPECT_EQ(result, 0);
    // The name comes from text1 and the flag from number1. The ready check comes after leaving the
    // session, and with 50 instead of the 150 used after a configuration write.
    EXPECT_EQ(manager.calls,
              (std::vector<std::string>{"session 1", "commit PC-9 1", "session 0", "ready 50 500", "read"}));
    EXPECT_EQ(reply["config_hash"], "C0MM1T");
    EXPECT_EQ(reply["params"]["cfg_pc_name"], "PC-9");

    manager.calls.clear();
    args.smallNumber = 1;
    args.number1 = 0;
    std::tie(result, reply) = run(Corvane::Op::Commit);
    // Here the operation ends once the session is left: no ready check, no read-back, and the hash
    // the manager supplied is not in the reply.
    EXPECT_EQ(reply, json::parse(R"({"success":true})"));
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"session 1", "commit PC-9 0", "session 0"}));

    manager.commitOk = false;
    std::tie(result, reply) = run(Corvane::Op::Commit);
    EXPECT_EQ(reply["error_code"], "set-configuration-error");

    // Revision 31 and later, or without the configuration: a reset the controller refused fails, one it left
    // unanswered (it may have restarted) is answered as done. Below 31 the configuration read back decides.
    manager.defaultsOk = false;
    args.smallNumber = 0;
    std::tie(result, reply) = run(Corvane::Op::FactoryReset);
    EXPECT_EQ(reply, json::parse(R"({"error_code":"factory-reset-error","success":false})"));
    manager.defaultsUnanswered = true;
    std::tie(result, reply) = run(Corvane::Op::FactoryReset);
    EXPECT_EQ(reply, json::parse(R"({"success":true})"));
    // The unanswered switch is still on from the step above. What counted as done at revision 33
    // now gives an error at 30.
    Corvane::comSessionState.paramVers = 30;
    std::tie(result, reply) = run(Corvane::Op::FactoryReset);
    EXPECT_EQ(reply["error_code"], "factory-reset-error");
    manager.defaultsUnanswered = false;
    std::tie(result, reply) = run(Corvane::Op::FactoryReset);
    EXPECT_EQ(reply["error_code"], "factory-reset-error");
    manager.defaultsOk = true;
    std::tie(result, reply) = run(Corvane::Op::FactoryReset);
    EXPECT_EQ(reply["params"]["area_size_x"], 4321);
    // Still at revision 30, where the plain reset just returned the configuration, this code
    // answers with bare success.
    std::tie(result, reply) = run(Corvane::Op::FactoryResetNoCheck);
    EXPECT_EQ(reply, json::parse(R"({"success":true})"));

    manager.calls.clear();
    // Only the low bytes reach the sensor call: 0x102 becomes node 2 and 0x305 becomes variable 5.
    args.number1 = 0x102;
    args.number2 = 0x305;
    args.number3 = 1;
    std::tie(result, reply) = run(Corvane::Op::SensorFactoryReset);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"sensor 2 5 1"}));
    // The value stored by the manager has replaced the 1 passed in, so number3 serves as both
    // input and output.
    EXPECT_EQ(args.number3, 77u);
}

} // namespace
