/*
 * Turns status records, each a status class and a 16-bit detail word, into texts for the
 * controller and the sensor families. A class number is looked up in the table of its source, and
 * the detail word is then read as a bit list, as packed fields or as a plain value, depending on
 * the class. Raw codes join both sources in one range: below 128 they are controller classes, from
 * 128 on sensor classes. The bool-returning methods wrap this work, logging a standard exception
 * and answering false. One controller list also depends on the controller's revision, so equal
 * records can read differently.
 */
#include "StatusHelper.h"

#include "CapabilityFlags.h"
#include "Log.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <span>

namespace Corvane {

namespace {

constexpr const char *kUnknown = "Unknown";
// Used for a zero detail word and for class 0.
constexpr const char *kDisappearing = "(Disappearing)";
constexpr const char *kSeparator = " | ";

// Class numbers have gaps, so the tables are searched by number and not indexed.
struct ClassText {
    std::uint32_t statusClass;
    const char *text;
};

constexpr ClassText kControllerClasses[] = {
    {0, "OK"},
    {1, "Power error"},
    {2, "Temperature error"},
    {3, "OSSD error"},
    {4, "Input error"},
    {5, "Peripheral error"},
    {6, "CAN error"},
    {7, "FEE error"},
    {8, "Flash error"},
    {9, "RAM error"},
    {10, "Fieldbus error"},
    {11, "Dynamic configuration error"},
    {12, "Internal communication error"},
    {13, "Sensor configuration error"},
    {14, "SD Backup or restore error"},
};

// Numbers differ from the controller's: 4 is a peripheral error here but an input error there.
// With the raw code offset of 128, masking arrives as 253.
constexpr ClassText kUlvarClasses[] = {
    {0, "OK"},
    {1, "Power error"},
    {2, "Temperature error"},
    {4, "Peripheral error"},
    {5, "CAN error"},
    {15, "Signal error"},
    {16, "Accelerometer error"},
    {125, "Masking"},
    {126, "Masking reference missing"},
};

// The family has its own numbering, with power at 6 instead of 1, so a class number means nothing
// without its family.
constexpr ClassText kJupClasses[] = {
    {0, "OK"},
    {1, "Misconfiguration"},
    {2, "Status error"},
    {3, "Protocol error"},
    {4, "Fault"},
    {5, "CAN error"},
    {6, "Power error"},
    {7, "MSS error"},
    {8, "Signal error"},
    {9, "Temperature error"},
    {10, "Tamper error"},
    {11, "DSS error"},
    {125, "Masking"},
    {126, "Masking reference missing"},
};

// In this and the following bit lists a row's index is its bit number: bit 10 is the conversion
// error. Inserting or moving a row changes the meaning of all bits after it.
constexpr const char *kPowerList[] = {
    "VIN UNDERVOLTAGE",        "VIN OVERVOLTAGE",        "V12 UNDERVOLTAGE",     "V12 OVERVOLTAGE",
    "V12 SENSOR UNDERVOLTAGE", "V12 SENSOR OVERVOLTAGE", "VUSB UNDERVOLTAGE",    "VUSB OVERVOLTAGE",
    "VREF UNDERVOLTAGE",       "VREF OVERVOLTAGE",       "ADC CONVERSION ERROR",
};
constexpr const char *kTemperatureList[] = {
    "BOARD TEMPERATURE TOO LOW", "BOARD TEMPERATURE TOO HIGH", "CHIP TEMPERATURE TOO LOW",
    "CHIP TEMPERATURE TOO HIGH", "UNKNOWN TEMPERATURE ERROR",
};
constexpr const char *kOssdListBelow25[] = {"BAD MOSFET 1 STATUS", "BAD MOSFET 2 STATUS", "BAD MOSFET 3 STATUS",
                                            "BAD MOSFET 4 STATUS"};
constexpr const char *kOssdList25[] = {
    "OSSD 1 SHORT CIRCUIT", "OSSD 2 SHORT CIRCUIT", "OSSD 3 SHORT CIRCUIT", "OSSD 4 SHORT CIRCUIT",
    "OSSD 1 NO LOAD",       "OSSD 2 NO LOAD",       "OSSD 3 NO LOAD",       "OSSD 4 NO LOAD",
    "OSSD 1-2 CROSS CHECK", "OSSD 1-3 CROSS CHECK", "OSSD 1-4 CROSS CHECK", "OSSD 2-3 CROSS CHECK",
    "OSSD 2-4 CROSS CHECK", "OSSD 3-4 CROSS CHECK",
};
// From revision 29 the cross checks are gone: the first eight rows only.
constexpr std::span<const char *const> kOssdList29{kOssdList25, 8};
constexpr const char *kInputList[] = {"INPUT 1 REDUNDANCY", "INPUT 2 REDUNDANCY", "ENCODING", "PLAUSIBILITY"};
constexpr const char *kCanList[] = {
    "TIMEOUT",        "CROSS CHECK",  "SEQUENCE NUMBER",   "CRC CHECK",       "COMMUNICATION LOST",
    "PROTOCOL ERROR", "MSG ID ERROR", "DATA FORMAT ERROR", "POLLING TIMEOUT", "UNKNWOWN CAN ERROR",
};
constexpr const char *kRamList[] = {"INTEGRITY ERROR"};
constexpr const char *kFieldbusList[] = {"NOT VALID COMMUNICATION"};
constexpr const char *kSdList[] = {
    "GENERIC FAIL", "TIMEOUT", "NO_SD", "WRITE OPERATION FAILED", "CHECK OPERATION FAILED", "GENERIC FAIL",
};

// formatUlvarDetail prints through formatBitList8, so just the first eight rows can appear; a
// higher bit prints "Unknown". The same holds for kSignalList and for the Jup power list.
constexpr const char *kUlvarPowerList[] = {
    "VIN UNDERVOLTAGE",      "VIN OVERVOLTAGE",      "V3.3 UNDERVOLTAGE",    "V3.3 OVERVOLTAGE",
    "V1.2 UNDERVOLTAGE",     "V1.2 OVERVOLTAGE",     "V+ UNDERVOLTAGE",      "V+ OVERVOLTAGE",
    "VDCDC UNDERVOLTAGE",    "VDCDC OVERVOLTAGE",    "VOPAMP UNDERVOLTAGE",  "VOPAMP OVERVOLTAGE",
    "VADC REF UNDERVOLTAGE", "VADC REF OVERVOLTAGE", "ADC CONVERSION ERROR",
};
constexpr const char *kSignalList[] = {
    "MASKING",         "HEAD FAULT",      "HEAD POWER OFF",  "SIGNAL DYNAMIC",       "SIGNAL MIN",
    "SIGNAL MIN MAX",  "SIGNAL MAX",      "SIGNAL AVG",      "DYNAMIC LOW",          "MIN DYNAMIC HIGH",
    "MIN DYNAMIC LOW", "MAX DYNAMIC LOW", "AVG DYNAMIC LOW", "UNKNOWN SIGNAL ERROR",
};
constexpr const char *kJupPowerList[] = {
    "VIN UNDERVOLTAGE", "VIN OVERVOLTAGE",   "V3.3 UNDERVOLTAGE", "V3.3 OVERVOLTAGE", "V1.8 UNDERVOLTAGE",
    "V1.8 OVERVOLTAGE", "V1.2 UNDERVOLTAGE", "V1.2 OVERVOLTAGE",  "V1 UNDERVOLTAGE",  "V1 OVERVOLTAGE",
};
constexpr const char *kJupTemperatureList[] = {
    "BOARD TEMPERATURE TOO LOW", "BOARD TEMPERATURE TOO HIGH", "CHIP TEMPERATURE TOO LOW",
    "CHIP TEMPERATURE TOO HIGH", "IMU TEMPERATURE TOO LOW",    "IMU TEMPERATURE TOO HIGH",
};

// The status classes whose detail word is a list of bits, each with its list.
struct ClassBits {
    std::uint32_t statusClass;
    // A view of one of the constant arrays above, which must outlive the table.
    std::span<const char *const> bits;
};

// Classes 3 and 13 are absent because formatControllerStatusDetail handles them itself. Any other
// class without a row gets an empty detail text.
constexpr ClassBits kControllerBits[] = {
    {1, kPowerList}, {2, kTemperatureList}, {4, kInputList}, {6, kCanList},
    {9, kRamList},   {10, kFieldbusList},   {14, kSdList},
};
constexpr ClassBits kUlvarBits[] = {{1, kUlvarPowerList}, {2, kTemperatureList}, {5, kCanList}, {15, kSignalList}};
constexpr ClassBits kJupBits[] = {{5, kCanList}, {6, kJupPowerList}, {9, kJupTemperatureList}};

// The bit list of `statusClass` in `table`; none where its detail is not such a list.
std::optional<std::span<const char *const>> bitsOf(std::span<const ClassBits> table, std::uint32_t statusClass)
{
    const auto found = std::find_if(table.begin(), table.end(),
                                    [statusClass](const ClassBits &row) { return row.statusClass == statusClass; });
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->bits;
}

// Error fields of the sensor-configuration detail word; index = field value.
// clang-format off
constexpr const char *kFeatureErrors[16] = {
    nullptr, "RADIO BANDWIDTH n.a", "STATIC OBJECT DETECTION n.a.", "CUSTOM TARGET DETECTION n.a.",
    "ADVANCED FOV n.a.", "2D/3D FOV n.a.",
};
// clang-format on
constexpr const char *kSequenceErrors[16] = {
    nullptr,
    "SEQUENCE",
    "ANTI-MASKING REF.",
    "ANTI-ROTATION REF.",
    "TIMEOUT",
    "ASSIGN NODE ID ERROR",
    "SEQUENCE STREAM",
    "SEQUENCE STREAM END",
    "SEQUENCE STREAM CRC",
    "SYSTEM RECONDITION ERRROR",
    "SEQUENCE STREAM END",
    "ANTI-MASKING REF.",
};

// A number without a row is no error: it gives "Unknown". The pointer is to constant text, so the
// caller has nothing to free.
const char *classText(std::span<const ClassText> table, std::uint32_t statusClass)
{
    for (const ClassText &entry : table) {
        if (entry.statusClass == statusClass) {
            return entry.text;
        }
    }
    return kUnknown;
}

bool isUlvar(SensorFamily family)
{
    return family == SensorFamilyUlvarV1 || family == SensorFamilyUlvarV2;
}

bool isKnownFamily(SensorFamily family)
{
    return isUlvar(family) || family == SensorFamilyJup;
}

std::string joined(const std::vector<std::string> &parts, const char *separator)
{
    std::string text;
    for (const std::string &part : parts) {
        if (!text.empty()) {
            text += separator;
        }
        text += part;
    }
    return text;
}

// Whatever isn't Ulvar is treated as Jup, so callers must check isKnownFamily first, as
// buildSensorDetail does.
std::string sensorDetail(SensorFamily family, std::uint32_t statusClass, std::uint16_t detail)
{
    if (isUlvar(family)) {
        return StatusHelper::formatUlvarDetail(statusClass, detail);
    }
    return StatusHelper::formatJupDetail(statusClass, detail);
}

// "(Code: 0x%04x)\t" written by hand: a report has a status line of this kind for every status record.
void appendStatusCode(std::string &text, std::uint16_t detail)
{
    // Four hex digits, highest first, with leading zeros kept: 0x0A3F gives "(Code: 0x0a3f)" and a
    // tab.
    static constexpr char kDigits[] = "0123456789abcdef";
    // clang-format off
    const char code[] = {'(', 'C', 'o', 'd', 'e', ':', ' ', '0', 'x',
                         kDigits[(detail >> 12) & 0xF], kDigits[(detail >> 8) & 0xF], kDigits[(detail >> 4) & 0xF],
                         kDigits[detail & 0xF], ')', '\t'};
    // clang-format on
    text.append(code, sizeof code);
}

// Steps shared by every detail text: empty, the detail-word-0 rule, the optional code text, the detail text.
template <typename DetailText>
void buildDetail(std::uint32_t statusClass, std::uint16_t detail, bool withCode, std::string &text,
                 DetailText detailText)
{
    // The caller's string may hold an earlier text. Clearing it first also makes a zero detail
    // word without the code come out empty.
    text.clear();
    if (detail == 0) {
        if (withCode) {
            text = kDisappearing;
        }
        return;
    }
    if (withCode) {
        appendStatusCode(text, detail);
        // This space follows the tab that appendStatusCode has already written, so code and detail
        // are parted by both.
        text += ' ';
    }
    // The callable runs only for a nonzero detail word. It may return an empty text, which leaves
    // the code alone.
    text += detailText();
}

// No detail texts are known for the family: only the detail-word-0 rule applies.
void unknownFamilyDetail(std::uint16_t detail, bool withCode, std::string &text)
{
    // A nonzero detail word leaves the text empty even when the code was asked for.
    text.clear();
    if (detail == 0 && withCode) {
        text = kDisappearing;
    }
}

void buildControllerDetail(std::uint32_t statusClass, std::uint16_t detail, bool withCode, std::string &text)
{
    // Capturing by reference works because buildDetail calls the lambda before it returns and
    // doesn't keep it.
    buildDetail(statusClass, detail, withCode, text,
                [&] { return StatusHelper::formatControllerStatusDetail(statusClass, detail); });
}

// A sensor's detail text by its family's lists; a family without lists has only the detail-word-0 rule.
void buildSensorDetail(SensorFamily family, std::uint32_t statusClass, std::uint16_t detail, bool withCode,
                       std::string &text)
{
    if (!isKnownFamily(family)) {
        unknownFamilyDetail(detail, withCode, text);
        return;
    }
    buildDetail(statusClass, detail, withCode, text, [&] { return sensorDetail(family, statusClass, detail); });
}

void logFailure(const char *function, const std::exception &e)
{
    // The exception text is passed as an argument, so a percent sign in it isn't taken for a
    // format directive. The function name becomes part of the format and must not contain one.
    ZAN_LOG_ERROR(std::string("Exception in ") + function + ": %s", std::string(e.what()));
}

} // namespace

bool StatusHelper::formatStatus(std::uint8_t statusClass, std::string &text)
{
    try {
        // An unlisted class still counts as success, with "Unknown" as its text.
        text = classText(kControllerClasses, statusClass);
        return true;
    } catch (const std::exception &e) {
        logFailure("formatStatus", e);
        return false;
    }
}

bool StatusHelper::formatStatus(SensorFamily family, std::uint8_t statusClass, std::string &text)
{
    try {
        if (isUlvar(family)) {
            text = classText(kUlvarClasses, statusClass);
        } else if (family == SensorFamilyJup) {
            text = classText(kJupClasses, statusClass);
        } else {
            // A family without a table is reported as failure, and the caller's text stays as it
            // was.
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        logFailure("formatStatus", e);
        return false;
    }
}

bool StatusHelper::formatError(SensorFamily family, std::uint32_t rawCode, std::string &text)
{
    try {
        // Codes below 128 come from the controller and ignore the family. Code 129 is sensor class
        // 1: "Power error" for Ulvar, "Misconfiguration" for Jup.
        if (rawCode < 128) {
            text = classText(kControllerClasses, rawCode);
        } else if (isUlvar(family)) {
            text = classText(kUlvarClasses, rawCode - 128);
        } else if (family == SensorFamilyJup) {
            text = classText(kJupClasses, rawCode - 128);
        } else {
            // Unlike formatStatus with a family, an unknown family succeeds here and reads
            // "Unknown".
            text = kUnknown;
        }
        return true;
    } catch (const std::exception &e) {
        logFailure("formatError", e);
        return false;
    }
}

bool StatusHelper::formatStatusCodeDetail(std::uint8_t statusClass, std::uint16_t detail, std::string &text)
{
    try {
        // The controller form says "None" for a zero detail word, where the sensor form below says
        // "(Disappearing)".
        text = detail == 0 ? std::string("None") : formatStatusCode(statusClass, detail);
        return true;
    } catch (const std::exception &e) {
        logFailure("formatStatusCodeDetail", e);
        return false;
    }
}

bool StatusHelper::formatStatusCodeDetail(SensorFamily family, std::uint8_t statusClass, std::uint16_t detail,
                                          std::string &text)
{
    try {
        // An unknown family with a nonzero detail word ends with an empty text and still returns
        // true.
        text.clear();
        if (detail == 0) {
            text = kDisappearing;
        } else if (isKnownFamily(family)) {
            text = formatStatusCode(statusClass, detail);
        }
        return true;
    } catch (const std::exception &e) {
        logFailure("formatStatusCodeDetail", e);
        return false;
    }
}

bool StatusHelper::formatStatusDetail(std::uint8_t statusClass, std::uint16_t detail, bool withCode, std::string &text)
{
    try {
        buildControllerDetail(statusClass, detail, withCode, text);
        return true;
    } catch (const std::exception &e) {
        logFailure("formatStatusDetail", e);
        return false;
    }
}

bool StatusHelper::formatStatusDetail(SensorFamily family, std::uint8_t statusClass, std::uint16_t detail,
                                      bool withCode, std::string &text)
{
    try {
        buildSensorDetail(family, statusClass, detail, withCode, text);
        return true;
    } catch (const std::exception &e) {
        logFailure("formatStatusDetail", e);
        return false;
    }
}

bool StatusHelper::formatStatusDetail(SensorFamily family, std::uint32_t rawCode, std::uint16_t detail, bool withCode,
                                      std::string &text)
{
    try {
        // The same split as in formatError: 133 is sensor class 5, so its detail is read with the
        // family's CAN list, while 5 would be controller class 5, which has no list.
        if (rawCode < 128) {
            buildControllerDetail(rawCode, detail, withCode, text);
        } else {
            buildSensorDetail(family, rawCode - 128, detail, withCode, text);
        }
        return true;
    } catch (const std::exception &e) {
        logFailure("formatStatusDetail", e);
        return false;
    }
}

// The class has no influence on the text. The trailing tab is part of the result, so callers that
// show it alone get the tab too.
std::string StatusHelper::formatStatusCode(std::uint32_t /*statusClass*/, std::uint16_t detail)
{
    std::string text;
    appendStatusCode(text, detail);
    return text;
}

std::string StatusHelper::formatControllerStatusDetail(std::uint32_t statusClass, std::uint16_t detail)
{
    switch (statusClass) {
    // Class 0 reads as disappearing even with a nonzero detail word; the zero word itself is
    // handled earlier, in buildDetail.
    case 0: return kDisappearing;
    case 3:
        // The tests run from the newest list to the oldest, since a controller that passes both
        // must get the shortened one. There bits 8 to 13, the former cross checks, print
        // "Unknown".
        if (controllerHas(kOutputGroupsRevision)) {
            return formatBitList(detail, kOssdList29);
        }
        if (controllerHas(kFieldRestartModesRevision)) {
            return formatBitList(detail, kOssdList25);
        }
        return formatBitList(detail, kOssdListBelow25);
    case 13: return formatSensorConfigurationDetail(detail);
    default: break;
    }
    const auto bits = bitsOf(kControllerBits, statusClass);
    // No row means no detail text, while a row whose list lacks a set bit gives "Unknown" for that
    // bit.
    return bits ? formatBitList(detail, *bits) : std::string();
}

std::string StatusHelper::formatUlvarDetail(std::uint32_t statusClass, std::uint16_t detail)
{
    if (statusClass == 0) {
        return kDisappearing;
    }
    const auto bits = bitsOf(kUlvarBits, statusClass);
    return bits ? formatBitList8(detail, *bits) : std::string();
}

std::string StatusHelper::formatJupDetail(std::uint32_t statusClass, std::uint16_t detail)
{
    switch (statusClass) {
    case 0: return kDisappearing;
    case 8:
        // This detail word is a plain value, not a set of bits: 3 is a signal pattern error, not
        // both masking texts.
        if (detail == 1) {
            return "Masking";
        }
        return detail == 2 ? "Masking reference missing" : "Signal pattern error";
    case 10: {
        std::vector<std::string> parts;
        // Bits 0 to 2 say which angles are present, and three 4-bit fields hold them in steps of
        // two degrees, so 30 is the largest. 0x2035 gives "TILT=6deg | PAN=4deg". A flag with a
        // zero field still prints its angle as 0.
        if ((detail & 0x4) != 0) {
            parts.push_back("TILT=" + std::to_string(((detail >> 4) & 15) * 2) + "deg");
        }
        if ((detail & 0x2) != 0) {
            parts.push_back("ROLL=" + std::to_string(((detail >> 8) & 15) * 2) + "deg");
        }
        if ((detail & 0x1) != 0) {
            parts.push_back("PAN=" + std::to_string((detail >> 12) * 2) + "deg");
        }
        return joined(parts, kSeparator);
    }
    default: break;
    }
    const auto bits = bitsOf(kJupBits, statusClass);
    return bits ? formatBitList8(detail, *bits) : std::string();
}

// Set bits are printed from the lowest up, so 0x0005 with kInputList gives "INPUT 1 REDUNDANCY |
// ENCODING". Each set bit without a row adds its own "Unknown", so no set bit is dropped silently.
// The rows must not be null, because they are appended directly.
std::string StatusHelper::formatBitList(std::uint16_t detail, std::span<const char *const> list)
{
    std::string text;
    for (std::size_t bit = 0; bit < 16; ++bit) {
        if ((detail & (1u << bit)) == 0) {
            continue;
        }
        if (!text.empty()) {
            text += kSeparator;
        }
        text += bit < list.size() ? list[bit] : kUnknown;
    }
    return text;
}

std::string StatusHelper::formatBitList8(std::uint16_t detail, std::span<const char *const> list)
{
    // The minimum is needed because first() must not ask for more rows than the list has. Limiting
    // the list doesn't mask the detail word: bits 8 to 15 are still visited and print "Unknown".
    return formatBitList(detail, list.first(std::min<std::size_t>(list.size(), 8)));
}

// The word packs four fields: bits 0 to 5 name sensors, 6 and 7 a model error, 8 to 11 a feature
// error, 12 to 15 a sequence error. 0x1043 gives "S1 | S2 (UNKNOWN MODEL-TYPE, SEQUENCE)".
std::string StatusHelper::formatSensorConfigurationDetail(std::uint16_t detail)
{
    std::vector<std::string> sensors;
    for (int bit = 0; bit < 6; ++bit) {
        if ((detail & (1u << bit)) != 0) {
            sensors.push_back("S" + std::to_string(bit + 1));
        }
    }
    std::string text = joined(sensors, kSeparator);
    const std::vector<std::string> errors = getSensorConfigurationErrors(detail);
    if (!errors.empty()) {
        // With no sensor bit set the text starts with this space.
        text += " (" + joined(errors, ", ") + ")";
    }
    return text;
}

std::vector<std::string> StatusHelper::getSensorConfigurationErrors(std::uint16_t detail)
{
    std::vector<std::string> errors;
    // The two bits form one value, not two flags; with both set no model error is added.
    switch (detail & 0xC0) {
    case 0x40: errors.emplace_back("UNKNOWN MODEL-TYPE"); break;
    case 0x80: errors.emplace_back("WRONG MODEL-TYPE"); break;
    default: break;
    }
    // The mask keeps the index within the 16 entries. Entry 0 and those not filled in are null,
    // which means nothing to report, so an unlisted value is left out and not shown as "Unknown".
    if (const char *feature = kFeatureErrors[(detail >> 8) & 0xF]) {
        errors.emplace_back(feature);
    }
    if (const char *sequence = kSequenceErrors[(detail >> 12) & 0xF]) {
        errors.emplace_back(sequence);
    }
    return errors;
}

} // namespace Corvane
