#include "MacAddressGetMessage.h"

namespace Corvane {

MacAddressGetMessage::~MacAddressGetMessage() = default;

bool MacAddressGetMessage::parseParams(const nlohmann::json &params)
{
    // An id beyond 32 bits is not wrapped onto interface 1 or 2: it stays 0, which the front end refuses.
    return readTarget(toParamMap(params), "interface_id", interfaceId) != Read::Missing;
}

} // namespace Corvane
