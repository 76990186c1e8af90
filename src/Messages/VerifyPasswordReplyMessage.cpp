/*
 * Writes the outcome of a password check, either as reply parameters or as a text for the console.
 */
#include "VerifyPasswordReplyMessage.h"

namespace Corvane {

VerifyPasswordReplyMessage::~VerifyPasswordReplyMessage() = default;

bool VerifyPasswordReplyMessage::fillParams(nlohmann::json &params)
{
    if (lockedSeconds != 0) {
        params["locked_seconds"] = lockedSeconds;
    }
    if (!userAccessLevel.empty()) {
        params["user_access_level"] = userAccessLevel;
    }
    if (!userStatus.empty()) {
        params["user_status"] = userStatus;
    }
    return true;
}

bool VerifyPasswordReplyMessage::toText(std::string &text)
{
    // A success shows both user texts, even when empty; the lock time belongs to the failure text
    // alone.
    if (getSuccess()) {
        text = "Operation succedeed!\nUser access level: " + userAccessLevel + "\nUser status: " + userStatus;
        return true;
    }
    text = "Operation failed!\n" + getErrorCode();
    if (lockedSeconds != 0) {
        // to_string widens the byte to a number, so 30 prints as "30".
        text += "\nLocked for " + std::to_string(lockedSeconds) + " seconds";
    }
    return true;
}

} // namespace Corvane
