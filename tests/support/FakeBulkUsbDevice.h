// A controller on its own USB bulk port: it gathers 64-byte OUT packets on endpoint 0x01 until a stuffed frame
// is complete, decodes it, hands the payload to a responder and queues the stuffed reply frame as 64-byte IN
// packets on endpoint 0x81 (no zero-length packet after a full last one).
#pragma once

#include "FakeUsbBackend.h"

#include <deque>
#include <functional>

namespace Corvane::Testing {

class FakeBulkUsbDevice final : public FakeUsbDevice {
public:
    struct Request {
        u8 endpoint;
        u8 addr0;
        u8 kind;
        u8 flags;
        std::vector<u8> payload;
    };
    // The reply payload for a request; empty: no reply.
    using Responder = std::function<std::vector<u8>(const Request &request)>;

    FakeBulkUsbDevice(u16 vendorId, u16 productId, std::string serial, std::string product);

    void setResponder(Responder responder) { _responder = std::move(responder); }
    // Message kind (addr1) of the reply frames.
    u8 replyKind = 4;

    // Queues raw bytes for the host, cut into 64-byte packets.
    void queueRaw(const std::vector<u8> &bytes);
    // Queues a payload as a stuffed reply frame.
    void queueReply(const std::vector<u8> &payload);
    // The stuffed bytes of a reply frame for a payload.
    std::vector<u8> stuffedReply(const std::vector<u8> &payload) const;

    std::vector<int> outPacketSizes;
    std::vector<std::vector<u8>> stuffedRequests;
    std::vector<Request> requests;
    std::vector<unsigned int> inTimeouts;
    int failNextOut = 0;

    int bulkOut(u8 endpoint, const u8 *data, int length, int *transferred, unsigned int timeoutMs) override;
    int bulkIn(u8 endpoint, u8 *data, int length, int *transferred, unsigned int timeoutMs) override;

private:
    Responder _responder;
    std::vector<u8> _incoming;
    std::deque<std::vector<u8>> _packets;
    u8 _replyEndpoint = 0x81;
};

} // namespace Corvane::Testing
