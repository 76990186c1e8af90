// Firmware components over the CP2130 link, which has no secure-update interface: the manifest is accepted
// and dropped, and the binary goes through the legacy boot-loader operations that fit its destination.
#pragma once

#include "IBootloaderUpdateOperations.h"
#include "IPackagedUpdateManager.h"

#include <string>

namespace Corvane {

class BinaryNotSecureUpdateManager : public IPackagedUpdateManager {
public:
    explicit BinaryNotSecureUpdateManager(ICtrlInterface *transport) : IPackagedUpdateManager(transport) {}
    ~BinaryNotSecureUpdateManager() override = default;

    // Before every attempt: the operations to drive, the binary size and the value that closes a sensor
    // upload session.
    int bind(IBootloaderUpdateOperations *operations, u32 binarySize, u32 imageCrc);

    int startProcess(u8 destination) override;
    int startManifest(u32 *chunkSize) override;
    int sendChunkManifest(std::string fileName, const u8 *data, u32 offset, u32 end, u32 total) override;
    int stopManifest() override;
    int startFile(u32 *chunkSize, u32 sensorMask, i32 timeoutMs) override;
    int sendChunkFile(std::string fileName, const u8 *data, u32 offset, u32 end, u32 total) override;
    int stopFile() override;
    int stopProcess(bool force) override;

private:
    u8 _destination = 0;
    u32 _binarySize = 0;
    u32 _imageCrc = 0;
    IBootloaderUpdateOperations *_operations = nullptr;
};

} // namespace Corvane
