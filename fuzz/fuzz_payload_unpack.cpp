// Feeds arbitrary bytes as a reply packet (hostile length, capacity and ranges) to every unpack function, and
// the unpacked records back through their packs, which must never write past the packet's capacity.
#include "ZANPacket.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Packs must stay inside the capacity: the bytes after it keep this pattern.
constexpr u8 kGuard = 0xC3;

void checkGuard(const ZANPacket &packet, bool lengthMayExceed)
{
    // The capacity comes from two input bytes and can reach 65535, so the smaller of it and the
    // array size keeps the scan inside payload. A capacity at or above the array size leaves no
    // guard bytes to check.
    const u32 limit = std::min<u32>(packet.capacity, ZAN_PACKET_MAX_PAYLOAD);
    for (u32 i = limit; i < ZAN_PACKET_MAX_PAYLOAD; ++i) {
        if (packet.payload[i] != kGuard) {
            std::abort();
        }
    }
    // packBytes alone reports a span that does not fit by its count, so that encoding fails.
    if (!lengthMayExceed && packet.length != ZAN_PACKET_LENGTH_UNSET && packet.length > limit) {
        std::abort();
    }
}

// Fills the whole payload with the guard byte, so that checkGuard can tell written bytes from
// untouched ones. The unset length lets a pack that writes nothing pass the length check.
ZANPacket freshRequest(u16 capacity)
{
    ZANPacket packet{};
    std::memset(packet.payload, kGuard, sizeof(packet.payload));
    packet.capacity = capacity;
    packet.length = ZAN_PACKET_LENGTH_UNSET;
    return packet;
}

} // namespace

// The first eight bytes steer the run and the rest is payload: flags, two length bytes, mode,
// revision, two bytes of request capacity, and the fee buffer's size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Without all eight steering bytes data[7] would be read out of bounds and size - 8 below
    // would wrap round to a huge number.
    if (size < 8) {
        return 0;
    }
    auto reply = std::make_unique<ZANPacket>();
    *reply = ZANPacket{};
    reply->flags = data[0];
    // The length is taken as claimed, high byte first, and is not tied to the bytes that follow:
    // 0x01 0x02 claims 258 even if the input holds ten. Payload bytes the input does not supply
    // stay zero.
    reply->length = static_cast<u16>((data[1] << 8) | data[2]);
    reply->capacity = ZANPacket_capacityForFlags(reply->flags);
    const u8 mode = data[3];
    // Keeps the revision in 0 to 39; a byte of 45 gives 5. The packs that take a revision get the
    // same one as their unpacks.
    const u32 paramRev = static_cast<u32>(data[4] % 40);
    const u16 requestCapacity = static_cast<u16>((data[5] << 8) | data[6]);
    const u32 userCapacity = data[7];
    const std::size_t payloadSize = std::min<std::size_t>(size - 8, ZAN_PACKET_MAX_PAYLOAD);
    std::memcpy(reply->payload, data + 8, payloadSize);
    const ZANPacket *r = reply.get();

    // The record starts zeroed because packVarValue below sends it whatever the unpack returned.
    ZANVarValue varValue{};
    ZANPayload_unpackVarValue(r, &varValue);
    auto range = std::make_unique<ZANVarRange>();
    ZANPayload_unpackVarRange(r, range.get());
    auto range16 = std::make_unique<ZANVarRange16>();
    ZANPayload_unpackVarRange16(r, range16.get());
    ZANNodeVarValue nodeValue{};
    ZANPayload_unpackNodeVarValue(r, &nodeValue);
    ZANByteU16 byteU16{};
    ZANPayload_unpackByteU16(r, &byteU16);
    ZANShortString shortString{};
    // Both password unpacks write the same record, so the length check and packSetPassword see it
    // as the last write left it.
    ZANPayload_unpackVerifyPassword(r, &shortString);
    ZANPayload_unpackSetPassword(r, &shortString);
    ZANNsafeString nsafe{};
    ZANPayload_unpackGetNsafeString(r, &nsafe);
    if (shortString.length > 32 || nsafe.length > 32) {
        std::abort();
    }
    u8 three[3];
    ZANPayload_unpackVerifySecurePassword(r, three);
    u64 random = 0;
    ZANPayload_unpackGetRandomNum(r, &random);
    u32 logStart = 0;
    ZANPayload_unpackGetEventLogStart(r, &logStart);
    ZANByteSpan span{};
    ZANPayload_getPayloadSpan(r, &span);
    if (span.length > ZAN_PACKET_MAX_PAYLOAD) {
        std::abort();
    }
    u8 byte = 0;
    ZANPayload_unpackByte(r, &byte);
    u8 hash[16];
    ZANPayload_unpackGetConfigurationHash(r, hash);
    ZANCommitResult commit{};
    ZANPayload_unpackCommit(r, &commit);
    ZANPacket refused{};
    u8 b2 = 0, b3 = 0, detail = 0;
    // The refused request is rebuilt in a packet of its own, and packNack later sends it with the
    // same three bytes.
    ZANPayload_unpackNack(&refused, r, &b2, &b3, &detail);
    (void)ZANPayload_getNackDetail(r);
    ZANUserRecord user{};
    ZANPayload_unpackUser(r, &user);
    if (user.nameLength > 15) {
        std::abort();
    }
    ZANStreamBlock block{};
    ZANPayload_unpackGetStreamedConfig(r, &block);
    // The block's end is compared with the end of the reply's payload array: four bytes starting
    // four before that end pass, five abort.
    if (block.data + block.length > r->payload + ZAN_PACKET_MAX_PAYLOAD) {
        std::abort();
    }
    StreamCmdInfo streamInfo{};
    ZANPayload_unpackSetStreamedConfig(r, &streamInfo);
    // An exactly sized destination, so that any copy past the caller's capacity is caught.
    std::vector<u8> feeData(userCapacity);
    // A capacity of 0 makes an empty vector, for which a null pointer is passed together with that
    // capacity of 0.
    ZANFeePage fee{0, 0, feeData.empty() ? nullptr : feeData.data()};
    ZANPayload_unpackFee(r, &fee, userCapacity);
    ZANParamRev rev{};
    ZANPayload_unpackGetParamRev(r, &rev);

    ZANItemCursor cursor{};
    ZANPayload_initCursor(&cursor, mode);
    u8 item = 0;
    // The loop ends only when nextByte returns non-zero, so a reader that never refused would hang
    // the run here.
    while (ZANPayload_nextByte(&cursor, r, &item) == 0) {
    }
    // The second walk needs a cursor set up afresh, as the first has moved it. The id and value of
    // its last item are used again by the append loop below.
    ZANPayload_initCursor(&cursor, mode);
    u8 id = 0;
    u32 value = 0;
    while (ZANPayload_nextVarValue(&cursor, r, &id, &value) == 0) {
    }

    auto fieldV0 = std::make_unique<ZANSensorFieldV0>();
    ZANPayload_unpackSensorFieldV0(r, fieldV0.get(), paramRev);
    auto table = std::make_unique<ZANSensorFieldTable>();
    ZANPayload_unpackSensorFieldTable(r, table.get(), paramRev);
    auto validation = std::make_unique<ZANValidationStatus>();
    ZANPayload_unpackGetValidationStatus(r, validation.get(), mode, paramRev);
    ZANStatusInfo status{};
    ZANPayload_unpackGetStatus(r, &status);
    ZANAlarmInfo alarm{};
    ZANPayload_unpackAlarmInfo(r, &alarm, paramRev);
    ZANMutingTime muting{};
    ZANPayload_unpackGetMutingTime(r, &muting);
    ZANDiscoveryInfo discovery{};
    ZANPayload_unpackGetDiscoverySerialNumber(r, &discovery);
    auto infoRev = std::make_unique<ZANSensorInfoRev>();
    const u32 infoEnd = ZANPayload_unpackGetInfoRevS(r, infoRev.get());
    // The returned number may pass the payload size by up to 23; one of 24 more aborts.
    if (infoEnd > ZAN_PACKET_MAX_PAYLOAD + 23u) {
        std::abort();
    }

    // What was read goes back out through the packs into a packet of a hostile capacity.
    auto request = std::make_unique<ZANPacket>();
    // Each pack gets a newly guarded packet, so bytes written by one pack cannot be blamed on the
    // next. The check runs straight after the call, while the packet still holds only that pack's
    // output.
    auto pack = [&](auto &&call, bool lengthMayExceed = false) {
        *request = freshRequest(requestCapacity);
        call(request.get());
        checkGuard(*request, lengthMayExceed);
    };
    pack([&](ZANPacket *p) { ZANPayload_packVarValue(p, &varValue); });
    pack([&](ZANPacket *p) { ZANPayload_packVarRange(p, range.get()); });
    pack([&](ZANPacket *p) { ZANPayload_packVarRange16(p, range16.get()); });
    pack([&](ZANPacket *p) { ZANPayload_packNodeVarValue(p, &nodeValue); });
    pack([&](ZANPacket *p) { ZANPayload_packByteU16(p, &byteU16); });
    pack([&](ZANPacket *p) { ZANPayload_packSetPassword(p, &shortString); });
    pack([&](ZANPacket *p) { ZANPayload_packSetNsafeString(p, &nsafe); });
    pack([&](ZANPacket *p) { ZANPayload_packU64(p, random); });
    pack([&](ZANPacket *p) { ZANPayload_packU32(p, logStart); });
    // A span of 200 bytes sent into a capacity of 100 may leave the length at 200, which the true
    // argument permits, but the bytes from 100 on must still hold the guard.
    pack([&](ZANPacket *p) { ZANPayload_packBytes(p, &span); }, true);
    pack([&](ZANPacket *p) { ZANPayload_packConfigurationHash(p, hash); });
    pack([&](ZANPacket *p) { ZANPayload_packCommit(p, &commit); });
    pack([&](ZANPacket *p) { ZANPayload_packNack(p, &refused, b2, b3, detail); });
    pack([&](ZANPacket *p) { ZANPayload_packUser(p, &user); });
    pack([&](ZANPacket *p) { ZANPayload_packSetStreamedConfig(p, &block); });
    pack([&](ZANPacket *p) {
        ZANFeePage out{fee.page, fee.length, feeData.empty() ? nullptr : feeData.data()};
        // The length is cut to what the buffer holds, so that packFee is not told to read past it:
        // 300 with a buffer of 200 becomes 200.
        if (out.length > feeData.size()) {
            out.length = static_cast<u16>(feeData.size());
        }
        ZANPayload_packFee(p, &out);
    });
    pack([&](ZANPacket *p) { ZANPayload_packParamRev(p, &rev); });
    pack([&](ZANPacket *p) {
        ZANItemCursor writer{};
        ZANPayload_initCursor(&writer, mode);
        // Writes var values and single bytes in turn through one cursor until either append
        // refuses. It is the refusal of a full packet that ends the loop, so an append must not
        // report success for ever.
        while (ZANPayload_appendVarValue(&writer, p, id, value) == 0 && ZANPayload_appendByte(&writer, p, byte) == 0) {
        }
    });
    pack([&](ZANPacket *p) { ZANPayload_packSensorFieldV0(p, fieldV0.get(), paramRev); });
    pack([&](ZANPacket *p) { ZANPayload_packSensorFieldTable(p, table.get(), paramRev); });
    pack([&](ZANPacket *p) { ZANPayload_packValidationStatus(p, validation.get(), mode); });
    pack([&](ZANPacket *p) { ZANPayload_packStatus(p, &status); });
    pack([&](ZANPacket *p) { ZANPayload_packAlarmInfo(p, &alarm); });
    pack([&](ZANPacket *p) { ZANPayload_packMutingTime(p, &muting); });
    pack([&](ZANPacket *p) { ZANPayload_packDiscoverySerialNumber(p, &discovery); });
    pack([&](ZANPacket *p) { ZANPayload_packGetInfoRevS(p, infoRev.get()); });
    return 0;
}
