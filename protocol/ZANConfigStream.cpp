/*
 * Packs and unpacks a sectioned, big-endian configuration stream through a caller's buffer that
 * may be smaller than the stream. A section opens with an id and a count, carries items, and
 * closes with the id and a CRC over the items. The context holds the buffer position, the progress
 * within the section and the running CRC between calls. A call either finishes with done, or sets
 * needMore so that the caller drains or refills the buffer and repeats the same call. Fieldsets
 * are items made of two or four sub-records whose layout follows from the field type.
 */
#include "ZANConfigStream.h"

#include "ZANParameterRevisions.h"
#include "ZANUtils.h"

#include <cstring>

namespace {

// The long shape has the six named geometry members plus six entries of shapeExtra; the short
// shape stops after the named ones.
constexpr u32 kShapeValues = 12;
constexpr u32 kShortShapeValues = 6;
constexpr u16 kDefaultRcsGain = 2000;
constexpr u32 kCuRevCount = ZAN_CONFIG_STREAM_CU_REV_COUNT;

bool beginCall(bool *needMore, bool *done)
{
    // Both flags are cleared before any other check, so a call that returns -1 early leaves
    // neither set. Running this again in a nested call is harmless for the same reason.
    if (needMore == nullptr || done == nullptr) {
        return false;
    }
    *needMore = false;
    *done = false;
    return true;
}

bool usable(const ZANConfigStreamCtx *ctx)
{
    return ctx != nullptr && ctx->buf != nullptr;
}

u32 freeBytes(const ZANConfigStreamCtx *ctx)
{
    // The comparison keeps the unsigned subtraction from wrapping when pos lies beyond capacity.
    return ctx->pos < ctx->capacity ? ctx->capacity - ctx->pos : 0;
}

// A length beyond the buffer (a stale or damaged context) counts as nothing to read.
u32 availableBytes(const ZANConfigStreamCtx *ctx)
{
    if (ctx->length > ctx->capacity || ctx->pos >= ctx->length) {
        return 0;
    }
    return ctx->length - ctx->pos;
}

// Writers keep length equal to pos.
void commitWrite(ZANConfigStreamCtx *ctx, u32 count)
{
    // The CRC has to be taken before pos moves, because it covers the bytes starting at pos.
    // Section headers and trailers advance pos by hand to stay out of it.
    ctx->runningCrc = ZANUtils_crc32(ctx->runningCrc, ctx->buf + ctx->pos, count);
    ctx->pos += count;
    ctx->length = ctx->pos;
}

// Unlike the writer's version this leaves length alone, since unread bytes may still follow.
void commitRead(ZANConfigStreamCtx *ctx, u32 count)
{
    ctx->runningCrc = ZANUtils_crc32(ctx->runningCrc, ctx->buf + ctx->pos, count);
    ctx->pos += count;
}

// The reader lacks bytes: keep the unread tail at the start so the next block is appended behind it.
// An item larger than the whole buffer could never complete, so it fails instead of asking for more forever.
int readerNeedsMore(ZANConfigStreamCtx *ctx, u32 itemSize, bool *needMore)
{
    if (itemSize > ctx->capacity) {
        return -1;
    }
    ZANConfigStream_compact(ctx);
    *needMore = true;
    return 0;
}

// The same for a writer: an item larger than an empty buffer would never fit.
int writerNeedsMore(const ZANConfigStreamCtx *ctx, u32 itemSize, bool *needMore)
{
    if (itemSize > ctx->capacity) {
        return -1;
    }
    *needMore = true;
    return 0;
}

// Maps a position in the stream's shape list to its member: 0 to 5 are the named ones, 6 to 11 are
// shapeExtra[0] to [5]. There is no range check, so callers must stay below kShapeValues. Signed
// members are viewed as u16, which carries their bits unchanged.
u16 &shapeValue(ZANConfigField &f, u32 i)
{
    static_assert(sizeof(i16) == sizeof(u16));
    switch (i) {
    case 0: return f.maxRangeCm;
    case 1: return f.minRangeCm;
    case 2: return reinterpret_cast<u16 &>(f.leftStart);
    case 3: return reinterpret_cast<u16 &>(f.rightEnd);
    case 4: return reinterpret_cast<u16 &>(f.leftCorridor);
    case 5: return reinterpret_cast<u16 &>(f.rightCorridor);
    default: return f.shapeExtra[i - 6];
    }
}

u16 shapeValue(const ZANConfigField &f, u32 i)
{
    // The cast only reuses the switch above; the value is returned by copy and the record is not
    // written.
    return shapeValue(const_cast<ZANConfigField &>(f), i);
}

bool hasHeaderBlock(u8 fieldType)
{
    return fieldType == ZANP_FIELD_TYPE_4 || fieldType == ZANP_FIELD_TYPE_5;
}

// Three bytes are common: type, configuration index and sensor index. Type 4 adds two more bytes,
// and type 5 adds another two, the last of them a spare.
u32 headerSize(u8 fieldType)
{
    if (fieldType == ZANP_FIELD_TYPE_4) {
        return 5;
    }
    if (fieldType == ZANP_FIELD_TYPE_5) {
        return 7;
    }
    return 3;
}

u32 fieldCount(u8 fieldType)
{
    return fieldType == ZANP_FIELD_TYPE_0 ? 2 : 4;
}

// The sub-record size an item of this type carries for each of its fields.
u32 expectedFieldSize(u8 fieldType)
{
    // Type 5 is fixed to the long shape and type 4 to the short one; for the other types the shape
    // argument has no effect.
    return ZANConfigStream_fieldSize(fieldType, fieldType == ZANP_FIELD_TYPE_5 ? 1 : 0);
}

// Fills 52 bytes: 3 raw bytes, three words from offset 3, seven halves from 15, 6 raw bytes from
// 29, four words from 35 and a single byte at 51. getSensorBlock uses the same offsets, so a
// change here must be made there too.
void putSensorBlock(const ZANFieldset &fs, u8 *out)
{
    std::memcpy(out, fs.blockBytes, 3);
    for (u32 i = 0; i < 3; ++i) {
        ZANUtils_writeU32BE(fs.blockWords[i], out + 3 + 4 * i);
    }
    for (u32 i = 0; i < 7; ++i) {
        ZANUtils_writeU16BE(fs.blockHalves[i], out + 15 + 2 * i);
    }
    std::memcpy(out + 29, fs.blockTail, 6);
    for (u32 i = 0; i < 4; ++i) {
        ZANUtils_writeU32BE(fs.blockValues[i], out + 35 + 4 * i);
    }
    out[51] = static_cast<u8>(fs.blockValues[4] >> 24);
}

void getSensorBlock(ZANFieldset &fs, const u8 *in)
{
    std::memcpy(fs.blockBytes, in, 3);
    for (u32 i = 0; i < 3; ++i) {
        fs.blockWords[i] = ZANUtils_readU32BE(in + 3 + 4 * i);
    }
    for (u32 i = 0; i < 7; ++i) {
        fs.blockHalves[i] = ZANUtils_readU16BE(in + 15 + 2 * i);
    }
    std::memcpy(fs.blockTail, in + 29, 6);
    for (u32 i = 0; i < 4; ++i) {
        fs.blockValues[i] = ZANUtils_readU32BE(in + 35 + 4 * i);
    }
    // The stream carries only the top byte; the rest reads as zero.
    fs.blockValues[4] = static_cast<u32>(in[51]) << 24;
}

// Writes one five-byte item per value, an index byte and then the value, and can stop between
// items. For the range 10 to 20 with room for four items it writes 10 to 13, stores 14 in
// itemIndex and asks for more; the repeated call goes on at 14.
int writeRange(ZANConfigStreamCtx *ctx, u32 first, u32 last, const u32 *values, bool *needMore, bool *done)
{
    // Zero means that no position was saved. The index is a u32 so that a range ending at 255 can
    // step past its last value and leave the loop.
    u32 index = ctx->itemIndex == 0 ? first : ctx->itemIndex;
    if (index < first) {
        index = first;
    }
    for (; index <= last; ++index) {
        if (freeBytes(ctx) < ZAN_CONFIG_STREAM_ITEM_SIZE) {
            ctx->itemIndex = static_cast<u16>(index);
            return writerNeedsMore(ctx, ZAN_CONFIG_STREAM_ITEM_SIZE, needMore);
        }
        u8 *out = ctx->buf + ctx->pos;
        out[0] = static_cast<u8>(index);
        ZANUtils_writeU32BE(values[index], out + 1);
        commitWrite(ctx, ZAN_CONFIG_STREAM_ITEM_SIZE);
    }
    // Clearing the position lets another range in the same section start at its own first index.
    ctx->itemIndex = 0;
    *done = true;
    return 0;
}

} // namespace

// Leaves the buffer, its capacity and sectionId in place. It also drops the CRC and the item
// position, so it must not be used to empty the buffer in the middle of a section; setLength with
// 0 does that.
void ZANConfigStream_reset(ZANConfigStreamCtx *ctx)
{
    if (ctx == nullptr) {
        return;
    }
    ctx->length = 0;
    ctx->pos = 0;
    ctx->runningCrc = 0;
    ctx->expectedCount = 0;
    ctx->itemIndex = 0;
}

// The context keeps the buffer pointer without owning it, so the buffer must outlive its use. A
// null buffer gets capacity 0, and the read and write calls then refuse the context.
ZANConfigStreamCtx *ZANConfigStream_init(ZANConfigStreamCtx *ctx, u8 *buf, u32 capacity)
{
    if (ctx == nullptr) {
        return nullptr;
    }
    ZANConfigStream_reset(ctx);
    ctx->sectionId = 0;
    ctx->buf = buf;
    ctx->capacity = buf != nullptr ? capacity : 0;
    return ctx;
}

u32 ZANConfigStream_getFree(const ZANConfigStreamCtx *ctx)
{
    return usable(ctx) ? freeBytes(ctx) : 0;
}

u32 ZANConfigStream_getAvailable(const ZANConfigStreamCtx *ctx)
{
    return usable(ctx) ? availableBytes(ctx) : 0;
}

u32 ZANConfigStream_getLength(ZANConfigStreamCtx *ctx)
{
    if (ctx == nullptr) {
        return 0;
    }
    // An impossible length is repaired here by emptying the context, which is why this getter
    // takes it non-const.
    if (ctx->length > ctx->capacity) {
        ctx->length = 0;
        ctx->pos = 0;
    }
    return ctx->length;
}

// Rewinds to the start of the buffer but keeps the CRC, the item position and the expected count,
// so an interrupted call can resume. A reader passes the kept tail plus the newly appended bytes;
// a writer passes 0 once the buffer has been sent. A length above capacity is treated as empty.
void ZANConfigStream_setLength(ZANConfigStreamCtx *ctx, u32 n)
{
    if (ctx == nullptr) {
        return;
    }
    ctx->length = n > ctx->capacity ? 0 : n;
    ctx->pos = 0;
}

// With length 64 and pos 60, the four unread bytes move to the front and pos and length both
// become 4, so getFree then reports the room behind them. After appending, setLength must be
// called to bring pos back to 0.
void ZANConfigStream_compact(ZANConfigStreamCtx *ctx)
{
    if (!usable(ctx)) {
        return;
    }
    const u32 count = availableBytes(ctx);
    if (count > 0 && ctx->pos > 0) {
        // Source and destination can overlap, so memcpy would not do.
        std::memmove(ctx->buf, ctx->buf + ctx->pos, count);
    }
    ctx->pos = count;
    ctx->length = count;
}

// ---- Writers ----

int ZANConfigStream_writeOpenSection(ZANConfigStreamCtx *ctx, u8 id, u32 count, bool *needMore, bool *done)
{
    if (!beginCall(needMore, done) || !usable(ctx)) {
        return -1;
    }
    if (freeBytes(ctx) < ZAN_CONFIG_STREAM_ITEM_SIZE) {
        return writerNeedsMore(ctx, ZAN_CONFIG_STREAM_ITEM_SIZE, needMore);
    }
    u8 *out = ctx->buf + ctx->pos;
    out[0] = id;
    ZANUtils_writeU32BE(count, out + 1);
    ctx->pos += ZAN_CONFIG_STREAM_ITEM_SIZE;
    ctx->length = ctx->pos;
    ctx->sectionId = id;
    // The CRC starts after the header, so the id and count are not covered by it. The id is kept
    // for the closing record.
    ctx->runningCrc = 0;
    ctx->itemIndex = 0;
    *done = true;
    return 0;
}

int ZANConfigStream_writeCloseSection(ZANConfigStreamCtx *ctx, bool *needMore, bool *done)
{
    if (!beginCall(needMore, done) || !usable(ctx)) {
        return -1;
    }
    if (freeBytes(ctx) < ZAN_CONFIG_STREAM_ITEM_SIZE) {
        return writerNeedsMore(ctx, ZAN_CONFIG_STREAM_ITEM_SIZE, needMore);
    }
    u8 *out = ctx->buf + ctx->pos;
    out[0] = static_cast<u8>(ctx->sectionId);
    ZANUtils_writeU32BE(ctx->runningCrc, out + 1);
    // The trailer holds the CRC and so is not added to it.
    ctx->pos += ZAN_CONFIG_STREAM_ITEM_SIZE;
    ctx->length = ctx->pos;
    *done = true;
    return 0;
}

int ZANConfigStream_writeValueRange(ZANConfigStreamCtx *ctx, u8 first, u8 last, const u32 *values, bool *needMore,
                                    bool *done)
{
    if (!beginCall(needMore, done) || !usable(ctx) || values == nullptr || first > last) {
        return -1;
    }
    return writeRange(ctx, first, last, values, needMore, done);
}

int ZANConfigStream_writeParameters(ZANConfigStreamCtx *ctx, u8 first, u8 last, const u32 *values, bool *needMore,
                                    bool *done)
{
    // The bound is checked before values is indexed; the null checks are left to the call below.
    if (!beginCall(needMore, done) || last >= ZAN_CONFIG_STREAM_PARAMETER_COUNT) {
        return -1;
    }
    return ZANConfigStream_writeValueRange(ctx, first, last, values, needMore, done);
}

int ZANConfigStream_writeValueCount(ZANConfigStreamCtx *ctx, const u32 *values, u8 count, bool *needMore, bool *done)
{
    // Zero must be refused here, because count - 1 would wrap to 255 as a u8.
    if (!beginCall(needMore, done) || count == 0) {
        return -1;
    }
    return ZANConfigStream_writeValueRange(ctx, 0, static_cast<u8>(count - 1), values, needMore, done);
}

int ZANConfigStream_writeCuRev(ZANConfigStreamCtx *ctx, const u32 *values, bool *needMore, bool *done)
{
    return ZANConfigStream_writeValueCount(ctx, values, kCuRevCount, needMore, done);
}

// Writes the sensor byte and all its revision values as one piece or not at all, so no position is
// saved when room is short.
int ZANConfigStream_writeSensorRev(ZANConfigStreamCtx *ctx, u8 sensor, const u32 *values, bool *needMore, bool *done)
{
    if (!beginCall(needMore, done) || !usable(ctx) || values == nullptr) {
        return -1;
    }
    if (freeBytes(ctx) < ZAN_CONFIG_STREAM_SENSOR_REV_SIZE) {
        return writerNeedsMore(ctx, ZAN_CONFIG_STREAM_SENSOR_REV_SIZE, needMore);
    }
    u8 *out = ctx->buf + ctx->pos;
    out[0] = sensor;
    for (u32 i = 0; i < ZAN_CONFIG_STREAM_SENSOR_REV_COUNT; ++i) {
        out[1 + 5 * i] = static_cast<u8>(i);
        // Each entry takes five bytes after the sensor byte: for i = 1 the index goes to offset 6
        // and the value to 7 to 10.
        ZANUtils_writeU32BE(values[i], out + 2 + 5 * i);
    }
    commitWrite(ctx, ZAN_CONFIG_STREAM_SENSOR_REV_SIZE);
    *done = true;
    return 0;
}

// Here itemIndex counts bytes, since a run of bytes may be split anywhere. With size 100 and 64
// bytes free, the first call copies 64 and saves that offset, and the next copies the remaining
// 36. The caller must pass the same source each time.
int ZANConfigStream_writeBytes(ZANConfigStreamCtx *ctx, const u8 *src, u16 size, bool *needMore, bool *done)
{
    if (!beginCall(needMore, done) || !usable(ctx) || src == nullptr) {
        return -1;
    }
    u32 index = ctx->itemIndex < size ? ctx->itemIndex : size;
    const u32 left = size - index;
    const u32 room = freeBytes(ctx);
    const u32 count = left < room ? left : room;
    if (count > 0) {
        std::memcpy(ctx->buf + ctx->pos, src + index, count);
        commitWrite(ctx, count);
        index += count;
    }
    if (index < size) {
        ctx->itemIndex = static_cast<u16>(index);
        // One byte is enough to make progress, so this fails only for a buffer without capacity.
        return writerNeedsMore(ctx, 1, needMore);
    }
    ctx->itemIndex = 0;
    *done = true;
    return 0;
}

int ZANConfigStream_writeHash(ZANConfigStreamCtx *ctx, const u8 *src, bool *needMore, bool *done)
{
    return ZANConfigStream_writeBytes(ctx, src, ZAN_CONFIG_STREAM_HASH_SIZE, needMore, done);
}

int ZANConfigStream_writeUserInfo(ZANConfigStreamCtx *ctx, const u8 *src, bool *needMore, bool *done)
{
    return ZANConfigStream_writeBytes(ctx, src, ZAN_CONFIG_STREAM_USER_INFO_SIZE, needMore, done);
}

int ZANConfigStream_writeFieldset(ZANConfigStreamCtx *ctx, u8 fieldType, u8 configIndex, u8 sensorIndex,
                                  const ZANFieldset *fieldset, bool *needMore, bool *done)
{
    if (!beginCall(needMore, done) || !usable(ctx) || fieldset == nullptr) {
        return -1;
    }
    // The flag counts only for types whose header can carry it; the reader decides by the same two
    // conditions.
    const bool withBlock = hasHeaderBlock(fieldType) && fieldset->hasSensorBlock != 0;
    const u32 size = ZANConfigStream_fieldsetSize(fieldType, withBlock);
    if (freeBytes(ctx) < size) {
        return writerNeedsMore(ctx, size, needMore);
    }
    u8 *out = ctx->buf + ctx->pos;
    // Clearing the whole item keeps old buffer contents out of any sub-record that is skipped
    // below.
    std::memset(out, 0, size);
    out[0] = fieldType;
    out[1] = configIndex;
    out[2] = sensorIndex;
    if (hasHeaderBlock(fieldType)) {
        out[3] = fieldset->paramTypeAndRev;
        out[4] = fieldset->hasSensorBlock;
        if (fieldType == ZANP_FIELD_TYPE_5) {
            out[5] = fieldset->aux2;
            out[6] = 0; // spare
        }
    }
    // A field whose own size differs from what the type carries would run past the item: it goes out as zeros
    // and the item keeps the size of its type.
    int result = 0;
    const u32 subSize = expectedFieldSize(fieldType);
    u32 offset = headerSize(fieldType);
    for (u32 i = 0; i < fieldCount(fieldType); ++i) {
        const ZANConfigField &field = fieldset->fields[i];
        if (ZANConfigStream_fieldSize(fieldType, field.fovShapeType) == subSize) {
            u32 written = subSize;
            ZANConfigStream_putField(fieldType, &field, out + offset, &written);
        } else {
            result = -1;
        }
        offset += subSize;
    }
    if (withBlock) {
        putSensorBlock(*fieldset, out + offset);
    }
    // The item is committed even when a field was rejected, so the CRC still matches the bytes in
    // the buffer. A -1 from this point must not be answered by repeating the call, which would add
    // the item a second time.
    commitWrite(ctx, size);
    if (result == 0) {
        *done = true;
    }
    return result;
}

// ---- Readers ----

int ZANConfigStream_readOpenSection(ZANConfigStreamCtx *ctx, u8 *id, u32 *count, bool *needMore, bool *done)
{
    if (!beginCall(needMore, done) || !usable(ctx) || id == nullptr || count == nullptr) {
        return -1;
    }
    if (availableBytes(ctx) < ZAN_CONFIG_STREAM_ITEM_SIZE) {
        return readerNeedsMore(ctx, ZAN_CONFIG_STREAM_ITEM_SIZE, needMore);
    }
    const u8 *in = ctx->buf + ctx->pos;
    *id = in[0];
    *count = ZANUtils_readU32BE(in + 1);
    ctx->pos += ZAN_CONFIG_STREAM_ITEM_SIZE;
    ctx->sectionId = *id;
    ctx->expectedCount = static_cast<u16>(*count);
    ctx->itemIndex = 0;
    ctx->runningCrc = 0;
    *done = true;
    return 0;
}

// A wrong id or CRC is not a failed call: it returns 0 with done set and ok false, so the caller
// has to look at ok.
int ZANConfigStream_readCloseSection(ZANConfigStreamCtx *ctx, bool *ok, bool *needMore, bool *done)
{
    if (!beginCall(needMore, done) || !usable(ctx) || ok == nullptr) {
        return -1;
    }
    *ok = false;
    if (availableBytes(ctx) < ZAN_CONFIG_STREAM_ITEM_SIZE) {
        return readerNeedsMore(ctx, ZAN_CONFIG_STREAM_ITEM_SIZE, needMore);
    }
    const u8 *in = ctx->buf + ctx->pos;
    *ok = in[0] == ctx->sectionId && ZANUtils_readU32BE(in + 1) == ctx->runningCrc;
    ctx->pos += ZAN_CONFIG_STREAM_ITEM_SIZE;
    *done = true;
    return 0;
}

// Reads index and value pairs until the section's count is reached. The position lives in the
// context, so a repeated call continues and must get the same table. Entries the stream does not
// mention keep their old value, and a repeated index overwrites the earlier one.
int ZANConfigStream_readValues(ZANConfigStreamCtx *ctx, u32 *values, u8 tableSize, bool *needMore, bool *done)
{
    if (!beginCall(needMore, done) || !usable(ctx) || values == nullptr) {
        return -1;
    }
    while (ctx->itemIndex < ctx->expectedCount) {
        if (availableBytes(ctx) < ZAN_CONFIG_STREAM_ITEM_SIZE) {
            return readerNeedsMore(ctx, ZAN_CONFIG_STREAM_ITEM_SIZE, needMore);
        }
        const u8 *in = ctx->buf + ctx->pos;
        // An index beyond the table is not stored, but the item still counts and still enters the
        // CRC, which keeps the section check valid.
        if (in[0] < tableSize) {
            values[in[0]] = ZANUtils_readU32BE(in + 1);
        }
        commitRead(ctx, ZAN_CONFIG_STREAM_ITEM_SIZE);
        ++ctx->itemIndex;
    }
    *done = true;
    return 0;
}

int ZANConfigStream_readParameters(ZANConfigStreamCtx *ctx, u32 *values, u8 tableSize, bool *needMore, bool *done)
{
    return ZANConfigStream_readValues(ctx, values, tableSize, needMore, done);
}

int ZANConfigStream_readCrcList(ZANConfigStreamCtx *ctx, u32 *values, u8 tableSize, bool *needMore, bool *done)
{
    return ZANConfigStream_readValues(ctx, values, tableSize, needMore, done);
}

int ZANConfigStream_readCuRev(ZANConfigStreamCtx *ctx, u32 *values, u8 tableSize, bool *needMore, bool *done)
{
    return ZANConfigStream_readValues(ctx, values, tableSize, needMore, done);
}

// Treats the section's count as a number of bytes, so the destination must hold the whole section
// even if only part has arrived. Each call copies to dst plus the saved offset.
int ZANConfigStream_readBytes(ZANConfigStreamCtx *ctx, u8 *dst, u16 dstSize, bool *needMore, bool *done)
{
    if (!beginCall(needMore, done) || !usable(ctx) || dst == nullptr || dstSize < ctx->expectedCount) {
        return -1;
    }
    if (ctx->itemIndex < ctx->expectedCount) {
        const u32 left = static_cast<u32>(ctx->expectedCount - ctx->itemIndex);
        const u32 have = availableBytes(ctx);
        const u32 count = left < have ? left : have;
        std::memcpy(dst + ctx->itemIndex, ctx->buf + ctx->pos, count);
        commitRead(ctx, count);
        ctx->itemIndex = static_cast<u16>(ctx->itemIndex + count);
        if (ctx->itemIndex < ctx->expectedCount) {
            // All buffered bytes were consumed at this point, so compacting leaves the buffer
            // empty for the next block.
            return readerNeedsMore(ctx, 1, needMore);
        }
    }
    *done = true;
    return 0;
}

int ZANConfigStream_readHash(ZANConfigStreamCtx *ctx, u8 *dst, u16 dstSize, bool *needMore, bool *done)
{
    // The fixed minimum is checked here, the count announced by the section in readBytes.
    if (!beginCall(needMore, done) || dstSize < ZAN_CONFIG_STREAM_HASH_SIZE) {
        return -1;
    }
    return ZANConfigStream_readBytes(ctx, dst, dstSize, needMore, done);
}

int ZANConfigStream_readUserInfo(ZANConfigStreamCtx *ctx, u8 *dst, u16 dstSize, bool *needMore, bool *done)
{
    if (!beginCall(needMore, done) || dstSize < ZAN_CONFIG_STREAM_USER_INFO_SIZE) {
        return -1;
    }
    return ZANConfigStream_readBytes(ctx, dst, dstSize, needMore, done);
}

int ZANConfigStream_readSensorRev(ZANConfigStreamCtx *ctx, u8 *sensor, u32 *values, u8 tableSize, bool *needMore,
                                  bool *done)
{
    if (!beginCall(needMore, done) || !usable(ctx) || sensor == nullptr || values == nullptr) {
        return -1;
    }
    // The whole item must be present before anything is consumed, which is why the nested read
    // below cannot run short and its flags can be ignored.
    if (availableBytes(ctx) < ZAN_CONFIG_STREAM_SENSOR_REV_SIZE) {
        return readerNeedsMore(ctx, ZAN_CONFIG_STREAM_SENSOR_REV_SIZE, needMore);
    }
    *sensor = ctx->buf[ctx->pos];
    commitRead(ctx, 1);
    // The eight values are read as a section of their own, then the section's position is put back.
    const u16 sectionCount = ctx->expectedCount;
    const u16 sectionIndex = ctx->itemIndex;
    ctx->expectedCount = ZAN_CONFIG_STREAM_SENSOR_REV_COUNT;
    ctx->itemIndex = 0;
    bool innerMore = false;
    bool innerDone = false;
    ZANConfigStream_readValues(ctx, values, tableSize, &innerMore, &innerDone);
    ctx->expectedCount = sectionCount;
    // Sensor byte and values together count as one item of the outer section.
    ctx->itemIndex = static_cast<u16>(sectionIndex + 1);
    *done = true;
    return 0;
}

// Sizes the item in three steps, because each depends on bytes read before: the type gives the
// header length, the header tells whether a sensor block follows, and both give the full size.
// Nothing is consumed until all of it is there, so a repeated call starts again at the type byte.
int ZANConfigStream_readFieldset(ZANConfigStreamCtx *ctx, u8 *fieldType, u8 *configIndex, u8 *sensorIndex,
                                 ZANFieldset *fieldset, bool *needMore, bool *done)
{
    if (!beginCall(needMore, done) || !usable(ctx) || fieldType == nullptr || configIndex == nullptr ||
        sensorIndex == nullptr || fieldset == nullptr) {
        return -1;
    }
    const u32 have = availableBytes(ctx);
    if (have < 1) {
        return readerNeedsMore(ctx, 1, needMore);
    }
    const u8 *in = ctx->buf + ctx->pos;
    const u8 type = in[0];
    const u32 head = headerSize(type);
    if (have < head) {
        return readerNeedsMore(ctx, head, needMore);
    }
    const bool withBlock = hasHeaderBlock(type) && in[4] != 0;
    const u32 size = ZANConfigStream_fieldsetSize(type, withBlock);
    if (have < size) {
        return readerNeedsMore(ctx, size, needMore);
    }
    *fieldType = type;
    *configIndex = in[1];
    *sensorIndex = in[2];
    if (hasHeaderBlock(type)) {
        fieldset->paramTypeAndRev = in[3];
        fieldset->hasSensorBlock = in[4];
        if (type == ZANP_FIELD_TYPE_5) {
            fieldset->aux2 = in[5];
        }
    } else {
        fieldset->hasSensorBlock = 0;
    }
    // Each sub-record must have the size its item type carries before it is read; the item is consumed whole
    // either way so the stream stays in step.
    int result = 0;
    const u32 subSize = expectedFieldSize(type);
    const u32 fieldsEnd = size - (withBlock ? static_cast<u32>(ZAN_CONFIG_STREAM_SENSOR_BLOCK_SIZE) : 0u);
    u32 offset = head;
    for (u32 i = 0; i < fieldCount(type); ++i) {
        // The shape is the eighth byte of a sub-record; types without the header block have none.
        const u8 shape = hasHeaderBlock(type) ? in[offset + 7] : 0;
        u32 got = fieldsEnd - offset;
        if (ZANConfigStream_fieldSize(type, shape) != subSize ||
            ZANConfigStream_getField(type, &fieldset->fields[i], in + offset, &got) != 0) {
            result = -1;
            // Fields read before the mismatch stay in the fieldset, and the later ones keep their
            // old contents.
            break;
        }
        offset += subSize;
    }
    if (result == 0 && withBlock) {
        getSensorBlock(*fieldset, in + fieldsEnd);
    }
    commitRead(ctx, size);
    ++ctx->itemIndex;
    if (result == 0) {
        *done = true;
    }
    return result;
}

// ---- Field sub-records ----

u32 ZANConfigStream_fieldSize(u8 fieldType, u8 fovShapeType)
{
    switch (fieldType) {
    case ZANP_FIELD_TYPE_2: return 9;
    case ZANP_FIELD_TYPE_3: return 15;
    case ZANP_FIELD_TYPE_4:
    // The long shape is 8 + 12 * 2 + 1 = 33 bytes, the short one 8 + 6 * 2 = 20.
    case ZANP_FIELD_TYPE_5: return fovShapeType == 1 ? 33 : 20;
    default: return 6;
    }
}

u32 ZANConfigStream_fieldsetSize(u8 fieldType, bool hasSensorBlock)
{
    // Type 0 gives 3 + 2 * 6 = 15 bytes, type 3 gives 3 + 4 * 15 = 63, and type 5 gives 7 + 4 * 33
    // = 139 before any sensor block.
    u32 size = headerSize(fieldType) + fieldCount(fieldType) * expectedFieldSize(fieldType);
    if (hasHeaderBlock(fieldType) && hasSensorBlock) {
        size += ZAN_CONFIG_STREAM_SENSOR_BLOCK_SIZE;
    }
    return size;
}

u8 ZANConfigStream_legacyFieldType(u32 paramRevision, bool corridorFamily, bool streamed)
{
    if (!corridorFamily) {
        return ZANP_FIELD_TYPE_0;
    }
    const u32 corridorsFrom = streamed ? kStreamedCorridorsRevision : kFieldCorridorsRevision;
    // Tested from the largest layout down, so the first revision threshold reached decides.
    return paramRevision >= corridorsFrom                 ? ZANP_FIELD_TYPE_3
           : paramRevision >= kFieldGainAndStaticRevision ? ZANP_FIELD_TYPE_2
                                                          : ZANP_FIELD_TYPE_1;
}

// Tells whether the geometry survives the narrow layouts, which hold a width in one byte and a
// depth times ten in two. putField narrows with plain casts and does not check, so ask here first.
// A depth of 6553 fits as 65530, while 6554 does not.
bool ZANConfigStream_fieldFits(u8 fieldType, const ZANConfigField *record)
{
    if (record == nullptr) {
        return false;
    }
    if (hasHeaderBlock(fieldType)) {
        return true;
    }
    const ZANConfigField &f = *record;
    const auto fitsI16 = [](i32 value) { return value >= -32768 && value <= 32767; };
    const i32 width = static_cast<i32>(f.rightEnd) - f.leftStart;
    const i32 depth = (static_cast<i32>(f.maxRangeCm) - f.minRangeCm) * 10;
    if (width < 0 || width > 0xFF || depth < 0 || depth > 0xFFFF) {
        return false;
    }
    if (fieldType == ZANP_FIELD_TYPE_3) {
        // Scaling by ten limits a corridor value to -3276 to 3276.
        return fitsI16(f.leftCorridor * -10) && fitsI16(f.rightCorridor * -10);
    }
    return true;
}

// On entry size is the room in bytes, on return the length needed, also when the room was too
// small. Null arguments fail before size is set.
int ZANConfigStream_putField(u8 fieldType, const ZANConfigField *record, u8 *bytes, u32 *size)
{
    if (record == nullptr || bytes == nullptr || size == nullptr) {
        return -1;
    }
    const u32 need = ZANConfigStream_fieldSize(fieldType, record->fovShapeType);
    if (*size < need) {
        *size = need;
        return -1;
    }
    *size = need;
    const ZANConfigField &f = *record;
    if (hasHeaderBlock(fieldType)) {
        bytes[0] = f.isUsed;
        bytes[1] = f.workingMode;
        ZANUtils_writeU16BE(f.restartTimeout, bytes + 2);
        bytes[4] = f.staticObjDetEnable;
        ZANUtils_writeU16BE(f.RCSGain, bytes + 5);
        bytes[7] = f.fovShapeType;
        const u32 values = f.fovShapeType == 1 ? kShapeValues : kShortShapeValues;
        for (u32 i = 0; i < values; ++i) {
            ZANUtils_writeU16BE(shapeValue(f, i), bytes + 8 + 2 * i);
        }
        if (f.fovShapeType == 1) {
            bytes[32] = f.shapeTail;
        }
        return 0;
    }
    const u8 width = static_cast<u8>(f.rightEnd - f.leftStart);
    // Only the distance between the two ranges is stored: 100 to 400 becomes 3000, which getField
    // returns as 0 to 300.
    const u16 range = static_cast<u16>((f.maxRangeCm - f.minRangeCm) * 10);
    bytes[0] = f.workingMode;
    // Type 0 has a flag in place of the width: 1 for a width of 50, 0 for anything else.
    bytes[1] = fieldType == ZANP_FIELD_TYPE_0 ? (width == 50 ? 1 : 0) : width;
    ZANUtils_writeU16BE(f.restartTimeout, bytes + 2);
    ZANUtils_writeU16BE(range, bytes + 4);
    if (fieldType == ZANP_FIELD_TYPE_2 || fieldType == ZANP_FIELD_TYPE_3) {
        bytes[6] = f.staticObjDetEnable;
        ZANUtils_writeU16BE(f.RCSGain, bytes + 7);
    }
    if (fieldType == ZANP_FIELD_TYPE_3) {
        // Corridors go out negated and times ten, so 30 is stored as -300.
        ZANUtils_writeU16BE(static_cast<u16>(f.leftCorridor * -10), bytes + 9);
        ZANUtils_writeU16BE(static_cast<u16>(f.rightCorridor * -10), bytes + 11);
        // The right edge is negated but not scaled. The left edge is not sent; the reader derives
        // it from this and the width.
        ZANUtils_writeU16BE(static_cast<u16>(-f.rightEnd), bytes + 13);
    }
    return 0;
}

int ZANConfigStream_getField(u8 fieldType, ZANConfigField *record, const u8 *bytes, u32 *size)
{
    if (record == nullptr || bytes == nullptr || size == nullptr) {
        return -1;
    }
    u32 need = ZANConfigStream_fieldSize(fieldType, 0);
    if (hasHeaderBlock(fieldType)) {
        // The shape byte decides the length, so it must be there before it is read.
        if (*size < 8) {
            *size = 8;
            return -1;
        }
        need = ZANConfigStream_fieldSize(fieldType, bytes[7]);
    }
    if (*size < need) {
        *size = need;
        return -1;
    }
    *size = need;
    // The record is first written after the length checks, so a refused call leaves it unchanged.
    ZANConfigField &f = *record;
    if (hasHeaderBlock(fieldType)) {
        f.isUsed = bytes[0];
        f.workingMode = bytes[1];
        f.restartTimeout = ZANUtils_readU16BE(bytes + 2);
        f.staticObjDetEnable = bytes[4];
        f.RCSGain = ZANUtils_readU16BE(bytes + 5);
        f.fovShapeType = bytes[7];
        // With the short shape, shapeExtra and shapeTail keep whatever the record held before.
        const u32 values = f.fovShapeType == 1 ? kShapeValues : kShortShapeValues;
        for (u32 i = 0; i < values; ++i) {
            shapeValue(f, i) = ZANUtils_readU16BE(bytes + 8 + 2 * i);
        }
        if (f.fovShapeType == 1) {
            f.shapeTail = bytes[32];
        }
        return 0;
    }
    f.workingMode = bytes[0];
    f.restartTimeout = ZANUtils_readU16BE(bytes + 2);
    f.maxRangeCm = static_cast<u16>(ZANUtils_readU16BE(bytes + 4) / 10);
    f.minRangeCm = 0;
    f.leftCorridor = 0;
    f.rightCorridor = 0;
    f.fovShapeType = 0;
    // Defaults for what the shorter layouts lack; types 2 and 3 replace these two below.
    f.staticObjDetEnable = 0;
    f.RCSGain = kDefaultRcsGain;
    const u8 width = bytes[1];
    if (fieldType == ZANP_FIELD_TYPE_0) {
        // The flag stands for one of two symmetric fields, 50 or 110 wide.
        f.leftStart = static_cast<i16>(width == 1 ? -25 : -55);
        f.rightEnd = static_cast<i16>(width == 1 ? 25 : 55);
        return 0;
    }
    // The field is assumed symmetric, and halving rounds down: a width of 51 gives -25 to 25.
    f.leftStart = static_cast<i16>(-(width / 2));
    f.rightEnd = static_cast<i16>(width / 2);
    if (fieldType == ZANP_FIELD_TYPE_2 || fieldType == ZANP_FIELD_TYPE_3) {
        f.staticObjDetEnable = bytes[6];
        f.RCSGain = ZANUtils_readU16BE(bytes + 7);
    }
    if (fieldType == ZANP_FIELD_TYPE_3) {
        // The inner cast restores the sign before the division; without it a stored -300 would be
        // divided as 65236 instead of giving 30.
        f.leftCorridor = static_cast<i16>(static_cast<i16>(ZANUtils_readU16BE(bytes + 9)) / -10);
        f.rightCorridor = static_cast<i16>(static_cast<i16>(ZANUtils_readU16BE(bytes + 11)) / -10);
        f.rightEnd = static_cast<i16>(-static_cast<i16>(ZANUtils_readU16BE(bytes + 13)));
        // Uses the full width and not its half, so an odd width survives: right edge 30 and width
        // 51 give a left edge of -21.
        f.leftStart = static_cast<i16>(f.rightEnd - width);
    }
    return 0;
}
