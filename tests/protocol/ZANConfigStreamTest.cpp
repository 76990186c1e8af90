/*
 * Tests the configuration stream codec, from single items up to a whole configuration. Byte
 * examples pin the wire form: a data section opens with a five-byte item, carries its items and
 * ends in a close item with the CRC-32 of what lies between. The context keeps buffer, position
 * and item index across calls, so a writer short of room or a reader short of bytes sets needMore
 * and is called again once the buffer is emptied or refilled. The later tests fill fieldsets at
 * random, reduce them with canonical() to what a type can carry, and compare them after a round
 * trip.
 */
#include "ZANConfigStream.h"

#include "RecordEquality.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<u8>;

// The two answers of a stream call that returned 0. With done the item or range is complete; with
// needMore the caller must empty the buffer (writing) or add bytes (reading) and repeat the same
// call.
struct Flags {
    bool needMore = false;
    bool done = false;
};

// Copies everything from the start of the buffer up to length and ignores pos, so it shows what a
// writer has produced since the buffer was last emptied.
Bytes contents(const ZANConfigStreamCtx &ctx)
{
    return Bytes(ctx.buf, ctx.buf + ctx.length);
}

// Leaves to sameRecord what counts as equal, so the round-trip checks below can compare whole
// records with ==.
bool operator==(const ZANConfigField &a, const ZANConfigField &b)
{
    return Corvane::Testing::sameRecord(a, b);
}

bool operator==(const ZANFieldset &a, const ZANFieldset &b)
{
    return Corvane::Testing::sameRecord(a, b);
}

// ---- Byte examples ----

TEST(ZANConfigStreamExamples, OpenThreeValuesAndClose)
{
    u8 buf[64];
    ZANConfigStreamCtx ctx;
    ZANConfigStream_init(&ctx, buf, sizeof(buf));
    Flags f;
    const u32 values[] = {1, 2, 3};
    ASSERT_EQ(ZANConfigStream_writeOpenSection(&ctx, 2, 3, &f.needMore, &f.done), 0);
    ASSERT_EQ(ZANConfigStream_writeValueRange(&ctx, 0, 2, values, &f.needMore, &f.done), 0);
    EXPECT_TRUE(f.done);
    ASSERT_EQ(ZANConfigStream_writeCloseSection(&ctx, &f.needMore, &f.done), 0);

    // Each value item is one index byte and the value in big-endian order: index 1 with value 2
    // gives 1, 0, 0, 0, 2.
    const Bytes items = {0, 0, 0, 0, 1, 1, 0, 0, 0, 2, 2, 0, 0, 0, 3};
    Bytes expected = {2, 0, 0, 0, 3};
    expected.insert(expected.end(), items.begin(), items.end());
    // The CRC starts from 0 and covers the 15 item bytes only. Neither the open item before them
    // nor the close item that carries the CRC is part of it.
    const u32 crc = ZANUtils_crc32(0, items.data(), items.size());
    expected.insert(expected.end(), {2, u8(crc >> 24), u8(crc >> 16), u8(crc >> 8), u8(crc)});
    EXPECT_EQ(contents(ctx), expected);

    // Read back: the close item matches, and a changed CRC byte is reported.
    for (bool corrupt : {false, true}) {
        Bytes stream = expected;
        if (corrupt) {
            stream.back() ^= 0x01;
        }
        u8 in[64];
        std::memcpy(in, stream.data(), stream.size());
        ZANConfigStreamCtx rd;
        ZANConfigStream_init(&rd, in, sizeof(in));
        ZANConfigStream_setLength(&rd, static_cast<u32>(stream.size()));
        u8 id = 0;
        u32 count = 0;
        ASSERT_EQ(ZANConfigStream_readOpenSection(&rd, &id, &count, &f.needMore, &f.done), 0);
        EXPECT_EQ(id, 2);
        EXPECT_EQ(count, 3u);
        u32 table[3] = {};
        ASSERT_EQ(ZANConfigStream_readValues(&rd, table, 3, &f.needMore, &f.done), 0);
        EXPECT_TRUE(f.done);
        EXPECT_EQ(std::vector<u32>(table, table + 3), (std::vector<u32>{1, 2, 3}));
        // Starts as the opposite of the expected answer, so a reader that leaves the flag
        // untouched fails the check. A CRC mismatch is reported through this flag while the call
        // itself still returns 0.
        bool ok = !corrupt;
        ASSERT_EQ(ZANConfigStream_readCloseSection(&rd, &ok, &f.needMore, &f.done), 0);
        EXPECT_TRUE(f.done);
        EXPECT_EQ(ok, !corrupt);
    }
}

// The reader drops a value whose index lies outside the caller's table, but still counts it.
// Without the count the section would never reach its announced number of items, and the close
// item would be taken for a value.
TEST(ZANConfigStreamExamples, ValueIndexBeyondTableIsSkippedButCounted)
{
    // Section of 3 items; index 7 does not fit a table of 4.
    u8 in[] = {4, 0, 0, 0, 3, 1, 0, 0, 0, 11, 7, 0, 0, 0, 77, 2, 0, 0, 0, 22};
    ZANConfigStreamCtx ctx;
    ZANConfigStream_init(&ctx, in, sizeof(in));
    ZANConfigStream_setLength(&ctx, sizeof(in));
    Flags f;
    u8 id = 0;
    u32 count = 0;
    ZANConfigStream_readOpenSection(&ctx, &id, &count, &f.needMore, &f.done);
    u32 table[4] = {};
    ASSERT_EQ(ZANConfigStream_readValues(&ctx, table, 4, &f.needMore, &f.done), 0);
    EXPECT_TRUE(f.done);
    EXPECT_EQ(ctx.itemIndex, 3);
    EXPECT_EQ(table[1], 11u);
    EXPECT_EQ(table[2], 22u);
    EXPECT_EQ(table[0] + table[3], 0u);
    // The skipped item is in the CRC as well: 15 bytes after the five of the open item, which is
    // three items of five.
    EXPECT_EQ(ctx.runningCrc, ZANUtils_crc32(0, in + 5, 15));
}

// The reference run writes indexes 10 to 249 in one go, 240 items of five bytes or 1200 in all,
// which fit in 2048. The small buffers must produce the same bytes and the same running CRC in
// pieces.
TEST(ZANConfigStreamExamples, InterruptedRangeResumesAtTheRightIndex)
{
    u32 values[250];
    for (u32 i = 0; i < 250; ++i) {
        values[i] = 0xA5000000u + i * 3;
    }
    u8 whole[2048];
    ZANConfigStreamCtx ref;
    ZANConfigStream_init(&ref, whole, sizeof(whole));
    Flags f;
    ZANConfigStream_writeParameters(&ref, 10, 249, values, &f.needMore, &f.done);
    ASSERT_TRUE(f.done);

    // Capacity 5 takes exactly one value item. The other sizes are no multiple of five and leave a
    // remainder that is too short for the next item.
    for (u32 capacity : {5u, 7u, 13u, 64u}) {
        u8 small[64];
        ZANConfigStreamCtx ctx;
        ZANConfigStream_init(&ctx, small, capacity);
        Bytes sent;
        int calls = 0;
        do {
            ASSERT_EQ(ZANConfigStream_writeParameters(&ctx, 10, 249, values, &f.needMore, &f.done), 0);
            const Bytes block = contents(ctx);
            sent.insert(sent.end(), block.begin(), block.end());
            // Emptying the buffer leaves the item index alone. That index is what lets the
            // repeated call go on behind the last value sent, although it is given the same range
            // again.
            ZANConfigStream_setLength(&ctx, 0);
            // Ends the test if a writer keeps asking for room without getting anywhere; 240 items
            // need far fewer than 1000 rounds even at one item each.
            ASSERT_LT(++calls, 1000);
        } while (f.needMore);
        EXPECT_TRUE(f.done);
        // A finished range puts the index back to 0, so that the next range in the same section
        // starts at its own first value. writeConfiguration depends on this when it sends the
        // parameters as two ranges.
        EXPECT_EQ(ctx.itemIndex, 0);
        EXPECT_EQ(sent, contents(ref)) << "capacity " << capacity;
        EXPECT_EQ(ctx.runningCrc, ref.runningCrc);
    }
}

// Null contexts, null flags, null values, empty lists and tables that are too small all give -1.
// The last index of a range is inclusive, so 249 is the highest parameter accepted and 250 is
// refused.
TEST(ZANConfigStreamExamples, BadArgumentsAndNullPointers)
{
    u8 buf[8];
    ZANConfigStreamCtx ctx;
    ZANConfigStream_init(&ctx, buf, sizeof(buf));
    Flags f;
    const u32 values[250] = {};
    EXPECT_EQ(ZANConfigStream_writeOpenSection(nullptr, 0, 0, &f.needMore, &f.done), -1);
    EXPECT_EQ(ZANConfigStream_writeOpenSection(&ctx, 0, 0, nullptr, &f.done), -1);
    EXPECT_EQ(ZANConfigStream_writeValueCount(&ctx, values, 0, &f.needMore, &f.done), -1);
    EXPECT_EQ(ZANConfigStream_writeParameters(&ctx, 0, 250, values, &f.needMore, &f.done), -1);
    EXPECT_EQ(ZANConfigStream_writeValueRange(&ctx, 0, 1, nullptr, &f.needMore, &f.done), -1);
    u8 small[27];
    EXPECT_EQ(ZANConfigStream_readHash(&ctx, small, 27, &f.needMore, &f.done), -1);
    EXPECT_EQ(ZANConfigStream_readUserInfo(&ctx, small, 27, &f.needMore, &f.done), -1);
    // Sets by hand what an open item announcing 28 bytes would have left in the context. The
    // reader checks the destination size against it, and 27 is one short.
    ctx.expectedCount = 28;
    EXPECT_EQ(ZANConfigStream_readBytes(&ctx, small, 27, &f.needMore, &f.done), -1);

    ZANConfigStreamCtx empty;
    // A null buffer counts as having no room whatever size is given with it, so getFree reports 0
    // and a write fails at once instead of asking for more.
    ZANConfigStream_init(&empty, nullptr, 100);
    EXPECT_EQ(ZANConfigStream_getFree(&empty), 0u);
    EXPECT_EQ(ZANConfigStream_getFree(nullptr), 0u);
    EXPECT_EQ(ZANConfigStream_writeCloseSection(&empty, &f.needMore, &f.done), -1);
}

TEST(ZANConfigStreamBuffer, LengthBookkeeping)
{
    u8 buf[16];
    ZANConfigStreamCtx ctx;
    ZANConfigStream_init(&ctx, buf, sizeof(buf));
    // A length beyond the 16-byte buffer is not cut down to 16 but becomes 0.
    ZANConfigStream_setLength(&ctx, 17);
    EXPECT_EQ(ZANConfigStream_getLength(&ctx), 0u);
    ZANConfigStream_setLength(&ctx, 10);
    ctx.pos = 4;
    EXPECT_EQ(ZANConfigStream_getAvailable(&ctx), 6u);
    // Bytes already read count as free, because compact can reclaim them: 16 minus the 6 unread
    // gives 12, not the 6 behind the current length.
    EXPECT_EQ(ZANConfigStream_getFree(&ctx), 12u);
    for (u8 i = 0; i < 10; ++i) {
        buf[i] = i;
    }
    ZANConfigStream_compact(&ctx);
    // Compacting moves the unread bytes 4 to 9 to the front and leaves the position behind them,
    // ready for appending. Reading resumes from the front after the next setLength.
    EXPECT_EQ(ctx.pos, 6u);
    EXPECT_EQ(ctx.length, 6u);
    EXPECT_EQ(Bytes(buf, buf + 6), (Bytes{4, 5, 6, 7, 8, 9}));
    // A damaged length is dropped, not trusted.
    ctx.length = 99;
    EXPECT_EQ(ZANConfigStream_getAvailable(&ctx), 0u);
    EXPECT_EQ(ZANConfigStream_getLength(&ctx), 0u);
    EXPECT_EQ(ctx.pos, 0u);
}

// ---- Field sub-records ----

ZANConfigField plainField(i16 left, i16 right, u16 maxCm, u16 minCm)
{
    // Starts from zero so that members not set here, such as the corridors, have a known value.
    // The restart timeout 0x1234 and the gain 1500 (0x05DC) are easy to find again in the expected
    // bytes.
    ZANConfigField f{};
    f.workingMode = 3;
    f.restartTimeout = 0x1234;
    f.staticObjDetEnable = 1;
    f.RCSGain = 1500;
    f.maxRangeCm = maxCm;
    f.minRangeCm = minCm;
    f.leftStart = left;
    f.rightEnd = right;
    return f;
}

// Compares the exact bytes of each older sub-record type, then reads them back into a zeroed
// record. The second step shows what a type loses: near and far end become one depth, so 100 to
// 500 cm is sent as 4000 (0x0FA0) and reads back as 0 to 400.
TEST(ZANConfigStreamField, SubRecordsByType)
{
    struct Case {
        const char *name;
        u8 type;
        ZANConfigField in;
        Bytes bytes;
        std::function<void(ZANConfigField &)> expect; // what reading the bytes gives, from a zeroed record
    };
    // Unequal corridors of opposite sign make a swapped pair or a forgotten sign change visible.
    // On the wire they are negated and multiplied by ten: 12 becomes -120 (0xFF88) and -7 becomes
    // 70 (0x0046).
    ZANConfigField corridor = plainField(-30, 30, 500, 100);
    corridor.leftCorridor = 12;
    corridor.rightCorridor = -7;
    const std::vector<Case> cases = {
        {"type 0, width 50",
         0,
         plainField(-25, 25, 500, 100),
         {3, 1, 0x12, 0x34, 0x0F, 0xA0},
         [](ZANConfigField &e) {
             // Type 0 has a single flag for the width, and 1 stands for 50, read back as -25 to
             // 25. It carries no gain, so the reader fills in 2000.
             e.workingMode = 3, e.restartTimeout = 0x1234, e.maxRangeCm = 400, e.leftStart = -25, e.rightEnd = 25;
             e.RCSGain = 2000;
         }},
        {"type 0, width 60",
         0,
         plainField(-30, 30, 400, 0),
         {3, 0, 0x12, 0x34, 0x0F, 0xA0},
         [](ZANConfigField &e) {
             // Any width other than 50 tried here sends flag 0, which reads back as -55 to 55. The
             // original 60 is lost.
             e.workingMode = 3, e.restartTimeout = 0x1234, e.maxRangeCm = 400, e.leftStart = -55, e.rightEnd = 55;
             e.RCSGain = 2000;
         }},
        {"type 2",
         2,
         plainField(-45, 45, 300, 0),
         {3, 90, 0x12, 0x34, 0x0B, 0xB8, 1, 0x05, 0xDC},
         [](ZANConfigField &e) {
             // Type 2 sends the width as one byte but not where it lies, so the reader centres it:
             // 90 gives -45 to 45.
             e.workingMode = 3, e.restartTimeout = 0x1234, e.maxRangeCm = 300, e.leftStart = -45, e.rightEnd = 45;
             e.staticObjDetEnable = 1, e.RCSGain = 1500;
         }},
        {"type 3 with corridors",
         3,
         corridor,
         {3, 60, 0x12, 0x34, 0x0F, 0xA0, 1, 0x05, 0xDC, 0xFF, 0x88, 0x00, 0x46, 0xFF, 0xE2},
         [](ZANConfigField &e) {
             // Type 3 also sends the negated right edge, 0xFFE2 for 30. The left edge follows from
             // right edge minus width, 30 - 60 = -30, so an off-centre field survives.
             e.workingMode = 3, e.restartTimeout = 0x1234, e.maxRangeCm = 400, e.leftStart = -30, e.rightEnd = 30;
             e.staticObjDetEnable = 1, e.RCSGain = 1500, e.leftCorridor = 12, e.rightCorridor = -7;
         }},
        {"other type",
         1,
         plainField(-20, 20, 100, 0),
         {3, 40, 0x12, 0x34, 0x03, 0xE8},
         [](ZANConfigField &e) {
             e.workingMode = 3, e.restartTimeout = 0x1234, e.maxRangeCm = 100, e.leftStart = -20, e.rightEnd = 20;
             e.RCSGain = 2000;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        u8 out[ZAN_CONFIG_STREAM_FIELD_MAX_SIZE] = {};
        // The size works both ways: it goes in as the room available and comes out as the bytes
        // used. Reading uses it in the same manner, with the bytes at hand going in.
        u32 size = sizeof(out);
        ASSERT_EQ(ZANConfigStream_putField(c.type, &c.in, out, &size), 0);
        EXPECT_EQ(Bytes(out, out + size), c.bytes);

        ZANConfigField read{};
        read.isUsed = 9; // left alone by these types
        ZANConfigField expected{};
        expected.isUsed = 9;
        c.expect(expected);
        size = static_cast<u32>(c.bytes.size());
        ASSERT_EQ(ZANConfigStream_getField(c.type, &read, c.bytes.data(), &size), 0);
        EXPECT_EQ(size, c.bytes.size());
        EXPECT_TRUE(read == expected);
    }
}

// What a sub-record of the older types cannot carry is told apart from what it carries: a record that fits reads
// back with its width, depth, corridors and right edge; one that does not would read back as other values.
TEST(ZANConfigStreamField, OlderTypesHoldWidthDepthAndCorridorsOrRefuseThem)
{
    // The cases sit on both sides of each limit. Width is one byte, so 255 fits and 256 does not.
    // Depth times ten must fit 16 unsigned bits: 6553 gives 65530, 6554 gives 65540. Corridors
    // times ten must fit 16 signed bits: 3276 gives 32760, 3277 gives 32770. A right edge of
    // -32768 negates to itself in 16 bits and so reads back unchanged.
    struct Case {
        const char *name;
        u8 type;
        ZANConfigField field;
        bool fits;
    };
    const auto with = [](ZANConfigField f, i16 leftCorridor, i16 rightCorridor) {
        f.leftCorridor = leftCorridor;
        f.rightCorridor = rightCorridor;
        return f;
    };
    const std::vector<Case> cases = {
        {"width 255", 3, plainField(-127, 128, 300, 0), true},
        {"width 256", 2, plainField(-128, 128, 300, 0), false},
        {"width 300 at type 3", 3, plainField(-150, 150, 300, 0), false},
        {"right edge left of the left edge", 3, plainField(100, 50, 300, 0), false},
        {"width 300 at type 0", 0, plainField(-150, 150, 300, 0), false},
        {"width 300 at type 1", 1, plainField(-150, 150, 300, 0), false},
        {"depth 6553 cm", 2, plainField(-45, 45, 6653, 100), true},
        {"depth 6554 cm", 2, plainField(-45, 45, 6654, 100), false},
        {"far end before the near end", 3, plainField(-45, 45, 100, 300), false},
        {"corridors of 3276 cm", 3, with(plainField(-45, 45, 300, 0), -3276, 3276), true},
        {"left corridor of 3277 cm", 3, with(plainField(-45, 45, 300, 0), 3277, 0), false},
        {"right corridor of -3277 cm", 3, with(plainField(-45, 45, 300, 0), 0, -3277), false},
        {"right edge -32768 survives its negation", 3, plainField(-32768, -32768, 300, 0), true},
        {"corridors of type 2 do not travel", 2, with(plainField(-45, 45, 300, 0), 30000, 30000), true},
        {"type 4 holds every member", 4, plainField(-32768, 32767, 0, 65535), true},
        {"type 5 holds every member", 5, plainField(300, -300, 10, 20), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZANConfigStream_fieldFits(c.type, &c.field), c.fits);
        // Types 4 and up store the members as they are and have their own test below. Type 0 is
        // left out because its width flag reads back as 50 or 110 only.
        if (c.type >= 4 || c.type == 0) {
            continue;
        }
        u8 bytes[ZAN_CONFIG_STREAM_FIELD_MAX_SIZE] = {};
        u32 size = sizeof bytes;
        // putField succeeds even for a record that does not fit and writes the shortened values. A
        // caller that must not lose data has to ask fieldFits first.
        ASSERT_EQ(ZANConfigStream_putField(c.type, &c.field, bytes, &size), 0);
        ZANConfigField read{};
        ASSERT_EQ(ZANConfigStream_getField(c.type, &read, bytes, &size), 0);
        // Compares differences and not edges, since types 1 and 2 send only width and depth. The
        // near end reads back as 0 and the edges may move.
        bool same = read.rightEnd - read.leftStart == c.field.rightEnd - c.field.leftStart &&
                    read.maxRangeCm - read.minRangeCm == c.field.maxRangeCm - c.field.minRangeCm;
        if (c.type == 3) {
            same = same && read.rightEnd == c.field.rightEnd && read.leftCorridor == c.field.leftCorridor &&
                   read.rightCorridor == c.field.rightCorridor;
        }
        // Checks both directions: a record said to fit must survive, and one said not to fit must
        // really come back changed, so fieldFits can be neither too lax nor too strict.
        EXPECT_EQ(same, c.fits);
    }
    EXPECT_FALSE(ZANConfigStream_fieldFits(3, nullptr));
}

TEST(ZANConfigStreamField, FieldTypeOfAnOlderRevision)
{
    // The family without corridors, then the family with them, by revision, streamed and in field tables.
    EXPECT_EQ(ZANConfigStream_legacyFieldType(33, false, true), ZANP_FIELD_TYPE_0);
    EXPECT_EQ(ZANConfigStream_legacyFieldType(25, false, false), ZANP_FIELD_TYPE_0);
    // Streams and field tables do not change type at the same revision. Between 29 and 31 a stream
    // still uses type 2 where a table already uses type 3; from 32 on both use type 3.
    const struct {
        u32 revision;
        u8 streamed;
        u8 table;
    } rows[] = {{25, 1, 1}, {26, 2, 2}, {29, 2, 3}, {31, 2, 3}, {32, 3, 3}, {33, 3, 3}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.revision);
        EXPECT_EQ(ZANConfigStream_legacyFieldType(row.revision, true, true), row.streamed);
        EXPECT_EQ(ZANConfigStream_legacyFieldType(row.revision, true, false), row.table);
    }
}

// Every 16-bit member gets a value of its own, so that an exchanged pair or a wrong byte order
// shows up in the bytes or after reading.
TEST(ZANConfigStreamField, ShapeRecordsOfTypes4And5)
{
    ZANConfigField f{};
    f.isUsed = 1;
    f.workingMode = 2;
    f.restartTimeout = 0x0102;
    f.staticObjDetEnable = 1;
    f.RCSGain = 0x0304;
    f.maxRangeCm = 0x1111;
    f.minRangeCm = 0x2222;
    f.leftStart = -2;
    f.rightEnd = 0x3333;
    f.leftCorridor = 0x4444;
    f.rightCorridor = 0x5555;
    for (u16 i = 0; i < 6; ++i) {
        f.shapeExtra[i] = static_cast<u16>(0x6000 + i);
    }
    f.shapeTail = 0x77;
    for (u8 type : {u8(4), u8(5)}) {
        for (u8 shape : {u8(0), u8(1)}) {
            f.fovShapeType = shape;
            u8 out[ZAN_CONFIG_STREAM_FIELD_MAX_SIZE] = {};
            u32 size = sizeof(out);
            ASSERT_EQ(ZANConfigStream_putField(type, &f, out, &size), 0);
            // The common part takes 20 bytes: the 14 checked below, then the right edge and the
            // two corridors. Shape 1 adds six 16-bit extras and a tail byte, 20 + 12 + 1 = 33.
            ASSERT_EQ(size, shape == 1 ? 33u : 20u);
            const Bytes head = {1, 2, 1, 2, 1, 3, 4, shape, 0x11, 0x11, 0x22, 0x22, 0xFF, 0xFE};
            EXPECT_EQ(Bytes(out, out + head.size()), head);
            if (shape == 1) {
                // The last extra, 0x6005, sits at offset 20 + 5 * 2 = 30, and the tail byte closes
                // the record at 32.
                EXPECT_EQ(out[30], 0x60);
                EXPECT_EQ(out[31], 0x05);
                EXPECT_EQ(out[32], 0x77);
            }
            ZANConfigField read{};
            ASSERT_EQ(ZANConfigStream_getField(type, &read, out, &size), 0);
            ZANConfigField expected = f;
            // Other shapes do not send the extras, so a zeroed record keeps zeros there.
            if (shape != 1) {
                std::memset(expected.shapeExtra, 0, sizeof(expected.shapeExtra));
                expected.shapeTail = 0;
            }
            EXPECT_TRUE(read == expected);
        }
    }
    // Too little room: nothing is touched and the needed size is reported.
    f.fovShapeType = 1;
    u8 out[33] = {};
    u32 size = 32;
    EXPECT_EQ(ZANConfigStream_putField(4, &f, out, &size), -1);
    EXPECT_EQ(size, 33u);
    EXPECT_EQ(out[0], 0);
}

// ---- Fieldset items ----

ZANFieldset makeFieldset(u8 type, bool block, std::mt19937 &rng)
{
    // Draws the members in a fixed order from the caller's generator, so a seed always gives the
    // same record. Adding or moving a draw changes all that follow it.
    ZANFieldset fs{};
    fs.paramTypeAndRev = type;
    fs.hasSensorBlock = block ? 1 : 0;
    fs.aux2 = static_cast<u8>(rng());
    for (ZANConfigField &f : fs.fields) {
        f.isUsed = static_cast<u8>(rng() & 1);
        f.workingMode = static_cast<u8>(rng());
        f.restartTimeout = static_cast<u16>(rng());
        f.staticObjDetEnable = static_cast<u8>(rng() & 1);
        f.RCSGain = static_cast<u16>(rng());
        // The shape decides the size of a type 4 or 5 sub-record, and the item size is fixed by
        // type. Type 5 therefore always gets shape 1 (33 bytes) and type 4 gets 0 or 2, both of 20
        // bytes.
        f.fovShapeType = type == 5 ? 1 : static_cast<u8>(type == 4 ? 2 * (rng() & 1) : 0);
        f.maxRangeCm = static_cast<u16>(rng() % 3000);
        f.minRangeCm = static_cast<u16>(rng() % 100);
        // Left edge 0 to -59 and right edge 0 to 59 keep the width at 118 or less, within the one
        // byte that the older types have for it.
        f.leftStart = static_cast<i16>(-static_cast<int>(rng() % 60));
        f.rightEnd = static_cast<i16>(rng() % 60);
        f.leftCorridor = static_cast<i16>(static_cast<int>(rng() % 400) - 200);
        f.rightCorridor = static_cast<i16>(static_cast<int>(rng() % 400) - 200);
        for (u16 &v : f.shapeExtra) {
            v = static_cast<u16>(rng());
        }
        f.shapeTail = static_cast<u8>(rng());
    }
    for (u8 &b : fs.blockBytes)
        b = static_cast<u8>(rng());
    for (u32 &w : fs.blockWords)
        w = static_cast<u32>(rng());
    for (u16 &h : fs.blockHalves)
        h = static_cast<u16>(rng());
    for (u8 &t : fs.blockTail)
        t = static_cast<u8>(rng());
    for (u32 &v : fs.blockValues)
        v = static_cast<u32>(rng());
    return fs;
}

// What the stream carries of a record: write it once and read it back over a copy.
ZANFieldset canonical(u8 type, const ZANFieldset &fs)
{
    u8 buf[ZAN_CONFIG_STREAM_FIELDSET_MAX_SIZE];
    ZANConfigStreamCtx ctx;
    ZANConfigStream_init(&ctx, buf, sizeof(buf));
    Flags f;
    EXPECT_EQ(ZANConfigStream_writeFieldset(&ctx, type, 0, 0, &fs, &f.needMore, &f.done), 0);
    // Setting the same length again makes the written item readable from its first byte; the
    // reader would otherwise depend on where the writer left the position.
    ZANConfigStream_setLength(&ctx, ctx.length);
    // Starting from zero gives a fixed value to members that the type does not carry, instead of
    // the random ones in the input. Only such a record can be compared after another round trip.
    ZANFieldset out{};
    u8 t, c, s;
    EXPECT_EQ(ZANConfigStream_readFieldset(&ctx, &t, &c, &s, &out, &f.needMore, &f.done), 0);
    return out;
}

TEST(ZANConfigStreamFieldset, ItemSizesHeaderAndSensorBlock)
{
    struct Case {
        u8 type;
        u32 size;
    };
    // Three header bytes are followed by the sub-records: type 1 gives 3 + 4 * 6 = 27, type 2
    // gives 3 + 4 * 9 = 39, type 3 gives 3 + 4 * 15 = 63. Type 0 carries only two of them, 3 + 2 *
    // 6 = 15. Type 4 has two more header bytes, 5 + 4 * 20 = 85. The unknown type 9 is sized like
    // type 1.
    const Case cases[] = {{0, 15}, {1, 27}, {2, 39}, {3, 63}, {4, 85}, {5, 139}, {9, 27}};
    std::mt19937 rng(7);
    for (const Case &c : cases) {
        for (bool block : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " block " << block);
            const ZANFieldset fs = makeFieldset(c.type, block, rng);
            u8 buf[ZAN_CONFIG_STREAM_FIELDSET_MAX_SIZE];
            ZANConfigStreamCtx ctx;
            ZANConfigStream_init(&ctx, buf, sizeof(buf));
            Flags f;
            ASSERT_EQ(ZANConfigStream_writeFieldset(&ctx, c.type, 31, 5, &fs, &f.needMore, &f.done), 0);
            // Only types 4 and 5 have a place for the sensor block; with the others a set
            // hasSensorBlock changes nothing in the item.
            const bool carriesBlock = block && (c.type == 4 || c.type == 5);
            ASSERT_EQ(ctx.length, c.size + (carriesBlock ? 52u : 0u));
            EXPECT_EQ(ctx.runningCrc, ZANUtils_crc32(0, buf, ctx.length));
            EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{c.type, 31, 5}));
            if (c.type == 4 || c.type == 5) {
                EXPECT_EQ(buf[3], c.type);
                EXPECT_EQ(buf[4], block ? 1 : 0);
            }
            if (c.type == 5) {
                EXPECT_EQ(buf[5], fs.aux2);
            }
            if (carriesBlock) {
                const u8 *blk = buf + ctx.length - 52;
                EXPECT_EQ(Bytes(blk, blk + 3), Bytes(fs.blockBytes, fs.blockBytes + 3));
                EXPECT_EQ(ZANUtils_readU32BE(blk + 3), fs.blockWords[0]);
                EXPECT_EQ(ZANUtils_readU16BE(blk + 27), fs.blockHalves[6]);
                EXPECT_EQ(ZANUtils_readU32BE(blk + 47), fs.blockValues[3]);
                // The block ends after 52 bytes. The fourth value fills offsets 47 to 50, which
                // leaves a single byte for the fifth, so only its top byte travels.
                EXPECT_EQ(blk[51], fs.blockValues[4] >> 24);
            }

            // Round trip: a record as the stream carries it reads back unchanged.
            const ZANFieldset expected = canonical(c.type, fs);
            ZANConfigStream_setLength(&ctx, ctx.length);
            ZANFieldset read = expected;
            // Overwrites the block values so that a carried block has to be read anew to match.
            // For items without a block they are put back before the comparison, which then covers
            // the remaining members.
            std::memset(&read.blockValues, 0xEE, sizeof(read.blockValues));
            u8 t = 0, ci = 0, si = 0;
            ASSERT_EQ(ZANConfigStream_readFieldset(&ctx, &t, &ci, &si, &read, &f.needMore, &f.done), 0);
            EXPECT_TRUE(f.done);
            EXPECT_EQ(t, c.type);
            EXPECT_EQ(ci, 31);
            EXPECT_EQ(si, 5);
            if (carriesBlock) {
                EXPECT_EQ(read.blockValues[4], fs.blockValues[4] & 0xFF000000u);
                EXPECT_TRUE(read == expected);
            } else {
                std::memcpy(read.blockValues, expected.blockValues, sizeof(read.blockValues));
                EXPECT_TRUE(read == expected);
            }
        }
    }
}

TEST(ZANConfigStreamFieldset, SubRecordOfTheWrongSizeIsRefusedAndSkipped)
{
    std::mt19937 rng(3);
    ZANFieldset fs = makeFieldset(4, false, rng);
    fs.fields[2].fovShapeType = 1; // would make a 33-byte sub-record inside an 85-byte item
    u8 buf[256];
    // The filler shows whether the refused 33-byte sub-record ran past the end of the 85-byte
    // item.
    std::memset(buf, 0xCC, sizeof(buf));
    ZANConfigStreamCtx ctx;
    ZANConfigStream_init(&ctx, buf, sizeof(buf));
    Flags f;
    EXPECT_EQ(ZANConfigStream_writeFieldset(&ctx, 4, 0, 0, &fs, &f.needMore, &f.done), -1);
    // A refused item still takes up its full size in the buffer. The return code is the only sign,
    // so a caller that goes on after -1 sends a bad item.
    EXPECT_EQ(ctx.length, 85u);
    EXPECT_EQ(buf[85], 0xCC);

    // Reading: a type-4 item whose sub-record announces shape 1 is refused, and the next item still reads.
    ZANFieldset good = makeFieldset(0, false, rng);
    ZANConfigStream_writeFieldset(&ctx, 0, 1, 1, &good, &f.needMore, &f.done);
    // Offset 32 is the shape byte of the second sub-record: 5 header bytes, one sub-record of 20,
    // then 7 bytes in. Shape 1 now calls for 33 bytes where the item has 20.
    buf[5 + 20 + 7] = 1;
    ZANConfigStream_setLength(&ctx, ctx.length);
    ZANFieldset read{};
    u8 t, c, s;
    EXPECT_EQ(ZANConfigStream_readFieldset(&ctx, &t, &c, &s, &read, &f.needMore, &f.done), -1);
    // The reader moves on by the item's size, not by what the sub-records claim, which keeps it in
    // step for the item at offset 85.
    EXPECT_EQ(ctx.pos, 85u);
    ASSERT_EQ(ZANConfigStream_readFieldset(&ctx, &t, &c, &s, &read, &f.needMore, &f.done), 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(c, 1);

    // A type-5 item whose sub-record is the short one.
    ZANFieldset five = makeFieldset(5, true, rng);
    five.fields[0].fovShapeType = 0;
    ZANConfigStream_init(&ctx, buf, sizeof(buf));
    EXPECT_EQ(ZANConfigStream_writeFieldset(&ctx, 5, 0, 0, &five, &f.needMore, &f.done), -1);
    EXPECT_EQ(ctx.length, 139u + 52u);
}

TEST(ZANConfigStreamFieldset, ItemLargerThanTheBufferFailsInsteadOfWaiting)
{
    std::mt19937 rng(5);
    const ZANFieldset fs = makeFieldset(3, false, rng);
    // One byte less than the 63 of a type-3 item. Emptying the buffer could never make enough
    // room, so the writer must fail; asking for more would keep the caller looping forever.
    u8 buf[62];
    ZANConfigStreamCtx ctx;
    ZANConfigStream_init(&ctx, buf, sizeof(buf));
    Flags f;
    EXPECT_EQ(ZANConfigStream_writeFieldset(&ctx, 3, 0, 0, &fs, &f.needMore, &f.done), -1);
    EXPECT_EQ(ctx.length, 0u);
    // The type byte alone tells the reader how long the item is. With 62 bytes the buffer is full
    // and the item still incomplete, so waiting for more would be just as endless.
    buf[0] = 3;
    ZANConfigStream_setLength(&ctx, 62);
    ZANFieldset read{};
    u8 t, c, s;
    EXPECT_EQ(ZANConfigStream_readFieldset(&ctx, &t, &c, &s, &read, &f.needMore, &f.done), -1);
}

// The count of an open item has a different meaning by section: bytes for the hash (28) and the
// user info (760), which travel without indexes, but whole sensors for the revisions (2).
TEST(ZANConfigStreamSections, RawItemsAndSensorRevisions)
{
    u8 hash[28];
    u8 users[760];
    for (u32 i = 0; i < sizeof(users); ++i) {
        users[i] = static_cast<u8>(i * 13);
    }
    for (u32 i = 0; i < sizeof(hash); ++i) {
        hash[i] = static_cast<u8>('A' + i);
    }
    u32 revs[8];
    for (u32 i = 0; i < 8; ++i) {
        revs[i] = 0x01000000u * i + 7;
    }
    u8 buf[2048];
    ZANConfigStreamCtx w;
    ZANConfigStream_init(&w, buf, sizeof(buf));
    Flags f;
    ZANConfigStream_writeOpenSection(&w, ZANP_SECTION_HASH, 28, &f.needMore, &f.done);
    ZANConfigStream_writeHash(&w, hash, &f.needMore, &f.done);
    ZANConfigStream_writeCloseSection(&w, &f.needMore, &f.done);
    ZANConfigStream_writeOpenSection(&w, ZANP_SECTION_SENS_REV, 2, &f.needMore, &f.done);
    ZANConfigStream_writeSensorRev(&w, 4, revs, &f.needMore, &f.done);
    // The first revision item starts at 5 + 28 + 5 + 5 = 43. It holds the sensor number, then the
    // index and value pairs, the first of them index 0 with value 7.
    EXPECT_EQ(Bytes(buf + 43, buf + 49), (Bytes{4, 0, 0, 0, 0, 7}));
    ZANConfigStream_writeSensorRev(&w, 5, revs, &f.needMore, &f.done);
    ZANConfigStream_writeCloseSection(&w, &f.needMore, &f.done);
    ZANConfigStream_writeOpenSection(&w, ZANP_SECTION_USER_INFO, 760, &f.needMore, &f.done);
    ZANConfigStream_writeUserInfo(&w, users, &f.needMore, &f.done);
    ZANConfigStream_writeCloseSection(&w, &f.needMore, &f.done);
    // Each sensor takes 1 + 8 * 5 = 41 bytes, which makes 82 for the two.
    ASSERT_EQ(w.length, 5 + 28 + 5 + 5 + 82 + 5 + 5 + 760 + 5u);

    ZANConfigStreamCtx r;
    ZANConfigStream_init(&r, buf, sizeof(buf));
    ZANConfigStream_setLength(&r, w.length);
    u8 id;
    u32 count;
    bool ok = false;
    u8 hashIn[28] = {};
    ZANConfigStream_readOpenSection(&r, &id, &count, &f.needMore, &f.done);
    ASSERT_EQ(ZANConfigStream_readHash(&r, hashIn, sizeof(hashIn), &f.needMore, &f.done), 0);
    EXPECT_TRUE(f.done);
    ZANConfigStream_readCloseSection(&r, &ok, &f.needMore, &f.done);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Bytes(hashIn, hashIn + 28), Bytes(hash, hash + 28));

    ZANConfigStream_readOpenSection(&r, &id, &count, &f.needMore, &f.done);
    u8 sensors[2];
    u32 revIn[2][8] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(ZANConfigStream_readSensorRev(&r, &sensors[i], revIn[i], 8, &f.needMore, &f.done), 0);
        EXPECT_TRUE(f.done);
        // The index moves by one per sensor, not per revision, in line with the count announced by
        // the open item.
        EXPECT_EQ(r.itemIndex, i + 1);
        EXPECT_EQ(r.expectedCount, 2);
    }
    ZANConfigStream_readCloseSection(&r, &ok, &f.needMore, &f.done);
    EXPECT_TRUE(ok);
    EXPECT_EQ(sensors[0], 4);
    EXPECT_EQ(sensors[1], 5);
    EXPECT_EQ(std::memcmp(revIn[1], revs, sizeof(revs)), 0);

    ZANConfigStream_readOpenSection(&r, &id, &count, &f.needMore, &f.done);
    static u8 usersIn[760];
    ASSERT_EQ(ZANConfigStream_readUserInfo(&r, usersIn, sizeof(usersIn), &f.needMore, &f.done), 0);
    ZANConfigStream_readCloseSection(&r, &ok, &f.needMore, &f.done);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::memcmp(usersIn, users, sizeof(users)), 0);
}

TEST(ZANConfigStreamSections, ValueListsRoundTrip)
{
    // CRC list, CU revisions and CIP values, each through a buffer that forces the writer to resume.
    u32 source[46];
    for (u32 i = 0; i < 46; ++i) {
        // An odd multiplier gives 46 different values modulo 2^32, so a misplaced entry cannot go
        // unnoticed.
        source[i] = 0x9E3779B9u * (i + 1);
    }
    struct Case {
        u8 id;
        u8 count;
        int (*read)(ZANConfigStreamCtx *, u32 *, u8, bool *, bool *);
    };
    const Case cases[] = {
        {ZANP_SECTION_FIELDSETS_CRC32, 32, ZANConfigStream_readCrcList},
        {ZANP_SECTION_GLOBAL_CRC32, 1, ZANConfigStream_readCrcList},
        {ZANP_SECTION_CU_REV, 16, ZANConfigStream_readCuRev},
        {ZANP_SECTION_CIP_SAFETY, 46, ZANConfigStream_readParameters},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.id));
        // Room for four five-byte items with three bytes over. The open item takes the first
        // place, so the first block carries at most three values.
        u8 small[23];
        ZANConfigStreamCtx w;
        ZANConfigStream_init(&w, small, sizeof(small));
        Bytes sent;
        Flags f;
        ZANConfigStream_writeOpenSection(&w, c.id, c.count, &f.needMore, &f.done);
        do {
            const int r = c.id == ZANP_SECTION_CU_REV
                              ? ZANConfigStream_writeCuRev(&w, source, &f.needMore, &f.done)
                              : ZANConfigStream_writeValueCount(&w, source, c.count, &f.needMore, &f.done);
            ASSERT_EQ(r, 0);
            const Bytes block = contents(w);
            sent.insert(sent.end(), block.begin(), block.end());
            ZANConfigStream_setLength(&w, 0);
        } while (f.needMore);
        ZANConfigStream_writeCloseSection(&w, &f.needMore, &f.done);
        const Bytes last = contents(w);
        sent.insert(sent.end(), last.begin(), last.end());
        // Open and close items make 10 bytes and each value adds five, for example 10 + 5 * 46 =
        // 240.
        ASSERT_EQ(sent.size(), 10u + 5u * c.count);

        ZANConfigStreamCtx r;
        ZANConfigStream_init(&r, sent.data(), static_cast<u32>(sent.size()));
        ZANConfigStream_setLength(&r, static_cast<u32>(sent.size()));
        u8 id = 0;
        u32 count = 0;
        ZANConfigStream_readOpenSection(&r, &id, &count, &f.needMore, &f.done);
        EXPECT_EQ(id, c.id);
        u32 table[46] = {};
        ASSERT_EQ(c.read(&r, table, c.count, &f.needMore, &f.done), 0);
        EXPECT_TRUE(f.done);
        bool ok = false;
        ZANConfigStream_readCloseSection(&r, &ok, &f.needMore, &f.done);
        EXPECT_TRUE(ok);
        EXPECT_EQ(std::vector<u32>(table, table + c.count), std::vector<u32>(source, source + c.count));
    }
}

// ---- The whole configuration, through buffers of every size ----

struct Configuration {
    u32 parameters[250];
    ZANFieldset fieldsets[32][6];
    u8 types[32][6];
};

// With 7 types over 6 places per row, each row starts one type earlier than the last. Row 0 gets
// types 0 to 5, so both types that can carry a sensor block are in the row that has one.
constexpr u8 kTypeCycle[] = {0, 1, 2, 3, 4, 5, 6};

Configuration makeConfiguration(bool sensorBlock)
{
    std::mt19937 rng(sensorBlock ? 11 : 12);
    Configuration cfg{};
    for (u32 &p : cfg.parameters) {
        p = static_cast<u32>(rng());
    }
    for (u8 d = 0; d < 32; ++d) {
        for (u8 s = 0; s < 6; ++s) {
            // Every type in every configuration; as the system writes it, the sensor block only in configuration 0.
            cfg.types[d][s] = kTypeCycle[(d * 6 + s) % 7];
            ZANFieldset fs = makeFieldset(cfg.types[d][s], sensorBlock && d == 0, rng);
            // Stores the reduced record, since the random one would not read back equal. A second
            // pass changes nothing more: a type-0 width of 60 becomes 110, which again sends flag
            // 0.
            cfg.fieldsets[d][s] = canonical(cfg.types[d][s], fs);
        }
    }
    return cfg;
}

// Writes the stream through a working buffer of `capacity` bytes, sending it whenever a writer asks for room.
// Returns -1 as soon as a writer fails.
int writeConfiguration(const Configuration &cfg, u32 capacity, Bytes &sent)
{
    std::vector<u8> buf(capacity);
    ZANConfigStreamCtx ctx;
    ZANConfigStream_init(&ctx, buf.data(), capacity);
    // Repeats one writer until it is done, sending and emptying the buffer each time it asks for
    // room. When it is done the bytes stay in the buffer and the next item goes behind them. A
    // writer that never finishes ends in -2.
    auto step = [&](const std::function<int(bool *, bool *)> &writer) {
        for (int calls = 0; calls < 100000; ++calls) {
            Flags f;
            const int r = writer(&f.needMore, &f.done);
            if (r != 0) {
                return r;
            }
            if (f.done) {
                return 0;
            }
            sent.insert(sent.end(), buf.begin(), buf.begin() + ctx.length);
            ZANConfigStream_setLength(&ctx, 0);
        }
        return -2;
    };
    // The outer section announces two sections and gets no close item of its own; the reader finds
    // the end by counting them.
    int r = step([&](bool *m, bool *d) { return ZANConfigStream_writeOpenSection(&ctx, 0, 2, m, d); });
    if (r == 0)
        r = step([&](bool *m, bool *d) { return ZANConfigStream_writeOpenSection(&ctx, 2, 250, m, d); });
    if (r == 0)
        r = step([&](bool *m, bool *d) { return ZANConfigStream_writeParameters(&ctx, 0, 99, cfg.parameters, m, d); });
    if (r == 0)
        r = step(
            [&](bool *m, bool *d) { return ZANConfigStream_writeParameters(&ctx, 100, 249, cfg.parameters, m, d); });
    if (r == 0)
        r = step([&](bool *m, bool *d) { return ZANConfigStream_writeCloseSection(&ctx, m, d); });
    if (r == 0)
        r = step([&](bool *m, bool *d) { return ZANConfigStream_writeOpenSection(&ctx, 3, 32 * 6, m, d); });
    for (u8 d = 0; d < 32 && r == 0; ++d) {
        for (u8 s = 0; s < 6 && r == 0; ++s) {
            r = step([&](bool *m, bool *dn) {
                return ZANConfigStream_writeFieldset(&ctx, cfg.types[d][s], d, s, &cfg.fieldsets[d][s], m, dn);
            });
        }
    }
    if (r == 0)
        r = step([&](bool *m, bool *d) { return ZANConfigStream_writeCloseSection(&ctx, m, d); });
    // Sends what is left in the buffer, after a failure too. The caller can then check that
    // everything before the failed item matches the reference.
    sent.insert(sent.end(), buf.begin(), buf.begin() + ctx.length);
    return r;
}

// Reads the stream as the device operations receive it: blocks of `block` bytes appended to the working buffer.
// allClosed reports whether every close item matched.
int readConfiguration(const Bytes &stream, u32 capacity, u32 block, Configuration &cfg, bool &allClosed)
{
    std::vector<u8> buf(capacity);
    ZANConfigStreamCtx ctx;
    ZANConfigStream_init(&ctx, buf.data(), capacity);
    size_t offset = 0;
    // Appends the next piece behind the unread bytes, limited by the free room, the block size and
    // what remains of the stream. This works only because a reader that asks for more has moved
    // its unread bytes to the front. False means that nothing could be added.
    auto feed = [&] {
        const u32 length = ZANConfigStream_getLength(&ctx);
        const size_t room = std::min<size_t>({capacity - length, block, stream.size() - offset});
        if (room == 0) {
            return false;
        }
        std::memcpy(buf.data() + length, stream.data() + offset, room);
        offset += room;
        ZANConfigStream_setLength(&ctx, length + static_cast<u32>(room));
        return true;
    };
    auto step = [&](const std::function<int(bool *, bool *)> &reader) {
        for (;;) {
            Flags f;
            const int r = reader(&f.needMore, &f.done);
            if (r != 0) {
                return r;
            }
            if (f.done) {
                return 0;
            }
            // Gives up with -2 if the reader is neither done nor waiting, or if it waits and no
            // byte can be added, as with a stream that ends early.
            if (!f.needMore || !feed()) {
                return -2;
            }
        }
    };
    allClosed = true;
    u8 id = 0;
    u32 sections = 0;
    int r = step([&](bool *m, bool *d) { return ZANConfigStream_readOpenSection(&ctx, &id, &sections, m, d); });
    if (r != 0 || id != ZANP_SECTION_GLOBAL) {
        return -3;
    }
    for (u32 i = 0; i < sections && r == 0; ++i) {
        u32 count = 0;
        r = step([&](bool *m, bool *d) { return ZANConfigStream_readOpenSection(&ctx, &id, &count, m, d); });
        if (r == 0 && id == ZANP_SECTION_PARAMETERS) {
            r = step([&](bool *m, bool *d) { return ZANConfigStream_readParameters(&ctx, cfg.parameters, 250, m, d); });
        } else if (r == 0 && id == ZANP_SECTION_FIELDSETS) {
            // The open item sets the expected count and each fieldset read moves the index, so the
            // loop needs no counter of its own.
            while (r == 0 && ctx.itemIndex < ctx.expectedCount) {
                u8 type = 0, d = 0, s = 0;
                ZANFieldset fs{};
                r = step(
                    [&](bool *m, bool *dn) { return ZANConfigStream_readFieldset(&ctx, &type, &d, &s, &fs, m, dn); });
                // The two indexes come from the stream and may hold any byte value. The check
                // keeps a damaged item from writing outside the 32 by 6 tables.
                if (r == 0 && d < 32 && s < 6) {
                    cfg.fieldsets[d][s] = fs;
                    cfg.types[d][s] = type;
                }
            }
        }
        // Stays false if an earlier step failed and the close item was never read, so such a
        // section counts as not closed.
        bool ok = false;
        if (r == 0)
            r = step([&](bool *m, bool *d) { return ZANConfigStream_readCloseSection(&ctx, &ok, m, d); });
        allClosed = allClosed && ok;
    }
    return r;
}

bool sameConfiguration(const Configuration &a, const Configuration &b)
{
    // Plain arrays can be compared as bytes. The fieldsets go through == because memcmp would also
    // compare any padding between their members.
    if (std::memcmp(a.parameters, b.parameters, sizeof(a.parameters)) != 0 ||
        std::memcmp(a.types, b.types, sizeof(a.types)) != 0) {
        return false;
    }
    for (int d = 0; d < 32; ++d) {
        for (int s = 0; s < 6; ++s) {
            if (!(a.fieldsets[d][s] == b.fieldsets[d][s])) {
                return false;
            }
        }
    }
    return true;
}

TEST(ZANConfigStreamWhole, EveryBufferSizeWritesAndReadsTheSameConfiguration)
{
    for (bool sensorBlock : {false, true}) {
        SCOPED_TRACE(sensorBlock ? "with sensor block" : "without sensor block");
        const Configuration cfg = makeConfiguration(sensorBlock);
        Bytes reference;
        ASSERT_EQ(writeConfiguration(cfg, 65536, reference), 0);
        // Type 5 is the longest item, 139 bytes, or 191 with the block. Row 0 has one in both
        // configurations, so every smaller buffer must fail.
        const u32 largestItem = sensorBlock ? 139 + 52 : 139;
        // Five bytes is the least that holds an open, value or close item. Below the largest item
        // the parameters still go out and the failure comes at a fieldset.
        for (u32 size = 5; size <= 1014; ++size) {
            // Writing through a working buffer of this size gives the same bytes; an item that cannot fit even an
            // empty buffer fails rather than waiting forever, and what went out before it is the same.
            Bytes sent;
            const int w = writeConfiguration(cfg, size, sent);
            if (size >= largestItem) {
                ASSERT_EQ(w, 0) << size;
                ASSERT_EQ(sent, reference) << size;
            } else {
                ASSERT_EQ(w, -1) << size;
                // Has to come first, since the comparison after it runs over the length of sent
                // and would otherwise read past the end of the reference.
                ASSERT_LE(sent.size(), reference.size());
                ASSERT_TRUE(std::equal(sent.begin(), sent.end(), reference.begin())) << size;
            }

            // Reading the stream received in blocks of this size gives the same configuration.
            Configuration read{};
            bool closed = false;
            ASSERT_EQ(readConfiguration(reference, 1024, size, read, closed), 0) << size;
            ASSERT_TRUE(closed) << size;
            ASSERT_TRUE(sameConfiguration(read, cfg)) << size;
        }

        // Every byte of a section moves its close item's CRC.
        for (size_t at : {size_t(5 + 5 + 3), size_t(5 + 5 + 250 * 5 + 5 + 5 + 40), reference.size() - 6}) {
            Bytes damaged = reference;
            damaged[at] ^= 0x10;
            Configuration read{};
            bool closed = true;
            // The return code is left unchecked because only the close result matters here; a read
            // that fails within a section also leaves closed false.
            readConfiguration(damaged, 1024, 333, read, closed);
            EXPECT_FALSE(closed) << at;
        }
        Bytes crcChanged = reference;
        crcChanged.back() ^= 0x80;
        Configuration read{};
        bool closed = true;
        // With only the CRC changed all items still read, so the call returns 0 and the damage
        // shows in closed alone. A caller must look at both.
        ASSERT_EQ(readConfiguration(crcChanged, 1024, 1014, read, closed), 0);
        EXPECT_FALSE(closed);
    }
}

} // namespace
