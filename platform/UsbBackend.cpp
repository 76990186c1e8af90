/*
 * Forwards USB operations to libusb and keeps one process-wide switch that can put another
 * implementation in its place. The current backend sits behind an atomic pointer that starts at a
 * static libusb object. Contexts, devices and handles are libusb pointers cast to opaque types and
 * back without a wrapper, so a handle must return to the backend that produced it. The string
 * helper runs on whichever backend is installed, while the two error-text functions ask libusb
 * directly.
 */
#include "UsbBackend.h"

#include <atomic>

namespace Corvane {

namespace {

libusb_context *ctx(UsbContext *context)
{
    return reinterpret_cast<libusb_context *>(context);
}
libusb_device_handle *dev(UsbHandle *handle)
{
    return reinterpret_cast<libusb_device_handle *>(handle);
}

// Holds no state of its own, so a single static instance can serve all callers.
class LibusbBackend final : public IUsbBackend {
public:
    int init(UsbContext **context) override
    {
        libusb_context *created = nullptr;
        const int result = libusb_init(&created);
        *context = reinterpret_cast<UsbContext *>(created);
        return result;
    }
    void exit(UsbContext *context) override { libusb_exit(ctx(context)); }
    long getDeviceList(UsbContext *context, UsbDevice ***list) override
    {
        libusb_device **devices = nullptr;
        const ssize_t count = libusb_get_device_list(ctx(context), &devices);
        *list = reinterpret_cast<UsbDevice **>(devices);
        return static_cast<long>(count);
    }
    void freeDeviceList(UsbDevice **list) override
    {
        // The 1 makes libusb drop its reference on each device along with the array. A device
        // needed later must be opened before this call, since an open handle keeps its own
        // reference.
        libusb_free_device_list(reinterpret_cast<libusb_device **>(list), 1);
    }
    int getDeviceIds(UsbDevice *device, UsbDeviceIds *ids) override
    {
        libusb_device_descriptor descriptor{};
        const int result = libusb_get_device_descriptor(reinterpret_cast<libusb_device *>(device), &descriptor);
        // On failure the caller's ids stay as they were and only the code tells.
        if (result == 0) {
            ids->vendorId = descriptor.idVendor;
            ids->productId = descriptor.idProduct;
            ids->serialIndex = descriptor.iSerialNumber;
            ids->productIndex = descriptor.iProduct;
        }
        return result;
    }
    int open(UsbDevice *device, UsbHandle **handle) override
    {
        libusb_device_handle *opened = nullptr;
        const int result = libusb_open(reinterpret_cast<libusb_device *>(device), &opened);
        *handle = reinterpret_cast<UsbHandle *>(opened);
        return result;
    }
    void close(UsbHandle *handle) override { libusb_close(dev(handle)); }
    int getStringDescriptorAscii(UsbHandle *handle, std::uint8_t index, unsigned char *data, int length) override
    {
        return libusb_get_string_descriptor_ascii(dev(handle), index, data, length);
    }
    int getActiveInterfaceCount(UsbHandle *handle) override
    {
        libusb_config_descriptor *config = nullptr;
        // libusb_get_device adds no reference, so there is nothing to release for the device; the
        // descriptor is allocated and must be freed here.
        const int result = libusb_get_active_config_descriptor(libusb_get_device(dev(handle)), &config);
        if (result != 0) {
            return result;
        }
        // Copied out first because the descriptor is gone after the free.
        const int count = config->bNumInterfaces;
        libusb_free_config_descriptor(config);
        return count;
    }
    int kernelDriverActive(UsbHandle *handle, int number) override
    {
        return libusb_kernel_driver_active(dev(handle), number);
    }
    int detachKernelDriver(UsbHandle *handle, int number) override
    {
        return libusb_detach_kernel_driver(dev(handle), number);
    }
    int attachKernelDriver(UsbHandle *handle, int number) override
    {
        return libusb_attach_kernel_driver(dev(handle), number);
    }
    int claimInterface(UsbHandle *handle, int number) override { return libusb_claim_interface(dev(handle), number); }
    int releaseInterface(UsbHandle *handle, int number) override
    {
        return libusb_release_interface(dev(handle), number);
    }
    int controlTransfer(UsbHandle *handle, std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                        std::uint16_t index, unsigned char *data, std::uint16_t length, unsigned int timeoutMs) override
    {
        return libusb_control_transfer(dev(handle), requestType, request, value, index, data, length, timeoutMs);
    }
    int bulkTransfer(UsbHandle *handle, unsigned char endpoint, unsigned char *data, int length, int *transferred,
                     unsigned int timeoutMs) override
    {
        return libusb_bulk_transfer(dev(handle), endpoint, data, length, transferred, timeoutMs);
    }
};

LibusbBackend g_libusb;
std::atomic<IUsbBackend *> g_backend{&g_libusb};

} // namespace

IUsbBackend &usbBackend()
{
    return *g_backend.load(std::memory_order_acquire);
}

IUsbBackend *setUsbBackend(IUsbBackend *backend)
{
    // The exchange is one atomic step, so two concurrent installs each get the pointer they really
    // replaced. The built-in backend is reported as null, which means the result can be passed
    // straight back to restore the earlier state.
    IUsbBackend *previous = g_backend.exchange(backend != nullptr ? backend : &g_libusb, std::memory_order_acq_rel);
    return previous == &g_libusb ? nullptr : previous;
}

int readUsbStringAscii(UsbHandle *handle, std::uint8_t index, std::string &text)
{
    unsigned char buffer[64] = {};
    // Asking for 63 of the 64 bytes leaves the last one zero. On a negative code the caller's text
    // is not touched.
    const int result = usbBackend().getStringDescriptorAscii(handle, index, buffer, 63);
    if (result < 0) {
        return result;
    }
    // Never trust the count beyond the buffer; the text ends at the first zero as well.
    const int count = result > 63 ? 63 : result;
    // A result of 5 over the bytes A, B, 0 gives "AB"; a result of 70 is cut to 63 before the
    // scan.
    int end = 0;
    while (end < count && buffer[end] != 0) {
        ++end;
    }
    text.assign(reinterpret_cast<const char *>(buffer), static_cast<std::size_t>(end));
    return 0;
}

std::string usbErrorText(int code)
{
    return libusb_strerror(code);
}

std::string usbErrorName(int code)
{
    return libusb_error_name(code);
}

} // namespace Corvane
