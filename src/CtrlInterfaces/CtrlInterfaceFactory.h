// Chooses and opens the transport for a connection's device type and address: the one place that names the
// concrete transports, so the engine above works with ICtrlInterface alone.
#pragma once

#include "ICtrlInterface.h"

#include <memory>
#include <string>

namespace CtrlInterfaceFactory {

// Types "usb", "http" and "https", compared exactly. "usb": the address is a USB serial number (empty: the first
// device found) and the detector picks the CP2130 or the bulk transport; "http"/"https": a host with an optional
// ":port" (none: port 80), opened with the connect test. Null, after one error line, when the type is unknown,
// the address does not parse, no device is found or the transport does not open.
std::unique_ptr<ICtrlInterface> open(const std::string &deviceType, const std::string &address);

// Host before the first colon and the decimal port after it (0 without a colon); false for a bad port.
bool splitHostPort(const std::string &address, std::string &host, u16 &port);

} // namespace CtrlInterfaceFactory
