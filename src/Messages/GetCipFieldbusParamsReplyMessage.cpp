/*
 * Defines the destructor out of line; BagReplyMessage supplies the reply's content.
 */
#include "GetCipFieldbusParamsReplyMessage.h"

namespace Corvane {

GetCipFieldbusParamsReplyMessage::~GetCipFieldbusParamsReplyMessage() = default;

} // namespace Corvane
