/*
 * Reads the user name to delete; parsing succeeds only if readString does.
 */
#include "DeleteUserMessage.h"

namespace Corvane {

DeleteUserMessage::~DeleteUserMessage() = default;

bool DeleteUserMessage::parseParams(const nlohmann::json &params)
{
    return readString(toParamMap(params), "username", username);
}

} // namespace Corvane
