/*
 * Stands in for the USB library by replacing the process-wide backend while the object lives.
 * Contexts, devices and handles are fake objects cast to the opaque library types, and live
 * counters rise and fall with each acquire and release so that a test can detect leaks. A caller
 * lists the devices, opens one and transfers through its handle; the backend checks presence and
 * injected errors, then leaves control and bulk traffic to the device object.
 */
#include "FakeUsbBackend.h"

#include "Clock.h"

#include <algorithm>
#include <cstring>

namespace Corvane::Testing {

namespace {

struct FakeContext {
    int id;
};

// Shares ownership, so the device object outlives its removal from any other owner while a handle
// is open.
struct FakeHandle {
    std::shared_ptr<FakeUsbDevice> device;
};

// Valid only for pointers that getDeviceList produced with the opposite cast.
FakeUsbDevice *deviceOf(UsbDevice *device)
{
    return reinterpret_cast<FakeUsbDevice *>(device);
}
FakeHandle *handleOf(UsbHandle *handle)
{
    return reinterpret_cast<FakeHandle *>(handle);
}

} // namespace

FakeUsbDevice::FakeUsbDevice(u16 vendorId, u16 productId, std::string serial, std::string product)
    : _vendorId(vendorId), _productId(productId), _serial(std::move(serial)), _product(std::move(product))
{
}

bool FakeUsbDevice::attached() const
{
    if (!_attached) {
        return false;
    }
    const auto now = processClock().now();
    // The absence includes its start and excludes its end: scheduled from 100 to 300 ms, the
    // device is gone at 100 and back at 300. Without an end it stays away.
    return !(_leaveAt && now >= *_leaveAt && (!_backAt || now < *_backAt));
}

void FakeUsbDevice::scheduleAbsence(std::chrono::milliseconds from, std::chrono::milliseconds until)
{
    // Both offsets count from this one reading of the process clock, so a fake clock can move the
    // device out and back.
    const auto now = processClock().now();
    _leaveAt = now + from;
    _backAt = now + until;
}

int FakeUsbDevice::control(const FakeControlRequest &request)
{
    controlRequests.push_back(request);
    // Success reports the full data length as transferred; the request is recorded in either case.
    return controlError != 0 ? controlError : static_cast<int>(request.data.size());
}

FakeUsbBackend::FakeUsbBackend()
{
    _previous = setUsbBackend(this);
}

FakeUsbBackend::~FakeUsbBackend()
{
    setUsbBackend(_previous);
}

int FakeUsbBackend::init(UsbContext **context)
{
    ++inits;
    if (initError != 0) {
        *context = nullptr;
        return initError;
    }
    // Only a successful init counts as live, while inits also counts failed attempts.
    ++liveContexts;
    *context = reinterpret_cast<UsbContext *>(new FakeContext{inits});
    return 0;
}

void FakeUsbBackend::exit(UsbContext *context)
{
    if (context != nullptr) {
        --liveContexts;
        delete reinterpret_cast<FakeContext *>(context);
    }
}

long FakeUsbBackend::getDeviceList(UsbContext *, UsbDevice ***list)
{
    if (listError != 0) {
        *list = nullptr;
        return listError;
    }
    // Presence is sampled here; a device that leaves later remains in the list, and its transfers
    // then fail.
    std::vector<FakeUsbDevice *> present;
    for (const auto &device : _devices) {
        if (device->attached()) {
            present.push_back(device.get());
        }
    }
    // One extra slot holds the closing null: two devices give three pointers and a result of 2.
    auto **array = new UsbDevice *[present.size() + 1];
    for (std::size_t i = 0; i < present.size(); ++i) {
        array[i] = reinterpret_cast<UsbDevice *>(present[i]);
    }
    array[present.size()] = nullptr;
    *list = array;
    ++liveLists;
    return static_cast<long>(present.size());
}

void FakeUsbBackend::freeDeviceList(UsbDevice **list)
{
    if (list != nullptr) {
        --liveLists;
        // Frees the array alone; the devices are not owned by the list.
        delete[] list;
    }
}

int FakeUsbBackend::getDeviceIds(UsbDevice *device, UsbDeviceIds *ids)
{
    ids->vendorId = deviceOf(device)->vendorId();
    ids->productId = deviceOf(device)->productId();
    ids->serialIndex = kSerialIndex;
    ids->productIndex = kProductIndex;
    return 0;
}

int FakeUsbBackend::open(UsbDevice *device, UsbHandle **handle)
{
    FakeUsbDevice *fake = deviceOf(device);
    if (fake->openError != 0) {
        *handle = nullptr;
        return fake->openError;
    }
    // Finds the shared owner behind the raw pointer, because the handle has to share ownership
    // rather than start a second count. The device must still be in _devices.
    const auto it = std::find_if(_devices.begin(), _devices.end(), [fake](const auto &d) { return d.get() == fake; });
    ++fake->opens;
    ++fake->openHandles;
    ++liveHandles;
    *handle = reinterpret_cast<UsbHandle *>(new FakeHandle{*it});
    return 0;
}

void FakeUsbBackend::close(UsbHandle *handle)
{
    if (handle != nullptr) {
        // The device is updated before the handle is deleted, since the handle may hold the last
        // reference to it.
        --handleOf(handle)->device->openHandles;
        --liveHandles;
        delete handleOf(handle);
    }
}

int FakeUsbBackend::getStringDescriptorAscii(UsbHandle *handle, std::uint8_t index, unsigned char *data, int length)
{
    FakeUsbDevice &device = *handleOf(handle)->device;
    if (!device.attached()) {
        return LIBUSB_ERROR_NO_DEVICE;
    }
    std::string text;
    if (index == kSerialIndex) {
        // Counted before the injected error, so failed reads are included.
        ++device.serialReads;
        if (device.serialError != 0) {
            return device.serialError;
        }
        text = device.serial();
    } else if (index == kProductIndex) {
        if (device.productError != 0) {
            return device.productError;
        }
        text = device.product();
    } else {
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    // One byte is kept for the terminator: a 10-character text with a length of 8 yields 7
    // characters and returns 7.
    const int n = std::min(static_cast<int>(text.size()), length - 1);
    std::memcpy(data, text.data(), static_cast<std::size_t>(n));
    data[n] = 0;
    return n;
}

int FakeUsbBackend::getActiveInterfaceCount(UsbHandle *handle)
{
    FakeUsbDevice &device = *handleOf(handle)->device;
    return device.configError != 0 ? device.configError : device.interfaceCount;
}

int FakeUsbBackend::kernelDriverActive(UsbHandle *handle, int)
{
    return handleOf(handle)->device->kernelDriverAnswer;
}

int FakeUsbBackend::detachKernelDriver(UsbHandle *handle, int)
{
    FakeUsbDevice &device = *handleOf(handle)->device;
    ++device.detaches;
    // Detaching fails only where the driver query itself is set to unsupported; the configured
    // answer does not change afterwards.
    return device.kernelDriverAnswer == LIBUSB_ERROR_NOT_SUPPORTED ? LIBUSB_ERROR_NOT_SUPPORTED : 0;
}

int FakeUsbBackend::attachKernelDriver(UsbHandle *handle, int)
{
    ++handleOf(handle)->device->attaches;
    return 0;
}

int FakeUsbBackend::claimInterface(UsbHandle *handle, int number)
{
    FakeUsbDevice &device = *handleOf(handle)->device;
    if (device.claimError != 0) {
        return device.claimError;
    }
    // Records successful claims in order; releasing adds to its own list and removes nothing here.
    device.claimed.push_back(number);
    return 0;
}

int FakeUsbBackend::releaseInterface(UsbHandle *handle, int number)
{
    handleOf(handle)->device->released.push_back(number);
    return 0;
}

int FakeUsbBackend::controlTransfer(UsbHandle *handle, std::uint8_t requestType, std::uint8_t request,
                                    std::uint16_t value, std::uint16_t index, unsigned char *data, std::uint16_t length,
                                    unsigned int timeoutMs)
{
    FakeUsbDevice &device = *handleOf(handle)->device;
    if (!device.attached()) {
        return LIBUSB_ERROR_NO_DEVICE;
    }
    // The bytes are copied into the request, so the record stays valid after the caller reuses its
    // buffer.
    return device.control({requestType, request, value, index, std::vector<u8>(data, data + length), timeoutMs});
}

int FakeUsbBackend::bulkTransfer(UsbHandle *handle, unsigned char endpoint, unsigned char *data, int length,
                                 int *transferred, unsigned int timeoutMs)
{
    *transferred = 0;
    // Noted before the presence check, so attempts on an absent device appear too.
    bulkTimeouts.push_back(timeoutMs);
    FakeUsbDevice &device = *handleOf(handle)->device;
    if (!device.attached()) {
        return LIBUSB_ERROR_NO_DEVICE;
    }
    // The top bit of a USB endpoint address gives the direction: 0x81 goes to bulkIn, 0x01 to
    // bulkOut.
    if ((endpoint & 0x80) != 0) {
        return device.bulkIn(endpoint, data, length, transferred, timeoutMs);
    }
    return device.bulkOut(endpoint, data, length, transferred, timeoutMs);
}

} // namespace Corvane::Testing
