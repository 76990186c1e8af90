// A CP2130 USB-to-SPI bridge with a controller behind it: it takes the bridge's 8-byte command headers on
// endpoint 0x01, hands each SPI write to a responder, and answers SPI reads on endpoint 0x82 with zero bytes
// until the reply is ready.
#pragma once

#include "FakeUsbBackend.h"

#include <functional>

namespace Corvane::Testing {

class FakeCp2130UsbDevice final : public FakeUsbDevice {
public:
    using Responder = std::function<std::vector<u8>(const std::vector<u8> &written)>;

    explicit FakeCp2130UsbDevice(std::string serial);

    void setResponder(Responder responder) { _responder = std::move(responder); }
    // Reads answered with zeros after each write before its reply comes.
    int zeroReadsBeforeReply = 0;
    // The next bulk OUT transfer fails with this code (once).
    int failNextOut = 0;

    // Every OUT transfer as sent (header and data), and the SPI data of each write command.
    std::vector<std::vector<u8>> outTransfers;
    std::vector<std::vector<u8>> spiWrites;
    std::vector<u32> readLengths;
    int inTransfers = 0;

    int bulkOut(u8 endpoint, const u8 *data, int length, int *transferred, unsigned int timeoutMs) override;
    int bulkIn(u8 endpoint, u8 *data, int length, int *transferred, unsigned int timeoutMs) override;

private:
    Responder _responder;
    std::vector<u8> _reply;
    int _zeroReadsLeft = 0;
    u32 _pendingRead = 0;
    bool _readPending = false;
};

} // namespace Corvane::Testing
