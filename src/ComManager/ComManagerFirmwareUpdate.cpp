// Firmware updates from image files: boot mode of the controller and of the sensors behind it, the controller
// and its sensors through their boot loaders, the sensor upload session and the fieldbus module.
#include "ComManager.h"

#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "InterruptRequest.h"
#include "Log.h"
#include "ZANCommandCodes.h"
#include "ZANControllerVariables.h"
#include "ZANPayload.h"
#include "UlvarFw.h"
#include "ZANUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

// A termination signal held during a firmware update stops it while the running image is still whole.
bool stoppedBeforeBootLoader()
{
    if (!InterruptRequest::pending()) {
        return false;
    }
    ZAN_LOG_WARNING("Stopped by a termination signal before the boot loader");
    return true;
}

// Once the reboot request has gone out the boot-mode entry runs to its final request, which lets the boot loader
// start the application it holds when no erase follows: a stop there leaves the controller's flash untouched.
bool stoppedBeforeErase()
{
    if (!InterruptRequest::pending()) {
        return false;
    }
    ZAN_LOG_WARNING("Stopped by a termination signal before the erase");
    return true;
}

constexpr u32 kBootMagic = 0xFEAABDBC;
constexpr u8 kBootVarStatus = 1;
constexpr u8 kBootVarReboot = 2;
constexpr u8 kBootVarFinal = 5;
constexpr u8 kBootVarRebootSensors = 8;
constexpr u8 kBootVarFinalSensors = 12;
constexpr u8 kApplicationRunning = 16;
constexpr int kBootPollTries = 3;
constexpr u8 kBootPollAttempts = 255;
constexpr u32 kRebootWaitMs = 2000;
// How long the boot-status reads after a reboot request may take together.
constexpr std::chrono::seconds kBootPollWait{30};

ExchangeArgs bootArgs(u32 attempts, u32 preSendMs, u32 preReadMs, u32 timeoutMs = 500)
{
    ExchangeArgs args;
    args.attempts = attempts;
    args.preSendMs = preSendMs;
    args.preReadMs = preReadMs;
    args.readTimeoutMs = timeoutMs;
    return args;
}

// Reads the controller image file and checks its header.
bool readControllerImage(const std::string &path, u32 &length, std::unique_ptr<u8[]> &image, UlvarFwHeader &header)
{
    if (!ComManager::readUpdateFile(path, &length, &image)) {
        ZAN_LOG_ERROR("Cannot Open Update File %s", path);
        return false;
    }
    if (!UlvarFw::validate(image.get(), length, header)) {
        ZAN_LOG_ERROR("Cannot Verify Update Info");
        return false;
    }
    return true;
}

} // namespace

bool ComManager::bootExchange(u8 command, u8 variable, u32 value, ResponseCheck check, const ExchangeArgs &args,
                              ZANPacket &reply, HeaderClass headerClass)
{
    ZANPacket request{};
    if (!beginRequest(request, command, headerClass)) {
        return false;
    }
    ZANPayload_putVarValue(request.payload, variable, value);
    return exchange(request, reply, check, args);
}

// A read that fails counts as a failed try: a status never read cannot say that boot mode was reached. The
// three reads share one deadline, so a controller that does not come back from its reboot ends the poll.
static bool pollBootMode(ComManager &manager, bool logOk)
{
    const auto deadline = manager.boundWaits(now() + kBootPollWait);
    for (int i = 0; i < kBootPollTries; ++i) {
        u32 status = 0;
        if (manager.getBootVariable(kBootVarStatus, 0, kBootPollAttempts, &status) && status != kApplicationRunning) {
            if (logOk) {
                ZAN_LOG_INFO("Boot mode set OK");
            }
            return true;
        }
        ZAN_LOG_ERROR("Cannot set boot mode");
        if (manager.timeLeftMs().value_or(0) == 0) {
            break;
        }
    }
    return false;
}

bool ComManager::enterBootMode()
{
    sendProgress("reboot-in-progress", 0, 0);
    ZANPacket reply{};
    bootExchange(ZAN_CMD_SET_BOOTLOADER, kBootVarReboot, kBootMagic, checkVarValueEcho, bootArgs(3, 10, 10), reply,
                 HeaderClass::TokenOnly);
    ZAN_LOG_INFO("Waiting controller reboot (2s)");
    waitMs(kRebootWaitMs);
    return pollBootMode(*this, true);
}

bool ComManager::enterBootModeSelect(u8 selector, bool reboot)
{
    sendProgress("reboot-in-progress", 0, 0);
    if (reboot) {
        ZANPacket reply{};
        bootExchange(ZAN_CMD_SET_BOOTLOADER, selector == 0 ? kBootVarReboot : kBootVarRebootSensors, kBootMagic,
                     checkVarValueEcho, bootArgs(3, 10, 10), reply, HeaderClass::TokenOnly);
        ZAN_LOG_INFO("Waiting controller reboot (2s)");
        waitMs(kRebootWaitMs);
        pollBootMode(*this, true);
    }
    ZANPacket reply{};
    if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, selector == 0 ? kBootVarFinal : kBootVarFinalSensors, kBootMagic,
                      checkVarValueEcho, bootArgs(3, 10, 10), reply, HeaderClass::TokenOnly)) {
        ZAN_LOG_ERROR("Cannot set boot mode");
        return false;
    }
    ZAN_LOG_INFO("Boot mode set OK");
    return true;
}

// ---- Image files ----

namespace {

constexpr u32 kFlashBase = 0x20000;
constexpr u32 kSectorSize = 0x20000;
constexpr u32 kFlashBlock = 32;
constexpr u8 kBootVarErase = 3;
constexpr u8 kBootVarProgram = 4;
constexpr u8 kBootVarSensorStatus = 7;
constexpr u8 kBootVarSensorErase = 9;
constexpr u8 kBootVarSensorAddress = 10;
constexpr u8 kBootVarSensorBlock = 11;
constexpr u8 kStatusErasing = 160;
constexpr u8 kStatusBoot = 0xA0;
constexpr u8 kStatusErased = 0xA1;
constexpr u8 kStatusSectorErased = 0xA2;
constexpr int kEraseAttempts = 3;
constexpr int kProgramAttempts = 3;
constexpr int kSlaveCycles = 6;
constexpr u32 kReconnectSeconds = 30;
constexpr u32 kRestartWaitMs = 6000;

void report(UpdateProgressCallback callback, const char *component, const char *phase, u32 done, u32 total)
{
    if (callback != nullptr) {
        callback(component, phase, static_cast<int>(done), static_cast<int>(total));
    }
}

int percent(u32 done, u32 total)
{
    return total == 0 ? 0 : static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
}

// The status byte of a boot-status reply must be there and answer the variable asked for.
bool statusReply(const ZANPacket *response, const ZANPacket *request)
{
    return response->length != ZAN_PACKET_LENGTH_UNSET && response->length >= 2 &&
           response->payload[0] == request->payload[0];
}

bool echoReply(const ZANPacket *response, const ZANPacket *request)
{
    return response->length != ZAN_PACKET_LENGTH_UNSET && response->length >= 5 &&
           checkVarValueEcho(response, request);
}

bool firstByteReply(const ZANPacket *response, const ZANPacket *request)
{
    return response->length != ZAN_PACKET_LENGTH_UNSET && response->length >= 1 &&
           checkFirstPayloadByte(response, request);
}

bool bootAtLeastA0(const ZANPacket *response, const ZANPacket *request)
{
    return statusReply(response, request) && response->payload[1] >= kStatusBoot;
}

bool bootAtLeastA1(const ZANPacket *response, const ZANPacket *request)
{
    return statusReply(response, request) && response->payload[1] >= kStatusErased;
}

bool bootAtLeastA2(const ZANPacket *response, const ZANPacket *request)
{
    return statusReply(response, request) && response->payload[1] >= kStatusSectorErased;
}

bool bootIs0x10(const ZANPacket *response, const ZANPacket *request)
{
    return statusReply(response, request) && response->payload[1] == kApplicationRunning;
}

// Reads a whole image file into a zero-filled upload buffer, so that the bytes a transfer sends past the
// image are zeros. Every update path refuses a file that does not fit the buffer before anything is sent.
bool readImage(const std::string &path, const char *openingFormat, u32 *length, std::unique_ptr<u8[]> *data)
{
    ZAN_LOG_INFO(openingFormat, path);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ZAN_LOG_ERROR("Cannot Open File %s", path);
        return false;
    }
    ZAN_LOG_INFO("File %s Opened", path);
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    file.seekg(0, std::ios::beg);
    if (end < 0) {
        ZAN_LOG_ERROR("Cannot get file length");
        return false;
    }
    if (end >= static_cast<std::streamoff>(ComManager::kUpdateBufferSize)) {
        ZAN_LOG_ERROR("Update file too big: %d", static_cast<int>(std::min<std::streamoff>(end, 0x7FFFFFFF)));
        return false;
    }
    auto buffer = std::make_unique<u8[]>(ComManager::kUpdateBufferSize); // value-initialised: zeros
    if (end > 0 && !file.read(reinterpret_cast<char *>(buffer.get()), end)) {
        ZAN_LOG_ERROR("Cannot Open File %s", path);
        return false;
    }
    *length = static_cast<u32>(end);
    *data = std::move(buffer);
    return true;
}

// A sensor or fieldbus-module image, sent as it is: it only has to have bytes.
bool readUploadImage(const std::string &path, u32 &length, std::unique_ptr<u8[]> &image)
{
    if (!readImage(path, "Opening sensor file: %s", &length, &image)) {
        return false;
    }
    if (length == 0) {
        ZAN_LOG_INFO("Operation failed: File Len is zero");
        return false;
    }
    ZAN_LOG_INFO("File Len %u", length);
    return true;
}

} // namespace

bool ComManager::readUpdateFile(std::string path, u32 *length, std::unique_ptr<u8[]> *data)
{
    if (length == nullptr || data == nullptr) {
        return false;
    }
    u32 size = 0;
    std::unique_ptr<u8[]> buffer;
    if (!readImage(path, "Opening update file: %s", &size, &buffer)) {
        return false;
    }
    if (size == 0) {
        ZAN_LOG_ERROR("Cannot get file length");
        return false;
    }
    *length = size;
    *data = std::move(buffer);
    return true;
}

// ---- Controller ----

bool ComManager::stashSystemConfiguration()
{
    if (comSessionState.bootMode) {
        ZAN_LOG_INFO("Cannot stash System Configuration Before FW Upgrade because the control unit is in boot state");
        stashedSystemConfigurationFlag = false;
        return true;
    }
    if (comSessionState.paramVers > 32) {
        ZAN_LOG_INFO("Stash of the system Configuration not needed");
        stashedSystemConfigurationFlag = false;
        return true;
    }
    ZAN_LOG_INFO("Need to stash System Configuration Before FW Upgrade");
    bool ok = getSystemConfiguration(stashedSystemConfiguration, 0);
    for (u8 id = 1; id <= stashedNonSafeStrings.size(); ++id) {
        if (id > 1 && !ok) {
            break;
        }
        auto &slot = stashedNonSafeStrings[id - 1];
        slot.fill('\0');
        ok = getNonSafeString(id, slot.data()) && ok;
    }
    stashedHttpOrBulkUsb = comSessionState.httpOrBulkUsb;
    stashedSystemConfigurationFlag = true;
    return ok;
}

void ComManager::logParamVersAfterUpgrade()
{
    ZAN_LOG_INFO("New param_vers after upgrade: %?i, stashedSystemConfigurationFlag: %b", comSessionState.paramVers,
                 stashedSystemConfigurationFlag);
}

bool ComManager::runFwUpdateController(std::string imagePath)
{
    if (!stashSystemConfiguration()) {
        return false;
    }
    report(updateProgressCallback, "ctrl", "open-file", 0, 0);
    u32 length = 0;
    std::unique_ptr<u8[]> image;
    UlvarFwHeader header;
    if (!readControllerImage(imagePath, length, image, header)) {
        return false;
    }
    const u32 total = UlvarFw::transferTotal(header.appLength);
    // Up to the boot loader the running image stays; once its flash is erased the transfer must end.
    if (stoppedBeforeBootLoader()) {
        return false;
    }
    report(updateProgressCallback, "ctrl", "set-boot", 0, total);
    u32 blockSize = 0;
    if (startBootloaderController(&blockSize) != 0) {
        return false;
    }
    if (stoppedBeforeErase()) {
        return false;
    }
    report(updateProgressCallback, "ctrl", "erase-fw", 0, total);
    report(updateProgressCallback, "ctrl", "send-fw", 0, total);
    ReportThrottle throttle;
    for (u32 offset = 0; offset < total; offset += blockSize) {
        if (sendFlashController(image.get(), offset, offset + blockSize, total) != 0) {
            return false;
        }
        if (throttle.due()) {
            ZAN_LOG_INFO("File update progress: %?i%%", percent(offset, total));
            report(updateProgressCallback, "ctrl", "send-fw", offset, total);
            waitMs(50);
        }
    }
    ZAN_LOG_INFO("Program Flash Completed");
    report(updateProgressCallback, "ctrl", "restart", total, total);
    return terminateUpdateController() == 0;
}

int ComManager::startBootloaderController(u32 *blockSize)
{
    ZANPacket reply{};
    if (!bootExchange(ZAN_CMD_GET_BOOT, kBootVarStatus, 0, statusReply, bootArgs(3, 10, 10, 1500), reply,
                      HeaderClass::TokenOnly)) {
        ZAN_LOG_WARNING("Boot status get NOT ok");
        return -1;
    }
    ZAN_LOG_INFO("Boot Status is %?i", static_cast<int>(reply.payload[1]));
    if (stoppedBeforeBootLoader()) {
        return -2;
    }
    if (!enterBootModeSelect(0, true)) {
        return -2;
    }
    comSessionState.bootMode = true;
    if (blockSize != nullptr) {
        *blockSize = kFlashBlock;
    }
    return 0;
}

int ComManager::sendFlashController(const u8 *image, u32 offset, u32, u32)
{
    if (image == nullptr || offset > kUpdateBufferSize - kFlashBlock) {
        return -2;
    }
    ZANPacket reply{};
    if (offset == 0) {
        rememberedBootStatus = kStatusErasing;
        if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, kBootVarErase, 0, echoReply, bootArgs(3, 20, 10), reply,
                          HeaderClass::TokenOnly)) {
            ZAN_LOG_WARNING("Cannot erase Flash");
            return -3;
        }
        ZAN_LOG_INFO("Erase Flash OK");
        waitMs(500);
    }
    const u32 address = kFlashBase + offset;
    if (address % kSectorSize == 0) {
        rememberedBootStatus = kStatusErasing;
        for (int attempt = 0; attempt < kEraseAttempts; ++attempt) {
            ZAN_LOG_INFO("Erasing Flash Sector %?i", address);
            waitMs(10);
            if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, kBootVarErase, address, echoReply, bootArgs(3, 10, 10), reply,
                              HeaderClass::TokenOnly)) {
                ZAN_LOG_WARNING("Flash Sector 0x%08X erase NOT ok", address);
                continue;
            }
            ZAN_LOG_TRACE("Flash Sector 0x%08X erased", address);
            waitMs(200);
            waitMs(10);
            if (!bootExchange(ZAN_CMD_GET_BOOT, kBootVarStatus, 0, bootAtLeastA2, bootArgs(3, 10, 10), reply,
                              HeaderClass::TokenOnly)) {
                ZAN_LOG_WARNING("Flash Sector 0x%08X erase NOT confirmed", address);
                continue;
            }
            rememberedBootStatus = reply.payload[1];
            ZAN_LOG_TRACE("Flash Sector 0x%08X erase confirmed", address);
            break;
        }
        if (rememberedBootStatus < kStatusSectorErased) {
            ZAN_LOG_ERROR("Max retries limit reached for: Erasing Flash Sector 0x%08X", address);
            return -1;
        }
    }
    for (int attempt = 0; attempt < kProgramAttempts; ++attempt) {
        ZAN_LOG_DEBUG("Writing Flash Sector 0x%08X", address);
        ZANPacket request{};
        bool ok = beginRequest(request, ZAN_CMD_SET_BOOTLOADER, HeaderClass::TokenOnly);
        if (ok) {
            ZANPayload_packFlashWrite(request.payload, kBootVarProgram, address, image + offset);
            ok = exchange(request, reply, echoReply, bootArgs(3, 3, 3));
        }
        if (ok) {
            ZAN_LOG_TRACE("App Progr ok");
            ZAN_LOG_TRACE("Program Flash Address 0x%08X", address);
            return 0;
        }
        ZAN_LOG_WARNING("Programming Flash Address 0x%08X NOT ok", address);
        waitMs(1000);
        waitMs(10);
    }
    ZAN_LOG_ERROR("Max retries limit reached for: Writing Flash Sector 0x%08X", address);
    return -2;
}

int ComManager::terminateUpdateController()
{
    ZAN_LOG_INFO("Restarting the controller");
    ZANPacket reply{};
    if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, kBootVarFinal, kBootMagic, echoReply, bootArgs(3, 10, 10), reply,
                      HeaderClass::TokenOnly)) {
        ZAN_LOG_ERROR("Cannot request the controller restart");
        return -1;
    }
    const auto restartAt = now();
    const long long left = kRestartWaitMs - elapsedMs(restartAt);
    waitMs(left > 0 ? static_cast<u32>(left) : 0);
    // A controller that answers only from its boot loader after the restart did not take the new firmware.
    if (!checkReconnection(kReconnectSeconds, true) || comSessionState.bootMode || comSessionState.paramVers == 0) {
        ZAN_LOG_ERROR("Cannot find controller after restart");
        return -2;
    }
    ZAN_LOG_INFO("Netx reset");
    resetNext(0);
    waitMs(500);
    logParamVersAfterUpgrade();
    return 0;
}

// ---- Sensors through the controller ----

void ComManager::pollSlaveStatus(u32 mask, std::array<u8, 8> &table, ResponseCheck check, const ExchangeArgs &args,
                                 u32 waitBeforeMs, bool skipDone, u8 doneValue, HeaderClass headerClass)
{
    for (u32 i = 0; i < table.size(); ++i) {
        if (((mask >> i) & 1u) == 0 || (skipDone && table[i] == doneValue)) {
            continue;
        }
        waitMs(waitBeforeMs);
        ZANPacket reply{};
        if (!bootExchange(ZAN_CMD_GET_BOOT, kBootVarSensorStatus, i, check, args, reply, headerClass)) {
            ZAN_LOG_ERROR("Cannot read boot Status of Slave %?i", i);
            return;
        }
        table[i] = reply.payload[1];
        ZAN_LOG_INFO("Var get ok");
        ZAN_LOG_INFO("Boot Status of Slave %?i is %?i", i, static_cast<int>(table[i]));
    }
}

namespace {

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

bool ComManager::runFwUpdateControllerSlaves(u32 sensorMask, std::string imagePath)
{
    u32 length = 0;
    std::unique_ptr<u8[]> image;
    UlvarFwHeader header;
    if (!readControllerImage(imagePath, length, image, header)) {
        return false;
    }
    const u32 total = UlvarFw::transferTotal(header.appLength);
    u32 sensors = 0;
    if (!getVariable(CORVANE_IDX_PARAM_NUM_SENSORS, CORVANE_IDX_PARAM_NUM_SENSORS, &sensors)) {
        ZAN_LOG_ERROR("Cannot set boot Status of Slaves");
        return false;
    }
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

int ComManager::startBootloaderSlaves(u32 sensorMask, u32 *blockSize)
{
    std::array<u8, 8> table = statusTable(sensorMask, kStatusBoot);
    for (int cycle = 0; cycle < kSlaveCycles; ++cycle) {
        ZANPacket reply{};
        if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, kBootVarRebootSensors, sensorMask, firstByteReply, bootArgs(5, 20, 100),
                          reply, HeaderClass::TokenOnly)) {
            ZAN_LOG_ERROR("Cannot set boot Status of Slaves");
            return -1;
        }
        ZAN_LOG_INFO("Var set ok");
        ZAN_LOG_INFO("ULVAR forced in bootloader");
        waitMs(2000);
        pollSlaveStatus(sensorMask, table, bootAtLeastA0, bootArgs(5, 10, 200), 0, false, 0, HeaderClass::TokenOnly);
        if (allAtLeast(table, kStatusBoot)) {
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

int ComManager::sendFlashSlaves(const u8 *image, u32 offset, u32, u32)
{
    if (image == nullptr || offset > kUpdateBufferSize - kFlashBlock) {
        return -1;
    }
    const u32 address = kFlashBase + offset;
    const u32 mask = slavesSensorMask;
    ZANPacket reply{};
    // The erases repeat while a sensor has not confirmed; like the other sensor steps they give up after six
    // cycles rather than wait for ever on a sensor that never confirms.
    const auto erase = [&](u32 value, u8 confirmed, ResponseCheck check, u32 preReadMs, u32 pollWaitMs) -> int {
        std::array<u8, 8> table = statusTable(mask, confirmed);
        for (int cycle = 0; cycle < kSlaveCycles; ++cycle) {
            waitMs(10);
            if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, kBootVarSensorErase, value, echoReply, bootArgs(5, 10, preReadMs),
                              reply, HeaderClass::TokenOnly)) {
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
    if (offset == 0) {
        const int result = erase(0, kStatusErased, bootAtLeastA1, 100, 0);
        if (result != 0) {
            return result;
        }
        waitMs(100);
    }
    if (address % kSectorSize == 0) {
        const int result = erase(address, kStatusSectorErased, bootAtLeastA2, 10, 10);
        if (result != 0) {
            return result;
        }
    }
    if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, kBootVarSensorAddress, address, echoReply, bootArgs(5, 3, 3), reply,
                      HeaderClass::TokenOnly)) {
        ZAN_LOG_ERROR("Cannot set boot var");
        return -1;
    }
    ZAN_LOG_INFO("Var set ok");
    ZANPacket request{};
    bool ok = beginRequest(request, ZAN_CMD_SET_BOOTLOADER, HeaderClass::TokenOnly);
    if (ok) {
        ZANPayload_packVarBlock(request.payload, kBootVarSensorBlock, image + offset);
        ok = exchange(request, reply, firstByteReply, bootArgs(5, 3, 3));
    }
    if (!ok) {
        ZAN_LOG_ERROR("Cannot program Slaves at address 0x%08X", address);
        return -1;
    }
    ZAN_LOG_TRACE("Slaves programmed at address 0x%08X", address);
    return 0;
}

int ComManager::terminateUpdateSlaves()
{
    const u32 mask = slavesSensorMask;
    std::array<u8, 8> table = statusTable(mask, kApplicationRunning);
    for (int cycle = 0; cycle < kSlaveCycles; ++cycle) {
        ZANPacket reply{};
        if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, kBootVarFinalSensors, mask, echoReply, bootArgs(5, 10, 10), reply,
                          HeaderClass::TokenOnly)) {
            ZAN_LOG_ERROR("Cannot restart Slaves");
            return -1;
        }
        ZAN_LOG_INFO("Var set ok");
        ZAN_LOG_INFO("ULVAR is reset");
        waitMs(6000);
        ZAN_LOG_INFO("Waiting for restart...");
        pollSlaveStatus(mask, table, bootIs0x10, bootArgs(5, 20, 100), 0, true, kApplicationRunning,
                        HeaderClass::NoFlags);
        if (std::all_of(table.begin(), table.end(), [](u8 s) { return s == kApplicationRunning; })) {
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
constexpr u32 kDataHeader = 3;

// Signed-byte sum of the whole file.
u32 uploadChecksum(const u8 *data, u32 length)
{
    u32 sum = 0;
    for (u32 i = 0; i < length; ++i) {
        sum += static_cast<u32>(static_cast<std::int32_t>(static_cast<std::int8_t>(data[i])));
    }
    return sum;
}

u32 elapsedSeconds(std::chrono::steady_clock::time_point start)
{
    return static_cast<u32>(elapsedMs(start) / 1000);
}

} // namespace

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
    report(updateProgressCallback, "sensor", "restart", closed == -2 ? 3 : 2, 3);
    return false;
}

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
    for (int i = 0; i < 15; ++i) {
        waitMs(1000);
    }
    const u32 capacity = payloadCapacity(HeaderClass::NoMirroring);
    if (chunkSize != nullptr) {
        *chunkSize = (capacity - kDataHeader) / kChunkUnit * kChunkUnit;
    }
    return 0;
}

bool ComManager::uploadDataExchange(u8 command, u8 counter, const u8 *data, u32 length)
{
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, command, HeaderClass::NoMirroring)) {
        return false;
    }
    request.payload[0] = counter;
    ZANUtils_writeU16BE(static_cast<u16>(length), request.payload + 1);
    std::memcpy(request.payload + kDataHeader, data, length);
    request.length = static_cast<u16>(length + kDataHeader);
    return exchange(request, reply, acceptResponse, bootArgs(5, 1, 5));
}

int ComManager::sendFwData(const u8 *image, u32 offset, u32 end, u32)
{
    const u32 capacity = payloadCapacity(HeaderClass::NoMirroring);
    // A chunk never reaches past the packet or the upload buffer, whatever the caller asks.
    if (image == nullptr || end < offset || end - offset > capacity - kDataHeader || end > kUpdateBufferSize) {
        ZAN_LOG_ERROR("Upload failed with code %?i", -1);
        return -1;
    }
    uploadBlockCounter = offset == 0 ? 0 : (uploadBlockCounter == 255 ? 1 : uploadBlockCounter + 1);
    const u32 n = end - offset;
    if (!uploadDataExchange(ZAN_CMD_JUP_FWUPDATE_DATA, uploadBlockCounter, image + offset, n)) {
        ZAN_LOG_ERROR("Upload failed with code %?i", -1);
        return -1;
    }
    return 0;
}

int ComManager::closeSensorFwUpdateSession(u32 checksum)
{
    waitMs(5000);
    ZAN_LOG_INFO("Sensor close FW update session");
    ZAN_LOG_INFO("File CRC: %X", checksum);
    if (!keepAliveSession(nullptr)) {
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

// ---- Fieldbus module ----

namespace {

constexpr u32 kNetxNameSize = 20;
constexpr u32 kCp2130NetxBlock = 45;

std::string lastComponent(const std::string &path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
    ZAN_LOG_INFO("NetX open FW update session");
    {
        ZANPacket request{};
        ZANPacket reply{};
        if (beginRequest(request, ZAN_CMD_NETX_FWUPDATE_OPEN_SESSION, HeaderClass::NoMirroring) &&
            exchange(request, reply, acceptResponse, sessionArgs)) {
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

    ZAN_LOG_INFO("NetX start FW update session");
    bool unitCarried = false;
    u32 blockUnit = 0;
    {
        ZANPacket request{};
        ZANPacket reply{};
        const std::string name = lastComponent(firmwarePath).substr(0, kNetxNameSize);
        bool ok = beginRequest(request, ZAN_CMD_NETX_FWUPDATE_START_SESSION, HeaderClass::NoMirroring);
        if (ok) {
            request.payload[0] = 0;
            ZANUtils_writeU32BE(length, request.payload + 1);
            std::memcpy(request.payload + 5, name.data(), name.size());
            ZAN_LOG_INFO("File Name %s", name);
            ok = exchange(request, reply, acceptResponse, sessionArgs);
        }
        if (!ok) {
            ZAN_LOG_INFO("Session open command fail");
            return false;
        }
        if (reply.length != ZAN_PACKET_LENGTH_UNSET && reply.length >= 5) {
            ZANVarValue unit{};
            ZANPayload_unpackVarValue(&reply, &unit);
            blockUnit = unit.value;
            unitCarried = true;
        }
    }
    const u32 room = payloadCapacity(HeaderClass::NoMirroring) - kDataHeader;
    // The CP2130 link always moves 45-byte blocks, whatever the module asks for.
    u32 blockSize = std::min(kCp2130NetxBlock, room);
    if (comSessionState.httpOrBulkUsb) {
        // A missing unit, a unit of 0 or one larger than a packet's room leaves no block size that could end
        // the file. The module was reset and its session started, so it is closed and reset all the same.
        if (!unitCarried || blockUnit == 0 || blockUnit > room) {
            ZAN_LOG_ERROR("Block unit %?i refused", blockUnit);
            finishNetxUpdate(0, sessionArgs);
            report(updateProgressCallback, "sensor", "restart", length, length);
            ZAN_LOG_INFO("Elapsed time: %?i s", elapsedSeconds(start));
            return false;
        }
        blockSize = room / blockUnit * blockUnit;
    }
    ZAN_LOG_INFO("FW update session started");
    report(updateProgressCallback, "sensor", "send-fw", 0, length);

    ZAN_LOG_INFO("NetX load FW data");
    // The blocks go with their own delays: fast timing would replace them.
    const bool fastTiming = capabilityFlags.fastTiming;
    capabilityFlags.fastTiming = false;
    keepAliveSession(nullptr);
    u32 checksum = 0;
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
        if (!uploadDataExchange(ZAN_CMD_NETX_FWUPDATE_DATA, counter, file.get() + position, n)) {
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
    capabilityFlags.fastTiming = fastTiming;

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
