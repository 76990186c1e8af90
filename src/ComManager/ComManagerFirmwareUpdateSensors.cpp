// Firmware update of the sensors: those behind the controller through its boot loader, and a sensor's upload
// session.
#include "ComManager.h"

#include "ComManagerFirmwareUpdateInternal.h"

#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "Log.h"
#include "SensorCount.h"
#include "ZANCommandCodes.h"
#include "ZANControllerVariables.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace Corvane {

using namespace ComManagerDetail;

// ---- Sensors through the controller ----

namespace {

// Moves a firmware image into sensors along two separate paths. On the first, the sensors behind
// the controller are put in boot state, erased, written in 32-byte blocks and restarted, in that
// order, with slavesSensorMask carrying the chosen sensors from the start step to the later ones.
// On the second, a session is started for a node, opened with the file length, fed numbered chunks
// and closed with a checksum, with uploadBlockCounter carrying the block number between calls. The
// steps report failure as negative codes, which the two entry methods turn into false.
constexpr u8 kStatusBoot = 0xA0;
constexpr u8 kStatusErased = 0xA1;
constexpr int kSlaveCycles = 6;

// The length is tested first, because in an empty or unset reply the first payload byte would not
// have come from the other side.
bool firstByteReply(const ZANPacket *response, const ZANPacket *request)
{
    return response->length != ZAN_PACKET_LENGTH_UNSET && response->length >= 1 &&
           checkFirstPayloadByte(response, request);
}

// A minimum rather than an exact match: a sensor already at 0xA1 or 0xA2 is past this state and
// counts as well. statusReply runs first, so payload[1] is read only when the reply has it.
bool bootAtLeastA0(const ZANPacket *response, const ZANPacket *request)
{
    return statusReply(response, request) && response->payload[1] >= kStatusBoot;
}

bool bootAtLeastA1(const ZANPacket *response, const ZANPacket *request)
{
    return statusReply(response, request) && response->payload[1] >= kStatusErased;
}

// An exact match, unlike the two checks above: a higher boot-loader status must not pass for a
// running application.
bool bootIs0x10(const ZANPacket *response, const ZANPacket *request)
{
    return statusReply(response, request) && response->payload[1] == CORVANE_BOOT_STATUS_APPLICATION_RUNNING;
}

// Entry i belongs to bit i of the mask. Selected sensors start at 0, meaning not confirmed, while
// the others already hold the wanted value, so a test over the whole table depends on the selected
// sensors alone. With mask 0x05 and others 0xA0, entries 0 and 2 are 0 and the remaining six are
// 0xA0.
std::array<u8, 8> statusTable(u32 mask, u8 others)
{
    std::array<u8, 8> table{};
    for (u32 i = 0; i < table.size(); ++i) {
        table[i] = ((mask >> i) & 1u) != 0 ? 0 : others;
    }
    return table;
}

bool allAtLeast(const std::array<u8, 8> &table, u8 value)
{
    return std::all_of(table.begin(), table.end(), [value](u8 s) { return s >= value; });
}

} // namespace

// Stops at the first sensor whose status cannot be read or fails the check, leaving its entry and
// the later ones as they were. Nothing is returned: the callers judge the table, where an
// unconfirmed entry sends them into their next cycle. Mask bits above 7 have no entry and are not
// polled.
void ComManager::pollSlaveStatus(u32 mask, std::array<u8, 8> &table, ResponseCheck check, const ExchangeArgs &args,
                                 u32 waitBeforeMs, bool skipDone, u8 doneValue, HeaderClass headerClass)
{
    for (u32 i = 0; i < table.size(); ++i) {
        // With skipDone, a sensor that reached doneValue in an earlier cycle is not asked again.
        if (((mask >> i) & 1u) == 0 || (skipDone && table[i] == doneValue)) {
            continue;
        }
        waitMs(waitBeforeMs);
        ZANPacket reply{};
        if (!bootExchange(ZAN_CMD_GET_BOOT, CORVANE_IDX_BOOT_SENSOR_STATUS, i, check, args, reply, headerClass)) {
            ZAN_LOG_ERROR("Cannot read boot Status of Slave %?i", i);
            return;
        }
        table[i] = reply.payload[1];
        ZAN_LOG_INFO("Var get ok");
        ZAN_LOG_INFO("Boot Status of Slave %?i is %?i", i, static_cast<int>(table[i]));
    }
}

// The image, the sensor count, the mask and a pending stop are all checked before
// startBootloaderSlaves, so a refusal up to there leaves the sensors running their present
// firmware. A failure after it returns at once, without the restart step.
bool ComManager::runFwUpdateControllerSlaves(u32 sensorMask, std::string imagePath)
{
    std::unique_ptr<u8[]> image;
    u32 total = 0;
    if (!readControllerImage(imagePath, image, total)) {
        return false;
    }
    const std::optional<u32> reported = readReportedSensorCount(*this);
    if (!reported) {
        ZAN_LOG_ERROR("Cannot set boot Status of Slaves");
        return false;
    }
    const u32 sensors = *reported;
    // Each reported sensor needs its bit: with three sensors, mask 0x07 passes and 0x05 is refused
    // at i = 1. The cap of 32 keeps the shift within the width of the mask.
    for (u32 i = 0; i < std::min<u32>(sensors, 32); ++i) {
        if (((sensorMask >> i) & 1u) == 0) {
            ZAN_LOG_ERROR("Trying to update only a subset of the connected sensors is not supported!");
            return false;
        }
    }
    if (stoppedBeforeBootLoader()) {
        return false;
    }
    u32 blockSize = 0;
    if (startBootloaderSlaves(sensorMask, &blockSize) != 0) {
        return false;
    }
    // Offset 0 goes ahead of the loop because this call also erases the flash; the loop then
    // starts at the second block.
    if (sendFlashSlaves(image.get(), 0, blockSize, total) != 0) {
        return false;
    }
    ReportThrottle throttle;
    for (u32 offset = blockSize;; offset += blockSize) {
        if (throttle.due()) {
            ZAN_LOG_INFO("File update progress: %?i%%", percent(offset, total));
            report(updateProgressCallback, "sensor", "send-fw", offset, total);
        }
        if (offset > total) {
            break;
        }
        if (sendFlashSlaves(image.get(), offset, offset + blockSize, total) != 0) {
            return false;
        }
    }
    report(updateProgressCallback, "sensor", "restart", total, total);
    if (terminateUpdateSlaves() != 0) {
        return false;
    }
    report(updateProgressCallback, "sensor", "set-default-sensor", total, total);
    return true;
}

// Returns 0 once every selected sensor reports at least 0xA0, -1 when the reboot command itself
// fails and -3 after six cycles. Each cycle sends the command again, so a sensor that missed it
// gets another chance.
int ComManager::startBootloaderSlaves(u32 sensorMask, u32 *blockSize)
{
    std::array<u8, 8> table = statusTable(sensorMask, kStatusBoot);
    for (int cycle = 0; cycle < kSlaveCycles; ++cycle) {
        ZANPacket reply{};
        if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, CORVANE_IDX_BOOT_REBOOT_SENSORS, sensorMask, firstByteReply,
                          bootArgs(5, 20, 100), reply, HeaderClass::TokenOnly)) {
            ZAN_LOG_ERROR("Cannot set boot Status of Slaves");
            return -1;
        }
        ZAN_LOG_INFO("Var set ok");
        ZAN_LOG_INFO("ULVAR forced in bootloader");
        waitMs(2000);
        pollSlaveStatus(sensorMask, table, bootAtLeastA0, bootArgs(5, 10, 200), 0, false, 0, HeaderClass::TokenOnly);
        if (allAtLeast(table, kStatusBoot)) {
            // Stored only after all selected sensors confirmed, since sendFlashSlaves and
            // terminateUpdateSlaves take their sensors from this member and not from a parameter.
            slavesSensorMask = sensorMask;
            if (blockSize != nullptr) {
                *blockSize = kFlashBlock;
            }
            return 0;
        }
        waitMs(2000);
        ZAN_LOG_INFO("Waiting for restart...");
    }
    ZAN_LOG_ERROR("Max retries limit reached!");
    return -3;
}

// Programs the one block at `offset`, erasing first where the offset calls for it. Blocks have to
// come in ascending order from 0: a later call for offset 0 would erase everything already
// written. The last two parameters are not used.
int ComManager::sendFlashSlaves(const u8 *image, u32 offset, u32, u32)
{
    // Keeps offset + 32 within the upload buffer size. Comparing against the reduced limit avoids
    // an addition that could wrap for a huge offset.
    if (image == nullptr || offset > kUpdateBufferSize - kFlashBlock) {
        return -1;
    }
    const u32 address = kFlashBase + offset;
    const u32 mask = slavesSensorMask;
    ZANPacket reply{};
    // The erases repeat while a sensor has not confirmed; like the other sensor steps they give up after six
    // cycles rather than wait for ever on a sensor that never confirms.
    const auto erase = [&](u32 value, u8 confirmed, ResponseCheck check, u32 preReadMs, u32 pollWaitMs) -> int {
        // A fresh table for each erase, so that a status confirmed for the previous one is not
        // taken for this one.
        std::array<u8, 8> table = statusTable(mask, confirmed);
        for (int cycle = 0; cycle < kSlaveCycles; ++cycle) {
            waitMs(10);
            if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, CORVANE_IDX_BOOT_SENSOR_ERASE, value, echoReply,
                              bootArgs(5, 10, preReadMs), reply, HeaderClass::TokenOnly)) {
                // Value 0 asks for the whole flash. It cannot clash with a sector address, as
                // those start at 0x20000.
                if (value == 0) {
                    ZAN_LOG_ERROR("Cannot erase flash of Slaves");
                    ZAN_LOG_ERROR("Cannot set all sensors in boot state");
                } else {
                    ZAN_LOG_ERROR("Cannot erase flash sector 0x%08X of Slaves", value);
                }
                return -1;
            }
            ZAN_LOG_INFO("Boot set ok");
            if (value == 0) {
                ZAN_LOG_INFO("Erase Flash done");
                waitMs(2000);
            } else {
                ZAN_LOG_INFO("Erasing Flash Sector 0x%08X", value);
                waitMs(200);
            }
            pollSlaveStatus(mask, table, check, bootArgs(5, 10, 100), pollWaitMs, false, 0, HeaderClass::TokenOnly);
            if (allAtLeast(table, confirmed)) {
                return 0;
            }
        }
        ZAN_LOG_ERROR("Max retries limit reached!");
        return -3;
    };
    // The whole-flash erase has to be confirmed with 0xA1 before the first sector erase below,
    // which waits for 0xA2.
    if (offset == 0) {
        const int result = erase(0, kStatusErased, bootAtLeastA1, 100, 0);
        if (result != 0) {
            return result;
        }
        waitMs(100);
    }
    // True at the start of each 128 KiB sector: offset 0 gives address 0x20000 and offset 0x20000
    // gives 0x40000, while offset 32 gives 0x20020 and erases nothing. The first block therefore
    // goes through both erases.
    if (address % kSectorSize == 0) {
        const int result = erase(address, kStatusSectorErased, bootAtLeastA2, 10, 10);
        if (result != 0) {
            return result;
        }
    }
    // The block request below carries no address, so the address has to be set before it, for each
    // block.
    if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, CORVANE_IDX_BOOT_SENSOR_ADDRESS, address, echoReply, bootArgs(5, 3, 3),
                      reply, HeaderClass::TokenOnly)) {
        ZAN_LOG_ERROR("Cannot set boot var");
        return -1;
    }
    ZAN_LOG_INFO("Var set ok");
    ZANPacket request{};
    bool ok = beginRequest(request, ZAN_CMD_SET_BOOTLOADER, HeaderClass::TokenOnly);
    if (ok) {
        ZANPayload_packVarBlock(request.payload, CORVANE_IDX_BOOT_SENSOR_BLOCK, image + offset);
        ok = exchange(request, reply, firstByteReply, bootArgs(5, 3, 3));
    }
    if (!ok) {
        ZAN_LOG_ERROR("Cannot program Slaves at address 0x%08X", address);
        return -1;
    }
    ZAN_LOG_TRACE("Slaves programmed at address 0x%08X", address);
    return 0;
}

// Restarts the sensors into the new firmware and waits until each selected one reports a running
// application. It relies on the mask left by startBootloaderSlaves and returns the same codes: 0,
// -1 for a failed command, -3 after six cycles.
int ComManager::terminateUpdateSlaves()
{
    const u32 mask = slavesSensorMask;
    std::array<u8, 8> table = statusTable(mask, CORVANE_BOOT_STATUS_APPLICATION_RUNNING);
    for (int cycle = 0; cycle < kSlaveCycles; ++cycle) {
        ZANPacket reply{};
        if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, CORVANE_IDX_BOOT_FINAL_SENSORS, mask, echoReply, bootArgs(5, 10, 10),
                          reply, HeaderClass::TokenOnly)) {
            ZAN_LOG_ERROR("Cannot restart Slaves");
            return -1;
        }
        ZAN_LOG_INFO("Var set ok");
        ZAN_LOG_INFO("ULVAR is reset");
        waitMs(6000);
        ZAN_LOG_INFO("Waiting for restart...");
        pollSlaveStatus(mask, table, bootIs0x10, bootArgs(5, 20, 100), 0, true, CORVANE_BOOT_STATUS_APPLICATION_RUNNING,
                        HeaderClass::NoFlags);
        if (std::all_of(table.begin(), table.end(),
                        [](u8 s) { return s == CORVANE_BOOT_STATUS_APPLICATION_RUNNING; })) {
            waitMs(1000);
            return 0;
        }
        waitMs(4000);
        ZAN_LOG_INFO("Waiting for restart...");
    }
    ZAN_LOG_ERROR("Max retries limit reached!");
    return -3;
}

// ---- Sensor upload session ----

namespace {

constexpr u32 kChunkUnit = 7;

// Signed-byte sum of the whole file.
u32 uploadChecksum(const u8 *data, u32 length)
{
    u32 sum = 0;
    for (u32 i = 0; i < length; ++i) {
        // The cast to a signed byte extends the sign, so 0xFF counts as -1 and 0x80 as -128, and
        // the unsigned sum wraps modulo 2^32. Bytes 0x01 and 0xFF add up to 0, where an unsigned
        // byte sum would give 0x100.
        sum += static_cast<u32>(static_cast<std::int32_t>(static_cast<std::int8_t>(data[i])));
    }
    return sum;
}

} // namespace

// Runs start, open, data and close strictly in that order, and a failed step ends the run without
// closing the session. The checksum is taken over the whole image before anything is sent, but
// goes out only with the close.
bool ComManager::runFwUpdateSensor(u8 node, std::string imagePath)
{
    report(updateProgressCallback, "sensor", "open-file", 0, 0);
    const auto start = now();
    u32 length = 0;
    std::unique_ptr<u8[]> image;
    if (!readUploadImage(imagePath, length, image)) {
        return false;
    }
    const u32 checksum = uploadChecksum(image.get(), length);
    if (stoppedBeforeBootLoader()) {
        return false;
    }
    if (startBootloaderUpload(node) != 0) {
        return false;
    }
    report(updateProgressCallback, "sensor", "erase-fw", 0, length);
    u32 chunk = 0;
    if (openSensorFwUpdateSession(length, &chunk) != 0) {
        return false;
    }
    report(updateProgressCallback, "sensor", "send-fw", 0, length);
    ReportThrottle throttle;
    // The last chunk is cut to what remains: with length 100 and chunk 56 the calls cover 0 to 56
    // and 56 to 100. A length that is an exact multiple ends with a full chunk, and no empty one
    // follows.
    for (u32 offset = 0; offset < length; offset += chunk) {
        const int result = sendFwData(image.get(), offset, std::min(offset + chunk, length), length);
        if (result != 0) {
            ZAN_LOG_ERROR("Upload failed with code %?i", result);
            return false;
        }
        if (throttle.due()) {
            ZAN_LOG_INFO("Bytes uploaded: %?i%%", percent(offset, length));
            report(updateProgressCallback, "sensor", "send-fw", offset, length);
        }
    }
    report(updateProgressCallback, "sensor", "restart", length, length);
    const int closed = closeSensorFwUpdateSession(checksum);
    if (closed >= 0) {
        report(updateProgressCallback, "sensor", "restart", 1, 3);
        ZAN_LOG_INFO("Elapsed time: %?i s", elapsedSeconds(start));
        return true;
    }
    // After the close, the progress numbers are an outcome out of 3 and not byte counts: 1 for
    // success, 2 for a failed close, 3 when the new login failed.
    report(updateProgressCallback, "sensor", "restart", closed == -2 ? 3 : 2, 3);
    return false;
}

// The node is named in this command alone; the open, data and close requests carry none. The two
// seconds of waiting let the sensor reboot before the session is opened.
int ComManager::startBootloaderUpload(u32 node)
{
    ZAN_LOG_INFO("Sensor boot mode start");
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, ZAN_CMD_JUP_FWUPDATE_START, HeaderClass::NoMirroring);
    if (ok) {
        // The low byte goes out as it is: a node number, or the sensor mask of a packaged update.
        const ZANNodeVarValue start{static_cast<u8>(node & 0xFF), 0, 0};
        ZANPayload_packNodeVarValue(&request, &start);
        ok = exchange(request, reply, acceptResponse, bootArgs(5, 20, 100));
    }
    if (!ok) {
        ZAN_LOG_ERROR("Bootloader start command fail with code %?i", -1);
        return -1;
    }
    ZAN_LOG_INFO("Bootloader start command sent");
    ZAN_LOG_INFO("Waiting sensor reboot (2s)");
    waitMs(1000);
    waitMs(1000);
    return 0;
}

int ComManager::openSensorFwUpdateSession(u32 length, u32 *chunkSize)
{
    ZAN_LOG_INFO("Sensor open FW update session");
    ZANPacket reply{};
    if (!varValueExchange(ZAN_CMD_JUP_FWUPDATE_OPEN_SESSION, HeaderClass::NoMirroring, 0, length, acceptResponse,
                          bootArgs(5, 10, 200), reply)) {
        ZAN_LOG_ERROR("Session open command fail with code %?i", -1);
        return -1;
    }
    ZAN_LOG_INFO("FW update session opened");
    ZAN_LOG_INFO("Waiting sensor memory erase (15s)");
    // Chunks may follow only after this wait, as the open command sets off the memory erase and no
    // status is polled for its end.
    for (int i = 0; i < 15; ++i) {
        waitMs(1000);
    }
    const u32 capacity = payloadCapacity(HeaderClass::NoMirroring);
    // Rounds the room behind the three-byte block header down to a multiple of 7: a capacity of 60
    // leaves 57, which gives 56.
    if (chunkSize != nullptr) {
        *chunkSize = (capacity - kDataHeader) / kChunkUnit * kChunkUnit;
    }
    return 0;
}

int ComManager::sendFwData(const u8 *image, u32 offset, u32 end, u32)
{
    const u32 capacity = payloadCapacity(HeaderClass::NoMirroring);
    // A chunk never reaches past the packet or the upload buffer, whatever the caller asks.
    if (image == nullptr || end < offset || end - offset > capacity - kDataHeader || end > kUpdateBufferSize) {
        ZAN_LOG_ERROR("Upload failed with code %?i", -1);
        return -1;
    }
    // Only the first block of a file has number 0. After 255 the count goes on at 1, so a wrapped
    // number is not mistaken for a new start. The member keeps the count between calls, which is
    // why chunks must be sent in order.
    uploadBlockCounter = offset == 0 ? 0 : (uploadBlockCounter == 255 ? 1 : uploadBlockCounter + 1);
    const u32 n = end - offset;
    if (!uploadDataExchange(ZAN_CMD_JUP_FWUPDATE_DATA, uploadBlockCounter, image + offset, n)) {
        ZAN_LOG_ERROR("Upload failed with code %?i", -1);
        return -1;
    }
    return 0;
}

// Returns -2 when the new login fails and -1 when the close is refused, which the caller reports
// as different outcomes.
int ComManager::closeSensorFwUpdateSession(u32 checksum)
{
    waitMs(5000);
    ZAN_LOG_INFO("Sensor close FW update session");
    ZAN_LOG_INFO("File CRC: %X", checksum);
    // Without a password nobody logs in again: the close goes out as it is, and a controller that wants a login
    // refuses it.
    if (!comSessionState.sessionPassword.empty() && !keepAliveSession(nullptr)) {
        ZAN_LOG_ERROR("Reauthentication fail");
        return -2;
    }
    ZANPacket reply{};
    if (!varValueExchange(ZAN_CMD_JUP_FWUPDATE_CLOSE_SESSION, HeaderClass::NoMirroring, 0, checksum, acceptResponse,
                          bootArgs(5, 10, 200), reply)) {
        ZAN_LOG_ERROR("FW update session close fail with code %?i", -1);
        return -1;
    }
    ZAN_LOG_INFO("FW update session close ok");
    return 0;
}

} // namespace Corvane
