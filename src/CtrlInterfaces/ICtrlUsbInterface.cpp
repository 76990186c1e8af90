#include "ICtrlUsbInterface.h"

#include "Clock.h"
#include "UsbBackend.h"

#include <utility>

ICtrlUsbInterface::ICtrlUsbInterface(std::string serialNumber, int transferTimeoutMs)
    : _transferTimeoutMs(transferTimeoutMs), _serialNumber(std::move(serialNumber))
{
}

void ICtrlUsbInterface::closeDevice()
{
    auto &usb = Corvane::usbBackend();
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

void ICtrlUsbInterface::pauseAfterFailedRead()
{
    Corvane::processClock().sleepFor(std::chrono::milliseconds(1));
}
