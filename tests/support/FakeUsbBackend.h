// Fake USB devices behind the USB seam: a backend that lists and opens them, counts what is left open, and a
// device base that the CP2130 bridge and bulk device models fill in. Installed for the object's lifetime.
#pragma once

#include "UsbBackend.h"
#include "ZANTypes.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Corvane::Testing {

struct FakeControlRequest {
    u8 requestType;
    u8 request;
    u16 value;
    u16 index;
    std::vector<u8> data;
    unsigned int timeoutMs;
};

class FakeUsbDevice {
public:
    FakeUsbDevice(u16 vendorId, u16 productId, std::string serial, std::string product);
    virtual ~FakeUsbDevice() = default;

    u16 vendorId() const { return _vendorId; }
    u16 productId() const { return _productId; }
    const std::string &serial() const { return _serial; }
    const std::string &product() const { return _product; }

    // Present on the bus now, on the process clock.
    bool attached() const;
    void setAttached(bool attached) { _attached = attached; }
    // Leaves the bus `from` from now and comes back `until` from now (process clock).
    void scheduleAbsence(std::chrono::milliseconds from, std::chrono::milliseconds until);

    // Faults to inject (libusb codes; 0 = none).
    int openError = 0;
    int serialError = 0;
    int productError = 0;
    int configError = 0;
    int claimError = 0;
    int kernelDriverAnswer = 0; // 1 = a driver is active, LIBUSB_ERROR_NOT_SUPPORTED, ...
    int controlError = 0;
    int interfaceCount = 1;

    // What the host did.
    int opens = 0;
    int openHandles = 0;
    int detaches = 0;
    int attaches = 0;
    std::vector<int> claimed;
    std::vector<int> released;
    std::vector<FakeControlRequest> controlRequests;
    int serialReads = 0;

    virtual int control(const FakeControlRequest &request);
    virtual int bulkOut(u8 endpoint, const u8 *data, int length, int *transferred, unsigned int timeoutMs) = 0;
    virtual int bulkIn(u8 endpoint, u8 *data, int length, int *transferred, unsigned int timeoutMs) = 0;

private:
    u16 _vendorId;
    u16 _productId;
    std::string _serial;
    std::string _product;
    bool _attached = true;
    std::optional<std::chrono::steady_clock::time_point> _leaveAt;
    std::optional<std::chrono::steady_clock::time_point> _backAt;
};

class FakeUsbBackend final : public IUsbBackend {
public:
    FakeUsbBackend();
    ~FakeUsbBackend() override;
    FakeUsbBackend(const FakeUsbBackend &) = delete;
    FakeUsbBackend &operator=(const FakeUsbBackend &) = delete;

    // Devices are listed in the order they were added.
    void add(std::shared_ptr<FakeUsbDevice> device) { _devices.push_back(std::move(device)); }

    int initError = 0;
    long listError = 0;

    int liveContexts = 0;
    int liveLists = 0;
    int liveHandles = 0;
    int inits = 0;
    // The time-out of every bulk transfer, in order.
    std::vector<unsigned int> bulkTimeouts;

    int init(UsbContext **context) override;
    void exit(UsbContext *context) override;
    long getDeviceList(UsbContext *context, UsbDevice ***list) override;
    void freeDeviceList(UsbDevice **list) override;
    int getDeviceIds(UsbDevice *device, UsbDeviceIds *ids) override;
    int open(UsbDevice *device, UsbHandle **handle) override;
    void close(UsbHandle *handle) override;
    int getStringDescriptorAscii(UsbHandle *handle, std::uint8_t index, unsigned char *data, int length) override;
    int getActiveInterfaceCount(UsbHandle *handle) override;
    int kernelDriverActive(UsbHandle *handle, int interfaceNumber) override;
    int detachKernelDriver(UsbHandle *handle, int interfaceNumber) override;
    int attachKernelDriver(UsbHandle *handle, int interfaceNumber) override;
    int claimInterface(UsbHandle *handle, int interfaceNumber) override;
    int releaseInterface(UsbHandle *handle, int interfaceNumber) override;
    int controlTransfer(UsbHandle *handle, std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                        std::uint16_t index, unsigned char *data, std::uint16_t length,
                        unsigned int timeoutMs) override;
    int bulkTransfer(UsbHandle *handle, unsigned char endpoint, unsigned char *data, int length, int *transferred,
                     unsigned int timeoutMs) override;

    static constexpr std::uint8_t kProductIndex = 2;
    static constexpr std::uint8_t kSerialIndex = 3;

private:
    std::vector<std::shared_ptr<FakeUsbDevice>> _devices;
    IUsbBackend *_previous = nullptr;
};

} // namespace Corvane::Testing
