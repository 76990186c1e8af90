/*
 * Drives a binary update through legacy boot-loader operations while keeping the call sequence of
 * IPackagedUpdateManager. bind supplies the operations and startProcess the destination, and both
 * must come before startFile, because the file steps choose their operation from that stored
 * state. Manifest steps report success without passing anything on. Destinations 1, 2 and 3 lead
 * to the controller, the slaves and a sensor upload session; other values make the file steps
 * return -1.
 */
#include "BinaryNotSecureUpdateManager.h"

#include "Log.h"

namespace Corvane {

// The pointer is stored and never deleted here, so the operations object must stay alive until
// stopFile has returned. Null is accepted at this point and shows up later as -1 from the file
// steps.
int BinaryNotSecureUpdateManager::bind(IBootloaderUpdateOperations *operations, u32 binarySize, u32 imageCrc)
{
    _operations = operations;
    _binarySize = binarySize;
    _imageCrc = imageCrc;
    return 0;
}

int BinaryNotSecureUpdateManager::startProcess(u8 destination)
{
    ZAN_LOG_INFO("BinaryNotSecureUpdateManager ==> startProcess");
    // Any value is accepted here: destination 0 also returns 0, and only startFile turns it down.
    _destination = destination;
    setRestartPending(destination != 0);
    return 0;
}

int BinaryNotSecureUpdateManager::startManifest(u32 *chunkSize)
{
    *chunkSize = 0xFFFFFFFFu;
    // The largest u32 value sets no practical limit on a manifest chunk, as the chunks are dropped
    // anyway.
    return 0;
}

int BinaryNotSecureUpdateManager::sendChunkManifest(std::string, const u8 *, u32, u32, u32)
{
    ZAN_LOG_TRACE("BinaryNotSecureUpdateManager ==> sendChunkManifest");
    return 0;
}

int BinaryNotSecureUpdateManager::stopManifest()
{
    ZAN_LOG_INFO("BinaryNotSecureUpdateManager ==> stopManifest");
    return 0;
}

int BinaryNotSecureUpdateManager::startFile(u32 *chunkSize, u32 sensorMask, i32)
{
    ZAN_LOG_INFO("BinaryNotSecureUpdateManager ==> startFile {sensorMask: %u}", sensorMask);
    if (_operations == nullptr) {
        return -1;
    }
    switch (_destination) {
    case 1: return _operations->startBootloaderController(chunkSize);
    case 2: return _operations->startBootloaderSlaves(sensorMask, chunkSize);
    case 3: {
        const int started = _operations->startBootloaderUpload(sensorMask);
        // Opening the session needs a started upload, so a non-zero start result is returned as it
        // is and the session stays unopened. This is the only destination that uses the bound
        // binary size.
        return started != 0 ? started : _operations->openSensorFwUpdateSession(_binarySize, chunkSize);
    }
    default: return -1;
    }
}

int BinaryNotSecureUpdateManager::sendChunkFile(std::string, const u8 *data, u32 offset, u32 end, u32 total)
{
    ZAN_LOG_TRACE("BinaryNotSecureUpdateManager ==> sendChunkFile (%u / %u)", offset, total);
    if (_operations == nullptr || _destination < 1 || _destination > 3) {
        return -1;
    }
    ZAN_LOG_TRACE("Bytes: %6?i/%6?i", offset, total);
    switch (_destination) {
    case 1: return _operations->sendFlashController(data, offset, end, total);
    case 2: return _operations->sendFlashSlaves(data, offset, end, total);
    // The range check above leaves only destination 3 for this branch.
    default: return _operations->sendFwData(data, offset, end, total);
    }
}

int BinaryNotSecureUpdateManager::stopFile()
{
    ZAN_LOG_INFO("BinaryNotSecureUpdateManager ==> stopFile");
    if (_operations == nullptr) {
        return -1;
    }
    switch (_destination) {
    case 1: return _operations->terminateUpdateController();
    case 2: return _operations->terminateUpdateSlaves();
    case 3: return _operations->closeSensorFwUpdateSession(_imageCrc);
    default: return -1;
    }
}

int BinaryNotSecureUpdateManager::stopProcess(bool)
{
    // Nothing is sent and the force flag is ignored; the result is that of the wait alone.
    return waitForReconnection();
}

} // namespace Corvane
