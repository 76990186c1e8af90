// Device discovery: lists the controllers on USB and on the network (code 88), served without a device.
#pragma once

#include "CommandLineArgs.h"
#include "DeviceDiscoveryMessage.h"
#include "OperationContext.h"

namespace Corvane {

int fillDeviceDiscovery(DeviceDiscoveryMessage &message, CommandLineArgs &args);

void discoverDevices(OperationContext &context); // 88

} // namespace Corvane
