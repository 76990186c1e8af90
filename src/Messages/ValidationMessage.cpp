/*
 * Accepts the validation request by handing its "params" to acceptNoParams.
 */
#include "ValidationMessage.h"

namespace Corvane {

ValidationMessage::~ValidationMessage() = default;

bool ValidationMessage::parseParams(const nlohmann::json &params)
{
    return acceptNoParams(params);
}

} // namespace Corvane
