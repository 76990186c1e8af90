// Other number texts: temperature, fieldbus stack, ASCII checks, lower case, user entries and UTF-8 cuts.
#include "ParserAndFormatters.h"

#include "ParserAndFormattersInternal.h"
#include "Log.h"

#include <cstring>
#include <string>
#include <string_view>

namespace Corvane {

using namespace ParserAndFormattersDetail;

// From revision 28 bit 31 is a sign over a 31-bit magnitude, not two's complement: 0x800009C4
// gives -2.5. Below that revision the same word is one large positive number.
double convertTemperature(std::uint32_t raw)
{
    if (protocolAtLeast28() && (raw & 0x80000000u) != 0) {
        return -static_cast<double>(raw & 0x7FFFFFFFu) / 1000.0;
    }
    return static_cast<double>(raw) / 1000.0;
}

std::string formatFieldbusStack(std::uint32_t id)
{
    // Shifting takes the highest byte first, so the text doesn't depend on the host's byte order.
    const char chars[4] = {static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8),
                           static_cast<char>(id)};
    if (std::memcmp(chars, "PROF", 4) == 0) {
        return "PNS1";
    }
    // The array has no terminator; an id with a zero byte gives a shorter text.
    return std::string(chars, strnlen(chars, 4));
}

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
    if (!Log::passes(Poco::Message::PRIO_INFORMATION)) {
        return;
    }
    // A name that fills the whole field has no terminator, hence the bounded length.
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
    // With 'a' and a two-byte character, limit 2 gives 1.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return cut;
}

} // namespace Corvane
