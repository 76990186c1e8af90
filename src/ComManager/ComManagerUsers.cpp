// User management: the controller's table of users, read and changed one record at a time.
#include "ComManager.h"

#include "ComManagerInternal.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"

#include <cstring>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

constexpr int kResultLoginOk = 0;
constexpr int kResultOk = 4;
constexpr int kResultReadingError = 5;
constexpr int kResultTimeout = 8;
constexpr int kResultWritingError = 10;
constexpr int kResultMemoryFull = 11;
constexpr int kResultIdentificationError = 13;
constexpr int kResultNotFound = 14;
constexpr int kResultAlreadyExists = 15;
constexpr u8 kStateBlank = 0;
constexpr u8 kStateFirstAccess = 2;
constexpr u8 kRoleObserver = 0;

// A name that does not fit the record would be cut and name another user.
bool nameFits(const char *user)
{
    if (user == nullptr) {
        return false;
    }
    if (std::strlen(user) > ComManager::kMaxUserNameLength) {
        ZAN_LOG_WARNING("User name longer than %?i characters: refused", ComManager::kMaxUserNameLength);
        return false;
    }
    return true;
}

// The engine's tries of every user command; CREATE_USER makes them one at a time.
constexpr u32 kDefaultAttempts = ExchangeArgs{}.attempts;

// A user record is read whole: a short one would read as result 0, an empty name or an observer.
bool userRecordCarried(const ZANPacket &reply)
{
    if (!carries(reply, ZAN_PAYLOAD_USER_SIZE)) {
        ZAN_LOG_WARNING("User record reply of %?i bytes: unreadable", replyLength(reply));
        return false;
    }
    return true;
}

enum class Made { Here, Elsewhere, Unknown };

// Whether `user` is the one a CREATE_USER with `stamp` made and nothing has completed yet: an observer without a
// password that carries the time stamp of that request. Unknown when the list cannot be read to its end.
Made madeBy(ComManager &manager, const char *user, u32 stamp)
{
    std::vector<UserListEntry> users;
    const int listed = manager.getUserList(&users);
    for (const UserListEntry &entry : users) {
        if (std::strncmp(entry.name, user, sizeof entry.name) != 0) {
            continue;
        }
        const bool fresh = entry.state == kStateBlank || entry.state == kStateFirstAccess;
        return fresh && entry.role == kRoleObserver && entry.timestamp == stamp ? Made::Here : Made::Elsewhere;
    }
    return listed == kResultOk ? Made::Elsewhere : Made::Unknown;
}

} // namespace

UserReply ComManager::userExchange(u8 command, const char *user, u8 accessLevel, u32 timestamp, ZANUserRecord &reply,
                                   u32 attempts)
{
    ZANPacket request{};
    ZANPacket answer{};
    if (!beginRequest(request, command, HeaderClass::NoMirroring)) {
        return UserReply::Missing;
    }
    const ZANUserRecord record = makeUserRecord(user, accessLevel, timestamp);
    ZANPayload_packUser(&request, &record);
    ExchangeArgs args;
    args.attempts = attempts;
    if (!exchange(request, answer, acceptResponse, args)) {
        if (answer.msgId != ZAN_CMD_NACK || answer.seq != request.seq) {
            return UserReply::Missing;
        }
        return ZANPayload_getNackDetail(&answer) == ZAN_NACK_NOT_AUTHORIZED ? UserReply::Forbidden : UserReply::Refused;
    }
    if (!userRecordCarried(answer)) {
        return UserReply::Unreadable;
    }
    ZANPayload_unpackUser(&answer, &reply);
    return UserReply::Read;
}

int ComManager::getUserList(std::vector<UserListEntry> *users)
{
    if (users == nullptr) {
        return kResultReadingError;
    }
    users->clear();
    for (u32 round = 0; round < kMaxUserListRounds; ++round) {
        ZANPacket reply{};
        if (!varValueExchange(ZAN_CMD_GET_USER_LIST, HeaderClass::NoMirroring, 0, round == 0 ? 1u : 0u, acceptResponse,
                              {}, reply)) {
            ZAN_LOG_WARNING("User list error");
            return kResultTimeout;
        }
        // A short record would read as the empty entry that ends the list.
        if (!userRecordCarried(reply)) {
            ZAN_LOG_WARNING("User list error");
            return kResultReadingError;
        }
        ZANUserRecord record{};
        ZANPayload_unpackUser(&reply, &record);
        if (record.name[0] == 0) {
            ZAN_LOG_WARNING("User list contains empty item");
            return record.result;
        }
        ZAN_LOG_INFO("User list rx: %s", std::string(reinterpret_cast<const char *>(record.name)));
        UserListEntry entry{};
        std::memcpy(entry.name, record.name, sizeof entry.name);
        entry.state = record.state;
        entry.role = record.accessLevel;
        entry.timestamp = record.timestamp;
        users->push_back(entry);
        if (record.result != kResultOk) {
            return record.result;
        }
    }
    ZAN_LOG_WARNING("User list not ended after %?i users: reading stopped", kMaxUserListRounds);
    return kResultReadingError;
}

int ComManager::makeUser(const char *user, const char *password, u8 accessLevel)
{
    if (!nameFits(user)) {
        return kResultIdentificationError;
    }
    // Every try carries the same time stamp: the user that a try made keeps it, whichever try's reply came.
    const u32 stamp = secondsSince2000();
    ZANUserRecord reply{};
    // The tries are made one at a time: a try whose reply is lost may have made the user, and the next try then
    // hears that the user exists.
    bool outcomeUnknown = false;
    UserReply answer = UserReply::Missing;
    for (u32 attempt = 0; attempt < kDefaultAttempts; ++attempt) {
        answer = userExchange(ZAN_CMD_CREATE_USER, user, 0, stamp, reply, 1);
        // A refusal for want of rights ends the tries, as it ends the engine's own.
        if (answer == UserReply::Read || answer == UserReply::Forbidden) {
            break;
        }
        if (answer != UserReply::Refused) {
            outcomeUnknown = true;
        }
    }
    if (answer != UserReply::Read) {
        ZAN_LOG_WARNING("User not created, comm err");
        // A user made by a try whose reply was lost has neither level nor password.
        if (outcomeUnknown && madeBy(*this, user, stamp) == Made::Here) {
            ZAN_LOG_WARNING("User made without reply, deleting it");
            deleteUser(user);
        }
        return answer == UserReply::Unreadable ? kResultReadingError : kResultTimeout;
    }
    bool made = reply.result == kResultOk;
    if (reply.result == kResultAlreadyExists && outcomeUnknown) {
        switch (madeBy(*this, user, stamp)) {
        case Made::Here:
            ZAN_LOG_WARNING("User created by a try whose reply was lost");
            made = true;
            break;
        case Made::Elsewhere: break;
        case Made::Unknown:
            // Neither completed nor known to be someone else's: the caller hears that it failed.
            ZAN_LOG_WARNING("User not created, comm err");
            return kResultTimeout;
        }
    }
    if (!made) {
        switch (reply.result) {
        case kResultAlreadyExists: ZAN_LOG_WARNING("User already exists, err"); break;
        case kResultMemoryFull: ZAN_LOG_WARNING("User space is full, err"); break;
        default: ZAN_LOG_WARNING("Result not expected, err"); break;
        }
        return reply.result;
    }
    ZAN_LOG_INFO("User created, ok");
    int result = setUserAccessLevel(user, accessLevel);
    if (result == kResultOk) {
        result = setSecurePassword(user, password != nullptr ? password : "");
    }
    if (result != kResultOk) {
        // The user was made by this call: a user without its level or password must not stay behind.
        ZAN_LOG_WARNING("User not completed, deleting it");
        deleteUser(user);
    } else {
        forgetRefusals(user);
    }
    return result;
}

int ComManager::deleteUser(const char *user)
{
    if (!nameFits(user)) {
        return kResultIdentificationError;
    }
    ZANUserRecord reply{};
    const UserReply answer = userExchange(ZAN_CMD_DELETE_USER, user, 0, 0, reply, kDefaultAttempts);
    if (answer != UserReply::Read) {
        ZAN_LOG_WARNING("User not deleted, comm err");
        return answer == UserReply::Unreadable ? kResultReadingError : kResultTimeout;
    }
    if (reply.result == kResultNotFound) {
        ZAN_LOG_WARNING("User not found, err");
    } else if (reply.result == kResultOk) {
        ZAN_LOG_INFO("User deleted, ok");
        forgetRefusals(user);
    } else {
        ZAN_LOG_WARNING("Result not expected, err");
    }
    return reply.result;
}

int ComManager::setUserAccessLevel(const char *user, u8 accessLevel)
{
    if (!nameFits(user)) {
        return kResultIdentificationError;
    }
    ZANUserRecord reply{};
    const UserReply answer =
        userExchange(ZAN_CMD_UPDATE_USER_ACCESS_LEVEL, user, accessLevel, 0, reply, kDefaultAttempts);
    if (answer != UserReply::Read) {
        ZAN_LOG_WARNING("User access level not set, comm err");
        return answer == UserReply::Unreadable ? kResultReadingError : kResultTimeout;
    }
    if (reply.result == kResultNotFound) {
        ZAN_LOG_WARNING("User not found, err");
    } else if (reply.result == kResultOk) {
        ZAN_LOG_INFO("User access level set, ok");
    } else {
        ZAN_LOG_WARNING("Result not expected, err");
    }
    return reply.result;
}

int ComManager::selectUser(const char *user)
{
    if (!nameFits(user)) {
        return kResultIdentificationError;
    }
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, ZAN_CMD_SELECT_USER, HeaderClass::NoMirroring);
    if (ok) {
        const ZANUserRecord record = makeUserRecord(user, 0, secondsSince2000());
        ZANPayload_packUser(&request, &record);
        ok = exchange(request, reply, acceptResponse, {});
    }
    if (!ok) {
        ZAN_LOG_WARNING("User NOT selected");
        return kResultTimeout;
    }
    // A controller that answers with a user record says whether the user can be selected; a password must not
    // go out for a user it refused.
    if (reply.length != ZAN_PACKET_LENGTH_UNSET && reply.length >= ZAN_PAYLOAD_USER_SIZE) {
        ZANUserRecord record{};
        ZANPayload_unpackUser(&reply, &record);
        if (record.result != kResultOk && record.result != kResultLoginOk) {
            ZAN_LOG_WARNING("User NOT selected: %s", formatUserOperationResult(record.result));
            return record.result;
        }
    }
    ZAN_LOG_WARNING("User selected");
    return kResultOk;
}

int ComManager::formatUser()
{
    ZANPacket reply{};
    bool ok = emptyExchange(ZAN_CMD_FORMAT_USER, HeaderClass::NoMirroring, acceptResponse, {}, reply);
    if (!ok) {
        ZAN_LOG_WARNING("User table not formatted, comm err");
        return kResultTimeout;
    }
    if (!userRecordCarried(reply)) {
        ZAN_LOG_WARNING("User table not formatted, comm err");
        return kResultReadingError;
    }
    ZANUserRecord record{};
    ZANPayload_unpackUser(&reply, &record);
    if (record.result == kResultWritingError) {
        ZAN_LOG_WARNING("User format, err");
    } else if (record.result == kResultOk) {
        ZAN_LOG_INFO("User format, ok");
    } else {
        ZAN_LOG_WARNING("Result not expected, err");
    }
    return record.result;
}

} // namespace Corvane
