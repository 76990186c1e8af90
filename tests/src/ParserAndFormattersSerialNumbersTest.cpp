// Serial numbers in their short and long forms, against an independent model.
#include "ParserAndFormatters.h"

#include "ParserAndFormattersTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

using namespace Corvane;
using namespace Corvane::Testing::ParserAndFormattersTests;

// Packs two characters at bits 17 and 10 above a ten-bit number, so 'A', 'B', 123 gives 65 *
// 131072 + 66 * 1024 + 123 = 8587387. Nothing is masked: the characters must be 7-bit and the
// number at most 1023, or the fields run into each other.
std::uint32_t shortSerial(char a, char b, std::uint32_t number)
{
    return (static_cast<std::uint32_t>(a) << 17) | (static_cast<std::uint32_t>(b) << 10) | number;
}

TEST(ParserAndFormattersSerial, EdgeCases)
{
    inBothLocales([] {
        EXPECT_EQ(formatSerialNumber(16777216u), "0080-00000");
        // The largest short value holds the number 1023. Its hundreds place is 10, which comes out
        // as '0' + 10, the colon, followed by 23.
        EXPECT_EQ(formatSerialNumber(16777215u), std::string("\x7f\x7f:23"));
        EXPECT_EQ(formatSerialNumber(shortSerial('A', 'B', 123)), "AB123");
        EXPECT_EQ(formatSerialNumber((0x0ABCu << 17) | 131071u), "0ABC-131071");
        EXPECT_EQ(formatSerialNumber(0xFFFFFFFFu), "7FFF-131071");
        EXPECT_EQ(formatSerialNumber(0), "");

        EXPECT_EQ(parseSerialNumber("0ABC-00042", true), (2748u << 17) | 42u);
        EXPECT_EQ(parseSerialNumber("0ABC-131071", true), (2748u << 17) | 131071u);
        // Only six digits of the unit number are read, and then the low 17 bits are kept: 999999
        // becomes 82495.
        EXPECT_EQ(parseSerialNumber("0ABC-9999999", true), (2748u << 17) | (999999u & 0x1FFFF));
        EXPECT_EQ(parseSerialNumber("0A?C-12x", true), (10u << 17) | 12u);
        EXPECT_EQ(parseSerialNumber("12345", true), 12345u);
        EXPECT_EQ(parseSerialNumber("00000", true), 0u);
        EXPECT_EQ(parseSerialNumber("-1234", true), 0u);
        EXPECT_EQ(parseSerialNumber("1234", true), 0u);
        EXPECT_EQ(parseSerialNumber("123456", true), 0u);
        EXPECT_EQ(parseSerialNumber("AB123", true), 0u);
        EXPECT_EQ(parseSerialNumber("AB12", true), 0u);
        EXPECT_EQ(parseSerialNumber("AB123", false), shortSerial('A', 'B', 123));
        EXPECT_EQ(parseSerialNumber("AB123XYZ", false), shortSerial('A', 'B', 123));
        EXPECT_EQ(parseSerialNumber("AB12", false), 0u);
        EXPECT_EQ(parseSerialNumber(nullptr, false), 0u);
        EXPECT_EQ(parseShortSerialNumber(""), 0u);

        // For a short serial, a leading character above '9' counts as 9, so AB123 has the value
        // 99123. A long one yields just its low 17 bits.
        EXPECT_EQ(getSerialNumberValue(shortSerial('A', 'B', 123)), 99123u);
        EXPECT_EQ(getSerialNumberValue(shortSerial('1', '2', 7)), 12007u);
        EXPECT_EQ(getSerialNumberValue(0x7654321u), 0x7654321u & 0x1FFFF);

        std::uint32_t model = 9, revision = 9;
        // A short serial has no model or revision, so the call fails and also clears the 9s that
        // were in the outputs.
        EXPECT_FALSE(getSerialModelAndRevision(shortSerial('A', 'B', 123), &model, &revision));
        EXPECT_EQ(model, 0u);
        EXPECT_EQ(revision, 0u);
        EXPECT_TRUE(getSerialModelAndRevision((21u << 23) | (1u << 17) | 5u, &model, &revision));
        EXPECT_EQ(model, 21u);
        EXPECT_EQ(revision, 1u);

        const std::uint32_t sensorHwid = hwid(21, 1, true, true, 5);
        EXPECT_EQ(composeSerialNumber(0x3ABCDu, sensorHwid, true), (21u << 23) | (1u << 17) | (0x3ABCDu & 0x1FFFF));
        EXPECT_EQ(composeSerialNumber(0x3ABCDu, sensorHwid, false), 0x3ABCDu);
    });

    char buffer[24];
    std::memset(buffer, 'x', sizeof buffer);
    formatSerialNumber(shortSerial('A', 'B', 1), buffer);
    EXPECT_STREQ(buffer, "AB001");
    // Without a size argument the formatter fills 20 bytes, padding with NULs after the text, so a
    // caller must provide at least that much. Byte 20 keeps its 'x'.
    EXPECT_EQ(std::string(buffer + 5, buffer + 20), std::string(15, '\0'));
    EXPECT_EQ(buffer[20], 'x');
    // A short buffer gets a cut, terminated text.
    char small[5];
    formatSerialNumber(16777216u, small, sizeof small);
    EXPECT_STREQ(small, "0080");
}

// Independent model of the serial-number texts.
std::string modelFormatSerial(std::uint32_t v)
{
    if (v >= 0x1000000u) {
        static const char digits[] = "0123456789ABCDEF";
        std::string text;
        const std::uint32_t head = v >> 17;
        for (int shift = 12; shift >= 0; shift -= 4) {
            text += digits[(head >> shift) & 0xF];
        }
        std::string unit = std::to_string(v & 0x1FFFF);
        return text + "-" + std::string(unit.size() < 5 ? 5 - unit.size() : 0, '0') + unit;
    }
    std::string text;
    text += static_cast<char>((v >> 17) & 0x7F);
    text += static_cast<char>((v >> 10) & 0x7F);
    const std::uint32_t n = v & 0x3FF;
    text += static_cast<char>('0' + n / 100);
    text += static_cast<char>('0' + n / 10 % 10);
    text += static_cast<char>('0' + n % 10);
    // The text ends at the first NUL, as it does for a reader of a C string. Value 0 starts with
    // two NUL characters and so gives an empty text, although three '0' digits follow them.
    return text.substr(0, std::strlen(text.c_str()));
}

std::uint32_t modelParseSerial(const std::string &text, bool longForm)
{
    // Going through unsigned char keeps the value non-negative. Subtracting 48 from a character
    // below '0' then wraps modulo 2^32, which is well defined and still gives one exact expected
    // result for odd texts.
    const auto u = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])); };
    if (!longForm) {
        if (text.size() < 5) {
            return 0;
        }
        return (u(0) << 17) | (u(1) << 10) | (100 * (u(2) - 48) + 10 * (u(3) - 48) + (u(4) - 48));
    }
    if (text.size() >= 5 && text[4] == '-') {
        std::size_t hexLength = 0;
        // The loop needs no length check of its own, because the branch is entered only with at
        // least five characters.
        while (hexLength < 4 && std::isxdigit(static_cast<unsigned char>(text[hexLength]))) {
            ++hexLength;
        }
        const std::uint32_t h = hexLength ? std::stoul(text.substr(0, hexLength), nullptr, 16) : 0;
        std::size_t decLength = 0;
        while (decLength < 6 && 5 + decLength < text.size() &&
               std::isdigit(static_cast<unsigned char>(text[5 + decLength]))) {
            ++decLength;
        }
        const std::uint32_t n = decLength ? std::stoul(text.substr(5, decLength)) : 0;
        return (n & 0x1FFFF) | (h << 17);
    }
    // Without a dash the whole text must be five characters long, but atoi may stop earlier:
    // "1234x" gives 1234, while "-1234" fails the positive check.
    const int v = std::atoi(text.c_str());
    return text.size() == 5 && v > 0 ? static_cast<std::uint32_t>(v) : 0;
}

// A uniform 32-bit value would be below 0x1000000 only once in 256 draws. One case in three is
// therefore forced into the short range and another into the long range up to 0x7FFFFFFF.
std::uint32_t randomSerialValue(std::mt19937 &random)
{
    switch (random() % 3) {
    case 0: return static_cast<std::uint32_t>(random());
    case 1: return static_cast<std::uint32_t>(random()) & 0xFFFFFF;
    default: return 0x1000000u + static_cast<std::uint32_t>(random()) % 0x7F000000u;
    }
}

// Gives 0 to 11 characters: digits alone, a free mix, or a mix with a dash forced to index 4 so
// that the long-form branch is reached often.
std::string randomSerialText(std::mt19937 &random)
{
    static const std::string alphabet = "0123456789abcdefABCDEFgxz- +.";
    std::string text;
    const int kind = random() % 3;
    const std::size_t length = random() % 12;
    for (std::size_t i = 0; i < length; ++i) {
        text += kind == 0 ? alphabet[random() % 10] : alphabet[random() % alphabet.size()];
    }
    if (kind == 2 && text.size() >= 5) {
        text[4] = '-';
    }
    return text;
}

TEST(ParserAndFormattersSerial, AgreesWithModelAndRoundTrips)
{
    inBothLocales([] {
        std::mt19937 random(20261212);
        for (int i = 0; i < kRandomRounds; ++i) {
            const std::uint32_t v = randomSerialValue(random);
            const std::string text = formatSerialNumber(v);
            ASSERT_EQ(text, modelFormatSerial(v)) << v;
            const bool longForm = v >= 0x1000000u;
            // A short serial can be read back only if neither character is NUL, since a NUL would
            // cut the text. Numbers from 1000 to 1023 do survive, because ':' minus 48 is 10
            // again.
            if (longForm ||
                (((v >> 17) & 0x7F) != 0 && ((v >> 10) & 0x7F) != 0 && (v & 0x3FF) <= 1023 && (v >> 24) == 0)) {
                ASSERT_EQ(parseSerialNumber(text.c_str(), longForm), v) << text;
            }
            const std::string typed = randomSerialText(random);
            for (bool flag : {false, true}) {
                ASSERT_EQ(parseSerialNumber(typed.c_str(), flag), modelParseSerial(typed, flag))
                    << "'" << typed << "' " << flag;
            }
            if (!longForm) {
                std::string five = modelFormatSerial(v);
                // Raises nothing and only lowers characters above '9' to '9', so that atoi sees
                // the digits the function is expected to use. The size check covers texts cut
                // short by a NUL.
                for (std::size_t k = 0; k < 2 && k < five.size(); ++k) {
                    if (five[k] > '9') {
                        five[k] = '9';
                    }
                }
                ASSERT_EQ(getSerialNumberValue(v), static_cast<std::uint32_t>(std::atoi(five.c_str()))) << v;
            }
        }
    });
}

} // namespace
