/*
 * Checks the decoder that turns a configuration stream into a raw record. Streams are built with
 * the protocol's own writers, cut into blocks of chosen sizes and fed in order, with the final
 * block marked as the last. Good streams must give the same record however they are cut, while
 * damaged ones must leave a result code and never count as ended. The decoder's second constructor
 * argument selects whether field ranges are chained or kept as received.
 */
#include "ConfigStreamDecoder.h"

#include "ZANConfigStream.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace Corvane;

// Builds a stream element by element with the protocol's writers.
class StreamBuilder {
public:
    // The writer context works on the buffer of this object, so a builder is used in place through
    // the references its methods return and is not copied.
    StreamBuilder() { ZANConfigStream_init(&ctx, buffer.data(), static_cast<u32>(buffer.size())); }

    // The unit of `count` depends on the section: child sections for the global one, values for
    // parameters, items for field sets, and bytes for the hash and the user info.
    StreamBuilder &open(u8 id, u32 count)
    {
        return run([&](bool *m, bool *d) { return ZANConfigStream_writeOpenSection(&ctx, id, count, m, d); });
    }
    StreamBuilder &close()
    {
        return run([&](bool *m, bool *d) { return ZANConfigStream_writeCloseSection(&ctx, m, d); });
    }
    StreamBuilder &values(const std::vector<u32> &v)
    {
        return run([&](bool *m, bool *d) {
            return ZANConfigStream_writeValueCount(&ctx, v.data(), static_cast<u8>(v.size()), m, d);
        });
    }
    StreamBuilder &fieldset(u8 type, u8 j, u8 s, const ZANFieldset &item)
    {
        return run([&](bool *m, bool *d) { return ZANConfigStream_writeFieldset(&ctx, type, j, s, &item, m, d); });
    }
    // Returns a copy cut to the written length, so the result outlives the temporary builder at
    // the head of a call chain.
    std::vector<u8> bytes()
    {
        return std::vector<u8>(buffer.begin(), buffer.begin() + ZANConfigStream_getLength(&ctx));
    }

private:
    // Each element must be finished in a single writer call. The buffer is large enough for that,
    // and a writer that stops half way fails the test here and not later in the decoder.
    StreamBuilder &run(const std::function<int(bool *, bool *)> &writer)
    {
        bool more = false;
        bool done = false;
        EXPECT_EQ(writer(&more, &done), 0);
        EXPECT_TRUE(done);
        return *this;
    }

    // A size of 65536 zero bytes; with braces around the number it would be a list of one element.
    std::vector<u8> buffer = std::vector<u8>(1u << 16);
    ZANConfigStreamCtx ctx{};
};

// Feeds the stream in blocks of `block` bytes; the result of the last feed.
bool feedInBlocks(ConfigStreamDecoder &decoder, const std::vector<u8> &stream, std::size_t block)
{
    // `block` must not be 0, or the offset would never advance. A stream of 10 bytes with blocks
    // of 3 is fed as 3, 3, 3 and 1, and only the feed at offset 9 is marked as the last.
    for (std::size_t offset = 0; offset < stream.size(); offset += block) {
        const std::size_t n = std::min(block, stream.size() - offset);
        if (!decoder.feed(stream.data() + offset, static_cast<u32>(n), offset + n >= stream.size())) {
            return false;
        }
    }
    return true;
}

// Fields beyond the given ranges stay zero. The angles are the same throughout, as the tests look
// only at the ranges.
ZANFieldset type2Item(const std::vector<std::pair<u16, u16>> &ranges)
{
    ZANFieldset item{};
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        item.fields[i].minRangeCm = ranges[i].first;
        item.fields[i].maxRangeCm = ranges[i].second;
        item.fields[i].leftStart = -10;
        item.fields[i].rightEnd = 10;
    }
    return item;
}

TEST(ConfigStreamDecoder, ItemsStraddlingBlocksAndEmptySectionsDecode)
{
    // With chaining the second number acts as a length. The fields become 0 to 100, 100 to 150, an
    // empty one at 150, and 150 to 180: the empty field passes on the end it was given.
    const ZANFieldset item = type2Item({{0, 100}, {0, 50}, {0, 0}, {0, 30}});
    const std::vector<u8> stream = StreamBuilder()
                                       .open(ZANP_SECTION_GLOBAL, 4)
                                       .open(ZANP_SECTION_PARAMETERS, 2)
                                       .values({7, 9})
                                       .close()
                                       .open(ZANP_SECTION_SENS_REV, 0) // no items: its trailer follows at once
                                       .close()
                                       .open(ZANP_SECTION_FIELDSETS, 1)
                                       .fieldset(ZANP_FIELD_TYPE_2, 0, 1, item)
                                       .close()
                                       .open(ZANP_SECTION_FIELDSETS, 0)
                                       .close()
                                       .bytes();
    // Blocks of one byte split every multi-byte value, 3 and 7 move the cuts around within the
    // items, and the full size gives the result without any cut.
    for (const std::size_t block : {std::size_t{1}, std::size_t{3}, std::size_t{7}, stream.size()}) {
        // A new record for each block size, so that values left by an earlier round cannot satisfy
        // the checks.
        auto record = std::make_unique<RawSystemConfiguration>();
        ConfigStreamDecoder decoder(*record, true);
        EXPECT_TRUE(feedInBlocks(decoder, stream, block)) << block;
        // The global section is never closed in these streams: decoding ends when the sections it
        // announced, four here, have all been closed.
        EXPECT_TRUE(decoder.ended()) << block;
        EXPECT_EQ(record->params[1], 9u);
        // Below revision 34 each range continues the previous field.
        const RawFieldRecord *f = record->fieldSets[0][1];
        EXPECT_EQ(f[0].maxRangeCm, 100);
        EXPECT_EQ(f[1].minRangeCm, 100);
        EXPECT_EQ(f[1].maxRangeCm, 150);
        EXPECT_EQ(f[2].maxRangeCm, 150);
        EXPECT_EQ(f[2].isUsed, 0);
        EXPECT_EQ(f[3].minRangeCm, 150);
        EXPECT_EQ(f[3].maxRangeCm, 180);
        EXPECT_EQ(f[3].isUsed, 1);
        EXPECT_EQ(record->fieldType[1], ZANP_FIELD_TYPE_2);
    }
}

TEST(ConfigStreamDecoder, RangesStayAsReceivedFromRevision34)
{
    ZANFieldset item{};
    item.paramTypeAndRev = ZANP_FIELD_TYPE_4;
    // Field 0 stays empty and field 1 starts at 20, so the gap in front of it shows that the range
    // was not joined to the previous field.
    item.fields[1].minRangeCm = 20;
    item.fields[1].maxRangeCm = 60;
    const std::vector<u8> stream = StreamBuilder()
                                       .open(ZANP_SECTION_GLOBAL, 1)
                                       .open(ZANP_SECTION_FIELDSETS, 2)
                                       .fieldset(ZANP_FIELD_TYPE_4, 3, 0, item)
                                       .fieldset(ZANP_FIELD_TYPE_4, 40, 7, item) // outside the tables: counted only
                                       .close()
                                       .bytes();
    auto record = std::make_unique<RawSystemConfiguration>();
    ConfigStreamDecoder decoder(*record, false);
    EXPECT_TRUE(feedInBlocks(decoder, stream, 5));
    // Reaching the end requires the item outside the tables to be read in full and counted, since
    // two items were announced.
    EXPECT_TRUE(decoder.ended());
    EXPECT_EQ(record->fieldSets[3][0][1].minRangeCm, 20);
    EXPECT_EQ(record->fieldSets[3][0][1].maxRangeCm, 60);
    EXPECT_EQ(record->fieldSets[3][0][1].isUsed, 1);
}

TEST(ConfigStreamDecoder, DamagedStreamsFail)
{
    struct Case {
        const char *name;
        std::vector<u8> stream;
        int result;
    };
    std::vector<u8> badCrc =
        StreamBuilder().open(ZANP_SECTION_GLOBAL, 1).open(ZANP_SECTION_CU_REV, 1).values({5}).close().bytes();
    // Changes one bit of the section's trailer only; the data before it stays valid, which is why
    // this case has a result code of its own.
    badCrc.back() ^= 1;
    const std::vector<Case> cases = {
        {"not global first", StreamBuilder().open(ZANP_SECTION_PARAMETERS, 0).bytes(), -1},
        {"unknown section", StreamBuilder().open(ZANP_SECTION_GLOBAL, 1).open(12, 1).bytes(), -1},
        {"trailer crc", badCrc, -3},
        {"hash longer than its item", StreamBuilder().open(ZANP_SECTION_GLOBAL, 1).open(ZANP_SECTION_HASH, 29).bytes(),
         -1},
    };
    for (const Case &c : cases) {
        auto record = std::make_unique<RawSystemConfiguration>();
        ConfigStreamDecoder decoder(*record, true);
        std::vector<u8> stream = c.stream;
        // Gives the decoder bytes beyond the damaged element, so that the failure comes from the
        // damage and not from a stream that stops short.
        stream.resize(stream.size() + 64, 0);
        EXPECT_FALSE(feedInBlocks(decoder, stream, stream.size())) << c.name;
        EXPECT_EQ(decoder.result(), c.result) << c.name;
        EXPECT_FALSE(decoder.ended()) << c.name;
    }
}

TEST(ConfigStreamDecoder, BlockThatCannotFitFailsInsteadOfOverflowing)
{
    auto record = std::make_unique<RawSystemConfiguration>();
    ConfigStreamDecoder decoder(*record, true);
    // A user-info item of 760 bytes that never completes keeps its bytes; blocks beyond the buffer must fail.
    const std::vector<u8> head = StreamBuilder().open(ZANP_SECTION_GLOBAL, 1).open(ZANP_SECTION_USER_INFO, 760).bytes();
    // Must succeed: an unfinished item is no error as long as more blocks are to come.
    ASSERT_TRUE(decoder.feed(head.data(), static_cast<u32>(head.size()), false));
    // One byte more than the whole buffer, so it cannot fit whatever is already waiting there.
    const std::vector<u8> huge(ConfigStreamDecoder::kBufferSize + 1, 0);
    EXPECT_FALSE(decoder.feed(huge.data(), static_cast<u32>(huge.size()), false));
    EXPECT_NE(decoder.result(), 0);
}

} // namespace
