/*
 * Holds only the destructor's definition; parsing is inherited from BagInputMessage.
 */
#include "SetNetworkParamsMessage.h"

namespace Corvane {

SetNetworkParamsMessage::~SetNetworkParamsMessage() = default;

} // namespace Corvane
