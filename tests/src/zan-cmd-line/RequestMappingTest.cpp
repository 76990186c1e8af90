#include "RequestMapping.h"

#include "GetConfigurationMessage.h"
#include "LogCapture.h"
#include "OperationContext.h"
#include "SetConfigurationMessage.h"

#include <Poco/Logger.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using Corvane::CommandLineArgs;
using nlohmann::json;

int map(const json &request, CommandLineArgs &args)
{
    return Corvane::mapJsonRequest(request, args);
}

TEST(RequestMappingTest, CommandsAndTheirFields)
{
    struct Case {
        const char *request;
        int status;
        Corvane::OperationCode operation;
        std::uint32_t number1;
        std::uint16_t smallNumber;
        const char *text1;
        const char *logLine;
    };
    const std::vector<Case> cases = {
        {R"({"cmd":"init_cli","params":{"customer_code":"JX77"}})", 0, 133, 5, 5, "JX77", "Init CLI been asked"},
        {R"({"cmd":"controller_cfg_get"})", 0, 25, 5, 5, "", "Configuration been asked"},
        {R"({"cmd":"controller_cfg_set","params":{}})", 0, 26, 5, 5, "", "Configuration been set"},
        {R"({"cmd":"customer_code_get"})", 0, 22, 10, 5, "", "Get customer_code"},
        {R"({"cmd":"customer_code_set","params":{"customer_code":"KF123"}})", 0, 21, 10, 5, "KF123",
         "Set customer_code KF123"},
        {R"({"cmd":"config_session_set","params":{"value":1}})", 0, 87, 1, 5, "", "SetConfigSession 1"},
        {R"({"cmd":"system_validation"})", 0, 45, 5, 5, "", "Validation message"},
        {R"({"cmd":"alarminfo"})", 0, 50, 5, 5, "", "Alarm info message"},
        {R"({"cmd":"device_discovery"})", 0, 88, 0xFFFFFFFFu, 5, "", "Device discovery message"},
        {R"({"cmd":"commit","params":{"cfg_pc_name":"PC-1","skip_return_cfg":true}})", 0, 7, 5, 1, "PC-1",
         "Commit from pc: PC-1"},
        {R"({"cmd":"close"})", 0, 101, 5, 5, "", "Close cmd line been asked"},
        {R"({"cmd":"Close"})", 3, 0, 5, 5, "", nullptr},
        {R"({"cmd":"status_get "})", 3, 0, 5, 5, "", nullptr},
        {R"([1,2])", 3, 0, 5, 5, "", nullptr},
        {R"({})", 3, 0, 5, 5, "", nullptr},
    };
    for (const Case &c : cases) {
        Corvane::Testing::LogCapture log;
        Poco::Logger::root().setLevel(Poco::Message::PRIO_DEBUG);
        CommandLineArgs args;
        args.number1 = 5;
        args.smallNumber = 5;
        EXPECT_EQ(map(json::parse(c.request), args), c.status) << c.request;
        EXPECT_EQ(args.operation, c.operation) << c.request;
        EXPECT_EQ(args.number1, c.number1) << c.request;
        EXPECT_EQ(args.smallNumber, c.smallNumber) << c.request;
        EXPECT_STREQ(args.text1, c.text1) << c.request;
        if (c.logLine != nullptr) {
            EXPECT_TRUE(log.contains(c.logLine)) << c.request;
        }
        EXPECT_EQ(args.message != nullptr, c.status == 0) << c.request;
    }
}

TEST(RequestMappingTest, CommonMembersAndTheCommandObject)
{
    CommandLineArgs args;
    ASSERT_EQ(map(json::parse(R"({"cmd":"controller_cfg_set","user":"bob","password":"pw","com_progress":true,
                                 "params":{"area_size_x":3}})"),
                  args),
              0);
    EXPECT_EQ(args.user, "bob");
    EXPECT_EQ(args.password, "pw");
    EXPECT_TRUE(args.comProgress);
    // The configuration to write travels in the command object, which the record keeps for the operation.
    std::unique_ptr<Corvane::OutputMessage> reply;
    Corvane::OperationContext context{args, true, reply};
    Corvane::SetConfigurationMessage *set = context.message<Corvane::SetConfigurationMessage>();
    ASSERT_NE(set, nullptr);
    std::int32_t area = 0;
    EXPECT_TRUE(set->getParams()->getInt32("area_size_x", area));
    EXPECT_EQ(area, 3);

    // Each request carries its own command object, and its own common members.
    ASSERT_EQ(map(json::parse(R"({"cmd":"controller_cfg_get"})"), args), 0);
    EXPECT_EQ(context.message<Corvane::SetConfigurationMessage>(), nullptr);
    EXPECT_NE(context.message<Corvane::GetConfigurationMessage>(), nullptr);
    EXPECT_TRUE(args.user.empty());
    EXPECT_TRUE(args.password.empty());
    EXPECT_FALSE(args.comProgress);
}

TEST(RequestMappingTest, DebugModeOpensTheLogAndBadInputIsRefused)
{
    Corvane::Testing::LogCapture log;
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
    EXPECT_EQ(Poco::Logger::root().getLevel(), Poco::Message::PRIO_DEBUG);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"ZAN-CMD-LINE 2.32.3-xun", "Close cmd line been asked"}));
    EXPECT_TRUE(args.settings.empty());

    // A text that does not fit its field refuses the request instead of being cut.
    const json tooLong = {{"cmd", "commit"}, {"params", {{"cfg_pc_name", std::string(1024, 'p')}}}};
    EXPECT_EQ(map(tooLong, args), 6);
    const json fits = {{"cmd", "commit"}, {"params", {{"cfg_pc_name", std::string(1023, 'p')}}}};
    EXPECT_EQ(map(fits, args), 0);

    // Members of the wrong type raise the JSON library's error to the intake, which answers "input-error".
    EXPECT_THROW(map(json::parse(R"({"cmd":5})"), args), json::type_error);
    EXPECT_THROW(map(json::parse(R"({"cmd":"commit","com_progress":null})"), args), json::type_error);

    Corvane::OperationCode operation = 0;
    EXPECT_EQ(Corvane::isCloseRequest(json::parse(R"({"cmd":"close"})"), operation), 0);
    EXPECT_EQ(operation, 101);
    operation = 7;
    EXPECT_EQ(Corvane::isCloseRequest(json::parse(R"({"cmd":"alarminfo"})"), operation), 0);
    EXPECT_EQ(operation, 7);
    EXPECT_EQ(Corvane::isCloseRequest(json::parse(R"({"cmd":"nothing"})"), operation), 3);
}

// The rows of the status, revision, user, password and service commands: code, fields and information line.
TEST(RequestMappingTest, UserPasswordAndServiceCommands)
{
    struct Case {
        const char *request;
        int status;
        Corvane::OperationCode operation;
        std::uint32_t number1;
        std::uint32_t number2;
        std::uint32_t number3;
        std::uint16_t smallNumber;
        const char *text1;
        const char *text2;
        const char *logLine;
    };
    const std::vector<Case> cases = {
        {R"({"cmd":"status_get"})", 0, 37, 5, 5, 5, 5, "", "", "Get status message"},
        {R"({"cmd":"controller_rev_get"})", 0, 97, 5, 5, 5, 5, "", "", "Revision been asked"},
        {R"({"cmd":"sensor_rev_get"})", 0, 98, 5, 5, 5, 5, "", "", "Sensor revision been asked"},
        {R"({"cmd":"sensor_test","params":{"sensor_id":3,"timeout":9}})", 0, 44, 3, 5, 5, 5, "", "", "Sensor test"},
        {R"({"cmd":"blink_sensor","params":{"sensor_id":2}})", 0, 40, 2, 5, 5, 5, "", "", "Blink sensor 2"},
        {R"({"cmd":"factory_reset"})", 0, 17, 5, 5, 5, 0, "", "", "Factory reset in progress"},
        {R"({"cmd":"factory_reset","params":{"full":true,"no_check":true,"skip_return_cfg":true}})", 0, 51, 5, 5, 5,
         1, "", "", "Factory reset in progress"},
        {R"({"cmd":"sensor_factory_reset","params":{"sensor_id":4,"hard_reset":true}})", 0, 43, 4, 255, 1, 5, "", "",
         "Sensor factory reset asked"},
        {R"({"cmd":"firmware_update","params":{"file":"c.cfw","target":"controller","sensorsMask":6}})", 0, 81, 0, 5,
         5, 0, "c.cfw", "", "FW update message for c.cfw: controller"},
        {R"({"cmd":"firmware_update","params":{"file":"s.cfw","target":"sensors","sensorsMask":6}})", 0, 81, 6, 5, 5,
         0, "s.cfw", "", "Sensor mask 6"},
        {R"({"cmd":"firmware_update","params":{"file":"j.cfw","target":"jup","sensorsMask":6}})", 0, 82, 0, 5, 5, 0,
         "j.cfw", "", "FW update message for j.cfw: jup"},
        {R"({"cmd":"firmware_update","params":{"file":"p.cfw","target":"secure","force":true,"skip_return_cfg":true}})",
         0, 83, 1, 5, 5, 1, "p.cfw", "", "FW update message for p.cfw: secure"},
        {R"({"cmd":"password_change","params":{"new_password":"New-1","enter_first_start_wizard":true}})", 0, 27, 1, 5,
         5, 5, "New-1", "", "Setting password ***"},
        {R"({"cmd":"password_change","params":{"new_password":"New-1"}})", 0, 27, 0, 5, 5, 5, "New-1", "",
         "Setting password ***"},
        {R"({"cmd":"password_check","password":"Check-1"})", 0, 28, 5, 5, 5, 5, "Check-1", "",
         "Checking password ***"},
        {R"({"cmd":"users_get"})", 0, 112, 5, 5, 5, 5, "", "", "Get users message"},
        {R"({"cmd":"user_set","params":{"username":"anna","user_access_level":"engineer"}})", 0, 113, 2, 5, 5, 5,
         "anna", "", "Set user message"},
        {R"({"cmd":"user_set","params":{"username":"anna","user_access_level":"Admin"}})", 6, 113, 5, 5, 5, 5, "anna",
         "", "Unrecognized access level value"},
        {R"({"cmd":"user_create","params":{"username":"anna","password":"Pw-1","user_access_level":"service"}})", 0,
         114, 4, 5, 5, 5, "anna", "Pw-1", "Create user message"},
        {R"({"cmd":"user_create","params":{"username":"anna"}})", 6, 114, 5, 5, 5, 5, "anna", "",
         "Unrecognized access level value"},
        {R"({"cmd":"user_reset","params":{"username":"otto","password":"Pw-2"}})", 0, 115, 5, 5, 5, 5, "otto", "Pw-2",
         "Reset user message"},
        {R"({"cmd":"user_delete","params":{"username":"otto"}})", 0, 117, 5, 5, 5, 5, "otto", "",
         "Delete user message"},
        {R"({"cmd":"user_delete","params":{}})", 3, 0, 5, 5, 5, 5, "", "", nullptr},
        {R"({"cmd":"var_get","params":{"id":202}})", 0, 4, 202, 202, 5, 5, "", "", "Get var 202"},
        {R"({"cmd":"var_get","params":{"id":300}})", 3, 0, 5, 5, 5, 5, "", "", nullptr},
        {R"({"cmd":"var_set","params":{"id":61,"value":9}})", 0, 3, 61, 61, 5, 5, "", "", "Set var 61"},
        {R"({"cmd":"sensor_var_get","params":{"node_id":2,"var_id":56}})", 0, 30, 2, 56, 5, 5, "", "",
         "Get sensor var 56 of node ID 2"},
        {R"({"cmd":"multiple_sensor_var_get","params":{"var_id":55}})", 0, 32, 55, 5, 5, 5, "", "",
         "Get sensor var 55 for all node ids"},
        {R"({"cmd":"multiple_sensor_var_set","params":{"var_id":55,"values":[{},{},{},{},{},{},{},{}]}})", 0, 31, 55, 5,
         6, 5, "", "", "Set sensor var 55 for all node ids"},
    };
    for (const Case &c : cases) {
        Corvane::Testing::LogCapture log;
        Poco::Logger::root().setLevel(Poco::Message::PRIO_DEBUG);
        CommandLineArgs args;
        args.number1 = args.number2 = args.number3 = 5;
        args.smallNumber = 5;
        EXPECT_EQ(map(json::parse(c.request), args), c.status) << c.request;
        EXPECT_EQ(args.operation, c.operation) << c.request;
        EXPECT_EQ(args.number1, c.number1) << c.request;
        EXPECT_EQ(args.number2, c.number2) << c.request;
        EXPECT_EQ(args.number3, c.number3) << c.request;
        EXPECT_EQ(args.smallNumber, c.smallNumber) << c.request;
        EXPECT_STREQ(args.text1, c.text1) << c.request;
        EXPECT_STREQ(args.text2, c.text2) << c.request;
        if (c.logLine != nullptr) {
            EXPECT_TRUE(log.contains(c.logLine)) << c.request;
        }
        // No log line carries a password.
        for (const std::string &line : log.texts()) {
            EXPECT_EQ(line.find("New-1"), std::string::npos) << line;
            EXPECT_EQ(line.find("Check-1"), std::string::npos) << line;
            EXPECT_EQ(line.find("Pw-"), std::string::npos) << line;
        }
    }
}

// The value table: "var_set" puts its value at entry 0; "multiple_sensor_var_set" puts each item's value at the
// entry of its sensor, over a table emptied for the request, and never outside the table.
TEST(RequestMappingTest, VariableValuesGoToTheValueTable)
{
    CommandLineArgs args;
    args.text4.fill(77);
    args.startRequest();
    ASSERT_EQ(map(json::parse(R"({"cmd":"var_set","params":{"id":61,"value":-1}})"), args), 0);
    EXPECT_EQ(args.text4[0], 0xFFFFFFFFu);

    args.startRequest();
    ASSERT_EQ(map(json::parse(
                      R"({"cmd":"multiple_sensor_var_set","params":{"var_id":55,"values":[{"sensor_id":3,"value":30},)"
                      R"({"sensor_id":1,"value":10},{"value":99},{"sensor_id":250,"value":250},)"
                      R"({"sensor_id":251,"value":251},{"sensor_id":0,"value":1},{"sensor_id":-1,"value":2}]}})"),
                  args),
              0);
    EXPECT_EQ(args.number3, 6u) << "at most six";
    EXPECT_EQ(args.text4[0], 10u);
    EXPECT_EQ(args.text4[1], 0u) << "not given: emptied, never an earlier request's value";
    EXPECT_EQ(args.text4[2], 30u);
    EXPECT_EQ(args.text4[249], 250u);
    EXPECT_EQ(std::count(args.text4.begin(), args.text4.end(), 0u), 247);
}

// The checked password moves to text1: the record keeps no password, so no login precedes the check.
TEST(RequestMappingTest, PasswordCheckMakesNoLogin)
{
    CommandLineArgs args;
    ASSERT_EQ(map(json::parse(R"({"cmd":"password_check","user":"otto","password":"Otto-1"})"), args), 0);
    EXPECT_STREQ(args.text1, "Otto-1");
    EXPECT_TRUE(args.password.empty());
    EXPECT_EQ(args.user, "otto");
    // A user member of the wrong type is raised to the intake, which answers "input-error".
    EXPECT_THROW(map(json::parse(R"({"cmd":"user_set","params":{"username":7,"user_access_level":"admin"}})"), args),
                 json::type_error);
}

} // namespace
