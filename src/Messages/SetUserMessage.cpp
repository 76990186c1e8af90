/*
 * Hands the address of "params" to the user bag for parsing.
 */
#include "SetUserMessage.h"

namespace Corvane {

SetUserMessage::~SetUserMessage() = default;

bool SetUserMessage::parseParams(const nlohmann::json &params)
{
    return user.parse(&params);
}

} // namespace Corvane
