// Login, users, identity and status reads.
#include "MockComManagerFixture.h"

#include "CapabilityFlags.h"
#include "CipFieldbusRecord.h"
#include "ComSessionState.h"
#include "ControllerStatus.h"
#include "DiscoveredSensorParam.h"
#include "ParserAndFormatters.h"
#include "SensorInfo.h"
#include "SensorStatus.h"
#include "SensorValidation.h"
#include "ZANPayload.h"
#include "ZanLog.h"

#include <Poco/Path.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

using namespace Corvane::Testing::MockTest;

TEST_F(MockComManagerTest, VerifyPassword)
{
    struct Case {
        std::optional<int> passwordSet; // none: key absent
        const char *user;
        int result;
        std::uint8_t level;
    };
    const Case cases[] = {
        {1, "service", 0, 4}, {1, "admin", 0, 3}, {1, "expert", 0, 1}, {1, "engineer", 0, 2},
        {1, "observer", 0, 0}, {1, "guest", 14, 0}, {0, "admin", 2, 0}, {0, "service", 2, 0},
        {std::nullopt, "admin", 5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + std::to_string(c.passwordSet.value_or(-1)));
        editDeviceFile([&](json &contents) {
            if (c.passwordSet) {
                contents["password_set"] = *c.passwordSet;
            } else {
                contents.erase("password_set");
            }
        });
        auto mock = connected();
        std::uint8_t locked = 9;
        ZANUserRecord record{};
        record.accessLevel = 99;
        EXPECT_EQ(mock->verifyPassword(c.user, "anything", &locked, &record), c.result);
        EXPECT_EQ(locked, 0);
        if (c.result == 0) {
            EXPECT_STREQ(reinterpret_cast<const char *>(record.name), c.user);
            EXPECT_EQ(record.accessLevel, c.level);
            EXPECT_EQ(record.state, 3);
            EXPECT_NE(record.timestamp, 0u);
        } else if (c.result == 14) {
            EXPECT_EQ(record.accessLevel, 0);
            EXPECT_EQ(record.name[0], 0);
        }
    }
}

// As on a controller, a session without a user name is the admin's; a password change for a user the device
// does not have writes nothing, so no reply reports a failure after a write.
TEST_F(MockComManagerTest, PasswordChangeOfTheSessionUser)
{
    editDeviceFile([](json &contents) { contents["password_set"] = 0; });
    auto mock = std::make_unique<MockComManager>();
    ASSERT_TRUE(mock->connect("mock", "", "", "Secret1!"));
    EXPECT_EQ(Corvane::comSessionState.sessionUser, "admin");
    const json before = stored();
    EXPECT_EQ(mock->setPassword("nobody", "Secret2!"), 14);
    EXPECT_EQ(stored(), before);
    std::uint8_t locked = 0;
    ZANUserRecord record{};
    EXPECT_EQ(mock->verifyPassword("", "Secret1!", &locked, &record), 2) << "no password set yet";
    EXPECT_EQ(mock->setPassword("", "Secret2!"), 4);
    EXPECT_NE(stored(), before);
    EXPECT_EQ(mock->verifyPassword("", "Secret2!", &locked, &record), 0);
    EXPECT_EQ(record.accessLevel, 3);
}

TEST_F(MockComManagerTest, IdentityStatusAndUsers)
{
    auto mock = connected();

    std::string text = "untouched";
    std::uint32_t serial = 1;
    EXPECT_TRUE(mock->getSerialNumber(3, &serial, &text, true));
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(mock->getSerialNumber(0, &serial, &text, true));
    EXPECT_EQ(text, "XM000");
    EXPECT_TRUE(mock->getSerialNumber(10, &serial, &text, true));
    EXPECT_EQ(text, "WW000");

    char timestamp[20];
    std::uint64_t seconds = 0;
    EXPECT_TRUE(mock->getTimestamp(timestamp, &seconds));
    EXPECT_EQ(std::strlen(timestamp), 19u);
    EXPECT_NE(seconds, 0u);

    std::vector<Corvane::SensorInfo> infos;
    EXPECT_TRUE(mock->getSensorsList(infos, 2));
    ASSERT_EQ(infos.size(), 6u);
    EXPECT_EQ(infos[0].getSerialNumber(), "XM001");
    EXPECT_TRUE(infos[1].isConnected());
    EXPECT_EQ(infos[2].getSerialNumber(), "n.a.");
    EXPECT_FALSE(infos[5].isConnected());

    Corvane::ControllerStatus status;
    std::vector<Corvane::SensorStatus> sensors;
    EXPECT_TRUE(mock->getSystemStatus(&status, sensors, 9));
    ASSERT_EQ(sensors.size(), 6u);
    EXPECT_EQ(sensors[5].getId(), 6);
    EXPECT_FALSE(status.hasError());
    EXPECT_EQ(status.getDynamicConfigurationId(), 1);

    std::vector<Corvane::UserListEntry> users;
    EXPECT_EQ(mock->getUserList(&users), 4);
    ASSERT_EQ(users.size(), 4u);
    EXPECT_STREQ(users[0].name, "admin");
    EXPECT_EQ(users[1].role, 0);
    EXPECT_STREQ(users[3].name, "expert");

    EXPECT_TRUE(mock->blinkLed(2));
    EXPECT_FALSE(mock->blinkLed(3));
    std::uint32_t alarm = 5;
    EXPECT_TRUE(mock->getNodeAlarmStatus(1, &alarm));
    EXPECT_EQ(alarm, 0u);

    std::uint32_t internal[3] = {};
    mock->getSensorsInternalFw(3, internal);
    EXPECT_EQ(internal[2], 0x5001Au);

    // A sensor count beyond the controller's six writes the six sensors' words only.
    std::uint32_t diagnostics[25];
    std::fill(std::begin(diagnostics), std::end(diagnostics), 7u);
    EXPECT_TRUE(mock->getSensorTestResults(9, diagnostics));
    EXPECT_EQ(std::count(std::begin(diagnostics), std::end(diagnostics), 0u), 24);
    EXPECT_EQ(diagnostics[24], 7u);
}

} // namespace
