// Enumerated settings as texts and back, and the packed field restart modes.
#include "ParserAndFormatters.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Corvane;

using Parser = bool (*)(std::string, std::int32_t *);
using Formatter = std::string (*)(std::int32_t);

// One setting with its two directions. The functions are held as plain pointers, so a single loop
// can test settings that share nothing but their signatures.
struct EnumCase {
    const char *name;
    Parser parse;
    Formatter format;
    // Code and text pairs that must hold in both directions, so neither a code nor a text may
    // appear twice in one table.
    std::vector<std::pair<std::int32_t, std::string>> table;
};

// Builds the expected tables from literals, independently of the tables behind the functions.
// Codes need not start at 0 or be contiguous: the access sensitivities start at 100, the pulse
// widths are 290 and 1580, and the sensor families skip 1. The input channel table is a subset of
// the input function table with the same codes, so a change to a shared entry has to be made in
// both.
std::vector<EnumCase> enumCases()
{
    // clang-format off
    return {
        {"AccessSensitivity", parseAccessSensitivity, formatAccessSensitivity,
         {{100, "very-high"}, {101, "high"}, {102, "normal"}}},
        {"RestartSensitivity", parseRestartSensitivity, formatRestartSensitivity,
         {{0, "very-high"}, {1, "high"}, {2, "normal"}}},
        {"InterferenceRobustnessLevel", parseInterferenceRobustnessLevel, formatInterferenceRobustnessLevel,
         {{0, "normal"}, {1, "high"}, {2, "very-high"}}},
        {"MaskingSensitivity", parseMaskingSensitivity, formatMaskingSensitivity,
         {{0, "off"}, {1, "low"}, {2, "medium"}, {3, "high"}}},
        {"OssdPulseWidth", parseOssdPulseWidth, formatOssdPulseWidth, {{290, "short"}, {1580, "long"}}},
        {"FieldRestartMode", parseFieldRestartMode, formatFieldRestartMode, {{0, "automatic"}, {1, "manual"}}},
        {"InputFunction", parseInputFunction, formatInputFunction,
         {{0, "not-configured"}, {1, "stop"}, {2, "restart"}, {3, "muting1"}, {4, "muting2"}, {5, "fieldbus"},
          {6, "config"}, {7, "acquisition_trigger"}, {8, "commit_request"}, {9, "combo_restart_commit_req"},
          {10, "single_channel"}, {11, "teachin"}, {12, "antirotation_ref_grab"}, {13, "masking_ref_grab"}}},
        {"InputChannelFunction", parseInputChannelFunction, formatInputChannelFunction,
         {{0, "not-configured"}, {2, "restart"}, {5, "fieldbus"}, {8, "commit_request"},
          {9, "combo_restart_commit_req"}, {11, "teachin"}, {12, "antirotation_ref_grab"},
          {13, "masking_ref_grab"}}},
        {"OutputFunction", parseOutputFunction, formatOutputFunction,
         {{0, "not-configured"}, {1, "field2"}, {2, "muting_fb"}, {3, "diagnostic"}, {4, "field1"},
          {5, "fieldbus"}, {6, "field3"}, {7, "field4"}, {8, "restart"}, {9, "cmdline"},
          {10, "acquisition_trigger"}, {11, "sod_fb"}, {12, "field_group_1"}, {13, "field_group_2"},
          {14, "teachin_fb"}, {15, "warning2"}, {16, "warning1"}, {17, "warning3"}, {18, "warning4"},
          {19, "warning_group_1"}, {20, "warning_group_2"}}},
        {"UserProgrammingTool", parseUserProgrammingTool, formatUserProgrammingTool,
         {{0, "n.a."}, {1, "xun2"}, {2, "xun3d"}, {3, "script"}}},
        {"SensorFamily", parseSensorFamily, formatSensorFamily, {{0, "ULVAR(V1)"}, {2, "JUP"}, {3, "ULVAR(V2)"}}},
        {"UserRole", parseUserRole, formatUserRole,
         {{0, "observer"}, {1, "expert"}, {2, "engineer"}, {3, "admin"}, {4, "service"}}},
    };
    // clang-format on
}

TEST(ParserAndFormattersEnums, EveryTableRoundTripsAndRejectsNearMisses)
{
    for (const EnumCase &c : enumCases()) {
        SCOPED_TRACE(c.name);
        for (const auto &[code, text] : c.table) {
            // -7 is in none of the tables, so a parser that reports success without writing is
            // caught by the next comparison.
            std::int32_t parsed = -7;
            EXPECT_TRUE(c.parse(text, &parsed)) << text;
            EXPECT_EQ(parsed, code) << text;
            EXPECT_EQ(c.format(code), text);
            // Case, blanks and prefixes are never forgiven; the code stays untouched.
            std::string upper = text;
            // toupper is defined for the values of an unsigned char and EOF, hence the cast of a
            // possibly negative char.
            upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
            // For "stop" the near misses are "Stop", " stop", "stop " and "sto", which rules out
            // matching by prefix, trimming or ignoring case.
            for (const std::string &wrong : {upper, " " + text, text + " ", text.substr(0, text.size() - 1)}) {
                // Texts such as "JUP" already begin with a capital, so the changed copy equals the
                // valid text and has to be skipped.
                if (wrong == text) {
                    continue;
                }
                std::int32_t untouched = -7;
                EXPECT_FALSE(c.parse(wrong, &untouched)) << "'" << wrong << "'";
                EXPECT_EQ(untouched, -7);
            }
        }
        std::int32_t untouched = -7;
        EXPECT_FALSE(c.parse("", &untouched));
        // "high" is a valid text for the four sensitivity and robustness parsers, so for them it
        // is the null pointer that causes the rejection.
        EXPECT_FALSE(c.parse("high", nullptr));
        EXPECT_EQ(untouched, -7);
        // The result of this formatter for -1 is left out of the check. In its table "n.a." is
        // also the regular text of code 0, so that text parses successfully, whereas for the other
        // settings it just marks an unknown code.
        if (std::string(c.name) != "UserProgrammingTool") {
            EXPECT_EQ(c.format(-1), "n.a.");
        }
        EXPECT_EQ(c.format(99999), "n.a.");
    }
}

TEST(ParserAndFormattersEnums, EdgeCases)
{
    std::int32_t code = -1;
    // The same word has different codes: "high" is 101 for access and 1 for restart, and
    // "very-high" is 2 for interference robustness but 0 for restart. Parsers of different
    // settings cannot be swapped.
    EXPECT_TRUE(parseAccessSensitivity("high", &code));
    EXPECT_EQ(code, 101);
    EXPECT_TRUE(parseRestartSensitivity("high", &code));
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(parseInterferenceRobustnessLevel("very-high", &code));
    EXPECT_EQ(code, 2);
    // 290 is "short", yet 291 has no text: the width is matched exactly, not rounded to the
    // nearest entry.
    EXPECT_EQ(formatOssdPulseWidth(291), "n.a.");
    EXPECT_TRUE(parseInputFunction("stop", &code));
    EXPECT_EQ(code, 1);
    code = -1;
    // These texts are valid input functions, with the codes 1, 3, 4, 6, 7 and 10, but a single
    // channel cannot take them. The formatter below must refuse the same codes, and 14, which lies
    // past the end of both tables.
    for (const char *rejected : {"stop", "muting1", "muting2", "config", "acquisition_trigger", "single_channel"}) {
        EXPECT_FALSE(parseInputChannelFunction(rejected, &code)) << rejected;
    }
    EXPECT_EQ(code, -1);
    for (int c : {1, 3, 4, 6, 7, 10, 14}) {
        EXPECT_EQ(formatInputChannelFunction(c), "n.a.") << c;
    }
    EXPECT_EQ(formatUserProgrammingTool(4), "n.a.");
    EXPECT_EQ(formatSensorFamily(1), "n.a.");

    // One code and its text for a formatter, without the way back.
    struct FormatOnly {
        Formatter format;
        std::int32_t code;
        const char *text;
    };
    // Unknown codes do not share one text: depending on the formatter it is "unknown", "Unknown",
    // "UNKNOWN" or "n.a.". The expected sensor type packs one model code per byte, lowest byte
    // first: 0x0706 is model 6, "R610A-WL", plus model 7, "R630A-WL". The order matters, so 0x0504
    // has a text and 0x0405 has none.
    const FormatOnly rows[] = {
        {formatUserState, 0, "blank"},
        {formatUserState, 5, "invalid-value"},
        {formatUserState, 6, "unknown"},
        {formatUserState, -1, "unknown"},
        {formatUserOperationResult, 16, "User not auth"},
        {formatUserOperationResult, 200, "Operation running"},
        {formatUserOperationResult, 17, "Unknown"},
        {formatUserOperationResult, 9, "Internal flash unlocking timeout"},
        {formatRadioProfile, 2, "W CHIRP"},
        {formatRadioProfile, 3, "UNKNOWN"},
        {formatApplicationType, 1, "BARRIER (ACCESS)"},
        {formatApplicationType, 2, "n.a."},
        {formatUsecaseType, 6, "RESTART PREVENTION (WITH FENCES)"},
        {formatUsecaseType, 7, "n.a."},
        {formatSensorModelType, 0, "n.a."},
        {formatSensorModelType, 1, "R510A"},
        {formatSensorModelType, 13, "R610A-WR"},
        {formatSensorModelType, 14, "R630A-WR"},
        {formatSensorModelType, 15, "n.a."},
        {formatSensorModelType, 18, "n.a."},
        {formatSensorModelType, 19, "R620A-M4"},
        {formatSensorModelType, 27, "R620A-MC3"},
        {formatSensorModelType, 28, "n.a."},
        {formatSensorModelType, 40, "n.a."},
        {formatExpectedSensorModelType, 0, "ANY"},
        {formatExpectedSensorModelType, 0x0504, "R610A-W+R630A-W"},
        {formatExpectedSensorModelType, 0x0706, "R610A-WL+R630A-WL"},
        {formatExpectedSensorModelType, 0x080504, "R610A-W+R630A-W+R620A"},
        {formatExpectedSensorModelType, 0x0405, "n.a."},
        {formatExpectedSensorModelType, 7, "R630A-WL"},
        {formatExpectedSensorModelType, 12, "R630A-WLT"},
    };
    for (const FormatOnly &row : rows) {
        EXPECT_EQ(row.format(row.code), row.text) << row.code;
    }
}

TEST(ParserAndFormattersEnums, ExpectedSensorModelType)
{
    // A pair of models can be given by its names or by its range: "5 METERS RANGE" and
    // "R610A-W+R630A-W" both give 0x0504. With a third model the code grows by another byte,
    // 0x080504.
    const std::pair<const char *, std::int32_t> accepted[] = {
        {"ANY", 0},
        {"R610A-W+R630A-W", 0x0504},
        {"5 METERS RANGE", 0x0504},
        {"R610A-WL+R630A-WL", 0x0706},
        {"9 METERS RANGE", 0x0706},
        {"5 METERS RANGE (WITH R620A)", 0x080504},
        {"R510A", 1},
        {"R610A-WL", 6},
        {"R630A-WL", 7},
        {"R620A-MS", 8},
        {"R620A-M4", 19},
        {"R620A-MC3", 27},
    };
    for (const auto &[text, expected] : accepted) {
        std::int32_t code = -1;
        EXPECT_TRUE(parseExpectedSensorModelType(text, &code)) << text;
        EXPECT_EQ(code, expected) << text;
    }
    // The first text is what the formatter makes of 0x080504, but the parser knows that code just
    // by its range text, so this combination does not survive formatting and parsing.
    for (const char *text : {"R610A-W+R630A-W+R620A", "R610A-WT", "R630A-WR", "any", ""}) {
        std::int32_t code = -1;
        EXPECT_FALSE(parseExpectedSensorModelType(text, &code)) << text;
        EXPECT_EQ(code, -1);
    }
    std::int32_t code = 0;
    ASSERT_TRUE(parseExpectedSensorModelType("9 METERS RANGE", &code));
    // A range text comes back as the names of its models, so a caller cannot expect to see the
    // text that was entered.
    EXPECT_EQ(formatExpectedSensorModelType(code), "R610A-WL+R630A-WL");
}

TEST(ParserAndFormattersEnums, FieldRestartMask)
{
    // The first mode is bit 0 and the fourth is bit 3, and a mode sets its bit when it is 1. The 2
    // in third place therefore counts as 0, which leaves 1 + 8 = 9.
    EXPECT_EQ(packFieldRestartModes(1, 0, 2, 1), 9);
    EXPECT_EQ(packFieldRestartModes(1, 1, 1, 1), 15);
    EXPECT_EQ(packFieldRestartModes(0, -1, 7, 0), 0);
    std::int32_t m[4] = {-1, -1, -1, -1};
    // 0x1F has a fifth bit set; it belongs to no mode and is ignored, so the result is the same as
    // for 0xF.
    unpackFieldRestartModes(0x1F, &m[0], &m[1], &m[2], &m[3]);
    EXPECT_EQ(std::vector<std::int32_t>(m, m + 4), (std::vector<std::int32_t>{1, 1, 1, 1}));
    // 0x6 is binary 0110. The modes of -1 or 1 left from before must be overwritten with 0 as
    // well.
    unpackFieldRestartModes(0x6, &m[0], &m[1], &m[2], &m[3]);
    EXPECT_EQ(std::vector<std::int32_t>(m, m + 4), (std::vector<std::int32_t>{0, 1, 1, 0}));
    // Outputs may be null; the call passes if it returns without writing through them.
    unpackFieldRestartModes(0x6, nullptr, nullptr, nullptr, nullptr);
    // With four bits there are 16 masks, so this covers each one. The way from modes to mask and
    // back is not lossless in the same way, as values other than 0 and 1 are dropped.
    for (std::int32_t mask = 0; mask < 16; ++mask) {
        unpackFieldRestartModes(mask, &m[0], &m[1], &m[2], &m[3]);
        EXPECT_EQ(packFieldRestartModes(m[0], m[1], m[2], m[3]), mask);
    }
}

} // namespace
