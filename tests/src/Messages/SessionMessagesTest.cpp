/*
 * Checks session requests and replies at their JSON boundary. Requests go through make, which
 * gives null for a refused request, or through typeErrorOf, which reports the JSON library's type
 * error; accepted messages are cast to their class so that the getters can be read. Replies are
 * filled by setters and written by toJson or toText into a string that is compared literally. A
 * fake device with a destruction counter shows who owns the devices listed in a discovery reply.
 */
#include "CommitMessage.h"
#include "DeviceDiscoveryReplyMessage.h"
#include "GetCustomerCodeReplyMessage.h"
#include "InitCliMessage.h"
#include "InitCliReplyMessage.h"
#include "MessageRequests.h"
#include "SetConfigSessionMessage.h"
#include "SetCustomerCodeMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace Corvane;
using Corvane::Testing::make;
using Corvane::Testing::typeErrorOf;
using nlohmann::json;

// dump writes no spaces and sorts object keys, so a text that survives parse and dump unchanged is
// compact and in key order. A stray space or a repeated key would make it differ.
void expectCanonical(const std::string &text)
{
    EXPECT_EQ(json::parse(text).dump(), text);
}

TEST(SessionMessages, Readers)
{
    struct Case {
        const char *cmd;
        const char *params; // null: no "params"
        bool accepted;
    };
    // A required member has to be present but may be empty: commit takes an empty cfg_pc_name, yet
    // refuses skip_return_cfg alone. close and device_discovery accept params of the wrong JSON
    // type.
    const Case cases[] = {
        {"commit", "{}", false},
        {"commit", R"({"cfg_pc_name":""})", true},
        {"commit", R"({"skip_return_cfg":true})", false},
        {"config_session_set", "{}", false},
        {"config_session_set", R"({"value":true})", true},
        {"customer_code_set", "{}", false},
        {"customer_code_set", R"({"customer_code":"JX01"})", true},
        {"init_cli", "{}", true},
        {"init_cli", nullptr, true},
        {"close", "5", true},
        {"close", "null", true},
        {"close", "[1]", true},
        {"close", nullptr, true},
        {"device_discovery", "\"x\"", true},
        {"device_discovery", "null", true},
        {"customer_code_get", "{}", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(make(c.cmd, c.params) != nullptr, c.accepted) << c.cmd << " " << (c.params ? c.params : "-");
    }
}

TEST(SessionMessages, TypeErrors)
{
    // 302 is the library's id for a value of the wrong type. A wrong type raises this error, while
    // a missing required member only gives a null message.
    EXPECT_EQ(typeErrorOf("init_cli", R"({"customer_code":5})").id, 302);
    EXPECT_EQ(typeErrorOf("commit", R"({"cfg_pc_name":1})").id, 302);
    EXPECT_EQ(typeErrorOf("commit", R"({"cfg_pc_name":"pc","skip_return_cfg":1})").id, 302);
    EXPECT_EQ(typeErrorOf("config_session_set", R"({"value":"1"})").id, 302);
    EXPECT_EQ(typeErrorOf("customer_code_set", "null").id, 302);
}

TEST(SessionMessages, Members)
{
    auto commit = make("commit", R"({"cfg_pc_name":"PC-7","skip_return_cfg":true})");
    ASSERT_NE(commit, nullptr);
    // static_cast does no check at run time, so this relies on the command name giving exactly
    // this class.
    EXPECT_STREQ(static_cast<CommitMessage &>(*commit).getCfgPcName(), "PC-7");
    EXPECT_TRUE(static_cast<CommitMessage &>(*commit).getSkipReturnCfg());

    auto commitDefault = make("commit", R"({"cfg_pc_name":"PC"})");
    EXPECT_FALSE(static_cast<CommitMessage &>(*commitDefault).getSkipReturnCfg());

    // Booleans count as 1 and 0, fractions are cut toward zero (2.7 gives 2), and 4294967295,
    // which is 0xFFFFFFFF, keeps its bits and reads as -1 in 32 signed bits.
    const std::pair<const char *, std::int32_t> values[] = {
        {R"({"value":true})", 1}, {R"({"value":false})", 0},       {R"({"value":-3})", -3},
        {R"({"value":2.7})", 2},  {R"({"value":4294967295})", -1},
    };
    for (const auto &[params, expected] : values) {
        auto session = make("config_session_set", params);
        ASSERT_NE(session, nullptr) << params;
        EXPECT_EQ(static_cast<SetConfigSessionMessage &>(*session).getValue(), expected) << params;
    }

    auto code = make("customer_code_set", R"({"customer_code":"KF42"})");
    EXPECT_STREQ(static_cast<SetCustomerCodeMessage &>(*code).getCustomerCode(), "KF42");
    auto init = make("init_cli", R"({"customer_code":"YQ"})");
    EXPECT_STREQ(static_cast<InitCliMessage &>(*init).getCustomerCode(), "YQ");
    auto initEmpty = make("init_cli", "{}");
    // A missing code reads as an empty string and not as null, which EXPECT_STREQ would tell
    // apart.
    EXPECT_STREQ(static_cast<InitCliMessage &>(*initEmpty).getCustomerCode(), "");
}

TEST(SessionMessages, Replies)
{
    std::string text;
    GetCustomerCodeReplyMessage code;
    code.setSuccess(true);
    ASSERT_TRUE(code.toJson(text));
    EXPECT_EQ(text, R"({"params":{"customer_code":""},"success":true})");
    code.setCustomerCode("JX01");
    ASSERT_TRUE(code.toJson(text));
    EXPECT_EQ(text, R"({"params":{"customer_code":"JX01"},"success":true})");

    InitCliReplyMessage init;
    init.setSuccess(true);
    ASSERT_TRUE(init.toJson(text));
    EXPECT_EQ(text, R"({"params":{"cli_info":{"date":"","time":"","version":""},"otp_secret":""},"success":true})");
    // The arguments run version, date, time, while the JSON lists them by key: date, time,
    // version.
    init.setCliInfo("2.32.3-xun", "Dec 12 2026", "09:30:00");
    init.setOtpSecret("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567ABCDEFGHIJKLMNOPQRST");
    ASSERT_TRUE(init.toJson(text));
    EXPECT_EQ(text, R"({"params":{"cli_info":{"date":"Dec 12 2026","time":"09:30:00","version":"2.32.3-xun"},)"
                    R"("otp_secret":"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567ABCDEFGHIJKLMNOPQRST"},"success":true})");
    expectCanonical(text);
    ASSERT_TRUE(init.toText(text));
    EXPECT_EQ(text, "Operation succedeed!\n");
}

class FakeDevice : public IDeviceDiscoveryInfo {
public:
    FakeDevice(std::string name, int *released)
        : IDeviceDiscoveryInfo(name, kKindUsb, 0, name, true), released(released)
    {
    }
    ~FakeDevice() override { ++*released; }
    json toJson() const override
    {
        json object;
        object["serial"] = _serial;
        object["name"] = _name;
        object["model_accurate"] = _modelAccurate;
        return object;
    }

private:
    // Points to the test's counter, which has to outlive the device because the destructor writes
    // to it.
    int *released;
};

TEST(SessionMessages, DeviceListLine)
{
    std::string text;
    {
        DeviceDiscoveryReplyMessage empty;
        ASSERT_TRUE(empty.toJson(text));
        EXPECT_EQ(text, R"({"cmd":"device_discovery_reply","params":{"devices":[]}})");
    }
    // Declared before the devices, so it is still alive when their destructors count at the end of
    // the test.
    int released = 0;
    FakeDevice first("b", &released);
    // The byte FF cannot occur in UTF-8. The reply writes the replacement character EF BF BD in
    // its place instead of raising an error.
    FakeDevice second("a\xFF", &released);
    std::vector<IDeviceDiscoveryInfo *> list = {&first, &second};
    {
        // The inner scope destroys the reply before the counter is read, while both devices on the
        // stack are still alive.
        DeviceDiscoveryReplyMessage reply;
        reply.setDevices(list);
        EXPECT_TRUE(list.empty());
        ASSERT_TRUE(reply.toJson(text));
    }
    EXPECT_EQ(released, 0); // the reply never releases the devices
    EXPECT_EQ(text, "{\"cmd\":\"device_discovery_reply\",\"params\":{\"devices\":["
                    "{\"model_accurate\":true,\"name\":\"b\",\"serial\":\"b\"},"
                    "{\"model_accurate\":true,\"name\":\"a\xEF\xBF\xBD\",\"serial\":\"a\xEF\xBF\xBD\"}]}}");
    EXPECT_EQ(text.find("success"), std::string::npos);
    expectCanonical(text);
}

} // namespace
