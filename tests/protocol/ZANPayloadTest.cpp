/*
 * Checks the ZANPayload pack and unpack functions against literal bytes, against each other, and
 * against input that is too long, too short or null. Packets come from the request() and reply()
 * builders; a pack call fills the payload and sets the length, and the test then compares those
 * bytes or hands the same packet to an unpack call. Multi-byte numbers travel with the highest
 * byte first, which the expected byte lists spell out. The bounds tests prefill buffers with
 * marker values, so that a byte written or left alone by mistake shows up. The flags given to
 * request() decide the capacity, and many expected numbers follow from it: 1014 by default, 48
 * with no flags, 22 with the mirror flag alone.
 */
#include "ZANPayload.h"

#include "PacketBuilders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<u8>;

using namespace Corvane::Testing::PayloadPackets;

Bytes payloadOf(const ZANPacket &packet)
{
    // The unset length is a marker and not a byte count, so it must be caught before it is used as
    // the end of the copied range.
    if (packet.length == ZAN_PACKET_LENGTH_UNSET) {
        return {};
    }
    return Bytes(packet.payload, packet.payload + packet.length);
}

Bytes text(const std::string &s)
{
    // Takes the characters alone, with no terminating NUL, so text("hi") is two bytes.
    return Bytes(s.begin(), s.end());
}

// ---- Byte examples ----

TEST(ZANPayloadExamples, PacksWriteTheirLayouts)
{
    // One row per layout: pack runs on a fresh packet, and expected is the whole payload, so a
    // surplus or missing trailing byte fails as surely as a wrong one.
    struct Case {
        const char *name;
        std::function<void(ZANPacket *)> pack;
        Bytes expected;
    };
    const Case cases[] = {
        {"var value",
         [](ZANPacket *p) {
             // Four different bytes in the value make the order visible: 0x01020304 must come out
             // as 1, 2, 3, 4 after the id.
             const ZANVarValue v{7, 0x01020304};
             ZANPayload_packVarValue(p, &v);
         },
         {0x07, 0x01, 0x02, 0x03, 0x04}},
        {"var range 10..12",
         [](ZANPacket *p) {
             // The ids are inclusive, so 10..12 means 12 - 10 + 1 = 3 values. values[0] belongs to
             // the id in first, not to id 0. The size is 2 + 3 * 4 = 14 bytes.
             ZANVarRange r{};
             r.first = 10;
             r.last = 12;
             r.values[0] = 1;
             r.values[1] = 0x0A0B0C0D;
             r.values[2] = 0xFFFFFFFF;
             ZANPayload_packVarRange(p, &r);
         },
         {0x0A, 0x0C, 0, 0, 0, 1, 0x0A, 0x0B, 0x0C, 0x0D, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"var range 16",
         [](ZANPacket *p) {
             // The same two-byte header as the 32-bit range, but two bytes per value: 2 + 2 * 2 =
             // 6.
             ZANVarRange16 r{};
             r.first = 3;
             r.last = 4;
             r.values[0] = 0x0102;
             r.values[1] = 0xA0B0;
             ZANPayload_packVarRange16(p, &r);
         },
         {0x03, 0x04, 0x01, 0x02, 0xA0, 0xB0}},
        {"node var value",
         [](ZANPacket *p) {
             const ZANNodeVarValue v{2, 54, 0xDEADBEEF};
             ZANPayload_packNodeVarValue(p, &v);
         },
         {0x02, 0x36, 0xDE, 0xAD, 0xBE, 0xEF}},
        {"byte and u16",
         [](ZANPacket *p) {
             const ZANByteU16 v{9, 0x1234};
             ZANPayload_packByteU16(p, &v);
         },
         {0x09, 0x12, 0x34}},
        {"password",
         [](ZANPacket *p) {
             // The length byte is followed by just that many characters. The text is not padded to
             // the size of the field, so three characters make four bytes.
             ZANShortString s{};
             s.length = 3;
             std::memcpy(s.text, "pwd", 3);
             ZANPayload_packVerifyPassword(p, &s);
         },
         {0x03, 'p', 'w', 'd'}},
        {"non-safe string",
         [](ZANPacket *p) {
             ZANNsafeString s{};
             s.id = 5;
             s.length = 2;
             std::memcpy(s.text, "hi", 2);
             ZANPayload_packSetNsafeString(p, &s);
         },
         {0x05, 0x02, 'h', 'i'}},
        {"u64", [](ZANPacket *p) { ZANPayload_packU64(p, 0x0102030405060708ull); }, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"u32", [](ZANPacket *p) { ZANPayload_packU32(p, 0xA1B2C3D4u); }, {0xA1, 0xB2, 0xC3, 0xD4}},
        {"commit: the hash's first byte wins byte 5",
         [](ZANPacket *p) {
             // The value occupies bytes 2 to 5 and the hash starts at byte 5, so they overlap by
             // one. The value's lowest byte, 0x44, is overwritten by hash[0], 0xB0, which means
             // the hash has to be written after the value.
             ZANCommitResult c{};
             c.node = 1;
             c.variable = 2;
             c.value = 0x11223344;
             for (int i = 0; i < 16; ++i) {
                 c.hash[i] = static_cast<u8>(0xB0 + i);
             }
             ZANPayload_packCommit(p, &c);
         },
         {0x01, 0x02, 0x11, 0x22, 0x33, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5,
          0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF}},
        {"commit request: time, name NUL-padded to 24 bytes, flag",
         [](ZANPacket *p) { ZANPayload_packCommitRequest(p, 0x0102030405060708ull, "pc-1", 7); },
         {1, 2, 3, 4, 5, 6, 7, 8, 'p', 'c', '-', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        {"nack",
         [](ZANPacket *p) {
             // Only msgId and seq of the refused packet go into the nack, as bytes 0 and 1; the
             // three arguments after it follow in order.
             ZANPacket refused{};
             refused.msgId = 27;
             refused.seq = 9;
             ZANPayload_packNack(p, &refused, 0xAA, 0xBB, 6);
         },
         {27, 9, 0xAA, 0xBB, 6}},
        {"user with a 20-character name",
         [](ZANPacket *p) {
             // A nameLength of 20 is sent as 15, followed by 'a' to 'o' and a 0 in the sixteenth
             // name byte. The 'p' copied into name[15] is therefore dropped, and state,
             // accessLevel and timestamp stay at bytes 23, 24 and 25 whatever the name's length.
             ZANUserRecord u{};
             u.result = 0;
             u.nameLength = 20;
             std::memcpy(u.name, "abcdefghijklmnop", 16);
             u.state = 1;
             u.accessLevel = 3;
             u.timestamp = 0x01020304;
             ZANPayload_packUser(p, &u);
         },
         {0,   0,   0,   0,   0,   0,   15,  'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h',
          'i', 'j', 'k', 'l', 'm', 'n', 'o', 0,   1,   3,   1,   2,   3,   4}},
        {"get streamed config",
         [](ZANPacket *p) {
             const ZANStreamRequest r{4, 1, 0x0203};
             ZANPayload_packGetStreamedConfig(p, &r);
         },
         {4, 1, 2, 3}},
        {"set streamed config without data",
         [](ZANPacket *p) {
             // With a null data pointer the length of 40 is ignored, and just the index and flags
             // go out.
             const ZANStreamBlock b{7, ZAN_STREAM_FLAG_LAST_BLOCK, 40, nullptr};
             ZANPayload_packSetStreamedConfig(p, &b);
         },
         {7, 2}},
        {"set streamed config",
         [](ZANPacket *p) {
             const u8 data[3] = {9, 8, 7};
             // The block's length is not sent: three data bytes simply follow the two header
             // bytes, so a receiver has to derive it from the payload length.
             const ZANStreamBlock b{7, 0, 3, data};
             ZANPayload_packSetStreamedConfig(p, &b);
         },
         {7, 0, 9, 8, 7}},
        {"fee write",
         [](ZANPacket *p) {
             u8 data[2] = {0xCA, 0xFE};
             // Unlike a stream block, a FEE page carries its length on the wire, as two bytes
             // after the page number.
             const ZANFeePage f{0x0102, 2, data};
             ZANPayload_packFee(p, &f);
         },
         {0x01, 0x02, 0x00, 0x02, 0xCA, 0xFE}},
        {"fee read request",
         [](ZANPacket *p) {
             // A null data pointer turns the same call into a four-byte request: the length 181
             // (0xB5) is still sent, but no data follows it.
             const ZANFeePage f{0x0010, 181, nullptr};
             ZANPayload_packFee(p, &f);
         },
         {0x00, 0x10, 0x00, 0xB5}},
        {"param rev 29",
         [](ZANPacket *p) {
             // Below revision 30 the other four fields are sent as zeros even though they are set
             // here. The payload keeps its 18 bytes either way.
             const ZANParamRev r{29, 1, 2, 3, 4};
             ZANPayload_packParamRev(p, &r);
         },
         {0, 0, 0, 0, 29, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"param rev 30",
         [](ZANPacket *p) {
             // From revision 30 on, the identity fields are filled in: the state at byte 5, then
             // three 32-bit values at bytes 6, 10 and 14.
             const ZANParamRev r{30, 1, 0x4A580001, 0x00ABCDEF, 7};
             ZANPayload_packParamRev(p, &r);
         },
         {0, 0, 0, 0, 30, 1, 0x4A, 0x58, 0, 1, 0, 0xAB, 0xCD, 0xEF, 0, 0, 0, 7}},
        {"configuration hash",
         [](ZANPacket *p) {
             // The hash goes out as its 16 raw bytes, with no length or id in front.
             u8 hash[16];
             for (int i = 0; i < 16; ++i) {
                 hash[i] = static_cast<u8>(i);
             }
             ZANPayload_packConfigurationHash(p, hash);
         },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own packet, because a pack call overwrites payload and length and
        // the later checks compare both.
        auto packet = request();
        c.pack(packet.get());
        EXPECT_EQ(payloadOf(*packet), c.expected);
        EXPECT_EQ(packet->msgId, 1); // the header stays as it was
        EXPECT_EQ(packet->capacity, 1014);
    }
}

// The name field holds 23 bytes of the name at most, and a character that would be split there is left out whole,
// so the controller never stores half of one.
TEST(ZANPayloadExamples, CommitRequestCutsTheNameBeforeASplitCharacter)
{
    // name is what the caller passes, and sent is what must be readable from the packet
    // afterwards.
    struct Case {
        const char *name;
        std::string sent;
    };
    const std::string twentyTwo(22, 'a');
    const Case cases[] = {
        {"", ""},
        {"first-start-wizard", "first-start-wizard"},
        {"abcdefghijklmnopqrstuvw", "abcdefghijklmnopqrstuvw"},    // 23: all of it
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvw"}, // longer: the first 23
        // Twelve two-byte characters: the twelfth would be split at the limit, so eleven (22 bytes) go.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
    };
    for (const Case &c : cases) {
        auto p = request();
        ZANPayload_packCommitRequest(p.get(), 1700000000u, c.name, 1);
        // The size is fixed whatever the name: 8 bytes of time + 24 of name + 1 flag = 33.
        ASSERT_EQ(p->length, ZAN_PAYLOAD_COMMIT_REQUEST_SIZE) << c.name;
        ZANCommitRequest back{};
        ZANPayload_unpackCommitRequest(p.get(), &back);
        EXPECT_EQ(std::string(back.pcName), c.sent) << c.name;
        EXPECT_EQ(back.pcTime, 1700000000u);
        EXPECT_EQ(back.flag, 1);
        // The name field spans bytes 8 to 31. Everything after the sent name must be 0; for a full
        // 23-byte name that is byte 31 alone, the terminator that lets pcName be read as a C
        // string.
        for (u32 i = 8 + static_cast<u32>(c.sent.size()); i < 32; ++i) {
            EXPECT_EQ(p->payload[i], 0) << c.name << " byte " << i;
        }
    }
    // A three-byte character that would end past the limit goes whole, leaving 22 bytes.
    auto p = request();
    // 22 letters plus a three-byte character make 25 bytes. Just one of the three would fit below
    // the limit of 23, so the whole character is dropped and the 22 letters remain.
    ZANPayload_packCommitRequest(p.get(), 0, (twentyTwo + "\xE2\x82\xAC").c_str(), 0);
    ZANCommitRequest back{};
    ZANPayload_unpackCommitRequest(p.get(), &back);
    EXPECT_EQ(std::string(back.pcName), twentyTwo);
}

TEST(ZANPayloadExamples, RawHelpersWorkOnBytePointers)
{
    // Must hold at least 37 bytes, since the flash write below fills 1 + 4 + 32.
    u8 out[40] = {};
    ZANPayload_putVarValue(out, 0x11, 0x22334455);
    EXPECT_EQ(Bytes(out, out + 5), (Bytes{0x11, 0x22, 0x33, 0x44, 0x55}));
    u8 id = 0;
    u32 value = 0;
    ZANPayload_getVarValue(out, &id, &value);
    EXPECT_EQ(id, 0x11);
    EXPECT_EQ(value, 0x22334455u);

    ZANPayload_putByteU16(out, 3, 0xBEEF);
    u16 value16 = 0;
    ZANPayload_getByteU16(out, &id, &value16);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(value16, 0xBEEF);

    // Two readers look at the same bytes in different ways: unpackGetBoot takes byte 1 alone as
    // the status (0x02), while unpackGetBootRevision takes bytes 1 to 4 as one number
    // (0x02030405).
    const u8 boot[5] = {0x10, 0x02, 0x03, 0x04, 0x05};
    u8 variable = 0;
    u8 status = 0;
    ZANPayload_unpackGetBoot(boot, &variable, &status);
    EXPECT_EQ(variable, 0x10);
    EXPECT_EQ(status, 0x02);
    ZANPayload_unpackGetBootRevision(boot, &variable, &value);
    EXPECT_EQ(value, 0x02030405u);

    u8 data[32];
    for (int i = 0; i < 32; ++i) {
        data[i] = static_cast<u8>(0x80 + i);
    }
    // The layout is one id byte, a four-byte address and 32 data bytes, so the data starts at out
    // + 5. The call takes no length, so data must hold 32 bytes.
    ZANPayload_packFlashWrite(out, 0x21, 0x08004000, data);
    EXPECT_EQ(Bytes(out, out + 5), (Bytes{0x21, 0x08, 0x00, 0x40, 0x00}));
    EXPECT_EQ(Bytes(out + 5, out + 37), Bytes(data, data + 32));
    // No address here: the 32 bytes follow directly after the id, starting at out + 1.
    ZANPayload_packVarBlock(out, 0x22, data);
    EXPECT_EQ(out[0], 0x22);
    EXPECT_EQ(Bytes(out + 1, out + 33), Bytes(data, data + 32));

    // Null pointers change nothing.
    std::memset(out, 0x5A, sizeof(out));
    // The fill with 0x5A makes a write visible: had either of the two calls on out stored its id,
    // out[0] would be 1.
    ZANPayload_putVarValue(nullptr, 1, 2);
    ZANPayload_packFlashWrite(out, 1, 2, nullptr);
    ZANPayload_packVarBlock(out, 1, nullptr);
    EXPECT_EQ(out[0], 0x5A);
}

// Writes a list and reads it back through one cursor, which holds the position and the end marker.
// Each append leaves the marker behind the last item, so the list is complete after every call.
TEST(ZANPayloadExamples, ItemListOfThreeValues)
{
    auto packet = request();
    ZANItemCursor cursor{};
    ZANPayload_initCursor(&cursor, 0xFF);
    for (u8 i = 0; i < 3; ++i) {
        ASSERT_EQ(ZANPayload_appendVarValue(&cursor, packet.get(), i, 1000u * i), 0);
    }
    // Three items of 5 bytes plus the marker: 3 * 5 + 1 = 16. The length counts the marker.
    EXPECT_EQ(packet->length, 16);
    EXPECT_EQ(packet->payload[15], 0xFF);

    // The cursor stands behind the last item after the appends, so it has to be set back to the
    // start, with the same end marker, before reading.
    ZANPayload_initCursor(&cursor, 0xFF);
    u8 id = 0;
    u32 value = 0;
    for (u8 i = 0; i < 3; ++i) {
        ASSERT_EQ(ZANPayload_nextVarValue(&cursor, packet.get(), &id, &value), 0);
        EXPECT_EQ(id, i);
        EXPECT_EQ(value, 1000u * i);
    }
    // Meeting the marker returns -4 and still stores the marker in id, so a caller must look at
    // the result before using id. A null cursor gives the same -4.
    EXPECT_EQ(ZANPayload_nextVarValue(&cursor, packet.get(), &id, &value), -4);
    EXPECT_EQ(id, 0xFF);
    EXPECT_EQ(ZANPayload_nextVarValue(nullptr, packet.get(), &id, &value), -4);
}

TEST(ZANPayloadExamples, ItemListOfBytesReadsBackAndStopsAtCapacity)
{
    auto packet = request(0); // fixed: 48 bytes
    ZANItemCursor cursor{};
    ZANPayload_initCursor(&cursor, 0xEE);
    int appended = 0;
    // The loop ends on the first append that is refused, so appended counts just the successful
    // ones. The values 0 to 46 never equal the marker 0xEE, which would otherwise end the reading
    // early.
    while (ZANPayload_appendByte(&cursor, packet.get(), static_cast<u8>(appended)) == 0) {
        ++appended;
    }
    EXPECT_EQ(appended, 47); // one byte stays for the end marker
    EXPECT_EQ(packet->length, 48);
    // A full list also refuses the larger item, with -3.
    EXPECT_EQ(ZANPayload_appendVarValue(&cursor, packet.get(), 1, 2), -3);

    ZANPayload_initCursor(&cursor, 0xEE);
    u8 byte = 0;
    for (int i = 0; i < appended; ++i) {
        ASSERT_EQ(ZANPayload_nextByte(&cursor, packet.get(), &byte), 0) << i;
        EXPECT_EQ(byte, i);
    }
    // The first read after the values finds the marker in byte 47 and returns -4. It also steps
    // over it, so the next read is past the 48 bytes and returns -3.
    EXPECT_EQ(ZANPayload_nextByte(&cursor, packet.get(), &byte), -4);
    EXPECT_EQ(ZANPayload_nextByte(&cursor, packet.get(), &byte), -3);
    EXPECT_EQ(ZANPayload_appendByte(nullptr, packet.get(), 1), -4);
}

// ---- Round trips ----

template <typename Record>
Record unpacked(const ZANPacket &packet, void (*unpack)(const ZANPacket *, Record *))
{
    // Zeroed before the call, so a field the unpack function leaves alone reads as 0 and not as a
    // random value. Record is deduced from the function pointer.
    Record out{};
    unpack(&packet, &out);
    return out;
}

// Each block packs a record, unpacks it and compares the fields. Several pair a set function with
// a get function, because both directions share one layout; changing one side alone breaks its
// block.
TEST(ZANPayloadRoundTrip, EveryPairKeepsTheContents)
{
    {
        auto p = request();
        const ZANVarValue in{0xFE, 0x89ABCDEF};
        ZANPayload_packVarValue(p.get(), &in);
        const auto out = unpacked(*p, &ZANPayload_unpackVarValue);
        EXPECT_EQ(out.id, in.id);
        EXPECT_EQ(out.value, in.value);
    }
    {
        auto p = request();
        auto in = std::make_unique<ZANVarRange>();
        in->first = 0;
        in->last = 252; // 253 values: the most a 1014-byte payload holds
        for (u32 k = 0; k < 253; ++k) {
            // Puts k into the top and the bottom byte, so 5 becomes 0x05000005 and each slot is
            // different; a value landing in the wrong slot is noticed.
            in->values[k] = 0x01000001u * k;
        }
        ZANPayload_packVarRange(p.get(), in.get());
        // 2 bytes of header and 253 * 4 = 1012 bytes of values fill the capacity of 1014 exactly.
        // One more value would not fit.
        ASSERT_EQ(p->length, 4 * 252 + 6);
        auto out = std::make_unique<ZANVarRange>();
        ZANPayload_unpackVarRange(p.get(), out.get());
        EXPECT_EQ(out->first, 0);
        EXPECT_EQ(out->last, 252);
        EXPECT_EQ(0, std::memcmp(out->values, in->values, 253 * sizeof(u32)));
    }
    {
        auto p = request();
        ZANVarRange16 in{};
        in.first = 20;
        in.last = 29;
        for (u32 k = 0; k < 10; ++k) {
            in.values[k] = static_cast<u16>(0x0101 * k + 7);
        }
        ZANPayload_packVarRange16(p.get(), &in);
        EXPECT_EQ(p->length, 2 * 9 + 4);
        const auto out = unpacked(*p, &ZANPayload_unpackVarRange16);
        EXPECT_EQ(out.last, 29);
        EXPECT_EQ(0, std::memcmp(out.values, in.values, 10 * sizeof(u16)));
    }
    {
        auto p = request();
        const ZANNodeVarValue in{6, 200, 0x7FFFFFFF};
        ZANPayload_packNodeVarValue(p.get(), &in);
        const auto out = unpacked(*p, &ZANPayload_unpackNodeVarValue);
        EXPECT_EQ(out.node, 6);
        EXPECT_EQ(out.variable, 200);
        EXPECT_EQ(out.value, 0x7FFFFFFFu);
    }
    {
        auto p = request();
        const ZANByteU16 in{0x80, 0xFFFE};
        ZANPayload_packByteU16(p.get(), &in);
        const auto out = unpacked(*p, &ZANPayload_unpackByteU16);
        EXPECT_EQ(out.id, 0x80);
        EXPECT_EQ(out.value, 0xFFFE);
    }
    // Both password packs are read by both password unpacks, four combinations in all, so the two
    // messages must keep the same layout. 32 is the longest text accepted.
    for (auto pack : {&ZANPayload_packSetPassword, &ZANPayload_packVerifyPassword}) {
        auto p = request();
        ZANShortString in{};
        in.length = 32;
        for (int i = 0; i < 32; ++i) {
            in.text[i] = static_cast<u8>('A' + i);
        }
        pack(p.get(), &in);
        for (auto unpack : {&ZANPayload_unpackSetPassword, &ZANPayload_unpackVerifyPassword}) {
            const auto out = unpacked(*p, unpack);
            EXPECT_EQ(out.length, 32);
            EXPECT_EQ(0, std::memcmp(out.text, in.text, 32));
        }
    }
    {
        auto p = request();
        ZANNsafeString in{};
        in.id = 3;
        in.length = 11;
        std::memcpy(in.text, "Line 7 west", 11);
        ZANPayload_packSetNsafeString(p.get(), &in);
        const auto out = unpacked(*p, &ZANPayload_unpackGetNsafeString);
        EXPECT_EQ(out.id, 3);
        EXPECT_EQ(out.length, 11);
        EXPECT_EQ(0, std::memcmp(out.text, in.text, 11));
    }
    {
        auto p = request();
        ZANPayload_packU64(p.get(), 0xFEDCBA9876543210ull);
        u64 random = 0;
        ZANPayload_unpackGetRandomNum(p.get(), &random);
        EXPECT_EQ(random, 0xFEDCBA9876543210ull);
        // Reuses the packet: the 32-bit value replaces the first bytes of the 64-bit one. 86400 *
        // 365 is 0x01E13380, so the first byte read below is 0x01, where the earlier number had
        // 0xFE.
        ZANPayload_packU32(p.get(), 86400u * 365);
        u32 start = 0;
        ZANPayload_unpackGetEventLogStart(p.get(), &start);
        EXPECT_EQ(start, 86400u * 365);
        u8 first = 0;
        ZANPayload_unpackByte(p.get(), &first);
        EXPECT_EQ(first, 0x01);
    }
    {
        auto p = request();
        u8 hash[16];
        for (int i = 0; i < 16; ++i) {
            hash[i] = static_cast<u8>(255 - i * 3);
        }
        ZANPayload_packConfigurationHash(p.get(), hash);
        u8 out[16] = {};
        ZANPayload_unpackGetConfigurationHash(p.get(), out);
        EXPECT_EQ(0, std::memcmp(out, hash, 16));
    }
    {
        // The value and the hash share byte 5: the value comes back with the hash's first byte as its lowest.
        auto p = request();
        ZANCommitResult in{};
        in.node = 0;
        in.variable = 3;
        in.value = 0xAABBCCDD;
        for (int i = 0; i < 16; ++i) {
            in.hash[i] = static_cast<u8>(0x10 * i + 1);
        }
        ZANPayload_packCommit(p.get(), &in);
        // 2 ids + 4 value bytes + 16 hash bytes, less the one shared byte, make 21.
        EXPECT_EQ(p->length, 21);
        const auto out = unpacked(*p, &ZANPayload_unpackCommit);
        EXPECT_EQ(out.node, 0);
        EXPECT_EQ(out.variable, 3);
        EXPECT_EQ(out.value, 0xAABBCC01u);
        EXPECT_EQ(0, std::memcmp(out.hash, in.hash, 16));
    }
    {
        auto p = request();
        ZANPacket refused{};
        refused.msgId = 61;
        refused.seq = 200;
        ZANPayload_packNack(p.get(), &refused, 1, 2, 8);
        ZANPacket back{};
        u8 b2 = 0, b3 = 0, detail = 0;
        // The refused packet's msgId and seq come back in a ZANPacket of their own, and the
        // remaining three bytes through the pointers.
        ZANPayload_unpackNack(&back, p.get(), &b2, &b3, &detail);
        EXPECT_EQ(back.msgId, 61);
        EXPECT_EQ(back.seq, 200);
        EXPECT_EQ(b2, 1);
        EXPECT_EQ(b3, 2);
        EXPECT_EQ(detail, 8);
        EXPECT_EQ(ZANPayload_getNackDetail(p.get()), 8);
    }
    {
        auto p = request();
        ZANUserRecord in{};
        in.result = ZAN_USER_RESULT_DONE;
        in.aux = 9;
        in.auxWord = 0xCAFEBABE;
        in.nameLength = 7;
        std::memcpy(in.name, "service", 7);
        in.state = 2;
        in.accessLevel = 4;
        in.timestamp = 851990400;
        ZANPayload_packUser(p.get(), &in);
        const auto out = unpacked(*p, &ZANPayload_unpackUser);
        EXPECT_EQ(out.result, in.result);
        EXPECT_EQ(out.aux, in.aux);
        EXPECT_EQ(out.auxWord, in.auxWord);
        EXPECT_EQ(out.nameLength, 7);
        // Compares all 16 name bytes and not just the 7 used, so the padding behind "service" has
        // to come back as zeros.
        EXPECT_EQ(0, std::memcmp(out.name, in.name, 16));
        EXPECT_EQ(out.state, in.state);
        EXPECT_EQ(out.accessLevel, in.accessLevel);
        EXPECT_EQ(out.timestamp, in.timestamp);
    }
    {
        auto p = request();
        const ZANStreamRequest in{12, 3, 0x0400};
        ZANPayload_packGetStreamedConfig(p.get(), &in);
        const auto out = unpacked(*p, &ZANPayload_unpackSetStreamedConfig);
        EXPECT_EQ(out.blockId, 12);
        EXPECT_EQ(out.flags, 3);
        EXPECT_EQ(out.dataLen, 0x0400);
    }
    {
        auto p = request();
        // The largest block for this packet: 1014 bytes of capacity less the two header bytes.
        Bytes data(1012);
        for (size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<u8>(i * 7);
        }
        const ZANStreamBlock in{5, ZAN_STREAM_FLAG_LAST_BLOCK, static_cast<u16>(data.size()), data.data()};
        ZANPayload_packSetStreamedConfig(p.get(), &in);
        const auto out = unpacked(*p, &ZANPayload_unpackGetStreamedConfig);
        EXPECT_EQ(out.index, 5);
        EXPECT_EQ(out.flags, ZAN_STREAM_FLAG_LAST_BLOCK);
        ASSERT_EQ(out.length, data.size());
        // The unpacked block points into the packet and is not a copy, so it can be used only
        // while the packet lives and its payload is unchanged.
        EXPECT_EQ(out.data, p->payload + 2);
        EXPECT_EQ(Bytes(out.data, out.data + out.length), data);
    }
    {
        auto p = request();
        u8 data[100];
        for (int i = 0; i < 100; ++i) {
            data[i] = static_cast<u8>(i ^ 0x5A);
        }
        const ZANFeePage in{0x0300, 100, data};
        ZANPayload_packFee(p.get(), &in);
        u8 back[100] = {};
        // Here the caller supplies the buffer: data must be set before the call, and the last
        // argument says how many bytes it can take.
        ZANFeePage out{0, 0, back};
        ZANPayload_unpackFee(p.get(), &out, sizeof(back));
        EXPECT_EQ(out.page, 0x0300);
        EXPECT_EQ(out.length, 100);
        EXPECT_EQ(0, std::memcmp(back, data, 100));
    }
    // 29 is the last revision without identity fields, 30 the first with them, and 34 shows that
    // later ones keep them.
    for (u32 revision : {29u, 30u, 34u}) {
        auto p = request();
        const ZANParamRev in{revision, 1, 0x59510002, 0x00F00D01, 12};
        ZANPayload_packParamRev(p.get(), &in);
        const auto out = unpacked(*p, &ZANPayload_unpackGetParamRev);
        EXPECT_EQ(out.paramRev, revision);
        const bool identity = revision >= 30;
        EXPECT_EQ(out.setFactoryState, identity ? 1 : 0);
        EXPECT_EQ(out.customerCode, identity ? 0x59510002u : 0u);
        EXPECT_EQ(out.serialNumber, identity ? 0x00F00D01u : 0u);
        EXPECT_EQ(out.controllerModelType, identity ? 12u : 0u);
    }
    {
        auto p = request();
        const Bytes data = text("event block");
        const ZANByteSpan in{data.data(), static_cast<u32>(data.size())};
        ZANPayload_packBytes(p.get(), &in);
        ZANByteSpan out{};
        ZANPayload_getPayloadSpan(p.get(), &out);
        // As with stream blocks, the span is a view of the packet's own payload.
        EXPECT_EQ(out.data, p->payload);
        EXPECT_EQ(Bytes(out.data, out.data + out.length), data);
    }
}

// ---- Hostile replies and requests that do not fit ----

TEST(ZANPayloadBounds, RangeUnpacksTakeOnlyWhatReplyAndTableHold)
{
    // One table serves every case, so it has to be refilled with markers before each unpack.
    auto range = std::make_unique<ZANVarRange>();
    struct Case {
        const char *name;
        Bytes payload;
        u16 length; // 0: the payload's size
        u8 expectedFirst;
        u8 expectedLast;
        u32 expectedCount;
    };
    // Leaves 1014 bytes after the two-byte header: room for 253 whole 32-bit values with two bytes
    // over, although the header asks for 256. The cases that use it therefore expect 253. In the
    // short case, 10 bytes after the header give two whole values out of ten.
    Bytes full(1016, 0);
    full[0] = 0;
    full[1] = 255; // 256 values wanted
    const Case cases[] = {
        {"last below first", {5, 4, 0, 0, 0, 1}, 0, 5, 4, 0},
        {"range longer than the reply", {1, 10, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0}, 0, 1, 10, 2},
        {"range of 256 in a full payload", full, 1016, 0, 255, 253},
        {"length beyond the payload array", full, 0xFFFE, 0, 255, 253},
        {"unset length", full, ZAN_PACKET_LENGTH_UNSET, 0, 255, 253},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = reply(c.payload);
        // Overrides the length the builder set, so that the packet can claim more bytes than its
        // array holds, or none at all.
        if (c.length != 0) {
            p->length = c.length;
        }
        // Every slot gets its own marker, and none of them equals a value in the replies (0, 1 or
        // 2), so counting changed slots gives the number of values written.
        for (u32 k = 0; k < ZAN_PAYLOAD_RANGE_MAX; ++k) {
            range->values[k] = 0xDEAD0000u + k;
        }
        ZANPayload_unpackVarRange(p.get(), range.get());
        // first and last are reported as received even when fewer values were stored, so a caller
        // cannot take last - first + 1 as the number of valid entries.
        EXPECT_EQ(range->first, c.expectedFirst);
        EXPECT_EQ(range->last, c.expectedLast);
        u32 changed = 0;
        for (u32 k = 0; k < ZAN_PAYLOAD_RANGE_MAX; ++k) {
            changed += range->values[k] != 0xDEAD0000u + k ? 1 : 0;
        }
        EXPECT_EQ(changed, c.expectedCount);
    }
    // The 16-bit twin: a 256-value range in 1016 bytes stops at the 255-entry table.
    auto p = reply(full);
    auto range16 = std::make_unique<ZANVarRange16>();
    std::memset(range16->values, 0xFF, sizeof(range16->values));
    ZANPayload_unpackVarRange16(p.get(), range16.get());
    // The reply has room for 1014 / 2 = 507 values and the header asks for 256, so the table is
    // the tightest limit. Index 254 is its last entry; reading 0 there, not 0xFFFF, shows that it
    // was filled.
    EXPECT_EQ(range16->values[254], 0);
}

// For every copy the smallest bound wins: the length in the message, the bytes really received, or
// the room at the destination.
TEST(ZANPayloadBounds, CopiesAreBoundedByReplyAndDestination)
{
    // FEE: the length field says 1000, the reply holds 6 data bytes, the caller has room for 4.
    {
        auto p = reply({0x00, 0x01, 0x03, 0xE8, 1, 2, 3, 4, 5, 6});
        u8 data[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        ZANFeePage page{0, 0, data};
        ZANPayload_unpackFee(p.get(), &page, 4);
        EXPECT_EQ(page.page, 1);
        // The length field is passed on unchanged while just 4 bytes were copied, so a caller must
        // not use it as the count of valid data bytes.
        EXPECT_EQ(page.length, 1000); // as received
        EXPECT_EQ(Bytes(data, data + 6), (Bytes{1, 2, 3, 4, 0xEE, 0xEE}));
        // The stated room of 100 is larger than data itself, so what ends the copy is the reply:
        // 10 bytes less the 4 of the header leave 6. This reply must not grow without data growing
        // too.
        ZANPayload_unpackFee(p.get(), &page, 100);
        EXPECT_EQ(Bytes(data, data + 6), (Bytes{1, 2, 3, 4, 5, 6}));
    }
    // Stream blocks shorter than their header carry no data.
    for (const Bytes &payload : {Bytes{}, Bytes{9}}) {
        auto p = reply(payload);
        // The length starts at 0xFFFF, so finding 0 afterwards shows that the unpack function set
        // it. A lone first byte is still taken as the index.
        ZANStreamBlock block{0, 0, 0xFFFF, nullptr};
        ZANPayload_unpackGetStreamedConfig(p.get(), &block);
        EXPECT_EQ(block.length, 0);
        EXPECT_EQ(block.index, payload.empty() ? 0 : 9);
    }
    // Strings: at most 32 text bytes, and no more than the reply holds.
    {
        // The stated 40 characters are all present, so the cut to 32 comes from the text field and
        // not from a short reply.
        Bytes payload = {3, 40};
        for (int i = 0; i < 40; ++i) {
            payload.push_back(static_cast<u8>('a' + i % 26));
        }
        auto p = reply(payload);
        ZANNsafeString s{};
        ZANPayload_unpackGetNsafeString(p.get(), &s);
        EXPECT_EQ(s.id, 3);
        EXPECT_EQ(s.length, 32);
        EXPECT_EQ(0, std::memcmp(s.text, payload.data() + 2, 32));

        // The reverse: 10 characters are stated but 3 arrive, and the reported length drops to 3.
        // The password below goes from 20 to 1 in the same way.
        auto shortReply = reply({3, 10, 'a', 'b', 'c'});
        ZANPayload_unpackGetNsafeString(shortReply.get(), &s);
        EXPECT_EQ(s.length, 3);
        ZANShortString pw{};
        auto shortPw = reply({20, 'x'});
        ZANPayload_unpackVerifyPassword(shortPw.get(), &pw);
        EXPECT_EQ(pw.length, 1);
    }
    // A user name longer than 15 is read as 15 and always terminated.
    {
        Bytes payload(29, 0);
        payload[6] = 200;
        // Fills all 16 name bytes, the last one included, so the 0 expected in name[15] can come
        // only from the unpack function.
        for (int i = 7; i < 23; ++i) {
            payload[i] = 'z';
        }
        auto p = reply(payload);
        ZANUserRecord user{};
        ZANPayload_unpackUser(p.get(), &user);
        EXPECT_EQ(user.nameLength, 15);
        EXPECT_EQ(user.name[14], 'z');
        EXPECT_EQ(user.name[15], 0);
    }
    // Bytes past a short reply read as 0, never as what an earlier reply left.
    {
        auto p = reply({0x07, 0x01, 0x02});
        ZANVarValue v{};
        ZANPayload_unpackVarValue(p.get(), &v);
        EXPECT_EQ(v.value, 0x01020000u);
        ZANParamRev rev{};
        // The bytes behind revision 29 are set to nonzero values, yet must read as 0: the revision
        // decides whether the identity fields count, not their presence in the reply.
        auto revReply =
            reply({0, 0, 0, 0, 29, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        ZANPayload_unpackGetParamRev(revReply.get(), &rev);
        EXPECT_EQ(rev.paramRev, 29u);
        EXPECT_EQ(rev.setFactoryState, 0);
        EXPECT_EQ(rev.customerCode, 0u);
        EXPECT_EQ(rev.serialNumber, 0u);
        EXPECT_EQ(rev.controllerModelType, 0u);
    }
}

// A pack that refuses must leave the packet as if it had not been called: length still unset, and
// no part of a header in the payload.
TEST(ZANPayloadBounds, PacksRefuseWhatDoesNotFitTheCapacity)
{
    struct Case {
        const char *name;
        u8 flags;
        std::function<void(ZANPacket *)> pack;
    };
    const Case cases[] = {
        {"range of 12 in a fixed packet", 0,
         [](ZANPacket *p) {
             // 2 + 12 * 4 = 50 bytes against a capacity of 48; eleven values (46 bytes) would
             // still fit.
             ZANVarRange r{};
             r.first = 0;
             r.last = 11;
             ZANPayload_packVarRange(p, &r);
         }},
        {"range of 256", ZAN_PACKET_FLAG_VARIABLE_LENGTH,
         [](ZANPacket *p) {
             // 2 + 256 * 2 = 514 bytes would fit the capacity here, so it is the count that is
             // refused: the table has 255 entries.
             ZANVarRange16 r{};
             r.first = 0;
             r.last = 255;
             ZANPayload_packVarRange16(p, &r);
         }},
        {"range with last below first", ZAN_PACKET_FLAG_VARIABLE_LENGTH,
         [](ZANPacket *p) {
             ZANVarRange r{};
             r.first = 3;
             r.last = 2;
             ZANPayload_packVarRange(p, &r);
         }},
        {"commit request in a fixed mirrored packet", ZAN_PACKET_FLAG_MIRROR,
         [](ZANPacket *p) { ZANPayload_packCommitRequest(p, 1, "pc", 1); }},
        {"password of 33 bytes", ZAN_PACKET_FLAG_VARIABLE_LENGTH,
         [](ZANPacket *p) {
             ZANShortString s{};
             s.length = 33;
             ZANPayload_packSetPassword(p, &s);
         }},
        {"password not below a mirrored fixed capacity", ZAN_PACKET_FLAG_MIRROR,
         [](ZANPacket *p) {
             // The length byte and 21 characters make 22, exactly the capacity, and that is
             // already refused: a password must stay below the capacity, not just within it.
             ZANShortString s{};
             s.length = 21;
             ZANPayload_packVerifyPassword(p, &s);
         }},
        {"non-safe string of 40 bytes", ZAN_PACKET_FLAG_VARIABLE_LENGTH,
         [](ZANPacket *p) {
             ZANNsafeString s{};
             s.length = 40;
             ZANPayload_packSetNsafeString(p, &s);
         }},
        {"stream block beyond the capacity", ZAN_PACKET_FLAG_VARIABLE_LENGTH | ZAN_PACKET_FLAG_MIRROR,
         [](ZANPacket *p) {
             static const u8 data[600] = {};
             const ZANStreamBlock b{0, 0, 600, data};
             ZANPayload_packSetStreamedConfig(p, &b);
         }},
        {"FEE data beyond the capacity", 0,
         [](ZANPacket *p) {
             // The array holds more than the 45 bytes asked for, so the capacity alone causes the
             // refusal: 4 + 45 = 49 against 48.
             static u8 data[64] = {};
             const ZANFeePage f{0, 45, data};
             ZANPayload_packFee(p, &f);
         }},
        {"range of 6 in a mirrored fixed packet", ZAN_PACKET_FLAG_MIRROR,
         [](ZANPacket *p) {
             ZANVarRange r{};
             r.first = 1;
             r.last = 6;
             ZANPayload_packVarRange(p, &r);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = request(c.flags);
        c.pack(p.get());
        EXPECT_EQ(p->length, ZAN_PACKET_LENGTH_UNSET);
        // Compares the whole payload array and not just the capacity, so a stray write behind the
        // capacity is caught as well.
        EXPECT_EQ(Bytes(p->payload, p->payload + sizeof(p->payload)), Bytes(sizeof(p->payload), 0));
    }
}

// A user record is the exception to refusing: it needs 29 bytes, but in 22 it is still sent, cut
// at the capacity. The name length and name are zeroed, and state, accessLevel and timestamp,
// which start at byte 23, are not sent at all.
TEST(ZANPayloadBounds, UserInASmallPacketGoesOutWithoutName)
{
    auto p = request(ZAN_PACKET_FLAG_MIRROR); // 22 bytes
    ZANUserRecord user{};
    user.result = 1;
    user.nameLength = 5;
    std::memcpy(user.name, "admin", 5);
    ZANPayload_packUser(p.get(), &user);
    EXPECT_EQ(p->length, 22);
    EXPECT_EQ(p->payload[0], 1);
    EXPECT_EQ(p->payload[6], 0);
    EXPECT_EQ(Bytes(p->payload + 7, p->payload + 22), Bytes(15, 0));
    EXPECT_EQ(p->payload[22], 0); // nothing past the capacity
}

// packBytes reports a span that is too long differently from the other packs: it sets a length
// above the capacity, and ZANPacket_encode then rejects the packet.
TEST(ZANPayloadBounds, PackBytesLengthNeverPassesForAFit)
{
    // Fits: copied, the rest of the capacity zeroed.
    auto p = request();
    // The fill makes the clearing visible: without it, zeros behind the three copied bytes could
    // simply be what was there before.
    std::memset(p->payload, 0x77, sizeof(p->payload));
    const Bytes data = {1, 2, 3};
    ZANByteSpan span{data.data(), 3};
    ZANPayload_packBytes(p.get(), &span);
    EXPECT_EQ(p->length, 3);
    EXPECT_EQ(Bytes(p->payload, p->payload + 5), (Bytes{1, 2, 3, 0, 0}));
    EXPECT_EQ(p->payload[1013], 0);

    // Too long: nothing copied, and the length makes encoding fail instead of wrapping or reading as unset.
    for (u32 length : {1015u, 70000u, 0x10003u}) {
        SCOPED_TRACE(length);
        Bytes big(length, 0xAB);
        span = {big.data(), length};
        ZANPayload_packBytes(p.get(), &span);
        EXPECT_NE(p->length, ZAN_PACKET_LENGTH_UNSET);
        EXPECT_GT(p->length, p->capacity);
        // The packet is the one packed above, whose first byte was 1, so 0 here shows that an
        // oversized span clears the old contents and copies nothing.
        EXPECT_EQ(p->payload[0], 0);
        u8 wire[ZAN_PACKET_MAX_ENCODED];
        u16 wireLength = 0;
        EXPECT_EQ(ZANPacket_encode(p.get(), wire, sizeof(wire), &wireLength), ZAN_PACKET_ERR_SIZE);
    }

    // One byte past the capacity fails to encode whatever the flags, fixed packets included.
    for (const u8 flags : {0x00, 0x01, 0x04, 0x02, 0x03, 0x06, 0x07}) {
        SCOPED_TRACE(static_cast<int>(flags));
        auto q = request(flags);
        // The size is taken from the packet because the capacity changes with the flags; a fixed
        // number would be one byte too long for just one of them.
        Bytes big(q->capacity + 1u, 0xAB);
        span = {big.data(), static_cast<u32>(big.size())};
        ZANPayload_packBytes(q.get(), &span);
        u8 wire[ZAN_PACKET_MAX_ENCODED];
        u16 wireLength = 0;
        EXPECT_EQ(ZANPacket_encode(q.get(), wire, sizeof(wire), &wireLength), ZAN_PACKET_ERR_SIZE);
        EXPECT_EQ(wireLength, 0);
    }
}

TEST(ZANPayloadBounds, NullPointersDoNothing)
{
    auto p = request();
    ZANPayload_packVarValue(p.get(), nullptr);
    ZANPayload_packVarValue(nullptr, nullptr);
    ZANPayload_packUser(p.get(), nullptr);
    ZANPayload_packBytes(p.get(), nullptr);
    const ZANByteSpan nullData{nullptr, 5};
    // Null data with a nonzero length counts as a missing argument, so the length stays unset,
    // unlike the oversized span, which sets one.
    ZANPayload_packBytes(p.get(), &nullData);
    EXPECT_EQ(p->length, ZAN_PACKET_LENGTH_UNSET);
    ZANVarValue v{1, 2};
    ZANPayload_unpackVarValue(nullptr, &v);
    ZANPayload_unpackFee(p.get(), nullptr, 10);
    // The record keeps its earlier contents when the packet is null; it is not cleared.
    EXPECT_EQ(v.id, 1);
    EXPECT_EQ(ZANPayload_getNackDetail(nullptr), 0);
}

} // namespace
