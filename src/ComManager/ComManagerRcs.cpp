// RCS reading: the detections of one sensor with their raw RCS values, and the heatmap request.
#include "ComManager.h"

#include "ComManagerInternal.h"
#include "Log.h"
#include "RcsValueEntry.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <algorithm>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

constexpr u32 kRcsEntries = 4;
constexpr u32 kRcsEntrySize = 11;

// Shared by every manager of the process; it only feeds the difference in the RCS log line.
u32 g_lastRcsSequence = 0;

// The node byte and the count, and every detection the count announces (at most four are read).
bool checkRcsReply(const ZANPacket *response, const ZANPacket *)
{
    if (!carries(*response, 2)) {
        return false;
    }
    const u32 count = std::min<u32>(response->payload[1], kRcsEntries);
    return carries(*response, 2 + kRcsEntrySize * count);
}

} // namespace

bool ComManager::startRcsAcquisition(u8 node)
{
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, ZAN_CMD_RCS_READER_START, HeaderClass::NoMirroring)) {
        return false;
    }
    const ZANNodeVarValue payload{node, 0, 0};
    ZANPayload_packNodeVarValue(&request, &payload);
    return exchange(request, reply, acceptResponse, {});
}

bool ComManager::getTargetRcsValues(u8 node, RcsValueEntry *entries)
{
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, ZAN_CMD_RCS_READER_GET, HeaderClass::NoMirroring)) {
        return false;
    }
    const ZANNodeVarValue payload{node, 0, 0};
    ZANPayload_packNodeVarValue(&request, &payload);
    if (!exchange(request, reply, checkRcsReply, {})) {
        return false;
    }
    if (reply.payload[0] != node) {
        ZAN_LOG_WARNING("Wrong node ID");
        return false;
    }
    const u32 count = std::min<u32>(reply.payload[1], kRcsEntries);
    for (u32 i = 0; i < count; ++i) {
        const u8 *in = reply.payload + 2 + kRcsEntrySize * i;
        RcsValueEntry entry;
        entry.sequenceNumber = ZANUtils_readU32BE(in);
        entry.distance = ZANUtils_readU16BE(in + 4);
        entry.azimuth = in[6];
        entry.rawRcs = ZANUtils_readU32BE(in + 7);
        if (entries != nullptr) {
            entries[i] = entry;
        }
        if (entry.distance != 0) {
            ZAN_LOG_INFO("Values:%?i\t%?i\t%?i\t%?i\t%?i", entry.sequenceNumber,
                         entry.sequenceNumber - g_lastRcsSequence, entry.distance, entry.azimuth, entry.rawRcs);
        }
        g_lastRcsSequence = entry.sequenceNumber;
    }
    return true;
}

bool ComManager::getTargetRcs(u8 node)
{
    if (!startRcsAcquisition(node)) {
        return false;
    }
    RcsValueEntry entries[kRcsEntries];
    while (getTargetRcsValues(node, entries)) {
    }
    ZAN_LOG_WARNING("Error");
    return false;
}

// The heatmap reply has no decoder: one request, then the operation reports that nothing came of it.
bool ComManager::getHeatmap(u8)
{
    ZANPacket request{};
    ZANPacket reply{};
    if (beginRequest(request, ZAN_CMD_HEATMAP_READER_GET, HeaderClass::NoMirroring)) {
        exchange(request, reply, acceptResponse, {});
    }
    ZAN_LOG_WARNING("Error");
    return false;
}

} // namespace Corvane
