/*
 * Checks how a reply becomes text, in JSON form and as a plain line. The two small subclasses
 * drive the base class through its hooks: fillParams supplies the "params" value and addTopLevel
 * may add members beside it, and either can make toJson fail. The last test compares the reply
 * writer with the library's own dump, for output and for errors, since readers of a reply rely on
 * the two being the same bytes.
 */
#include "OutputMessage.h"

#include "BaseJsonParam.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using Corvane::OutputMessage;
namespace JsonNumber = Corvane::JsonNumber;
using nlohmann::json;

// Parses the text and dumps it again; equality shows that the text is valid JSON, that its keys
// are sorted and that it holds no extra spaces.
void expectCanonical(const std::string &text)
{
    EXPECT_EQ(json::parse(text).dump(), text);
}

// Overrides nothing, so tests using it see the base class's own behaviour.
class BareReply : public OutputMessage {};

// A reply whose parameters and top-level members are scripted by the test.
class ScriptedReply : public OutputMessage {
public:
    bool addTopLevel(json &root) override
    {
        // A false result here must make the whole toJson call fail, even if the parameters were
        // filled without trouble.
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
        // The payload is handed over even when the result is false, so a caller that ignored the
        // result would write parameters of a failed reply.
        params = payload;
        return paramsOk;
    }
    // Left at null, the payload produces no "params" member.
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
    // Null, an empty object and an empty array all leave out "params", but the scalar 0 is
    // written: the test is for emptiness, not for a zero value. The error word appears even beside
    // success true, so the two members are independent.
    const Case cases[] = {
        {"bare failure", false, nullptr, -1, json(), R"({"success":false})"},
        {"error word first", false, "unknown-command", -1, json(),
         R"({"error_code":"unknown-command","success":false})"},
        {"click", true, nullptr, 0, json(), R"({"click":false,"success":true})"},
        {"all members", true, "x", 1, json{{"b", 1}, {"a", 2}},
         R"({"click":true,"error_code":"x","params":{"a":2,"b":1},"success":true})"},
        {"empty object", true, nullptr, -1, json::object(), R"({"success":true})"},
        {"empty array", true, nullptr, -1, json::array(), R"({"success":true})"},
        {"scalar", true, nullptr, -1, json(0), R"({"params":0,"success":true})"},
        {"non-ASCII unescaped", true, nullptr, -1, json{{"t", "\xC3\xA9"}},
         "{\"params\":{\"t\":\"\xC3\xA9\"},\"success\":true}"},
    };
    for (const Case &c : cases) {
        ScriptedReply reply;
        reply.setSuccess(c.success);
        if (c.error != nullptr) {
            reply.setErrorCode(c.error);
        }
        // The click member has three states: with -1 the setter is not called and the member is
        // missing, while 0 writes false and 1 writes true.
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
    // The text starts non-empty so that both clearing it and writing half a reply would be
    // noticed.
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
    // The byte FF occurs nowhere in valid UTF-8. The library reports such text with error 316 when
    // it is written, not when the value is built.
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
    // The error word is set and yet must not show up in the text form, which depends on the
    // success flag alone.
    reply.setErrorCode("connection-error");
    ASSERT_TRUE(reply.toText(text));
    EXPECT_EQ(text, "Operation failed!\n");
}

TEST(OutputMessage, NullErrorCodeEmptiesIt)
{
    BareReply reply;
    reply.setErrorCode("x");
    // Passing null removes the earlier word, and an empty error code then writes no "error_code"
    // member.
    reply.setErrorCode(nullptr);
    std::string text;
    ASSERT_TRUE(reply.toJson(text));
    EXPECT_EQ(text, R"({"success":false})");
}

// The reply writer gives the library's bytes for every kind of value, and the library's type error for text
// that is not UTF-8, wherever in the value that text sits.
TEST(OutputMessage, CompactTextIsTheLibrarysDump)
{
    // The values cover the places where a writer can drift from the library: integers at both ends
    // of 64 bits, doubles where the notation changes, control characters, and binary data. NaN and
    // the infinities have no JSON form, and the library writes them as null.
    const json cases[] = {
        json(),
        json::object(),
        json::array(),
        json{{"nested", {{"empty", json::object()}, {"list", json::array({json::array(), json::object(), nullptr})}}}},
        json{{"b", true}, {"a", false}, {"n", nullptr}},
        json{{"min", std::numeric_limits<std::int64_t>::min()},
             {"max", std::numeric_limits<std::uint64_t>::max()},
             {"zero", 0},
             {"negative", -7},
             {"unsigned", 7u}},
        json{{"floats", {0.0, -0.0, 1.5, 1e300, 0.1, std::nan(""), std::numeric_limits<double>::infinity(), 3.0}}},
        json{{"float edges",
              {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::max(),
               std::numeric_limits<double>::lowest(), std::numeric_limits<double>::min(),
               std::numeric_limits<double>::denorm_min(), 1e-5, 1e-4, 1e15, 1e16, 1e17, 0.1 + 0.2, -123.456,
               9007199254740993.0, 5e-324, 1.7976931348623157e308, -2.5e-7}}},
        json{{"escapes", "quote \" backslash \\ slash / tab \t newline \n return \r bell \a nul " +
                             std::string(1, '\0') + " del \x7F"}},
        json{{"non-ASCII \xC3\xA9", "\xE2\x82\xAC \xF0\x9F\x98\x80"}},
        json{{"key \"quoted\"\n", 1}},
        json::binary({1, 2, 3}),
        json("plain"),
        json(42),
    };
    for (const json &value : cases) {
        EXPECT_EQ(OutputMessage::writeCompact(value), value.dump()) << value.dump();
    }
    // Every gain a field can hold, which the configuration writes as a float of its own.
    for (std::uint32_t raw = 0; raw <= 0xFFFFu; ++raw) {
        // The loop counter has 32 bits because a 16-bit one would wrap from 65535 to 0 and never
        // end. The cast loses nothing within that range.
        const json gain = JsonNumber::rawToScaled(static_cast<std::uint16_t>(raw), 100, 2000);
        // A fatal check stops at the first differing gain, which avoids up to 65536 reports of the
        // same mistake.
        ASSERT_EQ(OutputMessage::writeCompact(gain), gain.dump()) << raw;
    }

    const std::string bad = "ok \xFF";
    // The bad byte sits in a plain string, in an array inside an object, and in a key, so each of
    // these paths must validate its text.
    for (const json &value : {json(bad), json{{"a", 1}, {"b", {1, bad}}}, json{{bad, 1}}}) {
        std::string library;
        std::string ours;
        try {
            value.dump();
        } catch (const json::type_error &e) {
            library = e.what();
        }
        try {
            OutputMessage::writeCompact(value);
        } catch (const json::type_error &e) {
            ours = e.what();
        }
        // The library must really have thrown; otherwise two empty strings would compare equal and
        // the next check would prove nothing.
        EXPECT_FALSE(library.empty());
        EXPECT_EQ(ours, library);
    }
}

} // namespace
