/*
 * Reads the password-change parameters and returns false when the new password cannot be read.
 */
#include "PasswordSetMessage.h"

namespace Corvane {

PasswordSetMessage::~PasswordSetMessage() = default;

bool PasswordSetMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    if (!readString(map, "new_password", newPassword)) {
        return false;
    }
    // The result goes unused, so a false here does not refuse the request.
    readBool(map, "enter_first_start_wizard", enterFirstStartWizard);
    return true;
}

} // namespace Corvane
