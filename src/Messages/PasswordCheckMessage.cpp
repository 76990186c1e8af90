/*
 * Leaves the whole verdict on the parameters to the inherited acceptNoParams.
 */
#include "PasswordCheckMessage.h"

namespace Corvane {

PasswordCheckMessage::~PasswordCheckMessage() = default;

bool PasswordCheckMessage::parseParams(const nlohmann::json &params)
{
    return acceptNoParams(params);
}

} // namespace Corvane
