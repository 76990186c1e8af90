/*
 * Tests two binary record formats by filling a context, writing it to a buffer and parsing it
 * back. Manifest records have a one-byte tag and a one-byte length, except tag 13, a lone byte
 * that opens the list of entries. Command records have a one-byte tag and a four-byte
 * little-endian length, and the encoder closes them with a terminator record. In both formats,
 * fields start out with markers that mean unset. The command extensions are callbacks installed
 * for the whole process, so they stay in force after the test that sets them.
 */
#include "ZANUpdate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<u8>;

// ---- Manifest ----

ZANManifestCtx freshManifest()
{
    // Nothing is set by the declaration itself. The init call supplies the unset markers that the
    // tests rely on, such as 0xFFFFFFFF for u32 values, 255 for dst and -1 for lengths.
    ZANManifestCtx ctx;
    ZANUpdate_initManifestCtx(&ctx);
    return ctx;
}

// Zero in value12 and 0xFFFFFFFE in value14, one below the unset marker, have to survive as real
// values. The entry itself is left unset, because the round-trip test fills it just before writing
// each one.
ZANManifestCtx fullManifest()
{
    ZANManifestCtx m = freshManifest();
    m.deviceFamily = 11;
    m.deviceModel = 0x12345678;
    m.version = 0x0200003C;
    // The text has no terminator; versionTextLength gives its size. The bytes after it must be
    // zero, because the round trip later compares the whole array with a parsed one, whose tail is
    // cleared.
    std::memcpy(m.versionText, "2.0.60-rc1", 10);
    m.versionTextLength = 10;
    m.securityA = 1;
    for (u32 i = 0; i < sizeof(m.info); ++i) {
        m.info[i] = static_cast<u8>(i);
    }
    m.infoLength = 128;
    m.securityB = 1;
    m.securityC = 2;
    std::memset(m.block10, 0xB1, 100);
    m.block10Length = 100;
    m.value11 = 11;
    m.value12 = 0;
    m.value14 = 0xFFFFFFFE;
    m.entryCount = 2;
    std::memcpy(m.text16, "controller", 10);
    m.text16Length = 10;
    m.flag17 = 2;
    m.dst = 3;
    m.fwFlavor = 6;
    return m;
}

TEST(ZANUpdateManifest, ParseExample)
{
    // Family 11 takes 6 bytes, dst 2 takes 3 bytes, and the lone tag 13 takes the last one.
    const Bytes data = {0x01, 0x04, 0x0B, 0, 0, 0, 0x12, 0x01, 0x02, 0x0D};
    ZANManifestCtx m = freshManifest();
    // The starting value does not matter here: parsing begins at offset 0 and position is purely
    // an output.
    u32 position = 99;
    ASSERT_EQ(ZANUpdate_parseManifest(&m, data.data(), static_cast<u32>(data.size()), &position), 0);
    EXPECT_EQ(position, data.size());
    EXPECT_EQ(m.deviceFamily, 11u);
    EXPECT_EQ(m.dst, 2);
    // Tag 13 sits at offset 9, and headerBytes stops before it while position moves past it to 10.
    // With no tag 10 in the data, bytesBeforeBlock10 comes to all 10 bytes.
    EXPECT_EQ(m.headerBytes, 9u);
    EXPECT_EQ(m.tag13Seen, 1);
    EXPECT_EQ(m.bytesBeforeBlock10, 10u);
    EXPECT_EQ(m.deviceModel, 0xFFFFFFFFu);
    EXPECT_EQ(m.versionTextLength, -1);
}

// On failure, position has to name the tag byte of the record that failed, not the point inside it
// where reading stopped. The overlong text follows a 6-byte family record, hence 6. For the cut
// entry it is 1, because the lone tag 13 at offset 0 has already been consumed.
TEST(ZANUpdateManifest, ParseErrors)
{
    Bytes tooLong = {0x01, 0x04, 0x0B, 0, 0, 0, 0x04, 33};
    tooLong.resize(tooLong.size() + 33, 'v');
    struct Case {
        const char *name;
        Bytes data;
        int result;
        u32 position;
    };
    const std::vector<Case> cases = {
        {"tag 4 of 33 bytes", tooLong, -2, 6},
        {"u32 of 5 bytes", {0x03, 0x05, 1, 2, 3, 4, 5}, -2, 0},
        {"value runs past the end", {0x12, 0x01, 0x02, 0x06, 0x10, 1, 2, 3}, -1, 3},
        {"length byte missing", {0x12, 0x01, 0x02, 0x01}, -1, 3},
        {"entry runs past the end", {0x0D, 0x09, 0x20, 1}, -1, 1},
        {"tag 20", {0x01, 0x04, 0x0B, 0, 0, 0, 0x14, 0x01, 0x00}, -3, 6},
        {"tag 0", {0x00}, -3, 0},
    };
    for (const Case &c : cases) {
        ZANManifestCtx m = freshManifest();
        u32 position = 0;
        EXPECT_EQ(ZANUpdate_parseManifest(&m, c.data.data(), static_cast<u32>(c.data.size()), &position), c.result)
            << c.name;
        EXPECT_EQ(position, c.position) << c.name;
    }
}

TEST(ZANUpdateManifest, ShortValuesAreZeroExtended)
{
    ZANManifestCtx m = freshManifest();
    // Old bytes are planted first, so the zeros found later at index 2 and 31 show that parsing
    // clears the rest of the array.
    std::memset(m.versionText, 0xEE, sizeof(m.versionText));
    const Bytes data = {0x03, 0x02, 0x34, 0x12, 0x04, 0x02, 'a', 'b'};
    u32 position = 0;
    ASSERT_EQ(ZANUpdate_parseManifest(&m, data.data(), static_cast<u32>(data.size()), &position), 0);
    // The bytes 0x34 and 0x12 are read low byte first, and the two missing upper bytes count as
    // zero.
    EXPECT_EQ(m.version, 0x1234u);
    EXPECT_EQ(m.versionTextLength, 2);
    EXPECT_EQ(m.versionText[2], 0);
    EXPECT_EQ(m.versionText[31], 0);
}

TEST(ZANUpdateManifest, WriteResumesAndRoundTrips)
{
    const ZANManifestCtx m = fullManifest();
    u8 out[1024];
    u32 written = 77;
    u8 state = 0;
    // The first record needs 6 bytes, so a 3-byte buffer takes nothing: written goes from 77 to 0,
    // and state becomes 1, the tag to send next. Passing the same state back makes the next call
    // continue from that record.
    EXPECT_EQ(ZANUpdate_writeManifest(&m, out, 3, &written, &state), -4);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(state, 1);
    ASSERT_EQ(ZANUpdate_writeManifest(&m, out, sizeof(out), &written, &state), 0);
    EXPECT_EQ(state, ZAN_MANIFEST_STATE_DONE);
    const Bytes head = {0x01, 0x04, 0x0B, 0, 0, 0, 0x02, 0x04, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(Bytes(out, out + head.size()), head);
    const Bytes tail = {0x11, 0x01, 0x02, 0x12, 0x01, 0x03, 0x13, 0x04, 0, 0, 0, 0}; // flavour always 0
    EXPECT_EQ(Bytes(out + written - tail.size(), out + written), tail);

    // Tags in order, none of 9, 10 and 13, each record whole.
    Bytes tags;
    // Each step covers the tag byte, the length byte and the value. It works only while tag 13,
    // which has no length byte, is absent from this output.
    for (u32 p = 0; p < written; p += 2u + out[p + 1]) {
        tags.push_back(out[p]);
    }
    EXPECT_EQ(tags, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 14, 15, 16, 17, 18, 19}));

    // In pieces: every buffer size gives the same bytes.
    for (u32 chunk : {1u, 7u, 40u, 130u, 131u}) {
        Bytes pieces;
        u8 st = 0;
        // st carries the place between calls, while n counts the bytes of one call only. The limit
        // of 100 calls ends the loop if the writer never finishes.
        for (int calls = 0; calls < 100; ++calls) {
            u8 part[200];
            u32 n = 0;
            const int r = ZANUpdate_writeManifest(&m, part, chunk, &n, &st);
            pieces.insert(pieces.end(), part, part + n);
            if (r == 0) {
                break;
            }
            ASSERT_EQ(r, -4);
            // Records are never split, so a buffer smaller than the next record gives -4 with n at
            // 0. Size 40 meets this at the 2 + 128 = 130 byte info record, which size 130 just
            // holds. Once raised, chunk stays at 200, so a failure message may show 200 instead of
            // the size the loop began with.
            if (n == 0) {
                chunk = 200; // the record does not fit this size at all
            }
        }
        EXPECT_EQ(pieces, Bytes(out, out + written)) << chunk;
    }

    u32 total = written;
    // writeManifest leaves out tag 10 and the entries, so they are appended by separate calls, the
    // block first. Its record is 2 + 100 = 102 bytes.
    ASSERT_EQ(ZANUpdate_writeManifestTag10(&m, out + total, sizeof(out) - total, &written), 0);
    EXPECT_EQ(written, 102u);
    total += written;
    // The result of an entry write depends on how many entries went before, so the writer gets a
    // mutable copy and m stays unchanged for the comparisons below.
    ZANManifestCtx entries = m;
    for (u8 e = 0; e < 2; ++e) {
        std::memset(entries.entry, 0xE0 + e, sizeof(entries.entry));
        entries.entryLength = 32;
        ASSERT_EQ(ZANUpdate_writeManifestEntry(&entries, out + total, sizeof(out) - total, &written), 0);
        // The first entry brings the lone tag 13 with it, 1 + 2 + 32 = 35 bytes; the second needs
        // only 2 + 32 = 34.
        EXPECT_EQ(written, e == 0 ? 35u : 34u);
        total += written;
    }
    // entryCount is 2, so a third entry is refused.
    EXPECT_EQ(ZANUpdate_writeManifestEntry(&entries, out + total, sizeof(out) - total, &written), -5);

    ZANManifestCtx back = freshManifest();
    u32 position = 0;
    ASSERT_EQ(ZANUpdate_parseManifest(&back, out, total, &position), 0);
    EXPECT_EQ(back.deviceFamily, m.deviceFamily);
    EXPECT_EQ(back.deviceModel, m.deviceModel);
    EXPECT_EQ(back.version, m.version);
    EXPECT_EQ(back.versionTextLength, m.versionTextLength);
    EXPECT_EQ(std::memcmp(back.versionText, m.versionText, sizeof(m.versionText)), 0);
    EXPECT_EQ(back.infoLength, 128);
    EXPECT_EQ(std::memcmp(back.info, m.info, sizeof(m.info)), 0);
    EXPECT_EQ(back.block10Length, 100);
    EXPECT_EQ(std::memcmp(back.block10, m.block10, sizeof(m.block10)), 0);
    EXPECT_EQ(back.securityA, 1);
    EXPECT_EQ(back.securityB, 1);
    EXPECT_EQ(back.securityC, 2);
    EXPECT_EQ(back.value11, 11u);
    EXPECT_EQ(back.value12, 0u);
    EXPECT_EQ(back.value14, 0xFFFFFFFEu);
    EXPECT_EQ(back.entryCount, 2u);
    EXPECT_EQ(back.text16Length, 10);
    EXPECT_EQ(std::memcmp(back.text16, m.text16, sizeof(m.text16)), 0);
    EXPECT_EQ(back.flag17, 2);
    EXPECT_EQ(back.dst, 3);
    EXPECT_EQ(back.fwFlavor, 0u);
    EXPECT_EQ(back.block10Seen, 1);
    EXPECT_EQ(back.tag13Seen, 1);
    // Taking off the two entry writes leaves the offset of tag 13. Taking off the 102 bytes of tag
    // 10 as well leaves what came before that record.
    EXPECT_EQ(back.headerBytes, total - 35 - 34);
    EXPECT_EQ(back.bytesBeforeBlock10, total - 35 - 34 - 102);

    // Entries one by one: entry 1 is the second one.
    ZANManifestCtx found = freshManifest();
    u32 at = 0;
    i32 seen = 0;
    // Unlike the position of parseManifest, at is read as well as written, and seen counts entries
    // across calls. Reaching index 1 means reading two entries, so seen is 2 and at stands at the
    // end of the data. The search for index 2 resumes there, finds nothing and returns -1.
    ASSERT_EQ(ZANUpdate_getManifestEntry(&found, out, total, &at, 1, &seen), 0);
    EXPECT_EQ(found.entryLength, 32);
    EXPECT_EQ(found.entry[0], 0xE1);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(at, total);
    EXPECT_EQ(ZANUpdate_getManifestEntry(&found, out, total, &at, 2, &seen), -1);
}

TEST(ZANUpdateManifest, UnsetByteFieldsGoOutEmpty)
{
    const ZANManifestCtx m = freshManifest();
    u8 out[256];
    u32 written = 0;
    u8 state = 0;
    ASSERT_EQ(ZANUpdate_writeManifest(&m, out, sizeof(out), &written, &state), 0);
    ZANManifestCtx back = freshManifest();
    u32 position = 0;
    ASSERT_EQ(ZANUpdate_parseManifest(&back, out, written, &position), 0);
    // A length of -1 is written as 0, so after a round trip the field reads as empty and no longer
    // as unset. The u32 and u8 markers come back as they were.
    EXPECT_EQ(back.versionTextLength, 0);
    EXPECT_EQ(back.infoLength, 0);
    EXPECT_EQ(back.deviceFamily, 0xFFFFFFFFu);
    EXPECT_EQ(back.dst, 255);
    // 21 is not a step the writer knows, and it is refused instead of being taken for a finished
    // write.
    state = 21;
    EXPECT_EQ(ZANUpdate_writeManifest(&m, out, sizeof(out), &written, &state), -3);
}

TEST(ZANUpdateManifest, EntryLookupAcceptsEveryWrittenTagAndBoundsTheCopy)
{
    // Tags 15, 17 and 19 before the entries are passed over.
    Bytes data = {0x0F, 0x04, 2, 0, 0, 0, 0x11, 0x01, 1, 0x13, 0x04, 0, 0, 0, 0, 0x0D, 0x09, 0x03, 7, 8, 9};
    ZANManifestCtx m = freshManifest();
    // The planted bytes show what the lookup writes: a three-byte entry must also clear the byte
    // behind it.
    std::memset(m.entry, 0xEE, sizeof(m.entry));
    u32 at = 0;
    i32 seen = 0;
    ASSERT_EQ(ZANUpdate_getManifestEntry(&m, data.data(), static_cast<u32>(data.size()), &at, 0, &seen), 0);
    EXPECT_EQ(m.entryLength, 3);
    EXPECT_EQ(Bytes(m.entry, m.entry + 4), (Bytes{7, 8, 9, 0}));

    Bytes big = {0x09, 40};
    big.resize(42, 0xAB);
    at = 0;
    seen = 0;
    // An entry of 40 bytes does not fit the field. The size is checked before anything is copied,
    // so the 7 from the previous lookup is still in place.
    EXPECT_EQ(ZANUpdate_getManifestEntry(&m, big.data(), static_cast<u32>(big.size()), &at, 0, &seen), -2);
    EXPECT_EQ(m.entry[0], 7);

    const Bytes unknown = {0x14, 0x01, 0};
    at = 0;
    seen = 0;
    EXPECT_EQ(ZANUpdate_getManifestEntry(&m, unknown.data(), 3, &at, 0, &seen), -3);
}

// The failing rows up to the last have several bad fields and report the one checked first, which
// fixes the order as dst, securityC, flag17, securityA, securityB. For example, {2, 3, 2, 0, 3} is
// wrong in securityA, securityB and flag17, and returns -5 for flag17. The second row holds the
// highest accepted values: 2 for securityA, securityC and flag17, but 1 for securityB.
TEST(ZANUpdateManifest, ValidationOrder)
{
    struct Case {
        u8 dst, securityA, securityB, securityC, flag17;
        int result;
    };
    const Case cases[] = {
        {2, 0, 0, 0, 0, 0},  {2, 2, 1, 2, 2, 0},  {3, 9, 9, 9, 9, -2}, {2, 3, 2, 3, 3, -4},
        {2, 3, 2, 0, 3, -5}, {2, 3, 2, 0, 0, -6}, {2, 0, 2, 0, 0, -7},
    };
    for (const Case &c : cases) {
        ZANManifestCtx m = freshManifest();
        m.dst = c.dst;
        m.securityA = c.securityA;
        m.securityB = c.securityB;
        m.securityC = c.securityC;
        m.flag17 = c.flag17;
        EXPECT_EQ(ZANUpdate_validateManifest(&m, 2), c.result);
    }
}

TEST(ZANUpdateManifest, DefaultContextAndHooks)
{
    ZANManifestCtx *def = nullptr;
    ASSERT_TRUE(ZANUpdate_getDefaultManifestCtx(&def));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->dst, 255);
    EXPECT_FALSE(ZANUpdate_getDefaultManifestCtx(nullptr));

    ZANManifestCtx m = freshManifest();
    int a = 0, b = 0, c = 0, d = 0;
    // One null hook rejects the whole call, so slot 0 stays null although &a was usable.
    EXPECT_FALSE(ZANUpdate_setHooksA01(&m, &a, nullptr));
    EXPECT_EQ(m.hooksA[0], nullptr);
    EXPECT_TRUE(ZANUpdate_setHooksA01(&m, &a, &b));
    // This setter fills slots 0 and 2 and returns 1 for success and 0 for refusal. Slot 1 keeps &b
    // from the call before.
    EXPECT_EQ(ZANUpdate_setHooksA02(&m, nullptr, &c), 0);
    EXPECT_EQ(ZANUpdate_setHooksA02(&m, &c, &d), 1);
    EXPECT_EQ(m.hooksA[0], &c);
    EXPECT_EQ(m.hooksA[1], &b);
    EXPECT_EQ(m.hooksA[2], &d);
    EXPECT_TRUE(ZANUpdate_setHooksB(&m, &a, &b, &c));
    EXPECT_FALSE(ZANUpdate_setHooksB(&m, &d, &d, nullptr));
    EXPECT_EQ(m.hooksB[2], &c);
    EXPECT_FALSE(ZANUpdate_setHookC0(&m, nullptr));
    EXPECT_TRUE(ZANUpdate_setHookC0(&m, &a));
    // Here 0 means success and -1 refusal, the reverse in truth value of the boolean setters
    // around it, so the results cannot be tested alike.
    EXPECT_EQ(ZANUpdate_setHookC1(&m, nullptr), -1);
    EXPECT_EQ(ZANUpdate_setHookC1(&m, &b), 0);
    EXPECT_TRUE(ZANUpdate_setHooksC2to5(&m, &a, &b, &c, &d));
    EXPECT_EQ(m.hooksC[1], &b);
    EXPECT_EQ(m.hooksC[5], &d);
}

TEST(ZANUpdateManifest, RecordHelpers)
{
    // These helpers start at the length byte, after the tag has been read: length 3, then three
    // value bytes. The result of 4 counts the length byte too.
    const u8 p[] = {3, 1, 2, 3};
    u8 dst[4] = {};
    u32 length = 0;
    EXPECT_EQ(ZANUpdate_readTlvValue(p, 4, dst, &length, 3), 4);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(ZANUpdate_readTlvValue(p, 4, dst, &length, 2), -2);
    EXPECT_EQ(ZANUpdate_readTlvValue(p, 3, dst, &length, 3), -1);
    // When the input is short and the destination has no room either, the short input is reported:
    // 3 bytes are available and 4 are needed, so the result is -1, not -2.
    EXPECT_EQ(ZANUpdate_readTlvValue(p, 3, nullptr, &length, 0), -1);
    EXPECT_EQ(ZANUpdate_skipTlvValue(p, 4), 4);
    u8 tag = 0;
    EXPECT_EQ(ZANUpdate_readTag(p, 1, &tag), 1);
    EXPECT_EQ(ZANUpdate_readTag(p, 0, &tag), -1);
    u8 out[6];
    EXPECT_EQ(ZANUpdate_putManifestU32(out, 6, 3, 0x01020304), 6);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{3, 4, 4, 3, 2, 1}));
    // The capacity has to cover tag, length and value together, 6 bytes for a u32 and 3 for a u8.
    EXPECT_EQ(ZANUpdate_putManifestU32(out, 5, 3, 1), -4);
    EXPECT_EQ(ZANUpdate_putManifestU8(out, 3, 5, 9), 3);
    EXPECT_EQ(ZANUpdate_putTag(out, 0, 13), -4);
}

// ---- Secure-update command records ----

ZANSecureUpdateCmd freshCommand()
{
    ZANSecureUpdateCmd cmd;
    ZANUpdate_initCommand(&cmd);
    return cmd;
}

TEST(ZANUpdateCommand, EncodeExamples)
{
    ZANSecureUpdateCmd cmd = freshCommand();
    cmd.command = 1;
    u8 out[ZAN_SECURE_UPDATE_BUFFER_SIZE];
    u32 written = 0;
    ASSERT_EQ(ZANUpdate_encodeCommand(&cmd, out, sizeof(out), &written), 0);
    // The command record is tag 1, length 1 and the value. The terminator is tag 0, length 1 and
    // one zero byte.
    EXPECT_EQ(Bytes(out, out + written), (Bytes{1, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0}));

    std::memset(out, 0xCC, sizeof(out));
    // Both records together need 12 bytes. With 11, the command record still goes out and written
    // is 6, but no part of the terminator is stored, so byte 6 keeps its 0xCC. A failed call can
    // therefore leave usable-looking partial output behind.
    EXPECT_EQ(ZANUpdate_encodeCommand(&cmd, out, 11, &written), -1);
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(out[6], 0xCC);

    // Unset values and a byte field without length are not sent.
    cmd.param4 = 0xFFFFFFFF;
    cmd.param7 = 255;
    const u8 bytes[] = {1, 2};
    cmd.data = bytes;
    cmd.dataLength = 0xFFFFFFFF;
    ASSERT_EQ(ZANUpdate_encodeCommand(&cmd, out, sizeof(out), &written), 0);
    EXPECT_EQ(written, 12u);
}

TEST(ZANUpdateCommand, RoundTripOfEveryField)
{
    u8 chunk[700];
    for (u32 i = 0; i < sizeof(chunk); ++i) {
        chunk[i] = static_cast<u8>(i * 31);
    }
    ZANSecureUpdateCmd cmd = freshCommand();
    cmd.command = 4;
    cmd.param2 = 0;
    cmd.data = chunk;
    cmd.dataLength = 700;
    cmd.param4 = 0x01020304;
    cmd.param5 = 0;
    // This value and the 254 below are one short of their unset markers, so they are sent like any
    // other value, as are the zeros in param2 and param5.
    cmd.param6 = 0xFFFFFFFE;
    cmd.param7 = 254;
    cmd.data2 = chunk + 1;
    // A set pointer with length 0 is a real, empty field and costs a 5-byte header. Only the
    // length 0xFFFFFFFF marks it as unset.
    cmd.data2Length = 0;
    cmd.param8 = 8;
    cmd.param9 = 1024;
    u8 out[ZAN_SECURE_UPDATE_BUFFER_SIZE];
    u32 written = 0;
    ASSERT_EQ(ZANUpdate_encodeCommand(&cmd, out, sizeof(out), &written), 0);
    // The parts are command, param2, data with 5 + 700 bytes, five u32 values of 9 bytes, param7,
    // the empty data2 and the terminator: 779 bytes.
    EXPECT_EQ(written, 6 + 6 + 705 + 9 * 5 + 6 + 5 + 6u);
    // Tags in order 1..10, then the terminator.
    Bytes tags;
    for (u32 p = 0; p < written;) {
        tags.push_back(out[p]);
        // The top byte is widened before the shift, since as a promoted int it could be shifted
        // into the sign bit.
        p += 5 + (out[p + 1] | out[p + 2] << 8 | out[p + 3] << 16 | static_cast<u32>(out[p + 4]) << 24);
    }
    EXPECT_EQ(tags, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
    // Tag 4 starts after 6 + 6 + 705 = 717 bytes.
    EXPECT_EQ(Bytes(out + 717, out + 726), (Bytes{4, 4, 0, 0, 0, 4, 3, 2, 1}));

    ZANSecureUpdateCmd back = freshCommand();
    ASSERT_EQ(ZANUpdate_decodeCommand(&back, out, written), 0);
    EXPECT_EQ(back.command, 4);
    EXPECT_EQ(back.param2, 0);
    EXPECT_EQ(back.dataLength, 700u);
    ASSERT_NE(back.data, nullptr);
    // Byte fields are not copied: data points into out, behind two 6-byte records and a 5-byte
    // header. The encoded buffer has to stay alive and unchanged as long as the decoded record is
    // used.
    EXPECT_EQ(back.data, out + 17);
    EXPECT_EQ(std::memcmp(back.data, chunk, 700), 0);
    EXPECT_EQ(back.param4, 0x01020304u);
    EXPECT_EQ(back.param5, 0u);
    EXPECT_EQ(back.param6, 0xFFFFFFFEu);
    EXPECT_EQ(back.param7, 254);
    EXPECT_EQ(back.param8, 8u);
    EXPECT_EQ(back.param9, 1024u);
    EXPECT_NE(back.data2, nullptr);
    EXPECT_EQ(back.data2Length, 0u);
}

// Data may end right after a whole record with no terminator, but a terminator that has begun must
// be complete, and empty input fails. Fixed-size fields accept only their exact length. The last
// two rows hold lengths that break 32-bit sums: 5 + 0xFFFFFFFB wraps to 0 and would seem to fit.
TEST(ZANUpdateCommand, DecodeCases)
{
    struct Case {
        const char *name;
        Bytes data;
        int result;
    };
    const std::vector<Case> cases = {
        {"command then terminator", {1, 1, 0, 0, 0, 7, 0, 1, 0, 0, 0, 0}, 0},
        {"terminator cut short", {1, 1, 0, 0, 0, 7, 0, 1, 0, 0, 0}, -1},
        {"no terminator", {1, 1, 0, 0, 0, 7}, 0},
        {"header cut short", {1, 1, 0, 0}, -1},
        {"empty", {}, -1},
        {"unknown tag without extension", {200, 1, 0, 0, 0, 9, 0, 1, 0, 0, 0, 0}, -3},
        {"u8 field of two bytes", {1, 2, 0, 0, 0, 7, 7}, -1},
        {"u32 field of one byte", {4, 1, 0, 0, 0, 7}, -1},
        {"length near 2^32", {3, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}, -1},
        {"length 2^32 - 5", {10, 0xFB, 0xFF, 0xFF, 0xFF, 1, 2, 3}, -1},
    };
    for (const Case &c : cases) {
        ZANSecureUpdateCmd cmd = freshCommand();
        // An empty vector may return a null data pointer. The dummy byte gives that row a real
        // address, so it tests a size of 0, and null is tried on its own after the loop.
        const u8 dummy = 0;
        EXPECT_EQ(
            ZANUpdate_decodeCommand(&cmd, c.data.empty() ? &dummy : c.data.data(), static_cast<u32>(c.data.size())),
            c.result)
            << c.name;
        if (c.result == 0) {
            EXPECT_EQ(cmd.command, 7) << c.name;
        }
    }
    ZANSecureUpdateCmd cmd = freshCommand();
    EXPECT_EQ(ZANUpdate_decodeCommand(&cmd, nullptr, 5), -1);
}

TEST(ZANUpdateCommand, TlvBoundsNeverWrap)
{
    u8 buf[16];
    u32 position = 10;
    const u8 value[1] = {0};
    // In 32 bits, 10 + 5 + 0xFFFFFFFF wraps to 14, which is below 16, so a plain sum would let
    // this through.
    EXPECT_EQ(ZANUpdate_putTlv(1, value, 0xFFFFFFFFu, buf, sizeof(buf), &position), -1);
    EXPECT_EQ(ZANUpdate_putTlv(1, value, 1, buf, sizeof(buf), &position), 0);
    EXPECT_EQ(position, 16u);
    // Position is at the end of the buffer, and even an empty value needs its 5-byte header.
    EXPECT_EQ(ZANUpdate_putTlv(1, value, 0, buf, sizeof(buf), &position), -1);
    // Here the trap is the subtraction: 16 - 0xFFFFFFF0 wraps to 32, which looks like room enough
    // for 6 bytes.
    position = 0xFFFFFFF0u;
    EXPECT_EQ(ZANUpdate_putTlv(1, value, 1, buf, sizeof(buf), &position), -1);

    u8 dst[4];
    position = 3;
    // 3 + 0xFFFFFFFE wraps to 1. The refusal must also leave position at 3, since the next copy of
    // 4 bytes is expected to end at 7.
    EXPECT_EQ(ZANUpdate_copyValue(dst, 0xFFFFFFFEu, buf, 8, &position), -1);
    EXPECT_EQ(ZANUpdate_copyValue(dst, 4, buf, 8, &position), 0);
    EXPECT_EQ(position, 7u);
    const u8 *ref = nullptr;
    EXPECT_EQ(ZANUpdate_refValue(&ref, 2, buf, 8, &position), -1);
    position = 9;
    // A value of no bytes is still refused once position lies beyond the size, 9 against 8.
    EXPECT_EQ(ZANUpdate_refValue(&ref, 0, buf, 8, &position), -1);
    u8 tag;
    u32 length;
    position = 4;
    EXPECT_EQ(ZANUpdate_getTlvHeader(&tag, &length, buf, 8, &position), -1);
    // Unset values return success before the capacity is looked at, so a capacity of 0 is no error
    // for them.
    EXPECT_EQ(ZANUpdate_putU32Field(4, 0xFFFFFFFFu, buf, 0, &position), 0);
    EXPECT_EQ(ZANUpdate_putU8Field(1, 255, buf, 0, &position), 0);
    EXPECT_EQ(ZANUpdate_putBytesField(3, nullptr, 5, buf, 0, &position), 0);
}

TEST(ZANUpdateCommand, FieldHelpersRoundTrip)
{
    u8 buf[32];
    u32 position = 0;
    const u8 text[] = {'a', 'b', 'c'};
    ASSERT_EQ(ZANUpdate_putU32Field(6, 0xA1B2C3D4u, buf, sizeof(buf), &position), 0);
    ASSERT_EQ(ZANUpdate_putU8Field(7, 0x42, buf, sizeof(buf), &position), 0);
    ASSERT_EQ(ZANUpdate_putBytesField(3, text, 3, buf, sizeof(buf), &position), 0);
    EXPECT_EQ(Bytes(buf, buf + 9), (Bytes{6, 4, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1}));

    u32 at = 0;
    u8 tag = 0;
    u32 length = 0;
    u8 value[4] = {};
    // Reading a header moves at by 5 and reading a value moves it by length, so the two calls have
    // to alternate. After 9 + 6 + 8 = 23 bytes, at meets position.
    ASSERT_EQ(ZANUpdate_getTlvHeader(&tag, &length, buf, position, &at), 0);
    EXPECT_EQ(tag, 6);
    ASSERT_EQ(ZANUpdate_copyValue(value, length, buf, position, &at), 0);
    EXPECT_EQ(Bytes(value, value + 4), (Bytes{0xD4, 0xC3, 0xB2, 0xA1}));
    ASSERT_EQ(ZANUpdate_getTlvHeader(&tag, &length, buf, position, &at), 0);
    ASSERT_EQ(ZANUpdate_copyValue(value, length, buf, position, &at), 0);
    EXPECT_EQ(tag, 7);
    EXPECT_EQ(value[0], 0x42);
    const u8 *ref = nullptr;
    ASSERT_EQ(ZANUpdate_getTlvHeader(&tag, &length, buf, position, &at), 0);
    ASSERT_EQ(ZANUpdate_refValue(&ref, length, buf, position, &at), 0);
    EXPECT_EQ(tag, 3);
    EXPECT_EQ(Bytes(ref, ref + length), Bytes(text, text + 3));
    EXPECT_EQ(at, position);
}

// The system's extension: a sensor mask under tag 255 unless the mask is -1.
int encodeSensorMask(const ZANSecureUpdateCmd *record, u8 *buffer, u32 capacity, u32 *written)
{
    // The record's extension has to point to a u32. Leaving out a mask of -1 needs no test here,
    // because putU32Field drops that value itself.
    return ZANUpdate_putU32Field(255, *static_cast<const u32 *>(record->extension), buffer, capacity, written);
}

// Runs after the decoder has read the header, with position at the value, and has to move position
// past that value, which copyValue does. -3 stands for a record it does not know, -1 for a value
// that cannot be read.
int decodeSensorMask(ZANSecureUpdateCmd *record, u8 tag, u32 valueLength, const u8 *data, u32 size, u32 *position)
{
    if (tag != 255 || valueLength != 4) {
        return -3;
    }
    u8 bytes[4];
    if (ZANUpdate_copyValue(bytes, 4, data, size, position) != 0) {
        return -1;
    }
    *static_cast<u32 *>(record->extension) =
        bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<u32>(bytes[3]) << 24;
    return 0;
}

// Reports success while sending position back to the start of the data.
int rewindingExtension(ZANSecureUpdateCmd *, u8, u32, const u8 *, u32, u32 *position)
{
    *position = 0;
    return 0;
}

TEST(ZANUpdateCommand, ExtensionsAddAndReadRecords)
{
    EXPECT_EQ(ZANUpdate_setEncodeExtension(nullptr), -1);
    EXPECT_EQ(ZANUpdate_setDecodeExtension(nullptr), -1);
    ASSERT_EQ(ZANUpdate_setEncodeExtension(encodeSensorMask), 0);
    ASSERT_EQ(ZANUpdate_setDecodeExtension(decodeSensorMask), 0);

    u32 mask = 0x25;
    ZANSecureUpdateCmd cmd = freshCommand();
    cmd.command = 4;
    cmd.extension = &mask;
    u8 out[64];
    u32 written = 0;
    ASSERT_EQ(ZANUpdate_encodeCommand(&cmd, out, sizeof(out), &written), 0);
    // The 9-byte mask record comes after the command's own fields and before the terminator.
    EXPECT_EQ(Bytes(out, out + written), (Bytes{1, 1, 0, 0, 0, 4, 255, 4, 0, 0, 0, 0x25, 0, 0, 0, 0, 1, 0, 0, 0, 0}));

    u32 decodedMask = 0;
    ZANSecureUpdateCmd back = freshCommand();
    back.extension = &decodedMask;
    ASSERT_EQ(ZANUpdate_decodeCommand(&back, out, written), 0);
    EXPECT_EQ(decodedMask, 0x25u);
    EXPECT_EQ(back.command, 4);

    // Without an extension pointer in the record the extra record is unknown.
    back.extension = nullptr;
    EXPECT_EQ(ZANUpdate_decodeCommand(&back, out, written), -3);

    // A mask of -1 adds nothing.
    mask = 0xFFFFFFFF;
    ASSERT_EQ(ZANUpdate_encodeCommand(&cmd, out, sizeof(out), &written), 0);
    EXPECT_EQ(written, 12u);

    // An extension that moves the reader backwards would loop; it is refused.
    ASSERT_EQ(ZANUpdate_setDecodeExtension(rewindingExtension), 0);
    const Bytes extra = {200, 0, 0, 0, 0, 200, 0, 0, 0, 0};
    back.extension = &decodedMask;
    EXPECT_EQ(ZANUpdate_decodeCommand(&back, extra.data(), static_cast<u32>(extra.size())), -1);
    // The callback remains installed after this test, and null is not accepted to remove it, so
    // the one that advances properly is put back.
    ASSERT_EQ(ZANUpdate_setDecodeExtension(decodeSensorMask), 0);
}

} // namespace
