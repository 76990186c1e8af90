// The "-device" string: which kind of device manager to create and what its connect call receives.
#pragma once

#include <cstdint>
#include <string>

namespace Corvane {

enum TransportKind : std::int32_t {
    TransportNone = 0,
    TransportUsb = 1,
    TransportMock = 2,
    TransportHttp = 3, // HTTP or HTTPS
};

struct DeviceTarget {
    std::int32_t kind = TransportNone;
    std::string scheme;  // "usb", "mock", "http" or "https"
    std::string address; // USB serial, mock file path, or host[:port]; empty for the defaults
};

// False when the string names no known scheme.
bool parseDeviceString(std::string deviceString, DeviceTarget &target);

} // namespace Corvane
