/*
 * Exchanges framed messages with a controller over USB bulk endpoints. A send drops stale input,
 * wraps the payload in a link frame, stuffs it and writes it packet by packet. A receive gathers
 * packets in the ring until a whole frame can be cut out, then undoes both layers and checks the
 * address. A send opens the device on demand, a receive does not. The handle and the ring are
 * shared without a lock here, so exchanges must run one after another.
 */
#include "CtrlBulkUsbInterface.h"

#include "Clock.h"
#include "CtrlUsbDetector.h"
#include "Log.h"
#include "UsbBackend.h"
#include "ZANLink.h"
#include "ZANLinkStuffing.h"

#include <algorithm>
#include <cstring>

using Corvane::usbErrorText;

namespace {

// Must not be smaller than ZAN_LINK_MAX_PAYLOAD, the limit that sendFrame() checks before it
// copies into an array of this size.
constexpr u32 kFramePayloadCapacity = 1500;
constexpr u32 kStuffedCapacity = 1524;
constexpr u32 kFlushReadSize = 1500;
constexpr unsigned int kFlushTimeoutMs = 2;
// Once a reply has begun, its further packets get this short wait instead of the caller's
// time-out.
constexpr unsigned int kNextPacketTimeoutMs = 30;
// A device that keeps sending must not keep a send flushing for ever.
constexpr int kMaxFlushReads = 64;
constexpr u8 kLinkAddress = 4;

// The times of waitForReconnection(): a look every 50 ms for 5 s to see the device vanish, at most
// about 100 looks, then one every second for up to 60 s to see it return.
constexpr auto kMissingLookPeriod = std::chrono::milliseconds(50);
constexpr long long kMissingWindowMs = 5'000;
constexpr auto kReturnLookPeriod = std::chrono::milliseconds(1'000);
constexpr long long kReturnWindowMs = 60'000;
// The device came back but could not be opened, as opposed to the detector's own codes for a
// device that was not found.
constexpr int kErrorReopenFailed = -14;

enum class Scan { Complete, TooLong, Incomplete };

// Cuts the first complete frame, start and end bytes included, out of the ring without taking it.
Scan scanFrame(ZANRingBuffer &ring, u8 *frame, u32 &frameLength)
{
    const u32 count = ZANRingBuffer_count(&ring);
    bool started = false;
    bool tooLong = false;
    frameLength = 0;
    // Peeking leaves the bytes in place, so the scan can start over from the first byte after
    // every packet.
    for (u32 i = 0; i < count; ++i) {
        u8 byte = 0;
        ZANRingBuffer_peek(&ring, i, &byte);
        // A start byte begins a new frame even inside one, which drops a frame that was cut short.
        // The bytes 37 01 41 01 42 00 give the frame 01 42 00 with length 3.
        if (byte == 0x01) {
            started = true;
            tooLong = false;
            frame[0] = byte;
            frameLength = 1;
        } else if (!started) {
            continue;
        } else if (byte == 0x00) {
            if (tooLong) {
                return Scan::TooLong;
            }
            frame[frameLength++] = byte;
            // Bytes behind the first complete frame are not looked at; the next receive clears
            // them with the ring.
            return Scan::Complete;
        } else if (frameLength < kStuffedCapacity - 1) {
            // One place is kept for the end byte: at most 1523 bytes are stored before it, 1524
            // with it. Further bytes are dropped and the frame is marked too long, until a new
            // start byte clears the mark.
            frame[frameLength++] = byte;
        } else {
            tooLong = true;
        }
    }
    return tooLong ? Scan::TooLong : Scan::Incomplete;
}

} // namespace

CtrlBulkUsbInterface::CtrlBulkUsbInterface(std::string serialNumber, int transferTimeoutMs, u16 vendorId, u16 productId)
    : ICtrlUsbInterface(std::move(serialNumber), transferTimeoutMs), _vendorId(vendorId), _productId(productId)
{
    clearRing();
}

CtrlBulkUsbInterface::~CtrlBulkUsbInterface()
{
    close();
    _serialNumber.clear();
}

void CtrlBulkUsbInterface::close()
{
    closeDevice();
}

// Also gives the ring its storage, so it has to run before the first put; the constructor sees to
// that.
void CtrlBulkUsbInterface::clearRing()
{
    _ringStorage.fill(0);
    ZANRingBuffer_init(_ringStorage.data(), kRingStorage, &_ring);
}

// Opens the device with the wanted ids and serial number, or the first one with matching ids if no
// serial number is set. An earlier connection is closed first. After a failure everything is
// closed again and the wanted serial number is unchanged.
bool CtrlBulkUsbInterface::open()
{
    ZAN_LOG_INFO("Connecting to ST/TIVA Bulk (Using library: libusb)");
    close();
    if (!startContext()) {
        clearRing();
        return false;
    }
    auto &usb = Corvane::usbBackend();
    int result = 0;
    Corvane::UsbDevice **list = nullptr;
    const long count = usb.getDeviceList(_context, &list);
    bool ok = false;
    std::string openedSerial;
    if (count > 0 && list != nullptr) {
        Corvane::UsbDevice *chosen = nullptr;
        for (long i = 0; i < count && list[i] != nullptr; ++i) {
            Corvane::UsbDeviceIds ids;
            if (usb.getDeviceIds(list[i], &ids) != 0 || ids.vendorId != _vendorId || ids.productId != _productId) {
                continue;
            }
            std::string serial;
            // A device whose serial number cannot be read is passed over, even when any serial
            // number would do.
            if (!readDeviceSerial(list[i], ids.serialIndex, serial)) {
                continue;
            }
            if (_serialNumber.empty() || serial == _serialNumber) {
                chosen = list[i];
                openedSerial = serial;
                break;
            }
        }
        if (chosen == nullptr) {
            // Each branch runs only if the step before it worked, so ok is set only with an open
            // handle and a known interface count.
            ZAN_LOG_ERROR("ERROR: Device not found");
        } else if ((result = usb.open(chosen, &_handle)) < 0) {
            _handle = nullptr;
            ZAN_LOG_ERROR("ERROR: Could not open device - %s", usbErrorText(result));
        } else if ((result = usb.getActiveInterfaceCount(_handle)) < 0) {
            // Without the configuration there is nothing to claim.
            ZAN_LOG_ERROR("ERROR: Could not read configuration - %s", usbErrorText(result));
        } else {
            const int interfaces = result;
            // A claim that fails leaves the others usable: the link opens all the same.
            for (int number = 0; number < interfaces; ++number) {
                takeInterface(number);
            }
            ok = true;
        }
    }
    if (list != nullptr) {
        ZAN_LOG_INFO("Freeing device list");
        // Not before the open above, because the chosen device is an entry of this list.
        usb.freeDeviceList(list);
    }
    if (ok) {
        // Ties this object to the device it found: if it began without a serial number, later
        // opens look for this same device.
        _serialNumber = openedSerial;
    } else {
        close();
    }
    clearRing();
    return ok;
}

int CtrlBulkUsbInterface::write(const u8 *data, u32 length)
{
    return sendFrame(kEndpointOut, kPlainRequestKind, nullptr, 0, data, length, _transferTimeoutMs);
}

int CtrlBulkUsbInterface::writeTo(const void *target, u8 kind, const void *extra, u32 extraCount, const u8 *data,
                                  u32 length, int timeoutMs)
{
    // The target is a pointer to one endpoint byte; null means the default endpoint. A time-out of
    // 0 or less selects the object's own.
    const u8 endpoint = target != nullptr ? *static_cast<const u8 *>(target) : kEndpointOut;
    return sendFrame(endpoint, kind, static_cast<const u8 *>(extra), extraCount, data, length,
                     timeoutMs > 0 ? timeoutMs : _transferTimeoutMs);
}

int CtrlBulkUsbInterface::read(u8 *buffer, u32 capacity, u32 timeoutMs)
{
    return receiveFrame(kEndpointIn, buffer, capacity, timeoutMs);
}

int CtrlBulkUsbInterface::readFrom(const void *source, u8 *buffer, u32 capacity, u32 timeoutMs)
{
    const u8 endpoint = source != nullptr ? *static_cast<const u8 *>(source) : kEndpointIn;
    return receiveFrame(endpoint, buffer, capacity, timeoutMs);
}

// Throws away replies still waiting from an earlier command, so the next receive does not take one
// for its answer. It ends at the first read that fails or brings nothing, normally the 2 ms
// time-out; the waits add up to at most 64 x 2 = 128 ms.
void CtrlBulkUsbInterface::flushInput(u8 endpoint)
{
    auto &usb = Corvane::usbBackend();
    std::array<u8, kFlushReadSize> discard{};
    // Replies come in on the endpoint of the same number with the direction bit set: 0x02 is read
    // as 0x82.
    const unsigned char in = static_cast<unsigned char>((endpoint & 0x7F) | 0x80);
    for (int i = 0; i < kMaxFlushReads; ++i) {
        int received = 0;
        const int result =
            usb.bulkTransfer(_handle, in, discard.data(), static_cast<int>(discard.size()), &received, kFlushTimeoutMs);
        if (result < 0 || received <= 0) {
            return;
        }
        ZAN_LOG_INFO("Old USB response flushed (maybe from previous command");
    }
}

// Sends extra followed by data as the payload of one frame. Returns the length of data alone,
// without extra or framing, or a negative code. Success means that the frame was written, not that
// it was answered.
int CtrlBulkUsbInterface::sendFrame(u8 endpoint, u8 kind, const u8 *extra, u32 extraCount, const u8 *data, u32 length,
                                    int timeoutMs)
{
    if (extra == nullptr) {
        extraCount = 0;
    }
    // Refused before anything is copied: the payload must fit the frame.
    if ((data == nullptr && length != 0) || length > ZAN_LINK_MAX_PAYLOAD ||
        extraCount > ZAN_LINK_MAX_PAYLOAD - length) {
        // The check compares extraCount with the room left, and only once length is known to be
        // within the limit, so neither a sum nor a difference can wrap in 32 bits.
        ZAN_LOG_ERROR("Frame payload of %?i bytes does not fit", static_cast<u64>(extraCount) + length);
        return -2;
    }
    if (!isOpen() && !open()) {
        ZAN_LOG_ERROR("Cannot open USB connection!");
        return -1;
    }
    std::array<u8, kFramePayloadCapacity> payload{};
    if (extraCount != 0) {
        std::memcpy(payload.data(), extra, extraCount);
    }
    if (length != 0) {
        std::memcpy(payload.data() + extraCount, data, length);
    }
    // Must come before the request goes out; afterwards it could swallow the answer to it.
    flushInput(endpoint);

    const ZANLinkHeader header{kLinkAddress, kind, ZAN_LINK_FLAG_ADDRESSED};
    std::array<u8, ZAN_LINK_MAX_FRAME> frame{};
    const int frameLength =
        ZANLink_encodeFrame(&header, payload.data(), extraCount + length, ZAN_LINK_MAX_FRAME, frame.data(), 0);
    if (frameLength <= 0) {
        return -2;
    }
    std::array<u8, kStuffedCapacity> stuffed{};
    const int stuffedLength =
        ZANLink_stuffFrame(frame.data(), static_cast<u32>(frameLength), stuffed.data(), kStuffedCapacity);
    if (stuffedLength <= 0) {
        return -3;
    }
    auto &usb = Corvane::usbBackend();
    // One transfer per packet, the last with what remains: at a packet size of 64, a stuffed frame
    // of 150 bytes would go out as 64, 64 and 22.
    for (int offset = 0; offset < stuffedLength; offset += static_cast<int>(kPacketSize)) {
        const int chunk = std::min(stuffedLength - offset, static_cast<int>(kPacketSize));
        int transferred = 0;
        const int result = usb.bulkTransfer(_handle, endpoint, stuffed.data() + offset, chunk, &transferred,
                                            transferTimeout(timeoutMs));
        if (result < 0) {
            ZAN_LOG_ERROR("snd err: %?i - %s", result, Corvane::usbErrorName(result));
            return result;
        }
    }
    return static_cast<int>(length);
}

// Reads one reply and leaves its payload in buffer, returning the payload length or a negative
// code. The failure exits pause first, except the one for a null buffer.
int CtrlBulkUsbInterface::receiveFrame(u8 endpoint, u8 *buffer, u32 capacity, u32 timeoutMs)
{
    clearRing();
    if (!isOpen()) {
        pauseAfterFailedRead();
        return -1;
    }
    auto &usb = Corvane::usbBackend();
    const unsigned char in = static_cast<unsigned char>(endpoint | 0x80);
    std::array<u8, kStuffedCapacity> frame{};
    u32 frameLength = 0;
    bool complete = false;
    int packets = 0;
    while (true) {
        u8 packet[kPacketSize];
        int received = 0;
        const int result = usb.bulkTransfer(_handle, in, packet, static_cast<int>(kPacketSize), &received,
                                            packets == 0 ? transferTimeout(timeoutMs) : kNextPacketTimeoutMs);
        // Keeps the count within the packet array, whatever the transfer reported.
        received = std::clamp(received, 0, static_cast<int>(kPacketSize));
        // Stored before the result is looked at, since a transfer that times out can still have
        // delivered bytes.
        for (int i = 0; i < received; ++i) {
            ZANRingBuffer_put(&_ring, packet[i]);
        }
        if (result < 0) {
            // A reply that filled its last packet exactly ends in a time-out, and is still whole.
            if (packets > 0 || received > 0) {
                complete = scanFrame(_ring, frame.data(), frameLength) == Scan::Complete;
            }
            if (!complete) {
                pauseAfterFailedRead();
                return result;
            }
            break;
        }
        ++packets;
        // Stops as soon as the end byte is in, without waiting for a packet that may not come.
        if (scanFrame(_ring, frame.data(), frameLength) == Scan::Complete) {
            complete = true;
            break;
        }
        // A short packet ends the transfer; a full ring ends it too, so a chattering device cannot hold us.
        if (received != static_cast<int>(kPacketSize) || ZANRingBuffer_count(&_ring) + kPacketSize > kRingStorage - 1) {
            break;
        }
    }
    if (!complete) {
        if (ZANRingBuffer_count(&_ring) == 0) {
            pauseAfterFailedRead();
            return -1;
        }
        // Scanned again to tell the two failures apart: a frame too long for the buffer gives -1,
        // one without its start or end gives -2. A ring left empty was already answered with -1.
        const Scan scan = scanFrame(_ring, frame.data(), frameLength);
        if (scan != Scan::Complete) {
            pauseAfterFailedRead();
            return scan == Scan::TooLong ? -1 : -2;
        }
    }
    std::array<u8, ZAN_LINK_MAX_FRAME> unstuffed{};
    const int unstuffedLength = ZANLink_unstuffFrame(frame.data(), frameLength, unstuffed.data(), ZAN_LINK_MAX_FRAME);
    if (unstuffedLength <= 0) {
        pauseAfterFailedRead();
        return -3;
    }
    if (buffer == nullptr) {
        return -4;
    }
    ZANLinkHeader header{};
    u16 seq = 0;
    const int payloadLength = ZANLink_decodeFrame(unstuffed.data(), static_cast<u32>(unstuffedLength),
                                                  std::min<u32>(capacity, ZAN_LINK_MAX_PAYLOAD), buffer, &header, &seq);
    // A frame without payload counts as a failure too, so a result above 0 is the sign of success.
    if (payloadLength <= 0) {
        pauseAfterFailedRead();
        return -4;
    }
    // Checked only after decoding, so buffer already holds the foreign payload when -5 is
    // returned.
    if (header.addr1 != kLinkAddress) {
        pauseAfterFailedRead();
        return -5;
    }
    return payloadLength;
}

// Waits for a device that is expected to restart, and blocks for at least 5 s, or about 65 s if it
// does not return. Returns 0 when the device is there, kErrorReopenFailed when it returned but did
// not open, and otherwise the detector's result.
int CtrlBulkUsbInterface::waitForReconnection()
{
    auto &clock = Corvane::processClock();
    int missing = 0;
    const auto start = clock.now();
    // Runs the full window even after the device was missed. Only a clear "not found" counts as
    // missing; another detector error does not.
    while (Corvane::millisecondsSince(start) < kMissingWindowMs) {
        if (CtrlUsbDetector::findDeviceBySerial(_serialNumber) == CtrlUsbDetector::kErrorNotFound) {
            ++missing;
        }
        clock.sleepFor(kMissingLookPeriod);
    }
    if (missing == 0) {
        // The device never left the bus, so the open connection is kept if one last look still
        // finds it.
        const int result = CtrlUsbDetector::findDeviceBySerial(_serialNumber);
        if (result != 0) {
            close();
        }
        return result;
    }
    // The old handle belongs to a device that has gone, so it is given up before the wait for its
    // return.
    close();
    const auto returnStart = clock.now();
    int result = CtrlUsbDetector::kErrorNotFound;
    while (true) {
        result = CtrlUsbDetector::findDeviceBySerial(_serialNumber);
        if (result == 0 || Corvane::millisecondsSince(returnStart) >= kReturnWindowMs) {
            break;
        }
        clock.sleepFor(kReturnLookPeriod);
    }
    // The loop ends before the window is over only when the device was found, so the time alone
    // shows that it can be opened. Later than that, the last look's result is returned.
    if (Corvane::millisecondsSince(returnStart) < kReturnWindowMs) {
        return open() ? 0 : kErrorReopenFailed;
    }
    return result;
}
