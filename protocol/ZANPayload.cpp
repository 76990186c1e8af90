/*
 * Converts between structs and the payload bytes of a ZANPacket, with fields at fixed offsets and
 * multi-byte numbers high byte first. The packers check their pointers and the room before they
 * write, and set packet->length last. Outside the item list a refusal is not reported: the call
 * just returns, and only packBytes and packUser still set a length when the room is short. The
 * unpackers read through a Reader over the packet, while the put and get helpers and the boot and
 * flash functions take bare buffers whose size the caller must guarantee. Item lists advance
 * through a cursor that the caller keeps between calls.
 */
#include "ZANPayload.h"

#include "ZANParameterRevisions.h"
#include "ZANPayloadInternal.h"

#include <algorithm>
#include <cstring>

using ZANPayloadDetail::fits;
using ZANPayloadDetail::Reader;
using ZANPayloadDetail::room;

namespace {

// Values of a range that fit both the table and the bytes that hold them; 0 when last is below first.
u32 rangeCount(u8 first, u8 last, u32 bytesAvailable, u32 valueSize)
{
    // A reversed range read from a reply must give no values. Without this test, first 5 and last
    // 3 would wrap to a huge count, and the limits below would turn it into a read of everything
    // available.
    if (last < first) {
        return 0;
    }
    // Counted in 32 bits because 0 to 255 is 256 values, one more than a u8 holds.
    const u32 wanted = static_cast<u32>(last - first) + 1u;
    // The division drops a value cut off by the end of the reply: first 10 and last 12 ask for
    // three values, but 9 bytes hold only two whole 4-byte values, so at most two are read.
    return std::min({wanted, static_cast<u32>(ZAN_PAYLOAD_RANGE_MAX), bytesAvailable / valueSize});
}

// Packs a range of values of valueSize bytes; refused when last is below first or the range does not fit.
template <typename Range, typename Write>
void packRange(ZANPacket *packet, const Range *range, u32 valueSize, Write write)
{
    if (packet == nullptr || range == nullptr || range->last < range->first) {
        return;
    }
    const u32 count = static_cast<u32>(range->last - range->first) + 1u;
    // Two bytes for first and last, then the values: 10 to 12 with 4-byte values takes 2 + 4 * 3 =
    // 14 bytes.
    const u32 size = 2u + valueSize * count;
    // The room alone does not protect range->values: the loop reads count entries from it, so the
    // count must also stay within the table.
    if (count > ZAN_PAYLOAD_RANGE_MAX || !fits(packet, size)) {
        return;
    }
    packet->payload[0] = range->first;
    packet->payload[1] = range->last;
    for (u32 k = 0; k < count; ++k) {
        write(range->values[k], packet->payload + 2 + valueSize * k);
    }
    packet->length = static_cast<u16>(size);
}

// Writes a length byte and then the text, without a terminator. Text over ZAN_PAYLOAD_STRING_MAX
// is refused whole, not shortened, and the packet stays as it was.
void packShortString(ZANPacket *packet, const ZANShortString *text)
{
    if (packet == nullptr || text == nullptr || text->length > ZAN_PAYLOAD_STRING_MAX) {
        return;
    }
    const u32 size = text->length + 1u;
    // Stricter than fits(): the string must leave at least one byte of the room unused. With a
    // room of 52 bytes, a text of 50 (size 51) is accepted and one of 51 is not.
    if (size >= room(packet)) {
        return;
    }
    packet->payload[0] = text->length;
    std::memcpy(packet->payload + 1, text->text, text->length);
    packet->length = static_cast<u16>(size);
}

// Reads what packShortString writes. No terminator is added, so text->length is the only mark of
// where the text ends.
void unpackShortString(const ZANPacket *packet, ZANShortString *text)
{
    if (packet == nullptr || text == nullptr) {
        return;
    }
    // The length byte comes from the other side and is only a claim, so it is cut to the text
    // buffer and to the bytes that follow it: a length of 40 with 10 bytes behind it gives 10.
    const Reader reply(packet);
    const u32 length =
        std::min({static_cast<u32>(reply.byte(0)), static_cast<u32>(ZAN_PAYLOAD_STRING_MAX), reply.available(1)});
    text->length = static_cast<u8>(length);
    reply.bytes(1, text->text, length);
}

} // namespace

// ---- Variable values ----

void ZANPayload_packVarValue(ZANPacket *packet, const ZANVarValue *value)
{
    if (packet == nullptr || value == nullptr || !fits(packet, ZAN_PAYLOAD_VAR_VALUE_SIZE)) {
        return;
    }
    ZANPayload_putVarValue(packet->payload, value->id, value->value);
    packet->length = ZAN_PAYLOAD_VAR_VALUE_SIZE;
}

// Takes the same five bytes as ZANPayload_getVarValue, but through the Reader, which knows the
// packet; the get helper has only a pointer.
void ZANPayload_unpackVarValue(const ZANPacket *packet, ZANVarValue *value)
{
    if (packet == nullptr || value == nullptr) {
        return;
    }
    const Reader reply(packet);
    value->id = reply.byte(0);
    value->value = reply.u32be(1);
}

// Writes five bytes: id 7 with value 0x01020304 becomes 07 01 02 03 04. It cannot check the space
// behind out; packVarValue and appendVarValue test the room before they call it.
void ZANPayload_putVarValue(u8 *out, u8 id, u32 value)
{
    if (out == nullptr) {
        return;
    }
    out[0] = id;
    ZANUtils_writeU32BE(value, out + 1);
}

// Needs five readable bytes at in. If a pointer is null, neither output is written, so the
// caller's earlier values remain.
void ZANPayload_getVarValue(const u8 *in, u8 *id, u32 *value)
{
    if (in == nullptr || id == nullptr || value == nullptr) {
        return;
    }
    *id = in[0];
    *value = ZANUtils_readU32BE(in + 1);
}

void ZANPayload_packVarRange(ZANPacket *packet, const ZANVarRange *range)
{
    packRange(packet, range, 4, [](u32 v, u8 *out) { ZANUtils_writeU32BE(v, out); });
}

// Keeps first and last as the reply gives them, even when fewer values could be read. Entries of
// range->values past the computed count are not touched, so last - first + 1 does not prove that
// so many values arrived.
void ZANPayload_unpackVarRange(const ZANPacket *packet, ZANVarRange *range)
{
    if (packet == nullptr || range == nullptr) {
        return;
    }
    const Reader reply(packet);
    range->first = reply.byte(0);
    range->last = reply.byte(1);
    // The values start after the two range bytes, so only the bytes from offset 2 on count as
    // available.
    const u32 count = rangeCount(range->first, range->last, reply.available(2), 4);
    for (u32 k = 0; k < count; ++k) {
        range->values[k] = reply.u32be(2 + 4 * k);
    }
}

// Same layout as the 32-bit range but two bytes per value: 10 to 12 takes 2 + 2 * 3 = 8 bytes. The
// payload does not record the width, so the reader must pick the matching unpack function.
void ZANPayload_packVarRange16(ZANPacket *packet, const ZANVarRange16 *range)
{
    packRange(packet, range, 2, [](u16 v, u8 *out) { ZANUtils_writeU16BE(v, out); });
}

void ZANPayload_unpackVarRange16(const ZANPacket *packet, ZANVarRange16 *range)
{
    if (packet == nullptr || range == nullptr) {
        return;
    }
    const Reader reply(packet);
    range->first = reply.byte(0);
    range->last = reply.byte(1);
    const u32 count = rangeCount(range->first, range->last, reply.available(2), 2);
    for (u32 k = 0; k < count; ++k) {
        range->values[k] = reply.u16be(2 + 2 * k);
    }
}

// Lays out the node at 0, the variable at 1 and the value at 2 to 5; the extra node byte moves the
// value one place on from where packVarValue puts it.
void ZANPayload_packNodeVarValue(ZANPacket *packet, const ZANNodeVarValue *value)
{
    if (packet == nullptr || value == nullptr || !fits(packet, ZAN_PAYLOAD_NODE_VAR_VALUE_SIZE)) {
        return;
    }
    packet->payload[0] = value->node;
    packet->payload[1] = value->variable;
    ZANUtils_writeU32BE(value->value, packet->payload + 2);
    packet->length = ZAN_PAYLOAD_NODE_VAR_VALUE_SIZE;
}

void ZANPayload_unpackNodeVarValue(const ZANPacket *packet, ZANNodeVarValue *value)
{
    if (packet == nullptr || value == nullptr) {
        return;
    }
    const Reader reply(packet);
    value->node = reply.byte(0);
    value->variable = reply.byte(1);
    value->value = reply.u32be(2);
}

void ZANPayload_packByteU16(ZANPacket *packet, const ZANByteU16 *value)
{
    if (packet == nullptr || value == nullptr || !fits(packet, ZAN_PAYLOAD_BYTE_U16_SIZE)) {
        return;
    }
    ZANPayload_putByteU16(packet->payload, value->id, value->value);
    packet->length = ZAN_PAYLOAD_BYTE_U16_SIZE;
}

void ZANPayload_unpackByteU16(const ZANPacket *packet, ZANByteU16 *value)
{
    if (packet == nullptr || value == nullptr) {
        return;
    }
    const Reader reply(packet);
    value->id = reply.byte(0);
    value->value = reply.u16be(1);
}

// Writes three bytes, the id and then the value; as with putVarValue, the caller must have made
// sure of the space.
void ZANPayload_putByteU16(u8 *out, u8 id, u16 value)
{
    if (out == nullptr) {
        return;
    }
    out[0] = id;
    ZANUtils_writeU16BE(value, out + 1);
}

void ZANPayload_getByteU16(const u8 *in, u8 *id, u16 *value)
{
    if (in == nullptr || id == nullptr || value == nullptr) {
        return;
    }
    *id = in[0];
    *value = ZANUtils_readU16BE(in + 1);
}

// ---- Boot and flash ----

void ZANPayload_unpackGetBoot(const u8 *in, u8 *variable, u8 *value)
{
    if (in == nullptr || variable == nullptr || value == nullptr) {
        return;
    }
    *variable = in[0];
    *value = in[1];
}

// Needs five readable bytes: the variable, then the value at 1 to 4.
void ZANPayload_unpackGetBootRevision(const u8 *in, u8 *variable, u32 *value)
{
    if (in == nullptr || variable == nullptr || value == nullptr) {
        return;
    }
    *variable = in[0];
    *value = ZANUtils_readU32BE(in + 1);
}

// Fills 37 bytes of out: the variable at 0, the address at 1 to 4 and the data at 5 to 36. data32
// must always supply 32 bytes, so the caller pads a shorter last piece.
void ZANPayload_packFlashWrite(u8 *out, u8 variable, u32 address, const u8 *data32)
{
    if (out == nullptr || data32 == nullptr) {
        return;
    }
    out[0] = variable;
    ZANUtils_writeU32BE(address, out + 1);
    std::memcpy(out + 5, data32, 32);
}

// Like packFlashWrite without the address: the data moves up to offset 1, and 33 bytes of out are
// filled.
void ZANPayload_packVarBlock(u8 *out, u8 variable, const u8 *data32)
{
    if (out == nullptr || data32 == nullptr) {
        return;
    }
    out[0] = variable;
    std::memcpy(out + 1, data32, 32);
}

// ---- Strings ----

void ZANPayload_packVerifyPassword(ZANPacket *packet, const ZANShortString *text)
{
    packShortString(packet, text);
}

void ZANPayload_packSetPassword(ZANPacket *packet, const ZANShortString *text)
{
    packShortString(packet, text);
}

void ZANPayload_unpackVerifyPassword(const ZANPacket *packet, ZANShortString *text)
{
    unpackShortString(packet, text);
}

void ZANPayload_unpackSetPassword(const ZANPacket *packet, ZANShortString *text)
{
    unpackShortString(packet, text);
}

void ZANPayload_packSetNsafeString(ZANPacket *packet, const ZANNsafeString *text)
{
    if (packet == nullptr || text == nullptr || text->length > ZAN_PAYLOAD_STRING_MAX) {
        return;
    }
    const u32 size = text->length + 2u;
    // Keeps one byte of the room unused, as packShortString does; the id in front makes the size
    // the text length plus 2.
    if (size >= room(packet)) {
        return;
    }
    packet->payload[0] = text->id;
    packet->payload[1] = text->length;
    std::memcpy(packet->payload + 2, text->text, text->length);
    packet->length = static_cast<u16>(size);
}

// The id at offset 0 pushes the length to 1 and the text to 2. The stated length is limited in the
// same way as in unpackShortString, and no terminator is added.
void ZANPayload_unpackGetNsafeString(const ZANPacket *packet, ZANNsafeString *text)
{
    if (packet == nullptr || text == nullptr) {
        return;
    }
    const Reader reply(packet);
    text->id = reply.byte(0);
    const u32 length =
        std::min({static_cast<u32>(reply.byte(1)), static_cast<u32>(ZAN_PAYLOAD_STRING_MAX), reply.available(2)});
    text->length = static_cast<u8>(length);
    reply.bytes(2, text->text, length);
}

// ---- Numbers and raw payloads ----

void ZANPayload_unpackVerifySecurePassword(const ZANPacket *packet, u8 *out3)
{
    if (packet == nullptr || out3 == nullptr) {
        return;
    }
    Reader(packet).bytes(0, out3, ZAN_PAYLOAD_SECURE_STEP_SIZE);
}

void ZANPayload_unpackGetRandomNum(const ZANPacket *packet, u64 *value)
{
    if (packet == nullptr || value == nullptr) {
        return;
    }
    *value = Reader(packet).u64be(0);
}

void ZANPayload_packU64(ZANPacket *packet, u64 value)
{
    if (packet == nullptr || !fits(packet, 8)) {
        return;
    }
    ZANUtils_writeU64BE(value, packet->payload);
    packet->length = 8;
}

void ZANPayload_packU32(ZANPacket *packet, u32 value)
{
    if (packet == nullptr || !fits(packet, 4)) {
        return;
    }
    ZANUtils_writeU32BE(value, packet->payload);
    packet->length = 4;
}

void ZANPayload_unpackGetEventLogStart(const ZANPacket *packet, u32 *value)
{
    if (packet == nullptr || value == nullptr) {
        return;
    }
    *value = Reader(packet).u32be(0);
}

// Hands out a view, not a copy: span->data points into the packet, so it holds only while the
// packet exists and its payload is not rewritten.
void ZANPayload_getPayloadSpan(const ZANPacket *packet, ZANByteSpan *span)
{
    if (packet == nullptr || span == nullptr) {
        return;
    }
    span->data = packet->payload;
    span->length = ZANPayloadDetail::replyLength(packet);
}

void ZANPayload_unpackByte(const ZANPacket *packet, u8 *value)
{
    if (packet == nullptr || value == nullptr) {
        return;
    }
    *value = Reader(packet).byte(0);
}

// Does not refuse a span that is too long: the payload is left zeroed and the length still states
// the size asked for, so the excess stays visible. A null data pointer is accepted only with
// length 0.
void ZANPayload_packBytes(ZANPacket *packet, const ZANByteSpan *span)
{
    if (packet == nullptr || span == nullptr || (span->data == nullptr && span->length != 0)) {
        return;
    }
    // Clears the whole room so that no bytes of an earlier payload remain behind a short span. It
    // runs before the copy, so span must not point into this packet's own payload, as a span from
    // getPayloadSpan does.
    std::memset(packet->payload, 0, room(packet));
    if (fits(packet, span->length) && span->length > 0) {
        std::memcpy(packet->payload, span->data, span->length);
    }
    // Never the unset marker, and never a wrapped count that could look as if it fitted.
    packet->length = static_cast<u16>(std::min<u32>(span->length, ZAN_PACKET_LENGTH_UNSET - 1u));
}

void ZANPayload_packConfigurationHash(ZANPacket *packet, const u8 *hash16)
{
    if (packet == nullptr || hash16 == nullptr || !fits(packet, ZAN_PAYLOAD_HASH_SIZE)) {
        return;
    }
    std::memcpy(packet->payload, hash16, ZAN_PAYLOAD_HASH_SIZE);
    packet->length = ZAN_PAYLOAD_HASH_SIZE;
}

void ZANPayload_unpackGetConfigurationHash(const ZANPacket *packet, u8 *hash16)
{
    if (packet == nullptr || hash16 == nullptr) {
        return;
    }
    Reader(packet).bytes(0, hash16, ZAN_PAYLOAD_HASH_SIZE);
}

void ZANPayload_packCommit(ZANPacket *packet, const ZANCommitResult *commit)
{
    if (packet == nullptr || commit == nullptr || !fits(packet, ZAN_PAYLOAD_COMMIT_SIZE)) {
        return;
    }
    packet->payload[0] = commit->node;
    packet->payload[1] = commit->variable;
    ZANUtils_writeU32BE(commit->value, packet->payload + 2);
    std::memcpy(packet->payload + 5, commit->hash, ZAN_PAYLOAD_HASH_SIZE);
    packet->length = ZAN_PAYLOAD_COMMIT_SIZE;
}

void ZANPayload_unpackCommit(const ZANPacket *packet, ZANCommitResult *commit)
{
    if (packet == nullptr || commit == nullptr) {
        return;
    }
    const Reader reply(packet);
    commit->node = reply.byte(0);
    commit->variable = reply.byte(1);
    commit->value = reply.u32be(2);
    reply.bytes(5, commit->hash, ZAN_PAYLOAD_HASH_SIZE);
}

// Lays out the time at 0 to 7, the name from 8 and the flag at 32. A name that is too long is
// shortened, not refused.
void ZANPayload_packCommitRequest(ZANPacket *packet, u64 pcTime, const char *pcName, u8 flag)
{
    if (packet == nullptr || pcName == nullptr || !fits(packet, ZAN_PAYLOAD_COMMIT_REQUEST_SIZE)) {
        return;
    }
    // The name is copied without a terminator, so these zeros are what ends a short name for
    // unpackCommitRequest.
    std::memset(packet->payload, 0, ZAN_PAYLOAD_COMMIT_REQUEST_SIZE);
    ZANUtils_writeU64BE(pcTime, packet->payload);
    // One byte past the limit tells whether the name goes on beyond it; a character split there is left out.
    std::size_t length = strnlen(pcName, ZAN_PAYLOAD_PC_NAME_MAX + 1);
    if (length > ZAN_PAYLOAD_PC_NAME_MAX) {
        length = ZAN_PAYLOAD_PC_NAME_MAX;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. If the first byte left out is
        // one, the cut falls inside a character, so the length steps back to its lead byte. With a
        // limit of 24, a two-byte character at 23 and 24 gives length 23. Reading pcName[length]
        // is in bounds because the name is known to be longer than the limit.
        while (length > 0 && (static_cast<u8>(pcName[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(packet->payload + 8, pcName, length);
    packet->payload[32] = flag;
    packet->length = ZAN_PAYLOAD_COMMIT_REQUEST_SIZE;
}

void ZANPayload_unpackCommitRequest(const ZANPacket *packet, ZANCommitRequest *request)
{
    if (packet == nullptr || request == nullptr) {
        return;
    }
    const Reader payload(packet);
    request->pcTime = payload.u64be(0);
    payload.bytes(8, reinterpret_cast<u8 *>(request->pcName), ZAN_PAYLOAD_PC_NAME_MAX);
    // A name that fills its whole slot carries no zero of its own, so the terminator is set here;
    // pcName must hold ZAN_PAYLOAD_PC_NAME_MAX + 1 bytes.
    request->pcName[ZAN_PAYLOAD_PC_NAME_MAX] = '\0';
    request->flag = payload.byte(32);
}

// ---- Negative acknowledgement ----

void ZANPayload_packNack(ZANPacket *packet, const ZANPacket *refused, u8 b2, u8 b3, u8 detail)
{
    if (packet == nullptr || refused == nullptr || !fits(packet, ZAN_PAYLOAD_NACK_SIZE)) {
        return;
    }
    packet->payload[0] = refused->msgId;
    packet->payload[1] = refused->seq;
    packet->payload[2] = b2;
    packet->payload[3] = b3;
    packet->payload[4] = detail;
    packet->length = ZAN_PAYLOAD_NACK_SIZE;
}

// Sets only msgId and seq of refusedOut. Its other fields keep their old content, so it identifies
// the refused packet but is not a packet to encode or read.
void ZANPayload_unpackNack(ZANPacket *refusedOut, const ZANPacket *packet, u8 *b2, u8 *b3, u8 *detail)
{
    if (refusedOut == nullptr || packet == nullptr || b2 == nullptr || b3 == nullptr || detail == nullptr) {
        return;
    }
    const Reader reply(packet);
    refusedOut->msgId = reply.byte(0);
    refusedOut->seq = reply.byte(1);
    *b2 = reply.byte(2);
    *b3 = reply.byte(3);
    *detail = reply.byte(4);
}

// Returns 0 for a null packet, which a caller cannot tell from a detail byte of 0.
u8 ZANPayload_getNackDetail(const ZANPacket *packet)
{
    if (packet == nullptr) {
        return 0;
    }
    return Reader(packet).byte(4);
}

// ---- User record ----

void ZANPayload_packUser(ZANPacket *packet, const ZANUserRecord *user)
{
    if (packet == nullptr || user == nullptr) {
        return;
    }
    // The record is built at full size first, so that a short packet can take just its beginning.
    // Starting from zeros also fills the unused part of the name slot.
    u8 record[ZAN_PAYLOAD_USER_SIZE] = {};
    const u32 capacity = room(packet);
    // A packet too small for the record goes out with as much as fits and no name.
    const bool whole = capacity >= ZAN_PAYLOAD_USER_SIZE;
    // With a room of 20, bytes 0 to 19 go out with name length 0, and the state, access level and
    // timestamp from offset 23 on are lost.
    const u8 nameLength =
        whole ? std::min(user->nameLength, static_cast<u8>(ZAN_PAYLOAD_USER_NAME_MAX)) : static_cast<u8>(0);
    record[0] = user->result;
    record[1] = user->aux;
    ZANUtils_writeU32BE(user->auxWord, record + 2);
    record[6] = nameLength;
    std::memcpy(record + 7, user->name, nameLength);
    record[23] = user->state;
    record[24] = user->accessLevel;
    ZANUtils_writeU32BE(user->timestamp, record + 25);
    const u32 size = whole ? static_cast<u32>(ZAN_PAYLOAD_USER_SIZE) : capacity;
    std::memcpy(packet->payload, record, size);
    packet->length = static_cast<u16>(size);
}

void ZANPayload_unpackUser(const ZANPacket *packet, ZANUserRecord *user)
{
    if (packet == nullptr || user == nullptr) {
        return;
    }
    const Reader reply(packet);
    user->result = reply.byte(0);
    user->aux = reply.byte(1);
    user->auxWord = reply.u32be(2);
    // Limited before it is used as a copy size, since the byte comes from the packet. The fields
    // after the name stay at 23, 24 and 25 however short the name is.
    user->nameLength = std::min(reply.byte(6), static_cast<u8>(ZAN_PAYLOAD_USER_NAME_MAX));
    std::memset(user->name, 0, sizeof(user->name));
    reply.bytes(7, user->name, user->nameLength);
    user->state = reply.byte(23);
    user->accessLevel = reply.byte(24);
    user->timestamp = reply.u32be(25);
}

// ---- Configuration-stream transfer ----

void ZANPayload_packGetStreamedConfig(ZANPacket *packet, const ZANStreamRequest *request)
{
    if (packet == nullptr || request == nullptr || !fits(packet, 4)) {
        return;
    }
    packet->payload[0] = request->index;
    packet->payload[1] = request->mode;
    ZANUtils_writeU16BE(request->value, packet->payload + 2);
    packet->length = 4;
}

// The reply has no count for its data: everything after the index and flags belongs to the block.
// block->data points into the packet, so the data must be used or copied before the packet is
// reused.
void ZANPayload_unpackGetStreamedConfig(const ZANPacket *packet, ZANStreamBlock *block)
{
    if (packet == nullptr || block == nullptr) {
        return;
    }
    const Reader reply(packet);
    block->index = reply.byte(0);
    block->flags = reply.byte(1);
    block->data = packet->payload + 2;
    block->length = static_cast<u16>(reply.available(2));
}

void ZANPayload_packSetStreamedConfig(ZANPacket *packet, const ZANStreamBlock *block)
{
    if (packet == nullptr || block == nullptr) {
        return;
    }
    // Without data the block's length is ignored, and only the index and flags go out.
    const u32 dataLength = block->data != nullptr ? block->length : 0u;
    if (!fits(packet, 2u + dataLength)) {
        return;
    }
    packet->payload[0] = block->index;
    packet->payload[1] = block->flags;
    if (dataLength > 0) {
        std::memcpy(packet->payload + 2, block->data, dataLength);
    }
    packet->length = static_cast<u16>(2u + dataLength);
}

void ZANPayload_unpackSetStreamedConfig(const ZANPacket *packet, StreamCmdInfo *info)
{
    if (packet == nullptr || info == nullptr) {
        return;
    }
    const Reader reply(packet);
    info->blockId = reply.byte(0);
    info->flags = reply.byte(1);
    info->dataLen = reply.u16be(2);
}

// ---- FEE pages ----

void ZANPayload_packFee(ZANPacket *packet, const ZANFeePage *page)
{
    if (packet == nullptr || page == nullptr) {
        return;
    }
    const u32 dataLength = page->data != nullptr ? page->length : 0u;
    if (!fits(packet, 4u + dataLength)) {
        return;
    }
    ZANUtils_writeU16BE(page->page, packet->payload);
    ZANUtils_writeU16BE(page->length, packet->payload + 2);
    if (dataLength > 0) {
        std::memcpy(packet->payload + 4, page->data, dataLength);
    }
    packet->length = static_cast<u16>(4u + dataLength);
}

// The caller sets page->data, with capacity as its size, before the call; with null data only the
// page number and length are read.
void ZANPayload_unpackFee(const ZANPacket *packet, ZANFeePage *page, u32 capacity)
{
    if (packet == nullptr || page == nullptr) {
        return;
    }
    const Reader reply(packet);
    page->page = reply.u16be(0);
    page->length = reply.u16be(2);
    if (page->data != nullptr) {
        // page->length keeps the count stated in the reply, while the copy stops at the smallest
        // of the three limits. With length 64, 48 bytes present and capacity 128, 48 are copied
        // and page->length still says 64.
        const u32 count = std::min({static_cast<u32>(page->length), reply.available(4), capacity});
        reply.bytes(4, page->data, count);
    }
}

// ---- Parameter revision ----

void ZANPayload_unpackGetParamRev(const ZANPacket *packet, ZANParamRev *rev)
{
    if (packet == nullptr || rev == nullptr) {
        return;
    }
    const Reader reply(packet);
    rev->paramRev = reply.u32be(1);
    // The revision is read first because it decides whether the bytes from offset 5 on mean
    // anything. At 29 the identity fields become 0 without being read; from 30 they come from 5,
    // 6, 10 and 14.
    const bool identity = rev->paramRev >= kIdentityInRevisionReplyRevision;
    rev->setFactoryState = identity ? reply.byte(5) : 0;
    rev->customerCode = identity ? reply.u32be(6) : 0;
    rev->serialNumber = identity ? reply.u32be(10) : 0;
    rev->controllerModelType = identity ? reply.u32be(14) : 0;
}

u32 ZANPayload_paramRevSize(u32 paramRev)
{
    // Before the identity was added the reply ends with the revision at 1 to 4, hence 5 bytes.
    return paramRev >= kIdentityInRevisionReplyRevision ? ZAN_PAYLOAD_PARAM_REV_SIZE : 5u;
}

void ZANPayload_packParamRev(ZANPacket *packet, const ZANParamRev *rev)
{
    if (packet == nullptr || rev == nullptr || !fits(packet, ZAN_PAYLOAD_PARAM_REV_SIZE)) {
        return;
    }
    ZANUtils_writeU32BE(rev->paramRev, packet->payload + 1);
    if (rev->paramRev >= kIdentityInRevisionReplyRevision) {
        packet->payload[5] = rev->setFactoryState;
        ZANUtils_writeU32BE(rev->customerCode, packet->payload + 6);
        ZANUtils_writeU32BE(rev->serialNumber, packet->payload + 10);
        ZANUtils_writeU32BE(rev->controllerModelType, packet->payload + 14);
    }
    packet->length = ZAN_PAYLOAD_PARAM_REV_SIZE;
}

// ---- Item list ----

void ZANPayload_initCursor(ZANItemCursor *cursor, u8 endMarker)
{
    if (cursor == nullptr) {
        return;
    }
    cursor->pos = 0;
    cursor->endMarker = endMarker;
}

// After each append the list is complete: the marker follows the last item and the length includes
// it. The next append overwrites that marker. With marker 0xFF, appending 7 gives 07 FF, and then
// 9 gives 07 09 FF. An item equal to the marker would end the list early for nextByte.
int ZANPayload_appendByte(ZANItemCursor *cursor, ZANPacket *packet, u8 byte)
{
    if (cursor == nullptr || packet == nullptr) {
        return -4;
    }
    // Room for two bytes, the item and the marker behind it; on -3 the list so far stays intact.
    if (cursor->pos + 2u > room(packet)) {
        return -3;
    }
    packet->payload[cursor->pos++] = byte;
    packet->payload[cursor->pos] = cursor->endMarker;
    packet->length = static_cast<u16>(cursor->pos + 1u);
    return 0;
}

int ZANPayload_appendVarValue(ZANItemCursor *cursor, ZANPacket *packet, u8 id, u32 value)
{
    if (cursor == nullptr || packet == nullptr) {
        return -4;
    }
    // Five bytes for the item and one for the marker.
    if (cursor->pos + 6u > room(packet)) {
        return -3;
    }
    ZANPayload_putVarValue(packet->payload + cursor->pos, id, value);
    cursor->pos = static_cast<u16>(cursor->pos + 5u);
    packet->payload[cursor->pos] = cursor->endMarker;
    packet->length = static_cast<u16>(cursor->pos + 1u);
    return 0;
}

// Returns 0 for an item, -3 when the bytes run out without a marker, and -4 at the marker. Null
// arguments also give -4, so a loop that stops on -4 treats them as an ordinary end.
int ZANPayload_nextByte(ZANItemCursor *cursor, const ZANPacket *packet, u8 *out)
{
    if (cursor == nullptr || packet == nullptr || out == nullptr) {
        return -4;
    }
    const Reader reply(packet);
    if (reply.available(cursor->pos) < 1) {
        return -3;
    }
    *out = reply.byte(cursor->pos);
    // The cursor moves past the marker too, so a further call after -4 would read whatever follows
    // the list.
    cursor->pos = static_cast<u16>(cursor->pos + 1u);
    return *out == cursor->endMarker ? -4 : 0;
}

int ZANPayload_nextVarValue(ZANItemCursor *cursor, const ZANPacket *packet, u8 *id, u32 *value)
{
    if (cursor == nullptr || packet == nullptr || id == nullptr || value == nullptr) {
        return -4;
    }
    const Reader reply(packet);
    // The closing marker is a single byte and may be the last one, so too few bytes for an item is
    // a normal end if the marker stands here; otherwise the list is cut off. In this branch the
    // cursor stays put.
    if (reply.available(cursor->pos) < 5) {
        if (reply.available(cursor->pos) >= 1 && reply.byte(cursor->pos) == cursor->endMarker) {
            *id = cursor->endMarker;
            return -4;
        }
        return -3;
    }
    *id = reply.byte(cursor->pos);
    *value = reply.u32be(cursor->pos + 1u);
    cursor->pos = static_cast<u16>(cursor->pos + 5u);
    // When further bytes follow the marker, five bytes are available and it is read as an id. The
    // value then holds unrelated bytes and must be ignored on -4.
    return *id == cursor->endMarker ? -4 : 0;
}
