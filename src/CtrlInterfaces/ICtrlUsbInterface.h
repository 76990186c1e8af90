// What the two USB transports share: the libusb handle and context, the kernel-driver flag, the transfer
// time-out and the serial number that names the device.
#pragma once

#include "ICtrlInterface.h"

#include <cstdint>
#include <string>

namespace Corvane {
struct UsbContext;
struct UsbDevice;
struct UsbHandle;
} // namespace Corvane

class ICtrlUsbInterface : public ICtrlInterface {
public:
    ICtrlUsbInterface(std::string serialNumber, int transferTimeoutMs);
    ~ICtrlUsbInterface() override = default;

    virtual bool open() = 0;

    bool isOpen() const { return _handle != nullptr && _context != nullptr; }
    const std::string &serialNumber() const { return _serialNumber; }
    int transferTimeoutMs() const { return _transferTimeoutMs; }

protected:
    // Starts the libusb context; false (logged) when libusb cannot start.
    bool startContext();
    // Takes interface `number` of the open device from its kernel driver when one holds it, then claims it;
    // false (logged) when the claim fails.
    bool takeInterface(int number);
    // Releases interface 0, gives it back to its kernel driver when one was detached, closes the handle and
    // ends the context.
    void closeDevice();
    // Opens the listed device just long enough to read its serial-number text; logs and returns false when the
    // device cannot be opened or read.
    static bool readDeviceSerial(Corvane::UsbDevice *device, std::uint8_t serialIndex, std::string &serial);
    // A failed read of a polled transport waits a little, so that polling until a deadline takes time.
    static void pauseAfterFailedRead();
    // The time-out handed to libusb, which reads 0 as "wait for ever": a time-out of 0 or less waits 1 ms.
    static unsigned int transferTimeout(long long milliseconds);

    Corvane::UsbHandle *_handle = nullptr;
    Corvane::UsbContext *_context = nullptr;
    bool _kernelDriverDetached = false;
    int _transferTimeoutMs;
    std::string _serialNumber;
};
