/*
 * Leaves parsing wholly to acceptNoParams and returns its result unchanged.
 */
#include "CloseMessage.h"

namespace Corvane {

CloseMessage::~CloseMessage() = default;

bool CloseMessage::parseParams(const nlohmann::json &params)
{
    return acceptNoParams(params);
}

} // namespace Corvane
