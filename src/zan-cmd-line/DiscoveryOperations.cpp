#include "DiscoveryOperations.h"

#include "Log.h"
#include "RequestIntake.h"

namespace Corvane {

int fillDeviceDiscovery(DeviceDiscoveryMessage &, CommandLineArgs &args)
{
    args.number1 = 0xFFFFFFFFu; // no time limit
    ZAN_LOG_INFO("Device discovery message");
    return kIntakeReady;
}

void discoverDevices(OperationContext &c)
{
    ZAN_LOG_ERROR("Device discovery is not available in this build");
    c.ok = false;
}

} // namespace Corvane
