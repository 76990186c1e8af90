/*
 * Screens a parsed JSON request, has a command object built from it, and fills the argument record
 * from that object and from its row in the operation table. The refusals run on the raw JSON,
 * before any object exists. On the way out the record takes ownership of the object. A close
 * request is recognised by the type of its object, and text parameters are copied whole or
 * refused.
 */
#include "RequestMapping.h"

#include "CloseMessage.h"
#include "CommandFactory.h"
#include "CredentialTexts.h"
#include "Log.h"
#include "OperationTable.h"
#include "WriteMemberKinds.h"

#include <memory>
#include <utility>

namespace Corvane {

int mapJsonRequest(nlohmann::json request, CommandLineArgs &args, const SettingsApplier &applySettings)
{
    if (const std::string cut = writeTextWithZeroCharacter(request); !cut.empty()) {
        ZAN_LOG_ERROR("Request refused: %s holds a zero character", cut);
        return kIntakeMalformed;
    }
    if (const std::string wrong = writeMemberOfWrongKind(request); !wrong.empty()) {
        ZAN_LOG_ERROR("Request refused: %s has the wrong type", wrong);
        return kIntakeMalformed;
    }
    if (credentialHoldsZero(request)) {
        ZAN_LOG_ERROR("Request refused: a user name or password holds a zero character");
        return kIntakeMalformed;
    }
    // The JSON is moved into the factory, so `request` must not be read below this line.
    std::unique_ptr<InputMessage> message = createMessage(std::move(request));
    if (!message) {
        return kIntakeUnknownCommand;
    }

    args.comProgress = message->getComProgress();
    if (message->getEnableDebugMode()) {
        args.settings.debugLog = true;
        if (applySettings) {
            applySettings(args.settings); // before the row's own log line, which it lets through
        }
    }
    // Set before the row's fill runs, so a fill finds the credentials already in the record.
    args.password = message->getPassword();
    args.user = message->getUser();

    const OperationRow *row = findCommand(message->getCmd());
    if (row == nullptr) {
        ZAN_LOG_ERROR("No operation for the command %s", message->getCmd());
        return kIntakeUnknownCommand;
    }
    args.operation = row->code;
    int status = kIntakeReady;
    if (row->fill != nullptr) {
        status = row->fill(*message, args);
    } else if (row->intakeLog != nullptr) {
        ZAN_LOG_INFO(row->intakeLog);
    }
    // Moved only now because the fill works on the object by reference. The record receives it
    // even when the fill refused the request.
    args.message = std::move(message);
    return status;
}

int isCloseRequest(const nlohmann::json &request, OperationCode &operation)
{
    const std::unique_ptr<InputMessage> message = createMessage(request);
    if (!message) {
        return kIntakeUnknownCommand;
    }
    // Other commands leave `operation` untouched and still return kIntakeReady, so a caller has to
    // look at `operation` to recognise a close.
    if (dynamic_cast<CloseMessage *>(message.get()) != nullptr) {
        ZAN_LOG_INFO("Close cmd line been asked");
        operation = Op::Close;
    }
    return kIntakeReady;
}

bool copyRequestText(char (&dest)[kArgTextCapacity], const char *text, const char *what)
{
    if (!copyArgText(dest, text)) {
        ZAN_LOG_ERROR("Parameter too long: %s", std::string(what));
        return false;
    }
    return true;
}

} // namespace Corvane
