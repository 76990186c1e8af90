/*
 * Defines the destructor out of line; BagReplyMessage supplies the reply's content.
 */
#include "GetModbusParamsReplyMessage.h"

namespace Corvane {

GetModbusParamsReplyMessage::~GetModbusParamsReplyMessage() = default;

} // namespace Corvane
