// IPv4 and MAC addresses and hexadecimal words as texts and back.
#include "ParserAndFormatters.h"

#include "ParserAndFormattersInternal.h"

#include <string>

namespace Corvane {

using namespace ParserAndFormattersDetail;

std::string formatIpAddress(std::uint32_t address)
{
    return printed("%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
}

namespace {

// Four dotted numbers of 0 to 255 from where the scanner stands; the scanner is left after the fourth.
bool scanIpAddress(Scanner &scanner, std::uint32_t *address)
{
    if (address == nullptr) {
        return false;
    }
    *address = 0;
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

} // namespace

bool parseIpAddress(std::string text, std::uint32_t *address)
{
    Scanner scanner(text);
    return scanIpAddress(scanner, address);
}

bool parseWholeIpAddress(std::string text, std::uint32_t *address)
{
    Scanner scanner(text);
    if (!scanIpAddress(scanner, address)) {
        return false;
    }
    if (!scanner.onlySpaceLeft()) {
        *address = 0;
        return false;
    }
    return true;
}

std::string formatMacAddress(std::uint16_t high, std::uint32_t low)
{
    return printed("%02x:%02x:%02x:%02x:%02x:%02x", (high >> 8) & 0xFFu, high & 0xFFu, low >> 24, (low >> 16) & 0xFF,
                   (low >> 8) & 0xFF, low & 0xFF);
}

namespace {

// Six hexadecimal numbers of 0 to 255 joined by colons from where the scanner stands; the scanner is left after the
// sixth.
bool scanMacAddress(Scanner &scanner, std::uint32_t *high, std::uint32_t *low)
{
    if (high == nullptr || low == nullptr) {
        return false;
    }
    *high = 0;
    *low = 0;
    std::uint32_t o[6] = {};
    for (int i = 0; i < 6; ++i) {
        if ((i > 0 && !scanner.literal(':')) || !scanner.number(16, 0, o[i]) || o[i] > 255) {
            return false;
        }
    }
    *high = (o[0] << 8) | o[1];
    *low = (o[2] << 24) | (o[3] << 16) | (o[4] << 8) | o[5];
    return true;
}

} // namespace

bool parseMacAddress(std::string text, std::uint32_t *high, std::uint32_t *low)
{
    Scanner scanner(text);
    return scanMacAddress(scanner, high, low);
}

bool parseWholeMacAddress(std::string text, std::uint32_t *high, std::uint32_t *low)
{
    Scanner scanner(text);
    if (!scanMacAddress(scanner, high, low)) {
        return false;
    }
    if (!scanner.onlySpaceLeft()) {
        *high = 0;
        *low = 0;
        return false;
    }
    return true;
}

std::string formatHex16(std::uint32_t word)
{
    return printed("0x%04x", word & 0xFFFF);
}

std::string formatHex32(std::uint32_t word)
{
    return printed("0x%08x", word);
}

} // namespace Corvane
