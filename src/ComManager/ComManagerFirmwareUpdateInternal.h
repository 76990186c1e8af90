// What the firmware-update files of the device manager share (controller, sensors, fieldbus module): the
// boot-loader exchange's settings and reply checks, the flash layout, the image files, the progress reports and
// the stop check. Not for use outside src/ComManager.
#pragma once

#include "ComManager.h"
#include "ComManagerInternal.h"
#include "ZANTypes.h"

#include <chrono>
#include <memory>
#include <string>

namespace Corvane::ComManagerDetail {

constexpr u32 kFlashBase = 0x20000;
constexpr u32 kSectorSize = 0x20000;
constexpr u32 kFlashBlock = 32;
constexpr u8 kStatusSectorErased = 0xA2;
// The block counter, then the block's big-endian length, before the data of an upload block.
constexpr u32 kDataHeader = 3;

// A termination signal held during a firmware update stops it while the running image is still whole.
bool stoppedBeforeBootLoader();
// The exchange settings of a boot-loader step.
ExchangeArgs bootArgs(u32 attempts, u32 preSendMs, u32 preReadMs, u32 timeoutMs = 500);
// Reads the controller image file and checks its header; `total` is how many bytes its transfer sends.
bool readControllerImage(const std::string &path, std::unique_ptr<u8[]> &image, u32 &total);
// A sensor or fieldbus-module image, sent as it is: it only has to have bytes.
bool readUploadImage(const std::string &path, u32 &length, std::unique_ptr<u8[]> &image);
// A progress event, when a callback is set.
void report(UpdateProgressCallback callback, const char *component, const char *phase, u32 done, u32 total);
int percent(u32 done, u32 total);
u32 elapsedSeconds(std::chrono::steady_clock::time_point start);
// The status byte of a boot-status reply must be there and answer the variable asked for.
bool statusReply(const ZANPacket *response, const ZANPacket *request);
// A SET_BOOTLOADER reply that echoes the variable and the value.
bool echoReply(const ZANPacket *response, const ZANPacket *request);
// A boot status that confirms a sector erase.
bool bootAtLeastA2(const ZANPacket *response, const ZANPacket *request);

} // namespace Corvane::ComManagerDetail
