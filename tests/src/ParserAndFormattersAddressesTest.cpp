// IP and MAC addresses and hexadecimal numbers as texts and back, against independent models.
#include "ParserAndFormatters.h"

#include "ParserAndFormattersTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

using namespace Corvane;
using namespace Corvane::Testing::ParserAndFormattersTests;

TEST(ParserAndFormattersAddress, EdgeCases)
{
    inBothLocales([] {
        std::uint32_t address = 99;
        EXPECT_FALSE(parseIpAddress("192.168.0.256", &address));
        // A rejected text sets the output to 0 instead of leaving it alone; the starting value of
        // 99 makes the difference visible.
        EXPECT_EQ(address, 0u);
        EXPECT_TRUE(parseIpAddress("10.0.0.1", &address));
        EXPECT_EQ(address, 167772161u);
        // Blanks before a number are skipped and text after the fourth number is ignored, so this
        // gives the same 10 * 2^24 + 1 = 167772161 as the plain address.
        EXPECT_TRUE(parseIpAddress(" 10. 0.0.1/24", &address));
        EXPECT_EQ(address, 167772161u);
        EXPECT_FALSE(parseIpAddress("10.0.0", &address));
        EXPECT_FALSE(parseIpAddress("10.0.-1.0", &address));
        // 4294967297 is 2^32 + 1. Cut to 32 bits it would become 1 and pass as a valid first
        // number, so the range has to be checked before any narrowing.
        EXPECT_FALSE(parseIpAddress("4294967297.0.0.1", &address));
        // This number does not fit into 64 bits either, so the overflow has to end in a rejection
        // too.
        EXPECT_FALSE(parseIpAddress("-99999999999999999999.0.0.1", &address));
        EXPECT_FALSE(parseIpAddress("10.0.0.1", nullptr));
        EXPECT_EQ(formatIpAddress(0xC0A80001u), "192.168.0.1");
        EXPECT_EQ(formatIpAddress(0xFFFFFFFFu), "255.255.255.255");

        std::uint32_t high = 9, low = 9;
        EXPECT_TRUE(parseMacAddress("00:1a:2b:3c:4d:5e", &high, &low));
        // The first two bytes go into the high word, 0x001a = 26, and the other four into the low
        // word, 0x2b3c4d5e = 725372254.
        EXPECT_EQ(high, 26u);
        EXPECT_EQ(low, 725372254u);
        EXPECT_EQ(formatMacAddress(26, 725372254u), "00:1a:2b:3c:4d:5e");
        // A "0x" prefix, single digits and mixed case are accepted in a group.
        EXPECT_TRUE(parseMacAddress("0xA:B:c:D:e:0F", &high, &low));
        EXPECT_EQ(high, 0x0A0Bu);
        EXPECT_EQ(low, 0x0C0D0E0Fu);
        // 0x100 is 256, one more than a byte holds. The failure clears both words, though five
        // groups were valid.
        EXPECT_FALSE(parseMacAddress("00:1a:2b:3c:4d:100", &high, &low));
        EXPECT_EQ(high, 0u);
        EXPECT_EQ(low, 0u);
        EXPECT_FALSE(parseMacAddress("00-1a-2b-3c-4d-5e", &high, &low));
        EXPECT_FALSE(parseMacAddress("00:1a:2b:3c:4d", &high, &low));
        // Numbers beyond 32 bits stay out of range, whatever their sign.
        EXPECT_FALSE(parseMacAddress("00:1a:2b:3c:4d:100000001", &high, &low));
        // Cut to 32 bits, 100000001 and -1FFFFFFFF would both leave 1, a valid byte.
        EXPECT_FALSE(parseMacAddress("00:1a:2b:3c:4d:-1FFFFFFFF", &high, &low));

        // 74565 is 0x12345; the 16-bit form keeps the low four digits and drops the leading 1.
        EXPECT_EQ(formatHex16(74565), "0x2345");
        EXPECT_EQ(formatHex16(0xABCD), "0xabcd");
        EXPECT_EQ(formatHex32(0xDEADBEEFu), "0xdeadbeef");
        EXPECT_EQ(formatHex32(1), "0x00000001");
    });
}

TEST(ParserAndFormattersAddress, IpAgreesWithModelAndRoundTrips)
{
    inBothLocales([] {
        // The fixed seed repeats the same sequence of values in every run, so a failing round can
        // be reproduced.
        std::mt19937 random(11);
        for (int i = 0; i < kRandomRounds; ++i) {
            const auto v = static_cast<std::uint32_t>(random());
            const std::string text = formatIpAddress(v);
            ASSERT_EQ(text, std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." +
                                std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF));
            std::uint32_t parsed = 0;
            ASSERT_TRUE(parseIpAddress(text, &parsed));
            ASSERT_EQ(parsed, v);

            // The second alphabet has no digits but 0, 1, 2 and 5, which makes numbers up to 255
            // likelier, so that valid addresses turn up beside the rejected ones.
            const std::string typed = randomNumberText(random, random() % 2 ? "0123456789" : "0120125", ".:", 4);
            int p[4] = {};
            // sscanf serves as the model because it is equally lenient: it skips blanks before a
            // number and ignores what follows the fourth. Reading into signed ints lets a negative
            // number show up and fail the range check.
            const bool valid = std::sscanf(typed.c_str(), "%d.%d.%d.%d", &p[0], &p[1], &p[2], &p[3]) == 4 &&
                               std::all_of(p, p + 4, [](int x) { return x >= 0 && x <= 255; });
            std::uint32_t address = 77;
            ASSERT_EQ(parseIpAddress(typed, &address), valid) << "'" << typed << "'";
            // The first number is made unsigned before the shift, since 128 or more moved up by 24
            // bits would reach the sign bit of an int. A rejected text has to give 0, not the 77
            // set above.
            const std::uint32_t expected =
                valid ? (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3] : 0;
            ASSERT_EQ(address, expected) << "'" << typed << "'";
        }
    });
}

// An address about to be written: blanks may follow the fourth number, nothing else; what may come before it is
// what parseIpAddress takes.
TEST(ParserAndFormattersAddress, WholeAddressTakesOnlyBlanksAfterTheFourthNumber)
{
    struct Case {
        std::string text;
        bool whole;          // parseWholeIpAddress
        bool leading;        // parseIpAddress
        std::uint32_t value; // of both, where they take the text
    };
    // Rows where the two flags differ hold a valid address followed by something other than
    // blanks, such as a letter O, a fifth number or a prefix length. The row with a null byte
    // passes its length of 11 explicitly, because a plain literal would end at that byte and hide
    // the rest from the parser.
    const Case cases[] = {
        {"192.168.0.1", true, true, 0xC0A80001u},
        {"192.168.0.1 ", true, true, 0xC0A80001u},
        {"192.168.0.1\t\r\n", true, true, 0xC0A80001u},
        {" 10. 0.0.1  ", true, true, 0x0A000001u},
        {"+10.0.0.1", true, true, 0x0A000001u},
        {"192.168.0.1O", false, true, 0xC0A80001u},
        {"10.0.0.1.5", false, true, 0x0A000001u},
        {"255.255.255.0 255", false, true, 0xFFFFFF00u},
        {"192.168.0.254x", false, true, 0xC0A800FEu},
        {"10.0.0.1/24", false, true, 0x0A000001u},
        {"10.0.0.1 x", false, true, 0x0A000001u},
        {std::string("10.0.0.1\0 9", 11), false, true, 0x0A000001u},
        {"10.0.0", false, false, 0},
        {"10.0.0.256", false, false, 0},
        {"", false, false, 0},
    };
    inBothLocales([&] {
        for (const Case &c : cases) {
            std::uint32_t whole = 99, leading = 99;
            EXPECT_EQ(parseWholeIpAddress(c.text, &whole), c.whole) << "'" << c.text << "'";
            EXPECT_EQ(whole, c.whole ? c.value : 0u) << "'" << c.text << "'";
            EXPECT_EQ(parseIpAddress(c.text, &leading), c.leading) << "'" << c.text << "'";
            EXPECT_EQ(leading, c.leading ? c.value : 0u) << "'" << c.text << "'";
        }
        EXPECT_FALSE(parseWholeIpAddress("10.0.0.1", nullptr));
    });

    // Against sscanf: four numbers of 0 to 255, then nothing but white space.
    inBothLocales([] {
        std::mt19937 random(17);
        for (int i = 0; i < kRandomRounds; ++i) {
            std::string typed = randomNumberText(random, random() % 2 ? "0123456789" : "0120125", ".:", 4);
            // Up to two blanks or tabs are added so that the accepted kind of ending occurs often
            // enough to be tested.
            typed += std::string(random() % 3, random() % 2 ? ' ' : '\t');
            int p[4] = {};
            // %n stores how many characters were read and does not count towards the result of 4.
            // It is reached after the fourth number, so end stays -1 when the scan stops early.
            // The checks below run from left to right, which keeps that -1 from being converted
            // into a huge search position.
            int end = -1;
            const bool valid = std::sscanf(typed.c_str(), "%d.%d.%d.%d%n", &p[0], &p[1], &p[2], &p[3], &end) == 4 &&
                               end >= 0 && std::all_of(p, p + 4, [](int x) { return x >= 0 && x <= 255; }) &&
                               typed.find_first_not_of(" \t", static_cast<std::size_t>(end)) == std::string::npos;
            std::uint32_t address = 77;
            ASSERT_EQ(parseWholeIpAddress(typed, &address), valid) << "'" << typed << "'";
            const std::uint32_t expected =
                valid ? (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3] : 0;
            ASSERT_EQ(address, expected) << "'" << typed << "'";
        }
    });
}

// A MAC address about to be written: as for an IPv4 one, blanks may follow the sixth number, nothing else.
TEST(ParserAndFormattersAddress, WholeMacAddressTakesOnlyBlanksAfterTheSixthNumber)
{
    struct Case {
        std::string text;
        bool whole;   // parseWholeMacAddress
        bool leading; // parseMacAddress
    };
    // The sixth group ends at the first character that is no hexadecimal digit: "5g" and "5 e"
    // both read as 5 with a rest, which the lenient parser ignores and the strict one refuses. The
    // length of 20 keeps the characters after the null byte in the text.
    const Case cases[] = {
        {"00:1a:2b:3c:4d:5e", true, true},
        {"00:1a:2b:3c:4d:5e \t\r\n", true, true},
        {"00:1a:2b:3c:4d:5g", false, true},
        {"00:1a:2b:3c:4d:5e:6f", false, true},
        {"00:1a:2b:3c:4d:5 e", false, true},
        {"00:1a:2b:3c:4d:5e-", false, true},
        {std::string("00:1a:2b:3c:4d:5e\0 7", 20), false, true},
        {"00:1a:2b:3c:4d", false, false},
        {"", false, false},
    };
    inBothLocales([&] {
        for (const Case &c : cases) {
            std::uint32_t wholeHigh = 9, wholeLow = 9, high = 9, low = 9;
            EXPECT_EQ(parseWholeMacAddress(c.text, &wholeHigh, &wholeLow), c.whole) << "'" << c.text << "'";
            EXPECT_EQ(parseMacAddress(c.text, &high, &low), c.leading) << "'" << c.text << "'";
            // An accepted text must give the same words from both parsers. A refused one must give
            // zeros from the strict parser, even where the lenient one has filled high and low.
            if (c.whole) {
                EXPECT_EQ(std::make_pair(wholeHigh, wholeLow), std::make_pair(high, low)) << "'" << c.text << "'";
            } else {
                EXPECT_EQ(std::make_pair(wholeHigh, wholeLow), std::make_pair(0u, 0u)) << "'" << c.text << "'";
            }
        }
        std::uint32_t high = 0;
        // One missing output is enough for a rejection, although the text is valid and the other
        // pointer could be written.
        EXPECT_FALSE(parseWholeMacAddress("00:1a:2b:3c:4d:5e", &high, nullptr));
    });
}

TEST(ParserAndFormattersAddress, MacAgreesWithModelAndRoundTrips)
{
    inBothLocales([] {
        std::mt19937 random(13);
        for (int i = 0; i < kRandomRounds; ++i) {
            // The high word carries two bytes, so the random value is cut to 16 bits; more would
            // not survive the round trip.
            const auto high = static_cast<std::uint16_t>(random());
            const auto low = static_cast<std::uint32_t>(random());
            const std::string text = formatMacAddress(high, low);
            ASSERT_EQ(text, hexByte(high >> 8) + ":" + hexByte(high) + ":" + hexByte(low >> 24) + ":" +
                                hexByte(low >> 16) + ":" + hexByte(low >> 8) + ":" + hexByte(low));
            std::uint32_t h = 0, l = 0;
            ASSERT_TRUE(parseMacAddress(text, &h, &l));
            ASSERT_EQ(h, high);
            ASSERT_EQ(l, low);

            std::string typed = randomNumberText(random, "0123456789abcdefABCDEF0", ":.", 6, 8);
            // A third of the texts get a "0x1" in front, so that prefixed numbers are compared as
            // well: a first group of "2" becomes 0x12. sscanf takes the prefix with %x too.
            if (random() % 3 == 0) {
                typed.insert(0, "0x1");
            }
            // %x into an unsigned turns a negative number into a large one, -1 into 0xFFFFFFFF, so
            // the single upper limit of 255 also rejects negative groups.
            unsigned o[6] = {};
            const bool valid =
                std::sscanf(typed.c_str(), "%x:%x:%x:%x:%x:%x", &o[0], &o[1], &o[2], &o[3], &o[4], &o[5]) == 6 &&
                std::all_of(o, o + 6, [](unsigned x) { return x <= 255; });
            std::uint32_t ph = 5, pl = 5;
            ASSERT_EQ(parseMacAddress(typed, &ph, &pl), valid) << "'" << typed << "'";
            // A rejected text must clear both words; the starting value of 5 would reveal one that
            // was left untouched.
            ASSERT_EQ(ph, valid ? (o[0] << 8) | o[1] : 0u) << "'" << typed << "'";
            ASSERT_EQ(pl, valid ? (o[2] << 24) | (o[3] << 16) | (o[4] << 8) | o[5] : 0u) << "'" << typed << "'";
        }
    });
}

} // namespace
