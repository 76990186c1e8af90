// Firmware update of the controller through its boot loader: the configuration stash, the boot-loader start,
// the flash and the restart.
#include "ComManager.h"

#include "ComManagerFirmwareUpdateInternal.h"

#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "InterruptRequest.h"
#include "Log.h"
#include "ZANCommandCodes.h"
#include "ZANControllerVariables.h"
#include "ZANParameterRevisions.h"
#include "ZANPayload.h"

#include <memory>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

// Replaces the controller's firmware in one fixed sequence: stash the configuration if needed,
// load the image, enter the boot loader, send block after block, then restart and reconnect. Each
// step must succeed before the next begins. Stop requests are honoured up to the first erase;
// after that the loop no longer looks for them, because the old firmware is gone. The session
// state tells the steps whether the controller is in its boot loader, and rememberedBootStatus
// carries the result of the latest sector erase.
constexpr u8 kStatusErasing = 160;
constexpr int kEraseAttempts = 3;
constexpr int kProgramAttempts = 3;
constexpr u32 kReconnectSeconds = 30;
constexpr u32 kRestartWaitMs = 6000;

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

} // namespace

// True means the update may go on, also when no stash was needed, so the flag and not the result
// tells whether a stash exists. A controller in its boot loader, or one with a parameter revision
// that keeps its configuration, is skipped.
bool ComManager::stashSystemConfiguration()
{
    if (comSessionState.bootMode) {
        ZAN_LOG_INFO("Cannot stash System Configuration Before FW Upgrade because the control unit is in boot state");
        stashedSystemConfigurationFlag = false;
        return true;
    }
    if (comSessionState.paramVers >= kKeepsConfigurationOverUpdateRevision) {
        ZAN_LOG_INFO("Stash of the system Configuration not needed");
        stashedSystemConfigurationFlag = false;
        return true;
    }
    ZAN_LOG_INFO("Need to stash System Configuration Before FW Upgrade");
    bool ok = getSystemConfiguration(stashedSystemConfiguration, 0);
    // String ids start at 1 while the slots start at 0, so id 1 fills slot 0.
    for (u8 id = 1; id <= stashedNonSafeStrings.size(); ++id) {
        // The first string is read even if the system configuration failed; later ones are skipped
        // after any failure.
        if (id > 1 && !ok) {
            break;
        }
        auto &slot = stashedNonSafeStrings[id - 1];
        slot.fill('\0');
        // The read stands before ok so that it runs even when ok is already false, and the &&
        // keeps the earlier failure.
        ok = getNonSafeString(id, slot.data()) && ok;
    }
    stashedHttpOrBulkUsb = comSessionState.httpOrBulkUsb;
    // Set even when a read failed; the false result then stops runFwUpdateController before
    // anything is sent to the flash.
    stashedSystemConfigurationFlag = true;
    return ok;
}

void ComManager::logParamVersAfterUpgrade()
{
    ZAN_LOG_INFO("New param_vers after upgrade: %?i, stashedSystemConfigurationFlag: %b", comSessionState.paramVers,
                 stashedSystemConfigurationFlag);
}

// The image is read and validated before the boot loader is touched, so a bad file leaves the
// controller running as it was.
bool ComManager::runFwUpdateController(std::string imagePath)
{
    if (!stashSystemConfiguration()) {
        return false;
    }
    report(updateProgressCallback, "ctrl", "open-file", 0, 0);
    std::unique_ptr<u8[]> image;
    u32 total = 0;
    if (!readControllerImage(imagePath, image, total)) {
        return false;
    }
    // Up to the boot loader the running image stays; once its flash is erased the transfer must end.
    if (stoppedBeforeBootLoader()) {
        return false;
    }
    report(updateProgressCallback, "ctrl", "set-boot", 0, total);
    u32 blockSize = 0;
    if (startBootloaderController(&blockSize) != 0) {
        return false;
    }
    // A second check, since a stop may arrive during the reboot wait; this is the last point at
    // which the flash is still intact.
    if (stoppedBeforeErase()) {
        return false;
    }
    // Both phases are reported together because erasing is not a separate pass:
    // sendFlashController erases as it reaches each sector.
    report(updateProgressCallback, "ctrl", "erase-fw", 0, total);
    report(updateProgressCallback, "ctrl", "send-fw", 0, total);
    ReportThrottle throttle;
    // The last block may run past total. With a block of 256 and a total of 1000, the offsets are
    // 0, 256, 512 and 768, and the last block reaches 1024; the buffer behind the file's data
    // holds zeros.
    for (u32 offset = 0; offset < total; offset += blockSize) {
        if (sendFlashController(image.get(), offset, offset + blockSize, total) != 0) {
            return false;
        }
        if (throttle.due()) {
            ZAN_LOG_INFO("File update progress: %?i%%", percent(offset, total));
            // Reports the start of the block just sent, so this loop stays below the total; the
            // restart report gives the full amount.
            report(updateProgressCallback, "ctrl", "send-fw", offset, total);
            waitMs(50);
        }
    }
    ZAN_LOG_INFO("Program Flash Completed");
    report(updateProgressCallback, "ctrl", "restart", total, total);
    return terminateUpdateController() == 0;
}

// Reads the boot status first to prove that the controller answers, giving -1 if it does not.
// Returns -2 when a stop is pending or the boot loader is not entered.
int ComManager::startBootloaderController(u32 *blockSize)
{
    ZANPacket reply{};
    if (!bootExchange(ZAN_CMD_GET_BOOT, CORVANE_IDX_BOOT_STATUS, 0, statusReply, bootArgs(3, 10, 10, 1500), reply,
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
    // Set only after the boot loader has accepted the final request; terminateUpdateController
    // later tests this flag to tell an application from a boot loader.
    comSessionState.bootMode = true;
    if (blockSize != nullptr) {
        *blockSize = kFlashBlock;
    }
    return 0;
}

// Programs one block, and erases first where needed. Blocks must come in ascending order from
// offset 0, because offset 0 triggers the initial erase and each sector is erased when its first
// block arrives.
int ComManager::sendFlashController(const u8 *image, u32 offset, u32, u32)
{
    // Keeps a whole block behind offset inside the update buffer. Subtracting from the buffer size
    // avoids the wrap that adding to a large offset could cause.
    if (image == nullptr || offset > kUpdateBufferSize - kFlashBlock) {
        return -2;
    }
    ZANPacket reply{};
    // The first block sends an erase with value 0 before any sector address, then waits 500 ms; if
    // it is not echoed, nothing is programmed.
    if (offset == 0) {
        rememberedBootStatus = kStatusErasing;
        if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, CORVANE_IDX_BOOT_ERASE, 0, echoReply, bootArgs(3, 20, 10), reply,
                          HeaderClass::TokenOnly)) {
            ZAN_LOG_WARNING("Cannot erase Flash");
            return -3;
        }
        ZAN_LOG_INFO("Erase Flash OK");
        waitMs(500);
    }
    const u32 address = kFlashBase + offset;
    // True only for the first block of a sector. Erasing at a later block would wipe the blocks
    // already programmed there.
    if (address % kSectorSize == 0) {
        // Reset before each sector, so that a confirmation left from the previous sector cannot
        // pass the check after the loop.
        rememberedBootStatus = kStatusErasing;
        for (int attempt = 0; attempt < kEraseAttempts; ++attempt) {
            ZAN_LOG_INFO("Erasing Flash Sector %?i", address);
            waitMs(10);
            if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, CORVANE_IDX_BOOT_ERASE, address, echoReply, bootArgs(3, 10, 10),
                              reply, HeaderClass::TokenOnly)) {
                ZAN_LOG_WARNING("Flash Sector 0x%08X erase NOT ok", address);
                continue;
            }
            ZAN_LOG_TRACE("Flash Sector 0x%08X erased", address);
            waitMs(200);
            waitMs(10);
            // The echo shows only that the erase request arrived; the status read after the wait
            // confirms the erase. If either fails, the whole erase is tried again.
            if (!bootExchange(ZAN_CMD_GET_BOOT, CORVANE_IDX_BOOT_STATUS, 0, bootAtLeastA2, bootArgs(3, 10, 10), reply,
                              HeaderClass::TokenOnly)) {
                ZAN_LOG_WARNING("Flash Sector 0x%08X erase NOT confirmed", address);
                continue;
            }
            rememberedBootStatus = reply.payload[1];
            ZAN_LOG_TRACE("Flash Sector 0x%08X erase confirmed", address);
            break;
        }
        // Still below the threshold only when no try was confirmed, so this replaces a separate
        // success flag.
        if (rememberedBootStatus < kStatusSectorErased) {
            ZAN_LOG_ERROR("Max retries limit reached for: Erasing Flash Sector 0x%08X", address);
            return -1;
        }
    }
    // Up to three rounds, each with three attempts of its own in the exchange, and about a second
    // of pause after a failed round.
    for (int attempt = 0; attempt < kProgramAttempts; ++attempt) {
        ZAN_LOG_DEBUG("Writing Flash Sector 0x%08X", address);
        ZANPacket request{};
        bool ok = beginRequest(request, ZAN_CMD_SET_BOOTLOADER, HeaderClass::TokenOnly);
        if (ok) {
            ZANPayload_packFlashWrite(request.payload, CORVANE_IDX_BOOT_PROGRAM, address, image + offset);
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

// Success needs an echoed restart request, a reconnection and a controller that runs its
// application. The reconnection has to come first in that test, as the session fields read after
// it must describe the restarted controller.
int ComManager::terminateUpdateController()
{
    ZAN_LOG_INFO("Restarting the controller");
    ZANPacket reply{};
    if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, CORVANE_IDX_BOOT_FINAL, kBootRequestMagic, echoReply, bootArgs(3, 10, 10),
                      reply, HeaderClass::TokenOnly)) {
        ZAN_LOG_ERROR("Cannot request the controller restart");
        return -1;
    }
    const auto restartAt = now();
    const long long left = kRestartWaitMs - elapsedMs(restartAt);
    // Limited to zero because a negative remainder cast to an unsigned value would become a very
    // long wait.
    waitMs(left > 0 ? static_cast<u32>(left) : 0);
    // A controller that answers only from its boot loader after the restart did not take the new firmware.
    if (!checkReconnection(kReconnectSeconds, true) || comSessionState.bootMode ||
        comSessionState.paramVers == kBootLoaderRevision) {
        ZAN_LOG_ERROR("Cannot find controller after restart");
        return -2;
    }
    ZAN_LOG_INFO("Netx reset");
    resetNext(0);
    waitMs(500);
    logParamVersAfterUpgrade();
    return 0;
}

} // namespace Corvane
