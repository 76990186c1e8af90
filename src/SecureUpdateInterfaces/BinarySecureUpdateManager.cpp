/*
 * Runs a packaged update as a series of request and reply records exchanged with the device. Each
 * step fills a record, run encodes it, and exchange writes it, reads the answer and decodes it
 * back into the same record, where startManifest and startFile then find the chunk size. Chunks of
 * both kinds share sendChunk. The sensor mask travels outside the ordinary fields, through an
 * encode hook that the constructor registers. Zero means success throughout, and a non-zero result
 * ends the step.
 */
#include "BinarySecureUpdateManager.h"

#include "ICtrlInterface.h"
#include "Log.h"

#include <mutex>
#include <vector>

namespace Corvane {

namespace {

// These codes go out in the command field, so renumbering them changes what the device is asked to
// do.
enum : u8 {
    kStartProcess = 0,
    kStartManifest = 1,
    kChunkManifest = 2,
    kStopManifest = 3,
    kStartFile = 4,
    kChunkFile = 5,
    kStopFile = 6,
    kStopProcess = 7,
};

// Marks a field that carries no value. Zero can't serve for this, since a zero param8 means
// success.
constexpr u32 kUnset = 0xFFFFFFFFu;

ZANSecureUpdateCmd newRecord(u8 code)
{
    ZANSecureUpdateCmd record{};
    ZANUpdate_initCommand(&record);
    record.command = code;
    return record;
}

} // namespace

BinarySecureUpdateManager::BinarySecureUpdateManager(ICtrlInterface *transport) : IPackagedUpdateManager(transport)
{
    ZANUpdate_setEncodeExtension(&BinarySecureUpdateManager::appendSensorMask);
}

// The encoder calls this through a plain function pointer, hence a static method that takes all
// its input from the record. Records without an extension add nothing, so only startFile, which
// sets one, can emit the field. A mask of 0 is still written.
int BinarySecureUpdateManager::appendSensorMask(const ZANSecureUpdateCmd *record, u8 *buffer, u32 capacity,
                                                u32 *position)
{
    if (record == nullptr || record->extension == nullptr) {
        return 0;
    }
    const u32 mask = *static_cast<const u32 *>(record->extension);
    if (mask == kUnset) {
        return 0;
    }
    return ZANUpdate_putU32Field(255, mask, buffer, capacity, position);
}

int BinarySecureUpdateManager::exchange(u8 out, u8 in, const u8 *command, u32 size, u32 timeoutMs, u8 *buffer,
                                        u32 capacity, ZANSecureUpdateCmd &reply)
{
    // Held across both the write and the read, so that no other user of this mutex can slip a
    // command in between and take the wrong reply.
    std::lock_guard<std::recursive_mutex> guard(transport->mutex());
    const int written = transport->writeTo(&out, 1, nullptr, 0, command, size, static_cast<int>(timeoutMs));
    if (written < 0) {
        return written;
    }
    // A short write counts as failure: with a size of 100 and 64 bytes written, the result is -1
    // and no reply is read.
    if (written != static_cast<int>(size)) {
        return -1;
    }
    // run passes one buffer for command and reply, so clearing it destroys the command and has to
    // wait until the write is done.
    std::fill(buffer, buffer + capacity, u8{0});
    const int received = transport->readFrom(&in, buffer, capacity, timeoutMs);
    if (received < 0) {
        ZAN_LOG_ERROR("BinarySecureUpdateManager <== %i", received);
        ZAN_LOG_ERROR("Read bytes does not match");
        return received;
    }
    if (received == 0) {
        ZAN_LOG_TRACE("BinarySecureUpdateManager <== %i", 0);
        return -2;
    }
    // The reply may be the very record that was sent; resetting it first keeps request values from
    // passing for reply fields.
    ZANUpdate_initCommand(&reply);
    // Only the bytes that arrived are decoded; the rest of the buffer is no part of the reply.
    const int decoded = ZANUpdate_decodeCommand(&reply, buffer, static_cast<u32>(received));
    if (decoded != 0) {
        return decoded;
    }
    // Checked before the non-zero test, which would otherwise report the marker as a device error.
    if (reply.param8 == kUnset) {
        return -3;
    }
    if (reply.param8 != 0) {
        ZAN_LOG_ERROR("BinarySecureUpdateManager <== responseError: %i", static_cast<i32>(reply.param8));
        return static_cast<int>(reply.param8);
    }
    return 0;
}

int BinarySecureUpdateManager::run(ZANSecureUpdateCmd &record, u32 capacity, u32 timeoutMs)
{
    // The capacity bounds both the encoded command and the reply, as they use this buffer in turn.
    std::vector<u8> buffer(capacity);
    u32 written = 0;
    const int encoded = ZANUpdate_encodeCommand(&record, buffer.data(), capacity, &written);
    if (encoded < 0) {
        return encoded;
    }
    return exchange(kEndpointOut, kEndpointIn, buffer.data(), written, timeoutMs, buffer.data(), capacity, record);
}

// The data pointer refers to the start of the whole binary, not of the chunk. The end offset is
// exclusive for the caller but inclusive in param5: offset 4096 and end 8192 send param5 = 8191
// and 4096 bytes from data + 4096. An empty range is refused first, which also keeps end - 1 from
// wrapping at 0.
int BinarySecureUpdateManager::sendChunk(u8 code, std::string fileName, const u8 *data, u32 offset, u32 end, u32 total)
{
    if (data == nullptr || end <= offset) {
        return -1;
    }
    ZANSecureUpdateCmd record = newRecord(code);
    // The record only points into fileName and the caller's data, so both must live until run has
    // encoded them.
    record.data = reinterpret_cast<const u8 *>(fileName.data());
    record.dataLength = static_cast<u32>(fileName.size());
    record.param4 = offset;
    record.param5 = end - 1;
    record.param6 = total;
    record.data2 = data + offset;
    record.data2Length = end - offset;
    return run(record, kCapacity, kTimeoutMs);
}

int BinarySecureUpdateManager::startProcess(u8 destination)
{
    ZAN_LOG_INFO("BinarySecureUpdateManager ==> startProcess");
    // Set before the exchange, so the flag follows the destination whatever the device answers.
    setRestartPending(destination != 0);
    ZANSecureUpdateCmd record = newRecord(kStartProcess);
    record.param2 = destination;
    return run(record, kSmallCapacity, kTimeoutMs);
}

int BinarySecureUpdateManager::startManifest(u32 *chunkSize)
{
    ZAN_LOG_INFO("BinarySecureUpdateManager ==> startManifest");
    ZANSecureUpdateCmd record = newRecord(kStartManifest);
    const int result = run(record, kSmallCapacity, kTimeoutMs);
    if (result != 0) {
        return result;
    }
    // By now the record holds the reply. A success without a chunk size still fails, and the
    // caller's variable is left untouched.
    if (record.param9 == kUnset) {
        return -1;
    }
    *chunkSize = record.param9;
    return 0;
}

int BinarySecureUpdateManager::sendChunkManifest(std::string fileName, const u8 *data, u32 offset, u32 end, u32 total)
{
    ZAN_LOG_TRACE("BinarySecureUpdateManager ==> sendChunkManifest");
    return sendChunk(kChunkManifest, std::move(fileName), data, offset, end, total);
}

int BinarySecureUpdateManager::stopManifest()
{
    ZAN_LOG_INFO("BinarySecureUpdateManager ==> stopManifest");
    ZANSecureUpdateCmd record = newRecord(kStopManifest);
    return run(record, kCapacity, kTimeoutMs);
}

int BinarySecureUpdateManager::startFile(u32 *chunkSize, u32 sensorMask, i32 timeoutMs)
{
    ZAN_LOG_INFO("BinarySecureUpdateManager ==> startFile {sensorMask: %u}", sensorMask);
    ZANSecureUpdateCmd record = newRecord(kStartFile);
    // The extension holds the address of this local, which stays valid because encoding happens
    // inside run.
    u32 mask = sensorMask;
    record.extension = &mask;
    // A negative timeout selects the default of 10,000 ms; 0 is passed on as 0.
    const int result = run(record, kCapacity, timeoutMs < 0 ? kTimeoutMs : static_cast<u32>(timeoutMs));
    if (result != 0) {
        return result;
    }
    if (record.param9 == kUnset) {
        return -1;
    }
    *chunkSize = record.param9;
    return 0;
}

int BinarySecureUpdateManager::sendChunkFile(std::string fileName, const u8 *data, u32 offset, u32 end, u32 total)
{
    ZAN_LOG_TRACE("BinarySecureUpdateManager ==> sendChunkFile (%u / %u)", offset, total);
    return sendChunk(kChunkFile, std::move(fileName), data, offset, end, total);
}

int BinarySecureUpdateManager::stopFile()
{
    ZAN_LOG_INFO("BinarySecureUpdateManager ==> stopFile");
    ZANSecureUpdateCmd record = newRecord(kStopFile);
    return run(record, kCapacity, kTimeoutMs);
}

int BinarySecureUpdateManager::stopProcess(bool force)
{
    ZAN_LOG_INFO("BinarySecureUpdateManager ==> stopProcess");
    ZANSecureUpdateCmd record = newRecord(kStopProcess);
    record.param7 = force ? 1 : 0;
    // Waiting for the device makes sense only once it has accepted the stop, so an error returns
    // before the wait.
    const int result = run(record, kCapacity, kTimeoutMs);
    if (result != 0) {
        return result;
    }
    return waitForReconnection();
}

} // namespace Corvane
