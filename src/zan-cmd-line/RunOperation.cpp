#include "RunOperation.h"

#include "CapabilityFlags.h"
#include "ComSessionState.h"
#include "ConfigurationParams.h"
#include "ErrorWords.h"
#include "GetConfigurationReplyMessage.h"
#include "InterruptRequest.h"
#include "Log.h"
#include "OperationTable.h"
#include "ParserAndFormatters.h"
#include "PasswordResults.h"
#include "StopSignal.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Corvane {

namespace {

void leaveSession(OperationContext &context)
{
    if (context.sessionEntered && context.device != nullptr) {
        try {
            context.device->setConfigSession(0);
        } catch (const std::exception &) {
        }
        context.sessionEntered = false;
    }
}

// A reply that also names the users a procedure made and could not remove, each with the word of what kept it, in
// "users_left": [{"username": ..., "reason": ...}], so that the user can delete them with user_delete.
class NamingUsersLeft final : public OutputMessage {
public:
    NamingUsersLeft(std::unique_ptr<OutputMessage> reply, std::vector<std::pair<std::string, std::string>> users)
        : _reply(std::move(reply)), _users(std::move(users))
    {
        setSuccess(_reply->getSuccess());
        setErrorCode(_reply->getErrorCode().c_str());
    }

    bool toJson(std::string &text) override
    {
        std::string own;
        if (!_reply->toJson(own)) {
            return false;
        }
        nlohmann::json root = nlohmann::json::parse(own);
        nlohmann::json users = nlohmann::json::array();
        for (const auto &[name, reason] : _users) {
            users.push_back({{"username", name}, {"reason", reason}});
        }
        root["users_left"] = std::move(users);
        text = writeCompact(root);
        return true;
    }
    bool toText(std::string &text) override { return _reply->toText(text); }

private:
    std::unique_ptr<OutputMessage> _reply;
    std::vector<std::pair<std::string, std::string>> _users;
};

// Whether a procedure (the row of an option) that runs with nothing to log in with meets a controller that asks
// for a login: the user list, a read that such a controller keeps for a session, is refused for want of one. Asked
// before the procedure, whose steps may leave the controller where it tells nothing (restarted into its boot
// loader), and whatever its first step needs (a missing file ends some before they reach the controller). A
// controller that needs no login answers the list, so there the procedure's own word stands; one before user
// accounts has no list and tells nothing either. A row that does nothing needs no login.
bool asksForALoginNobodyGave(const OperationRow &row, OperationContext &context)
{
    const ComSessionState &session = comSessionState;
    if (row.command != nullptr || !row.needsDevice || row.run == &noOperation || context.device == nullptr ||
        session.bootMode || !session.sessionPassword.empty() || !controllerHas(kSessionTokenRevision)) {
        return false;
    }
    std::vector<UserListEntry> users;
    context.device->getUserList(&users);
    const bool asked = comSessionState.reloginRefusal == kLoginWithoutPassword;
    comSessionState.reloginRefusal = 0;
    return asked;
}

// The frame shared by every row: the handler, then its reply settled from what the handler reported.
int runRow(OperationCode operation, OperationContext &context)
{
    context.skipConfigReply = context.args.smallNumber == 1;
    comSessionState.reloginRefusal = 0;
    comSessionState.usersLeft.clear();
    const OperationRow *row = findOperation(operation);
    bool loginNeeded = false;
    std::optional<ScopedHeldSignals> held;
    if (row != nullptr && row->holdsSignals) {
        held.emplace();
    }
    try {
        if (row != nullptr) {
            if (row->needsDevice && context.device == nullptr) {
                ZAN_LOG_ERROR("Operation %?i needs a device", operation);
            } else {
                loginNeeded = asksForALoginNobodyGave(*row, context);
                row->run(context);
            }
        }
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Request failed: %s", std::string(e.what()));
        leaveSession(context);
        context.ok = false;
        context.errorWord = ErrorWord::InputError;
        context.reply.reset();
    }
    if (InterruptRequest::pending()) {
        // Stopped by a termination signal: the controller is not left in a configuration session.
        ZAN_LOG_WARNING("Operation %?i stopped by a termination signal", operation);
        leaveSession(context);
    }

    if (loginNeeded && comSessionState.reloginRefusal == 0 && !context.ok && context.errorWord.empty() &&
        comSessionState.usersLeft.empty()) {
        // The procedure failed on a controller that asks for a login nobody gave (options carry no password), before
        // any step of it met the refusal: that is what the user can act on.
        comSessionState.reloginRefusal = kLoginWithoutPassword;
    }
    if (comSessionState.reloginRefusal != 0 && !(context.ok && context.errorWord.empty())) {
        // The operation failed because the controller refused the session's password when it was sent to log in
        // again: the reply says so, as it does for a refused login before the operation.
        mapPasswordResult(comSessionState.reloginRefusal, 0, context.errorWord, ErrorWord::AuthenticationError);
    }
    std::vector<std::pair<std::string, std::string>> left;
    for (const ComSessionState::UserLeft &user : comSessionState.usersLeft) {
        std::string why;
        mapPasswordResult(user.result, 0, why, ErrorWord::UserDeleteError);
        left.emplace_back(user.name, why);
    }
    if (!left.empty() && !context.ok && context.errorWord.empty()) {
        // The operation failed only as the user stayed: the word is what kept it.
        context.errorWord = left.front().second;
    }
    const int settled = settleReply(context.reply, context.ok, context.errorWord);
    if (!left.empty()) {
        context.reply = std::make_unique<NamingUsersLeft>(std::move(context.reply), std::move(left));
    }
    comSessionState.usersLeft.clear();
    return settled;
}

} // namespace

int settleReply(std::unique_ptr<OutputMessage> &reply, bool ok, const std::string &errorWord)
{
    if (!reply) {
        reply = std::make_unique<OutputMessage>();
    }
    const bool success = ok && errorWord.empty();
    reply->setSuccess(success);
    reply->setErrorCode(errorWord.c_str());
    return success ? 0 : -1;
}

ConfigurationParams freshConfiguration()
{
    ConfigurationParams configuration;
    configuration.setSessionFlag(comSessionState.httpOrBulkUsb);
    return configuration;
}

int runOperation(OperationCode operation, IComManager &manager, CommandLineArgs &args, bool jsonMode,
                 std::unique_ptr<OutputMessage> &reply)
{
    OperationContext context{args, jsonMode, reply};
    context.device = &manager;
    return runRow(operation, context);
}

int serveWithoutDevice(OperationCode operation, const DeviceManagerMaker &makeManager, CommandLineArgs &args,
                       bool jsonMode, std::unique_ptr<OutputMessage> &reply)
{
    OperationContext context{args, jsonMode, reply};
    context.makeManager = &makeManager;
    return runRow(operation, context);
}

GetConfigurationReplyMessage *returnConfiguration(OperationContext &c)
{
    ConfigurationParams configuration = freshConfiguration();
    c.ok = c.manager().getJsonSystemConfiguration(&configuration);
    if (!c.ok) {
        c.errorWord = ErrorWord::GetConfigurationError;
        return nullptr;
    }
    auto reply = std::make_unique<GetConfigurationReplyMessage>();
    reply->setParams(std::move(configuration));
    GetConfigurationReplyMessage *const made = reply.get();
    c.reply = std::move(reply);
    return made;
}

} // namespace Corvane
