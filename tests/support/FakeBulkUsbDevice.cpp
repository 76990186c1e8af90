/*
 * Plays the device end of a framed bulk link in memory. OUT transfers collect bytes until a zero
 * byte ends a stuffed block, which is then unstuffed, decoded, recorded and passed to the
 * responder. A non-empty answer is framed, stuffed and cut into packets, and IN transfers take
 * these from a queue. The responder runs inside the OUT call, so its reply is already queued when
 * that call returns.
 */
#include "FakeBulkUsbDevice.h"

#include "Clock.h"
#include "ZANLink.h"
#include "ZANLinkStuffing.h"

#include <algorithm>
#include <cstring>

namespace Corvane::Testing {

FakeBulkUsbDevice::FakeBulkUsbDevice(u16 vendorId, u16 productId, std::string serial, std::string product)
    : FakeUsbDevice(vendorId, productId, std::move(serial), std::move(product))
{
}

void FakeBulkUsbDevice::queueRaw(const std::vector<u8> &bytes)
{
    // 130 bytes become packets of 64, 64 and 2; 128 bytes become two full ones with nothing after
    // them, and an empty input queues nothing.
    for (std::size_t offset = 0; offset < bytes.size(); offset += 64) {
        const std::size_t n = std::min<std::size_t>(64, bytes.size() - offset);
        _packets.emplace_back(bytes.begin() + static_cast<long>(offset), bytes.begin() + static_cast<long>(offset + n));
    }
}

std::vector<u8> FakeBulkUsbDevice::stuffedReply(const std::vector<u8> &payload) const
{
    const ZANLinkHeader header{4, replyKind, ZAN_LINK_FLAG_ADDRESSED};
    std::vector<u8> frame(ZAN_LINK_MAX_FRAME);
    const int frameLength = ZANLink_encodeFrame(&header, payload.data(), static_cast<u32>(payload.size()),
                                                ZAN_LINK_MAX_FRAME, frame.data(), 0);
    std::vector<u8> stuffed(1524);
    // A negative encoder result would turn into a huge unsigned length, so it is clamped to 0
    // before the cast; the stuffed length below is treated the same way.
    const int stuffedLength =
        ZANLink_stuffFrame(frame.data(), static_cast<u32>(std::max(frameLength, 0)), stuffed.data(), 1524);
    stuffed.resize(static_cast<std::size_t>(std::max(stuffedLength, 0)));
    return stuffed;
}

void FakeBulkUsbDevice::queueReply(const std::vector<u8> &payload)
{
    queueRaw(stuffedReply(payload));
}

int FakeBulkUsbDevice::bulkOut(u8 endpoint, const u8 *data, int length, int *transferred, unsigned int)
{
    // The injected failure comes before any bytes are stored, so the host can send the same packet
    // again without doubling it in the buffer.
    if (failNextOut != 0) {
        const int code = failNextOut;
        failNextOut = 0;
        return code;
    }
    if (length > 64) {
        return LIBUSB_ERROR_OVERFLOW;
    }
    outPacketSizes.push_back(length);
    _incoming.insert(_incoming.end(), data, data + length);
    *transferred = length;
    // The zero byte belongs to the block. One block is taken per call: with a zero at index 2 of 5
    // buffered bytes, 3 are taken and 2 stay for the next transfer.
    const auto end = std::find(_incoming.begin(), _incoming.end(), u8{0x00});
    if (end == _incoming.end()) {
        return 0;
    }
    std::vector<u8> block(_incoming.begin(), end + 1);
    _incoming.erase(_incoming.begin(), end + 1);
    stuffedRequests.push_back(block);
    std::vector<u8> frame(ZAN_LINK_MAX_FRAME);
    const int frameLength =
        ZANLink_unstuffFrame(block.data(), static_cast<u32>(block.size()), frame.data(), ZAN_LINK_MAX_FRAME);
    // A block that fails to unstuff or decode stays in stuffedRequests but never reaches the
    // responder, and the transfer still succeeds because its bytes did arrive.
    if (frameLength <= 0) {
        return 0;
    }
    Request request{endpoint, 0, 0, 0, std::vector<u8>(ZAN_LINK_MAX_PAYLOAD)};
    ZANLinkHeader header{};
    u16 seq = 0;
    const int payloadLength = ZANLink_decodeFrame(frame.data(), static_cast<u32>(frameLength), ZAN_LINK_MAX_PAYLOAD,
                                                  request.payload.data(), &header, &seq);
    if (payloadLength < 0) {
        return 0;
    }
    request.payload.resize(static_cast<std::size_t>(payloadLength));
    request.addr0 = header.addr0;
    request.kind = header.addr1;
    request.flags = header.flags;
    requests.push_back(request);
    if (_responder) {
        const std::vector<u8> reply = _responder(request);
        if (!reply.empty()) {
            // The answer comes back on the IN endpoint of the pair the request went out on.
            _replyEndpoint = static_cast<u8>(endpoint | 0x80);
            queueReply(reply);
        }
    }
    return 0;
}

int FakeBulkUsbDevice::bulkIn(u8 endpoint, u8 *data, int length, int *transferred, unsigned int timeoutMs)
{
    inTimeouts.push_back(timeoutMs);
    if (endpoint != _replyEndpoint || _packets.empty()) {
        // Nothing to send: the transfer runs into its time-out.
        processClock().sleepFor(std::chrono::milliseconds(timeoutMs));
        return LIBUSB_ERROR_TIMEOUT;
    }
    // Each transfer hands over one packet, however much room the host offers: 130 queued bytes
    // take three reads, the last returning 2.
    std::vector<u8> packet = std::move(_packets.front());
    _packets.pop_front();
    const int n = std::min(static_cast<int>(packet.size()), length);
    std::memcpy(data, packet.data(), static_cast<std::size_t>(n));
    *transferred = n;
    return 0;
}

} // namespace Corvane::Testing
