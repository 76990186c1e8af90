#include "OutputMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using Corvane::OutputMessage;
using nlohmann::json;

void expectCanonical(const std::string &text)
{
    EXPECT_EQ(json::parse(text).dump(), text);
}

class BareReply : public OutputMessage {};

// A reply whose parameters and top-level members are scripted by the test.
class ScriptedReply : public OutputMessage {
public:
    bool addTopLevel(json &root) override
    {
        if (!topLevelOk) {
            return false;
        }
        if (!extra.is_null()) {
            root["zeta"] = extra;
        }
        return true;
    }
    bool fillParams(json &params) override
    {
        params = payload;
        return paramsOk;
    }
    json payload;
    json extra;
    bool topLevelOk = true;
    bool paramsOk = true;
};

TEST(OutputMessage, JsonForms)
{
    struct Case {
        const char *label;
        bool success;
        const char *error;
        int click; // -1: not set
        json payload;
        const char *expected;
    };
    const Case cases[] = {
        {"bare failure", false, nullptr, -1, json(), R"({"success":false})"},
        {"error word first", false, "unknown-command", -1, json(), R"({"error_code":"unknown-command","success":false})"},
        {"click", true, nullptr, 0, json(), R"({"click":false,"success":true})"},
        {"all members", true, "x", 1, json{{"b", 1}, {"a", 2}},
         R"({"click":true,"error_code":"x","params":{"a":2,"b":1},"success":true})"},
        {"empty object", true, nullptr, -1, json::object(), R"({"success":true})"},
        {"empty array", true, nullptr, -1, json::array(), R"({"success":true})"},
        {"scalar", true, nullptr, -1, json(0), R"({"params":0,"success":true})"},
        {"non-ASCII unescaped", true, nullptr, -1, json{{"t", "\xC3\xA9"}}, "{\"params\":{\"t\":\"\xC3\xA9\"},\"success\":true}"},
    };
    for (const Case &c : cases) {
        ScriptedReply reply;
        reply.setSuccess(c.success);
        if (c.error != nullptr) {
            reply.setErrorCode(c.error);
        }
        if (c.click >= 0) {
            reply.setClick(c.click == 1);
        }
        reply.payload = c.payload;
        std::string text;
        ASSERT_TRUE(reply.toJson(text)) << c.label;
        EXPECT_EQ(text, c.expected) << c.label;
        expectCanonical(text);
    }
}

TEST(OutputMessage, FailingParamsOrTopLevelLeaveTheTextUnchanged)
{
    ScriptedReply params;
    params.paramsOk = false;
    std::string text = "before";
    EXPECT_FALSE(params.toJson(text));
    EXPECT_EQ(text, "before");

    ScriptedReply topLevel;
    topLevel.topLevelOk = false;
    EXPECT_FALSE(topLevel.toJson(text));
    EXPECT_EQ(text, "before");
}

TEST(OutputMessage, InvalidUtf8InAReplyRaisesTypeError316)
{
    ScriptedReply reply;
    reply.payload = json{{"t", "\xFF"}};
    std::string text;
    try {
        reply.toJson(text);
        FAIL();
    } catch (const json::type_error &e) {
        EXPECT_EQ(e.id, 316);
    }
}

TEST(OutputMessage, TextFormIgnoresTheErrorCode)
{
    BareReply reply;
    std::string text;
    reply.setSuccess(true);
    ASSERT_TRUE(reply.toText(text));
    EXPECT_EQ(text, "Operation succedeed!\n");
    reply.setSuccess(false);
    reply.setErrorCode("connection-error");
    ASSERT_TRUE(reply.toText(text));
    EXPECT_EQ(text, "Operation failed!\n");
}

TEST(OutputMessage, NullErrorCodeEmptiesIt)
{
    BareReply reply;
    reply.setErrorCode("x");
    reply.setErrorCode(nullptr);
    std::string text;
    ASSERT_TRUE(reply.toJson(text));
    EXPECT_EQ(text, R"({"success":false})");
}

} // namespace
