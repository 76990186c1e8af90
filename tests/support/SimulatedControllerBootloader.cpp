// The simulated controller's boot loaders and firmware sessions: the controller's own boot loader (boot mode,
// application-area and sector erase, 32-byte programming, restart), the sensors' boot loaders reached through
// it, the JUP sensors' upload session and the fieldbus module's update session.
#include "SimulatedController.h"
#include "SimulatedPacket.h"

#include "Clock.h"
#include "ZANCommandCodes.h"
#include "ZANControllerVariables.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Corvane::Testing {

using namespace SimPacket;

namespace {

// The order of these values counts: variable 9 in sensorBootVariable takes any sensor status from
// this one upwards as being in the boot loader, so the status of a running application must stay
// below it.
constexpr u8 kBootLoaderEntered = 0xA0;
constexpr u8 kErased = 0xA1;
constexpr u8 kSectorErased = 0xA2;
constexpr u32 kBlock = 32;
constexpr u32 kFlashSize = 0x80000;

std::chrono::steady_clock::time_point later(u32 ms)
{
    return processClock().now() + std::chrono::milliseconds(ms);
}

// Every block from the image's start to the end of its transfer was programmed since the erase.
bool complete(const std::vector<u8> &flash, const std::set<u32> &programmed)
{
    if (flash.size() < 40) {
        return false;
    }
    // The sum is 64 bits wide because an erased length word reads 0xFFFFFFFF, and adding 32 would
    // wrap to 31 in 32 bits. Limited to the flash size, such an image needs all 16384 blocks; a
    // length word of 100 gives an end of 132 and needs the blocks at 0, 32, 64, 96 and 128.
    const u64 appLength = static_cast<u64>(ZANUtils_readU32BE(flash.data() + 36)) + 32;
    const u64 end = std::min<u64>(appLength, flash.size());
    for (u64 offset = 0; offset < end; offset += kBlock) {
        if (programmed.count(static_cast<u32>(offset)) == 0) {
            return false;
        }
    }
    return true;
}

void echo(const ZANPacket &request, ZANPacket &reply, u32 bytes)
{
    std::memcpy(reply.payload, request.payload, bytes);
    reply.length = static_cast<u16>(bytes);
}

} // namespace

// There is no timer behind this: an expired hold or silence takes effect at the next call. The
// hold comes first because the restart it causes opens a new silence, which the same call then
// reports.
bool SimulatedController::firmwareSilent()
{
    SimFirmware &fw = _state.firmware;
    const auto now = processClock().now();
    if (fw.holdUntil && now >= *fw.holdUntil) {
        // The boot loader got no erase while armed: it starts the application it has.
        fw.holdUntil.reset();
        restartApplication();
    }
    if (!fw.silentUntil) {
        return false;
    }
    if (now < *fw.silentUntil) {
        return true;
    }
    fw.silentUntil.reset();
    return false;
}

// Chooses what runs after a restart. Without an erase the old application is intact and starts;
// after one, the flash must hold a complete image. Every outcome ends the session and costs a
// silence of restartMs, so both are set before the branches.
void SimulatedController::restartApplication()
{
    SimFirmware &fw = _state.firmware;
    ++fw.restarts;
    _state.sessionActive = false;
    _state.sessionToken = 0;
    fw.silentUntil = later(fw.restartMs);
    if (fw.brokenBootLoader) {
        _state.bootMode = true;
        _state.bootStatus = kBootLoaderEntered;
        return;
    }
    if (!fw.eraseSeen) {
        _state.bootMode = false;
        return;
    }
    if (complete(fw.flash, fw.programmed)) {
        _state.bootMode = false;
        _state.revisionWords[1] = ZANUtils_readU32BE(fw.flash.data());
        fw.eraseSeen = false;
    } else {
        // No complete application: the controller stays in its boot loader.
        _state.bootMode = true;
        // eraseSeen stays true, so the host can program the blocks still to come without erasing
        // again, and a later restart checks the flash anew.
        _state.bootStatus = kBootLoaderEntered;
    }
}

// Writes the plain answer first and then lets the variable's handler act; a handler that refuses
// turns that answer into a nack. The value is stored in bootVariables before the handler judges
// it, so refused values are kept as well.
void SimulatedController::bootLoaderSet(const ZANPacket &request, ZANPacket &reply)
{
    SimFirmware &fw = _state.firmware;
    if (fw.holdUntil) {
        fw.holdUntil = later(fw.bootHoldMs); // a host still talking to the boot loader keeps it waiting
    }
    const auto [variable, value] = varValueOf(request);
    _state.bootVariables[variable] = value;
    answerVarValue(reply, variable, value);
    if (variable >= 8) {
        sensorBootVariable(request, reply, variable, value);
    } else {
        controllerBootVariable(request, reply, variable, value);
    }
}

// Variables 2 to 5: the controller's own reboot, erase, programming and restart.
void SimulatedController::controllerBootVariable(const ZANPacket &request, ZANPacket &reply, u8 variable, u32 value)
{
    SimFirmware &fw = _state.firmware;
    switch (variable) {
    case 2: // reboot into the boot loader
        if (value == kBootRequestMagic) {
            _state.bootMode = true;
            _state.bootStatus = kBootLoaderEntered;
            _state.sessionActive = false;
            fw.silentUntil = later(fw.rebootMs);
        }
        return;
    // The same request has two meanings. A usual run is 2 to enter the boot loader, 5 to arm the
    // wait, 3 with 0 to erase, 4 for each block and 5 again, which now finds eraseSeen set and
    // restarts.
    case 5:
        if (value != kBootRequestMagic) {
            return;
        }
        if (_state.bootMode && !fw.eraseSeen) {
            // The boot-mode request: the boot loader waits a while for an erase.
            fw.holdUntil = later(fw.bootHoldMs);
            return;
        }
        fw.holdUntil.reset();
        restartApplication();
        return;
    case 3: // erase: 0 the application area, else one sector
        if (!_state.bootMode) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            return;
        }
        // The awaited erase has come, so the wait must end; otherwise it could run out in the
        // middle of programming and restart the controller.
        fw.holdUntil.reset();
        if (value == 0) {
            fw.flash.assign(kFlashSize, 0xFF);
            fw.programmed.clear();
            fw.erasedSectors.clear();
            fw.eraseSeen = true;
            _state.bootStatus = kErased;
        } else {
            // A sector erase is just noted: flash, programmed and eraseSeen stay as they are, so
            // it does not open the way for variable 4.
            fw.erasedSectors.push_back(value);
            _state.bootStatus = kSectorErased;
        }
        return;
    case 4: { // program 32 bytes: [4][address][32 bytes]
        // An address below kFlashBase wraps to a huge offset here, and adding the block size can
        // wrap it back to a small one, which is why the check below also compares the address
        // itself.
        const u32 offset = value - SimFirmware::kFlashBase;
        if (!_state.bootMode || !fw.eraseSeen || value < SimFirmware::kFlashBase || offset + kBlock > kFlashSize ||
            fw.programNacks > 0) {
            if (fw.programNacks > 0) {
                --fw.programNacks;
            }
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            return;
        }
        std::memcpy(fw.flash.data() + offset, request.payload + 5, kBlock);
        fw.programmed.insert(offset);
        // Counts distinct blocks, so programming one again does not bring the drop nearer. The
        // block that reaches the limit is still stored; a negative limit turns this off.
        if (fw.dropAfterBlocks >= 0 && static_cast<int>(fw.programmed.size()) >= fw.dropAfterBlocks) {
            _state.silent = true;
        }
        return;
    }
    default: return;
    }
}

// Variables 8 to 12: the sensors' boot loaders, reached through the controller.
void SimulatedController::sensorBootVariable(const ZANPacket &request, ZANPacket &reply, u8 variable, u32 value)
{
    SimFirmware &fw = _state.firmware;
    switch (variable) {
    case 8: // sensors of the mask into their boot loaders, or (magic) the family reboot
        fw.sensorMasks.push_back(value);
        if (value == kBootRequestMagic) {
            return;
        }
        fw.sensorMask = value;
        // With a delay of 2 the first two requests only set the mask and the third moves the
        // sensors, so the host has to ask again.
        if (fw.sensorBootDelay > 0) {
            --fw.sensorBootDelay;
            return;
        }
        for (u32 i = 0; i < 8; ++i) {
            if ((value >> i) & 1u) {
                fw.sensorBoot[i] = kBootLoaderEntered;
            }
        }
        return;
    case 9: // sensor erase
        for (u32 i = 0; i < 8; ++i) {
            // Only a sensor that is both in the last mask and already in its boot loader takes the
            // erase; status 16, a running application, lies below kBootLoaderEntered.
            if (((fw.sensorMask >> i) & 1u) && fw.sensorBoot[i] >= kBootLoaderEntered) {
                fw.sensorBoot[i] = value == 0 ? kErased : kSectorErased;
            }
        }
        if (value == 0) {
            fw.sensorFlash.assign(kFlashSize, 0xFF);
            fw.sensorProgrammed.clear();
        }
        return;
    // Variable 11 does not move this on; the host sets it anew for each block.
    case 10: fw.sensorAddress = value; return;
    case 11: { // [11][32 bytes] at the address of variable 10
        const u32 offset = fw.sensorAddress - SimFirmware::kFlashBase;
        if (fw.sensorFlash.empty() || fw.sensorAddress < SimFirmware::kFlashBase || offset + kBlock > kFlashSize) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            return;
        }
        std::memcpy(fw.sensorFlash.data() + offset, request.payload + 1, kBlock);
        fw.sensorProgrammed.insert(offset);
        return;
    }
    case 12: // the sensors of the mask back to their application, or (magic) the family boot-mode request
        fw.sensorMasks.push_back(value);
        if (value == kBootRequestMagic) {
            return;
        }
        // Only a complete image gives the sensors a new version, its first word. The mask comes
        // from this request, not from variable 8.
        if (complete(fw.sensorFlash, fw.sensorProgrammed)) {
            for (u32 i = 0; i < _state.sensors.size(); ++i) {
                if ((value >> i) & 1u) {
                    _state.sensors[i].firmwareVersion = ZANUtils_readU32BE(fw.sensorFlash.data());
                }
            }
        }
        for (u32 i = 0; i < 8; ++i) {
            if ((value >> i) & 1u) {
                fw.sensorBoot[i] = 16;
            }
        }
        return;
    default: return;
    }
}

// Returns true when the reply is filled in here; false leaves the variable to the caller. Reading
// prolongs a running wait just as writing does.
bool SimulatedController::bootLoaderGet(const ZANPacket &request, ZANPacket &reply)
{
    SimFirmware &fw = _state.firmware;
    if (fw.holdUntil) {
        fw.holdUntil = later(fw.bootHoldMs);
    }
    const u8 variable = request.payload[0];
    if (variable == 1 && _state.bootMode && fw.sectorEraseUnconfirmed > 0 && _state.bootStatus == kSectorErased) {
        --fw.sectorEraseUnconfirmed;
        reply.payload[0] = variable;
        reply.payload[1] = kErased;
        reply.length = 2;
        return true;
    }
    if (variable != 7) {
        return false;
    }
    const u32 index = ZANUtils_readU32BE(request.payload + 1);
    reply.payload[0] = variable;
    u8 status = index < 8 ? fw.sensorBoot[index] : 0;
    // The shift is reached only with status 16, hence with an index below 8. A delay of 2 makes
    // two reads report 0xA1 and the third 16; the counter is shared, so reads for any sensor in
    // the mask use it up.
    if (status == 16 && ((fw.sensorMask >> index) & 1u) && (fw.sensorsNeverReturn || fw.sensorRestartDelay > 0)) {
        if (fw.sensorRestartDelay > 0) {
            --fw.sensorRestartDelay;
        }
        status = kErased; // still in the boot loader
    }
    reply.payload[1] = status;
    reply.length = 2;
    return true;
}

// The commands build on each other: START sets uploadBoot, OPEN needs it and sets uploadOpen, DATA
// needs that, and CLOSE checks sum and length and clears both.
void SimulatedController::sensorUpload(const ZANPacket &request, ZANPacket &reply)
{
    SimFirmware &fw = _state.firmware;
    switch (request.msgId) {
    case ZAN_CMD_JUP_FWUPDATE_START:
        fw.uploadNode = request.payload[0];
        fw.uploadBoot = true;
        fw.uploadOpen = false;
        echo(request, reply, 6);
        return;
    case ZAN_CMD_JUP_FWUPDATE_OPEN_SESSION:
        if (!fw.uploadBoot) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            return;
        }
        fw.uploadOpen = true;
        fw.uploadLength = ZANUtils_readU32BE(request.payload + 1);
        fw.uploadData.clear();
        fw.uploadCounters.clear();
        fw.uploadChunkSizes.clear();
        echo(request, reply, 5);
        return;
    case ZAN_CMD_JUP_FWUPDATE_DATA: {
        const u32 n = ZANUtils_readU16BE(request.payload + 1);
        const u32 room = carried(request) >= 3 ? carried(request) - 3 : 0;
        // n is the chunk size the header claims. With variable length it must fill the packet
        // exactly, so n = 100 needs 103 bytes carried; otherwise the packet may hold more than n
        // uses.
        if (!fw.uploadOpen || n > room || (variableLength(request) && n + 3 != carried(request)) ||
            fw.uploadData.size() + n > fw.uploadLength) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            return;
        }
        fw.uploadCounters.push_back(request.payload[0]);
        fw.uploadChunkSizes.push_back(static_cast<u16>(n));
        fw.uploadData.insert(fw.uploadData.end(), request.payload + 3, request.payload + 3 + n);
        echo(request, reply, 3);
        return;
    }
    case ZAN_CMD_JUP_FWUPDATE_CLOSE_SESSION: {
        const u32 checksum = ZANUtils_readU32BE(request.payload + 1);
        if (fw.uploadOpen) {
            u32 sum = 0;
            for (const u8 byte : fw.uploadData) {
                // Each byte counts as signed, modulo 2^32: 0x01 and 0xFF add up to 0, where the
                // unsigned sum in netxUpdate gives 256.
                sum += static_cast<u32>(static_cast<std::int32_t>(static_cast<std::int8_t>(byte)));
            }
            // Cleared before the verdict, so after a failed close the host has to begin again with
            // START.
            fw.uploadOpen = false;
            fw.uploadBoot = false;
            if (sum != checksum || fw.uploadData.size() != fw.uploadLength) {
                nack(request, reply, ZAN_NACK_COMMAND_FAILED);
                return;
            }
            fw.uploadedImages[fw.uploadNode] = fw.uploadData;
            // Nodes count from 1, the sensors from 0; the version word needs at least four bytes
            // of image.
            if (fw.uploadNode >= 1 && fw.uploadNode <= _state.sensors.size() && fw.uploadData.size() >= 4) {
                _state.sensors[fw.uploadNode - 1].firmwareVersion = ZANUtils_readU32BE(fw.uploadData.data());
            }
        }
        fw.uploadBoot = false;
        echo(request, reply, 5);
        return;
    }
    default: nack(request, reply, ZAN_NACK_COMMAND_FAILED); return;
    }
}

// Expects OPEN, START, DATA and CLOSE in that order. START announces the length here, while in
// sensorUpload it is OPEN.
void SimulatedController::netxUpdate(const ZANPacket &request, ZANPacket &reply)
{
    SimFirmware &fw = _state.firmware;
    switch (request.msgId) {
    case ZAN_CMD_NETX_FWUPDATE_OPEN_SESSION:
        fw.netxOpen = true;
        fw.netxStarted = false;
        reply.length = 0;
        return;
    case ZAN_CMD_NETX_FWUPDATE_START_SESSION:
        if (!fw.netxOpen) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            return;
        }
        fw.netxStarted = true;
        fw.netxLength = ZANUtils_readU32BE(request.payload + 1);
        fw.netxStartPayload.assign(request.payload, request.payload + carried(request));
        fw.netxData.clear();
        fw.netxCounters.clear();
        fw.netxBlockSizes.clear();
        answerVarValue(reply, 0, fw.netxBlockUnit);
        return;
    case ZAN_CMD_NETX_FWUPDATE_DATA: {
        const u32 n = ZANUtils_readU16BE(request.payload + 1);
        const u32 room = carried(request) >= 3 ? carried(request) - 3 : 0;
        if (!fw.netxStarted || n > room || (variableLength(request) && n + 3 != carried(request)) ||
            fw.netxData.size() + n > fw.netxLength) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            return;
        }
        fw.netxCounters.push_back(request.payload[0]);
        fw.netxBlockSizes.push_back(static_cast<u16>(n));
        fw.netxData.insert(fw.netxData.end(), request.payload + 3, request.payload + 3 + n);
        reply.length = 0;
        return;
    }
    case ZAN_CMD_NETX_FWUPDATE_CLOSE_SESSION: {
        const u32 checksum = ZANUtils_readU32BE(request.payload + 1);
        // Recorded before the check, so the checksums of failed closes are in the list too.
        fw.netxChecksums.push_back(checksum);
        u32 sum = 0;
        for (const u8 byte : fw.netxData) {
            sum += byte;
        }
        const bool whole = fw.netxStarted && fw.netxData.size() == fw.netxLength && sum == checksum;
        fw.netxOpen = false;
        fw.netxStarted = false;
        if (!whole) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            return;
        }
        fw.netxImage = fw.netxData;
        echo(request, reply, 5);
        return;
    }
    default: nack(request, reply, ZAN_NACK_COMMAND_FAILED); return;
    }
}

} // namespace Corvane::Testing
