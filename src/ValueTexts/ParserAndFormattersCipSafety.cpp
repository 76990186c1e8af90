// CIP safety identifiers of the EtherNet/IP fieldbus: SCID and SNN texts.
#include "ParserAndFormatters.h"

#include "ParserAndFormattersInternal.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

namespace Corvane {

using namespace ParserAndFormattersDetail;

std::string formatScidId(std::uint32_t id)
{
    std::string text = printed("%08X", id);
    text.insert(4, "_");
    return text;
}

std::string formatScidDate(std::uint16_t daysSince1972)
{
    // Calendar date from a day count since 1970-01-01, in integer arithmetic (proleptic Gregorian, UTC).
    std::int64_t z = static_cast<std::int64_t>(daysSince1972) + 730 + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return printed("%02d-%02d-%04d", static_cast<int>(day), static_cast<int>(month), static_cast<int>(year));
}

std::string formatScidTime(std::uint32_t milliseconds)
{
    std::string text = printed("%02u:%02u:%02u.%03u", milliseconds / 3600000u, (milliseconds % 3600000u) / 60000u,
                               (milliseconds % 60000u) / 1000u, milliseconds % 1000u);
    if (text.size() > 12) {
        text.resize(12);
    }
    return text;
}

std::string formatSnn(const std::uint8_t *bytes)
{
    if (bytes == nullptr) {
        return {};
    }
    return printed("%02x%02x_%02x%02x_%02x%02x", bytes[4], bytes[5], bytes[0], bytes[1], bytes[2], bytes[3]);
}

namespace {

// Three groups of up to four hexadecimal digits joined by "_" from where the scanner stands, into the bytes as
// parseSnn describes; a group that cannot be read counts as 0. The scanner is left after the last group read.
bool scanSnn(Scanner &scanner, std::uint8_t *bytes)
{
    std::uint32_t g[3] = {};
    int read = 0;
    while (read < 3) {
        if (read > 0 && !scanner.literal('_')) {
            break;
        }
        if (!scanner.number(16, 4, g[read])) {
            g[read] = 0;
            break;
        }
        ++read;
    }
    const std::uint32_t number32 = g[1] * 65536u + g[2];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(number32 >> (8 * i));
    }
    bytes[4] = static_cast<std::uint8_t>(g[0]);
    bytes[5] = static_cast<std::uint8_t>(g[0] >> 8);
    return read == 3;
}

} // namespace

bool parseSnn(std::string text, std::uint8_t *bytes)
{
    if (bytes == nullptr) {
        return false;
    }
    Scanner scanner(text);
    return scanSnn(scanner, bytes);
}

bool parseWholeSnn(std::string text, std::uint8_t *bytes)
{
    if (bytes == nullptr) {
        return false;
    }
    Scanner scanner(text);
    return scanSnn(scanner, bytes) && scanner.onlySpaceLeft();
}

void snnInPageOrder(const std::uint8_t *parsed, std::uint8_t *page)
{
    if (parsed == nullptr || page == nullptr) {
        return;
    }
    const std::uint8_t bytes[kSnnSize] = {parsed[3], parsed[2], parsed[1], parsed[0], parsed[5], parsed[4]};
    std::copy(std::begin(bytes), std::end(bytes), page);
}

} // namespace Corvane
