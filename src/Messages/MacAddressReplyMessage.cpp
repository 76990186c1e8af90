#include "MacAddressReplyMessage.h"

namespace Corvane {

MacAddressReplyMessage::~MacAddressReplyMessage() = default;

bool MacAddressReplyMessage::fillParams(nlohmann::json &params)
{
    params["interface_id"] = interfaceId;
    params["mac_address"] = macAddress; // written even when empty
    return true;
}

} // namespace Corvane
