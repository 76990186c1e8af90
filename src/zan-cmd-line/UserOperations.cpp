#include "UserOperations.h"

#include "CapabilityFlags.h"
#include "ComSessionState.h"
#include "ErrorWords.h"
#include "GetCustomerCodeReplyMessage.h"
#include "GetUsersReplyMessage.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "PasswordResults.h"
#include "RequestMapping.h"
#include "RevisionReports.h"
#include "ServiceUser.h"
#include "VerifyPasswordReplyMessage.h"
#include "ZANControllerVariables.h"
#include "ZANPayload.h"

#include <string>
#include <vector>

namespace Corvane {

namespace {

constexpr std::uint8_t kCustomerCodeNode = 10;
constexpr int kLoginOk = 0;
constexpr int kOperationOk = 4;
constexpr int kLoginLocked = 6;
constexpr const char *kWizardPcName = "first-start-wizard";
// Log lines show this in place of a password, as the request log does.
constexpr const char *kPasswordMask = "***";

// The role code of a request's "user_access_level"; an unknown text refuses the request.
bool fillRole(const UserParam &user, CommandLineArgs &args)
{
    std::int32_t role = 0;
    if (!parseUserRole(user.getUserAccessLevel(), &role)) {
        ZAN_LOG_ERROR("Unrecognized access level value");
        return false;
    }
    args.number1 = static_cast<std::uint32_t>(role);
    return true;
}

// The credentials the session logs in again with; an operation that only checks or changes another user's
// password puts them back, so a later re-login still uses the session's own.
class SessionCredentials {
public:
    SessionCredentials()
        : _user(comSessionState.sessionUser), _password(comSessionState.sessionPassword),
          _accepted(comSessionState.passwordAccepted)
    {
    }
    void restore() const
    {
        comSessionState.sessionUser = _user;
        comSessionState.sessionPassword = _password;
        comSessionState.passwordAccepted = _accepted;
    }
    const std::string &user() const { return _user; }

private:
    std::string _user;
    std::string _password;
    bool _accepted;
};

void userResult(OperationContext &c, int code, const char *fallback)
{
    c.ok = mapPasswordResult(code, kOperationOk, c.errorWord, fallback);
}

} // namespace

int fillCustomerCodeGet(GetCustomerCodeMessage &, CommandLineArgs &args)
{
    args.number1 = kCustomerCodeNode;
    ZAN_LOG_INFO("Get customer_code");
    return kIntakeReady;
}

int fillCustomerCodeSet(SetCustomerCodeMessage &setCode, CommandLineArgs &args)
{
    args.number1 = kCustomerCodeNode;
    // The controller keeps two 7-bit characters and a number of three digits; a code that would come back as
    // another one (its edition chosen by the first two characters) is refused, not written.
    const std::string &code = setCode.getCustomerCodeText();
    const std::uint32_t word = parseShortSerialNumber(code);
    if (word == 0 || formatSerialNumber(word) != code) {
        ZAN_LOG_ERROR("Unrecognized customer_code value");
        return kIntakeMalformed;
    }
    if (!copyRequestText(args.text1, setCode.getCustomerCode(), "customer_code")) {
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("Set customer_code %s", std::string(args.text1));
    return kIntakeReady;
}

// The password checked is the request's own; it leaves the record's password, so no login precedes the check.
int fillPasswordCheck(PasswordCheckMessage &check, CommandLineArgs &args)
{
    if (!copyRequestText(args.text1, check.getPassword(), "password")) {
        return kIntakeMalformed;
    }
    args.password.clear();
    ZAN_LOG_INFO("Checking password %s", std::string(kPasswordMask));
    return kIntakeReady;
}

int fillPasswordChange(PasswordSetMessage &change, CommandLineArgs &args)
{
    if (!copyRequestText(args.text1, change.getNewPassword(), "new_password")) {
        return kIntakeMalformed;
    }
    args.number1 = change.getEnterFirstStartWizard() ? 1 : 0;
    ZAN_LOG_INFO("Setting password %s", std::string(kPasswordMask));
    return kIntakeReady;
}

int fillUserSet(SetUserMessage &request, CommandLineArgs &args)
{
    const UserParam &user = request.getUser();
    if (!copyRequestText(args.text1, user.getUsername().c_str(), "username") || !fillRole(user, args)) {
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("Set user message");
    return kIntakeReady;
}

int fillUserCreate(CreateUserMessage &request, CommandLineArgs &args)
{
    const UserParam &user = request.getUser();
    if (!copyRequestText(args.text1, user.getUsername().c_str(), "username") ||
        !copyRequestText(args.text2, user.getPassword().c_str(), "password") || !fillRole(user, args)) {
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("Create user message");
    return kIntakeReady;
}

int fillUserDelete(DeleteUserMessage &request, CommandLineArgs &args)
{
    if (!copyRequestText(args.text1, request.getUsername(), "username")) {
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("Delete user message");
    return kIntakeReady;
}

int fillUserReset(ResetUserMessage &request, CommandLineArgs &args)
{
    const UserParam &user = request.getUser();
    if (!copyRequestText(args.text1, user.getUsername().c_str(), "username") ||
        !copyRequestText(args.text2, user.getPassword().c_str(), "password")) {
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("Reset user message");
    return kIntakeReady;
}

void setCustomerCode(OperationContext &c)
{
    c.ok = c.manager().setSerialNumber(kCustomerCodeNode, c.args.text1);
}

void getCustomerCode(OperationContext &c)
{
    std::string code;
    c.ok = c.manager().getSerialNumber(kCustomerCodeNode, &c.args.number2, &code, true);
    if (!c.ok) {
        return;
    }
    printSerialNumbers(kCustomerCodeNode, code);
    auto reply = std::make_unique<GetCustomerCodeReplyMessage>();
    reply->setCustomerCode(code);
    c.reply = std::move(reply);
}

void changePassword(OperationContext &c)
{
    const std::string user = comSessionState.sessionUser;
    const int changed = c.manager().setPassword(user.c_str(), c.args.text1);
    c.ok = mapPasswordResult(changed, kOperationOk, c.errorWord, ErrorWord::SetPasswordError);
    if (!c.ok) {
        return;
    }
    // The new password is the session's now: log in with it again.
    const std::string password = comSessionState.sessionPassword;
    u8 lockedSeconds = 0;
    ZANUserRecord record{};
    const int login = c.manager().verifyPassword(user.c_str(), password.c_str(), &lockedSeconds, &record);
    c.ok = mapPasswordResult(login, kLoginOk, c.errorWord, ErrorWord::VerifyPasswordError);
    if (!c.ok || c.args.number1 != 1) {
        return;
    }

    if (comSessionState.paramVers < kWizardStatusRevision) {
        ZAN_LOG_INFO("Setting country=0 to signal FSW state (var 38)");
        c.args.number2 = 0;
        c.ok = c.manager().setVariable(CORVANE_IDX_PARAM_COUNTRY, CORVANE_IDX_PARAM_COUNTRY, &c.args.number2);
        if (!c.ok) {
            ZAN_LOG_ERROR(ErrorWord::SetWizardStateError);
            c.errorWord = ErrorWord::SetWizardStateError;
            return;
        }
    } else {
        ZAN_LOG_INFO("Not changing the country to signal FSW state but using FSW state (var 158)");
    }
    std::string hash;
    c.ok = c.manager().commit(kWizardPcName, 1, &hash);
    if (!c.ok) {
        ZAN_LOG_ERROR(ErrorWord::SetConfigurationError);
        c.errorWord = ErrorWord::SetConfigurationError;
        return;
    }
    c.ok = c.manager().setConfigSession(1);
    if (!c.ok) {
        ZAN_LOG_ERROR(ErrorWord::EnterConfigurationSessionError);
        c.errorWord = ErrorWord::EnterConfigurationSessionError;
    }
}

void checkPassword(OperationContext &c)
{
    if (c.args.text1[0] == '\0') {
        c.errorWord = ErrorWord::VerifyPasswordError;
        return;
    }
    const SessionCredentials session;
    u8 lockedSeconds = 0;
    ZANUserRecord record{};
    const int result = c.manager().verifyPassword(session.user().c_str(), c.args.text1, &lockedSeconds, &record);
    c.ok = mapPasswordResult(result, kLoginOk, c.errorWord, ErrorWord::VerifyPasswordError);
    if (!c.ok) {
        // A refused check must not leave the refused password as the one the session logs in again with.
        session.restore();
    }
    const std::uint8_t level = c.ok ? record.accessLevel : 0;
    const std::uint8_t state = c.ok ? record.state : 1;

    auto reply = std::make_unique<VerifyPasswordReplyMessage>();
    const std::string role = formatUserRole(level);
    reply->setUserAccessLevel(role);
    reply->setUserStatus(formatUserState(state));
    if (result == kLoginLocked) {
        reply->setLockedSeconds(lockedSeconds);
    }
    c.reply = std::move(reply);
    ZAN_LOG_INFO("User access: %s (%?i)", role, static_cast<int>(level));
}

void listUsers(OperationContext &c)
{
    std::vector<UserListEntry> users;
    // A list that could not be read, for whatever reason, fails without a word.
    c.ok = c.manager().getUserList(&users) == kOperationOk;
    if (!c.ok) {
        return;
    }
    if (c.jsonMode) {
        auto reply = std::make_unique<GetUsersReplyMessage>();
        reply->setUsers(users);
        c.reply = std::move(reply);
    } else {
        printUsers(users);
    }
}

void setUserAccessLevel(OperationContext &c)
{
    userResult(c, c.manager().setUserAccessLevel(c.args.text1, static_cast<u8>(c.args.number1 & 0xFF)),
               ErrorWord::UserSetError);
}

void createUser(OperationContext &c)
{
    userResult(c, c.manager().makeUser(c.args.text1, c.args.text2, static_cast<u8>(c.args.number1 & 0xFF)),
               ErrorWord::UserCreateError);
}

void resetUserPassword(OperationContext &c)
{
    const SessionCredentials session;
    userResult(c, c.manager().setPassword(c.args.text1, c.args.text2), ErrorWord::UserResetError);
    // Setting another user's password leaves the session's own credentials as they were.
    if (session.user() != c.args.text1) {
        session.restore();
    }
}

// Each step runs whatever the one before answered, but a refused login ends the procedure with its word: each
// refused one counts toward the lock. The outcome is that of the last step, which succeeds only when the service
// user exists with its password and can log in.
void createServiceUser(OperationContext &c)
{
    u8 lockedSeconds = 0;
    ZANUserRecord record{};
    const auto loggedIn = [&c, &lockedSeconds, &record](const char *user) {
        const int login = c.manager().verifyPassword(user, kServicePassword, &lockedSeconds, &record);
        return !loginRefused(login) || mapPasswordResult(login, kLoginOk, c.errorWord, ErrorWord::UserCreateError);
    };
    if (!loggedIn("admin")) {
        return;
    }
    c.manager().makeUser(kServiceUser, kServicePassword, kServiceRole);
    if (!loggedIn(kServiceUser)) {
        return;
    }
    userResult(c, c.manager().setPassword(kServiceUser, kServicePassword), ErrorWord::UserCreateError);
}

void deleteUser(OperationContext &c)
{
    userResult(c, c.manager().deleteUser(c.args.text1), ErrorWord::UserDeleteError);
}

} // namespace Corvane
