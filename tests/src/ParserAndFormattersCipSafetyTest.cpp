// CIP safety identifiers: configuration ids, dates and times, and network numbers, against an independent model.
#include "ParserAndFormatters.h"

#include "ParserAndFormattersTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing::ParserAndFormattersTests;

TEST(ParserAndFormattersScid, EdgeCases)
{
    inBothLocales([] {
        EXPECT_EQ(formatScidId(0x1234ABCDu), "1234_ABCD");
        EXPECT_EQ(formatScidId(0), "0000_0000");
        EXPECT_EQ(formatScidDate(0), "01-01-1972");
        // Day 0 is the first of January 1972. That year is a leap year, so day 59, after 31 days
        // of January and 28 of February, is the 29th.
        EXPECT_EQ(formatScidDate(59), "29-02-1972");
        EXPECT_EQ(formatScidDate(65535), "06-06-2151");
        // 3723004 ms are one hour (3600000), two minutes (120000), three seconds and 4 ms.
        EXPECT_EQ(formatScidTime(3723004u), "01:02:03.004");
        EXPECT_EQ(formatScidTime(0), "00:00:00.000");
        // The text is cut to 12 characters. From 100 hours on the hours need a third digit, so the
        // last digit of the milliseconds is lost, and with four digits of hours the last two are.
        EXPECT_EQ(formatScidTime(360000000u), "100:00:00.00");
        EXPECT_EQ(formatScidTime(0xFFFFFFFFu), "1193:02:47.2");

        const std::uint8_t controllerBytes[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
        // The last two bytes form the first group of the text and the first four bytes the other
        // two.
        EXPECT_EQ(formatSnn(controllerBytes), "9abc_1234_5678");
        std::uint8_t bytes[6] = {};
        EXPECT_TRUE(parseSnn("9ABC_1234_5678", bytes));
        // parseSnn stores the number of the last two groups first and the first group after it,
        // each with the least significant byte in front. This is not the order formatSnn reads, so
        // its result has to pass through snnInPageOrder before it is formatted.
        EXPECT_EQ(std::vector<int>(bytes, bytes + 6), (std::vector<int>{0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A}));
        EXPECT_FALSE(parseSnn("9abc_1234", bytes));
        // A failed parse keeps the groups it could read and sets the missing ones to zero: here
        // the third group is absent, so the first two bytes are 0. Callers must go by the return
        // value, not by the bytes.
        EXPECT_EQ(std::vector<int>(bytes, bytes + 6), (std::vector<int>{0, 0, 0x34, 0x12, 0xBC, 0x9A}));
        EXPECT_FALSE(parseSnn("", bytes));
        EXPECT_EQ(std::vector<int>(bytes, bytes + 6), (std::vector<int>(6, 0)));
        EXPECT_FALSE(parseSnn("1_2_3", nullptr));
        // These two calls have no result to compare; they pass if a null source or target is
        // tolerated.
        snnInPageOrder(nullptr, bytes);
        snnInPageOrder(bytes, nullptr);
        EXPECT_EQ(formatSnn(nullptr), "");
    });
}

// A number about to be written: blanks may follow the third group, nothing else, where parseSnn takes the groups
// as far as they go.
TEST(ParserAndFormattersScid, WholeSnnTakesOnlyBlanksAfterTheThirdGroup)
{
    struct Case {
        std::string text;
        bool whole;   // parseWholeSnn
        bool leading; // parseSnn
    };
    // A group takes at most four digits, so in "1234_5678_9abcd" the d is left over: parseSnn
    // ignores it, the strict parser refuses the text. In "1234_5678_9ab c" the third group is 9ab
    // and the rest begins at the blank.
    const Case cases[] = {
        {"1234_5678_9abc", true, true},
        {"1234_5678_9ABC \t\r\n", true, true},
        {"1234_5678_9abcx", false, true},
        {"1234_5678_9abcd", false, true},
        {"1234_5678_9abc_def0", false, true},
        {"1234_5678_9ab c", false, true},
        {std::string("1234_5678_9abc\0ff", 17), false, true},
        {"1234_5678", false, false},
        {"", false, false},
    };
    inBothLocales([&] {
        for (const Case &c : cases) {
            std::uint8_t whole[kSnnSize] = {};
            std::uint8_t leading[kSnnSize] = {};
            EXPECT_EQ(parseWholeSnn(c.text, whole), c.whole) << "'" << c.text << "'";
            EXPECT_EQ(parseSnn(c.text, leading), c.leading) << "'" << c.text << "'";
            // The bytes are compared just for accepted texts; what a refused one leaves in whole
            // is not checked here.
            if (c.whole) {
                EXPECT_EQ(std::vector<int>(whole, whole + kSnnSize), std::vector<int>(leading, leading + kSnnSize));
            }
        }
        EXPECT_FALSE(parseWholeSnn("1234_5678_9abc", nullptr));
    });
}

// The bytes as the device operations send them: the 32-bit number, then the 16-bit number, each most
// significant byte first.
std::vector<int> wireOrder(const std::uint8_t *bytes)
{
    // The bytes 78 56 34 12 BC 9A, as parseSnn makes them, become 12 34 56 78 9A BC.
    return {bytes[3], bytes[2], bytes[1], bytes[0], bytes[5], bytes[4]};
}

TEST(ParserAndFormattersScid, AgreesWithModelAndRoundTrips)
{
    inBothLocales([] {
        std::mt19937 random(17);
        static const char upper[] = "0123456789ABCDEF";
        for (int i = 0; i < kRandomRounds; ++i) {
            const auto id = static_cast<std::uint32_t>(random());
            std::string idText;
            // The digits come from the most significant end, and the shifts 28, 24, 20 and 16 make
            // the first four, so the underscore follows shift 16.
            for (int shift = 28; shift >= 0; shift -= 4) {
                idText += upper[(id >> shift) & 0xF];
                if (shift == 16) {
                    idText += '_';
                }
            }
            ASSERT_EQ(formatScidId(id), idText);

            const auto days = static_cast<std::uint16_t>(random());
            // 730 days lie between the start of 1970, where time_t counts from, and the start of
            // 1972, as neither year between is a leap year. The addition is done in time_t after
            // widening the 16-bit day.
            const std::time_t seconds = (static_cast<std::time_t>(days) + 730) * 86400;
            std::tm tm{};
            // The conversion is in UTC, so the time zone of the machine cannot move the date by a
            // day.
            ASSERT_NE(gmtime_r(&seconds, &tm), nullptr);
            char date[32];
            std::snprintf(date, sizeof date, "%02d-%02d-%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
            ASSERT_EQ(formatScidDate(days), date) << days;

            // Shifting by 0 to 31 bits spreads the values over all magnitudes; without it nearly
            // every time would have three or four digits of hours, and short ones would hardly be
            // tested.
            const auto ms = static_cast<std::uint32_t>(random() >> (random() % 32));
            const auto pad = [](std::uint32_t value, std::size_t width) {
                std::string s = std::to_string(value);
                return std::string(s.size() < width ? width - s.size() : 0, '0') + s;
            };
            const std::string time = (pad(ms / 3600000, 2) + ":" + pad(ms / 60000 % 60, 2) + ":" +
                                      pad(ms / 1000 % 60, 2) + "." + pad(ms % 1000, 3))
                                         .substr(0, 12);
            ASSERT_EQ(formatScidTime(ms), time) << ms;

            std::uint8_t controller[6];
            for (std::uint8_t &b : controller) {
                b = static_cast<std::uint8_t>(random());
            }
            const std::string snn = formatSnn(controller);
            ASSERT_EQ(snn, hexByte(controller[4]) + hexByte(controller[5]) + "_" + hexByte(controller[0]) +
                               hexByte(controller[1]) + "_" + hexByte(controller[2]) + hexByte(controller[3]));
            std::uint8_t parsed[6] = {};
            ASSERT_TRUE(parseSnn(snn, parsed));
            // The parsed bytes have another order than the controller's, so they are rearranged
            // before the comparison.
            ASSERT_EQ(wireOrder(parsed), std::vector<int>(controller, controller + 6)) << snn;
            // Put in page order, what parseSnn made formats back to the text, in place as well.
            std::uint8_t page[6] = {};
            snnInPageOrder(parsed, page);
            ASSERT_EQ(std::vector<int>(page, page + 6), wireOrder(parsed)) << snn;
            ASSERT_EQ(formatSnn(page), snn);
            // Source and target are the same array here, so the function must not overwrite a byte
            // it still has to read.
            snnInPageOrder(parsed, parsed);
            ASSERT_EQ(std::vector<int>(parsed, parsed + 6), std::vector<int>(page, page + 6)) << snn;

            const std::string typed = randomNumberText(random, "0123456789abcdefABCDEF", "_-", 3);
            unsigned g[3] = {};
            // The width of 4 in each %04x stops a group after four characters, as parseSnn does.
            const int read = std::sscanf(typed.c_str(), "%04x_%04x_%04x", &g[0], &g[1], &g[2]);
            // sscanf returns -1 for an empty text, which max turns into 0. Groups that were not
            // read count as zero, matching what parseSnn stores for them.
            for (int k = std::max(read, 0); k < 3; ++k) {
                g[k] = 0;
            }
            // The second group is the upper half of the 32-bit number: "1_2_3" gives 2 * 65536 + 3
            // = 131075, so the expected bytes are 3, 0, 2, 0, 1, 0.
            const std::uint32_t number = g[1] * 65536u + g[2];
            const std::vector<int> expected = {
                static_cast<int>(number & 0xFF),         static_cast<int>((number >> 8) & 0xFF),
                static_cast<int>((number >> 16) & 0xFF), static_cast<int>(number >> 24),
                static_cast<int>(g[0] & 0xFF),           static_cast<int>((g[0] >> 8) & 0xFF)};
            std::uint8_t bytes[6];
            // The fill pattern shows up in the comparison if parseSnn leaves a byte unwritten,
            // also when it returns false.
            std::memset(bytes, 0xEE, sizeof bytes);
            ASSERT_EQ(parseSnn(typed, bytes), read == 3) << "'" << typed << "'";
            ASSERT_EQ(std::vector<int>(bytes, bytes + 6), expected) << "'" << typed << "'";
        }
    });
}

} // namespace
