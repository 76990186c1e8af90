/*
 * Runs a first-in, first-out byte queue in an array the caller provides, using two indexes that
 * return to 0 at its end. Equal indexes mean empty, so a put that would make them equal is refused
 * instead of overwriting unread bytes.
 */
#include "ZANRingBuffer.h"

bool ZANRingBuffer_init(u8 *storage, u32 size, ZANRingBuffer *ring)
{
    if (storage == nullptr || ring == nullptr || size < 2) {
        return false;
    }
    ring->data = storage;
    ring->size = size;
    ring->head = 0;
    ring->tail = 0;
    return true;
}

bool ZANRingBuffer_put(ZANRingBuffer *ring, u8 byte)
{
    if (ring == nullptr || ring->data == nullptr || ring->size < 2) {
        return false;
    }
    u32 next = ring->head + 1;
    if (next >= ring->size) {
        next = 0;
    }
    // With size 4, tail 3 and head 2, next is 3, so the byte is refused while 3 are held.
    if (next == ring->tail) {
        return false;
    }
    ring->data[ring->head] = byte;
    ring->head = next;
    return true;
}

bool ZANRingBuffer_get(ZANRingBuffer *ring, u8 *out)
{
    if (ring == nullptr || out == nullptr || ring->data == nullptr || ring->head == ring->tail) {
        return false;
    }
    *out = ring->data[ring->tail];
    ring->data[ring->tail] = 0;
    ring->tail = (ring->tail + 1 >= ring->size) ? 0 : ring->tail + 1;
    return true;
}

u32 ZANRingBuffer_count(const ZANRingBuffer *ring)
{
    if (ring == nullptr) {
        return 0;
    }
    if (ring->head > ring->tail) {
        return ring->head - ring->tail;
    }
    if (ring->head < ring->tail) {
        // Wrapped case: head 2, size 4 and tail 3 give 2 + 4 - 3 = 3.
        return ring->head + ring->size - ring->tail;
    }
    return 0;
}

bool ZANRingBuffer_peek(const ZANRingBuffer *ring, u32 offset, u8 *out)
{
    if (ring == nullptr || out == nullptr || ring->data == nullptr || ring->size == 0 || ring->head == ring->tail) {
        return false;
    }
    // Added in 64 bits so a large offset cannot wrap before the modulo.
    const u64 slot = (static_cast<u64>(ring->tail) + offset) % ring->size;
    *out = ring->data[slot];
    return true;
}

ZANRingBuffer *ZANRingBuffer_clear(ZANRingBuffer *ring)
{
    if (ring != nullptr) {
        // Resets the indexes alone; the old bytes stay in storage.
        ring->head = 0;
        ring->tail = 0;
    }
    return ring;
}

u32 ZANRingBuffer_getContiguous(const ZANRingBuffer *ring, const u8 **out)
{
    if (ring == nullptr || out == nullptr || ring->data == nullptr) {
        return 0;
    }
    *out = ring->data + ring->tail;
    if (ring->head > ring->tail) {
        return ring->head - ring->tail;
    }
    if (ring->head < ring->tail) {
        // The run stops at the array's end; bytes from slot 0 show up once tail has wrapped.
        return ring->size - ring->tail;
    }
    return 0;
}
