/*
 * Holds only the destructor's definition; parsing is inherited from BagInputMessage.
 */
#include "SetCipFieldbusParamsMessage.h"

namespace Corvane {

SetCipFieldbusParamsMessage::~SetCipFieldbusParamsMessage() = default;

} // namespace Corvane
