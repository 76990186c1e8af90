#include "RunOperation.h"

#include "ComSessionState.h"
#include "ConfigurationParams.h"
#include "ErrorWords.h"
#include "GetConfigurationReplyMessage.h"
#include "InterruptRequest.h"
#include "Log.h"
#include "OperationTable.h"
#include "PasswordResults.h"
#include "StopSignal.h"

#include <exception>
#include <optional>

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

// The frame shared by every row: the handler, then its reply settled from what the handler reported.
int runRow(OperationCode operation, OperationContext &context)
{
    context.skipConfigReply = context.args.smallNumber == 1;
    comSessionState.reloginRefusal = 0;
    const OperationRow *row = findOperation(operation);
    std::optional<ScopedHeldSignals> held;
    if (row != nullptr && row->holdsSignals) {
        held.emplace();
    }
    try {
        if (row != nullptr) {
            if (row->needsDevice && context.device == nullptr) {
                ZAN_LOG_ERROR("Operation %?i needs a device", operation);
            } else {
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

    if (comSessionState.reloginRefusal != 0 && !(context.ok && context.errorWord.empty())) {
        // The operation failed because the controller refused the session's password when it was sent to log in
        // again: the reply says so, as it does for a refused login before the operation.
        mapPasswordResult(comSessionState.reloginRefusal, 0, context.errorWord, ErrorWord::AuthenticationError);
    }
    return settleReply(context.reply, context.ok, context.errorWord);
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
