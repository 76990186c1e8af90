/*
 * Defines just the destructor; the base class supplies the request's members.
 */
#include "VerifyLogMessage.h"

namespace Corvane {

VerifyLogMessage::~VerifyLogMessage() = default;

} // namespace Corvane
