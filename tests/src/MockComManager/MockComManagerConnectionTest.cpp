// Login, password changes and the revision answer.
#include "MockComManagerFixture.h"

#include "ComSessionState.h"
#include "ParserAndFormatters.h"
#include "ZANPayload.h"

#include <optional>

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
        {1, "service", 0, 4},  {1, "admin", 0, 3},    {1, "expert", 0, 1},
        {1, "engineer", 0, 2}, {1, "observer", 0, 0}, {1, "guest", 14, 0},
        {0, "admin", 2, 0},    {0, "service", 2, 0},  {std::nullopt, "admin", 5, 0},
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

// The revision answer carries the firmware words under which the controller type has the stored model's name,
// so a name derived from the answer, as the identity read without a login does, is the stored one.
TEST_F(MockComManagerTest, RevisionAnswerNamesTheStoredModel)
{
    for (const char *model : {"ULVAR-K22", "K410A-PNS", "K410A-PX1", "K410A-C", "K410A-F",   "K410A-FX1", "K420A",
                              "K420A-X1",  "K430A",     "K430A-X1",  "K410B-P", "K410B-PX1", "K410B-C",   "K410B-F",
                              "K410B-FX1", "K420B",     "K420B-X1",  "K430B",   "K430B-X1",  "K480A"}) {
        SCOPED_TRACE(model);
        editDeviceFile([&](json &contents) { contents["model"] = model; });
        auto mock = connected();
        const Corvane::ComSessionState &session = Corvane::comSessionState;
        EXPECT_EQ(Corvane::formatControllerModel(session.controllerModelType, session.controllerFirmwareVersion,
                                                 session.revisionWord11),
                  model);

        ZANParamRev rev{};
        std::uint32_t firmware = 0xDEADBEEF;
        std::uint32_t word11 = 0xDEADBEEF;
        ASSERT_TRUE(mock->getParamRev(&rev, &firmware, &word11));
        EXPECT_EQ(firmware, session.controllerFirmwareVersion);
        EXPECT_EQ(word11, session.revisionWord11);
        EXPECT_EQ(Corvane::formatControllerModel(rev.controllerModelType, firmware, word11), model);
    }
}

} // namespace
