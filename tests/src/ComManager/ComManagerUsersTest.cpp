/*
 * Runs ComManager's user operations against a simulated controller and checks what the caller, the
 * wire, the log and the controller's own table see afterwards. A test first shapes the simulation,
 * either by changing its state with configure() or by queueing abnormal answers with deviate(),
 * then calls the manager and compares the result code with the recorded requests. SetUp() logs in
 * and then forgets the login traffic, so request counts start with the operation under test. The
 * user table starts as admin followed by otto, and several tests depend on that order when they
 * read users[1]. Most cases run over both links, while replies of reduced length are tried over
 * HTTP alone.
 */
#include "ComManagerFixture.h"

#include "ParserAndFormatters.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

// Lays out a user record as the controller sends it: result in byte 0, name length in byte 6, the
// name from byte 7, state in byte 23 and role in byte 24. A name may take at most the 16 bytes
// from 7 to 22, or it would run into the state byte. The remaining bytes stay zero, so
// userReply(10) is a full-length record with an empty name.
std::vector<u8> userReply(u8 result, const std::string &name = {}, u8 state = 0, u8 role = 0)
{
    std::vector<u8> payload(ZAN_PAYLOAD_USER_SIZE, 0);
    payload[0] = result;
    payload[6] = static_cast<u8>(name.size());
    std::copy(name.begin(), name.end(), payload.begin() + 7);
    payload[23] = state;
    payload[24] = role;
    return payload;
}

// Takes the length from byte 6 instead of looking for a terminator, so a name that fills its space
// is still read exactly.
std::string nameIn(const ZANPacket &request)
{
    return std::string(reinterpret_cast<const char *>(request.payload + 7), request.payload[6]);
}

class UsersTest : public ComManagerLinkTest {
protected:
    void SetUp() override
    {
        // Otto is added before login and lands at index 1 behind admin. His role 1 and password
        // are the values that later tests expect to find unchanged.
        controller.configure([](SimulatedController::State &s) {
            s.users.push_back({"otto", "Otto-1234", 1, 3, 1000});
        });
        ASSERT_TRUE(connectAndLogin());
        forget();
    }

    // Returns the names in table order, so a comparison catches a reordered table as well as a
    // missing or additional user.
    std::vector<std::string> names()
    {
        std::vector<std::string> result;
        for (const SimUser &user : controller.state().users) {
            result.push_back(user.name);
        }
        return result;
    }
};

TEST_P(UsersTest, ListReadsUntilTheControllerEndsIt)
{
    // The list starts with one blank entry on purpose: a final size of 2 shows that getUserList()
    // empties the vector before filling it.
    std::vector<UserListEntry> users{UserListEntry{}};
    EXPECT_EQ(manager.getUserList(&users), 4);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_STREQ(users[0].name, "admin");
    EXPECT_EQ(users[0].role, 3);
    EXPECT_EQ(users[0].state, 3);
    EXPECT_EQ(users[0].timestamp, 700000000u);
    EXPECT_STREQ(users[1].name, "otto");
    EXPECT_EQ(users[1].role, 1);
    EXPECT_TRUE(log.contains("User list rx: otto"));
    EXPECT_TRUE(log.contains("User list contains empty item"));

    // The first request asks for the start of the list, the later ones for the next entry.
    const std::vector<ZANPacket> requests = controller.requests();
    // Two users take three requests, because the third one fetches the empty item that marks the
    // end.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(ZANUtils_readU32BE(requests[0].payload + 1), 1u);
    EXPECT_EQ(ZANUtils_readU32BE(requests[1].payload + 1), 0u);
    EXPECT_EQ(requests[0].flags & ZAN_PACKET_FLAG_MIRROR, 0);
}

TEST_P(UsersTest, ListEndsWithTheFirstResultOtherThanOk)
{
    // Result 4 lets the reading go on, while 14 ends it and becomes the return value. The record
    // that came with 14 is still kept, hence two entries.
    controller.deviate(ZAN_CMD_GET_USER_LIST, SimDeviation::ack(userReply(4, "first", 3, 2)));
    controller.deviate(ZAN_CMD_GET_USER_LIST, SimDeviation::ack(userReply(14, "second", 3, 0)));
    std::vector<UserListEntry> users;
    EXPECT_EQ(manager.getUserList(&users), 14);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_STREQ(users[1].name, "second");

    // A final record without a name adds no entry, and the two entries of the previous call must
    // be gone as well.
    controller.deviate(ZAN_CMD_GET_USER_LIST, SimDeviation::ack(userReply(10)));
    EXPECT_EQ(manager.getUserList(&users), 10);
    EXPECT_TRUE(users.empty());

    // Three refusals are queued so that a repeated request meets a refusal too and cannot reach
    // the simulated list.
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_GET_USER_LIST, SimDeviation::nack(4));
    }
    EXPECT_EQ(manager.getUserList(&users), 8);
    EXPECT_TRUE(log.contains("User list error"));
}

TEST_P(UsersTest, ListThatNeverEndsIsCut)
{
    // The 300 added users join admin and otto, so the table holds 302 entries, more than the
    // manager is willing to read.
    controller.configure([](SimulatedController::State &s) {
        s.maxUsers = 400;
        for (int i = 0; i < 300; ++i) {
            s.users.push_back({"user" + std::to_string(i), "Pass-1234", 0, 3, 0});
        }
    });
    std::vector<UserListEntry> users;
    // The cut is reported as 5 instead of 4, yet the entries read up to the limit stay in the
    // vector.
    EXPECT_EQ(manager.getUserList(&users), 5);
    EXPECT_EQ(users.size(), ComManager::kMaxUserListRounds);
}

TEST_P(UsersTest, MakeUserCreatesSetsTheLevelAndThePassword)
{
    // Taken before the call and shifted by the same offset as the record's time stamp, so the
    // stamp sent at byte 25 can only be equal or later.
    const u32 before = static_cast<u32>(std::time(nullptr) - 946684800);
    EXPECT_EQ(manager.makeUser("carla", "Carla-1234", 2), 4);
    EXPECT_EQ(controller.requestIds(), (std::vector<u8>{ZAN_CMD_CREATE_USER, ZAN_CMD_UPDATE_USER_ACCESS_LEVEL,
                                                        ZAN_CMD_SELECT_USER, ZAN_CMD_SET_SECURE_PASSWORD}));
    const std::vector<ZANPacket> requests = controller.requests();
    EXPECT_EQ(nameIn(requests[0]), "carla");
    EXPECT_EQ(requests[0].payload[24], 0) << "created without a level";
    EXPECT_GE(ZANUtils_readU32BE(requests[0].payload + 25), before);
    EXPECT_EQ(requests[1].payload[24], 2);
    // The password travels as a length byte followed by its characters: "Carla-1234" has 10, so
    // byte 0 is 10 and the text starts at byte 1.
    EXPECT_EQ(requests[3].payload[0], 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(requests[3].payload + 1), 10), "Carla-1234");
    EXPECT_TRUE(log.contains("User created, ok"));

    // One local copy of the state, so that the iterator found and the end it is compared with
    // belong to the same vector.
    const SimulatedController::State s = controller.state();
    const auto carla = std::find_if(s.users.begin(), s.users.end(), [](const SimUser &u) { return u.name == "carla"; });
    ASSERT_NE(carla, s.users.end());
    EXPECT_EQ(carla->role, 2);
    EXPECT_EQ(carla->password, "Carla-1234");

    // The new user can log in.
    u8 seconds = 0;
    ZANUserRecord record{};
    // verifyPassword() reports success as 0, unlike the user operations in this test, where
    // success is 4.
    EXPECT_EQ(manager.verifyPassword("carla", "Carla-1234", &seconds, &record), 0);
    EXPECT_EQ(record.accessLevel, 2);
}

TEST_P(UsersTest, MakeUserStopsAtTheFirstRefusal)
{
    // The password differs from otto's stored one. The single CREATE_USER request shows that
    // neither level nor password was attempted after the refusal.
    EXPECT_EQ(manager.makeUser("otto", "Otto-5678", 1), 15);
    EXPECT_EQ(controller.requestIds(), std::vector<u8>{ZAN_CMD_CREATE_USER});
    EXPECT_TRUE(log.contains("User already exists, err"));

    EXPECT_EQ(names(), (std::vector<std::string>{"admin", "otto"})) << "an existing user is never deleted";

    // Admin and otto already fill a table of two, so the next creation fails for lack of space
    // with 11.
    controller.configure([](SimulatedController::State &s) { s.maxUsers = 2; });
    EXPECT_EQ(manager.makeUser("eve", "Eve-12345", 1), 11);
    EXPECT_TRUE(log.contains("User space is full, err"));
}

// Creation takes several commands, so a refusal after CREATE_USER would leave a half-made user
// behind. Each row names the step that fails, and the expected requests end with the DELETE_USER
// that undoes the creation, while the caller still gets the code of the original refusal.
TEST_P(UsersTest, MakeUserDeletesTheUserItMadeWhenLevelOrPasswordIsRefused)
{
    struct Refusal {
        const char *what;
        u8 command;
        std::vector<u8> answer; // empty: the controller's own refusal
        const char *password;
        int result;
        std::vector<u8> requests;
    };
    // In the last row no answer is queued, so its command 0 is never used. The simulated
    // controller itself turns down the password "ab", with the same code 3 as the scripted refusal
    // above it.
    const std::vector<Refusal> refusals = {
        {"level",
         ZAN_CMD_UPDATE_USER_ACCESS_LEVEL,
         userReply(14),
         "Dora-1234",
         14,
         {ZAN_CMD_CREATE_USER, ZAN_CMD_UPDATE_USER_ACCESS_LEVEL, ZAN_CMD_DELETE_USER}},
        {"password",
         ZAN_CMD_SET_SECURE_PASSWORD,
         userReply(3),
         "Dora-1234",
         3,
         {ZAN_CMD_CREATE_USER, ZAN_CMD_UPDATE_USER_ACCESS_LEVEL, ZAN_CMD_SELECT_USER, ZAN_CMD_SET_SECURE_PASSWORD,
          ZAN_CMD_DELETE_USER}},
        {"weak password",
         0,
         {},
         "ab",
         3,
         {ZAN_CMD_CREATE_USER, ZAN_CMD_UPDATE_USER_ACCESS_LEVEL, ZAN_CMD_SELECT_USER, ZAN_CMD_SET_SECURE_PASSWORD,
          ZAN_CMD_DELETE_USER}},
    };
    for (const Refusal &r : refusals) {
        forget();
        if (!r.answer.empty()) {
            controller.deviate(r.command, SimDeviation::ack(r.answer));
        }
        EXPECT_EQ(manager.makeUser("dora", r.password, 1), r.result) << r.what;
        EXPECT_EQ(controller.requestIds(), r.requests) << r.what;
        const std::vector<ZANPacket> sent = controller.requests();
        // The last request is the deletion, and it must name dora: deleting by a wrong name could
        // remove another user.
        EXPECT_EQ(nameIn(sent.back()), "dora") << r.what;
        EXPECT_EQ(names(), (std::vector<std::string>{"admin", "otto"})) << r.what;
    }
    // The session goes on as the user it was: the next user is made whole.
    EXPECT_EQ(manager.makeUser("dora", "Dora-1234", 1), 4);
    EXPECT_EQ(names(), (std::vector<std::string>{"admin", "otto", "dora"}));
}

TEST_P(UsersTest, MakeUserWhoseReplyIsLostCompletesTheUserItMade)
{
    // The first CREATE_USER makes "carl" but its answer arrives broken; the second hears that carl exists.
    controller.deviate(ZAN_CMD_CREATE_USER, SimDeviation::corruptedReply());
    EXPECT_EQ(manager.makeUser("carl", "Carl-1234", 2), 4);
    const std::vector<u8> ids = controller.requestIds();
    // Guards the iterator arithmetic below. Only the first three and last three requests are
    // compared, which leaves open how many list reads lie between them.
    ASSERT_GE(ids.size(), 5u);
    EXPECT_EQ(std::vector<u8>(ids.begin(), ids.begin() + 3),
              (std::vector<u8>{ZAN_CMD_CREATE_USER, ZAN_CMD_CREATE_USER, ZAN_CMD_GET_USER_LIST}));
    EXPECT_EQ(std::vector<u8>(ids.end() - 3, ids.end()),
              (std::vector<u8>{ZAN_CMD_UPDATE_USER_ACCESS_LEVEL, ZAN_CMD_SELECT_USER, ZAN_CMD_SET_SECURE_PASSWORD}));
    const std::vector<ZANPacket> creates = controller.requests(ZAN_CMD_CREATE_USER);
    EXPECT_EQ(ZANUtils_readU32BE(creates[0].payload + 25), ZANUtils_readU32BE(creates[1].payload + 25))
        << "every try carries the same time stamp";
    EXPECT_TRUE(log.contains("User created by a try whose reply was lost"));

    const SimulatedController::State s = controller.state();
    const auto carl = std::find_if(s.users.begin(), s.users.end(), [](const SimUser &u) { return u.name == "carl"; });
    ASSERT_NE(carl, s.users.end());
    EXPECT_EQ(carl->role, 2);
    EXPECT_EQ(carl->password, "Carl-1234");
    EXPECT_EQ(carl->state, 3);
}

// The call asks for level 4 and another password, both different from what otto has, so a single
// stray write would show in his record. The checks on the requests also rule out a deletion.
TEST_P(UsersTest, LostCreateReplyNeverTouchesAUserThatExisted)
{
    // "otto" existed before: the answer after the lost one is true, and otto keeps his level and password.
    controller.deviate(ZAN_CMD_CREATE_USER, SimDeviation::corruptedReply());
    EXPECT_EQ(manager.makeUser("otto", "Otto-5678", 4), 15);
    EXPECT_EQ(controller.requests(ZAN_CMD_UPDATE_USER_ACCESS_LEVEL).size(), 0u);
    EXPECT_EQ(controller.requests(ZAN_CMD_SET_SECURE_PASSWORD).size(), 0u);
    EXPECT_EQ(controller.requests(ZAN_CMD_DELETE_USER).size(), 0u);
    const SimUser otto = controller.state().users[1];
    EXPECT_EQ(otto.role, 1);
    EXPECT_EQ(otto.password, "Otto-1234");
    EXPECT_TRUE(log.contains("User already exists, err"));
}

TEST_P(UsersTest, UserMadeByTriesWhoseRepliesAreAllLostIsDeleted)
{
    // The first try makes the user and all three answers are lost, so the manager cannot report
    // success. It returns 8 and has to remove carl again, or the table would keep a user the
    // caller believes was never made.
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_CREATE_USER, SimDeviation::corruptedReply());
    }
    EXPECT_EQ(manager.makeUser("carl", "Carl-1234", 2), 8);
    EXPECT_EQ(controller.requests(ZAN_CMD_CREATE_USER).size(), 3u);
    // at(0) throws when no deletion was sent, which fails the test instead of reading beyond the
    // end of an empty vector.
    EXPECT_EQ(nameIn(controller.requests(ZAN_CMD_DELETE_USER).at(0)), "carl");
    EXPECT_EQ(names(), (std::vector<std::string>{"admin", "otto"}));
    EXPECT_TRUE(log.contains("User not created, comm err"));

    // A controller that made nothing is left as it was.
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_CREATE_USER, SimDeviation::silence());
    }
    // The deletion from the first half must be forgotten, or it would be counted below. The
    // silences queued just before remain in force, as the result 8 shows.
    forget();
    EXPECT_EQ(manager.makeUser("carl", "Carl-1234", 2), 8);
    EXPECT_EQ(controller.requests(ZAN_CMD_DELETE_USER).size(), 0u);
    EXPECT_EQ(names(), (std::vector<std::string>{"admin", "otto"}));
}

// Over the HTTP link only: the fixed-length packets of the CP2130 link always carry their whole capacity.
class UsersTestOverHttp : public UsersTest {};
// Tests written with TEST_P belong to the suite they name, so this derived suite runs only its own
// test over HTTP and does not repeat those of UsersTest.
INSTANTIATE_TEST_SUITE_P(Links, UsersTestOverHttp, ::testing::Values(Link::Http), linkName);

TEST_P(UsersTestOverHttp, RepliesShorterThanTheUserRecordAreFailures)
{
    // A list entry of one or four bytes would read as the empty entry that ends the list with success.
    std::vector<u8> oneByteShort = userReply(4, "otto", 3, 1);
    oneByteShort.pop_back();
    for (const std::vector<u8> &shortRecord : {std::vector<u8>{4}, std::vector<u8>{4, 0, 0, 0}, oneByteShort}) {
        // A complete admin record comes first, so the expected size of 1 shows that entries read
        // before the failure are kept.
        controller.deviate(ZAN_CMD_GET_USER_LIST, SimDeviation::ack(userReply(4, "admin", 3, 3)));
        controller.deviate(ZAN_CMD_GET_USER_LIST, SimDeviation::ack(shortRecord));
        std::vector<UserListEntry> users;
        EXPECT_EQ(manager.getUserList(&users), 5) << shortRecord.size();
        EXPECT_EQ(users.size(), 1u) << shortRecord.size();
    }
    EXPECT_TRUE(log.contains("User record reply of 1 bytes: unreadable"));

    struct Case {
        u8 command;
        int (*run)(ComManager &);
    };
    // The lambdas capture nothing and so convert to plain function pointers, with the manager
    // passed in at the call.
    const Case cases[] = {
        {ZAN_CMD_DELETE_USER, [](ComManager &m) { return m.deleteUser("otto"); }},
        {ZAN_CMD_UPDATE_USER_ACCESS_LEVEL, [](ComManager &m) { return m.setUserAccessLevel("otto", 2); }},
        {ZAN_CMD_FORMAT_USER, [](ComManager &m) { return m.formatUser(); }},
    };
    for (const Case &c : cases) {
        // The single byte 4 would mean success if it were accepted. The scripted answer replaces
        // the controller's own handling, so otto must still exist with role 1 after all three
        // commands.
        controller.deviate(c.command, SimDeviation::ack({4}));
        EXPECT_EQ(c.run(manager), 5) << ZANCommand_name(c.command);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"admin", "otto"}));
    EXPECT_EQ(controller.state().users[1].role, 1);

    // A short answer to CREATE_USER does not tell whether the user was made: the next try does.
    forget();
    controller.deviate(ZAN_CMD_CREATE_USER, SimDeviation::ack({4}));
    EXPECT_EQ(manager.makeUser("carl", "Carl-1234", 2), 4);
    EXPECT_EQ(controller.requests(ZAN_CMD_CREATE_USER).size(), 2u);
    EXPECT_EQ(names(), (std::vector<std::string>{"admin", "otto", "carl"}));
}

TEST_P(UsersTest, DeleteAndChangeLevel)
{
    EXPECT_EQ(manager.setUserAccessLevel("otto", 2), 4);
    EXPECT_EQ(controller.state().users[1].role, 2);
    EXPECT_TRUE(log.contains("User access level set, ok"));
    EXPECT_EQ(manager.setUserAccessLevel("nobody", 2), 14);
    EXPECT_TRUE(log.contains("User not found, err"));

    EXPECT_EQ(manager.deleteUser("otto"), 4);
    EXPECT_EQ(names(), std::vector<std::string>{"admin"});
    EXPECT_TRUE(log.contains("User deleted, ok"));
    // Deleting a second time gets "not found" from the controller: the manager passes the 14 on
    // and does not treat an absent user as success.
    EXPECT_EQ(manager.deleteUser("otto"), 14);

    // Result 10 is returned unchanged, but deleteUser() has no message of its own for it and logs
    // the general one.
    controller.deviate(ZAN_CMD_DELETE_USER, SimDeviation::ack(userReply(10)));
    EXPECT_EQ(manager.deleteUser("admin"), 10);
    EXPECT_TRUE(log.contains("Result not expected, err"));
}

TEST_P(UsersTest, NamesLongerThanFifteenCharactersAreRefusedUnsent)
{
    // Sixteen characters are one more than the limit. All four calls return 13, and the empty
    // request list shows that the name was refused before anything was sent.
    const char *longName = "sixteen-letters!";
    ASSERT_EQ(std::strlen(longName), 16u);
    EXPECT_EQ(manager.makeUser(longName, "Pass-1234", 1), 13);
    EXPECT_EQ(manager.deleteUser(longName), 13);
    EXPECT_EQ(manager.setUserAccessLevel(longName, 1), 13);
    EXPECT_EQ(manager.selectUser(longName), 13);
    EXPECT_TRUE(controller.requests().empty());
    // Fifteen characters fit.
    EXPECT_EQ(manager.deleteUser("fifteen-letters"), 14);
    EXPECT_EQ(nameIn(controller.requests().back()), "fifteen-letters");
}

TEST_P(UsersTest, SelectionReadsTheAnswer)
{
    EXPECT_EQ(manager.selectUser("otto"), 4);
    EXPECT_TRUE(log.contains("User selected"));
    EXPECT_EQ(manager.selectUser("nobody"), 14);
    // An acknowledgement without a user record selects.
    controller.deviate(ZAN_CMD_SELECT_USER, SimDeviation::ack({}));
    EXPECT_EQ(manager.selectUser("nobody"), 4);
}

TEST_P(UsersTest, FormatClearsTheTable)
{
    // Formatting removes otto but leaves admin in place, so the table never becomes empty.
    EXPECT_EQ(manager.formatUser(), 4);
    EXPECT_EQ(names(), std::vector<std::string>{"admin"});
    EXPECT_TRUE(log.contains("User format, ok"));
    EXPECT_EQ(controller.requests().back().msgId, ZAN_CMD_FORMAT_USER);
    controller.deviate(ZAN_CMD_FORMAT_USER, SimDeviation::ack(userReply(10)));
    EXPECT_EQ(manager.formatUser(), 10);
    EXPECT_TRUE(log.contains("User format, err"));
}

TEST_P(UsersTest, ObserverMayNotManageUsers)
{
    controller.configure([](SimulatedController::State &s) { s.users.push_back({"olga", "Olga-1234", 0, 3, 0}); });
    u8 seconds = 0;
    // Logging in as olga, whose role is 0, replaces the session that SetUp() opened, so the calls
    // below run with her rights.
    ASSERT_EQ(manager.verifyPassword("olga", "Olga-1234", &seconds, nullptr), 0);
    EXPECT_EQ(manager.deleteUser("otto"), 8);
    EXPECT_TRUE(log.contains("User not deleted, comm err"));
    // Admin, otto and olga: the refused deletion removed nobody.
    EXPECT_EQ(names().size(), 3u);
    // A refusal for want of rights is not tried again: nothing was made.
    forget();
    EXPECT_EQ(manager.makeUser("eve", "Eve-12345", 1), 8);
    EXPECT_EQ(controller.requestIds(), std::vector<u8>{ZAN_CMD_CREATE_USER});
}

TEST_P(UsersTest, EveryOperationAnswersEightWithoutAConnection)
{
    manager.disconnect();
    // Filled beforehand to show that the list is emptied even when no request can be made, so a
    // caller never mistakes old entries for a result.
    std::vector<UserListEntry> users{UserListEntry{}};
    EXPECT_EQ(manager.getUserList(&users), 8);
    EXPECT_TRUE(users.empty());
    EXPECT_EQ(manager.makeUser("x", "y", 1), 8);
    EXPECT_EQ(manager.deleteUser("x"), 8);
    EXPECT_EQ(manager.setUserAccessLevel("x", 1), 8);
    EXPECT_EQ(manager.selectUser("x"), 8);
    EXPECT_EQ(manager.formatUser(), 8);
    EXPECT_TRUE(controller.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Links, UsersTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

} // namespace
