// Device discovery: lists the controllers on USB and on the network, served without a device.
#pragma once

#include "CommandLineArgs.h"
#include "ConsoleReader.h"
#include "DeviceDiscoveryMessage.h"
#include "DnsSdResponder.h"
#include "OperationContext.h"

#include <memory>

namespace Corvane {

int fillDeviceDiscovery(DeviceDiscoveryMessage &message, CommandLineArgs &args);

void discoverDevices(OperationContext &context);

// The discovery loop over standard input `input` and a DNS-SD responder (null: the system's). It prints a
// "device_discovery_reply" line whenever either list changes and at every USB enumeration, and ends on a byte
// or the end of input, SIGINT or SIGTERM, or the time limit in args.number1 (all bits set: none).
void discoverDevices(OperationContext &context, IByteSource &input, std::unique_ptr<IDnsSdResponder> responder);

} // namespace Corvane
