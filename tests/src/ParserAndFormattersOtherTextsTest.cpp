// Temperatures, fieldbus stack names, ASCII and UTF-8 texts, and the user list lines.
#include "ParserAndFormatters.h"

#include "ParserAndFormattersTestSupport.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

using namespace Corvane;
using namespace Corvane::Testing::ParserAndFormattersTests;

TEST(ParserAndFormattersOther, TemperatureStackAndTexts)
{
    {
        ScopedRevision from28(true);
        EXPECT_DOUBLE_EQ(convertTemperature(0x80000000u | 3000u), -3.0);
        EXPECT_DOUBLE_EQ(convertTemperature(25500u), 25.5);
    }
    {
        ScopedRevision below(false);
        EXPECT_DOUBLE_EQ(convertTemperature(0x80000000u | 3000u), 2147486.648);
    }
    {
        // The comma locale of these tests is really in force for the program's streams.
        ScopedLocale comma(true);
        std::ostringstream stream;
        stream << 1234.5;
        EXPECT_EQ(stream.str(), "1.234,5");
    }
    inBothLocales([] {
        EXPECT_EQ(formatFieldbusStack(0x50524F46u), "PNS1");
        EXPECT_EQ(formatFieldbusStack(0x45544331u), "ETC1");
        EXPECT_EQ(formatFieldbusStack(0), "");
        EXPECT_EQ(formatFieldbusStack(0x41420043u), "AB");

        char text[] = {'a', 'b', static_cast<char>(233), 'c', '\0'};
        EXPECT_FALSE(checkAsciiText(text, 4));
        EXPECT_STREQ(text, "ab");
        char edge[] = {'a', static_cast<char>(128), '\0', static_cast<char>(200), '\0'};
        EXPECT_TRUE(checkAsciiText(edge, 5));
        char bounded[] = {'a', 'b', static_cast<char>(250)};
        EXPECT_TRUE(checkAsciiText(bounded, 2));
        EXPECT_EQ(bounded[2], static_cast<char>(250));

        EXPECT_EQ(toLowerCase("ABC-xyz_Z09\xC4"), "abc-xyz_z09\xC4");
    });
}

TEST(ParserAndFormattersOther, PrintUserEntry)
{
    UserListEntry entry{};
    std::memcpy(entry.name, "operator", 8);
    entry.state = 3;
    entry.role = 1;
    {
        Corvane::Testing::LogCapture capture(6);
        printUserEntry(entry);
        ASSERT_EQ(capture.texts().size(), 1u);
        EXPECT_EQ(capture.texts()[0], "- operator\toperative\t  expert");
    }
    {
        Corvane::Testing::LogCapture capture(5);
        printUserEntry(entry);
        EXPECT_TRUE(capture.texts().empty());
    }
    // A full 16-character name without its NUL is read no further than the field.
    std::memset(entry.name, 'n', sizeof entry.name);
    entry.state = 9;
    entry.role = 4;
    Corvane::Testing::LogCapture capture(6);
    printUserEntry(entry);
    ASSERT_EQ(capture.texts().size(), 1u);
    EXPECT_EQ(capture.texts()[0], "- nnnnnnnnnnnnnnnn\tunknown\t service");
}

TEST(Utf8PrefixLength, CutsBeforeASplitCharacterOnly)
{
    struct Case {
        std::string text;
        std::size_t limit;
        std::size_t expected;
    };
    const Case cases[] = {
        {"", 4, 0},
        {"abc", 4, 3},
        {"abcd", 4, 4},
        {"abcde", 4, 4},
        {"ab\xC3\xA9", 4, 4},  // a two-byte character ending at the limit stays
        {"abc\xC3\xA9", 4, 3}, // one split at the limit goes whole
        {"a\xE2\x82\xAC"
         "b",
         3, 1}, // so does a three-byte one
        {"\xC3\xA9", 1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Corvane::utf8PrefixLength(c.text, c.limit), c.expected) << c.text << " / " << c.limit;
    }
}

} // namespace
