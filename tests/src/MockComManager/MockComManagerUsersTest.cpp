// User management: the device's list of users.
#include "MockComManagerFixture.h"

#include "ParserAndFormatters.h"

#include <vector>

namespace {

using namespace Corvane::Testing::MockTest;

// Reads the user list of a connected mock and checks names and a role by position.
TEST_F(MockComManagerTest, UserList)
{
    auto mock = connected();

    std::vector<Corvane::UserListEntry> users;
    EXPECT_EQ(mock->getUserList(&users), 4);
    // The returned 4 and the list size are checked separately, before indexing.
    ASSERT_EQ(users.size(), 4u);
    EXPECT_STREQ(users[0].name, "admin");
    EXPECT_EQ(users[1].role, 0);
    EXPECT_STREQ(users[3].name, "expert");
}

} // namespace
