// Payload codecs of the controller's commands: variables and values, strings, users, stream blocks, FEE pages,
// the parameter revision, the commit result and raw helpers.
//
// A pack writes from payload offset 0 and sets `length`; it does nothing for a null pointer and leaves the packet
// as it was (length unset) when the payload would not fit the packet's capacity. An unpack does nothing for a
// null pointer; bytes past the reply's length read as 0, and every copy is bounded by the reply's length and by
// the destination.
#pragma once

#include "ZANPacket.h"
#include "ZANTypes.h"

enum : u32 {
    ZAN_PAYLOAD_RANGE_MAX = 255,
    ZAN_PAYLOAD_STRING_MAX = 32,
    ZAN_PAYLOAD_USER_NAME_MAX = 15,
    ZAN_PAYLOAD_USER_SIZE = 29,
    ZAN_PAYLOAD_COMMIT_SIZE = 21,
    ZAN_PAYLOAD_COMMIT_REQUEST_SIZE = 33,
    ZAN_PAYLOAD_PC_NAME_MAX = 23,
    ZAN_PAYLOAD_PARAM_REV_SIZE = 18,
    ZAN_PAYLOAD_HASH_SIZE = 16,
    ZAN_PAYLOAD_NACK_SIZE = 5,
    ZAN_PAYLOAD_VAR_VALUE_SIZE = 5,
    ZAN_PAYLOAD_NODE_VAR_VALUE_SIZE = 6,
    ZAN_PAYLOAD_BYTE_U16_SIZE = 3,
    ZAN_PAYLOAD_BOOT_BYTE_SIZE = 2,
    ZAN_PAYLOAD_SECURE_STEP_SIZE = 3,
    ZAN_PAYLOAD_RANDOM_NUM_SIZE = 8,
    ZAN_PAYLOAD_LOG_START_SIZE = 4,
    ZAN_PAYLOAD_STREAM_INFO_SIZE = 4,
    ZAN_PAYLOAD_FEE_HEADER_SIZE = 4,
    ZAN_PAYLOAD_NSAFE_HEADER_SIZE = 2,
};

enum : u8 {
    ZAN_USER_RESULT_DONE = 4,
    ZAN_STREAM_FLAG_LAST_BLOCK = 0x02,
};

struct ZANVarValue {
    u8 id;
    u32 value;
};

// values[k] belongs to variable first + k.
struct ZANVarRange {
    u8 first;
    u8 last;
    u32 values[ZAN_PAYLOAD_RANGE_MAX];
};

struct ZANVarRange16 {
    u8 first;
    u8 last;
    u16 values[ZAN_PAYLOAD_RANGE_MAX];
};

struct ZANNodeVarValue {
    u8 node;
    u8 variable;
    u32 value;
};

struct ZANByteU16 {
    u8 id;
    u16 value;
};

struct ZANShortString {
    u8 length;
    u8 text[ZAN_PAYLOAD_STRING_MAX];
};

struct ZANNsafeString {
    u8 id;
    u8 length;
    u8 text[ZAN_PAYLOAD_STRING_MAX];
};

struct ZANUserRecord {
    u8 result; // status of a user command in replies (ZAN_USER_RESULT_DONE: done)
    u8 aux;
    u8 nameLength;
    u8 name[16];
    u8 state;
    u8 accessLevel;
    u32 timestamp; // seconds since 2000-01-01 00:00:00 UTC
    u32 auxWord;
};

struct ZANStreamBlock {
    u8 index;
    u8 flags; // ZAN_STREAM_FLAG_LAST_BLOCK
    u16 length;
    const u8 *data; // unpacked: points into the reply packet
};

// GET_STREAMED_CONFIG request.
struct ZANStreamRequest {
    u8 index;
    u8 mode;
    u16 value;
};

// SET_STREAMED_CONFIG reply.
struct StreamCmdInfo {
    u8 blockId;
    u8 flags;
    u16 dataLen;
};

struct ZANFeePage {
    u16 page;
    u16 length;
    u8 *data;
};

struct ZANParamRev {
    u32 paramRev;
    u8 setFactoryState; // 0 blank controller, 1 administrator set
    u32 customerCode;
    u32 serialNumber;
    u32 controllerModelType;
};

struct ZANCommitResult {
    u8 node;
    u8 variable;
    u32 value;
    u8 hash[ZAN_PAYLOAD_HASH_SIZE];
};

// Who writes a configuration, and when.
struct ZANCommitRequest {
    u64 pcTime;                               // seconds since 1970-01-01 UTC
    char pcName[ZAN_PAYLOAD_PC_NAME_MAX + 1]; // NUL-terminated
    u8 flag;
};

struct ZANByteSpan {
    const u8 *data;
    u32 length;
};

// Cursor over an item list closed by an end-marker byte. pos is 16 bits wide so that it reaches every byte of a
// payload.
struct ZANItemCursor {
    u16 pos;
    u8 endMarker;
};

// Variable value, 5 bytes: [0] id, [1..4] value.
void ZANPayload_packVarValue(ZANPacket *packet, const ZANVarValue *value);
void ZANPayload_unpackVarValue(const ZANPacket *packet, ZANVarValue *value);
void ZANPayload_putVarValue(u8 *out, u8 id, u32 value);
void ZANPayload_getVarValue(const u8 *in, u8 *id, u32 *value);

// Variable range: [0] first, [1] last, then last - first + 1 values of 4 (or 2) bytes. The unpacks keep first
// and last as received and fill only the values that the reply and the table hold.
void ZANPayload_packVarRange(ZANPacket *packet, const ZANVarRange *range);
void ZANPayload_unpackVarRange(const ZANPacket *packet, ZANVarRange *range);
void ZANPayload_packVarRange16(ZANPacket *packet, const ZANVarRange16 *range);
void ZANPayload_unpackVarRange16(const ZANPacket *packet, ZANVarRange16 *range);

// Node variable value, 6 bytes: [0] node, [1] variable, [2..5] value.
void ZANPayload_packNodeVarValue(ZANPacket *packet, const ZANNodeVarValue *value);
void ZANPayload_unpackNodeVarValue(const ZANPacket *packet, ZANNodeVarValue *value);

// Byte and 16-bit value, 3 bytes.
void ZANPayload_packByteU16(ZANPacket *packet, const ZANByteU16 *value);
void ZANPayload_unpackByteU16(const ZANPacket *packet, ZANByteU16 *value);
void ZANPayload_putByteU16(u8 *out, u8 id, u16 value);
void ZANPayload_getByteU16(const u8 *in, u8 *id, u16 *value);

// Boot and flash, at a byte pointer; the caller sets the packet length.
void ZANPayload_unpackGetBoot(const u8 *in, u8 *variable, u8 *value);
void ZANPayload_unpackGetBootRevision(const u8 *in, u8 *variable, u32 *value);
void ZANPayload_packFlashWrite(u8 *out, u8 variable, u32 address, const u8 *data32);
void ZANPayload_packVarBlock(u8 *out, u8 variable, const u8 *data32);

// Strings: [0] length, then the text (at most 32 bytes); written only when length + 1 is below the capacity.
void ZANPayload_packVerifyPassword(ZANPacket *packet, const ZANShortString *text);
void ZANPayload_packSetPassword(ZANPacket *packet, const ZANShortString *text);
void ZANPayload_unpackVerifyPassword(const ZANPacket *packet, ZANShortString *text);
void ZANPayload_unpackSetPassword(const ZANPacket *packet, ZANShortString *text);
// [0] id, [1] length, then the text (at most 32 bytes); written only when length + 2 is below the capacity.
void ZANPayload_packSetNsafeString(ZANPacket *packet, const ZANNsafeString *text);
void ZANPayload_unpackGetNsafeString(const ZANPacket *packet, ZANNsafeString *text);

// Numbers and raw payloads.
// The three answer bytes of the secure-password steps.
void ZANPayload_unpackVerifySecurePassword(const ZANPacket *packet, u8 *out3);
void ZANPayload_unpackGetRandomNum(const ZANPacket *packet, u64 *value);
void ZANPayload_packU64(ZANPacket *packet, u64 value);
void ZANPayload_packU32(ZANPacket *packet, u32 value);
void ZANPayload_unpackGetEventLogStart(const ZANPacket *packet, u32 *value);
void ZANPayload_getPayloadSpan(const ZANPacket *packet, ZANByteSpan *span);
void ZANPayload_unpackByte(const ZANPacket *packet, u8 *value);
// Zero-fills the capacity and copies the bytes when they fit; the length becomes their count either way
// (saturated below the unset marker), so a span that does not fit makes encoding fail.
void ZANPayload_packBytes(ZANPacket *packet, const ZANByteSpan *span);
void ZANPayload_packConfigurationHash(ZANPacket *packet, const u8 *hash16);
void ZANPayload_unpackGetConfigurationHash(const ZANPacket *packet, u8 *hash16);
// COMMIT reply, 21 bytes: [0] node, [1] variable, [2..5] value, and the hash from byte 5 on (byte 5 is shared:
// the pack writes the hash after the value, so the hash's first byte wins it).
void ZANPayload_packCommit(ZANPacket *packet, const ZANCommitResult *commit);
void ZANPayload_unpackCommit(const ZANPacket *packet, ZANCommitResult *commit);
// COMMIT and SET_DEFAULT_PARAM_DYNAMIC request, 33 bytes: [0..7] PC time, [8..31] the PC name, NUL-padded, at
// most 23 bytes of it and never part of a UTF-8 character, [32] flag.
void ZANPayload_packCommitRequest(ZANPacket *packet, u64 pcTime, const char *pcName, u8 flag);
void ZANPayload_unpackCommitRequest(const ZANPacket *packet, ZANCommitRequest *request);

// Negative acknowledgement, 5 bytes: [0] refused msgId, [1] its seq, [2], [3] not interpreted, [4] detail.
void ZANPayload_packNack(ZANPacket *packet, const ZANPacket *refused, u8 b2, u8 b3, u8 detail);
void ZANPayload_unpackNack(ZANPacket *refusedOut, const ZANPacket *packet, u8 *b2, u8 *b3, u8 *detail);
u8 ZANPayload_getNackDetail(const ZANPacket *packet);

// User record, 29 bytes.
void ZANPayload_packUser(ZANPacket *packet, const ZANUserRecord *user);
void ZANPayload_unpackUser(const ZANPacket *packet, ZANUserRecord *user);

// Configuration-stream transfer blocks.
void ZANPayload_packGetStreamedConfig(ZANPacket *packet, const ZANStreamRequest *request);
// A reply shorter than its two header bytes gives 0 data bytes.
void ZANPayload_unpackGetStreamedConfig(const ZANPacket *packet, ZANStreamBlock *block);
void ZANPayload_packSetStreamedConfig(ZANPacket *packet, const ZANStreamBlock *block);
void ZANPayload_unpackSetStreamedConfig(const ZANPacket *packet, StreamCmdInfo *info);

// FEE pages: [0..1] page, [2..3] length, then the data. The unpack keeps the length field as received and copies
// at most min(length field, data bytes in the reply, capacity) bytes to data.
void ZANPayload_packFee(ZANPacket *packet, const ZANFeePage *page);
void ZANPayload_unpackFee(const ZANPacket *packet, ZANFeePage *page, u32 capacity);

// Parameter revision, 18 bytes; the fields after paramRev travel from revision 30 on.
void ZANPayload_unpackGetParamRev(const ZANPacket *packet, ZANParamRev *rev);
// Payload bytes that the unpack reads from a controller of `paramRev`: 5 below revision 30, 18 from it.
u32 ZANPayload_paramRevSize(u32 paramRev);
void ZANPayload_packParamRev(ZANPacket *packet, const ZANParamRev *rev);

// Item list closed by an end marker.
void ZANPayload_initCursor(ZANItemCursor *cursor, u8 endMarker);
int ZANPayload_appendByte(ZANItemCursor *cursor, ZANPacket *packet, u8 byte);
int ZANPayload_appendVarValue(ZANItemCursor *cursor, ZANPacket *packet, u8 id, u32 value);
int ZANPayload_nextByte(ZANItemCursor *cursor, const ZANPacket *packet, u8 *out);
int ZANPayload_nextVarValue(ZANItemCursor *cursor, const ZANPacket *packet, u8 *id, u32 *value);
