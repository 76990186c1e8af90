// Version words as texts and back.
#include "ParserAndFormatters.h"

#include "ParserAndFormattersInternal.h"

#include <string>

namespace Corvane {

using namespace ParserAndFormattersDetail;

// The same word reads differently in each layout: 0x01020003 is "1.2.3" in three parts and "258.3"
// in two.
std::string formatVersion(std::uint32_t version, bool threePart)
{
    if (version == 0) {
        return kNotAvailable;
    }
    if (threePart) {
        return printed("%u.%u.%u", version >> 24, (version >> 16) & 0xFF, version & 0xFFFF);
    }
    return printed("%u.%u", version >> 16, version & 0xFFFF);
}

// 0 stands for no version, as in formatVersion, and is also the answer to a text that can't be
// read. Anything after the last number needed is ignored.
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
    // For these sensors only the low byte of the upper half is the major number: 0x01020003 prints
    // "2.3" here, but "258.3" for the Ulvar families or an older revision.
    if (family != SensorFamilyUlvarV1 && family != SensorFamilyUlvarV2 && protocolAtLeast28()) {
        major &= 0xFF;
    }
    return printed("%u.%u", major, version & 0xFFFF);
}

} // namespace Corvane
