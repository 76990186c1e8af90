// Login, password and user management of the simulated controller.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "ConfigurationParams.h"
#include "ZANPayload.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace Corvane {

using namespace MockDetail;

namespace {

struct UserLevel {
    const char *name;
    std::uint8_t level;
};

constexpr std::array<UserLevel, 5> kLoginUsers = {{
    {"admin", 3},
    {"expert", 1},
    {"engineer", 2},
    {"observer", 0},
    {"service", 4},
}};

constexpr std::array<UserLevel, 4> kListedUsers = {{
    {"admin", 3},
    {"observer", 0},
    {"engineer", 2},
    {"expert", 1},
}};

constexpr std::uint8_t kUserOperative = 3;
constexpr int kUserNotFound = 14;

// As on the real device, a session without a user name is the admin's.
std::string loginName(const char *user)
{
    return user != nullptr && user[0] != '\0' ? std::string(user) : std::string("admin");
}

const UserLevel *findLoginUser(const std::string &name)
{
    const auto found = std::find_if(kLoginUsers.begin(), kLoginUsers.end(),
                                    [&](const UserLevel &entry) { return name == entry.name; });
    return found != kLoginUsers.end() ? &*found : nullptr;
}

} // namespace

int MockComManager::holdSession(u8 *lockedSeconds)
{
    if (lockedSeconds != nullptr) {
        *lockedSeconds = 0;
    }
    return 0;
}

int MockComManager::setPassword(const char *user, const char *newPassword)
{
    (void)newPassword;
    if (!configuration) {
        return 10;
    }
    // A user the device does not have is refused before anything is written.
    if (findLoginUser(loginName(user)) == nullptr) {
        return kUserNotFound;
    }
    configuration->setPasswordSet(true);
    return saveDeviceFile(*configuration, false, false) ? 4 : 10;
}

int MockComManager::verifyPassword(const char *user, const char *password, u8 *lockedSeconds,
                                   ZANUserRecord *userRecord)
{
    (void)password; // the simulated controller accepts any password
    if (lockedSeconds != nullptr) {
        *lockedSeconds = 0;
    }
    std::uint32_t passwordSet = 0;
    if (!configuration || !uint32Of(*configuration, "password_set", passwordSet)) {
        return 5;
    }
    if (passwordSet == 0) {
        return 2;
    }
    const std::string name = loginName(user);
    const UserLevel *found = findLoginUser(name);
    if (userRecord != nullptr) {
        std::memset(userRecord->name, 0, sizeof userRecord->name);
        userRecord->nameLength = 0;
        userRecord->state = 0;
        userRecord->accessLevel = 0;
        userRecord->timestamp = 0;
    }
    if (found == nullptr) {
        return kUserNotFound;
    }
    if (userRecord != nullptr) {
        const std::size_t length = std::min(name.size(), sizeof userRecord->name - 1);
        std::memcpy(userRecord->name, name.data(), length);
        userRecord->nameLength = static_cast<u8>(length);
        userRecord->state = kUserOperative;
        userRecord->accessLevel = found->level;
        userRecord->timestamp = static_cast<u32>(std::time(nullptr));
    }
    return 0;
}

bool MockComManager::getSessionState(u8 *state, u32 token)
{
    (void)token;
    if (state != nullptr) {
        *state = 1;
    }
    return true;
}

bool MockComManager::keepAliveSession(ZANPacket *pending)
{
    (void)pending;
    return true;
}

int MockComManager::formatUser()
{
    return 4;
}

int MockComManager::getUserList(std::vector<UserListEntry> *users)
{
    if (users == nullptr) {
        return 5;
    }
    for (const UserLevel &user : kListedUsers) {
        UserListEntry entry{};
        std::strncpy(entry.name, user.name, sizeof entry.name - 1);
        entry.state = kUserOperative;
        entry.role = user.level;
        users->push_back(entry);
    }
    return 4;
}

int MockComManager::makeUser(const char *user, const char *password, u8 accessLevel)
{
    (void)user;
    (void)password;
    (void)accessLevel;
    return 4;
}

int MockComManager::deleteUser(const char *user)
{
    (void)user;
    return 4;
}

int MockComManager::setUserAccessLevel(const char *user, u8 accessLevel)
{
    (void)user;
    (void)accessLevel;
    return 4;
}

int MockComManager::selectUser(const char *user)
{
    (void)user;
    return 4;
}

} // namespace Corvane
