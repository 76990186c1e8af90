/*
 * Defines the destructor out of line; BagReplyMessage supplies the reply's content.
 */
#include "GetNicknamesParamsReplyMessage.h"

namespace Corvane {

GetNicknamesParamsReplyMessage::~GetNicknamesParamsReplyMessage() = default;

} // namespace Corvane
