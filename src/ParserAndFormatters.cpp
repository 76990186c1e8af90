/*
 * Converts between device codes or packed words and readable texts: enumeration names, models,
 * serial numbers, versions, addresses, CIP identifiers and temperatures. Enumerations go through
 * constant tables with parseFrom and formatFrom; other texts are mostly read by Scanner or
 * readDigits and written by printed. Parsers signal refusal with false or with 0, and many
 * formatters fall back to "n.a.". Serial numbers have a short and a long layout, told apart by the
 * value 0x1000000, and the functions that take them must agree on that limit. Two conversions also
 * depend on the shared capabilityFlags.
 */
#include "ParserAndFormatters.h"

#include "CapabilityFlags.h"
#include "Log.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>

#include "ZANIdCodes.h"

namespace Corvane {

namespace {

constexpr const char *kNotAvailable = "n.a.";

struct EnumText {
    std::int32_t code;
    const char *text;
};

// Exact, case-sensitive comparison in table order, so the first match wins. On failure *code keeps
// its old value, which lets a caller preset a default.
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

// An unknown code gives the `otherwise` text instead of an error, so a value from a newer device
// still prints.
std::string formatFrom(std::span<const EnumText> table, std::int32_t code, const char *otherwise = kNotAvailable)
{
    for (const EnumText &entry : table) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return otherwise;
}

constexpr EnumText kAccessSensitivity[] = {{100, "very-high"}, {101, "high"}, {102, "normal"}};
constexpr EnumText kRestartSensitivity[] = {{0, "very-high"}, {1, "high"}, {2, "normal"}};
// This scale runs against the restart table: code 0 is "normal" here and "very-high" there.
constexpr EnumText kInterferenceRobustness[] = {{0, "normal"}, {1, "high"}, {2, "very-high"}};
constexpr EnumText kMaskingSensitivity[] = {{0, "off"}, {1, "low"}, {2, "medium"}, {3, "high"}};
constexpr EnumText kOssdPulseWidth[] = {{290, "short"}, {1580, "long"}};
constexpr EnumText kFieldRestartMode[] = {{0, "automatic"}, {1, "manual"}};
constexpr EnumText kInputFunction[] = {
    {0, "not-configured"}, {1, "stop"},
    {2, "restart"},        {3, "muting1"},
    {4, "muting2"},        {5, "fieldbus"},
    {6, "config"},         {7, "acquisition_trigger"},
    {8, "commit_request"}, {9, "combo_restart_commit_req"},
    {10, "single_channel"}, {11, "teachin"},
    {12, "antirotation_ref_grab"}, {13, "masking_ref_grab"},
};
// A subset of kInputFunction with the same codes. Texts such as "stop" or "muting1" are refused
// for a channel, and their codes print as "n.a.".
constexpr EnumText kInputChannelFunction[] = {
    {0, "not-configured"}, {2, "restart"}, {5, "fieldbus"}, {8, "commit_request"},
    {9, "combo_restart_commit_req"}, {11, "teachin"}, {12, "antirotation_ref_grab"}, {13, "masking_ref_grab"},
};
constexpr EnumText kOutputFunction[] = {
    {0, "not-configured"},   {1, "field2"},          {2, "muting_fb"},       {3, "diagnostic"},
    {4, "field1"},           {5, "fieldbus"},        {6, "field3"},          {7, "field4"},
    {8, "restart"},          {9, "cmdline"},         {10, "acquisition_trigger"}, {11, "sod_fb"},
    {12, "field_group_1"},   {13, "field_group_2"},  {14, "teachin_fb"},     {15, "warning2"},
    {16, "warning1"},        {17, "warning3"},       {18, "warning4"},       {19, "warning_group_1"},
    {20, "warning_group_2"},
};
// Code 0 has the same text as the fallback for unknown codes, so "n.a." parses back to 0.
constexpr EnumText kUserProgrammingTool[] = {{0, "n.a."}, {1, "xun2"}, {2, "xun3d"}, {3, "script"}};
// There is no entry for code 1, which therefore prints as "n.a.".
constexpr EnumText kSensorFamily[] = {{0, "ULVAR(V1)"}, {2, "JUP"}, {3, "ULVAR(V2)"}};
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
    {0, "STANDARD"},           {1, "CONES"},
    {2, "CORRIDORS"},          {3, "CUBOIDS"},
    {4, "BARRIER (ACCESS)"},   {5, "RESTART PREVENTION"},
    {6, "RESTART PREVENTION (WITH FENCES)"},
};
// Codes 15 to 18 have no text here and print as "n.a.", although the line checks below still sort
// them into a product line.
constexpr EnumText kSensorModelType[] = {
    {1, "R510A"},      {2, "R610A"},      {3, "R610A-MLR"},  {4, "R610A-W"},    {5, "R630A-W"},
    {6, "R610A-WL"},   {7, "R630A-WL"},   {8, "R620A-MS"},   {9, "R610A-WT"},   {10, "R630A-WT"},
    {11, "R610A-WLT"}, {12, "R630A-WLT"}, {13, "R610A-WR"},  {14, "R630A-WR"},  {19, "R620A-M4"},
    {20, "R620A-MC4"}, {21, "R620A-MV"},  {22, "R620A-M1"},  {23, "R620A-M2"},  {24, "R620A-M3"},
    {25, "R620A-MC1"}, {26, "R620A-MC2"}, {27, "R620A-MC3"},
};
// Combined values hold one model code per byte: 0x0504 is 5 (R630A-W) and 4 (R610A-W), and
// 0x080504 adds 8 for the R620A.
constexpr EnumText kExpectedModelTypeFormat[] = {
    {0, "ANY"},
    {0x0504, "R610A-W+R630A-W"},
    {0x0706, "R610A-WL+R630A-WL"},
    {0x080504, "R610A-W+R630A-W+R620A"},
};
// Separate from the format table because several texts may share a code: "5 METERS RANGE" parses
// to 0x0504, which is printed as "R610A-W+R630A-W". Text is therefore not kept word for word over
// a parse and a format.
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

// The three line checks share no code, so their order in an if chain does not matter. They also
// accept codes without an entry in kSensorModelType, such as 15 and 32 here.
bool isR610Line(std::uint32_t model)
{
    switch (model) {
    case 2: case 3: case 4: case 6: case 9: case 11: case 13: case 15: case 16: case 32: case 33: case 36: case 37:
        return true;
    default:
        return false;
    }
}

bool isR630Line(std::uint32_t model)
{
    switch (model) {
    case 5: case 7: case 10: case 12: case 14: case 17: case 18: case 34: case 35: case 38: case 39:
        return true;
    default:
        return false;
    }
}

// The range reaches 31, beyond the last named model, 27.
bool isR620Line(std::uint32_t model)
{
    return model == 8 || (model >= 19 && model <= 31);
}


// Value 0 to 15, or -1 for any other character. The ranges are spelled out, so the locale has no
// influence.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Text scanning with the C library's "%d" and "%x" acceptance rules, but bounded: no read past the text and
// no overflow (a number beyond 32 bits reads as 2^32 - 1 whatever its sign, which callers reject or mask).
class Scanner {
public:
    // Keeps a view, not a copy: the text must outlive the scanner. The parsers below pass their
    // own by-value parameter, which does.
    explicit Scanner(std::string_view text) : _text(text) {}

    // Moves on only when the character matches. White space is not skipped here, so "1 .2" fails
    // at the point, while "1. 2" passes because number() skips the space.
    bool literal(char c)
    {
        if (_pos < _text.size() && _text[_pos] == c) {
            ++_pos;
            return true;
        }
        return false;
    }

    // Leading white space is skipped and not counted in `width`; a sign and a "0x" prefix are.
    bool number(unsigned base, std::size_t width, std::uint32_t &value)
    {
        while (_pos < _text.size() && isSpace(_text[_pos])) {
            ++_pos;
        }
        std::size_t end = _text.size();
        // A width of 0 means no limit. Comparing with the remaining length avoids an overflow in
        // _pos + width.
        if (width != 0 && width < end - _pos) {
            end = _pos + width;
        }
        std::size_t p = _pos;
        bool negative = false;
        if (p < end && (_text[p] == '+' || _text[p] == '-')) {
            negative = _text[p] == '-';
            ++p;
        }
        // The prefix counts only when a hex digit follows it within the width. "0x" alone
        // therefore reads as 0 and leaves the "x" unread; with width 4, "0x12" reads as 0x12.
        if (base == 16 && p + 2 < end && _text[p] == '0' && (_text[p + 1] == 'x' || _text[p + 1] == 'X') &&
            digitValue(_text[p + 2], base) >= 0) {
            p += 2;
        }
        std::uint64_t magnitude = 0;
        bool overflow = false;
        const std::size_t first = p;
        while (p < end) {
            const int d = digitValue(_text[p], base);
            if (d < 0) {
                break;
            }
            // The magnitude is at most 2^32 - 1 before this step, so multiplying by 16 and adding
            // 15 still fits into 64 bits.
            magnitude = magnitude * base + static_cast<unsigned>(d);
            if (magnitude > std::numeric_limits<std::uint32_t>::max()) {
                // After clamping, the loop keeps consuming digits, so the scanner stops behind the
                // whole number and not in the middle of it. Further digits clamp again.
                magnitude = std::numeric_limits<std::uint32_t>::max();
                overflow = true;
            }
            ++p;
        }
        // Without a digit the position stays just behind the white space, and a sign or other
        // character there remains unread.
        if (p == first) {
            return false;
        }
        _pos = p;
        const auto m = static_cast<std::uint32_t>(magnitude);
        // A negative number wraps modulo 2^32: "-1" becomes 4294967295 and fails a check such as
        // `> 255`. The sign is dropped on overflow, since negating the clamped value would give a
        // harmless looking 1.
        value = negative && !overflow ? 0u - m : m;
        return true;
    }

private:
    static bool isSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    static int digitValue(char c, unsigned base)
    {
        const int d = hexDigit(c);
        // Decimal scanning uses the same digit table: "a" is 10, which is not below base 10, so it
        // ends the number.
        return d >= 0 && static_cast<unsigned>(d) < base ? d : -1;
    }

    std::string_view _text;
    std::size_t _pos = 0;
};

// Reads up to `maxDigits` leading decimal digits of `text` from `pos`; `count` receives how many were read.
std::uint32_t readDigits(std::string_view text, std::size_t pos, std::size_t maxDigits, std::size_t &count)
{
    // The callers ask for at most 9 digits, and 999999999 fits into 32 bits; 10 digits could
    // overflow.
    std::uint32_t value = 0;
    count = 0;
    while (pos < text.size() && count < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
        ++pos;
        ++count;
    }
    return value;
}

// The C library's atoi, for texts of at most a few characters (no overflow possible there).
std::int64_t readAtoi(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\v' || text[pos] == '\f' ||
            text[pos] == '\r')) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::size_t count = 0;
    const std::int64_t value = readDigits(text, pos, 9, count);
    return negative ? -value : value;
}

// For short texts: a result longer than 63 characters is cut, and a formatting error gives an
// empty string. The arguments go to snprintf unchanged, so their types must match the format.
template <typename... Args>
std::string printed(const char *format, Args... args)
{
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n <= 0) {
        return {};
    }
    // snprintf returns the length the full text would have had, which can exceed the buffer; the
    // minimum keeps the copy inside it.
    return std::string(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// Read anew at every call, so the same raw value can convert differently once the flag changes. It
// affects formatSensorFirmwareVersion and convertTemperature.
bool protocolAtLeast28()
{
    return capabilityFlags.supportsParamRev28;
}

} // namespace

// ---- Enumerations -------------------------------------------------------------------------------------------

bool parseAccessSensitivity(std::string text, std::int32_t *code) { return parseFrom(kAccessSensitivity, text, code); }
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
bool parseOssdPulseWidth(std::string text, std::int32_t *code) { return parseFrom(kOssdPulseWidth, text, code); }
bool parseFieldRestartMode(std::string text, std::int32_t *code) { return parseFrom(kFieldRestartMode, text, code); }
bool parseInputFunction(std::string text, std::int32_t *code) { return parseFrom(kInputFunction, text, code); }
bool parseInputChannelFunction(std::string text, std::int32_t *code)
{
    return parseFrom(kInputChannelFunction, text, code);
}
bool parseOutputFunction(std::string text, std::int32_t *code) { return parseFrom(kOutputFunction, text, code); }
bool parseUserProgrammingTool(std::string text, std::int32_t *code)
{
    return parseFrom(kUserProgrammingTool, text, code);
}
bool parseSensorFamily(std::string text, std::int32_t *code) { return parseFrom(kSensorFamily, text, code); }
bool parseUserRole(std::string text, std::int32_t *code) { return parseFrom(kUserRole, text, code); }
// Tests against the table rather than a fixed range, so a role added to kUserRole is accepted here
// as well.
bool isUserRole(std::int32_t code)
{
    return std::any_of(std::begin(kUserRole), std::end(kUserRole), [code](const EnumText &e) { return e.code == code; });
}
bool parseExpectedSensorModelType(std::string text, std::int32_t *code)
{
    return parseFrom(kExpectedModelTypeParse, text, code);
}

std::string formatAccessSensitivity(std::int32_t code) { return formatFrom(kAccessSensitivity, code); }
std::string formatRestartSensitivity(std::int32_t code) { return formatFrom(kRestartSensitivity, code); }
std::string formatInterferenceRobustnessLevel(std::int32_t code) { return formatFrom(kInterferenceRobustness, code); }
std::string formatMaskingSensitivity(std::int32_t code) { return formatFrom(kMaskingSensitivity, code); }
std::string formatOssdPulseWidth(std::int32_t code) { return formatFrom(kOssdPulseWidth, code); }
std::string formatFieldRestartMode(std::int32_t code) { return formatFrom(kFieldRestartMode, code); }
std::string formatInputFunction(std::int32_t code) { return formatFrom(kInputFunction, code); }
std::string formatInputChannelFunction(std::int32_t code) { return formatFrom(kInputChannelFunction, code); }
std::string formatOutputFunction(std::int32_t code) { return formatFrom(kOutputFunction, code); }
std::string formatUserProgrammingTool(std::int32_t code) { return formatFrom(kUserProgrammingTool, code); }
std::string formatSensorFamily(std::int32_t code) { return formatFrom(kSensorFamily, code); }
std::string formatUserRole(std::int32_t code) { return formatFrom(kUserRole, code); }
std::string formatUserState(std::int32_t code) { return formatFrom(kUserState, code, "unknown"); }
std::string formatUserOperationResult(std::int32_t code) { return formatFrom(kUserOperationResult, code, "Unknown"); }
std::string formatRadioProfile(std::int32_t code) { return formatFrom(kRadioProfile, code, "UNKNOWN"); }
std::string formatApplicationType(std::int32_t code) { return formatFrom(kApplicationType, code); }
std::string formatUsecaseType(std::int32_t code) { return formatFrom(kUsecaseType, code); }
std::string formatSensorModelType(std::int32_t code) { return formatFrom(kSensorModelType, code); }

// Combined values and "ANY" are looked up first; a single model falls through to the sensor table.
// Code 0 needs the first table, as the sensor table has no entry for it, while 4 falls through and
// gives "R610A-W".
std::string formatExpectedSensorModelType(std::int32_t code)
{
    for (const EnumText &entry : kExpectedModelTypeFormat) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return formatSensorModelType(code);
}

// One bit per field, field 1 in bit 0. Only the value 1 (manual) sets a bit; any other value
// counts as automatic. Modes 1, 0, 1, 0 give 5.
std::int32_t packFieldRestartModes(std::int32_t m1, std::int32_t m2, std::int32_t m3, std::int32_t m4)
{
    return (m1 == 1 ? 1 : 0) | (m2 == 1 ? 2 : 0) | (m3 == 1 ? 4 : 0) | (m4 == 1 ? 8 : 0);
}

// The reverse of packFieldRestartModes: 5 gives 1, 0, 1, 0. Bits above the lowest four are
// ignored, and a null pointer skips that field.
void unpackFieldRestartModes(std::int32_t mask, std::int32_t *m1, std::int32_t *m2, std::int32_t *m3,
                             std::int32_t *m4)
{
    std::int32_t *const modes[] = {m1, m2, m3, m4};
    for (int i = 0; i < 4; ++i) {
        if (modes[i] != nullptr) {
            *modes[i] = (mask >> i) & 1;
        }
    }
}

// ---- Sensor hardware ----------------------------------------------------------------------------------------

std::uint8_t getSensorModelType(std::uint32_t hwid)
{
    const auto raw = static_cast<std::uint8_t>((hwid >> 18) & 0xFF);
    // Raw model 4 with bit 27 set is reported as 13, so R610A-W becomes R610A-WR. For other raw
    // models the bit changes nothing here.
    if (raw == 4 && (hwid & (1u << 27)) != 0) {
        return 13;
    }
    return raw;
}

// Fields of the word: bits 0-5 bom, 12-17 revision, 18-25 raw model, 26 and 27 the two flags. Null
// outputs are skipped and the result is true for every word. Example: 0x08130005 gives bom 5,
// revision 48, raw model 4, model 13 and rcsThresholdFlag set.
bool unpackSensorHwInfo(std::uint32_t hwid, std::uint32_t *bom, std::uint32_t *hwRevision,
                        std::uint32_t *rawModelType, std::uint32_t *modelType, bool *fccFlag, bool *rcsThresholdFlag)
{
    if (bom != nullptr) {
        *bom = hwid & 0x3F;
    }
    if (hwRevision != nullptr) {
        *hwRevision = (hwid >> 12) & 0x3F;
    }
    if (rawModelType != nullptr) {
        *rawModelType = (hwid >> 18) & 0xFF;
    }
    if (modelType != nullptr) {
        *modelType = getSensorModelType(hwid);
    }
    if (fccFlag != nullptr) {
        *fccFlag = (hwid & (1u << 26)) != 0;
    }
    if (rcsThresholdFlag != nullptr) {
        *rcsThresholdFlag = (hwid & (1u << 27)) != 0;
    }
    return true;
}

std::string formatSensorHwVersion(std::uint32_t modelType, std::uint32_t revision)
{
    if (isR610Line(modelType)) {
        // For this line the revision is a character code, '0' being 48 and '1' being 49; the other
        // two lines use the plain number 1. getSensorHwVersionCode makes the same distinction.
        if (revision == '0') {
            return "2.1";
        }
        if (revision == '1') {
            return "2.2";
        }
    } else if (isR630Line(modelType)) {
        if (revision == 1) {
            return "1.0";
        }
    } else if (isR620Line(modelType)) {
        if (revision == 1) {
            return "1.1";
        }
    }
    return kNotAvailable;
}

// Gives the versions of formatSensorHwVersion as a number, major in the upper and minor in the
// lower 16 bits: 0x20001 is 2.1. An unknown model or revision gives 0. Keep both functions in step
// when a revision is added.
std::uint32_t getSensorHwVersionCode(std::uint32_t modelType, std::uint32_t serialNumber, std::uint32_t fallback)
{
    // A short serial number carries no revision, so the caller's fallback decides: 1 becomes 2.1,
    // and other values are returned as they are, whatever the model.
    if (serialNumber < 0x1000000u) {
        return fallback == 1 ? 0x20001u : fallback;
    }
    const std::uint32_t r = (serialNumber >> 17) & 0x3F;
    if (isR610Line(modelType)) {
        return r == 48 ? 0x20001u : (r == 49 ? 0x20002u : 0u);
    }
    if (isR630Line(modelType)) {
        return r == 1 ? 0x10000u : 0u;
    }
    if (isR620Line(modelType)) {
        return r == 1 ? 0x10001u : 0u;
    }
    return 0;
}

// ---- Controller model ---------------------------------------------------------------------------------------

bool parseControllerModel(std::string text, std::int32_t *modelType)
{
    // The lookup compares C strings: a NUL inside the text would let "K480A\0..." pass as "K480A".
    if (text.empty() || modelType == nullptr || text.find('\0') != std::string::npos) {
        return false;
    }
    // Look up into a local, so that a failed lookup leaves the caller's value unchanged.
    std::int32_t type = 0;
    if (ZANIdCodes_getControllerModelType(text.c_str(), &type) != 0) {
        return false;
    }
    *modelType = type;
    return true;
}

std::string formatControllerModel(std::uint32_t modelType, std::uint32_t revision, std::uint32_t spare)
{
    // The zeroed buffer gives an empty string if nothing is written, and strnlen below bounds the
    // read if the text fills the buffer without a terminating NUL.
    char buffer[ZAN_ID_CODES_TEXT_SIZE] = {};
    ZANIdCodes_getControllerModelName(modelType, revision, spare, buffer, sizeof buffer);
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

// ---- Serial numbers -----------------------------------------------------------------------------------------

void formatSerialNumber(std::uint32_t serialNumber, char *buffer, std::size_t size)
{
    if (buffer == nullptr || size == 0) {
        return;
    }
    std::memset(buffer, 0, std::min(size, kSerialNumberBufferSize));
    char text[kSerialNumberBufferSize] = {};
    // Long layout: the upper 15 bits as four hex digits, then the lower 17 bits as a decimal unit
    // number. 0x260002A has 0x130 above and 42 below, so it prints as "0130-00042".
    if (serialNumber >= 0x1000000u) {
        std::snprintf(text, sizeof text, "%04X-%05u", static_cast<unsigned>(serialNumber >> 17),
                      static_cast<unsigned>(serialNumber & 0x1FFFF));
    } else {
        // Short layout: two 7-bit characters in bits 17-23 and 10-16, then a number in the lowest
        // ten bits. 0x83087B gives 'A', 'B' and 123, so "AB123". A first character of 0 ends the
        // text at once, so values below 0x20000 print as an empty string.
        const std::uint32_t n = serialNumber & 0x3FF;
        text[0] = static_cast<char>((serialNumber >> 17) & 0x7F);
        text[1] = static_cast<char>((serialNumber >> 10) & 0x7F);
        text[2] = static_cast<char>(n / 100 + '0');
        text[3] = static_cast<char>((n / 10) % 10 + '0');
        text[4] = static_cast<char>(n % 10 + '0');
    }
    // A buffer that is too small gets a shortened text, still terminated; one byte is kept for the
    // NUL.
    const std::size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

std::string formatSerialNumber(std::uint32_t serialNumber)
{
    char buffer[kSerialNumberBufferSize];
    formatSerialNumber(serialNumber, buffer, sizeof buffer);
    return buffer;
}

// Reverse of the short layout: "AB123" gives 65 << 17 | 66 << 10 | 123, which is 0x83087B. Fewer
// than five characters give 0, and characters after the fifth are not read.
std::uint32_t parseShortSerialNumber(std::string_view text)
{
    if (text.size() < 5) {
        return 0;
    }
    // Going through unsigned char keeps a byte above 127 from being sign-extended into the upper
    // bits.
    const auto c = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])); };
    const std::uint32_t number = 100u * (c(2) - '0') + 10u * (c(3) - '0') + (c(4) - '0');
    return (c(0) << 17) | (c(1) << 10) | number;
}

// The caller chooses the layout with longForm; the text itself does not decide it. In long form a
// dash at the fifth position marks the full number, and a five-character text without it is read
// as a plain decimal number. A null pointer gives 0.
std::uint32_t parseSerialNumber(const char *text, bool longForm)
{
    if (text == nullptr) {
        return 0;
    }
    const std::string_view view(text);
    if (!longForm) {
        return parseShortSerialNumber(view);
    }
    if (view.size() >= 5 && view[4] == '-') {
        std::uint32_t h = 0;
        for (char ch : view.substr(0, 4)) {
            const int d = hexDigit(ch);
            if (d < 0) {
                break;
            }
            h = h * 16 + static_cast<std::uint32_t>(d);
        }
        // Six digits: the formatter writes unit numbers from 100000 to 131071 with six.
        std::size_t count = 0;
        const std::uint32_t n = readDigits(view, 5, 6, count);
        // Joins what the formatter split: "0130-00042" gives 0x130 << 17 | 42, which is 0x260002A.
        // The mask keeps the unit number out of the revision bits.
        return (n & 0x1FFFF) | (h << 17);
    }
    // Other lengths, zero and negative numbers all end as 0, the same value as for a null text.
    const std::int64_t v = view.size() == 5 ? readAtoi(view) : 0;
    return v > 0 ? static_cast<std::uint32_t>(v) : 0;
}

std::uint32_t composeSerialNumber(std::uint32_t number, std::uint32_t hwid, bool longForm)
{
    if (!longForm) {
        return number;
    }
    // Bits 12-25 of the hardware word, revision and raw model, move up by 5 to bits 17-30, where
    // getSerialModelAndRevision expects them. With hwid 0x130000 and number 42 the result is
    // 0x260002A: model 4, revision 48.
    return ((hwid & 0x3FFF000u) << 5) | (number & 0x1FFFFu);
}

// A decimal value for either layout. The long one yields its unit number; the short one is read
// from its five-character text.
std::uint32_t getSerialNumberValue(std::uint32_t serialNumber)
{
    if (serialNumber >= 0x1000000u) {
        return serialNumber & 0x1FFFF;
    }
    char text[kSerialNumberBufferSize];
    formatSerialNumber(serialNumber, text, sizeof text);
    for (int i = 0; i < 2; ++i) {
        // Replace letters by '9', as the number would otherwise end at the first one: "AB123"
        // becomes "99123" and "1A045" becomes "19045". Different short serial numbers can
        // therefore share a value.
        if (text[i] > '9') {
            text[i] = '9';
        }
    }
    const std::int64_t v = readAtoi(std::string_view(text));
    return static_cast<std::uint32_t>(v);
}

// Returns whether the number has the long layout. For a short one the outputs are set to 0 and not
// left untouched, so 0 can mean that the number does not tell. Null outputs are skipped.
bool getSerialModelAndRevision(std::uint32_t serialNumber, std::uint32_t *modelType, std::uint32_t *hwRevision)
{
    const bool longForm = serialNumber >= 0x1000000u;
    if (modelType != nullptr) {
        *modelType = longForm ? (serialNumber >> 23) & 0xFF : 0;
    }
    if (hwRevision != nullptr) {
        *hwRevision = longForm ? (serialNumber >> 17) & 0x3F : 0;
    }
    return longForm;
}

// ---- Versions -----------------------------------------------------------------------------------------------

std::string formatVersion(std::uint32_t version, bool threePart)
{
    if (version == 0) {
        return kNotAvailable;
    }
    // Three parts take 8, 8 and 16 bits, two parts 16 and 16. The caller must know the layout, as
    // the word does not show it: 0x01020003 prints as "1.2.3" or as "258.3".
    if (threePart) {
        return printed("%u.%u.%u", version >> 24, (version >> 16) & 0xFF, version & 0xFFFF);
    }
    return printed("%u.%u", version >> 16, version & 0xFFFF);
}

// Reverse of formatVersion. A refused text gives 0, the value that formatVersion prints as "n.a.",
// so "n.a." survives a round trip.
std::uint32_t parseVersion(std::string text, bool threePart)
{
    if (text.empty() || text == kNotAvailable) {
        return 0;
    }
    Scanner scanner(text);
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;
    if (!scanner.number(10, 0, a) || !scanner.literal('.') || !scanner.number(10, 0, b)) {
        return 0;
    }
    if (!threePart) {
        // Reading stops after the second number, so "1.2.3" gives version 1.2 in this layout.
        return (a << 16) | (b & 0xFFFF);
    }
    // A text without its third number is no three-part version.
    if (!scanner.literal('.') || !scanner.number(10, 0, c)) {
        return 0;
    }
    return (a << 24) | ((b & 0xFF) << 16) | (c & 0xFFFF);
}

std::string formatSensorFirmwareVersion(std::int32_t family, std::uint32_t version, std::uint32_t spare)
{
    if (version == 0) {
        return kNotAvailable;
    }
    std::uint32_t major = version >> 16;
    // Outside the two ULVAR families, and with the newer parameter revision, just the low byte of
    // the upper half is the major number: 0x05010002 prints as "1.2". In the other cases it prints
    // as "1281.2".
    if (family != SensorFamilyUlvarV1 && family != SensorFamilyUlvarV2 && protocolAtLeast28()) {
        major &= 0xFF;
    }
    return printed("%u.%u", major, version & 0xFFFF);
}

// ---- Addresses ----------------------------------------------------------------------------------------------

std::string formatIpAddress(std::uint32_t address)
{
    // The first part sits in the top byte, the order that parseIpAddress builds.
    return printed("%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
}

bool parseIpAddress(std::string text, std::uint32_t *address)
{
    if (address == nullptr) {
        return false;
    }
    *address = 0;
    // The output is already 0 here and gets its value after the fourth number, so a refused text
    // never leaves a partial address behind.
    Scanner scanner(text);
    std::uint32_t parts[4] = {};
    for (int i = 0; i < 4; ++i) {
        if ((i > 0 && !scanner.literal('.')) || !scanner.number(10, 0, parts[i])) {
            return false;
        }
        // Read as a signed number: a negative part is out of range as well.
        if (parts[i] > 255) {
            return false;
        }
    }
    *address = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
    return true;
}

std::string formatMacAddress(std::uint16_t high, std::uint32_t low)
{
    // `high` holds the first two octets and `low` the other four. The formatter always writes two
    // digits, whereas parseMacAddress also takes groups of one.
    return printed("%02x:%02x:%02x:%02x:%02x:%02x", (high >> 8) & 0xFFu, high & 0xFFu, low >> 24, (low >> 16) & 0xFF,
                   (low >> 8) & 0xFF, low & 0xFF);
}

bool parseMacAddress(std::string text, std::uint32_t *high, std::uint32_t *low)
{
    if (high == nullptr || low == nullptr) {
        return false;
    }
    *high = 0;
    *low = 0;
    Scanner scanner(text);
    std::uint32_t o[6] = {};
    for (int i = 0; i < 6; ++i) {
        // The range check also catches negative and overflowing groups, which number() turns into
        // large values. Both outputs stay 0 on refusal.
        if ((i > 0 && !scanner.literal(':')) || !scanner.number(16, 0, o[i]) || o[i] > 255) {
            return false;
        }
    }
    *high = (o[0] << 8) | o[1];
    *low = (o[2] << 24) | (o[3] << 16) | (o[4] << 8) | o[5];
    return true;
}

std::string formatHex16(std::uint32_t word) { return printed("0x%04x", word & 0xFFFF); }

std::string formatHex32(std::uint32_t word) { return printed("0x%08x", word); }

// ---- CIP safety identifiers ---------------------------------------------------------------------------------

std::string formatScidId(std::uint32_t id)
{
    std::string text = printed("%08X", id);
    // The format always gives at least eight digits, so position 4 exists: 0x12AB34CD becomes
    // "12AB_34CD".
    text.insert(4, "_");
    return text;
}

std::string formatScidDate(std::uint16_t daysSince1972)
{
    // Calendar date from a day count since 1970-01-01, in integer arithmetic (proleptic Gregorian, UTC).
    std::int64_t z = static_cast<std::int64_t>(daysSince1972) + 730 + 719468;
    // The 730 above are the days from 1970 to 1972, and 719468 moves the origin to 1 March of year
    // 0. An era is 400 years, or 146097 days. Starting years in March puts the leap day last, so
    // it does not disturb the month formula.
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - era * 146097;
    // Year within the era; the quotients take out the leap days before dividing by 365. For input
    // 0, doe is 135810 and yoe is 371.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so 10 and 11 are January and February and belong to the next
    // calendar year. Input 0 has mp 10, which gives month 1, year 371 + 1600 + 1, and the text
    // "01-01-1972".
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return printed("%02d-%02d-%04d", static_cast<int>(day), static_cast<int>(month), static_cast<int>(year));
}

std::string formatScidTime(std::uint32_t milliseconds)
{
    std::string text = printed("%02u:%02u:%02u.%03u", milliseconds / 3600000u, (milliseconds % 3600000u) / 60000u,
                               (milliseconds % 60000u) / 1000u, milliseconds % 1000u);
    // From 100 hours on the text has more than 12 characters and loses its last digits: 360000000
    // ms gives "100:00:00.00".
    if (text.size() > 12) {
        text.resize(12);
    }
    return text;
}

// Bytes 4 and 5 form the first group, followed by bytes 0 to 3, printed in storage order. The
// caller must supply six bytes; a null pointer gives an empty string.
std::string formatSnn(const std::uint8_t *bytes)
{
    if (bytes == nullptr) {
        return {};
    }
    return printed("%02x%02x_%02x%02x_%02x%02x", bytes[4], bytes[5], bytes[0], bytes[1], bytes[2], bytes[3]);
}

bool parseSnn(std::string text, std::uint8_t *bytes)
{
    if (bytes == nullptr) {
        return false;
    }
    Scanner scanner(text);
    std::uint32_t g[3] = {};
    int read = 0;
    while (read < 3) {
        if (read > 0 && !scanner.literal('_')) {
            break;
        }
        // At most four characters per group: a fifth digit in one of the first two groups fails at
        // the "_" check that follows.
        if (!scanner.number(16, 4, g[read])) {
            g[read] = 0;
            break;
        }
        ++read;
    }
    // The six bytes are written even when the result is false, with groups that were not read as
    // 0, so callers must check the result before using them.
    const std::uint32_t number32 = g[1] * 65536u + g[2];
    for (int i = 0; i < 4; ++i) {
        // Stored low byte first: "1234_5678_9abc" gives bytes bc 9a 78 56, then 34 12.
        bytes[i] = static_cast<std::uint8_t>(number32 >> (8 * i));
    }
    bytes[4] = static_cast<std::uint8_t>(g[0]);
    bytes[5] = static_cast<std::uint8_t>(g[0] >> 8);
    return read == 3;
}

// ---- Other number texts -------------------------------------------------------------------------------------

double convertTemperature(std::uint32_t raw)
{
    // With the newer parameter revision the top bit is a plain sign and the rest the magnitude in
    // thousandths, not two's complement: 0x800003E8 is -1.0. Without it the whole word is an
    // unsigned magnitude.
    if (protocolAtLeast28() && (raw & 0x80000000u) != 0) {
        return -static_cast<double>(raw & 0x7FFFFFFFu) / 1000.0;
    }
    return static_cast<double>(raw) / 1000.0;
}

std::string formatFieldbusStack(std::uint32_t id)
{
    // The four characters are packed with the first in the top byte; 0x50524F46 is "PROF". The
    // array has no terminating NUL, hence memcmp and strnlen with a fixed length.
    const char chars[4] = {static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8),
                           static_cast<char>(id)};
    if (std::memcmp(chars, "PROF", 4) == 0) {
        return "PNS1";
    }
    return std::string(chars, strnlen(chars, 4));
}

// Changes the buffer: the text is cut at the first byte above 128, and false reports the cut. The
// scan ends at a NUL or after `length` bytes. A null buffer passes, as there is nothing to check.
bool checkAsciiText(char *buffer, std::uint8_t length)
{
    if (buffer == nullptr) {
        return true;
    }
    for (std::size_t i = 0; i < length && buffer[i] != '\0'; ++i) {
        if (static_cast<unsigned char>(buffer[i]) > 128) {
            buffer[i] = '\0';
            return false;
        }
    }
    return true;
}

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
// stay intact.
std::string toLowerCase(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

void printUserEntry(const UserListEntry &entry)
{
    // Checked here as well as in the macro, because the name and the texts below would otherwise
    // be built for a line that is then dropped.
    if (!Log::passes(Poco::Message::PRIO_INFORMATION)) {
        return;
    }
    // The name may fill its array without a terminating NUL, so the length is bounded by the array
    // size.
    const std::string name(entry.name, strnlen(entry.name, sizeof entry.name));
    ZAN_LOG_INFO("- %s\t%?s\t%8?s", name, formatUserState(entry.state), formatUserRole(entry.role));
}

std::size_t utf8PrefixLength(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit) {
        return text.size();
    }
    // Step back over continuation bytes to the lead byte of the split character, and leave it out.
    std::size_t cut = limit;
    // text[cut] is the first byte left out and exists because the text is longer than the limit.
    // For the bytes 61 C3 A9 and limit 2, A9 is a continuation byte, so the cut moves to 1 and
    // drops the split character whole.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return cut;
}

} // namespace Corvane
