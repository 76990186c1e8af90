// Texts of the device's enumerations and numeric identities, and their parsers.
// Every function is pure (two read the process-wide revision flags) and none depends on the process locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Corvane {

// Sensor family as the controller numbers it; any other value may arrive from a device.
enum SensorFamily : std::int32_t {
    SensorFamilyUlvarV1 = 0,
    SensorFamilyJup = 2,
    SensorFamilyUlvarV2 = 3,
};

// The bytes of `text` that fit `limit` without splitting a UTF-8 character.
std::size_t utf8PrefixLength(std::string_view text, std::size_t limit);

// Enumerations: a parser accepts exactly one of its table's texts (case-sensitive, untrimmed) and leaves the
// code untouched otherwise; a formatter writes "n.a." for a code outside its table unless noted.
bool parseAccessSensitivity(std::string text, std::int32_t *code);
bool parseRestartSensitivity(std::string text, std::int32_t *code);
bool parseInterferenceRobustnessLevel(std::string text, std::int32_t *code);
bool parseMaskingSensitivity(std::string text, std::int32_t *code);
bool parseOssdPulseWidth(std::string text, std::int32_t *code);
bool parseFieldRestartMode(std::string text, std::int32_t *code);
bool parseInputFunction(std::string text, std::int32_t *code);
bool parseInputChannelFunction(std::string text, std::int32_t *code);
bool parseOutputFunction(std::string text, std::int32_t *code);
bool parseUserProgrammingTool(std::string text, std::int32_t *code);
bool parseSensorFamily(std::string text, std::int32_t *code);
bool parseUserRole(std::string text, std::int32_t *code);
// Whether the code is one of the user roles (observer to service).
bool isUserRole(std::int32_t code);
bool parseExpectedSensorModelType(std::string text, std::int32_t *code);
// The parser above, and besides its texts every text the formatter writes for a code (such as
// "R610A-W+R630A-W+R620A"), so that an expected type as read converts back to its code; never "n.a.".
bool parseExpectedSensorModelTypeAsRead(std::string text, std::int32_t *code);

std::string formatAccessSensitivity(std::int32_t code);
std::string formatRestartSensitivity(std::int32_t code);
std::string formatInterferenceRobustnessLevel(std::int32_t code);
std::string formatMaskingSensitivity(std::int32_t code);
std::string formatOssdPulseWidth(std::int32_t code);
std::string formatFieldRestartMode(std::int32_t code);
std::string formatInputFunction(std::int32_t code);
std::string formatInputChannelFunction(std::int32_t code);
std::string formatOutputFunction(std::int32_t code);
std::string formatUserProgrammingTool(std::int32_t code);
std::string formatSensorFamily(std::int32_t code);
std::string formatUserRole(std::int32_t code);
std::string formatExpectedSensorModelType(std::int32_t code);
std::string formatUserState(std::int32_t code);           // "unknown" outside the table
std::string formatUserOperationResult(std::int32_t code); // "Unknown" outside the table
std::string formatRadioProfile(std::int32_t code);        // "UNKNOWN" outside the table
std::string formatApplicationType(std::int32_t code);
std::string formatUsecaseType(std::int32_t code);
std::string formatSensorModelType(std::int32_t code);

// The four field restart modes as the device's 4-bit mask (bit i set: field i+1 restarts manually).
std::int32_t packFieldRestartModes(std::int32_t m1, std::int32_t m2, std::int32_t m3, std::int32_t m4);
void unpackFieldRestartModes(std::int32_t mask, std::int32_t *m1, std::int32_t *m2, std::int32_t *m3, std::int32_t *m4);

// Sensor hardware id: bits 0-5 bom, 12-17 hardware revision, 18-25 raw model type, 26 FCC, 27 RCS threshold.
std::uint8_t getSensorModelType(std::uint32_t hwid);
bool unpackSensorHwInfo(std::uint32_t hwid, std::uint32_t *bom, std::uint32_t *hwRevision, std::uint32_t *rawModelType,
                        std::uint32_t *modelType, bool *fccFlag, bool *rcsThresholdFlag);
std::string formatSensorHwVersion(std::uint32_t modelType, std::uint32_t revision);
// Major number in the upper 16 bits, minor in the lower 16; 0 when unknown.
std::uint32_t getSensorHwVersionCode(std::uint32_t modelType, std::uint32_t serialNumber, std::uint32_t fallback);

bool parseControllerModel(std::string text, std::int32_t *modelType);
// `revision` is the controller's firmware-version word; the third word is not read.
std::string formatControllerModel(std::uint32_t modelType, std::uint32_t revision, std::uint32_t spare = 0);

// Serial numbers: long form (at least 0x1000000) "%04X-%05u", short form two 7-bit letters and three digits.
constexpr std::size_t kSerialNumberBufferSize = 20;
// Zeroes the first min(size, 20) characters and writes the text, always NUL-terminated within `size`.
void formatSerialNumber(std::uint32_t serialNumber, char *buffer, std::size_t size = kSerialNumberBufferSize);
std::string formatSerialNumber(std::uint32_t serialNumber);
// 0 when the text is not accepted (or is null).
std::uint32_t parseSerialNumber(const char *text, bool longForm);
// 0 for a text shorter than five characters; the characters are not checked.
std::uint32_t parseShortSerialNumber(std::string_view text);
std::uint32_t composeSerialNumber(std::uint32_t number, std::uint32_t hwid, bool longForm);
std::uint32_t getSerialNumberValue(std::uint32_t serialNumber);
bool getSerialModelAndRevision(std::uint32_t serialNumber, std::uint32_t *modelType, std::uint32_t *hwRevision);

// Version words: three-part major.minor.build (8/8/16 bits) or two-part major.minor (16/16 bits); 0 is "n.a.".
std::string formatVersion(std::uint32_t version, bool threePart);
std::uint32_t parseVersion(std::string text, bool threePart);
std::string formatSensorFirmwareVersion(std::int32_t family, std::uint32_t version, std::uint32_t spare = 0);

// IPv4: first dotted number in the most significant byte.
std::string formatIpAddress(std::uint32_t address);
bool parseIpAddress(std::string text, std::uint32_t *address);
// As parseIpAddress, but only white space may follow the fourth number: for an address that is about to be
// written, where "192.168.0.1O" must not pass as 192.168.0.1.
bool parseWholeIpAddress(std::string text, std::uint32_t *address);
// MAC: high part the first two octets, low part the last four.
std::string formatMacAddress(std::uint16_t high, std::uint32_t low);
bool parseMacAddress(std::string text, std::uint32_t *high, std::uint32_t *low);
// As parseMacAddress, but only white space may follow the sixth number: for an address that is about to be written,
// where "00:1a:2b:3c:4d:5g" must not pass as 00:1a:2b:3c:4d:05.
bool parseWholeMacAddress(std::string text, std::uint32_t *high, std::uint32_t *low);

std::string formatHex16(std::uint32_t word);
std::string formatHex32(std::uint32_t word);

// CIP safety identifiers of the EtherNet/IP fieldbus.
std::string formatScidId(std::uint32_t id);
std::string formatScidDate(std::uint16_t daysSince1972);
std::string formatScidTime(std::uint32_t milliseconds);
constexpr std::size_t kSnnSize = 6;
std::string formatSnn(const std::uint8_t *bytes);
bool parseSnn(std::string text, std::uint8_t *bytes);
// As parseSnn, but only white space may follow the third group: for a number that is about to be written, where
// "1234_5678_9abcd" must not pass as 1234_5678_9abc.
bool parseWholeSnn(std::string text, std::uint8_t *bytes);
// The bytes parseSnn wrote, in the order the controller keeps them and formatSnn reads: the 32-bit number and
// then the 16-bit number, each most significant byte first. `parsed` and `page` may be the same bytes.
void snnInPageOrder(const std::uint8_t *parsed, std::uint8_t *page);

double convertTemperature(std::uint32_t raw);
std::string formatFieldbusStack(std::uint32_t id);

// Standard Base64 of RFC 4648 ("=" padding, one line however long); empty for no bytes.
std::string formatBase64(const std::uint8_t *data, std::size_t length);

// Cuts the text at its first character above 128; false when one was found.
bool checkAsciiText(char *buffer, std::uint8_t length);
std::string toLowerCase(std::string text);

struct UserListEntry {
    char name[16]; // NUL-terminated when shorter than 16 characters
    std::uint8_t state;
    std::uint8_t role;
    std::uint32_t timestamp; // seconds since 2000-01-01 00:00:00 UTC
};
void printUserEntry(const UserListEntry &entry);

} // namespace Corvane
