// The controller's legacy boot-loader and upload operations, as the not-secure update manager drives them.
// The device manager implements them; the manager only borrows them, so it needs nothing above the transports.
#pragma once

#include "ZANTypes.h"

namespace Corvane {

class IBootloaderUpdateOperations {
public:
    virtual ~IBootloaderUpdateOperations() = default;

    // All results: 0 ok, otherwise the operation's own failure code.
    virtual int startBootloaderController(u32 *blockSize) = 0;
    virtual int sendFlashController(const u8 *image, u32 offset, u32 end, u32 total) = 0;
    virtual int terminateUpdateController() = 0;
    virtual int startBootloaderSlaves(u32 sensorMask, u32 *blockSize) = 0;
    virtual int sendFlashSlaves(const u8 *image, u32 offset, u32 end, u32 total) = 0;
    virtual int terminateUpdateSlaves() = 0;
    virtual int startBootloaderUpload(u32 node) = 0;
    virtual int openSensorFwUpdateSession(u32 imageLength, u32 *chunkSize) = 0;
    virtual int sendFwData(const u8 *image, u32 offset, u32 end, u32 total) = 0;
    virtual int closeSensorFwUpdateSession(u32 checksum) = 0;
};

} // namespace Corvane
