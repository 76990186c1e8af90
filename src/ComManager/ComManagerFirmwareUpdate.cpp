// Firmware updates, what the controller, sensor and fieldbus-module updates share: the boot-loader exchange and
// the boot-mode entry, the image files, the upload block, the stop check and the reply checks.
#include "ComManager.h"

#include "ComManagerFirmwareUpdateInternal.h"

#include "ComManagerInternal.h"
#include "InterruptRequest.h"
#include "Log.h"
#include "ZANCommandCodes.h"
#include "ZANControllerVariables.h"
#include "ZANPayload.h"
#include "UlvarFw.h"
#include "ZANUtils.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

// Loads update images into memory, brings the controller into its boot loader and carries single
// requests to it. Both file readers rest on readImage, which gives a zero-filled buffer of fixed
// size; the controller's image is also validated before use. Boot-mode entry sends a reboot
// request, waits and then polls the boot status. The reply checks are passed to bootExchange,
// which hands them to the exchange to decide whether a reply counts as an answer.
constexpr int kBootPollTries = 3;
constexpr u8 kBootPollAttempts = 255;
constexpr u32 kRebootWaitMs = 2000;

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
    // On failure tellg gives -1, which the check below catches before the value is used as a size.
    const std::streamoff end = file.tellg();
    file.seekg(0, std::ios::beg);
    if (end < 0) {
        ZAN_LOG_ERROR("Cannot get file length");
        return false;
    }
    // A file of exactly the buffer size is refused too, so at least one zero byte follows any
    // image.
    if (end >= static_cast<std::streamoff>(ComManager::kUpdateBufferSize)) {
        ZAN_LOG_ERROR("Update file too big: %d", static_cast<int>(std::min<std::streamoff>(end, 0x7FFFFFFF)));
        return false;
    }
    auto buffer = std::make_unique<u8[]>(ComManager::kUpdateBufferSize); // value-initialised: zeros
    // An empty file skips the read and succeeds with length 0; both callers refuse that
    // themselves, each with its own message.
    if (end > 0 && !file.read(reinterpret_cast<char *>(buffer.get()), end)) {
        ZAN_LOG_ERROR("Cannot Open File %s", path);
        return false;
    }
    *length = static_cast<u32>(end);
    *data = std::move(buffer);
    return true;
}

} // namespace

namespace ComManagerDetail {

// Lets a caller give up while the running firmware is still in place; true means a stop is pending
// and the caller should return.
bool stoppedBeforeBootLoader()
{
    if (!InterruptRequest::pending()) {
        return false;
    }
    ZAN_LOG_WARNING("Stopped by a termination signal before the boot loader");
    return true;
}

ExchangeArgs bootArgs(u32 attempts, u32 preSendMs, u32 preReadMs, u32 timeoutMs)
{
    ExchangeArgs args;
    args.attempts = attempts;
    args.preSendMs = preSendMs;
    args.preReadMs = preReadMs;
    args.readTimeoutMs = timeoutMs;
    return args;
}

// The total to transfer comes from the length in the image's validated header, not from the file
// size. It is set only when validation succeeds, though the image buffer may already be filled by
// then.
bool readControllerImage(const std::string &path, std::unique_ptr<u8[]> &image, u32 &total)
{
    u32 length = 0;
    if (!ComManager::readUpdateFile(path, &length, &image)) {
        ZAN_LOG_ERROR("Cannot Open Update File %s", path);
        return false;
    }
    UlvarFwHeader header;
    if (!UlvarFw::validate(image.get(), length, header)) {
        ZAN_LOG_ERROR("Cannot Verify Update Info");
        return false;
    }
    total = UlvarFw::transferTotal(header.appLength);
    return true;
}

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

// A null callback is allowed and makes the report a no-op, so update paths need not check for one.
void report(UpdateProgressCallback callback, const char *component, const char *phase, u32 done, u32 total)
{
    if (callback != nullptr) {
        callback(component, phase, static_cast<int>(done), static_cast<int>(total));
    }
}

int percent(u32 done, u32 total)
{
    // Computed in floating point because done * 100 would overflow 32 bits above about 42.9
    // million. The result is cut, not rounded: 1000 of 3000 gives 33. A total of 0 gives 0 instead
    // of a division by zero.
    return total == 0 ? 0 : static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
}

u32 elapsedSeconds(std::chrono::steady_clock::time_point start)
{
    // Whole seconds, cut down: 1999 ms counts as 1.
    return static_cast<u32>(elapsedMs(start) / 1000);
}

bool statusReply(const ZANPacket *response, const ZANPacket *request)
{
    // Needs two bytes, the variable repeated from the request and the status after it, so callers
    // may read payload[1] once this check has passed.
    return response->length != ZAN_PACKET_LENGTH_UNSET && response->length >= 2 &&
           response->payload[0] == request->payload[0];
}

bool echoReply(const ZANPacket *response, const ZANPacket *request)
{
    // Five bytes hold the variable and its 32-bit value. The length is tested first, so a shorter
    // reply is refused before its echo is compared.
    return response->length != ZAN_PACKET_LENGTH_UNSET && response->length >= 5 && checkVarValueEcho(response, request);
}

bool bootAtLeastA2(const ZANPacket *response, const ZANPacket *request)
{
    // A threshold, not an exact match: a status above kStatusSectorErased also confirms the erase.
    // statusReply goes first and guarantees that the status byte is there.
    return statusReply(response, request) && response->payload[1] >= kStatusSectorErased;
}

} // namespace ComManagerDetail

// Sends one variable and value under the given command and leaves the accepted reply with the
// caller. The check decides what counts as an answer, so the same call serves status reads and
// echoed writes.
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

// A read that fails counts as a failed try: a status never read cannot say that boot mode was reached. Each
// read keeps all its attempts, which bound the poll: a controller that takes long to restart into its boot
// loader is still found.
static bool pollBootMode(ComManager &manager, bool logOk)
{
    for (int i = 0; i < kBootPollTries; ++i) {
        u32 status = 0;
        // Any status other than a running application counts as boot mode, and the status is
        // looked at only if the read succeeded.
        if (manager.getBootVariable(CORVANE_IDX_BOOT_STATUS, 0, kBootPollAttempts, &status) &&
            status != CORVANE_BOOT_STATUS_APPLICATION_RUNNING) {
            if (logOk) {
                ZAN_LOG_INFO("Boot mode set OK");
            }
            return true;
        }
        ZAN_LOG_ERROR("Cannot set boot mode");
    }
    return false;
}

// The result of the reboot request is ignored, since a controller may restart before its answer
// arrives; the status poll alone decides.
bool ComManager::enterBootMode()
{
    sendProgress("reboot-in-progress", 0, 0);
    ZANPacket reply{};
    bootExchange(ZAN_CMD_SET_BOOTLOADER, CORVANE_IDX_BOOT_REBOOT, kBootRequestMagic, checkVarValueEcho,
                 bootArgs(3, 10, 10), reply, HeaderClass::TokenOnly);
    ZAN_LOG_INFO("Waiting controller reboot (2s)");
    waitMs(kRebootWaitMs);
    return pollBootMode(*this, true);
}

// Selector 0 addresses the controller's own pair of boot variables, any other value the pair for
// the sensors. The reboot and its poll are optional and their outcome is not returned: success
// depends only on the final request being echoed.
bool ComManager::enterBootModeSelect(u8 selector, bool reboot)
{
    sendProgress("reboot-in-progress", 0, 0);
    if (reboot) {
        ZANPacket reply{};
        bootExchange(ZAN_CMD_SET_BOOTLOADER, selector == 0 ? CORVANE_IDX_BOOT_REBOOT : CORVANE_IDX_BOOT_REBOOT_SENSORS,
                     kBootRequestMagic, checkVarValueEcho, bootArgs(3, 10, 10), reply, HeaderClass::TokenOnly);
        ZAN_LOG_INFO("Waiting controller reboot (2s)");
        waitMs(kRebootWaitMs);
        pollBootMode(*this, true);
    }
    ZANPacket reply{};
    if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, selector == 0 ? CORVANE_IDX_BOOT_FINAL : CORVANE_IDX_BOOT_FINAL_SENSORS,
                      kBootRequestMagic, checkVarValueEcho, bootArgs(3, 10, 10), reply, HeaderClass::TokenOnly)) {
        ZAN_LOG_ERROR("Cannot set boot mode");
        return false;
    }
    ZAN_LOG_INFO("Boot mode set OK");
    return true;
}

// Refuses null outputs and empty files, and writes length and data only on success, so the
// caller's earlier values survive a failure.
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

// Sends one numbered block: the counter in byte 0, the length big-endian in bytes 1 and 2, then
// the data from kDataHeader on. A length of 256 travels as 1, 0. The length is not checked here,
// so the caller must keep it within the payload behind that header.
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

} // namespace Corvane
