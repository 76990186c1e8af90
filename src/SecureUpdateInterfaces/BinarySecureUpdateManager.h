// Firmware components over the USB bulk link: one tagged secure-update command per operation on bulk OUT
// endpoint 2, answered on IN endpoint 0x82.
#pragma once

#include "IPackagedUpdateManager.h"
#include "ZANUpdate.h"

#include <string>

namespace Corvane {

class BinarySecureUpdateManager : public IPackagedUpdateManager {
public:
    static constexpr u8 kEndpointOut = 2;
    static constexpr u8 kEndpointIn = 0x82;
    static constexpr u32 kSmallCapacity = 1024;
    static constexpr u32 kCapacity = ZAN_SECURE_UPDATE_BUFFER_SIZE;
    static constexpr u32 kTimeoutMs = 10'000;

    // Registers appendSensorMask as the protocol library's encode extension (a process-wide setting).
    explicit BinarySecureUpdateManager(ICtrlInterface *transport);

    int startProcess(u8 destination) override;
    int startManifest(u32 *chunkSize) override;
    int sendChunkManifest(std::string fileName, const u8 *data, u32 offset, u32 end, u32 total) override;
    int stopManifest() override;
    int startFile(u32 *chunkSize, u32 sensorMask, i32 timeoutMs) override;
    int sendChunkFile(std::string fileName, const u8 *data, u32 offset, u32 end, u32 total) override;
    int stopFile() override;
    int stopProcess(bool force) override;

    // 0 ok; the transport's negative result; -1 command not fully written; -2 empty reply; -3 reply without
    // result; the decode's negative result; the reply's non-zero result. `reply` is decoded from the bytes read.
    int exchange(u8 out, u8 in, const u8 *command, u32 size, u32 timeoutMs, u8 *buffer, u32 capacity,
                 ZANSecureUpdateCmd &reply);
    int sendChunk(u8 code, std::string fileName, const u8 *data, u32 offset, u32 end, u32 total);
    // Appends tag 255 with the sensor mask that the record's extension refers to (unless it is 0xFFFFFFFF).
    static int appendSensorMask(const ZANSecureUpdateCmd *record, u8 *buffer, u32 capacity, u32 *position);

private:
    // Encodes `record` into a buffer of `capacity` bytes and runs the exchange on it.
    int run(ZANSecureUpdateCmd &record, u32 capacity, u32 timeoutMs);
};

} // namespace Corvane
