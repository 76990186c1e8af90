/*
 * Checks how a parsed JSON request becomes the command-line record that an operation later reads,
 * and which status code the caller gets back. The tests go through one small helper, except where
 * a settings applier has to be passed in. The record is reused on purpose: a test starts it again
 * or maps a second request into it, then looks for values left over from the one before. Log
 * output is checked through a capture on the process-wide root logger, so tests that depend on
 * printed lines set the log level themselves. The last lines of the debug test also cover the
 * separate check for a close request.
 */
#include "RequestMapping.h"

#include "GetConfigurationMessage.h"
#include "LogCapture.h"
#include "OperationContext.h"
#include "RequestIntake.h"
#include "SetConfigurationMessage.h"

#include <Poco/Logger.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using Corvane::CommandLineArgs;
using Corvane::kIntakeMalformed;
using Corvane::kIntakeReady;
using Corvane::kIntakeUnknownCommand;
using nlohmann::json;

// Maps without a settings applier, so a request such as "enable_debug_mode" is only noted in the
// record and the process stays as it was.
int map(const json &request, CommandLineArgs &args)
{
    return Corvane::mapJsonRequest(request, args);
}

// A record that has served an earlier request, as the pipe's own does: the next request starts it again, which
// empties what requests fill but keeps number1, here the earlier request's sensor id 5.
CommandLineArgs afterAnEarlierRequest()
{
    // EXPECT is used here because the ASSERT macros return without a value and so do not compile
    // in a function that returns the record. Sensor id 5 is useful as a leftover because no row of
    // the table expects number1 to become 5: a request that wrongly writes or resets it is
    // noticed.
    CommandLineArgs args;
    EXPECT_EQ(map(json::parse(R"({"cmd":"blink_sensor","params":{"sensor_id":5}})"), args), Corvane::kIntakeReady);
    args.startRequest();
    return args;
}

// What each request fills in the record its handler gets: the operation, the numbers listed, the texts and the
// information line; every number not listed stays as the record held it. An unknown command fills nothing, not
// even the operation, and carries no command object. No log line carries a password.
TEST(RequestMappingTest, WhatEachRequestFills)
{
    using Numbers = std::map<std::string, std::uint32_t>;
    // One row of the table. What a number means depends on the command: "sensor_var_get" puts the
    // node in number1 and the variable in number2, while "multiple_sensor_var_get" puts the
    // variable in number1. A row must list a number even when the request sets it to zero:
    // firmware for the controller lists number1 as 0 because the sensor mask 6 is ignored and the
    // earlier 5 is overwritten. Malformed rows still name the operation and the texts filled
    // before the refusal. A null logLine skips the log check.
    struct Case {
        const char *request;
        int status;
        Corvane::OperationCode operation;
        Numbers fills;
        const char *text1;
        const char *text2;
        const char *logLine;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {R"({"cmd":"init_cli","params":{"customer_code":"JX77"}})",
         kIntakeReady, 133, {}, "JX77", "", "Init CLI been asked"},
        {R"({"cmd":"controller_cfg_get"})", kIntakeReady, 25, {}, "", "", "Configuration been asked"},
        {R"({"cmd":"controller_cfg_set","params":{}})", kIntakeReady, 26, {}, "", "", "Configuration been set"},
        {R"({"cmd":"customer_code_get"})", kIntakeReady, 22, {{"number1", 10}}, "", "", "Get customer_code"},
        {R"({"cmd":"customer_code_set","params":{"customer_code":"KF123"}})",
         kIntakeReady, 21, {{"number1", 10}}, "KF123", "", "Set customer_code KF123"},
        {R"({"cmd":"config_session_set","params":{"value":1}})",
         kIntakeReady, 87, {{"number1", 1}}, "", "", "SetConfigSession 1"},
        {R"({"cmd":"system_validation"})", kIntakeReady, 45, {}, "", "", "Validation message"},
        {R"({"cmd":"alarminfo"})", kIntakeReady, 50, {}, "", "", "Alarm info message"},
        {R"({"cmd":"device_discovery"})",
         kIntakeReady, 88, {{"number1", 0xFFFFFFFFu}}, "", "", "Device discovery message"},
        {R"({"cmd":"commit","params":{"cfg_pc_name":"PC-1","skip_return_cfg":true}})",
         kIntakeReady, 7, {{"smallNumber", 1}}, "PC-1", "", "Commit from pc: PC-1"},
        {R"({"cmd":"close"})", kIntakeReady, 101, {}, "", "", "Close cmd line been asked"},
        {R"({"cmd":"Close"})", kIntakeUnknownCommand, 0, {}, "", "", nullptr},
        {R"({"cmd":"status_get "})", kIntakeUnknownCommand, 0, {}, "", "", nullptr},
        {R"([1,2])", kIntakeUnknownCommand, 0, {}, "", "", nullptr},
        {R"({})", kIntakeUnknownCommand, 0, {}, "", "", nullptr},
        {R"({"cmd":"status_get"})", kIntakeReady, 37, {}, "", "", "Get status message"},
        {R"({"cmd":"controller_rev_get"})", kIntakeReady, 97, {}, "", "", "Revision been asked"},
        {R"({"cmd":"sensor_rev_get"})", kIntakeReady, 98, {}, "", "", "Sensor revision been asked"},
        {R"({"cmd":"sensor_test","params":{"sensor_id":3,"timeout":9}})",
         kIntakeReady, 44, {{"number1", 3}}, "", "", "Sensor test"},
        {R"({"cmd":"blink_sensor","params":{"sensor_id":2}})",
         kIntakeReady, 40, {{"number1", 2}}, "", "", "Blink sensor 2"},
        {R"({"cmd":"factory_reset"})", kIntakeReady, 17, {{"smallNumber", 0}}, "", "", "Factory reset in progress"},
        {R"({"cmd":"factory_reset","params":{"full":true,"no_check":true,"skip_return_cfg":true}})",
         kIntakeReady, 51, {{"smallNumber", 1}}, "", "", "Factory reset in progress"},
        {R"({"cmd":"sensor_factory_reset","params":{"sensor_id":4,"hard_reset":true}})",
         kIntakeReady, 43, {{"number1", 4}, {"number2", 255}, {"number3", 1}}, "", "", "Sensor factory reset asked"},
        {R"({"cmd":"firmware_update","params":{"file":"c.cfw","target":"controller","sensorsMask":6}})",
         kIntakeReady, 81, {{"number1", 0}, {"smallNumber", 0}},
         "c.cfw", "", "FW update message for c.cfw: controller"},
        {R"({"cmd":"firmware_update","params":{"file":"s.cfw","target":"sensors","sensorsMask":6}})",
         kIntakeReady, 81, {{"number1", 6}, {"smallNumber", 0}}, "s.cfw", "", "Sensor mask 6"},
        {R"({"cmd":"firmware_update","params":{"file":"j.cfw","target":"jup","sensorsMask":6}})",
         kIntakeReady, 82, {{"number1", 0}, {"smallNumber", 0}}, "j.cfw", "", "FW update message for j.cfw: jup"},
        {R"({"cmd":"firmware_update","params":{"file":"p.cfw","target":"secure","force":true,"skip_return_cfg":true}})",
         kIntakeReady, 83, {{"number1", 1}, {"smallNumber", 1}}, "p.cfw", "", "FW update message for p.cfw: secure"},
        {R"({"cmd":"password_change","params":{"new_password":"New-1","enter_first_start_wizard":true}})",
         kIntakeReady, 27, {{"number1", 1}}, "New-1", "", "Setting password ***"},
        {R"({"cmd":"password_change","params":{"new_password":"New-1"}})",
         kIntakeReady, 27, {{"number1", 0}}, "New-1", "", "Setting password ***"},
        {R"({"cmd":"password_check","password":"Check-1"})",
         kIntakeReady, 28, {}, "Check-1", "", "Checking password ***"},
        {R"({"cmd":"users_get"})", kIntakeReady, 112, {}, "", "", "Get users message"},
        {R"({"cmd":"user_set","params":{"username":"anna","user_access_level":"engineer"}})",
         kIntakeReady, 113, {{"number1", 2}}, "anna", "", "Set user message"},
        {R"({"cmd":"user_set","params":{"username":"anna","user_access_level":"Admin"}})",
         kIntakeMalformed, 113, {}, "anna", "", "Unrecognized access level value"},
        {R"({"cmd":"user_create","params":{"username":"anna","password":"Pw-1","user_access_level":"service"}})",
         kIntakeReady, 114, {{"number1", 4}}, "anna", "Pw-1", "Create user message"},
        {R"({"cmd":"user_create","params":{"username":"anna"}})",
         kIntakeMalformed, 114, {}, "anna", "", "Unrecognized access level value"},
        {R"({"cmd":"user_reset","params":{"username":"otto","password":"Pw-2"}})",
         kIntakeReady, 115, {}, "otto", "Pw-2", "Reset user message"},
        {R"({"cmd":"user_delete","params":{"username":"otto"}})",
         kIntakeReady, 117, {}, "otto", "", "Delete user message"},
        {R"({"cmd":"user_delete","params":{}})", kIntakeUnknownCommand, 0, {}, "", "", nullptr},
        {R"({"cmd":"var_get","params":{"id":202}})",
         kIntakeReady, 4, {{"number1", 202}, {"number2", 202}}, "", "", "Get var 202"},
        {R"({"cmd":"var_get","params":{"id":300}})", kIntakeUnknownCommand, 0, {}, "", "", nullptr},
        {R"({"cmd":"var_set","params":{"id":61,"value":9}})",
         kIntakeReady, 3, {{"number1", 61}, {"number2", 61}}, "", "", "Set var 61"},
        {R"({"cmd":"sensor_var_get","params":{"node_id":2,"var_id":56}})",
         kIntakeReady, 30, {{"number1", 2}, {"number2", 56}}, "", "", "Get sensor var 56 of node ID 2"},
        {R"({"cmd":"multiple_sensor_var_get","params":{"var_id":55}})",
         kIntakeReady, 32, {{"number1", 55}}, "", "", "Get sensor var 55 for all node ids"},
        {R"({"cmd":"multiple_sensor_var_set","params":{"var_id":55,"values":[{},{},{},{},{},{},{},{}]}})",
         kIntakeReady, 31, {{"number1", 55}, {"number3", 6}}, "", "", "Set sensor var 55 for all node ids"},
    };
    // clang-format on
    const auto numbersOf = [](const CommandLineArgs &a) {
        // All four numbers are compared as one map, so a number that changes without being listed
        // in the row fails the case too.
        return Numbers{
            {"number1", a.number1}, {"number2", a.number2}, {"number3", a.number3}, {"smallNumber", a.smallNumber}};
    };
    // Every check in the loop is an EXPECT, so one failing row does not hide the results of the
    // rows after it.
    for (const Case &c : cases) {
        // All rows share the same source lines, so the request text is what tells which row
        // failed.
        SCOPED_TRACE(c.request);
        // A new capture for each row keeps the lines of earlier rows out of the checks. It is
        // created before the earlier request is mapped, so that request must not print a line a
        // row looks for: it blinks sensor 5, the row sensor 2.
        Corvane::Testing::LogCapture log;
        // The level belongs to the whole process and another test sets it to 0, which would drop
        // the information lines expected here.
        Poco::Logger::root().setLevel(Poco::Message::PRIO_DEBUG);
        CommandLineArgs args = afterAnEarlierRequest();
        // The expectation starts from the record as it stands before mapping, then takes the row's
        // changes. For "sensor_factory_reset" number1 goes from 5 to 4, number2 becomes 255 and
        // number3 becomes 1, while smallNumber keeps its value.
        Numbers expected = numbersOf(args);
        for (const auto &[name, value] : c.fills) {
            expected[name] = value;
        }
        const bool unknown = c.status == kIntakeUnknownCommand;
        // Taken before the call, since mapping writes into the same record. The 0 in the rows for
        // unknown commands is a filler and is never compared.
        const Corvane::OperationCode operationBefore = args.operation;
        EXPECT_EQ(map(json::parse(c.request), args), c.status);
        EXPECT_EQ(args.operation, unknown ? operationBefore : c.operation);
        EXPECT_EQ(numbersOf(args), expected);
        EXPECT_STREQ(args.text1, c.text1);
        EXPECT_STREQ(args.text2, c.text2);
        if (c.logLine != nullptr) {
            EXPECT_TRUE(log.contains(c.logLine));
        }
        // A malformed request also carries a command object: only an unknown command leaves the
        // pointer null.
        EXPECT_EQ(args.message != nullptr, !unknown);
        // The passwords do reach text1 or text2, so the log is the place where they must not show.
        // "Pw-" covers both Pw-1 and Pw-2; a row with a differently spelled password needs its own
        // check here.
        for (const std::string &line : log.texts()) {
            EXPECT_EQ(line.find("New-1"), std::string::npos) << line;
            EXPECT_EQ(line.find("Check-1"), std::string::npos) << line;
            EXPECT_EQ(line.find("Pw-"), std::string::npos) << line;
        }
    }
}

// Maps two requests into one record without starting it again in between, so whatever the second
// one does not give has to be cleared by the mapping itself.
TEST(RequestMappingTest, CommonMembersAndTheCommandObject)
{
    CommandLineArgs args;
    // The later lines use the command object, so the test stops here if mapping fails.
    ASSERT_EQ(map(json::parse(R"({"cmd":"controller_cfg_set","user":"bob","password":"pw","com_progress":true,
                                 "params":{"area_size_x":3}})"),
                  args),
              0);
    EXPECT_EQ(args.user, "bob");
    EXPECT_EQ(args.password, "pw");
    EXPECT_TRUE(args.comProgress);
    // The configuration to write travels in the command object, which the record keeps for the operation.
    std::unique_ptr<Corvane::OutputMessage> reply;
    // The context is built once and used for both requests. It has to look into the record at each
    // call, because after the second mapping it is expected to hand out the new object.
    Corvane::OperationContext context{args, true, reply};
    // The lookup is by type and gives null when the record carries a command object of another
    // type, which the checks after the second request rely on.
    Corvane::SetConfigurationMessage *set = context.message<Corvane::SetConfigurationMessage>();
    ASSERT_NE(set, nullptr);
    // Starts at 0 so that the 3 can only come from the parameters.
    std::int32_t area = 0;
    EXPECT_TRUE(set->getParams()->getInt32("area_size_x", area));
    EXPECT_EQ(area, 3);

    // Each request carries its own command object, and its own common members.
    ASSERT_EQ(map(json::parse(R"({"cmd":"controller_cfg_get"})"), args), 0);
    // From here on the pointer obtained for the first request is not used again, since the record
    // now carries a different object.
    EXPECT_EQ(context.message<Corvane::SetConfigurationMessage>(), nullptr);
    EXPECT_NE(context.message<Corvane::GetConfigurationMessage>(), nullptr);
    // "bob", "pw" and the progress flag came from the first request; kept, they would let the
    // second one run under a login it did not ask for.
    EXPECT_TRUE(args.user.empty());
    EXPECT_TRUE(args.password.empty());
    EXPECT_FALSE(args.comProgress);
}

TEST(RequestMappingTest, DebugModeOpensTheLogAndBadInputIsRefused)
{
    Corvane::Testing::LogCapture log;
    // Level 0 lies below Poco's most severe priority, which is 1, so nothing is printed until the
    // level is raised.
    Poco::Logger::root().setLevel(0);
    CommandLineArgs args;
    // Mapping alone only notes the wish: the process keeps its log level.
    ASSERT_EQ(map(json::parse(R"({"cmd":"close","enable_debug_mode":true})"), args), 0);
    EXPECT_TRUE(args.settings.debugLog);
    EXPECT_EQ(Poco::Logger::root().getLevel(), 0);
    EXPECT_TRUE(log.texts().empty());

    // The request loop's applier opens the log at once, so the command's own line is printed after the notice.
    ASSERT_EQ(Corvane::mapJsonRequest(json::parse(R"({"cmd":"close","enable_debug_mode":true})"), args,
                                      Corvane::applyRequestedSettings),
              0);
    // The applier has to run before the command logs its line; at level 0 that line would be lost.
    EXPECT_EQ(Poco::Logger::root().getLevel(), Poco::Message::PRIO_DEBUG);
    // The whole list is compared, which fixes both the order and the absence of further lines.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"ZAN-CMD-LINE 2.32.3-xun", "Close cmd line been asked"}));
    // Once applied, the wish is no longer pending in the record.
    EXPECT_TRUE(args.settings.empty());

    // A text that does not fit its field refuses the request instead of being cut.
    const json tooLong = {{"cmd", "commit"}, {"params", {{"cfg_pc_name", std::string(1024, 'p')}}}};
    // The limit is 1023 characters, which fits a C string of 1024 bytes with its closing zero. The
    // shorter text is then mapped into the same record, so a refusal must leave it usable.
    EXPECT_EQ(map(tooLong, args), 6);
    const json fits = {{"cmd", "commit"}, {"params", {{"cfg_pc_name", std::string(1023, 'p')}}}};
    EXPECT_EQ(map(fits, args), 0);

    // Members of the wrong type raise the JSON library's error to the intake, which answers "input-error".
    EXPECT_THROW(map(json::parse(R"({"cmd":5})"), args), json::type_error);
    // A member that is present but null counts as a wrong type, unlike a missing one: the "commit"
    // row in the table leaves com_progress out and is accepted.
    EXPECT_THROW(map(json::parse(R"({"cmd":"commit","com_progress":null})"), args), json::type_error);

    // The return value only tells whether the command is known: "close" and "alarminfo" both give
    // 0. The caller recognises a close request by the operation, which is written for "close"
    // alone.
    Corvane::OperationCode operation = 0;
    EXPECT_EQ(Corvane::isCloseRequest(json::parse(R"({"cmd":"close"})"), operation), 0);
    EXPECT_EQ(operation, 101);
    // Replaces the 101 left by the previous call, so that an untouched value can be told from a
    // newly written one.
    operation = 7;
    EXPECT_EQ(Corvane::isCloseRequest(json::parse(R"({"cmd":"alarminfo"})"), operation), 0);
    EXPECT_EQ(operation, 7);
    EXPECT_EQ(Corvane::isCloseRequest(json::parse(R"({"cmd":"nothing"})"), operation), 3);
}

// The value table: "var_set" puts its value at entry 0; "multiple_sensor_var_set" puts each item's value at the
// entry of its sensor, over a table emptied for the request, and never outside the table.
TEST(RequestMappingTest, VariableValuesGoToTheValueTable)
{
    CommandLineArgs args;
    // Gives every entry a value other than zero, so anything left over would spoil the count of
    // zeros at the end.
    args.text4.fill(77);
    args.startRequest();
    ASSERT_EQ(map(json::parse(R"({"cmd":"var_set","params":{"id":61,"value":-1}})"), args), 0);
    // The table holds unsigned 32-bit values, so -1 wraps to 0xFFFFFFFF.
    EXPECT_EQ(args.text4[0], 0xFFFFFFFFu);

    args.startRequest();
    ASSERT_EQ(map(json::parse(
                      R"({"cmd":"multiple_sensor_var_set","params":{"var_id":55,"values":[{"sensor_id":3,"value":30},)"
                      R"({"sensor_id":1,"value":10},{"value":99},{"sensor_id":250,"value":250},)"
                      R"({"sensor_id":251,"value":251},{"sensor_id":0,"value":1},{"sensor_id":-1,"value":2}]}})"),
                  args),
              0);
    // Seven items are sent and the count stops at six. It counts items, not stored values: in the
    // table test above, eight empty items also give 6.
    EXPECT_EQ(args.number3, 6u) << "at most six";
    // Sensor ids start at 1 and entries at 0, so sensor 1 goes to entry 0, sensor 3 to entry 2 and
    // sensor 250 to entry 249.
    EXPECT_EQ(args.text4[0], 10u);
    EXPECT_EQ(args.text4[1], 0u) << "not given: emptied, never an earlier request's value";
    EXPECT_EQ(args.text4[2], 30u);
    EXPECT_EQ(args.text4[249], 250u);
    // Three filled entries and 247 zeros make 250. The values for sensors 251, 0 and -1, and the
    // 99 that names no sensor, therefore landed nowhere in the table.
    EXPECT_EQ(std::count(args.text4.begin(), args.text4.end(), 0u), 247);
}

// The checked password moves to text1: the record keeps no password, so no login precedes the check.
TEST(RequestMappingTest, PasswordCheckMakesNoLogin)
{
    CommandLineArgs args;
    // The password stands beside "cmd" and not under "params", the same place where other commands
    // give their login password.
    ASSERT_EQ(map(json::parse(R"({"cmd":"password_check","user":"otto","password":"Otto-1"})"), args), 0);
    EXPECT_STREQ(args.text1, "Otto-1");
    EXPECT_TRUE(args.password.empty());
    EXPECT_EQ(args.user, "otto");
    // A user member of the wrong type is refused at the intake, which answers "input-error".
    EXPECT_EQ(map(json::parse(R"({"cmd":"user_set","params":{"username":7,"user_access_level":"admin"}})"), args),
              kIntakeMalformed);
}

} // namespace
