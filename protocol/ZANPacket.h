// The safety message packet that carries every request to the controller and every reply.
#pragma once

#include "ZANTypes.h"

enum : u8 {
    ZAN_PACKET_FLAG_MIRROR = 0x01,
    ZAN_PACKET_FLAG_VARIABLE_LENGTH = 0x02,
    ZAN_PACKET_FLAG_TOKEN = 0x04,
};

enum : u16 {
    ZAN_PACKET_MAX_PAYLOAD = 1016,
    ZAN_PACKET_MAX_ENCODED = 1024,
    ZAN_PACKET_FIXED_ENCODED = 56,
    ZAN_PACKET_LENGTH_UNSET = 0xFFFF,
};

enum : int {
    ZAN_PACKET_OK = 0,
    ZAN_PACKET_ERR_CRC = -1,
    ZAN_PACKET_ERR_MIRROR = -2,
    ZAN_PACKET_ERR_SIZE = -3,
    ZAN_PACKET_ERR_NULL = -4,
};

struct ZANPacket {
    u8 msgId;
    u8 flags;
    u8 reserved; // not on the wire
    u8 seq;
    u16 capacity; // largest payload for these flags
    u16 length;   // payload length; ZAN_PACKET_LENGTH_UNSET until a codec sets it
    u32 token;
    u8 payload[ZAN_PACKET_MAX_PAYLOAD];
};

// Largest payload that a packet with these flags carries.
u16 ZANPacket_capacityForFlags(u8 flags);

void ZANPacket_initHeader(ZANPacket *packet, u8 msgId, u8 flags, u8 seq, u32 token);
int ZANPacket_encode(ZANPacket *packet, u8 *out, u16 outSize, u16 *outLength);
int ZANPacket_decode(const u8 *data, u16 dataLength, ZANPacket *packet);
u16 ZANPacket_getEncodedSize(const ZANPacket *packet);
void ZANPacket_setCrcSeed(u32 seed);
int ZANPacket_encodeFixed(ZANPacket *packet, u8 *out, u8 outSize);
int ZANPacket_decodeChecked(const u8 *data, u8 dataLength, ZANPacket *packet);
