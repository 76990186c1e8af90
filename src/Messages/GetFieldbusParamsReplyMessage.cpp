/*
 * Defines the destructor out of line; BagReplyMessage supplies the reply's content.
 */
#include "GetFieldbusParamsReplyMessage.h"

namespace Corvane {

GetFieldbusParamsReplyMessage::~GetFieldbusParamsReplyMessage() = default;

} // namespace Corvane
