#include "RequestMapping.h"

#include "GetConfigurationMessage.h"
#include "LogCapture.h"
#include "OperationContext.h"
#include "SetConfigurationMessage.h"

#include <Poco/Logger.h>
#include <gtest/gtest.h>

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

} // namespace
