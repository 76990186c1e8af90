// Texts of the device enumerations and back, from one table per enumeration.
#include "ParserAndFormatters.h"

#include "ParserAndFormattersInternal.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>

namespace Corvane {

using namespace ParserAndFormattersDetail;

namespace {

// One row of a table. Rows are searched from the top and never indexed by code, so codes may have
// gaps; where a code or text is repeated, the first row wins.
struct EnumText {
    std::int32_t code;
    const char *text;
};

// Compares the whole string, so a trailing blank or an embedded NUL makes a text fail.
bool parseFrom(std::span<const EnumText> table, const std::string &text, std::int32_t *code)
{
    if (code == nullptr || text.empty()) {
        return false;
    }
    for (const EnumText &entry : table) {
        if (text == entry.text) {
            *code = entry.code;
            return true;
        }
    }
    return false;
}

// Returns the text of the first row with this code. `otherwise` must not be null, since a
// std::string is built from it.
std::string formatFrom(std::span<const EnumText> table, std::int32_t code, const char *otherwise = kNotAvailable)
{
    for (const EnumText &entry : table) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return otherwise;
}

// These codes start at 100, while restart sensitivity uses 0 to 2 for the same texts: "high" is
// 101 here and 1 there, so the two tables cannot be merged.
constexpr EnumText kAccessSensitivity[] = {{100, "very-high"}, {101, "high"}, {102, "normal"}};
constexpr EnumText kRestartSensitivity[] = {{0, "very-high"}, {1, "high"}, {2, "normal"}};
// The order runs against that of restart sensitivity: 0 is the weakest level here and "very-high"
// there.
constexpr EnumText kInterferenceRobustness[] = {{0, "normal"}, {1, "high"}, {2, "very-high"}};
constexpr EnumText kMaskingSensitivity[] = {{0, "off"}, {1, "low"}, {2, "medium"}, {3, "high"}};
constexpr EnumText kOssdPulseWidth[] = {{290, "short"}, {1580, "long"}};
constexpr EnumText kFieldRestartMode[] = {{0, "automatic"}, {1, "manual"}};
// kInputChannelFunction repeats a subset of these rows with the same codes and texts, so a change
// to a shared row has to be made in both.
constexpr EnumText kInputFunction[] = {
    {0, "not-configured"},
    {1, "stop"},
    {2, "restart"},
    {3, "muting1"},
    {4, "muting2"},
    {5, "fieldbus"},
    {6, "config"},
    {7, "acquisition_trigger"},
    {8, "commit_request"},
    {9, "combo_restart_commit_req"},
    {10, "single_channel"},
    {11, "teachin"},
    {12, "antirotation_ref_grab"},
    {13, "masking_ref_grab"},
};
// clang-format off
constexpr EnumText kInputChannelFunction[] = {
    {0, "not-configured"}, {2, "restart"}, {5, "fieldbus"}, {8, "commit_request"},
    {9, "combo_restart_commit_req"}, {11, "teachin"}, {12, "antirotation_ref_grab"}, {13, "masking_ref_grab"},
};
// clang-format on
// clang-format off
constexpr EnumText kOutputFunction[] = {
    {0, "not-configured"},   {1, "field2"},          {2, "muting_fb"},       {3, "diagnostic"},
    {4, "field1"},           {5, "fieldbus"},        {6, "field3"},          {7, "field4"},
    {8, "restart"},          {9, "cmdline"},         {10, "acquisition_trigger"}, {11, "sod_fb"},
    {12, "field_group_1"},   {13, "field_group_2"},  {14, "teachin_fb"},     {15, "warning2"},
    {16, "warning1"},        {17, "warning3"},       {18, "warning4"},       {19, "warning_group_1"},
    {20, "warning_group_2"},
};
// clang-format on
constexpr EnumText kUserProgrammingTool[] = {{0, "n.a."}, {1, "xun2"}, {2, "xun3d"}, {3, "script"}};
// The codes must agree with the SensorFamily enumeration in the header; 1 is not in use and
// formats as "n.a.".
constexpr EnumText kSensorFamily[] = {{0, "ULVAR(V1)"}, {2, "JUP"}, {3, "ULVAR(V2)"}};
// Parsing, formatting and isUserRole all read this table, so a row added here is at once accepted
// as a valid role.
constexpr EnumText kUserRole[] = {{0, "observer"}, {1, "expert"}, {2, "engineer"}, {3, "admin"}, {4, "service"}};
constexpr EnumText kUserState[] = {{0, "blank"},     {1, "inactive"},  {2, "first-access"},
                                   {3, "operative"}, {4, "suspended"}, {5, "invalid-value"}};
constexpr EnumText kUserOperationResult[] = {
    {0, "Login ok"},
    {1, "Wrong password"},
    {2, "User not operative"},
    {3, "Password not compliant"},
    {4, "Operation ok"},
    {5, "Operation reading error"},
    {6, "Login is locked"},
    {7, "Password is expired"},
    {8, "Operation timeout"},
    {9, "Internal flash unlocking timeout"},
    {10, "Operation writing error"},
    {11, "User memory is full"},
    {12, "User is not active"},
    {13, "User identification error"},
    {14, "User is not found"},
    {15, "User already exists"},
    {16, "User not auth"},
    {200, "Operation running"},
};
constexpr EnumText kRadioProfile[] = {{0, "FULL POWER"}, {1, "REDUCED POWER"}, {2, "W CHIRP"}};
constexpr EnumText kApplicationType[] = {{0, "STANDARD"}, {1, "BARRIER (ACCESS)"}};
constexpr EnumText kUsecaseType[] = {
    {0, "STANDARD"},
    {1, "CONES"},
    {2, "CORRIDORS"},
    {3, "CUBOIDS"},
    {4, "BARRIER (ACCESS)"},
    {5, "RESTART PREVENTION"},
    {6, "RESTART PREVENTION (WITH FENCES)"},
};
// Codes 15 to 18 have no row. formatExpectedSensorModelType and parseExpectedSensorModelTypeAsRead
// depend on this table too, so a new row also widens what they write and accept.
constexpr EnumText kSensorModelType[] = {
    {1, "R510A"},     {2, "R610A"},     {3, "R610A-MLR"},  {4, "R610A-W"},    {5, "R630A-W"},    {6, "R610A-WL"},
    {7, "R630A-WL"},  {8, "R620A-MS"},  {9, "R610A-WT"},   {10, "R630A-WT"},  {11, "R610A-WLT"}, {12, "R630A-WLT"},
    {13, "R610A-WR"}, {14, "R630A-WR"}, {19, "R620A-M4"},  {20, "R620A-MC4"}, {21, "R620A-MV"},  {22, "R620A-M1"},
    {23, "R620A-M2"}, {24, "R620A-M3"}, {25, "R620A-MC1"}, {26, "R620A-MC2"}, {27, "R620A-MC3"},
};
// A combined code holds one model type per byte, the first named model in the lowest byte: 0x0504
// is 4 (R610A-W) and 5 (R630A-W), and 0x080504 adds 8 for the R620A.
constexpr EnumText kExpectedModelTypeFormat[] = {
    {0, "ANY"},
    {0x0504, "R610A-W+R630A-W"},
    {0x0706, "R610A-WL+R630A-WL"},
    {0x080504, "R610A-W+R630A-W+R620A"},
};
// Several texts may stand for one code here, such as the two for 0x0504, which is why formatting
// has its own table. Model types 9 to 14 and the text "R610A-W+R630A-W+R620A" are left out; only
// parseExpectedSensorModelTypeAsRead takes those.
constexpr EnumText kExpectedModelTypeParse[] = {
    {0, "ANY"},
    {0x0504, "R610A-W+R630A-W"},
    {0x0504, "5 METERS RANGE"},
    {0x0706, "R610A-WL+R630A-WL"},
    {0x0706, "9 METERS RANGE"},
    {0x080504, "5 METERS RANGE (WITH R620A)"},
    {1, "R510A"},
    {2, "R610A"},
    {3, "R610A-MLR"},
    {4, "R610A-W"},
    {5, "R630A-W"},
    {6, "R610A-WL"},
    {7, "R630A-WL"},
    {8, "R620A-MS"},
    {19, "R620A-M4"},
    {20, "R620A-MC4"},
    {21, "R620A-MV"},
    {22, "R620A-M1"},
    {23, "R620A-M2"},
    {24, "R620A-M3"},
    {25, "R620A-MC1"},
    {26, "R620A-MC2"},
    {27, "R620A-MC3"},
};

} // namespace

// Shares its table with formatAccessSensitivity, so "high" gives 101 and 101 gives "high" again.
// The other parsers are paired with their formatters in the same way, except for the expected
// sensor model type.
bool parseAccessSensitivity(std::string text, std::int32_t *code)
{
    return parseFrom(kAccessSensitivity, text, code);
}
bool parseRestartSensitivity(std::string text, std::int32_t *code)
{
    return parseFrom(kRestartSensitivity, text, code);
}
bool parseInterferenceRobustnessLevel(std::string text, std::int32_t *code)
{
    return parseFrom(kInterferenceRobustness, text, code);
}
bool parseMaskingSensitivity(std::string text, std::int32_t *code)
{
    return parseFrom(kMaskingSensitivity, text, code);
}
bool parseOssdPulseWidth(std::string text, std::int32_t *code)
{
    return parseFrom(kOssdPulseWidth, text, code);
}
bool parseFieldRestartMode(std::string text, std::int32_t *code)
{
    return parseFrom(kFieldRestartMode, text, code);
}
bool parseInputFunction(std::string text, std::int32_t *code)
{
    return parseFrom(kInputFunction, text, code);
}
// Narrower than parseInputFunction: "muting1" is code 3 there and is refused here.
bool parseInputChannelFunction(std::string text, std::int32_t *code)
{
    return parseFrom(kInputChannelFunction, text, code);
}
// Input and output functions number some equal texts differently: "restart" is 8 as an output and
// 2 as an input.
bool parseOutputFunction(std::string text, std::int32_t *code)
{
    return parseFrom(kOutputFunction, text, code);
}
// "n.a." is a real entry of this table and parses to 0. An unlisted code also formats as "n.a.",
// so writing it out and reading it back turns it into 0.
bool parseUserProgrammingTool(std::string text, std::int32_t *code)
{
    return parseFrom(kUserProgrammingTool, text, code);
}
bool parseSensorFamily(std::string text, std::int32_t *code)
{
    return parseFrom(kSensorFamily, text, code);
}
bool parseUserRole(std::string text, std::int32_t *code)
{
    return parseFrom(kUserRole, text, code);
}
bool isUserRole(std::int32_t code)
{
    return std::any_of(std::begin(kUserRole), std::end(kUserRole),
                       [code](const EnumText &e) { return e.code == code; });
}
bool parseExpectedSensorModelType(std::string text, std::int32_t *code)
{
    return parseFrom(kExpectedModelTypeParse, text, code);
}

// Tries three sources in turn: the strict parser's table, the combined texts of the formatter, and
// then the model text of each single type. A failure in all three leaves the code untouched.
bool parseExpectedSensorModelTypeAsRead(std::string text, std::int32_t *code)
{
    if (parseExpectedSensorModelType(text, code)) {
        return true;
    }
    // Unlisted types format as "n.a.", so without this test the loop over single types would
    // accept that text as code 15, the first gap. The null test is needed again because the strict
    // parser reports a null pointer as a plain failure and the code below writes through it.
    if (code == nullptr || text.empty() || text == kNotAvailable) {
        return false;
    }
    // The text this adds to the strict parser is "R610A-W+R630A-W+R620A", giving 0x080504; the
    // other rows were already matched above.
    for (const EnumText &entry : kExpectedModelTypeFormat) {
        if (text == entry.text) {
            *code = entry.code;
            return true;
        }
    }
    // A single type's code, written by its model's text.
    for (std::int32_t single = 1; single <= 0xFF; ++single) {
        // Going through the formatter keeps the two directions in step: "R610A-WT", unknown to the
        // strict parser, is found at 9. The loop can start at 1 because 0 is "ANY" and has been
        // dealt with.
        if (formatSensorModelType(single) == text) {
            *code = single;
            return true;
        }
    }
    return false;
}

std::string formatAccessSensitivity(std::int32_t code)
{
    return formatFrom(kAccessSensitivity, code);
}
std::string formatRestartSensitivity(std::int32_t code)
{
    return formatFrom(kRestartSensitivity, code);
}
std::string formatInterferenceRobustnessLevel(std::int32_t code)
{
    return formatFrom(kInterferenceRobustness, code);
}
std::string formatMaskingSensitivity(std::int32_t code)
{
    return formatFrom(kMaskingSensitivity, code);
}
std::string formatOssdPulseWidth(std::int32_t code)
{
    return formatFrom(kOssdPulseWidth, code);
}
std::string formatFieldRestartMode(std::int32_t code)
{
    return formatFrom(kFieldRestartMode, code);
}
std::string formatInputFunction(std::int32_t code)
{
    return formatFrom(kInputFunction, code);
}
std::string formatInputChannelFunction(std::int32_t code)
{
    return formatFrom(kInputChannelFunction, code);
}
std::string formatOutputFunction(std::int32_t code)
{
    return formatFrom(kOutputFunction, code);
}
std::string formatUserProgrammingTool(std::int32_t code)
{
    return formatFrom(kUserProgrammingTool, code);
}
std::string formatSensorFamily(std::int32_t code)
{
    return formatFrom(kSensorFamily, code);
}
std::string formatUserRole(std::int32_t code)
{
    return formatFrom(kUserRole, code);
}
// Code 5 is listed and reads "invalid-value"; 6 is not listed and reads "unknown".
std::string formatUserState(std::int32_t code)
{
    return formatFrom(kUserState, code, "unknown");
}
// The codes run from 0 to 16 and then jump to 200, "Operation running"; 17 gives "Unknown".
std::string formatUserOperationResult(std::int32_t code)
{
    return formatFrom(kUserOperationResult, code, "Unknown");
}
std::string formatRadioProfile(std::int32_t code)
{
    return formatFrom(kRadioProfile, code, "UNKNOWN");
}
std::string formatApplicationType(std::int32_t code)
{
    return formatFrom(kApplicationType, code);
}
// Not interchangeable with the application type: "BARRIER (ACCESS)" is 4 here and 1 there.
std::string formatUsecaseType(std::int32_t code)
{
    return formatFrom(kUsecaseType, code);
}
std::string formatSensorModelType(std::int32_t code)
{
    return formatFrom(kSensorModelType, code);
}

// Combined codes and "ANY" are looked up first, then single models. A text need not survive the
// round trip: "5 METERS RANGE" parses to 0x0504, which is written as "R610A-W+R630A-W".
std::string formatExpectedSensorModelType(std::int32_t code)
{
    for (const EnumText &entry : kExpectedModelTypeFormat) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    // A combination without a row, such as 0x0605, matches no single model either and ends as
    // "n.a.".
    return formatSensorModelType(code);
}

std::int32_t packFieldRestartModes(std::int32_t m1, std::int32_t m2, std::int32_t m3, std::int32_t m4)
{
    // Only a mode of exactly 1 (manual) sets its bit; any other value counts as automatic. Modes
    // 1, 0, 0, 1 give 1 | 8 = 9.
    return (m1 == 1 ? 1 : 0) | (m2 == 1 ? 2 : 0) | (m3 == 1 ? 4 : 0) | (m4 == 1 ? 8 : 0);
}

// Reverses packFieldRestartModes: mask 9 gives 1, 0, 0, 1. Bits above the lowest four are ignored.
void unpackFieldRestartModes(std::int32_t mask, std::int32_t *m1, std::int32_t *m2, std::int32_t *m3, std::int32_t *m4)
{
    std::int32_t *const modes[] = {m1, m2, m3, m4};
    for (int i = 0; i < 4; ++i) {
        // A null pointer skips that field, so a caller may ask for just the modes it needs.
        if (modes[i] != nullptr) {
            *modes[i] = (mask >> i) & 1;
        }
    }
}

} // namespace Corvane
