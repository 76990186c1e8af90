// Version texts of two and three numbers, and sensor firmware versions by revision.
#include "ParserAndFormatters.h"

#include "ParserAndFormattersTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

using namespace Corvane;
using namespace Corvane::Testing::ParserAndFormattersTests;

TEST(ParserAndFormattersVersion, EdgeCases)
{
    // The body runs through inBothLocales because the texts must come out alike whatever the
    // locale; the parser too must keep the point as its separator, so "1,2,3" below is read as 0.
    inBothLocales([] {
        // The three-number form packs 8, 8 and 16 bits: 16908291 is 0x01020003, hence 1, 2 and 3.
        // The two-number form splits the same word into halves of 16 bits.
        EXPECT_EQ(formatVersion(16908291u, true), "1.2.3");
        EXPECT_EQ(formatVersion(196628u, false), "3.20");
        EXPECT_EQ(formatVersion(0, true), "n.a.");
        EXPECT_EQ(formatVersion(0, false), "n.a.");
        EXPECT_EQ(formatVersion(0xFFFFFFFFu, true), "255.255.65535");
        EXPECT_EQ(formatVersion(0xFFFFFFFFu, false), "65535.65535");
        EXPECT_EQ(parseVersion("1.2.3", true), 16908291u);
        EXPECT_EQ(parseVersion("n.a.", true), 0u);
        EXPECT_EQ(parseVersion("", false), 0u);
        // The middle number keeps only its low 8 bits: 300 & 0xFF is 44.
        EXPECT_EQ(parseVersion("1.300.7", true), (1u << 24) | (44u << 16) | 7u);
        EXPECT_EQ(parseVersion("1.2.3 beta", true), 16908291u);
        // Spaces before a number are skipped, and text after the last number is ignored, as scanf
        // does.
        EXPECT_EQ(parseVersion(" 3. 20", false), 196628u);
        EXPECT_EQ(parseVersion("1.2", true), 0u);
        EXPECT_EQ(parseVersion("1,2,3", true), 0u);
        // Numbers beyond 32 bits are read without overflow.
        EXPECT_EQ(parseVersion("99999999999999999999.1.1", true), 0xFF010001u);
        // The oversized second number leaves 0xFFFF in the low half, with 1 above it.
        EXPECT_EQ(parseVersion("1.99999999999999999999", false), 0x1FFFFu);

        ScopedRevision below(false);
        EXPECT_EQ(formatSensorFirmwareVersion(2, (261u << 16) | 7u), "261.7");
        EXPECT_EQ(formatSensorFirmwareVersion(0, (261u << 16) | 7u), "261.7");
        EXPECT_EQ(formatSensorFirmwareVersion(2, 0), "n.a.");
        ScopedRevision from28(true);
        // With the flag true, first arguments 2 and 9 cut the upper half to its low byte: 261 is
        // 0x105, which leaves 5. Arguments 0 and 3 still print all 16 bits.
        EXPECT_EQ(formatSensorFirmwareVersion(2, (261u << 16) | 7u), "5.7");
        EXPECT_EQ(formatSensorFirmwareVersion(9, (261u << 16) | 7u), "5.7");
        EXPECT_EQ(formatSensorFirmwareVersion(0, (261u << 16) | 7u), "261.7");
        EXPECT_EQ(formatSensorFirmwareVersion(3, (261u << 16) | 7u), "261.7");
    });
}

TEST(ParserAndFormattersVersion, AgreesWithModelAndRoundTrips)
{
    inBothLocales([] {
        std::mt19937 random(7);
        for (int i = 0; i < kRandomRounds; ++i) {
            // The random shift spreads the values over all magnitudes, so short numbers and 0 turn
            // up as well as full 32-bit words.
            const auto v = static_cast<std::uint32_t>(random() >> (random() % 32));
            for (bool three : {true, false}) {
                const std::string model = v == 0  ? "n.a."
                                          : three ? std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) +
                                                        "." + std::to_string(v & 0xFFFF)
                                                  : std::to_string(v >> 16) + "." + std::to_string(v & 0xFFFF);
                ASSERT_EQ(formatVersion(v, three), model);
                ASSERT_EQ(parseVersion(model, three), v) << model;
            }
            const std::string text = randomNumberText(random, "0123456789", "., ", 3);
            int a = 0, b = 0, c = 0;
            // sscanf serves as the reference: a text counts only if all three numbers convert,
            // otherwise the expected version is 0.
            const int three = std::sscanf(text.c_str(), "%d.%d.%d", &a, &b, &c);
            // The first number needs no mask, since the unsigned shift by 24 drops everything
            // above its low byte.
            const std::uint32_t expectedThree = three == 3 ? (static_cast<std::uint32_t>(a) << 24) |
                                                                 ((static_cast<std::uint32_t>(b) & 0xFF) << 16) |
                                                                 (static_cast<std::uint32_t>(c) & 0xFFFF)
                                                           : 0;
            ASSERT_EQ(parseVersion(text, true), expectedThree) << "'" << text << "'";
            const int two = std::sscanf(text.c_str(), "%d.%d", &a, &b);
            const std::uint32_t expectedTwo =
                two == 2 ? (static_cast<std::uint32_t>(a) << 16) | (static_cast<std::uint32_t>(b) & 0xFFFF) : 0;
            ASSERT_EQ(parseVersion(text, false), expectedTwo) << "'" << text << "'";
        }
    });
}

} // namespace
