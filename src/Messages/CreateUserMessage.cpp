/*
 * Defines the destructor, the only member function this class adds itself.
 */
#include "CreateUserMessage.h"

namespace Corvane {

CreateUserMessage::~CreateUserMessage() = default;

} // namespace Corvane
