/*
 * Talks to a controller through a CP2130 bridge with libusb bulk transfers, each command led by an
 * 8-byte header. A write opens the bridge when it is closed, so a caller need not call open first,
 * and a write that fails with a listed error closes it again for the next one to reopen. A read
 * never opens: it sends a read command, then fetches the reply, and pauses after a failure so that
 * a polling caller does not spin. The open handle and context are the state these calls share.
 */
#include "CtrlUsbInterface.h"

#include "Log.h"
#include "UsbBackend.h"

#include <algorithm>
#include <array>
#include <cstring>

using Corvane::usbErrorText;

namespace {

constexpr unsigned char kEndpointOut = 0x01;
constexpr unsigned char kEndpointIn = 0x82;
constexpr u32 kHeaderSize = 8;
constexpr unsigned int kControlTimeoutMs = 1000;

// Only byte 2 tells a write from a read. The length counts the payload without the header: 300 is
// 0x012C, so bytes 4 to 7 become 2C 01 00 00.
void putCommandHeader(u8 *out, bool write, u32 length)
{
    out[0] = 0x00;
    out[1] = 0x00;
    out[2] = write ? 0x01 : 0x00;
    out[3] = 0x00;
    // The bridge takes its lengths little-endian.
    out[4] = static_cast<u8>(length);
    out[5] = static_cast<u8>(length >> 8);
    out[6] = static_cast<u8>(length >> 16);
    out[7] = static_cast<u8>(length >> 24);
}

// Errors after which the bridge is opened afresh on the next write.
bool closesBridge(int code)
{
    switch (code) {
    case LIBUSB_ERROR_IO:
    case LIBUSB_ERROR_INVALID_PARAM:
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
    case LIBUSB_ERROR_BUSY:
    case LIBUSB_ERROR_TIMEOUT:
    case LIBUSB_ERROR_PIPE: return true;
    // With other codes the handle stays open and the next write uses it again, though the current
    // write still returns -1.
    default: return false;
    }
}

} // namespace

CtrlUsbInterface::CtrlUsbInterface(std::string serialNumber, int transferTimeoutMs)
    : ICtrlUsbInterface(std::move(serialNumber), transferTimeoutMs)
{
}

CtrlUsbInterface::~CtrlUsbInterface()
{
    close();
    _serialNumber.clear();
}

void CtrlUsbInterface::close()
{
    closeDevice();
}

bool CtrlUsbInterface::open()
{
    ZAN_LOG_INFO("Connecting to CP2130 (Using library: libusb)");
    // Drops any handle and context of an earlier open first, so calling open on an open bridge
    // reconnects it.
    close();
    if (!startContext()) {
        return false;
    }
    auto &usb = Corvane::usbBackend();
    Corvane::UsbDevice **list = nullptr;
    const long count = usb.getDeviceList(_context, &list);
    Corvane::UsbDevice *chosen = nullptr;
    for (long i = 0; i < count && list != nullptr && list[i] != nullptr && chosen == nullptr; ++i) {
        Corvane::UsbDeviceIds ids;
        if (usb.getDeviceIds(list[i], &ids) != 0 || ids.vendorId != kVendorId || ids.productId != kProductId) {
            continue;
        }
        if (_serialNumber.empty()) {
            chosen = list[i];
            break;
        }
        std::string serial;
        // A device whose serial number cannot be read is passed over, so one faulty bridge does
        // not hide the wanted one further down the list.
        if (!readDeviceSerial(list[i], ids.serialIndex, serial)) {
            continue;
        }
        if (serial == _serialNumber) {
            chosen = list[i];
        }
    }
    bool ok = false;
    int result = 0;
    if (chosen == nullptr) {
        ZAN_LOG_ERROR("ERROR: Device not found");
    } else if ((result = usb.open(chosen, &_handle)) < 0) {
        _handle = nullptr;
        ZAN_LOG_ERROR("ERROR: Could not open device - %s", usbErrorText(result));
    } else {
        ok = takeInterface(0);
    }
    if (list != nullptr) {
        ZAN_LOG_INFO("Freeing device list");
        usb.freeDeviceList(list);
    }
    if (ok && !initCp2130Parameters()) {
        ZAN_LOG_INFO("ERROR: Could not init CP2130 parameters");
        ok = false;
    }
    if (!ok) {
        // Nothing half-open stays behind; the next write starts from scratch.
        close();
    }
    return ok;
}

// Needs the handle that open has just obtained. It stops at the first setting that fails, and open
// then closes the bridge, so no transfer runs on a half-configured one.
bool CtrlUsbInterface::initCp2130Parameters()
{
    auto &usb = Corvane::usbBackend();
    unsigned char chipSelect[2] = {0x00, 0x02};
    int result = usb.controlTransfer(_handle, 0x40, 0x25, 0, 0, chipSelect, 2, kControlTimeoutMs);
    if (result < 0) {
        ZAN_LOG_ERROR("ERROR: Could not set CS - 0x%08X", static_cast<unsigned>(result));
        return false;
    }
    unsigned char spiWord[2] = {0x00, 0x0B};
    result = usb.controlTransfer(_handle, 0x40, 0x31, 0, 0, spiWord, 2, kControlTimeoutMs);
    if (result < 0) {
        ZAN_LOG_ERROR("ERROR: Could not set control byte - 0x%08X", static_cast<unsigned>(result));
        return false;
    }
    return true;
}

// Returns the number of payload bytes sent, or -1. Null data is accepted with length 0, which
// sends the header alone.
int CtrlUsbInterface::write(const u8 *data, u32 length)
{
    if (data == nullptr && length != 0) {
        return -1;
    }
    if (!isOpen() && !open()) {
        ZAN_LOG_ERROR("Cannot open USB connection!");
        return -1;
    }
    // A longer buffer is cut to one transfer, so the caller must compare the returned count with
    // its length and send the rest itself.
    const u32 n = std::min(length, kMaxTransfer);
    std::array<u8, kHeaderSize + kMaxTransfer> command{};
    putCommandHeader(command.data(), true, n);
    if (n != 0) {
        std::memcpy(command.data() + kHeaderSize, data, n);
    }
    int transferred = 0;
    const int result =
        Corvane::usbBackend().bulkTransfer(_handle, kEndpointOut, command.data(), static_cast<int>(kHeaderSize + n),
                                           &transferred, transferTimeout(_transferTimeoutMs));
    if (result < 0) {
        ZAN_LOG_ERROR("ERROR: Error in bulk transfer");
        if (closesBridge(result)) {
            close();
        }
        return -1;
    }
    if (transferred < static_cast<int>(kHeaderSize)) {
        return -1;
    }
    // The header is taken off the count: a 10-byte payload goes out as 18 bytes and returns 10.
    return transferred - static_cast<int>(kHeaderSize);
}

// Returns the bytes received, or a negative code for the step that failed: -1 for a bad call or a
// failed command, -2 for a command sent in part, -3 for a failed reply transfer, -4 for a reply
// without data. No failure here closes the bridge; only write does that.
int CtrlUsbInterface::read(u8 *buffer, u32 capacity, u32 timeoutMs)
{
    // Reads come only after a write, which leaves the bridge open; a closed bridge fails plainly.
    if (buffer == nullptr || !isOpen()) {
        pauseAfterFailedRead();
        return -1;
    }
    auto &usb = Corvane::usbBackend();
    const u32 n = std::min(capacity, kMaxTransfer);
    u8 command[kHeaderSize];
    putCommandHeader(command, false, n);
    int transferred = 0;
    int result =
        usb.bulkTransfer(_handle, kEndpointOut, command, kHeaderSize, &transferred, transferTimeout(timeoutMs));
    if (result < 0) {
        ZAN_LOG_ERROR("ERROR: Error in sending command to ask for data - %s", usbErrorText(result));
        pauseAfterFailedRead();
        return -1;
    }
    if (transferred != static_cast<int>(kHeaderSize)) {
        ZAN_LOG_ERROR("ERROR: Error in sending command to ask for data - bytesWritten different than expected");
        pauseAfterFailedRead();
        return -2;
    }
    std::array<u8, kMaxTransfer> reply{};
    int received = 0;
    // The reply has the full timeout to itself, so a read can take about twice timeoutMs before it
    // fails, plus the pause.
    result = usb.bulkTransfer(_handle, kEndpointIn, reply.data(), static_cast<int>(n), &received,
                              transferTimeout(timeoutMs));
    if (result < 0) {
        ZAN_LOG_ERROR("ERROR: Error reading data %s", usbErrorText(result));
        pauseAfterFailedRead();
        return -3;
    }
    // Keeps the count within what was asked for, since it bounds both the scan and the copy into
    // the caller's buffer.
    received = std::clamp(received, 0, static_cast<int>(n));
    // One nonzero byte is enough to make the whole reply count as data, leading zeros included. A
    // transfer of zero bytes also ends as -4.
    const bool hasData = std::any_of(reply.begin(), reply.begin() + received, [](u8 b) { return b != 0; });
    if (!hasData) {
        // The bridge answers zeros until the controller has prepared its reply.
        ZAN_LOG_TRACE("Received packet is empty");
        pauseAfterFailedRead();
        return -4;
    }
    std::memcpy(buffer, reply.data(), static_cast<std::size_t>(received));
    touch();
    return received;
}

// The bridge transport has no use for the extra arguments here or in readFrom, so both pass
// straight to the plain calls with the same limits and return codes.
int CtrlUsbInterface::writeTo(const void *, u8, const void *, u32, const u8 *data, u32 length, int)
{
    return write(data, length);
}

int CtrlUsbInterface::readFrom(const void *, u8 *buffer, u32 capacity, u32 timeoutMs)
{
    return read(buffer, capacity, timeoutMs);
}
