#include "MacAddressSetMessage.h"

namespace Corvane {

MacAddressSetMessage::~MacAddressSetMessage() = default;

bool MacAddressSetMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    if (!readString(map, "mac_address", macAddress)) {
        return false;
    }
    // An id beyond 32 bits is not wrapped onto interface 1 or 2: it stays 0, which the front end refuses.
    return readTarget(map, "interface_id", interfaceId) != Read::Missing;
}

} // namespace Corvane
