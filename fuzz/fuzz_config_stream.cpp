// Reads arbitrary bytes as a configuration stream, delivered in blocks through a small working buffer the way the
// device operations receive it. The first byte picks the block size. Every fieldset that reads must write back and
// read again to the same record, and the buffer bookkeeping must stay inside the buffer.
#include "RecordEquality.h"
#include "ZANConfigStream.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr u32 kBufferSize = 1024;
// Caps the section loop, whatever count the stream itself claims.
constexpr u32 kMaxSections = 64;

struct Feeder {
    ZANConfigStreamCtx *ctx;
    const u8 *data;
    size_t size;
    size_t offset;
    u32 block;

    // Appends the next piece of input behind the bytes already buffered, limited by the block
    // size, the free room and the input left. With 1000 of 1024 bytes filled and a block of 100,
    // 24 bytes are copied.
    bool feed()
    {
        const u32 length = ZANConfigStream_getLength(ctx);
        // Unsigned subtraction, so the length must not exceed the capacity; readItem runs
        // checkBounds before each feed.
        u32 room = ctx->capacity - length;
        if (room > block) {
            room = block;
        }
        const size_t left = size - offset;
        const u32 count = left < room ? static_cast<u32>(left) : room;
        // Covers both a full buffer and used-up input. Returning true here would let readItem
        // retry forever without new bytes.
        if (count == 0) {
            return false;
        }
        std::memcpy(ctx->buf + length, data + offset, count);
        offset += count;
        ZANConfigStream_setLength(ctx, length + count);
        return true;
    }
};

void checkBounds(const ZANConfigStreamCtx &ctx)
{
    if (ctx.pos > ctx.capacity || ctx.length > ctx.capacity) {
        std::abort();
    }
}

// Calls the reader again after each feed until it reports done. A negative result, a reader that
// is neither done nor asking for more, or a feed that adds nothing ends the item as failed.
template <typename Reader>
bool readItem(Feeder &feeder, Reader reader)
{
    for (;;) {
        bool needMore = false;
        bool done = false;
        const int r = reader(&needMore, &done);
        // Checked before the result is looked at, so a read that fails must leave the bookkeeping
        // in range too.
        checkBounds(*feeder.ctx);
        if (r < 0) {
            return false;
        }
        if (done) {
            return true;
        }
        if (!needMore || !feeder.feed()) {
            return false;
        }
    }
}

// What was read once must survive a write and a second read unchanged.
void checkFieldsetRoundTrip(u8 type, u8 config, u8 sensor, const ZANFieldset &read)
{
    u8 scratch[ZAN_CONFIG_STREAM_FIELDSET_MAX_SIZE];
    ZANConfigStreamCtx ctx;
    ZANConfigStream_init(&ctx, scratch, sizeof(scratch));
    bool needMore = false;
    bool done = false;
    // The scratch buffer has the maximum fieldset size, so the write has to finish in one call; a
    // request for more room counts as a failure.
    if (ZANConfigStream_writeFieldset(&ctx, type, config, sensor, &read, &needMore, &done) != 0 || !done) {
        std::abort();
    }
    // Limits the second read to the bytes just written, as the rest of scratch is uninitialised.
    ZANConfigStream_setLength(&ctx, ctx.pos);
    // Starting from a copy keeps anything the reader leaves untouched from showing up as a
    // difference.
    ZANFieldset again = read;
    u8 t = 0, c = 0, s = 0;
    if (ZANConfigStream_readFieldset(&ctx, &t, &c, &s, &again, &needMore, &done) != 0 || !done || t != type ||
        c != config || s != sensor || !Corvane::Testing::sameRecord(read, again)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    u8 buffer[kBufferSize];
    ZANConfigStreamCtx ctx;
    ZANConfigStream_init(&ctx, buffer, sizeof(buffer));
    // Adding 1 gives blocks of 1 to 256 bytes; a block of 0 would make every feed fail.
    Feeder feeder{&ctx, data + 1, size - 1, 0, static_cast<u32>(data[0]) + 1};

    u8 id = 0;
    u32 sections = 0;
    // The outermost open carries the number of sections that follow.
    if (!readItem(feeder,
                  [&](bool *m, bool *d) { return ZANConfigStream_readOpenSection(&ctx, &id, &sections, m, d); })) {
        return 0;
    }
    if (sections > kMaxSections) {
        sections = kMaxSections;
    }
    static u32 values[256];
    static u8 bytes[ZAN_CONFIG_STREAM_USER_INFO_SIZE];
    for (u32 s = 0; s < sections; ++s) {
        u32 count = 0;
        if (!readItem(feeder,
                      [&](bool *m, bool *d) { return ZANConfigStream_readOpenSection(&ctx, &id, &count, m, d); })) {
            return 0;
        }
        bool ok = true;
        switch (id) {
        case ZANP_SECTION_HASH:
            ok = readItem(feeder, [&](bool *m, bool *d) { return ZANConfigStream_readHash(&ctx, bytes, 28, m, d); });
            break;
        case ZANP_SECTION_USER_INFO:
            ok = readItem(feeder,
                          [&](bool *m, bool *d) { return ZANConfigStream_readUserInfo(&ctx, bytes, 760, m, d); });
            break;
        case ZANP_SECTION_PARAMETERS:
        case ZANP_SECTION_CIP_SAFETY:
            ok = readItem(feeder, [&](bool *m, bool *d) {
                return ZANConfigStream_readParameters(&ctx, values, id == ZANP_SECTION_CIP_SAFETY ? 46 : 250, m, d);
            });
            break;
        case ZANP_SECTION_FIELDSETS_CRC32:
        case ZANP_SECTION_GLOBAL_CRC32:
            ok = readItem(feeder, [&](bool *m, bool *d) {
                return ZANConfigStream_readCrcList(&ctx, values, id == ZANP_SECTION_GLOBAL_CRC32 ? 1 : 32, m, d);
            });
            break;
        case ZANP_SECTION_CU_REV:
            ok = readItem(feeder, [&](bool *m, bool *d) { return ZANConfigStream_readCuRev(&ctx, values, 16, m, d); });
            break;
        case ZANP_SECTION_SENS_REV:
            // An expected count of zero skips the loop and leaves ok true, so an empty section
            // goes straight on to its close.
            while (ok && ctx.itemIndex < ctx.expectedCount) {
                u8 sensor = 0;
                ok = readItem(feeder, [&](bool *m, bool *d) {
                    return ZANConfigStream_readSensorRev(&ctx, &sensor, values, 8, m, d);
                });
            }
            break;
        case ZANP_SECTION_FIELDSETS:
            while (ok && ctx.itemIndex < ctx.expectedCount) {
                // Zeroed for each item, so nothing from the previous fieldset reaches the round
                // trip.
                ZANFieldset fieldset{};
                u8 type = 0, config = 0, sensor = 0;
                ok = readItem(feeder, [&](bool *m, bool *d) {
                    return ZANConfigStream_readFieldset(&ctx, &type, &config, &sensor, &fieldset, m, d);
                });
                if (ok) {
                    checkFieldsetRoundTrip(type, config, sensor, fieldset);
                }
            }
            break;
        default: return 0;
        }
        bool closed = false;
        // After a failed body the close is not attempted. Reading the close to its end is not
        // enough: closed must be set as well before the next section is opened.
        if (!ok ||
            !readItem(feeder,
                      [&](bool *m, bool *d) { return ZANConfigStream_readCloseSection(&ctx, &closed, m, d); }) ||
            !closed) {
            return 0;
        }
    }
    return 0;
}
