// Non-volatile items: non-safe strings and the CIP fieldbus settings.
#include "MockComManagerFixture.h"

#include "CipFieldbusRecord.h"

#include <cstring>
#include <string>

namespace {

using namespace Corvane::Testing::MockTest;

// Covers two kinds of settings that differ in where they end up: the CIP record is held by the
// mock and leaves the device file untouched, while non-safe strings are written to the file under
// "nicknames" and read back by id.
TEST_F(MockComManagerTest, CipSettingsStayInMemory)
{
    auto mock = connected();
    const std::string before = readFile(devicePath);
    Corvane::CipFieldbusRecord sent;
    sent.configurationControl = 0x12; // method 2, DNS on
    sent.endianness = 1;
    sent.ipAddress = 0xC0A8010Au;
    std::strcpy(sent.hostName, "cell-7");
    ASSERT_TRUE(mock->setCipFieldbusParams(sent));
    EXPECT_EQ(readFile(devicePath), before);

    // A fresh record, so the values compared can only come from the mock.
    Corvane::CipFieldbusRecord read;
    ASSERT_TRUE(mock->getCipFieldbusParams(read));
    EXPECT_EQ(read.configurationControl, 0x12);
    EXPECT_EQ(read.endianness, 1);
    EXPECT_EQ(read.ipAddress, 0xC0A8010Au);
    EXPECT_STREQ(read.hostName, "cell-7");
}

TEST_F(MockComManagerTest, NonSafeStrings)
{
    auto mock = connected();
    // Room for 17 characters and the terminator.
    char text[18];

    ASSERT_TRUE(mock->setNonSafeString(1, "controller"));
    ASSERT_TRUE(mock->setNonSafeString(7, "sixth"));
    // 16 ASCII bytes and a two-byte character: cut before the character.
    ASSERT_TRUE(mock->setNonSafeString(2, "0123456789abcdef\xc3\xa9"));
    const json file = stored();
    EXPECT_EQ(file["nicknames"]["controller"], "controller");
    // Id 1 is the controller and sensor ids start at 2, so id 7 lands at index 7 - 2 = 5.
    EXPECT_EQ(file["nicknames"]["sensors"][5], "sixth");
    EXPECT_EQ(file["nicknames"]["sensors"][0], "0123456789abcdef");

    struct Case {
        std::uint8_t id;
        const char *text;
    };
    // Ids 3, 8 and 0 were never set; they succeed with an empty string.
    const Case cases[] = {{1, "controller"}, {7, "sixth"}, {2, "0123456789abcdef"}, {3, ""}, {8, ""}, {0, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.id));
        // Filler without a terminator, so a call that writes nothing cannot pass as an empty
        // string.
        std::memset(text, 'x', sizeof text);
        EXPECT_TRUE(mock->getNonSafeString(c.id, text));
        EXPECT_STREQ(text, c.text);
    }

    // A long stored name is handed out cut to the caller's buffer.
    editDeviceFile([](json &contents) { contents["nicknames"]["controller"] = std::string(40, 'n'); });
    // Connected after the edit so that it loads the 40-character name.
    auto other = connected();
    std::memset(text, 'x', sizeof text);
    EXPECT_TRUE(other->getNonSafeString(1, text));
    EXPECT_EQ(std::string(text), std::string(17, 'n'));
}

} // namespace
