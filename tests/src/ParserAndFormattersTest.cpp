/*
 * Checks the functions that turn codes, packed serial numbers, versions, addresses and identifiers
 * into text and back. Fixed cases pin down limits, rejected input and what happens to the outputs
 * on failure, while random tests compare each result with an expectation built separately from bit
 * arithmetic, sscanf or gmtime_r. Where a format allows it, the text is then parsed again and must
 * give the starting value. Checks passed to inBothLocales run a second time with a decimal comma
 * in force. The locale and the capability flag are process-wide, so the scoped helpers that change
 * them must outlive the checks that depend on them. The random generators have fixed seeds, so a
 * failure can be repeated.
 */
#include "ParserAndFormatters.h"

#include "CapabilityFlags.h"
#include "LogCapture.h"
#include "ScopedSessionRecord.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Corvane;

// A process locale whose decimal point is a comma and whose numbers are grouped: the number texts must not
// change under it. The C library locale follows when the system has a German locale installed.
class CommaNumpunct : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Each byte of this string is a group size, so it holds the value 3 and not the digit '3'.
    // With the two separators above, 1234.5 is printed as 1.234,5.
    std::string do_grouping() const override { return "\3"; }
};

// Holds both the C and the C++ locale of the process for one scope and puts them back at its end.
// Objects of this type must be nested strictly, as each one restores what it found when it was
// built.
class ScopedLocale {
public:
    explicit ScopedLocale(bool comma) : _previous(std::locale())
    {
        // A null name only asks for the current locale. The returned string may be overwritten by
        // the next setlocale call, so it is copied before any switch is tried.
        const char *current = std::setlocale(LC_ALL, nullptr);
        _previousC = current != nullptr ? current : "C";
        if (comma) {
            bool switched = false;
            // The spelling of a locale name differs between systems, so the first one that works
            // is taken. A failed setlocale returns null and leaves the current locale alone.
            for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"}) {
                if (std::setlocale(LC_ALL, name) != nullptr) {
                    switched = true;
                    break;
                }
            }
            // Without it only the C++ half of the check would run; scripts/install-deps.sh makes the locale.
            EXPECT_TRUE(switched) << "no comma-decimal C locale is installed";
            // The new locale owns the facet, so nothing here deletes it. Only number punctuation
            // differs from the classic locale. A locale combined this way has no name, so it does
            // not replace the C locale chosen above by name.
            std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
        }
    }
    ~ScopedLocale()
    {
        // The order matters: making a named C++ locale global also calls setlocale. Restoring the
        // C locale last keeps the saved name from being overwritten by that side effect.
        std::locale::global(_previous);
        std::setlocale(LC_ALL, _previousC.c_str());
    }

private:
    std::locale _previous;
    std::string _previousC;
};

// Runs the check first under the locale already in force and then under the comma locale. An
// ASSERT failure inside the check leaves only that call, so the second pass still runs. A
// generator created inside the check starts from its seed again, so both passes see the same
// values.
void inBothLocales(const std::function<void()> &check)
{
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma ? "comma-decimal locale" : "C locale");
        ScopedLocale locale(comma);
        check();
    }
}

// Overrides the capability flag that some formatters consult. The member is built before the
// constructor body assigns the flag and lives exactly as long as the override, so the order of
// these two steps must stay.
class ScopedRevision {
public:
    explicit ScopedRevision(bool atLeast28) { capabilityFlags.supportsParamRev28 = atLeast28; }

private:
    Testing::ScopedSessionRecord _saved;
};

// Counts rounds for one locale pass, so a random test run through inBothLocales does 200000.
constexpr int kRandomRounds = 100000;

// ---- Enumerations -------------------------------------------------------------------------------------------

using Parser = bool (*)(std::string, std::int32_t *);
using Formatter = std::string (*)(std::int32_t);

// Ties one parser and one formatter to the code and text pairs they must agree on. The texts must
// not be empty, because the test changes their first character and drops their last.
struct EnumCase {
    const char *name;
    Parser parse;
    Formatter format;
    std::vector<std::pair<std::int32_t, std::string>> table;
};

// A row added here gets the round trip and the near-miss checks without further code. The input
// channel table is a subset of the input table with the same codes, which is why its numbers have
// gaps.
std::vector<EnumCase> enumCases()
{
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
}

TEST(ParserAndFormattersEnums, EveryTableRoundTripsAndRejectsNearMisses)
{
    for (const EnumCase &c : enumCases()) {
        SCOPED_TRACE(c.name);
        for (const auto &[code, text] : c.table) {
            // No table uses -7, so finding it afterwards means the parser wrote nothing.
            std::int32_t parsed = -7;
            EXPECT_TRUE(c.parse(text, &parsed)) << text;
            EXPECT_EQ(parsed, code) << text;
            EXPECT_EQ(c.format(code), text);
            // Case, blanks and prefixes are never forgiven; the code stays untouched.
            std::string upper = text;
            upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
            // For "high" the variants are "High", " high", "high " and "hig". None of them may
            // turn out to be another valid word of the same table when rows are added.
            for (const std::string &wrong : {upper, " " + text, text + " ", text.substr(0, text.size() - 1)}) {
                // A text that already starts with a capital or a symbol, such as "JUP", is
                // unchanged by toupper and would be accepted rightly.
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
        // The word is valid in some of the tables, so there only the null output can be the reason
        // for the refusal.
        EXPECT_FALSE(c.parse("high", nullptr));
        EXPECT_EQ(untouched, -7);
        // The tool formatter is left out of the check for -1, but the check for 99999 below covers
        // it like the others.
        if (std::string(c.name) != "UserProgrammingTool") {
            EXPECT_EQ(c.format(-1), "n.a.");
        }
        EXPECT_EQ(c.format(99999), "n.a.");
    }
}

TEST(ParserAndFormattersEnums, EdgeCases)
{
    std::int32_t code = -1;
    // The same word has a different code in each table: "high" is 101 here and 1 for the restart
    // sensitivity. The parsers can't stand in for one another.
    EXPECT_TRUE(parseAccessSensitivity("high", &code));
    EXPECT_EQ(code, 101);
    EXPECT_TRUE(parseRestartSensitivity("high", &code));
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(parseInterferenceRobustnessLevel("very-high", &code));
    EXPECT_EQ(code, 2);
    EXPECT_EQ(formatOssdPulseWidth(291), "n.a.");
    EXPECT_TRUE(parseInputFunction("stop", &code));
    EXPECT_EQ(code, 1);
    code = -1;
    // The plain input parser knows all these words, but the channel parser must refuse them. The
    // single check after the loop is enough, since a write by any refused call would have replaced
    // the -1.
    for (const char *rejected : {"stop", "muting1", "muting2", "config", "acquisition_trigger", "single_channel"}) {
        EXPECT_FALSE(parseInputChannelFunction(rejected, &code)) << rejected;
    }
    EXPECT_EQ(code, -1);
    for (int c : {1, 3, 4, 6, 7, 10, 14}) {
        EXPECT_EQ(formatInputChannelFunction(c), "n.a.") << c;
    }
    EXPECT_EQ(formatUserProgrammingTool(4), "n.a.");
    EXPECT_EQ(formatSensorFamily(1), "n.a.");

    // Lists formatters by single codes, mostly on both sides of a range's end: user state 5 still
    // has a text and 6 does not. The fallback differs by function, being "unknown", "Unknown",
    // "UNKNOWN" or "n.a.", so it has to be compared exactly. Combined model codes hold one model
    // per byte with the lowest byte named first, so 0x0504 is model 4 plus model 5, and the
    // swapped 0x0405 is not recognised.
    struct FormatOnly {
        Formatter format;
        std::int32_t code;
        const char *text;
    };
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
    // Several texts may lead to one code, so formatting a parsed code need not return what was
    // typed: "9 METERS RANGE" gives 0x0706, which prints as the two model names.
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
    // The first text is what the formatter prints for 0x080504, yet the parser refuses it. That
    // code can be entered only through its range wording, so a printed text can't be assumed to be
    // readable again.
    for (const char *text : {"R610A-W+R630A-W+R620A", "R610A-WT", "R630A-WR", "any", ""}) {
        std::int32_t code = -1;
        EXPECT_FALSE(parseExpectedSensorModelType(text, &code)) << text;
        EXPECT_EQ(code, -1);
    }
    std::int32_t code = 0;
    ASSERT_TRUE(parseExpectedSensorModelType("9 METERS RANGE", &code));
    EXPECT_EQ(formatExpectedSensorModelType(code), "R610A-WL+R630A-WL");
}

TEST(ParserAndFormattersEnums, FieldRestartMask)
{
    // The first argument goes to the lowest bit, and only a value of exactly 1 sets its bit. Here
    // the 2 is ignored, leaving 1 + 8 = 9; further down, -1 and 7 are ignored in the same way.
    EXPECT_EQ(packFieldRestartModes(1, 0, 2, 1), 9);
    EXPECT_EQ(packFieldRestartModes(1, 1, 1, 1), 15);
    EXPECT_EQ(packFieldRestartModes(0, -1, 7, 0), 0);
    std::int32_t m[4] = {-1, -1, -1, -1};
    // Bit 4 of 0x1F belongs to no field and must not disturb the four results.
    unpackFieldRestartModes(0x1F, &m[0], &m[1], &m[2], &m[3]);
    EXPECT_EQ(std::vector<std::int32_t>(m, m + 4), (std::vector<std::int32_t>{1, 1, 1, 1}));
    unpackFieldRestartModes(0x6, &m[0], &m[1], &m[2], &m[3]);
    EXPECT_EQ(std::vector<std::int32_t>(m, m + 4), (std::vector<std::int32_t>{0, 1, 1, 0}));
    unpackFieldRestartModes(0x6, nullptr, nullptr, nullptr, nullptr);
    // Sixteen masks are all that four bits allow, so this loop proves the round trip completely.
    for (std::int32_t mask = 0; mask < 16; ++mask) {
        unpackFieldRestartModes(mask, &m[0], &m[1], &m[2], &m[3]);
        EXPECT_EQ(packFieldRestartModes(m[0], m[1], m[2], m[3]), mask);
    }
}

// ---- Sensor hardware and controller model -------------------------------------------------------------------

std::uint32_t hwid(std::uint32_t rawModel, std::uint32_t revision, bool fcc, bool rcs, std::uint32_t bom)
{
    // The revision has six bits from bit 12, the model eight from bit 18, and the two flags are
    // bits 26 and 27. The arguments are not masked, so a larger value would spill into the next
    // field. Model 4 with only the second flag gives 0x100000 + 0x8000000 = 0x8100000.
    return bom | (revision << 12) | (rawModel << 18) | (fcc ? 1u << 26 : 0u) | (rcs ? 1u << 27 : 0u);
}

TEST(ParserAndFormattersSensor, HardwareIdAndVersions)
{
    // The second flag alone separates model 13 from model 4. It leaves model 5 as it is, so the
    // flag is no general offset to the number.
    EXPECT_EQ(getSensorModelType(hwid(4, 0, false, true, 0)), 13);
    EXPECT_EQ(getSensorModelType(hwid(4, 0, false, false, 0)), 4);
    EXPECT_EQ(getSensorModelType(hwid(5, 0, false, true, 0)), 5);
    EXPECT_EQ(getSensorModelType(0xF0000000u | hwid(0xFF, 63, true, false, 63)), 0xFF);

    std::uint32_t bom = 0, revision = 0, raw = 0, model = 0;
    bool fcc = false, rcs = false;
    EXPECT_TRUE(unpackSensorHwInfo(0xF0000000u | hwid(4, 49, true, true, 37), &bom, &revision, &raw, &model, &fcc,
                                   &rcs));
    EXPECT_EQ(bom, 37u);
    EXPECT_EQ(revision, 49u);
    EXPECT_EQ(raw, 4u);
    EXPECT_EQ(model, 13u);
    EXPECT_TRUE(fcc);
    EXPECT_TRUE(rcs);
    // Every output is optional, and a caller that wants only some of the values may pass null for
    // the rest.
    EXPECT_TRUE(unpackSensorHwInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

    // The same revision means different things for different models: 48 is version 2.1 for model 2
    // but has no version for model 5. Unlisted pairs give "n.a.".
    const std::tuple<std::uint32_t, std::uint32_t, const char *> versions[] = {
        {2, 48, "2.1"}, {2, 49, "2.2"}, {37, 48, "2.1"}, {5, 1, "1.0"}, {39, 1, "1.0"}, {20, 1, "1.1"},
        {8, 1, "1.1"},  {31, 1, "1.1"}, {2, 1, "n.a."},  {5, 48, "n.a."}, {40, 1, "n.a."}, {0, 1, "n.a."},
    };
    for (const auto &[m, r, text] : versions) {
        EXPECT_EQ(formatSensorHwVersion(m, r), text) << m << " " << r;
    }

    // The unit number 1234 fills the low 17 bits only to make the serial look real. The models
    // used are 2 and above, which puts the value at 0x1000000 or higher, where the long form
    // begins.
    const auto longSerial = [](std::uint32_t model, std::uint32_t revision) {
        return (model << 23) | (revision << 17) | 1234u;
    };
    // The columns are model, serial number, fallback code and expected code. The code holds the
    // major version in its upper half and the minor one in its lower half, so 0x20001 corresponds
    // to the text 2.1 and 0x10000 to 1.0. The fallback 7 appears in no result, which shows that a
    // long serial is decided by its own revision.
    const std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t> codes[] = {
        {2, 0x123456, 1, 0x20001},         {2, 0x123456, 0x20002, 0x20002},    {2, 0, 0, 0},
        {2, longSerial(2, 48), 7, 0x20001}, {2, longSerial(2, 49), 7, 0x20002}, {2, longSerial(2, 1), 7, 0},
        {5, longSerial(5, 1), 7, 0x10000},  {21, longSerial(21, 1), 7, 0x10001}, {21, longSerial(21, 2), 7, 0},
        {40, longSerial(40, 1), 7, 0},
    };
    for (const auto &[m, serial, fallback, expected] : codes) {
        EXPECT_EQ(getSensorHwVersionCode(m, serial, fallback), expected) << m << " " << serial;
    }
}

TEST(ParserAndFormattersSensor, ControllerModel)
{
    // The type alone does not settle the name: type 1 is K410A-PNS with revision 0, K410A-PX1 with
    // 0x02010001 and UNK with 0x02000002.
    const std::tuple<std::uint32_t, std::uint32_t, const char *> names[] = {
        {0, 0x12345678, "ULVAR-K22"}, {1, 0, "K410A-PNS"},          {1, 0x02010001, "K410A-PX1"},
        {1, 0x02000002, "UNK"},       {6, 0, "UNK"},                {6, 0x02000001, "K410B-P"},
        {7, 0x02010000, "K410B-C"},   {2, 0, "UNK"},                {2, 0x02010001, "K410A-C"},
        {11, 7, "K480A"},             {12, 0, "UNK"},               {10, 0x02010000, "K430B-X1"},
    };
    for (const auto &[type, revision, text] : names) {
        EXPECT_EQ(formatControllerModel(type, revision, 0xFFFFFFFF), text) << type << " " << revision;
    }
    // Parsing returns only the type, and the revision that took part in the name is lost. "K430B"
    // is accepted without a suffix, but "K410A" below is not.
    const std::pair<const char *, std::int32_t> types[] = {
        {"K410B-C", 7}, {"K410A-FX1", 3}, {"ULVAR-K22", 0}, {"K480A", 11}, {"K430B", 10}};
    for (const auto &[text, expected] : types) {
        std::int32_t type = -1;
        EXPECT_TRUE(parseControllerModel(text, &type)) << text;
        EXPECT_EQ(type, expected) << text;
    }
    std::int32_t type = -1;
    EXPECT_FALSE(parseControllerModel("", &type));
    EXPECT_FALSE(parseControllerModel("K410A", &type));
    EXPECT_FALSE(parseControllerModel("k410b-c", &type));
    // The explicit length keeps the NUL and the K after it in the string. A comparison that
    // stopped at the NUL would wrongly accept this as "K480A".
    EXPECT_FALSE(parseControllerModel(std::string("K480A\0K", 7), &type));
    EXPECT_EQ(type, -1);
}

// ---- Serial numbers -----------------------------------------------------------------------------------------

std::uint32_t shortSerial(char a, char b, std::uint32_t number)
{
    // The number takes the low ten bits, the second character the seven above them and the first
    // the next seven. With 7-bit characters the result stays below 0x1000000, the border to the
    // long form.
    return (static_cast<std::uint32_t>(a) << 17) | (static_cast<std::uint32_t>(b) << 10) | number;
}

TEST(ParserAndFormattersSerial, EdgeCases)
{
    inBothLocales([] {
        // This is the smallest long value. Shifted right by 17 it leaves 0x80, printed as four hex
        // digits, and the unit number 0 is padded to five.
        EXPECT_EQ(formatSerialNumber(16777216u), "0080-00000");
        EXPECT_EQ(formatSerialNumber(16777215u), std::string("\x7f\x7f:23"));
        EXPECT_EQ(formatSerialNumber(shortSerial('A', 'B', 123)), "AB123");
        EXPECT_EQ(formatSerialNumber((0x0ABCu << 17) | 131071u), "0ABC-131071");
        EXPECT_EQ(formatSerialNumber(0xFFFFFFFFu), "7FFF-131071");
        EXPECT_EQ(formatSerialNumber(0), "");

        EXPECT_EQ(parseSerialNumber("0ABC-00042", true), (2748u << 17) | 42u);
        EXPECT_EQ(parseSerialNumber("0ABC-131071", true), (2748u << 17) | 131071u);
        EXPECT_EQ(parseSerialNumber("0ABC-9999999", true), (2748u << 17) | (999999u & 0x1FFFF));
        // Each part is read up to its first unsuitable character: "0A" gives 10 and "12" gives 12.
        // The dash must still be at index 4.
        EXPECT_EQ(parseSerialNumber("0A?C-12x", true), (10u << 17) | 12u);
        EXPECT_EQ(parseSerialNumber("12345", true), 12345u);
        EXPECT_EQ(parseSerialNumber("00000", true), 0u);
        EXPECT_EQ(parseSerialNumber("-1234", true), 0u);
        EXPECT_EQ(parseSerialNumber("1234", true), 0u);
        EXPECT_EQ(parseSerialNumber("123456", true), 0u);
        // The long flag selects the reading, not the look of the text: this short serial is
        // refused here and accepted below with the flag off.
        EXPECT_EQ(parseSerialNumber("AB123", true), 0u);
        EXPECT_EQ(parseSerialNumber("AB12", true), 0u);
        EXPECT_EQ(parseSerialNumber("AB123", false), shortSerial('A', 'B', 123));
        EXPECT_EQ(parseSerialNumber("AB123XYZ", false), shortSerial('A', 'B', 123));
        EXPECT_EQ(parseSerialNumber("AB12", false), 0u);
        EXPECT_EQ(parseSerialNumber(nullptr, false), 0u);
        EXPECT_EQ(parseShortSerialNumber(""), 0u);

        // Letters have no numeric value of their own, so both count as 9 and the number 123
        // follows. The digits '1' and '2' in the next case keep their values.
        EXPECT_EQ(getSerialNumberValue(shortSerial('A', 'B', 123)), 99123u);
        EXPECT_EQ(getSerialNumberValue(shortSerial('1', '2', 7)), 12007u);
        EXPECT_EQ(getSerialNumberValue(0x7654321u), 0x7654321u & 0x1FFFF);

        // Starting both at 9 shows that the failing call resets them to 0 and does not leave them
        // as they were.
        std::uint32_t model = 9, revision = 9;
        EXPECT_FALSE(getSerialModelAndRevision(shortSerial('A', 'B', 123), &model, &revision));
        EXPECT_EQ(model, 0u);
        EXPECT_EQ(revision, 0u);
        EXPECT_TRUE(getSerialModelAndRevision((21u << 23) | (1u << 17) | 5u, &model, &revision));
        EXPECT_EQ(model, 21u);
        EXPECT_EQ(revision, 1u);

        const std::uint32_t sensorHwid = hwid(21, 1, true, true, 5);
        // In the long form, model and revision come from the hardware id and the given number is
        // cut to 17 bits, 0x3ABCD becoming 0x1ABCD. With the flag off the number passes through
        // whole.
        EXPECT_EQ(composeSerialNumber(0x3ABCDu, sensorHwid, true), (21u << 23) | (1u << 17) | (0x3ABCDu & 0x1FFFF));
        EXPECT_EQ(composeSerialNumber(0x3ABCDu, sensorHwid, false), 0x3ABCDu);
    });

    char buffer[24];
    std::memset(buffer, 'x', sizeof buffer);
    formatSerialNumber(shortSerial('A', 'B', 1), buffer);
    EXPECT_STREQ(buffer, "AB001");
    // The bytes after the text up to index 19 are cleared too, so the call without a size needs a
    // buffer of 20 bytes, and it must not touch the one after them.
    EXPECT_EQ(std::string(buffer + 5, buffer + 20), std::string(15, '\0'));
    EXPECT_EQ(buffer[20], 'x');
    // A short buffer gets a cut, terminated text.
    char small[5];
    // The full text has ten characters. Five bytes leave room for four of them and the NUL.
    formatSerialNumber(16777216u, small, sizeof small);
    EXPECT_STREQ(small, "0080");
}

// Independent model of the serial-number texts.
std::string modelFormatSerial(std::uint32_t v)
{
    // The head has 15 bits, so its first hex digit is never above 7. The unit number is padded to
    // five digits but may have six, 131071 being the largest.
    if (v >= 0x1000000u) {
        static const char digits[] = "0123456789ABCDEF";
        std::string text;
        const std::uint32_t head = v >> 17;
        for (int shift = 12; shift >= 0; shift -= 4) {
            text += digits[(head >> shift) & 0xF];
        }
        std::string unit = std::to_string(v & 0x1FFFF);
        return text + "-" + std::string(unit.size() < 5 ? 5 - unit.size() : 0, '0') + unit;
    }
    std::string text;
    text += static_cast<char>((v >> 17) & 0x7F);
    text += static_cast<char>((v >> 10) & 0x7F);
    const std::uint32_t n = v & 0x3FF;
    // The number can reach 1023, and its hundreds are not reduced modulo 10, so values from 1000
    // on begin with the character after '9'.
    text += static_cast<char>('0' + n / 100);
    text += static_cast<char>('0' + n / 10 % 10);
    text += static_cast<char>('0' + n % 10);
    return text.substr(0, std::strlen(text.c_str()));
}

// Expected result for any text, including malformed ones. The short form uses the first five
// characters without checking that the last three are digits. The long form splits at a dash at
// index 4, and without one takes a five-character decimal number above zero.
std::uint32_t modelParseSerial(const std::string &text, bool longForm)
{
    const auto u = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])); };
    if (!longForm) {
        if (text.size() < 5) {
            return 0;
        }
        return (u(0) << 17) | (u(1) << 10) | (100 * (u(2) - 48) + 10 * (u(3) - 48) + (u(4) - 48));
    }
    if (text.size() >= 5 && text[4] == '-') {
        std::size_t hexLength = 0;
        while (hexLength < 4 && std::isxdigit(static_cast<unsigned char>(text[hexLength]))) {
            ++hexLength;
        }
        // The digits are counted first because stoul throws when it finds none; an empty part
        // counts as 0. Counting also keeps it from taking a sign or a blank that the loops refuse.
        const std::uint32_t h = hexLength ? std::stoul(text.substr(0, hexLength), nullptr, 16) : 0;
        std::size_t decLength = 0;
        while (decLength < 6 && 5 + decLength < text.size() &&
               std::isdigit(static_cast<unsigned char>(text[5 + decLength]))) {
            ++decLength;
        }
        const std::uint32_t n = decLength ? std::stoul(text.substr(5, decLength)) : 0;
        return (n & 0x1FFFF) | (h << 17);
    }
    const int v = std::atoi(text.c_str());
    return text.size() == 5 && v > 0 ? static_cast<std::uint32_t>(v) : 0;
}

// Mixes the full range with draws confined to the short and the long form, so that both branches
// of the formatter are met in quantity.
std::uint32_t randomSerialValue(std::mt19937 &random)
{
    switch (random() % 3) {
    case 0:
        return static_cast<std::uint32_t>(random());
    case 1:
        return static_cast<std::uint32_t>(random()) & 0xFFFFFF;
    default:
        return 0x1000000u + static_cast<std::uint32_t>(random()) % 0x7F000000u;
    }
}

// The alphabet starts with the ten digits, which is why an index modulo 10 gives a purely numeric
// text. The other letters and signs probe where reading stops.
std::string randomSerialText(std::mt19937 &random)
{
    static const std::string alphabet = "0123456789abcdefABCDEFgxz- +.";
    std::string text;
    const int kind = random() % 3;
    const std::size_t length = random() % 12;
    for (std::size_t i = 0; i < length; ++i) {
        text += kind == 0 ? alphabet[random() % 10] : alphabet[random() % alphabet.size()];
    }
    if (kind == 2 && text.size() >= 5) {
        text[4] = '-';
    }
    return text;
}

TEST(ParserAndFormattersSerial, AgreesWithModelAndRoundTrips)
{
    inBothLocales([] {
        std::mt19937 random(20261212);
        for (int i = 0; i < kRandomRounds; ++i) {
            const std::uint32_t v = randomSerialValue(random);
            const std::string text = formatSerialNumber(v);
            ASSERT_EQ(text, modelFormatSerial(v)) << v;
            const bool longForm = v >= 0x1000000u;
            // Values whose characters include a NUL are formatted and compared but not read back,
            // as their text ends before the number.
            if (longForm || (((v >> 17) & 0x7F) != 0 && ((v >> 10) & 0x7F) != 0 && (v & 0x3FF) <= 1023 &&
                             (v >> 24) == 0)) {
                ASSERT_EQ(parseSerialNumber(text.c_str(), longForm), v) << text;
            }
            const std::string typed = randomSerialText(random);
            for (bool flag : {false, true}) {
                ASSERT_EQ(parseSerialNumber(typed.c_str(), flag), modelParseSerial(typed, flag))
                    << "'" << typed << "' " << flag;
            }
            // The model text is rebuilt with characters above '9' replaced by '9' before atoi
            // reads it, so "AB123" is expected to count as 99123.
            if (!longForm) {
                std::string five = modelFormatSerial(v);
                for (std::size_t k = 0; k < 2 && k < five.size(); ++k) {
                    if (five[k] > '9') {
                        five[k] = '9';
                    }
                }
                ASSERT_EQ(getSerialNumberValue(v), static_cast<std::uint32_t>(std::atoi(five.c_str()))) << v;
            }
        }
    });
}

// ---- Versions -----------------------------------------------------------------------------------------------

TEST(ParserAndFormattersVersion, EdgeCases)
{
    inBothLocales([] {
        // Three-part versions use 8, 8 and 16 bits: 1 * 16777216 + 2 * 65536 + 3 = 16908291.
        // Two-part ones use 16 bits each, so 3.20 is 3 * 65536 + 20.
        EXPECT_EQ(formatVersion(16908291u, true), "1.2.3");
        EXPECT_EQ(formatVersion(196628u, false), "3.20");
        EXPECT_EQ(formatVersion(0, true), "n.a.");
        EXPECT_EQ(formatVersion(0, false), "n.a.");
        EXPECT_EQ(formatVersion(0xFFFFFFFFu, true), "255.255.65535");
        EXPECT_EQ(formatVersion(0xFFFFFFFFu, false), "65535.65535");
        EXPECT_EQ(parseVersion("1.2.3", true), 16908291u);
        EXPECT_EQ(parseVersion("n.a.", true), 0u);
        EXPECT_EQ(parseVersion("", false), 0u);
        // A part too large for its field is cut and not refused: 300 keeps its low byte, 44.
        EXPECT_EQ(parseVersion("1.300.7", true), (1u << 24) | (44u << 16) | 7u);
        EXPECT_EQ(parseVersion("1.2.3 beta", true), 16908291u);
        EXPECT_EQ(parseVersion(" 3. 20", false), 196628u);
        EXPECT_EQ(parseVersion("1.2", true), 0u);
        EXPECT_EQ(parseVersion("1,2,3", true), 0u);
        // Numbers beyond 32 bits are read without overflow.
        EXPECT_EQ(parseVersion("99999999999999999999.1.1", true), 0xFF010001u);
        EXPECT_EQ(parseVersion("1.99999999999999999999", false), 0x1FFFFu);

        ScopedRevision below(false);
        // The upper half 261 is 256 + 5. Below the revision it is printed whole, and from it on
        // the first arguments 2 and 9 keep only the low byte, 5, while 0 and 3 still print 261.
        EXPECT_EQ(formatSensorFirmwareVersion(2, (261u << 16) | 7u), "261.7");
        EXPECT_EQ(formatSensorFirmwareVersion(0, (261u << 16) | 7u), "261.7");
        EXPECT_EQ(formatSensorFirmwareVersion(2, 0), "n.a.");
        // Takes over from the override above while that one still exists. Both end with the
        // lambda, the later one first.
        ScopedRevision from28(true);
        EXPECT_EQ(formatSensorFirmwareVersion(2, (261u << 16) | 7u), "5.7");
        EXPECT_EQ(formatSensorFirmwareVersion(9, (261u << 16) | 7u), "5.7");
        EXPECT_EQ(formatSensorFirmwareVersion(0, (261u << 16) | 7u), "261.7");
        EXPECT_EQ(formatSensorFirmwareVersion(3, (261u << 16) | 7u), "261.7");
    });
}

// Texts near the shape `parts` numbers joined by the first separator: parts missing or extra, other separators,
// blanks, signs, long numbers and trailing rubbish.
std::string randomNumberText(std::mt19937 &random, const std::string &digits, const std::string &separators,
                             int parts, int maxDigits = 9)
{
    std::string text;
    // Yields one part fewer than asked, the right number, or one more.
    const int count = parts - 1 + static_cast<int>(random() % 3);
    for (int p = 0; p < count; ++p) {
        if (p > 0) {
            text += random() % 8 ? separators[0] : separators[random() % separators.size()];
        }
        switch (random() % 16) {
        case 0:
            text += ' ';
            break;
        case 1:
            text += '-';
            break;
        case 2:
            text += '+';
            break;
        default:
            break;
        }
        // One part in twenty is left empty, and the others mostly have up to three digits. The
        // default limit of nine keeps a decimal number at 999999999 or less, which fits an int, so
        // the sscanf calls that serve as reference don't overflow.
        const int length = random() % 20 == 0 ? 0 : 1 + random() % (random() % 8 ? 3 : maxDigits);
        for (int k = 0; k < length; ++k) {
            text += digits[random() % digits.size()];
        }
    }
    if (random() % 4 == 0) {
        text += "x9";
    }
    return text;
}

TEST(ParserAndFormattersVersion, AgreesWithModelAndRoundTrips)
{
    inBothLocales([] {
        std::mt19937 random(7);
        for (int i = 0; i < kRandomRounds; ++i) {
            // The random shift spreads the values over all bit lengths, so small versions and 0
            // come up as well as large ones.
            const auto v = static_cast<std::uint32_t>(random() >> (random() % 32));
            for (bool three : {true, false}) {
                const std::string model =
                    v == 0 ? "n.a."
                    : three ? std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." +
                                  std::to_string(v & 0xFFFF)
                            : std::to_string(v >> 16) + "." + std::to_string(v & 0xFFFF);
                ASSERT_EQ(formatVersion(v, three), model);
                ASSERT_EQ(parseVersion(model, three), v) << model;
            }
            const std::string text = randomNumberText(random, "0123456789", "., ", 3);
            int a = 0, b = 0, c = 0;
            // All three numbers must be converted or the result is 0. Like the parser, %d skips
            // blanks before a number, takes a sign and ignores what follows the last number. A
            // negative part contributes its low bits, so -1 in the middle gives 0xFF.
            const int three = std::sscanf(text.c_str(), "%d.%d.%d", &a, &b, &c);
            const std::uint32_t expectedThree =
                three == 3 ? (static_cast<std::uint32_t>(a) << 24) | ((static_cast<std::uint32_t>(b) & 0xFF) << 16) |
                                 (static_cast<std::uint32_t>(c) & 0xFFFF)
                           : 0;
            ASSERT_EQ(parseVersion(text, true), expectedThree) << "'" << text << "'";
            const int two = std::sscanf(text.c_str(), "%d.%d", &a, &b);
            const std::uint32_t expectedTwo =
                two == 2 ? (static_cast<std::uint32_t>(a) << 16) | (static_cast<std::uint32_t>(b) & 0xFFFF) : 0;
            ASSERT_EQ(parseVersion(text, false), expectedTwo) << "'" << text << "'";
        }
    });
}

// ---- Addresses ----------------------------------------------------------------------------------------------

TEST(ParserAndFormattersAddress, EdgeCases)
{
    inBothLocales([] {
        std::uint32_t address = 99;
        // A refused address is not left alone: the 99 from before becomes 0.
        EXPECT_FALSE(parseIpAddress("192.168.0.256", &address));
        EXPECT_EQ(address, 0u);
        EXPECT_TRUE(parseIpAddress("10.0.0.1", &address));
        EXPECT_EQ(address, 167772161u);
        // Blanks before a number and anything after the fourth number are accepted, so the prefix
        // length is ignored and not checked.
        EXPECT_TRUE(parseIpAddress(" 10. 0.0.1/24", &address));
        EXPECT_EQ(address, 167772161u);
        EXPECT_FALSE(parseIpAddress("10.0.0", &address));
        EXPECT_FALSE(parseIpAddress("10.0.-1.0", &address));
        // This number is 2^32 + 1 and would pass as 1 if it were cut to 32 bits before the range
        // check.
        EXPECT_FALSE(parseIpAddress("4294967297.0.0.1", &address));
        EXPECT_FALSE(parseIpAddress("-99999999999999999999.0.0.1", &address));
        EXPECT_FALSE(parseIpAddress("10.0.0.1", nullptr));
        EXPECT_EQ(formatIpAddress(0xC0A80001u), "192.168.0.1");
        EXPECT_EQ(formatIpAddress(0xFFFFFFFFu), "255.255.255.255");

        std::uint32_t high = 9, low = 9;
        // The first two octets form the high word, 0x001A = 26, and the other four the low word,
        // 0x2B3C4D5E = 725372254.
        EXPECT_TRUE(parseMacAddress("00:1a:2b:3c:4d:5e", &high, &low));
        EXPECT_EQ(high, 26u);
        EXPECT_EQ(low, 725372254u);
        EXPECT_EQ(formatMacAddress(26, 725372254u), "00:1a:2b:3c:4d:5e");
        // Single digits, either letter case and a 0x prefix are accepted on input, while the
        // formatter always writes two lower-case digits.
        EXPECT_TRUE(parseMacAddress("0xA:B:c:D:e:0F", &high, &low));
        EXPECT_EQ(high, 0x0A0Bu);
        EXPECT_EQ(low, 0x0C0D0E0Fu);
        EXPECT_FALSE(parseMacAddress("00:1a:2b:3c:4d:100", &high, &low));
        EXPECT_EQ(high, 0u);
        EXPECT_EQ(low, 0u);
        EXPECT_FALSE(parseMacAddress("00-1a-2b-3c-4d-5e", &high, &low));
        EXPECT_FALSE(parseMacAddress("00:1a:2b:3c:4d", &high, &low));
        // Numbers beyond 32 bits stay out of range, whatever their sign.
        EXPECT_FALSE(parseMacAddress("00:1a:2b:3c:4d:100000001", &high, &low));
        // The low 32 bits of this negative number are 1, so only a range check made before
        // narrowing can refuse it.
        EXPECT_FALSE(parseMacAddress("00:1a:2b:3c:4d:-1FFFFFFFF", &high, &low));

        // 74565 is 0x12345, and only its low 16 bits are printed.
        EXPECT_EQ(formatHex16(74565), "0x2345");
        EXPECT_EQ(formatHex16(0xABCD), "0xabcd");
        EXPECT_EQ(formatHex32(0xDEADBEEFu), "0xdeadbeef");
        EXPECT_EQ(formatHex32(1), "0x00000001");
    });
}

TEST(ParserAndFormattersAddress, IpAgreesWithModelAndRoundTrips)
{
    inBothLocales([] {
        std::mt19937 random(11);
        for (int i = 0; i < kRandomRounds; ++i) {
            const auto v = static_cast<std::uint32_t>(random());
            const std::string text = formatIpAddress(v);
            ASSERT_EQ(text, std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." +
                                std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF));
            std::uint32_t parsed = 0;
            ASSERT_TRUE(parseIpAddress(text, &parsed));
            ASSERT_EQ(parsed, v);

            // Half of the texts use an alphabet of 0, 1, 2 and 5, which makes numbers up to 255
            // more frequent and gives more valid addresses.
            const std::string typed = randomNumberText(random, random() % 2 ? "0123456789" : "0120125", ".:", 4);
            int p[4] = {};
            const bool valid = std::sscanf(typed.c_str(), "%d.%d.%d.%d", &p[0], &p[1], &p[2], &p[3]) == 4 &&
                               std::all_of(p, p + 4, [](int x) { return x >= 0 && x <= 255; });
            std::uint32_t address = 77;
            ASSERT_EQ(parseIpAddress(typed, &address), valid) << "'" << typed << "'";
            // The first octet is made unsigned before its shift, since a value from 128 on would
            // not fit an int at bit 24. A refused text must store 0 in place of the 77.
            const std::uint32_t expected =
                valid ? (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3] : 0;
            ASSERT_EQ(address, expected) << "'" << typed << "'";
        }
    });
}

// Both digits are masked, so a caller may pass a wider value and gets its lowest byte: 0x001A
// gives "1a".
std::string hexByte(unsigned value)
{
    static const char digits[] = "0123456789abcdef";
    return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

TEST(ParserAndFormattersAddress, MacAgreesWithModelAndRoundTrips)
{
    inBothLocales([] {
        std::mt19937 random(13);
        for (int i = 0; i < kRandomRounds; ++i) {
            const auto high = static_cast<std::uint16_t>(random());
            const auto low = static_cast<std::uint32_t>(random());
            const std::string text = formatMacAddress(high, low);
            ASSERT_EQ(text, hexByte(high >> 8) + ":" + hexByte(high) + ":" + hexByte(low >> 24) + ":" +
                                hexByte(low >> 16) + ":" + hexByte(low >> 8) + ":" + hexByte(low));
            std::uint32_t h = 0, l = 0;
            ASSERT_TRUE(parseMacAddress(text, &h, &l));
            ASSERT_EQ(h, high);
            ASSERT_EQ(l, low);

            // Eight hex digits fill 32 bits, so this limit is lower than the default of nine.
            std::string typed = randomNumberText(random, "0123456789abcdefABCDEF0", ":.", 6, 8);
            // A third of the texts get a prefixed start, since random digits alone would never
            // produce the 0x that %x accepts.
            if (random() % 3 == 0) {
                typed.insert(0, "0x1");
            }
            unsigned o[6] = {};
            const bool valid = std::sscanf(typed.c_str(), "%x:%x:%x:%x:%x:%x", &o[0], &o[1], &o[2], &o[3], &o[4],
                                           &o[5]) == 6 &&
                               std::all_of(o, o + 6, [](unsigned x) { return x <= 255; });
            std::uint32_t ph = 5, pl = 5;
            ASSERT_EQ(parseMacAddress(typed, &ph, &pl), valid) << "'" << typed << "'";
            // On failure both words must be 0, not the 5 they started with and not the octets read
            // so far.
            ASSERT_EQ(ph, valid ? (o[0] << 8) | o[1] : 0u) << "'" << typed << "'";
            ASSERT_EQ(pl, valid ? (o[2] << 24) | (o[3] << 16) | (o[4] << 8) | o[5] : 0u) << "'" << typed << "'";
        }
    });
}

// ---- CIP safety identifiers ---------------------------------------------------------------------------------

TEST(ParserAndFormattersScid, EdgeCases)
{
    inBothLocales([] {
        EXPECT_EQ(formatScidId(0x1234ABCDu), "1234_ABCD");
        EXPECT_EQ(formatScidId(0), "0000_0000");
        EXPECT_EQ(formatScidDate(0), "01-01-1972");
        // Day 0 is 1 January 1972. After 31 days of January and 28 of February, day 59 is the leap
        // day.
        EXPECT_EQ(formatScidDate(59), "29-02-1972");
        EXPECT_EQ(formatScidDate(65535), "06-06-2151");
        EXPECT_EQ(formatScidTime(3723004u), "01:02:03.004");
        EXPECT_EQ(formatScidTime(0), "00:00:00.000");
        // The text is cut to twelve characters. Three-digit hours therefore cost the last digit of
        // the milliseconds, and four-digit hours, as in the next case, cost two.
        EXPECT_EQ(formatScidTime(360000000u), "100:00:00.00");
        EXPECT_EQ(formatScidTime(0xFFFFFFFFu), "1193:02:47.2");

        const std::uint8_t controllerBytes[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
        EXPECT_EQ(formatSnn(controllerBytes), "9abc_1234_5678");
        std::uint8_t bytes[6] = {};
        EXPECT_TRUE(parseSnn("9ABC_1234_5678", bytes));
        // Parsing stores each number with its least significant byte first: 0x12345678 as 78 56 34
        // 12, then 0x9ABC as BC 9A. The formatter above takes the opposite byte order, so its
        // input and this output are not interchangeable.
        EXPECT_EQ(std::vector<int>(bytes, bytes + 6), (std::vector<int>{0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A}));
        EXPECT_FALSE(parseSnn("9abc_1234", bytes));
        // Even a refused text changes the output. The groups that were read are stored and the
        // missing third one counts as 0, so a caller must check the result before using the bytes.
        EXPECT_EQ(std::vector<int>(bytes, bytes + 6), (std::vector<int>{0, 0, 0x34, 0x12, 0xBC, 0x9A}));
        EXPECT_FALSE(parseSnn("", bytes));
        EXPECT_EQ(std::vector<int>(bytes, bytes + 6), (std::vector<int>(6, 0)));
        EXPECT_FALSE(parseSnn("1_2_3", nullptr));
        EXPECT_EQ(formatSnn(nullptr), "");
    });
}

// The bytes as the device operations send them: the 32-bit number, then the 16-bit number, each most
// significant byte first.
std::vector<int> wireOrder(const std::uint8_t *bytes)
{
    // Reverses the two numbers separately, so 78 56 34 12 BC 9A becomes 12 34 56 78 9A BC, the
    // order that formatSnn expects.
    return {bytes[3], bytes[2], bytes[1], bytes[0], bytes[5], bytes[4]};
}

TEST(ParserAndFormattersScid, AgreesWithModelAndRoundTrips)
{
    inBothLocales([] {
        std::mt19937 random(17);
        static const char upper[] = "0123456789ABCDEF";
        for (int i = 0; i < kRandomRounds; ++i) {
            const auto id = static_cast<std::uint32_t>(random());
            std::string idText;
            for (int shift = 28; shift >= 0; shift -= 4) {
                idText += upper[(id >> shift) & 0xF];
                if (shift == 16) {
                    idText += '_';
                }
            }
            ASSERT_EQ(formatScidId(id), idText);

            const auto days = static_cast<std::uint16_t>(random());
            // From 1970 to 1972 there are 2 * 365 = 730 days. The cast comes before the
            // multiplication because the latest date is 5725296000 seconds, which is more than 32
            // bits hold.
            const std::time_t seconds = (static_cast<std::time_t>(days) + 730) * 86400;
            std::tm tm{};
            ASSERT_NE(gmtime_r(&seconds, &tm), nullptr);
            char date[32];
            std::snprintf(date, sizeof date, "%02d-%02d-%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
            ASSERT_EQ(formatScidDate(days), date) << days;

            const auto ms = static_cast<std::uint32_t>(random() >> (random() % 32));
            const auto pad = [](std::uint32_t value, std::size_t width) {
                std::string s = std::to_string(value);
                return std::string(s.size() < width ? width - s.size() : 0, '0') + s;
            };
            // The padding never shortens a number, so the hours may take more than two places, and
            // the cut to twelve characters then falls on the milliseconds.
            const std::string time = (pad(ms / 3600000, 2) + ":" + pad(ms / 60000 % 60, 2) + ":" +
                                      pad(ms / 1000 % 60, 2) + "." + pad(ms % 1000, 3))
                                         .substr(0, 12);
            ASSERT_EQ(formatScidTime(ms), time) << ms;

            std::uint8_t controller[6];
            for (std::uint8_t &b : controller) {
                b = static_cast<std::uint8_t>(random());
            }
            const std::string snn = formatSnn(controller);
            ASSERT_EQ(snn, hexByte(controller[4]) + hexByte(controller[5]) + "_" + hexByte(controller[0]) +
                               hexByte(controller[1]) + "_" + hexByte(controller[2]) + hexByte(controller[3]));
            std::uint8_t parsed[6] = {};
            ASSERT_TRUE(parseSnn(snn, parsed));
            // Compares through wireOrder, as the parser's bytes run the other way from those that
            // were formatted.
            ASSERT_EQ(wireOrder(parsed), std::vector<int>(controller, controller + 6)) << snn;

            const std::string typed = randomNumberText(random, "0123456789abcdefABCDEF", "_-", 3);
            unsigned g[3] = {};
            // The width limits each group to four characters, so a longer group fails at the next
            // underscore. At the end of an empty text sscanf returns -1, which is why the loop
            // below starts from at least 0.
            const int read = std::sscanf(typed.c_str(), "%04x_%04x_%04x", &g[0], &g[1], &g[2]);
            for (int k = std::max(read, 0); k < 3; ++k) {
                g[k] = 0;
            }
            // The second group is the upper half of the 32-bit number and the third the lower
            // half. The first group is the separate 16-bit number at the end.
            const std::uint32_t number = g[1] * 65536u + g[2];
            const std::vector<int> expected = {static_cast<int>(number & 0xFF), static_cast<int>((number >> 8) & 0xFF),
                                               static_cast<int>((number >> 16) & 0xFF), static_cast<int>(number >> 24),
                                               static_cast<int>(g[0] & 0xFF), static_cast<int>((g[0] >> 8) & 0xFF)};
            std::uint8_t bytes[6];
            // With this filling, the comparison also shows that all six bytes are written when the
            // text is refused.
            std::memset(bytes, 0xEE, sizeof bytes);
            ASSERT_EQ(parseSnn(typed, bytes), read == 3) << "'" << typed << "'";
            ASSERT_EQ(std::vector<int>(bytes, bytes + 6), expected) << "'" << typed << "'";
        }
    });
}

// ---- Other number texts -------------------------------------------------------------------------------------

TEST(ParserAndFormattersOther, TemperatureStackAndTexts)
{
    {
        ScopedRevision from28(true);
        // From the revision on, the top bit is a sign and the rest a magnitude in thousandths,
        // giving -3.0. Below it the same bits are one unsigned number, 2147486648 thousandths.
        EXPECT_DOUBLE_EQ(convertTemperature(0x80000000u | 3000u), -3.0);
        EXPECT_DOUBLE_EQ(convertTemperature(25500u), 25.5);
    }
    {
        ScopedRevision below(false);
        EXPECT_DOUBLE_EQ(convertTemperature(0x80000000u | 3000u), 2147486.648);
    }
    {
        // The comma locale of these tests is really in force for the program's streams.
        ScopedLocale comma(true);
        // A stream takes the global locale when it is constructed, so it must be created after the
        // switch.
        std::ostringstream stream;
        stream << 1234.5;
        EXPECT_EQ(stream.str(), "1.234,5");
    }
    inBothLocales([] {
        // The code is normally four characters with the highest byte first, ending at a zero byte.
        // This value is an exception and gives a fixed text that differs from its own letters.
        EXPECT_EQ(formatFieldbusStack(0x50524F46u), "PNS1");
        EXPECT_EQ(formatFieldbusStack(0x45544331u), "ETC1");
        EXPECT_EQ(formatFieldbusStack(0), "");
        EXPECT_EQ(formatFieldbusStack(0x41420043u), "AB");

        // The character 233 is overwritten with a NUL, so the buffer is changed as well as
        // reported. The next cases show that 128 still passes, that nothing after a NUL is looked
        // at, and that the length bounds a text without one.
        char text[] = {'a', 'b', static_cast<char>(233), 'c', '\0'};
        EXPECT_FALSE(checkAsciiText(text, 4));
        EXPECT_STREQ(text, "ab");
        char edge[] = {'a', static_cast<char>(128), '\0', static_cast<char>(200), '\0'};
        EXPECT_TRUE(checkAsciiText(edge, 5));
        char bounded[] = {'a', 'b', static_cast<char>(250)};
        EXPECT_TRUE(checkAsciiText(bounded, 2));
        EXPECT_EQ(bounded[2], static_cast<char>(250));

        // Only the letters A to Z change; a byte outside ASCII stays as it is under either locale.
        EXPECT_EQ(toLowerCase("ABC-xyz_Z09\xC4"), "abc-xyz_z09\xC4");
    });
}

TEST(ParserAndFormattersOther, PrintUserEntry)
{
    // The zero initialisation supplies the NUL after the eight copied characters.
    UserListEntry entry{};
    std::memcpy(entry.name, "operator", 8);
    entry.state = 3;
    entry.role = 1;
    {
        // The line appears when capturing at 6 and is missing at 5, so it is logged at level 6.
        // The role is right-aligned to eight places, hence two blanks before "expert" and one
        // before "service".
        Corvane::Testing::LogCapture capture(6);
        printUserEntry(entry);
        ASSERT_EQ(capture.texts().size(), 1u);
        EXPECT_EQ(capture.texts()[0], "- operator\toperative\t  expert");
    }
    {
        Corvane::Testing::LogCapture capture(5);
        printUserEntry(entry);
        EXPECT_TRUE(capture.texts().empty());
    }
    // A full 16-character name without its NUL is read no further than the field.
    std::memset(entry.name, 'n', sizeof entry.name);
    entry.state = 9;
    entry.role = 4;
    Corvane::Testing::LogCapture capture(6);
    printUserEntry(entry);
    ASSERT_EQ(capture.texts().size(), 1u);
    EXPECT_EQ(capture.texts()[0], "- nnnnnnnnnnnnnnnn\tunknown\t service");
}

TEST(ParserAndFormattersBase64, KnownTextsAndLongInputsOnOneLine)
{
    // RFC 4648, section 10.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},         {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto &[plain, encoded] : cases) {
        EXPECT_EQ(formatBase64(reinterpret_cast<const std::uint8_t *>(plain.data()), plain.size()), encoded) << plain;
    }
    // A null pointer gives an empty text even with a length other than 0.
    EXPECT_EQ(formatBase64(nullptr, 3), "");

    // Longer inputs stay on one line (a stream encoder would break it after 72 characters) and decode back.
    auto decode = [](const std::string &text) {
        const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::vector<std::uint8_t> bytes;
        std::uint32_t bits = 0;
        int count = 0;
        for (char c : text) {
            if (c == '=') {
                break;
            }
            // Each character adds six bits, and a byte is taken once eight have gathered. For
            // "Zg==" the values 25 and 32 make 1632; shifted right by the four left-over bits it
            // is 102, the letter f. Older bits may run off the top, as they have been used
            // already.
            bits = (bits << 6) | static_cast<std::uint32_t>(alphabet.find(c));
            count += 6;
            if (count >= 8) {
                count -= 8;
                bytes.push_back(static_cast<std::uint8_t>(bits >> count));
            }
        }
        return bytes;
    };
    std::mt19937 random(7);
    // 54 bytes encode to exactly 72 characters and 55 bytes to 76, so the lengths step over the
    // point where a line break might appear. They also cover all three remainders modulo 3, and
    // with them each amount of padding.
    for (std::size_t length : {1u, 2u, 3u, 16u, 54u, 55u, 56u, 57u, 100u, 301u}) {
        std::vector<std::uint8_t> bytes(length);
        for (std::uint8_t &b : bytes) {
            b = static_cast<std::uint8_t>(random());
        }
        const std::string text = formatBase64(bytes.data(), bytes.size());
        EXPECT_EQ(text.size(), 4 * ((length + 2) / 3)) << length;
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos)
            << length;
        EXPECT_EQ(decode(text), bytes) << length;
    }
}

TEST(Utf8PrefixLength, CutsBeforeASplitCharacterOnly)
{
    struct Case {
        std::string text;
        std::size_t limit;
        std::size_t expected;
    };
    // Limits and results count bytes, not characters. The three-byte text is written as two
    // literals because a hex escape takes in every hex digit after it, so a directly following b
    // would become part of the escape. In the last row not even the first character fits, and the
    // result is 0.
    const Case cases[] = {
        {"", 4, 0},
        {"abc", 4, 3},
        {"abcd", 4, 4},
        {"abcde", 4, 4},
        {"ab\xC3\xA9", 4, 4},          // a two-byte character ending at the limit stays
        {"abc\xC3\xA9", 4, 3},         // one split at the limit goes whole
        {"a\xE2\x82\xAC" "b", 3, 1},  // so does a three-byte one
        {"\xC3\xA9", 1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Corvane::utf8PrefixLength(c.text, c.limit), c.expected) << c.text << " / " << c.limit;
    }
}

} // namespace
