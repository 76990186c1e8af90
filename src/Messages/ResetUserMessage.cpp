/*
 * Defines only the destructor; parameter parsing is inherited from SetUserMessage.
 */
#include "ResetUserMessage.h"

namespace Corvane {

ResetUserMessage::~ResetUserMessage() = default;

} // namespace Corvane
