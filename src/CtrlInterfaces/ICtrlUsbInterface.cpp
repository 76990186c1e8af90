/*
 * Carries the libusb steps shared by the USB transports, from starting a context to giving the
 * device back. startContext() must succeed before a device is opened, and takeInterface() needs
 * the open handle in _handle. closeDevice() undoes both, guided by the handle, the context and the
 * driver flag.
 */
#include "ICtrlUsbInterface.h"

#include "Clock.h"
#include "Log.h"
#include "UsbBackend.h"

#include <algorithm>
#include <limits>
#include <utility>

ICtrlUsbInterface::ICtrlUsbInterface(std::string serialNumber, int transferTimeoutMs)
    : _transferTimeoutMs(transferTimeoutMs), _serialNumber(std::move(serialNumber))
{
}

bool ICtrlUsbInterface::startContext()
{
    const int result = Corvane::usbBackend().init(&_context);
    if (result < 0) {
        // Null marks the context as not started, so isOpen() stays false and closeDevice() does
        // not end it.
        _context = nullptr;
        ZAN_LOG_ERROR("ERROR: Cannot init libusb - %s", Corvane::usbErrorText(result));
        return false;
    }
    return true;
}

bool ICtrlUsbInterface::takeInterface(int number)
{
    auto &usb = Corvane::usbBackend();
    int result = usb.kernelDriverActive(_handle, number);
    // Nonzero means an active driver (1) or a failed query (negative). Both go on to the detach,
    // whose failure is only logged: the claim below decides the result.
    if (result != 0) {
        if (result != LIBUSB_ERROR_NOT_SUPPORTED) {
            ZAN_LOG_ERROR("ERROR: Error checking kernel access - %s", Corvane::usbErrorText(result));
        }
        result = usb.detachKernelDriver(_handle, number);
        if (result < 0 && result != LIBUSB_ERROR_NOT_SUPPORTED) {
            ZAN_LOG_ERROR("ERROR: Error detaching kernel access - %s", Corvane::usbErrorText(result));
        }
        _kernelDriverDetached = true;
    }
    result = usb.claimInterface(_handle, number);
    if (result < 0) {
        ZAN_LOG_ERROR("ERROR: Could not claim interface - %s", Corvane::usbErrorText(result));
        return false;
    }
    return true;
}

void ICtrlUsbInterface::closeDevice()
{
    auto &usb = Corvane::usbBackend();
    // The order matters: the interface is released before its kernel driver can take it back, and
    // the handle is closed before its context ends. The null checks let this run after a partial
    // open or a second time.
    if (_handle != nullptr) {
        usb.releaseInterface(_handle, 0);
        if (_kernelDriverDetached) {
            usb.attachKernelDriver(_handle, 0);
        }
        usb.close(_handle);
        _handle = nullptr;
    }
    _kernelDriverDetached = false;
    if (_context != nullptr) {
        usb.exit(_context);
        _context = nullptr;
    }
}

bool ICtrlUsbInterface::readDeviceSerial(Corvane::UsbDevice *device, std::uint8_t serialIndex, std::string &serial)
{
    auto &usb = Corvane::usbBackend();
    Corvane::UsbHandle *probe = nullptr;
    int result = usb.open(device, &probe);
    if (result < 0) {
        ZAN_LOG_ERROR("ERROR: Could not open device - %s", Corvane::usbErrorText(result));
        return false;
    }
    result = Corvane::readUsbStringAscii(probe, serialIndex, serial);
    // Closed before the result is checked, so a failed read does not leak the handle.
    usb.close(probe);
    if (result < 0) {
        ZAN_LOG_ERROR("ERROR: Could get device id - %s", Corvane::usbErrorText(result));
        return false;
    }
    return true;
}

void ICtrlUsbInterface::pauseAfterFailedRead()
{
    Corvane::processClock().sleepFor(std::chrono::milliseconds(1));
}

unsigned int ICtrlUsbInterface::transferTimeout(long long milliseconds)
{
    if (milliseconds < 1) {
        return 1;
    }
    // Capped because a plain cast would wrap: 5,000,000,000 ms would become 705,032,704 instead of
    // 4,294,967,295.
    return static_cast<unsigned int>(std::min<long long>(milliseconds, std::numeric_limits<unsigned int>::max()));
}
