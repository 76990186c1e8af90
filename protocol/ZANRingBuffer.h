// Byte ring over caller-owned storage; one slot always stays free, so `size` slots hold size - 1 bytes.
#pragma once

#include "ZANTypes.h"

struct ZANRingBuffer {
    u8 *data;
    u32 head; // next slot to write
    u32 tail; // next slot to read
    u32 size;
};

// Refuses null arguments and rings smaller than 2 slots (they could never hold a byte).
bool ZANRingBuffer_init(u8 *storage, u32 size, ZANRingBuffer *ring);
bool ZANRingBuffer_put(ZANRingBuffer *ring, u8 byte);
bool ZANRingBuffer_get(ZANRingBuffer *ring, u8 *out);
u32 ZANRingBuffer_count(const ZANRingBuffer *ring);
// Reads the slot at `offset` from the oldest byte without removing it; the offset is not bounded by the
// count, so a peek past the held bytes returns whatever that slot holds.
bool ZANRingBuffer_peek(const ZANRingBuffer *ring, u32 offset, u8 *out);
ZANRingBuffer *ZANRingBuffer_clear(ZANRingBuffer *ring);
// Points at the oldest byte and returns how many held bytes follow it without wrapping.
u32 ZANRingBuffer_getContiguous(const ZANRingBuffer *ring, const u8 **out);
