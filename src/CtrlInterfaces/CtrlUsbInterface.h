// Transport over a CP2130 USB-to-SPI bridge: each packet is one SPI write, each reply one SPI read of at most
// 56 bytes, driven by the bridge's bulk command headers.
#pragma once

#include "ICtrlUsbInterface.h"

class CtrlUsbInterface : public ICtrlUsbInterface {
public:
    static constexpr u16 kVendorId = 0x10C4;
    static constexpr u16 kProductId = 0x87A0;
    static constexpr u32 kMaxTransfer = 56;

    CtrlUsbInterface(std::string serialNumber, int transferTimeoutMs);
    ~CtrlUsbInterface() override;

    bool open() override;
    void close();
    bool initCp2130Parameters();

    bool supportsReadPolling() override { return true; }
    int write(const u8 *data, u32 length) override;
    // Bytes read; -1 header transfer failed, -2 short header, -3 data transfer failed, -4 empty packet.
    int read(u8 *buffer, u32 capacity, u32 timeoutMs) override;
    int waitForReconnection() override { return 0; }
    bool supportsSecureUpdate() override { return false; }
    int writeTo(const void *target, u8 kind, const void *extra, u32 extraCount, const u8 *data, u32 length,
                int timeoutMs) override;
    int readFrom(const void *source, u8 *buffer, u32 capacity, u32 timeoutMs) override;
};
