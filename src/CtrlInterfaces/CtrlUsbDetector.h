// Finds controllers on USB: lists them for device discovery, picks the transport for a serial number and looks
// for a device that restarts. Every function starts and ends its own libusb context and keeps no device open.
#pragma once

#include "ICtrlUsbInterface.h"

#include <memory>
#include <string>
#include <vector>

namespace Corvane {
class IDeviceDiscoveryInfo;
}

namespace CtrlUsbDetector {

constexpr int kErrorNoLibusb = -14;
constexpr int kErrorNotFound = -19;
constexpr int kErrorNoSerial = -22;
constexpr int kTransferTimeoutMs = 500;

// 0 and the ids of the device found; -14 when libusb cannot start; -19 when no accepted device matches.
// An empty serial number takes the first accepted device.
int findDevice(const std::string &serialNumber, u16 &vendorId, u16 &productId);
// -22 for an empty serial number, otherwise the result of findDevice.
int findDeviceBySerial(const std::string &serialNumber);
// The transport for the device, not yet opened; null when the search fails.
std::unique_ptr<ICtrlUsbInterface> createInterface(const std::string &serialNumber);
// Appends a record per accepted device that answers (the caller owns them); 0, -1 libusb cannot start,
// -2 no device list.
int listDevices(std::vector<Corvane::IDeviceDiscoveryInfo *> &devices);

} // namespace CtrlUsbDetector
