// Serial numbers of controllers and sensors in their long and short forms.
#include "ParserAndFormatters.h"

#include "ParserAndFormattersInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace Corvane {

using namespace ParserAndFormattersDetail;

void formatSerialNumber(std::uint32_t serialNumber, char *buffer, std::size_t size)
{
    if (buffer == nullptr || size == 0) {
        return;
    }
    // At most kSerialNumberBufferSize bytes are cleared; the rest of a larger buffer keeps its
    // content.
    std::memset(buffer, 0, std::min(size, kSerialNumberBufferSize));
    char text[kSerialNumberBufferSize] = {};
    if (serialNumber >= 0x1000000u) {
        // Long form: the bits from 17 up in hex, the low 17 bits in decimal. 0x1020005 gives
        // "0081-00005".
        std::snprintf(text, sizeof text, "%04X-%05u", static_cast<unsigned>(serialNumber >> 17),
                      static_cast<unsigned>(serialNumber & 0x1FFFF));
    } else {
        // Short form: two 7-bit characters and a 10-bit number, such as "AB123". Numbers from 1000
        // to 1023 put ':' in the hundreds place, which parseShortSerialNumber turns back into ten
        // hundreds.
        const std::uint32_t n = serialNumber & 0x3FF;
        text[0] = static_cast<char>((serialNumber >> 17) & 0x7F);
        text[1] = static_cast<char>((serialNumber >> 10) & 0x7F);
        text[2] = static_cast<char>(n / 100 + '0');
        text[3] = static_cast<char>((n / 10) % 10 + '0');
        text[4] = static_cast<char>(n % 10 + '0');
    }
    // One byte is kept for the terminator, so a small buffer gets a cut text.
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

// Reverses the short branch of formatSerialNumber. Fewer than five characters give 0, and
// characters after the fifth are ignored.
std::uint32_t parseShortSerialNumber(std::string_view text)
{
    if (text.size() < 5) {
        return 0;
    }
    const auto c = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])); };
    const std::uint32_t number = 100u * (c(2) - '0') + 10u * (c(3) - '0') + (c(4) - '0');
    return (c(0) << 17) | (c(1) << 10) | number;
}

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
        // The mask keeps a number above 131071 from spilling into the model and revision bits.
        return (n & 0x1FFFF) | (h << 17);
    }
    // Without a dash only a five-character text counts, read as plain decimal; zero and negative
    // values give 0.
    const std::int64_t v = view.size() == 5 ? readAtoi(view) : 0;
    return v > 0 ? static_cast<std::uint32_t>(v) : 0;
}

std::uint32_t composeSerialNumber(std::uint32_t number, std::uint32_t hwid, bool longForm)
{
    if (!longForm) {
        return number;
    }
    // Bits 12 to 25 of the hardware id, revision and raw model type, move to bits 17 to 30, where
    // getSerialModelAndRevision reads them.
    return ((hwid & 0x3FFF000u) << 5) | (number & 0x1FFFFu);
}

std::uint32_t getSerialNumberValue(std::uint32_t serialNumber)
{
    if (serialNumber >= 0x1000000u) {
        return serialNumber & 0x1FFFF;
    }
    char text[kSerialNumberBufferSize];
    formatSerialNumber(serialNumber, text, sizeof text);
    // Leading characters above '9' become '9' so that the whole text reads as decimal: "AB123"
    // gives 99123.
    for (int i = 0; i < 2; ++i) {
        if (text[i] > '9') {
            text[i] = '9';
        }
    }
    const std::int64_t v = readAtoi(std::string_view(text));
    return static_cast<std::uint32_t>(v);
}

bool getSerialModelAndRevision(std::uint32_t serialNumber, std::uint32_t *modelType, std::uint32_t *hwRevision)
{
    const bool longForm = serialNumber >= 0x1000000u;
    // The serial number has no room for bit 27 of the hardware id, so this is the raw model type,
    // without the change from 4 to 13.
    if (modelType != nullptr) {
        *modelType = longForm ? (serialNumber >> 23) & 0xFF : 0;
    }
    if (hwRevision != nullptr) {
        *hwRevision = longForm ? (serialNumber >> 17) & 0x3F : 0;
    }
    return longForm;
}

} // namespace Corvane
