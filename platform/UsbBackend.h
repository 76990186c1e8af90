// A thin seam over the libusb calls the USB transports and the detector make, so that tests can put fake
// devices behind them. The real libusb is the default; codes and their meaning are libusb's.
#pragma once

#include <libusb.h>

#include <cstdint>
#include <string>

namespace Corvane {

// Opaque to the callers: the real backend hands out libusb's own pointers.
struct UsbContext;
struct UsbDevice;
struct UsbHandle;

struct UsbDeviceIds {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint8_t serialIndex = 0;
    std::uint8_t productIndex = 0;
};

class IUsbBackend {
public:
    virtual ~IUsbBackend() = default;

    virtual int init(UsbContext **context) = 0;
    virtual void exit(UsbContext *context) = 0;
    // The number of devices in `*list` (null-terminated, freed with freeDeviceList), or a negative code.
    virtual long getDeviceList(UsbContext *context, UsbDevice ***list) = 0;
    virtual void freeDeviceList(UsbDevice **list) = 0;
    virtual int getDeviceIds(UsbDevice *device, UsbDeviceIds *ids) = 0;
    virtual int open(UsbDevice *device, UsbHandle **handle) = 0;
    virtual void close(UsbHandle *handle) = 0;
    // Characters written (without a terminator), or a negative code.
    virtual int getStringDescriptorAscii(UsbHandle *handle, std::uint8_t index, unsigned char *data, int length) = 0;
    // The interface count of the active configuration, or a negative code.
    virtual int getActiveInterfaceCount(UsbHandle *handle) = 0;
    virtual int kernelDriverActive(UsbHandle *handle, int interfaceNumber) = 0;
    virtual int detachKernelDriver(UsbHandle *handle, int interfaceNumber) = 0;
    virtual int attachKernelDriver(UsbHandle *handle, int interfaceNumber) = 0;
    virtual int claimInterface(UsbHandle *handle, int interfaceNumber) = 0;
    virtual int releaseInterface(UsbHandle *handle, int interfaceNumber) = 0;
    // Bytes transferred, or a negative code.
    virtual int controlTransfer(UsbHandle *handle, std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                std::uint16_t index, unsigned char *data, std::uint16_t length,
                                unsigned int timeoutMs) = 0;
    // 0 or a negative code; `*transferred` holds the bytes moved either way.
    virtual int bulkTransfer(UsbHandle *handle, unsigned char endpoint, unsigned char *data, int length,
                             int *transferred, unsigned int timeoutMs) = 0;
};

// The backend every USB call goes through; the real libusb unless a test installed another.
IUsbBackend &usbBackend();
// Installs `backend` (null restores the real one) and returns the previous one; the caller keeps it alive.
IUsbBackend *setUsbBackend(IUsbBackend *backend);

// Reads string descriptor `index` as ASCII, at most 63 characters; 0 or a negative code.
int readUsbStringAscii(UsbHandle *handle, std::uint8_t index, std::string &text);

// libusb's description and name of an error code.
std::string usbErrorText(int code);
std::string usbErrorName(int code);

} // namespace Corvane
