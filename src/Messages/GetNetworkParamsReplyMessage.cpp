/*
 * Defines the destructor out of line; BagReplyMessage supplies the reply's content.
 */
#include "GetNetworkParamsReplyMessage.h"

namespace Corvane {

GetNetworkParamsReplyMessage::~GetNetworkParamsReplyMessage() = default;

} // namespace Corvane
