// Feeds arbitrary text to the number and enumeration parsers, and arbitrary status words to the status texts;
// whatever a parser accepts must come back unchanged through its formatter.
#include "ParserAndFormatters.h"
#include "StatusHelper.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Corvane;

// The first byte modulo 8 picks the group: 0 to 5 are parsers, while 6 and 7 both reach the status
// texts. The remaining bytes are the text, which may be empty and may contain zero bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const std::uint8_t selector = data[0];
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

    switch (selector % 8) {
    case 0: {
        std::uint32_t address = 0;
        if (parseIpAddress(text, &address)) {
            std::uint32_t again = 0;
            if (!parseIpAddress(formatIpAddress(address), &again) || again != address) {
                std::abort();
            }
        }
        // A whole address is one that parseIpAddress reads too, to the same number.
        std::uint32_t whole = 0;
        // This compares with what the first parse left in address, so it has to come after that
        // parse.
        if (parseWholeIpAddress(text, &whole) && whole != address) {
            std::abort();
        }
        break;
    }
    case 1: {
        std::uint32_t high = 0, low = 0;
        if (parseMacAddress(text, &high, &low)) {
            std::uint32_t h = 0, l = 0;
            // The range test stands first so that the cast to 16 bits drops nothing: 0x12345 would
            // otherwise be formatted as 0x2345.
            if (high > 0xFFFF || !parseMacAddress(formatMacAddress(static_cast<std::uint16_t>(high), low), &h, &l) ||
                h != high || l != low) {
                std::abort();
            }
        }
        // A whole address is one that parseMacAddress reads too, to the same numbers.
        std::uint32_t wholeHigh = 0, wholeLow = 0;
        if (parseWholeMacAddress(text, &wholeHigh, &wholeLow) && (wholeHigh != high || wholeLow != low)) {
            std::abort();
        }
        break;
    }
    case 2:
        for (bool three : {true, false}) {
            const std::uint32_t version = parseVersion(text, three);
            // A version of 0 is taken as not parsed and is not formatted again. The same flag must
            // go to both parses and to the formatter, or the texts would differ in form.
            if (version != 0 && parseVersion(formatVersion(version, three), three) != version) {
                std::abort();
            }
        }
        break;
    case 3: {
        std::uint8_t bytes[kSnnSize] = {};
        // A whole number is one that parseSnn reads too, to the same bytes.
        std::uint8_t whole[kSnnSize] = {};
        if (parseWholeSnn(text, whole) && (!parseSnn(text, bytes) || std::memcmp(whole, bytes, kSnnSize) != 0)) {
            std::abort();
        }
        if (parseSnn(text, bytes)) {
            // The order in which the controller holds the bytes that are sent.
            const std::uint8_t controller[kSnnSize] = {bytes[3], bytes[2], bytes[1], bytes[0], bytes[5], bytes[4]};
            std::uint8_t again[kSnnSize] = {};
            // The formatter takes the controller's order and the parser returns the sent order, so
            // the round trip must end at bytes, not at controller.
            if (!parseSnn(formatSnn(controller), again) || std::memcmp(again, bytes, kSnnSize) != 0) {
                std::abort();
            }
            std::uint8_t page[kSnnSize] = {};
            // Checks the reordering against the one written out above: sent bytes 0 1 2 3 4 5 must
            // become 3 2 1 0 5 4.
            snnInPageOrder(bytes, page);
            if (std::memcmp(page, controller, kSnnSize) != 0) {
                std::abort();
            }
        }
        break;
    }
    case 4: {
        // This parser takes a C string, so the text is cut at its first zero byte before use.
        const std::string terminated(text.c_str());
        for (bool longForm : {false, true}) {
            const std::uint32_t serial = parseSerialNumber(terminated.c_str(), longForm);
            // Only long-form serials of 0x1000000 and above are sent through the formatter;
            // 0xFFFFFF is parsed but not compared.
            if (longForm && serial >= 0x1000000u &&
                parseSerialNumber(formatSerialNumber(serial).c_str(), true) != serial) {
                std::abort();
            }
            (void)getSerialNumberValue(serial);
        }
        break;
    }
    case 5: {
        std::int32_t code = 0;
        using Parser = bool (*)(std::string, std::int32_t *);
        const Parser parsers[] = {parseAccessSensitivity,       parseOutputFunction,  parseInputChannelFunction,
                                  parseExpectedSensorModelType, parseControllerModel, parseUserRole};
        // The results are ignored, so these calls only show that no text makes a parser crash. All
        // of them write to the same code.
        for (Parser parse : parsers) {
            (void)parse(text, &code);
        }
        (void)toLowerCase(text);
        // The check gets a writable copy with a terminator and an 8-bit count: "abc" is passed as
        // 4, terminator included, while 300 characters are capped at 255.
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        (void)checkAsciiText(buffer.data(), static_cast<std::uint8_t>(buffer.size() > 255 ? 255 : buffer.size()));
        break;
    }
    default: {
        if (text.size() < 4) {
            break;
        }
        // Every signed byte value is passed on, including those that name no family; 0xFF becomes
        // -1.
        const auto family = static_cast<SensorFamily>(static_cast<std::int8_t>(text[0]));
        const auto raw = static_cast<std::uint8_t>(text[1]);
        const auto detail =
            static_cast<std::uint16_t>((static_cast<std::uint8_t>(text[2]) << 8) | static_cast<std::uint8_t>(text[3]));
        std::string out;
        StatusHelper::formatError(family, raw, out);
        StatusHelper::formatStatusDetail(family, std::uint32_t{raw}, detail, (selector & 0x10) != 0, out);
        StatusHelper::formatStatusDetail(raw, detail, (selector & 0x10) != 0, out);
        StatusHelper::formatStatusCodeDetail(family, raw, detail, out);
        break;
    }
    }
    return 0;
}
