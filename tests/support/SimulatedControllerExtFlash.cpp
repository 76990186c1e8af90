// The simulated controller's external flash (a region opened for writing or reading, blocks numbered from 0
// that follow each other, erased bytes beyond what was written) and the scripted input channels of the status.
#include "SimulatedController.h"
#include "SimulatedPacket.h"

#include "ZANCommandCodes.h"
#include "ZANUtils.h"

#include <algorithm>
#include <cstring>

namespace Corvane::Testing {

using namespace SimPacket;

namespace {

// Serves open, write, read and close requests against one byte vector in the controller's state,
// and feeds scripted input bytes into the status block. An open sets the direction in
// extFlashWriting and puts the block counter back to 0; close empties the direction again. Reads
// and writes share that counter and are refused unless the open direction matches. What was
// written outlives the close, so a later open for reading finds it.
constexpr u8 kErased = 0xFF;
constexpr std::size_t kFlashLimit = 1u << 20; // a simulated part of 1 MiB
constexpr std::size_t kInputChannelsByte = 4;

} // namespace

void SimulatedController::extFlashCommand(const ZANPacket &request, ZANPacket &reply)
{
    switch (request.msgId) {
    case ZAN_CMD_EXT_FLASH_OPEN: {
        // Three big-endian words and the direction byte at offset 12 make 13 bytes. The words are
        // recorded as given and do not shift any offset below.
        if (carried(request) < 13) {
            nack(request, reply, ZAN_NACK_INVALID_INPUT);
            return;
        }
        _state.extFlashOpens.push_back({ZANUtils_readU32BE(request.payload), ZANUtils_readU32BE(request.payload + 4),
                                        ZANUtils_readU32BE(request.payload + 8)});
        const bool writing = request.payload[12] != 0;
        _state.extFlashWriting = writing;
        if (writing) {
            _state.extFlash.clear(); // the region is erased when it opens for writing
        }
        _extFlashBlock = 0;
        reply.length = 0;
        return;
    }
    case ZAN_CMD_EXT_FLASH_CLOSE:
        if (!_state.extFlashWriting.has_value()) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            return;
        }
        _state.extFlashWriting.reset();
        reply.length = 0;
        return;
    case ZAN_CMD_EXT_FLASH_WRITE:
    case ZAN_CMD_EXT_FLASH_READ: {
        const bool write = request.msgId == ZAN_CMD_EXT_FLASH_WRITE;
        // Comparing with a filled optional refuses a closed region as well as one open in the
        // other direction.
        if (_state.extFlashWriting != std::optional<bool>(write) || carried(request) < 1) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            return;
        }
        // The next block, or the last one again when the host repeats it.
        u32 index = _extFlashBlock;
        // The request carries just the low byte of the block number: when block 256 is due it must
        // send 0, and 255 repeats the block before.
        if (request.payload[0] != static_cast<u8>(index)) {
            if (index == 0 || request.payload[0] != static_cast<u8>(index - 1)) {
                nack(request, reply, ZAN_NACK_INVALID_INPUT);
                return;
            }
            --index;
        }
        // One byte is the block number, the rest is data. The offset uses this block's own size,
        // so block 3 with 100 data bytes starts at 300.
        const std::size_t step = (write ? carried(request) : reply.capacity) - 1u;
        const std::size_t offset = static_cast<std::size_t>(index) * step;
        if (offset + step > kFlashLimit) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            return;
        }
        if (write) {
            if (_state.extFlash.size() < offset + step) {
                _state.extFlash.resize(offset + step, kErased);
            }
            std::memcpy(_state.extFlash.data() + offset, request.payload + 1, step);
            reply.length = 0;
        } else {
            reply.payload[0] = request.payload[0];
            for (std::size_t i = 0; i < step; ++i) {
                reply.payload[1 + i] = offset + i < _state.extFlash.size() ? _state.extFlash[offset + i] : kErased;
            }
            reply.length = static_cast<u16>(step + 1);
        }
        // After a repeated block this gives the counter its old value back, so a repeat does not
        // skip a block.
        _extFlashBlock = index + 1;
        return;
    }
    default: nack(request, reply, ZAN_NACK_COMMAND_FAILED); return;
    }
}

// Takes one scripted byte per call; once the script is empty the last byte stays in the status.
void SimulatedController::advanceInputScript()
{
    if (_state.inputScript.empty()) {
        return;
    }
    _state.status.statusBlock[kInputChannelsByte] = _state.inputScript.front();
    _state.inputScript.pop_front();
}

} // namespace Corvane::Testing
