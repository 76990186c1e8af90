/*
 * Checks how a command's JSON is read: the common members first, then the parameters through a
 * reader supplied by the derived class. Input is turned down in two ways: parse returns false when
 * the structure or a target id is unacceptable, and it throws a JSON type error when a member has
 * the wrong type. Plain numbers are cut to the width of their variable, but target ids are range
 * checked, because a wrapped id would address a different target.
 */
#include "InputMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace {

using Corvane::InputMessage;
using nlohmann::json;

// A command with one target id (8-bit), one plain 8-bit value and one plain 32-bit unsigned value.
class ProbeMessage : public InputMessage {
public:
    bool parseParams(const json &params) override
    {
        paramsSeen = true;
        const ParamMap map = toParamMap(params);
        // Only an out-of-range id stops the command. A missing id passes, which lets the other
        // tests send a value alone.
        if (readTarget(map, "id", id) == Read::OutOfRange) {
            return false;
        }
        readNumber(map, "value", value);
        readNumber(map, "wide", wide);
        return true;
    }
    bool paramsSeen = false;
    std::uint8_t id = 0;
    std::uint8_t value = 0;
    std::uint32_t wide = 0;
};

// Returns the id of the type error raised by parsing, or 0 if there was none. The result of parse
// is ignored, so 0 covers both acceptance and a plain refusal.
int typeErrorId(const json &request)
{
    ProbeMessage message;
    try {
        message.parse(request);
    } catch (const json::type_error &e) {
        return e.id;
    }
    return 0;
}

TEST(InputMessage, ReadsTheCommonMembers)
{
    ProbeMessage message;
    ASSERT_TRUE(message.parse(json::parse(
        R"({"cmd":"x","user":"admin","password":"pw","com_progress":true,"enable_debug_mode":false,"other":5})")));
    // The unknown member "other" doesn't disturb the reading.
    EXPECT_EQ(message.getCmd(), "x");
    EXPECT_STREQ(message.getUser(), "admin");
    EXPECT_STREQ(message.getPassword(), "pw");
    EXPECT_TRUE(message.getComProgress());
    EXPECT_FALSE(message.getEnableDebugMode());
    EXPECT_FALSE(message.paramsSeen);
}

// Null is allowed for these two members, although a number or an array in their place raises an
// error.
TEST(InputMessage, NullUserAndPasswordStayEmpty)
{
    ProbeMessage message;
    ASSERT_TRUE(message.parse(json::parse(R"({"cmd":"status_get","user":null,"password":null})")));
    EXPECT_STREQ(message.getUser(), "");
    EXPECT_STREQ(message.getPassword(), "");
}

TEST(InputMessage, WithoutCmdOrNotAnObjectIsRefused)
{
    ProbeMessage message;
    // A missing cmd gives false, unlike a cmd of the wrong type, which throws.
    EXPECT_FALSE(message.parse(json::parse(R"({"user":"admin"})")));
    EXPECT_FALSE(message.parse(json::parse(R"([1,2])")));
}

TEST(InputMessage, WrongTypesRaiseTypeError302)
{
    // No conversion is made between types: a string "3" isn't a number, and 1 isn't a boolean for
    // enable_debug_mode. Null is refused for the flags, the params and the values inside them.
    const char *cases[] = {
        R"({"cmd":5})",
        R"({"cmd":"x","user":7})",
        R"({"cmd":"x","password":[]})",
        R"({"cmd":"x","com_progress":null})",
        R"({"cmd":"x","enable_debug_mode":1})",
        R"({"cmd":"x","params":null})",
        R"({"cmd":"x","params":[1]})",
        R"({"cmd":"x","params":{"value":"3"}})",
        R"({"cmd":"x","params":{"value":null}})",
        R"({"cmd":"x","params":{"value":{}}})",
    };
    for (const char *text : cases) {
        EXPECT_EQ(typeErrorId(json::parse(text)), 302) << text;
    }
}

TEST(InputMessage, BooleanErrorNamesTheOffendingType)
{
    ProbeMessage message;
    try {
        message.parse(json::parse(R"({"cmd":"x","com_progress":null})"));
        // Reached only if nothing was thrown, which would otherwise let the test pass unnoticed.
        FAIL();
    } catch (const json::type_error &e) {
        EXPECT_NE(std::string(e.what()).find("type must be boolean, but is null"), std::string::npos);
    }
}

TEST(InputMessage, WithoutParamsTheReaderIsNotCalled)
{
    ProbeMessage message;
    ASSERT_TRUE(message.parse(json::parse(R"({"cmd":"x"})")));
    EXPECT_FALSE(message.paramsSeen);
    EXPECT_EQ(message.value, 0);
}

TEST(InputMessage, PlainNumbersKeepTheirLowBitsAndTruncateTowardZero)
{
    struct Case {
        const char *value;
        std::uint8_t narrow;
        std::uint32_t wide;
    };
    // Fractions are cut first, then the low bits are kept: 260 is 256 + 4 and gives 4, and -2.9
    // becomes -2 and gives 254 in 8 bits. Booleans count as 1 and 0. 1e19 exceeds the signed
    // 64-bit range but fits the unsigned one; it is 0x8AC7230489E80000, whose low 32 bits are
    // 2313682944 and whose low byte is 0.
    const Case cases[] = {
        {"260", 4, 260},
        {"-1", 255, 4294967295u},
        {"true", 1, 1},
        {"false", 0, 0},
        {"2.9", 2, 2},
        {"-2.9", 254, 4294967294u},
        {"-0.5", 0, 0},
        {"4294967296", 0, 0},
        {"18446744073709551615", 255, 4294967295u},
        {"1e19", 0, 2313682944u},
    };
    for (const Case &c : cases) {
        ProbeMessage message;
        const std::string text =
            std::string(R"({"cmd":"x","params":{"value":)") + c.value + R"(,"wide":)" + c.value + "}}";
        ASSERT_TRUE(message.parse(json::parse(text))) << c.value;
        EXPECT_EQ(message.value, c.narrow) << c.value;
        EXPECT_EQ(message.wide, c.wide) << c.value;
    }
}

TEST(InputMessage, NumbersBeyondSixtyFourBitsOrNaNAreTypeErrors)
{
    // NaN cannot be written in JSON text; a value built in memory reaches the reader the same way.
    const json values[] = {json(1e20), json(-1e19), json(std::numeric_limits<double>::quiet_NaN()),
                           json(std::numeric_limits<double>::infinity())};
    for (const json &value : values) {
        json request = {{"cmd", "x"}, {"params", {{"value", value}}}};
        EXPECT_EQ(typeErrorId(request), 302) << value.dump();
    }
}

TEST(InputMessage, TargetIdsThatDoNotFitAreRefusedNotWrapped)
{
    struct Case {
        const char *id;
        bool accepted;
        std::uint8_t expected;
    };
    // The fraction is cut before the range check, so 255.9 passes as 255 and -0.5 as 0. 260 would
    // wrap to 4, and is therefore refused.
    const Case cases[] = {
        {"0", true, 0},    {"255", true, 255}, {"256", false, 0},  {"260", false, 0},
        {"300", false, 0}, {"-1", false, 0},   {"7.8", true, 7},   {"255.9", true, 255},
        {"-0.5", true, 0}, {"true", true, 1},  {"1e30", false, 0},
    };
    for (const Case &c : cases) {
        ProbeMessage message;
        const std::string text = std::string(R"({"cmd":"x","params":{"id":)") + c.id + "}}";
        bool parsed = false;
        try {
            parsed = message.parse(json::parse(text));
        } catch (const json::type_error &) {
            parsed = false; // 1e30 is beyond 64 bits
        }
        // A false return and a type error both count as refused here.
        EXPECT_EQ(parsed, c.accepted) << c.id;
        if (c.accepted) {
            EXPECT_EQ(message.id, c.expected) << c.id;
        }
    }
}

TEST(InputMessage, SignedTargetsAcceptNegativeValuesInRange)
{
    class SignedProbe : public InputMessage {
    public:
        // Accepts nothing but a successful read, so a missing id would fail this probe as well.
        bool parseParams(const json &params) override { return readTarget(toParamMap(params), "id", id) == Read::Ok; }
        std::int8_t id = 0;
    };
    // The limits follow the type of the variable: -128 is the lowest 8-bit signed value, and -129
    // and 128 lie just outside.
    SignedProbe inRange;
    EXPECT_TRUE(inRange.parse(json::parse(R"({"cmd":"x","params":{"id":-128}})")));
    EXPECT_EQ(inRange.id, -128);
    SignedProbe below;
    EXPECT_FALSE(below.parse(json::parse(R"({"cmd":"x","params":{"id":-129}})")));
    SignedProbe above;
    EXPECT_FALSE(above.parse(json::parse(R"({"cmd":"x","params":{"id":128}})")));
}

} // namespace
