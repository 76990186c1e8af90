// User management: the simulated controller's fixed list of users; changes to it are acknowledged, not kept.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "ConfigurationParams.h"
#include "ZANPayload.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace Corvane {

using namespace MockDetail;

namespace {

constexpr std::array<UserLevel, 4> kListedUsers = {{
    {"admin", 3},
    {"observer", 0},
    {"engineer", 2},
    {"expert", 1},
}};

} // namespace

int MockComManager::formatUser()
{
    return 4;
}

// Entries are appended to whatever the caller's vector already holds, so a second call with the
// same vector lists the users twice. A null pointer gives 5 instead of 4, and nothing is written.
int MockComManager::getUserList(std::vector<UserListEntry> *users)
{
    if (users == nullptr) {
        return 5;
    }
    for (const UserLevel &user : kListedUsers) {
        UserListEntry entry{};
        // The copy stops one byte short of the field. Because `entry` starts zeroed, that last
        // byte stays 0 and a name cut to fit is still terminated.
        std::strncpy(entry.name, user.name, sizeof entry.name - 1);
        entry.state = kUserOperative;
        entry.role = user.level;
        users->push_back(entry);
    }
    return 4;
}

int MockComManager::makeUser(const char *, const char *, u8)
{
    return 4;
}

int MockComManager::deleteUser(const char *)
{
    return 4;
}

int MockComManager::setUserAccessLevel(const char *, u8)
{
    return 4;
}

int MockComManager::selectUser(const char *)
{
    return 4;
}

} // namespace Corvane
