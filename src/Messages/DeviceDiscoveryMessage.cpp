/*
 * Passes the params to acceptNoParams, whose result decides whether parsing succeeds.
 */
#include "DeviceDiscoveryMessage.h"

namespace Corvane {

DeviceDiscoveryMessage::~DeviceDiscoveryMessage() = default;

bool DeviceDiscoveryMessage::parseParams(const nlohmann::json &params)
{
    return acceptNoParams(params);
}

} // namespace Corvane
