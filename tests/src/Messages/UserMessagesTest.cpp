/*
 * Checks the user requests, the user list reply and the password check reply. Requests go through
 * make or createMessage; what they hold is read afterwards through the message's getters, and for
 * some members a wrong type shows up only then. Replies are filled by setters and their JSON or
 * plain text is compared literally, including the words that stand for role and state codes.
 */
#include "CreateUserMessage.h"
#include "DeleteUserMessage.h"
#include "GetUsersReplyMessage.h"
#include "MessageRequests.h"
#include "ResetUserMessage.h"
#include "SetUserMessage.h"
#include "VerifyPasswordReplyMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using Corvane::Testing::make;
using Corvane::Testing::typeErrorOf;
using nlohmann::json;

TEST(UserMessages, Readers)
{
    struct Case {
        const char *cmd;
        const char *params; // null: no "params"
        bool accepted;
    };
    // user_delete needs username and refuses a request without it, and a member called user does
    // not count. user_create accepts an empty object, and user_reset even a request without
    // params, so code that handles them cannot take a name for granted.
    const Case cases[] = {
        {"users_get", nullptr, true},
        {"users_get", "{}", true},
        {"users_get", R"({"anything":1})", true},
        {"password_check", nullptr, true},
        {"password_check", "5", true},
        {"password_check", "null", true},
        {"user_delete", "{}", false},
        {"user_delete", R"({"user":"anna"})", false},
        {"user_delete", R"({"username":"anna"})", true},
        {"user_create", "{}", true},
        {"user_create", R"({"username":"anna"})", true},
        {"user_set", R"({"username":"anna","user_access_level":"admin"})", true},
        {"user_reset", R"({"username":"anna","password":"pw"})", true},
        {"user_reset", nullptr, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(make(c.cmd, c.params) != nullptr, c.accepted) << c.cmd << " " << (c.params ? c.params : "-");
    }
}

// Leaving params out of users_get is fine, but an explicit null is a type error, since null is not
// an object. user_delete also checks the type of username while the message is being made, unlike
// the access level of user_set.
TEST(UserMessages, TypeErrors)
{
    const struct {
        const char *cmd;
        const char *params;
        const char *text;
    } cases[] = {
        {"users_get", "5", "type must be object, but is number"},
        {"users_get", "null", "type must be object, but is null"},
        {"user_delete", R"({"username":5})", "type must be string, but is number"},
        {"user_delete", "[]", "type must be object, but is array"},
        {"user_create", "\"anna\"", "type must be object, but is string"},
        {"user_set", "null", "type must be object, but is null"},
        {"user_reset", "true", "type must be object, but is boolean"},
    };
    for (const auto &c : cases) {
        const auto [id, text] = typeErrorOf(c.cmd, c.params);
        EXPECT_EQ(id, 302) << c.cmd << " " << c.params;
        // Only a fragment is searched for, because the library puts its own prefix with the error
        // id before this text.
        EXPECT_NE(text.find(c.text), std::string::npos) << c.cmd << " " << text;
    }
}

TEST(UserMessages, MembersAreKeptAndReadLater)
{
    auto create = make("user_create", R"({"username":"anna","password":"Pw-1","user_access_level":"engineer"})");
    // The pointer form of dynamic_cast gives null for a refused request or another class, so the
    // next check covers both.
    auto *created = dynamic_cast<CreateUserMessage *>(create.get());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->getUser().getUsername(), "anna");
    EXPECT_EQ(created->getUser().getPassword(), "Pw-1");
    EXPECT_EQ(created->getUser().getUserAccessLevel(), "engineer");

    // Missing members read as empty; a member of another type fails only when it is read.
    auto onlyName = make("user_create", R"({"username":"anna"})");
    EXPECT_EQ(dynamic_cast<CreateUserMessage &>(*onlyName).getUser().getPassword(), "");
    EXPECT_EQ(dynamic_cast<CreateUserMessage &>(*onlyName).getUser().getUserAccessLevel(), "");
    auto wrongType = make("user_set", R"({"username":"anna","user_access_level":3})");
    // The message is made although the access level is a number. The exception comes from the
    // getter, so a caller must expect it there as well.
    ASSERT_NE(wrongType, nullptr);
    EXPECT_THROW(dynamic_cast<SetUserMessage &>(*wrongType).getUser().getUserAccessLevel(), json::type_error);

    auto reset = make("user_reset", R"({"username":"otto","password":"New-2"})");
    EXPECT_EQ(dynamic_cast<ResetUserMessage &>(*reset).getUser().getPassword(), "New-2");
    auto remove = make("user_delete", R"({"username":"otto"})");
    EXPECT_STREQ(dynamic_cast<DeleteUserMessage &>(*remove).getUsername(), "otto");

    auto check = make("password_check", nullptr);
    ASSERT_NE(check, nullptr);
    // The password stands beside cmd and not inside params. make takes only a command and params,
    // so this request is written out in full.
    auto withPassword = createMessage(json::parse(R"({"cmd":"password_check","password":"Top-1"})"));
    EXPECT_STREQ(withPassword->getPassword(), "Top-1");
}

// Builds one raw list entry. The braces zero it first, so a short name is followed by zero bytes:
// "eve" takes 3 of the 16 and leaves 13 zeros.
UserListEntry entry(const char *name, std::uint8_t state, std::uint8_t role)
{
    UserListEntry user{};
    // The copy is limited to the field size. A name of 16 characters fills it without a
    // terminating zero, so the reader has to stop at the field's end by itself; a longer name
    // would be cut.
    std::memcpy(user.name, name, std::min<std::size_t>(std::strlen(name), sizeof user.name));
    user.state = state;
    user.role = role;
    return user;
}

TEST(UserMessages, UserListReply)
{
    std::string text;
    GetUsersReplyMessage empty;
    empty.setSuccess(true);
    ASSERT_TRUE(empty.toJson(text));
    EXPECT_EQ(text, R"({"params":{"users":[]},"success":true})");

    GetUsersReplyMessage reply;
    reply.setSuccess(true);
    // Every role and state word, an unknown code of each, a nameless user and a name filling all 16 bytes.
    reply.setUsers({entry("admin", 3, 3), entry("otto", 0, 0), entry("eve", 1, 1), entry("bob", 2, 2),
                    entry("svc", 4, 4), entry("x", 5, 5), entry("y", 6, 9), entry("", 3, 1),
                    entry("sixteen-chars-16", 3, 2)});
    ASSERT_TRUE(reply.toJson(text));
    // entry takes state before role, while the JSON lists the role first. For "bob" state 2 gives
    // first-access and role 2 gives engineer. State 5 has a word of its own, invalid-value, while
    // 6 falls to unknown; roles 5 and 9 both give n.a. The entry without a name stays in the list
    // but has no username member.
    EXPECT_EQ(text, R"({"params":{"users":[)"
                    R"({"user_access_level":"admin","user_status":"operative","username":"admin"},)"
                    R"({"user_access_level":"observer","user_status":"blank","username":"otto"},)"
                    R"({"user_access_level":"expert","user_status":"inactive","username":"eve"},)"
                    R"({"user_access_level":"engineer","user_status":"first-access","username":"bob"},)"
                    R"({"user_access_level":"service","user_status":"suspended","username":"svc"},)"
                    R"({"user_access_level":"n.a.","user_status":"invalid-value","username":"x"},)"
                    R"({"user_access_level":"n.a.","user_status":"unknown","username":"y"},)"
                    R"({"user_access_level":"expert","user_status":"operative"},)"
                    R"({"user_access_level":"engineer","user_status":"operative","username":"sixteen-chars-16"}]},)"
                    R"("success":true})");
}

TEST(UserMessages, PasswordCheckReply)
{
    struct Case {
        bool success;
        const char *errorCode;
        std::uint8_t lockedSeconds;
        const char *level;
        const char *status;
        const char *json;
        const char *text;
    };
    // The two forms treat empty values differently. On success the text prints the level and
    // status lines even when both are empty, while the JSON leaves out empty members and then
    // params itself. On failure the text shows the error code instead of level and status, though
    // the JSON still has them. A lock time of 0 is left out of both; 30 gives locked_seconds and
    // the line about 30 seconds.
    const Case cases[] = {
        {true, "", 0, "admin", "operative",
         R"({"params":{"user_access_level":"admin","user_status":"operative"},"success":true})",
         "Operation succedeed!\nUser access level: admin\nUser status: operative"},
        {true, "", 0, "", "", R"({"success":true})", "Operation succedeed!\nUser access level: \nUser status: "},
        {false, "account-temporarely-locked", 30, "observer", "inactive",
         R"({"error_code":"account-temporarely-locked","params":{"locked_seconds":30,"user_access_level":"observer",)"
         R"("user_status":"inactive"},"success":false})",
         "Operation failed!\naccount-temporarely-locked\nLocked for 30 seconds"},
        {false, "invalid-password", 0, "observer", "inactive",
         R"({"error_code":"invalid-password","params":{"user_access_level":"observer","user_status":"inactive"},)"
         R"("success":false})",
         "Operation failed!\ninvalid-password"},
    };
    for (const Case &c : cases) {
        // A new reply for each case keeps a lock time or error code from an earlier case out of
        // the result.
        VerifyPasswordReplyMessage reply;
        reply.setSuccess(c.success);
        // Setting an empty error code has the same effect on the output as not setting it: no
        // error_code member.
        reply.setErrorCode(c.errorCode);
        reply.setLockedSeconds(c.lockedSeconds);
        reply.setUserAccessLevel(c.level);
        reply.setUserStatus(c.status);
        std::string text;
        ASSERT_TRUE(reply.toJson(text));
        EXPECT_EQ(text, c.json);
        // toText replaces the JSON left in the string. Its last detail line ends without a line
        // break.
        ASSERT_TRUE(reply.toText(text));
        EXPECT_EQ(text, c.text);
    }
}

} // namespace
