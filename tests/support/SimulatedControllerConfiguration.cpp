// The simulated controller's configuration store: streamed read and write, commit (immediate or delayed), CRCs
// and hash, defaults, FEE pages, non-safe strings and CIP Safety actions.
#include "SimulatedController.h"
#include "SimulatedPacket.h"

#include "Clock.h"
#include "ZANCommandCodes.h"
#include "ZANControllerVariables.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Corvane::Testing {

using namespace SimPacket;

namespace {

constexpr u8 kFirstBlock = 0x01;
constexpr u8 kLastBlock = 0x02;
constexpr u32 kCipPageSize = 181;
constexpr std::size_t kStringMax = 32;

// Runs a writer until its element is complete in a buffer large enough for any configuration.
template <typename Writer>
void put(ZANConfigStreamCtx &, Writer writer)
{
    // One call per element: the flags and the writer's result are dropped, so the buffer behind
    // the stream must hold all of it.
    bool more = false;
    bool done = false;
    writer(&more, &done);
}

std::vector<u8> encodeFieldset(u8 j, u8 s, const SimFieldsetItem &item)
{
    std::vector<u8> bytes(ZAN_CONFIG_STREAM_FIELDSET_MAX_SIZE + 8);
    ZANConfigStreamCtx ctx{};
    ZANConfigStream_init(&ctx, bytes.data(), static_cast<u32>(bytes.size()));
    bool more = false;
    bool done = false;
    ZANConfigStream_writeFieldset(&ctx, item.type, j, s, &item.fieldset, &more, &done);
    bytes.resize(ZANConfigStream_getLength(&ctx));
    return bytes;
}

} // namespace

// Everything here derives from the parameters, the field sets and c.number, so it has to run after
// a change to them, as commitConfiguration and restoreDefaults do. The order is fixed too: the
// global CRC and the hash take in the field sets' CRCs.
void SimulatedController::refreshConfigurationChecks()
{
    SimConfigStore &c = _state.config;
    c.fieldsetCrcs.fill(0);
    for (const auto &[key, item] : c.fieldsets) {
        if (key.first < c.fieldsetCrcs.size()) {
            const std::vector<u8> bytes = encodeFieldset(key.first, key.second, item);
            // The sets that share key.first are chained: each CRC starts from the one before, so
            // their order matters. A slot without sets keeps 0.
            c.fieldsetCrcs[key.first] =
                ZANUtils_crc32(c.fieldsetCrcs[key.first], bytes.data(), static_cast<u32>(bytes.size()));
        }
    }
    u8 table[4 * 250] = {};
    for (std::size_t i = 0; i < 250; ++i) {
        ZANUtils_writeU32BE(_state.parameters[i], table + 4 * i);
    }
    u8 crcs[4 * 32] = {};
    for (std::size_t i = 0; i < 32; ++i) {
        ZANUtils_writeU32BE(c.fieldsetCrcs[i], crcs + 4 * i);
    }
    c.globalCrc = ZANUtils_crc32(ZANUtils_crc32(0, table, sizeof table), crcs, sizeof crcs);
    // Sixteen bytes that change with every parameter and field: four CRCs over the content with different seeds.
    for (u32 k = 0; k < 4; ++k) {
        const u32 word = ZANUtils_crc32(ZANUtils_crc32(0x9E3779B9u * (k + 1), table, sizeof table), crcs, sizeof crcs);
        // The number goes into the hash, and commitConfiguration raises it each time: two commits
        // of the same content give the same global CRC but different hashes.
        ZANUtils_writeU32BE(word ^ c.number, c.hash.data() + 4 * k);
    }
}

std::vector<u8> SimulatedController::buildConfigurationStream() const
{
    const State &s = _state;
    const SimConfigStore &c = s.config;
    std::vector<u8> buffer(1u << 18);
    ZANConfigStreamCtx ctx{};
    ZANConfigStream_init(&ctx, buffer.data(), static_cast<u32>(buffer.size()));
    auto open = [&](u8 id, u32 count) {
        put(ctx, [&](bool *m, bool *d) { return ZANConfigStream_writeOpenSection(&ctx, id, count, m, d); });
    };
    auto close = [&] { put(ctx, [&](bool *m, bool *d) { return ZANConfigStream_writeCloseSection(&ctx, m, d); }); };

    // The count is that of the nine sections that follow, from HASH to GLOBAL_CRC32, and must
    // change with them. GLOBAL itself is not closed, and applyWrittenStream expects no close for
    // it either.
    open(ZANP_SECTION_GLOBAL, 9);
    // Layout: number at 0, date at 4, the 16 hash bytes at 8, one more word at 24.
    u8 hashItem[ZAN_CONFIG_STREAM_HASH_SIZE] = {};
    ZANUtils_writeU32BE(c.number, hashItem);
    ZANUtils_writeU32BE(c.date, hashItem + 4);
    std::memcpy(hashItem + 8, c.hash.data(), 16);
    ZANUtils_writeU32BE(12345, hashItem + 24);
    open(ZANP_SECTION_HASH, ZAN_CONFIG_STREAM_HASH_SIZE);
    put(ctx, [&](bool *m, bool *d) { return ZANConfigStream_writeHash(&ctx, hashItem, m, d); });
    close();
    open(ZANP_SECTION_PARAMETERS, 250);
    put(ctx,
        [&](bool *m, bool *d) { return ZANConfigStream_writeParameters(&ctx, 0, 249, s.parameters.data(), m, d); });
    close();
    open(ZANP_SECTION_FIELDSETS, static_cast<u32>(c.fieldsets.size()));
    // Named members, not a structured binding: clang before 16 cannot capture one in a lambda.
    for (const auto &entry : c.fieldsets) {
        const auto &key = entry.first;
        const SimFieldsetItem &item = entry.second;
        put(ctx, [&](bool *m, bool *d) {
            return ZANConfigStream_writeFieldset(&ctx, item.type, key.first, key.second, &item.fieldset, m, d);
        });
    }
    close();
    open(ZANP_SECTION_FIELDSETS_CRC32, 32);
    put(ctx, [&](bool *m, bool *d) { return ZANConfigStream_writeValueCount(&ctx, c.fieldsetCrcs.data(), 32, m, d); });
    close();
    // The section's count and the loop below use the same capped number, so they agree whatever
    // the parameter holds: a value of 8 gives six entries.
    const u32 sensors = std::min<u32>(s.parameters[CORVANE_IDX_PARAM_NUM_SENSORS], 6);
    open(ZANP_SECTION_SENS_REV, sensors);
    for (u8 i = 0; i < sensors; ++i) {
        const SimSensor &sensor = s.sensors[i];
        const u32 words[8] = {0,           sensor.firmwareVersion, sensor.hardwareVersion, 0,
                              sensor.hwid, sensor.extcap,          sensor.serialNumber,    0};
        put(ctx, [&](bool *m, bool *d) { return ZANConfigStream_writeSensorRev(&ctx, i, words, m, d); });
    }
    close();
    open(ZANP_SECTION_CU_REV, 16);
    put(ctx, [&](bool *m, bool *d) { return ZANConfigStream_writeCuRev(&ctx, s.revisionWords.data(), m, d); });
    close();
    const u8 userInfo[ZAN_CONFIG_STREAM_USER_INFO_SIZE] = {0x55};
    open(ZANP_SECTION_USER_INFO, ZAN_CONFIG_STREAM_USER_INFO_SIZE);
    put(ctx, [&](bool *m, bool *d) { return ZANConfigStream_writeUserInfo(&ctx, userInfo, m, d); });
    close();
    // 46 words are 184 bytes, but at most 181 come from page 9, so the last three stay zero. A
    // missing page leaves all of it zero, a short one a zero tail.
    u8 image[184] = {};
    const auto page = c.feePages.find(9);
    if (page != c.feePages.end()) {
        std::copy_n(page->second.begin(), std::min<std::size_t>(page->second.size(), kCipPageSize), image);
    }
    u32 cip[46] = {};
    for (std::size_t i = 0; i < 46; ++i) {
        cip[i] = ZANUtils_readU32BE(image + 4 * i);
    }
    open(ZANP_SECTION_CIP_SAFETY, 46);
    put(ctx, [&](bool *m, bool *d) { return ZANConfigStream_writeValueCount(&ctx, cip, 46, m, d); });
    close();
    // The stored value is sent, not one computed here, so it describes the content as of the last
    // refreshConfigurationChecks.
    open(ZANP_SECTION_GLOBAL_CRC32, 1);
    put(ctx, [&](bool *m, bool *d) { return ZANConfigStream_writeValueCount(&ctx, &c.globalCrc, 1, m, d); });
    close();
    buffer.resize(ZANConfigStream_getLength(&ctx));
    return buffer;
}

// Decodes the written stream (GLOBAL with PARAMETERS and FIELDSETS) into the pending configuration; false for a
// stream the controller would refuse.
bool SimulatedController::applyWrittenStream()
{
    // The pending tables may be half filled when this returns false. commitConfiguration ignores
    // them then, since streamWriteBlock sets pendingValid only after a true.
    SimConfigStore &c = _state.config;
    ZANConfigStreamCtx ctx{};
    ZANConfigStream_init(&ctx, c.incoming.data(), static_cast<u32>(c.incoming.size()));
    ZANConfigStream_setLength(&ctx, static_cast<u32>(c.incoming.size()));
    bool more = false;
    bool done = false;
    u8 id = 0;
    u32 count = 0;
    if (ZANConfigStream_readOpenSection(&ctx, &id, &count, &more, &done) != 0 || !done || id != ZANP_SECTION_GLOBAL ||
        count != 2) {
        return false;
    }
    // Parameters start from the live ones, as a stream need not name them all, while field sets
    // start empty: those the stream leaves out are gone after the commit.
    c.pendingParameters = _state.parameters;
    std::fill(c.pendingWritten.begin(), c.pendingWritten.end(), false);
    c.pendingFieldsets.clear();
    for (u32 section = 0; section < 2; ++section) {
        if (ZANConfigStream_readOpenSection(&ctx, &id, &count, &more, &done) != 0 || !done) {
            return false;
        }
        if (id == ZANP_SECTION_PARAMETERS) {
            // Read item by item to know which parameters the host wrote.
            for (u32 i = 0; i < count; ++i) {
                if (ZANConfigStream_getAvailable(&ctx) < ZAN_CONFIG_STREAM_ITEM_SIZE) {
                    return false;
                }
                const u8 *item = c.incoming.data() + ctx.pos;
                if (item[0] >= 250) {
                    return false;
                }
                c.pendingParameters[item[0]] = ZANUtils_readU32BE(item + 1);
                c.pendingWritten[item[0]] = true;
                // This and the next line do what the stream reader would have done. Without the
                // CRC the check at the section's close would fail, and without the step in `pos`
                // the same item would be read again.
                ctx.runningCrc = ZANUtils_crc32(ctx.runningCrc, item, ZAN_CONFIG_STREAM_ITEM_SIZE);
                ctx.pos += ZAN_CONFIG_STREAM_ITEM_SIZE;
            }
        } else if (id == ZANP_SECTION_FIELDSETS) {
            for (u32 i = 0; i < count; ++i) {
                SimFieldsetItem item;
                u8 j = 0;
                u8 s = 0;
                // The bound on j matches the 32 entries of fieldsetCrcs. A pair that occurs twice
                // in the stream keeps the later set.
                if (ZANConfigStream_readFieldset(&ctx, &item.type, &j, &s, &item.fieldset, &more, &done) != 0 ||
                    !done || j >= 32 || s >= 6) {
                    return false;
                }
                c.pendingFieldsets[{j, s}] = item;
            }
        } else {
            return false;
        }
        bool crcOk = false;
        if (ZANConfigStream_readCloseSection(&ctx, &crcOk, &more, &done) != 0 || !done || !crcOk) {
            return false;
        }
    }
    return true;
}

void SimulatedController::commitConfiguration(ZANPacket &reply)
{
    SimConfigStore &c = _state.config;
    // A commit with nothing pending still raises the number, refreshes the hash and is answered as
    // a success.
    if (c.pendingValid) {
        for (std::size_t i = 0; i < 250; ++i) {
            // Only parameters the stream named are copied, so others changed since the stream was
            // decoded keep their newer value.
            if (c.pendingWritten[i]) {
                _state.parameters[i] = c.pendingParameters[i];
            }
        }
        c.fieldsets = c.pendingFieldsets;
        c.pendingValid = false;
    }
    ++c.number;
    ++c.commits;
    refreshConfigurationChecks();
    ZANCommitResult result{};
    result.value = c.number;
    std::memcpy(result.hash, c.hash.data(), 16);
    reply.msgId = ZAN_CMD_ACK;
    ZANPayload_packCommit(&reply, &result);
}

// One block of the configuration stream being read, for `request`.
void SimulatedController::streamBlock(const ZANPacket &request, ZANPacket &reply)
{
    SimConfigStore &c = _state.config;
    const u8 index = request.payload[0];
    // The first block takes a snapshot of the stream; later requests read on from it, so a change
    // in between does not mix two configurations.
    if ((request.payload[1] & kFirstBlock) != 0) {
        // The endless stream: one section announced, the parameters, with the most items a count can give
        // (a third of a megabyte of them), and more behind them.
        c.outgoing = c.readNeverEnds
                         ? std::vector<u8>{ZANP_SECTION_GLOBAL, 0, 0, 0, 1, ZANP_SECTION_PARAMETERS, 0, 0, 0xFF, 0xFF}
                         : buildConfigurationStream();
        c.outgoingBlocks = 0;
    }
    // Two bytes of the reply are the block index and the flags. readBlockSize can make the block
    // smaller, not larger.
    const u32 room = reply.capacity - 2u;
    const u32 size = std::min(room, c.readBlockSize.value_or(room));
    u32 &position = c.outgoingPosition;
    if ((request.payload[1] & kFirstBlock) != 0) {
        position = 0;
    }
    // With a value of 3 the first three blocks carry data and the following ones come back empty,
    // without the last-block flag and without moving the position. 0 stalls at once, a negative
    // value turns this off.
    if (c.readStallAfterBlocks >= 0 && c.outgoingBlocks >= static_cast<u32>(c.readStallAfterBlocks)) {
        reply.payload[0] = index;
        reply.payload[1] = 0;
        reply.length = 2;
        return;
    }
    ++c.outgoingBlocks;
    while (c.readNeverEnds && c.outgoing.size() < position + size) {
        // Parameter 0, over and over.
        c.outgoing.insert(c.outgoing.end(), {0, 0, 0, 0, 0});
    }
    const u32 offset = std::min<u32>(position, static_cast<u32>(c.outgoing.size()));
    const u32 take = std::min<u32>(size, static_cast<u32>(c.outgoing.size()) - offset);
    reply.payload[0] = index;
    // 1000 bytes in blocks of 400 give 400, 400 and 200, the third with the flag. The index is
    // only echoed: what is sent depends on outgoingPosition, so asking twice yields two different
    // parts.
    reply.payload[1] = !c.readNeverEnds && offset + take >= c.outgoing.size() ? kLastBlock : 0;
    std::memcpy(reply.payload + 2, c.outgoing.data() + offset, take);
    reply.length = static_cast<u16>(2 + take);
    position = offset + take;
}

void SimulatedController::configurationCommand(const ZANPacket &request, ZANPacket &reply)
{
    SimConfigStore &c = _state.config;
    switch (request.msgId) {
    case ZAN_CMD_GET_STREAMED_CONFIG:
        // readDelayedBlocks counts the reads still to be delayed, with a negative value meaning
        // all of them; readDelayPolls below 0 turns the delay off.
        if (c.readDelayPolls >= 0 && c.readDelayedBlocks != 0) {
            if (c.readDelayedBlocks > 0) {
                --c.readDelayedBlocks;
            }
            // The poll will be another packet, so the original request is kept. Its presence also
            // tells delayedResponse that a read is awaited and not a commit.
            c.delayedStreamRequest = request;
            c.delayedPollsLeft = c.readDelayPolls;
            nack(request, reply, ZAN_NACK_IN_PROGRESS);
            break;
        }
        streamBlock(request, reply);
        break;
    case ZAN_CMD_SET_STREAMED_CONFIG: streamWriteBlock(request, reply); break;
    case ZAN_CMD_COMMIT:
        // The commit itself happens in delayedResponse when the polls have run out, so a host that
        // stops polling leaves the configuration as it was.
        if (c.commitDelayPolls >= 0) {
            c.delayedPollsLeft = c.commitDelayPolls;
            nack(request, reply, ZAN_NACK_IN_PROGRESS);
            break;
        }
        commitConfiguration(reply);
        break;
    case ZAN_CMD_GET_DELAYED_RESPONSE: delayedResponse(request, reply); break;
    case ZAN_CMD_GET_CONFIGURATION_CRC: configurationCrcs(request, reply); break;
    case ZAN_CMD_GET_CONFIGURATION_HASH:
        std::memcpy(reply.payload, c.hash.data(), 16);
        reply.length = 16;
        break;
    case ZAN_CMD_SET_CONFIG_SESSION: {
        const auto [variable, value] = varValueOf(request);
        c.configSessions.push_back(static_cast<u8>(value));
        answerVarValue(reply, variable, value);
        break;
    }
    case ZAN_CMD_SET_DEFAULT_PARAM:
    case ZAN_CMD_SET_DEFAULT_PARAM_DYNAMIC:
        restoreDefaults(request.msgId == ZAN_CMD_SET_DEFAULT_PARAM_DYNAMIC, reply);
        break;
    case ZAN_CMD_SET_SENSOR_DEFAULT: sensorDefault(request, reply); break;
    default: nack(request, reply, ZAN_NACK_INVALID_INPUT); break;
    }
}

void SimulatedController::streamWriteBlock(const ZANPacket &request, ZANPacket &reply)
{
    SimConfigStore &c = _state.config;
    const u8 index = request.payload[0];
    const u8 flags = request.payload[1];
    const u32 length = carried(request) >= 2 ? carried(request) - 2 : 0;
    // A first block may come at any time and with any index: it abandons a write under way and
    // also an earlier stream that was decoded but not committed.
    if ((flags & kFirstBlock) != 0) {
        c.incoming.clear();
        c.nextWriteBlock = index;
        c.writing = true;
        c.pendingValid = false;
    }
    // The block is not taken and nextWriteBlock stays, so the write can go on from the same index
    // once the refusal is lifted.
    if (index == c.refuseWriteBlock) {
        nack(request, reply, ZAN_NACK_COMMAND_FAILED);
        return;
    }
    if (index == c.dropAfterWriteBlock) {
        _state.silent = true;
    }
    if (!c.writing || index != c.nextWriteBlock) {
        nack(request, reply, ZAN_NACK_INVALID_INPUT);
        return;
    }
    c.incoming.insert(c.incoming.end(), request.payload + 2, request.payload + 2 + length);
    ++c.nextWriteBlock;
    // The stream is decoded as soon as its last block is in, so a faulty one is refused here and
    // not at the commit.
    if ((flags & kLastBlock) != 0) {
        c.writing = false;
        if (!applyWrittenStream()) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            return;
        }
        c.pendingValid = true;
    }
    reply.payload[0] = index;
    reply.payload[1] = 0;
    // Reports the data room of one block, the capacity less index and flags, unless writeDataLen
    // sets another figure.
    ZANUtils_writeU16BE(c.writeDataLen.value_or(static_cast<u16>(reply.capacity - 2)), reply.payload + 2);
    reply.length = 4;
}

// The poll after a delayed read or commit: still in progress while polls are left, then the awaited answer.
void SimulatedController::delayedResponse(const ZANPacket &request, ZANPacket &reply)
{
    SimConfigStore &c = _state.config;
    // A poll without a delayed command before it is refused. With a count of 2, two polls are told
    // to wait and the third gets the answer.
    if (!c.delayedPollsLeft) {
        nack(request, reply, ZAN_NACK_COMMAND_FAILED);
    } else if (*c.delayedPollsLeft > 0) {
        --*c.delayedPollsLeft;
        if (c.delayedStreamRequest && c.readDelayPollMs != 0) {
            processClock().sleepFor(std::chrono::milliseconds(c.readDelayPollMs));
        }
        nack(request, reply, ZAN_NACK_IN_PROGRESS);
    } else if (c.delayedStreamRequest) {
        // The block as the stream request would have had it, in that request's packet form.
        c.delayedPollsLeft.reset();
        const ZANPacket pending = *c.delayedStreamRequest;
        c.delayedStreamRequest.reset();
        // Flags and capacity must be set before streamBlock, which sizes the block by
        // reply.capacity; the poll's own packet form may differ from that of the read.
        reply.flags = pending.flags;
        reply.capacity = ZANPacket_capacityForFlags(pending.flags);
        streamBlock(pending, reply);
    } else {
        c.delayedPollsLeft.reset();
        commitConfiguration(reply);
    }
}

// The field sets' checksums from first to last; 32 stands for the whole configuration's.
void SimulatedController::configurationCrcs(const ZANPacket &request, ZANPacket &reply)
{
    const SimConfigStore &c = _state.config;
    const u8 first = request.payload[0];
    const u8 last = request.payload[1];
    // Asking for 30 to 32 returns the CRCs of field sets 30 and 31 and then the global one. The
    // limit also keeps the index below within the 32 stored entries.
    if (last < first || last > 32) {
        nack(request, reply, ZAN_NACK_INVALID_INPUT);
        return;
    }
    ZANVarRange range{};
    range.first = first;
    range.last = last;
    for (u32 i = first; i <= last; ++i) {
        range.values[i - first] = i == 32 ? c.globalCrc : c.fieldsetCrcs[i];
    }
    ZANPayload_packVarRange(&reply, &range);
}

// The static defaults keep the parameters a test made read-only; the dynamic ones restore the field sets.
void SimulatedController::restoreDefaults(bool dynamic, ZANPacket &reply)
{
    SimConfigStore &c = _state.config;
    if (dynamic) {
        c.fieldsets = c.defaultFieldsets;
    } else {
        for (std::size_t i = 0; i < 250; ++i) {
            if (_state.readOnlyParameters.count(static_cast<u8>(i)) == 0) {
                _state.parameters[i] = c.defaultParameters[i];
            }
        }
    }
    // Defaults take effect without a commit, so number and commits stay as they are and only the
    // CRCs and the hash are renewed.
    refreshConfigurationChecks();
    reply.payload[0] = 0;
    reply.length = 1;
}

void SimulatedController::sensorDefault(const ZANPacket &request, ZANPacket &reply)
{
    const u8 node = request.payload[0];
    const u8 variable = request.payload[1];
    const u32 flag = ZANUtils_readU32BE(request.payload + 2);
    // Nodes count from 1, so 0 and numbers past the last sensor are refused before the subtraction
    // below.
    if (node == 0 || node > _state.sensors.size()) {
        nack(request, reply, ZAN_NACK_INVALID_INPUT);
        return;
    }
    _state.sensors[node - 1].variables.erase(variable);
    reply.payload[0] = node;
    // The flag is only handed back; it has no bearing on what is erased, and the variable is not
    // part of the answer.
    ZANUtils_writeU32BE(flag, reply.payload + 1);
    reply.length = 5;
}

void SimulatedController::nonVolatileCommand(const ZANPacket &request, ZANPacket &reply)
{
    SimConfigStore &c = _state.config;
    switch (request.msgId) {
    case ZAN_CMD_FEE_OPEN:
        // One page at a time: the reads and writes below carry no page number and act on the page
        // opened here, so a second open must wait for a close.
        if (c.openPage) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            break;
        }
        c.openPage = request.payload[0];
        reply.length = 0;
        break;
    case ZAN_CMD_FEE_CLOSE:
        if (!c.openPage) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            break;
        }
        c.openPage.reset();
        reply.length = 0;
        break;
    case ZAN_CMD_FEE_READ:
    case ZAN_CMD_FEE_WRITE: {
        const u16 address = ZANUtils_readU16BE(request.payload);
        const u16 length = ZANUtils_readU16BE(request.payload + 2);
        // Reads and writes share the limit: four bytes of address and length plus the data must
        // fit the reply's capacity.
        if (!c.openPage || 4u + length > reply.capacity) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            break;
        }
        std::vector<u8> &page = c.feePages[*c.openPage];
        // The page grows on reading too, so bytes not written before read as 0. For address 16 and
        // length 8 it becomes at least 24 bytes long.
        if (page.size() < static_cast<std::size_t>(address) + length) {
            page.resize(static_cast<std::size_t>(address) + length, 0);
        }
        if (request.msgId == ZAN_CMD_FEE_WRITE) {
            const u32 have = carried(request) >= 4 ? carried(request) - 4 : 0;
            // If fewer bytes came than the length claims, the rest of the range keeps its old
            // content.
            std::memcpy(page.data() + address, request.payload + 4, std::min<u32>(have, length));
            reply.length = 0;
            break;
        }
        ZANUtils_writeU16BE(address, reply.payload);
        ZANUtils_writeU16BE(length, reply.payload + 2);
        std::memcpy(reply.payload + 4, page.data() + address, length);
        reply.length = static_cast<u16>(4 + length);
        break;
    }
    case ZAN_CMD_GET_NSAFE_STRING: {
        const u8 slot = request.payload[0];
        const std::string &text = c.nonSafeStrings[slot];
        const std::size_t length = std::min(text.size(), kStringMax);
        reply.payload[0] = slot;
        reply.payload[1] = static_cast<u8>(length);
        std::memcpy(reply.payload + 2, text.data(), length);
        reply.length = static_cast<u16>(2 + length);
        break;
    }
    case ZAN_CMD_SET_NSAFE_STRING: {
        const u8 slot = request.payload[0];
        const u8 length = request.payload[1];
        // Both limits come before the copy: a length of 5 needs at least 7 carried bytes.
        if (length > kStringMax || carried(request) < 2u + length) {
            nack(request, reply, ZAN_NACK_INVALID_INPUT);
            break;
        }
        c.nonSafeStrings[slot] = std::string(reinterpret_cast<const char *>(request.payload + 2), length);
        ZANPayload_putByteU16(reply.payload, slot, length);
        reply.length = 3;
        break;
    }
    case ZAN_CMD_DO_CIP_SAFETY_ACTION:
        c.cipActions.push_back(request.payload[0]);
        reply.length = 0;
        break;
    default: nack(request, reply, ZAN_NACK_INVALID_INPUT); break;
    }
}

} // namespace Corvane::Testing
