// Transport over the controllers' own USB bulk port: each packet travels as one byte-stuffed link frame cut
// into 64-byte packets, and each reply is gathered in a ring and cut out between its 0x01 and 0x00.
#pragma once

#include "ICtrlUsbInterface.h"
#include "ZANRingBuffer.h"

#include <array>

class CtrlBulkUsbInterface : public ICtrlUsbInterface {
public:
    static constexpr u16 kStVendorId = 0x0483;
    static constexpr u16 kStProductId = 0xA437;
    static constexpr u16 kTiVendorId = 0x0451;
    static constexpr u16 kTiProductId = 0x030B;
    static constexpr u8 kEndpointOut = 0x01;
    static constexpr u8 kEndpointIn = 0x81;
    static constexpr u8 kPlainRequestKind = 3;
    static constexpr u32 kPacketSize = 64;
    static constexpr u32 kRingStorage = 3048;

    CtrlBulkUsbInterface(std::string serialNumber, int transferTimeoutMs, u16 vendorId, u16 productId);
    ~CtrlBulkUsbInterface() override;

    bool open() override;
    void close();

    bool supportsReadPolling() override { return true; }
    int write(const u8 *data, u32 length) override;
    int read(u8 *buffer, u32 capacity, u32 timeoutMs) override;
    int waitForReconnection() override;
    bool supportsSecureUpdate() override { return true; }
    bool isHttpOrBulkUsb() const override { return true; }
    // The target is an endpoint byte (null: 0x01), the kind the link message kind, the extra bytes go before the
    // data; a time-out of 0 or less is the transfer time-out.
    int writeTo(const void *target, u8 kind, const void *extra, u32 extraCount, const u8 *data, u32 length,
                int timeoutMs) override;
    // The source is an endpoint byte (null: 0x81).
    int readFrom(const void *source, u8 *buffer, u32 capacity, u32 timeoutMs) override;

    // The data length, -1 cannot open, -2 does not fit or cannot be framed, -3 stuffing failed, or a libusb code.
    int sendFrame(u8 endpoint, u8 kind, const u8 *extra, u32 extraCount, const u8 *data, u32 length, int timeoutMs);
    // The payload length, a libusb code, -1 nothing or too long, -2 no complete frame, -3 unstuffing failed,
    // -4 decoding failed, -5 wrong message kind.
    int receiveFrame(u8 endpoint, u8 *buffer, u32 capacity, u32 timeoutMs);

    u16 vendorId() const { return _vendorId; }
    u16 productId() const { return _productId; }

private:
    void clearRing();
    void flushInput(u8 endpoint);

    u16 _vendorId;
    u16 _productId;
    std::array<u8, kRingStorage> _ringStorage{};
    ZANRingBuffer _ring{};
};
