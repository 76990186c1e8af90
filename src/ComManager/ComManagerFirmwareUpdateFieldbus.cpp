// Firmware update of the fieldbus module: its upload session through the controller.
#include "ComManager.h"

#include "ComManagerFirmwareUpdateInternal.h"

#include "CapabilityFlags.h"
#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "Log.h"
#include "ScopedValue.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

constexpr u32 kNetxNameSize = 20;
constexpr u32 kCp2130NetxBlock = 45;

std::string lastComponent(const std::string &path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The size of each data block within a packet's `room`. The CP2130 link always moves 45-byte blocks, whatever
// the module asks for; the other links move whole multiples of the module's unit. False (with an error line)
// for a missing unit, a unit of 0 or one larger than the room: no block size could end the file.
bool netxBlockSize(bool httpOrBulkUsb, std::optional<u32> blockUnit, u32 room, u32 &blockSize)
{
    blockSize = std::min(kCp2130NetxBlock, room);
    if (!httpOrBulkUsb) {
        return true;
    }
    if (!blockUnit || *blockUnit == 0 || *blockUnit > room) {
        ZAN_LOG_ERROR("Block unit %?i refused", blockUnit.value_or(0));
        return false;
    }
    blockSize = room / *blockUnit * *blockUnit;
    return true;
}

} // namespace

bool ComManager::finishNetxUpdate(u32 checksum, const ExchangeArgs &args)
{
    ZAN_LOG_INFO("NetX close FW update session");
    ZAN_LOG_INFO("File CRC: %X", checksum);
    ZANPacket reply{};
    const bool closed = varValueExchange(ZAN_CMD_NETX_FWUPDATE_CLOSE_SESSION, HeaderClass::NoMirroring, 0, checksum,
                                         acceptResponse, args, reply);
    waitMs(500);
    if (resetNext(1)) {
        ZAN_LOG_INFO("netx reboot");
    }
    waitMs(5000);
    return closed;
}

void ComManager::openNetxSession(const ExchangeArgs &args)
{
    ZAN_LOG_INFO("NetX open FW update session");
    {
        ZANPacket request{};
        ZANPacket reply{};
        if (beginRequest(request, ZAN_CMD_NETX_FWUPDATE_OPEN_SESSION, HeaderClass::NoMirroring) &&
            exchange(request, reply, acceptResponse, args)) {
            ZAN_LOG_INFO("FW update session opened");
        } else {
            ZAN_LOG_INFO("Session open command fail");
        }
    }
    waitMs(500);
    if (resetNext(1)) {
        ZAN_LOG_INFO("netx reboot");
    }
    waitMs(5000);
}

bool ComManager::startNetxSession(const std::string &firmwarePath, u32 length, const ExchangeArgs &args,
                                  std::optional<u32> &blockUnit)
{
    ZAN_LOG_INFO("NetX start FW update session");
    ZANPacket request{};
    ZANPacket reply{};
    const std::string name = lastComponent(firmwarePath).substr(0, kNetxNameSize);
    bool ok = beginRequest(request, ZAN_CMD_NETX_FWUPDATE_START_SESSION, HeaderClass::NoMirroring);
    if (ok) {
        request.payload[0] = 0;
        ZANUtils_writeU32BE(length, request.payload + 1);
        std::memcpy(request.payload + 5, name.data(), name.size());
        ZAN_LOG_INFO("File Name %s", name);
        ok = exchange(request, reply, acceptResponse, args);
    }
    if (!ok) {
        ZAN_LOG_INFO("Session open command fail");
        return false;
    }
    if (reply.length != ZAN_PACKET_LENGTH_UNSET && reply.length >= 5) {
        ZANVarValue unit{};
        ZANPayload_unpackVarValue(&reply, &unit);
        blockUnit = unit.value;
    }
    return true;
}

bool ComManager::sendNetxBlocks(const u8 *file, u32 length, u32 blockSize, u32 &checksum)
{
    ZAN_LOG_INFO("NetX load FW data");
    // The blocks go with their own delays: fast timing would replace them.
    const ScopedValue<bool> ownDelays(capabilityFlags.fastTiming, false);
    keepAliveSession(nullptr);
    u32 position = 0;
    u8 counter = 0;
    bool result = false;
    ReportThrottle throttle;
    for (;;) {
        const u32 n = std::min(blockSize, length - position);
        const bool last = n < blockSize;
        for (u32 i = 0; i < n; ++i) {
            checksum += file[position + i];
        }
        if (!uploadDataExchange(ZAN_CMD_NETX_FWUPDATE_DATA, counter, file + position, n)) {
            ZAN_LOG_INFO("Upload failed");
            result = false;
            break;
        }
        position += n;
        counter = counter == 255 ? 1 : counter + 1;
        if (throttle.due()) {
            ZAN_LOG_INFO("File update progress: %?i%%", percent(position, length));
            report(updateProgressCallback, "netx", "send-fw", position, length);
        }
        if (last) {
            result = true;
            break;
        }
    }
    return result;
}

bool ComManager::runFwUpdateNetx(std::string firmwarePath)
{
    report(updateProgressCallback, "ctrl", "open-file", 0, 0);
    const auto start = now();
    u32 length = 0;
    std::unique_ptr<u8[]> file;
    if (!readUploadImage(firmwarePath, length, file)) {
        return false;
    }
    if (stoppedBeforeBootLoader()) {
        return false;
    }
    keepAliveSession(nullptr);

    const ExchangeArgs sessionArgs = bootArgs(2, 10, 200, 10000);
    openNetxSession(sessionArgs);
    std::optional<u32> blockUnit;
    if (!startNetxSession(firmwarePath, length, sessionArgs, blockUnit)) {
        return false;
    }
    const u32 room = payloadCapacity(HeaderClass::NoMirroring) - kDataHeader;
    u32 blockSize = 0;
    if (!netxBlockSize(comSessionState.httpOrBulkUsb, blockUnit, room, blockSize)) {
        // The module was reset and its session started, so it is closed and reset all the same.
        finishNetxUpdate(0, sessionArgs);
        report(updateProgressCallback, "sensor", "restart", length, length);
        ZAN_LOG_INFO("Elapsed time: %?i s", elapsedSeconds(start));
        return false;
    }
    ZAN_LOG_INFO("FW update session started");
    report(updateProgressCallback, "sensor", "send-fw", 0, length);

    u32 checksum = 0;
    bool result = sendNetxBlocks(file.get(), length, blockSize, checksum);

    // The module checks the whole file against the checksum: a refused close means it did not take it.
    if (!finishNetxUpdate(checksum, sessionArgs) && result) {
        ZAN_LOG_ERROR("FW update session close fail");
        result = false;
    }
    report(updateProgressCallback, "sensor", "restart", length, length);
    ZAN_LOG_INFO("Elapsed time: %?i s", elapsedSeconds(start));
    return result;
}

} // namespace Corvane
