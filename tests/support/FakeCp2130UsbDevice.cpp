/*
 * Imitates the bridge's bulk protocol without hardware. A write command passes its data to the
 * responder and keeps the answer; a read command only notes how many bytes are wanted, and the
 * next IN transfer delivers them. The host must therefore send a read command before each IN
 * transfer.
 */
#include "FakeCp2130UsbDevice.h"

#include "Clock.h"

#include <algorithm>
#include <cstring>

namespace Corvane::Testing {

namespace {

// The count sits at offset 4 of the header, lowest byte first: 10 01 00 00 in hex gives 0x110, or
// 272.
u32 readLe32(const u8 *p)
{
    return static_cast<u32>(p[4]) | static_cast<u32>(p[5]) << 8 | static_cast<u32>(p[6]) << 16 |
           static_cast<u32>(p[7]) << 24;
}

} // namespace

FakeCp2130UsbDevice::FakeCp2130UsbDevice(std::string serial)
    : FakeUsbDevice(0x10C4, 0x87A0, std::move(serial), "CP2130 USB- to-SPI Bridge")
{
}

int FakeCp2130UsbDevice::bulkOut(u8 endpoint, const u8 *data, int length, int *transferred, unsigned int)
{
    outTransfers.emplace_back(data, data + length);
    if (failNextOut != 0) {
        const int code = failNextOut;
        failNextOut = 0;
        return code;
    }
    if (endpoint != 0x01 || length < 8 || data[0] != 0 || data[1] != 0 || data[3] != 0) {
        return LIBUSB_ERROR_PIPE;
    }
    const u32 count = readLe32(data);
    if (data[2] == 0x01) {
        // The announced count must match the data after the 8-byte header, so a 12-byte transfer
        // has to state 4.
        if (count != static_cast<u32>(length - 8)) {
            return LIBUSB_ERROR_PIPE;
        }
        std::vector<u8> written(data + 8, data + length);
        spiWrites.push_back(written);
        // A new write replaces any reply not yet read and restarts the zero reads.
        _reply = _responder ? _responder(written) : std::vector<u8>{};
        _zeroReadsLeft = zeroReadsBeforeReply;
    } else if (data[2] == 0x00 && length == 8) {
        readLengths.push_back(count);
        _pendingRead = count;
        _readPending = true;
    } else {
        return LIBUSB_ERROR_PIPE;
    }
    *transferred = length;
    return 0;
}

int FakeCp2130UsbDevice::bulkIn(u8 endpoint, u8 *data, int length, int *transferred, unsigned int timeoutMs)
{
    ++inTransfers;
    if (endpoint != 0x82 || !_readPending) {
        // Nothing asked for: the bridge sends nothing and the transfer runs into its time-out.
        processClock().sleepFor(std::chrono::milliseconds(timeoutMs));
        return LIBUSB_ERROR_TIMEOUT;
    }
    _readPending = false;
    const int n = std::min(static_cast<int>(_pendingRead), length);
    std::memset(data, 0, static_cast<std::size_t>(n));
    // With zeroReadsBeforeReply at 2, the third read gets the reply. A reply shorter than the read
    // is followed by zeros.
    if (_zeroReadsLeft > 0) {
        --_zeroReadsLeft;
    } else if (!_reply.empty()) {
        std::memcpy(data, _reply.data(), std::min(_reply.size(), static_cast<std::size_t>(n)));
        _reply.clear();
    }
    *transferred = n;
    return 0;
}

} // namespace Corvane::Testing
