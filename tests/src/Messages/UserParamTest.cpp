/*
 * Checks a user record that is filled from a JSON request or by setters and written back with
 * toJson, which leaves out the password and an empty name.
 */
#include "UserParam.h"

#include <gtest/gtest.h>

using Corvane::UserParam;
using nlohmann::json;

TEST(UserParamTest, RequestWithNameAndPasswordGivesEmptyRoleAndNeverWritesThePassword)
{
    UserParam user;
    const json request = {{"username", "anna"}, {"password", "secret"}};
    ASSERT_TRUE(user.parse(&request));
    EXPECT_EQ(user.getUsername(), "anna");
    EXPECT_EQ(user.getPassword(), "secret");
    EXPECT_EQ(user.getUserAccessLevel(), "");

    user.setUserAccessLevel("admin");
    user.setUserStatus("operative");
    json out = json::object();
    user.toJson(out);
    EXPECT_EQ(out, (json{{"username", "anna"}, {"user_access_level", "admin"}, {"user_status", "operative"}}));
}

TEST(UserParamTest, EmptyNameIsLeftOutAndWrongTypeFailsOnRead)
{
    UserParam user;
    user.setUsername("");
    user.setUserStatus("blank");
    json out = json::object();
    user.toJson(out);
    EXPECT_EQ(out, (json{{"user_status", "blank"}}));

    const json request = {{"username", 5}};
    // parse succeeds although the name is a number, because the type is checked when the getter
    // reads it. Only a null pointer makes parse return false here.
    ASSERT_TRUE(user.parse(&request));
    EXPECT_THROW(user.getUsername(), json::type_error);
    EXPECT_FALSE(user.parse(nullptr));
}
