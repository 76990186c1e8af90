/*
 * Holds only the destructor's definition; parsing is inherited from BagInputMessage.
 */
#include "SetFieldbusParamsMessage.h"

namespace Corvane {

SetFieldbusParamsMessage::~SetFieldbusParamsMessage() = default;

} // namespace Corvane
