/*
 * Holds only the destructor's definition; parsing is inherited from BagInputMessage.
 */
#include "SetModbusParamsMessage.h"

namespace Corvane {

SetModbusParamsMessage::~SetModbusParamsMessage() = default;

} // namespace Corvane
