/*
 * Checks packet encoding and decoding twice over: against fixed byte strings and result codes, and
 * against a second encoder written here. The same ModelPacket goes through modelEncode for the
 * expected bytes and through libraryPacket into the library, so both sides start from one
 * description. Flag bit 1 adds a reversed copy of the data with a second CRC, bit 2 a length
 * field, bit 4 a token. Expected results are 0 for success, -1 for a CRC mismatch, -2 for a
 * differing copy, -3 for sizes that do not fit and -4 for null pointers.
 */
#include "ZANPacket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<u8>;

// Taking ints lets the byte tables be written as bare literals such as 0xA7 without casts; just
// the low eight bits of each value are kept.
Bytes hex(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values) {
        out.push_back(static_cast<u8>(v));
    }
    return out;
}

// ---- An independent model of the wire layout, written from the packet table. ----

u32 modelCrc(const Bytes &data, size_t count)
{
    // Bitwise CRC-32 in reflected form: the register starts as all ones, each byte enters at the
    // low end and the result is inverted. count may be smaller than data, which the second CRC of
    // a mirrored packet needs, but must not exceed it, as the loop checks no bounds.
    u32 c = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) {
            c = (c >> 1) ^ ((c & 1u) ? 0xEDB88320u : 0u);
        }
    }
    return ~c;
}

// Highest byte first, so 0x01020304 is appended as 01 02 03 04. The shift has to be signed,
// because the loop ends when it reaches -8.
void pushU32(Bytes &out, u32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<u8>(v >> shift));
    }
}

struct ModelPacket {
    u8 msgId;
    u8 flags;
    u8 seq;
    u32 token;
    Bytes payload; // exactly what travels: `length` bytes, or the whole fixed capacity
};

// Payload bytes that fit, without the length field. A full variable packet comes to 1024 bytes: 3
// header + 2 length + 1014 payload + 1 extra + 4 CRC. With the mirror, length and payload travel
// twice: 3 + 506 + 1 + 4 + 506 + 4 is again 1024. Fixed packets come to 56 in the same way.
size_t modelCapacity(u8 flags)
{
    const bool variable = flags & 2, mirror = flags & 1, token = flags & 4;
    if (!variable) {
        return mirror ? 22 : 48;
    }
    if (mirror) {
        return token ? 502 : 504;
    }
    return token ? 1010 : 1014;
}

Bytes modelEncode(const ModelPacket &p)
{
    const bool variable = p.flags & 2, mirror = p.flags & 1, token = p.flags & 4;
    Bytes out = {p.msgId, p.flags, p.seq};
    if (variable && token) {
        pushU32(out, p.token);
    }
    // The header size h and the data d are kept apart because the mirror repeats d alone, length
    // field included, and the second CRC depends on both sizes.
    const size_t h = out.size();
    Bytes d;
    if (variable) {
        d.push_back(static_cast<u8>(p.payload.size() >> 8));
        d.push_back(static_cast<u8>(p.payload.size()));
    }
    d.insert(d.end(), p.payload.begin(), p.payload.end());
    out.insert(out.end(), d.begin(), d.end());
    // Each layout has this extra byte. A fixed packet has no token field, so the low byte of its
    // token travels here; otherwise the byte is zero.
    out.push_back((!variable && token) ? static_cast<u8>(p.token) : 0);
    // The CRC is computed before pushU32 appends anything, so it covers header, data and extra
    // byte but not itself.
    pushU32(out, modelCrc(out, out.size()));
    if (mirror) {
        out.insert(out.end(), d.rbegin(), d.rend());
        // The second CRC runs over the start of the packet again, not over the reversed copy. The
        // minimum matters for one case: a 7-byte token header with an empty payload, where d is 2
        // bytes and 2 + 4 = 6 bytes are covered. One payload byte already gives 3 + 4 = 7.
        pushU32(out, modelCrc(out, std::min(h, d.size() + 4)));
    }
    return out;
}

// ---- Helpers over the library. ----

ZANPacket libraryPacket(const ModelPacket &m)
{
    ZANPacket packet{};
    // This call resets the length to its unset value, so it must come before the length is
    // assigned below. Fixed packets keep the unset value, which sends their whole capacity.
    ZANPacket_initHeader(&packet, m.msgId, m.flags, m.seq, m.token);
    std::copy(m.payload.begin(), m.payload.end(), packet.payload);
    if (m.flags & 2) {
        packet.length = static_cast<u16>(m.payload.size());
    }
    return packet;
}

Bytes encode(ZANPacket packet, u16 outSize = 2100)
{
    Bytes out(outSize, 0xEE);
    // The preset makes a length that was not written visible: the result would be 0xBEEF = 48879
    // bytes long and match no expected packet.
    u16 length = 0xBEEF;
    EXPECT_EQ(ZANPacket_encode(&packet, out.data(), outSize, &length), 0);
    out.resize(length);
    return out;
}

int decode(const Bytes &wire, ZANPacket *packet)
{
    return ZANPacket_decode(wire.data(), static_cast<u16>(wire.size()), packet);
}

// ---- Byte examples. ----

const Bytes kParamRevPlain =
    hex({0x1B, 0x02, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA7, 0xE6, 0x19, 0xBA});
// The seven data bytes are the length 5 and five zero bytes. Reversed, they put the 05 second to
// last in the copy, just before the closing CRC.
const Bytes kParamRevMirror = hex({0x1B, 0x03, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x48, 0x24,
                                   0x72, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0xB3, 0x18, 0xF6, 0xD6});

TEST(ZANPacketExamples, GetParamRevEncodesToKnownBytes)
{
    struct Case {
        u8 flags;
        const Bytes *expected;
    };
    for (const Case &c : {Case{0x02, &kParamRevPlain}, Case{0x03, &kParamRevMirror}}) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        ZANPacket packet{};
        ZANPacket_initHeader(&packet, 27, c.flags, 1, 0);
        packet.length = 5;
        EXPECT_EQ(ZANPacket_getEncodedSize(&packet), c.expected->size());
        EXPECT_EQ(encode(packet), *c.expected);
    }
}

TEST(ZANPacketExamples, DecodeFromPaddedBufferAndTruncation)
{
    for (const Bytes *example : {&kParamRevPlain, &kParamRevMirror}) {
        // The decoder has to find the end of the packet from its length field, so the 0xFF bytes
        // behind it must not matter.
        Bytes padded(1024, 0xFF);
        std::copy(example->begin(), example->end(), padded.begin());
        ZANPacket packet{};
        ASSERT_EQ(decode(padded, &packet), 0);
        EXPECT_EQ(packet.msgId, 27);
        EXPECT_EQ(packet.seq, 1);
        EXPECT_EQ(packet.length, 5);

        Bytes shortBy1(example->begin(), example->end() - 1);
        EXPECT_EQ(decode(shortBy1, &packet), -3);
    }
}

TEST(ZANPacketExamples, InitHeaderSetsTheHeaderAndLeavesThePayload)
{
    ZANPacket packet{};
    packet.reserved = 0x5A;
    packet.length = 7;
    // The escape ends before the "s", which is no hex digit, so the literal is one byte of 6
    // followed by six letters: 7 bytes without the terminator.
    std::memcpy(packet.payload, "\x06secret", 7);
    ZANPacket_initHeader(&packet, 19, 0x06, 42, 0xA1B2C3D4u);
    EXPECT_EQ(packet.msgId, 19);
    EXPECT_EQ(packet.flags, 0x06);
    EXPECT_EQ(packet.seq, 42);
    EXPECT_EQ(packet.token, 0xA1B2C3D4u);
    EXPECT_EQ(packet.capacity, 1010);
    EXPECT_EQ(packet.reserved, 0);
    EXPECT_EQ(packet.length, 0xFFFF);
    EXPECT_EQ(std::memcmp(packet.payload, "\x06secret", 7), 0);

    // A value-initialised request whose codec set no length goes out as zeros, never as earlier bytes.
    ZANPacket fresh{};
    ZANPacket_initHeader(&fresh, 19, 0x02, 1, 0);
    const Bytes wire = encode(fresh);
    ASSERT_EQ(wire.size(), 1024u);
    EXPECT_TRUE(std::all_of(wire.begin() + 5, wire.begin() + 5 + 1014, [](u8 b) { return b == 0; }));
}

TEST(ZANPacketExamples, UnsetLengthSendsTheWholeCapacity)
{
    ZANPacket packet{};
    ZANPacket_initHeader(&packet, 27, 0x02, 1, 0);
    EXPECT_EQ(packet.length, 0xFFFF);
    EXPECT_EQ(encode(packet).size(), 1024u);
    EXPECT_EQ(ZANPacket_getEncodedSize(&packet), 1024);
}

TEST(ZANPacketExamples, CorruptionsGiveTheirCodes)
{
    ZANPacket packet{};
    // Payload, extra byte and CRC; a changed length byte announces another size instead.
    for (size_t i = 5; i < kParamRevPlain.size(); ++i) {
        Bytes wire = kParamRevPlain;
        wire[i] ^= 0x01;
        EXPECT_EQ(decode(wire, &packet), -1) << "byte " << i;
    }
    Bytes mirrorCopy = kParamRevMirror;
    // Index 16 lies in the reversed copy, which spans 15 to 21. The first CRC does not cover it
    // and still matches, so the comparison of the two copies reports -2.
    mirrorCopy[16] ^= 0x10;
    EXPECT_EQ(decode(mirrorCopy, &packet), -2);
    Bytes secondCrc = kParamRevMirror;
    secondCrc.back() ^= 0x80;
    EXPECT_EQ(decode(secondCrc, &packet), -1);
}

TEST(ZANPacketExamples, FixedTokenPacketCarriesOnlyTheLowByte)
{
    ZANPacket packet{};
    ZANPacket_initHeader(&packet, 19, ZAN_PACKET_FLAG_TOKEN, 9, 0xA1B2C3D4u);
    const Bytes wire = encode(packet);
    ASSERT_EQ(wire.size(), 56u);
    // The extra byte follows 3 header and 48 payload bytes. The upper three token bytes are not
    // sent, hence 0xD4 after decoding.
    EXPECT_EQ(wire[3 + 48], 0xD4);
    ZANPacket decoded{};
    ASSERT_EQ(decode(wire, &decoded), 0);
    EXPECT_EQ(decoded.token, 0xD4u);
    EXPECT_EQ(decoded.length, 48);
}

TEST(ZANPacketExamples, TokenMirrorEmptyPayloadSecondCrcCoversSixBytes)
{
    ModelPacket m{0x30, 0x07, 0x44, 0x01020304u, {}};
    const Bytes wire = encode(libraryPacket(m));
    ASSERT_EQ(wire.size(), 20u); // 7 + 2 + 1 + 4 + 2 + 4
    EXPECT_EQ(wire, modelEncode(m));
    Bytes six(wire.begin(), wire.begin() + 6);
    const u32 crc = modelCrc(six, 6);
    EXPECT_EQ(wire[16], static_cast<u8>(crc >> 24));
    EXPECT_EQ(wire[19], static_cast<u8>(crc));
}

TEST(ZANPacketSizes, BufferOneByteShortAndOversizedLength)
{
    ZANPacket packet{};
    ZANPacket_initHeader(&packet, 27, 0x02, 1, 0);
    packet.length = 5;
    // The packet needs 3 + 2 + 5 + 1 + 4 = 15 bytes, so 14 is one too few. The preset 77 shows
    // that a refused encode sets the length to zero.
    Bytes out(14);
    u16 length = 77;
    EXPECT_EQ(ZANPacket_encode(&packet, out.data(), 14, &length), -3);
    EXPECT_EQ(length, 0);

    // More payload than the packet holds is refused before anything is copied.
    Bytes big(4096);
    packet.length = 1017;
    EXPECT_EQ(ZANPacket_encode(&packet, big.data(), static_cast<u16>(big.size()), &length), -3);
    EXPECT_EQ(length, 0);
}

TEST(ZANPacketSizes, DecodeChecksLengthsBeforeReading)
{
    ZANPacket packet{};
    const Bytes header = hex({0x1B, 0x06, 0x01, 0x00, 0x00, 0x00});
    // With the token flag the length field sits at offsets 7 and 8, so none of these prefixes
    // contains it and each must be refused.
    for (size_t n = 1; n <= header.size(); ++n) {
        // Heap copies so that AddressSanitizer sees any read past the given length.
        std::vector<u8> exact(header.begin(), header.begin() + n);
        EXPECT_EQ(ZANPacket_decode(exact.data(), static_cast<u16>(n), &packet), -3) << n;
    }
    // A length above 1016 is refused even when the CRC matches.
    ModelPacket m{1, 0x02, 0, 0, Bytes(1017, 0x5A)};
    EXPECT_EQ(decode(modelEncode(m), &packet), -3);
}

TEST(ZANPacketSizes, NullArguments)
{
    ZANPacket packet{};
    u8 buffer[64];
    u16 length = 0;
    EXPECT_EQ(ZANPacket_encode(nullptr, buffer, 64, &length), -4);
    EXPECT_EQ(ZANPacket_encode(&packet, nullptr, 64, &length), -4);
    EXPECT_EQ(ZANPacket_encode(&packet, buffer, 64, nullptr), -4);
    EXPECT_EQ(ZANPacket_decode(nullptr, 10, &packet), -4);
    EXPECT_EQ(ZANPacket_decode(buffer, 10, nullptr), -4);
    EXPECT_EQ(ZANPacket_encodeFixed(nullptr, buffer, 64), -4);
    EXPECT_EQ(ZANPacket_decodeChecked(nullptr, 10, &packet), -4);
    EXPECT_EQ(ZANPacket_getEncodedSize(nullptr), 4);
    ZANPacket_initHeader(nullptr, 1, 2, 3, 4); // no effect, no crash
}

TEST(ZANPacketSizes, EncodeFixedIgnoresRequestedFlags)
{
    ZANPacket packet{};
    ZANPacket_initHeader(&packet, 26, 0x07, 3, 0);
    // The 5 is accepted but does not travel: a fixed packet has no length field, so the receiver
    // sees the full 48.
    packet.length = 5;
    u8 out[56];
    ASSERT_EQ(ZANPacket_encodeFixed(&packet, out, sizeof(out)), 0);
    ZANPacket decoded{};
    ASSERT_EQ(ZANPacket_decodeChecked(out, sizeof(out), &decoded), 0);
    EXPECT_EQ(decoded.flags, 0);
    EXPECT_EQ(decoded.length, 48);
}

TEST(ZANPacketSizes, FixedPacketRefusesAPayloadLongerThanItCarries)
{
    struct Case {
        u8 flags;
        u16 length;
        int expected;
    };
    // A fixed packet always carries its capacity; a set length beyond it would be cut off on the wire.
    const Case cases[] = {{0x00, 49, -3}, {0x01, 23, -3}, {0x04, 1000, -3}, {0x00, 48, 0},
                          {0x01, 22, 0},  {0x00, 5, 0},   {0x04, 0xFFFF, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << int(c.flags) << " length " << c.length);
        ZANPacket packet{};
        ZANPacket_initHeader(&packet, 26, c.flags, 3, 0);
        packet.length = c.length;
        u8 out[128];
        u16 length = 77;
        EXPECT_EQ(ZANPacket_encode(&packet, out, sizeof(out), &length), c.expected);
        // Accepted packets are 56 bytes with or without the mirror: 3 + 48 + 1 + 4, or 3 + 22 + 1
        // + 4 + 22 + 4. The 0xFFFF row passes because that value means unset, although it is above
        // the capacity.
        EXPECT_EQ(length, c.expected == 0 ? 56 : 0);
    }

    // Forcing a variable-length request into a fixed packet must not drop the payload's tail.
    ZANPacket packet{};
    // These flags give the packet a capacity of 1014, so the refusal below has to measure the
    // length against the 48 bytes of the fixed form.
    ZANPacket_initHeader(&packet, 26, 0x02, 3, 0);
    packet.length = 100;
    u8 out[56];
    EXPECT_EQ(ZANPacket_encodeFixed(&packet, out, sizeof(out)), -3);
    packet.length = 48;
    EXPECT_EQ(ZANPacket_encodeFixed(&packet, out, sizeof(out)), 0);
}

TEST(ZANPacketSizes, CapacityTable)
{
    // The token costs 4 payload bytes in a variable packet, 2 when mirrored because both copies
    // shrink, and none in a fixed packet, where it uses the extra byte.
    const std::pair<u8, u16> rows[] = {{0x02, 1014}, {0x06, 1010}, {0x03, 504}, {0x07, 502},
                                       {0x00, 48},   {0x04, 48},   {0x01, 22},  {0x05, 22}};
    for (const auto &[flags, capacity] : rows) {
        ZANPacket packet{};
        ZANPacket_initHeader(&packet, 0, flags, 0, 0);
        EXPECT_EQ(packet.capacity, capacity) << int(flags);
        EXPECT_EQ(encode(packet).size(), (flags & 2) ? 1024u : 56u) << int(flags);
    }
}

// ---- Random packets against the model. ----

TEST(ZANPacketModel, AgreesByteForByteAndEveryCorruptionIsCaught)
{
    // A fixed seed and plain modulo, rather than the library distributions whose results differ
    // between implementations, let the round number in a failure message lead back to the same
    // packet.
    std::mt19937 rng(20261212);
    ZANPacket decoded{};
    for (int round = 0; round < 6000; ++round) {
        u8 flags = static_cast<u8>(round % 8);
        // 5 and 8 share no factor, so within 40 rounds each combination of the three low flags
        // also appears with random upper bits.
        if (round % 5 == 0) {
            flags |= static_cast<u8>(rng() & 0xF8); // other bits travel uninterpreted
        }
        const size_t capacity = modelCapacity(flags);
        size_t length = capacity;
        if (flags & 2) {
            // Favour the edges: empty, one byte, full.
            const int pick = rng() % 10;
            length = pick == 0 ? 0 : pick == 1 ? 1 : pick == 2 ? capacity : rng() % (capacity + 1);
        }
        ModelPacket m{static_cast<u8>(rng()), flags, static_cast<u8>(rng()), static_cast<u32>(rng()), Bytes(length)};
        for (auto &b : m.payload) {
            b = static_cast<u8>(rng());
        }
        SCOPED_TRACE(testing::Message() << "round " << round << " flags " << int(flags) << " length " << length);

        const Bytes expected = modelEncode(m);
        const Bytes wire = encode(libraryPacket(m));
        ASSERT_EQ(wire, expected);
        ASSERT_LE(wire.size(), 1024u);

        ASSERT_EQ(decode(wire, &decoded), 0);
        EXPECT_EQ(decoded.msgId, m.msgId);
        EXPECT_EQ(decoded.flags, m.flags);
        EXPECT_EQ(decoded.seq, m.seq);
        EXPECT_EQ(decoded.length, length);
        EXPECT_EQ(decoded.capacity, capacity);
        if (flags & 4) {
            EXPECT_EQ(decoded.token, (flags & 2) ? m.token : (m.token & 0xFFu));
        }
        ASSERT_TRUE(std::equal(m.payload.begin(), m.payload.end(), decoded.payload));

        const bool variable = flags & 2, mirror = flags & 1, token = flags & 4;
        // Offsets for the corruptions below. For flags 7 and length 10, h is 7, n is 12 and the
        // first CRC starts at 7 + 12 + 1 = 20.
        const size_t h = (variable && token) ? 7 : 3;
        const size_t n = variable ? length + 2 : capacity;
        const size_t firstCrc = h + n + 1;

        Bytes truncated(wire.begin(), wire.end() - 1);
        EXPECT_EQ(decode(truncated, &decoded), -3);

        Bytes badCrc = wire;
        badCrc[firstCrc + rng() % 4] ^= static_cast<u8>(1u << (rng() % 8));
        EXPECT_EQ(decode(badCrc, &decoded), -1);

        Bytes badData = wire;
        badData[h + rng() % (n + 1)] ^= 0x01; // D or the extra byte: covered by the first CRC
        // A flipped length byte may announce more than the buffer holds.
        const int dataResult = decode(badData, &decoded);
        EXPECT_TRUE(dataResult == -1 || dataResult == -3) << dataResult;

        if (mirror) {
            Bytes badCopy = wire;
            // n is at least 2, the length field of an empty variable packet, so the modulo cannot
            // divide by zero.
            badCopy[firstCrc + 4 + rng() % n] ^= 0x40;
            EXPECT_EQ(decode(badCopy, &decoded), -2);

            Bytes badSecond = wire;
            badSecond[wire.size() - 1 - rng() % 4] ^= 0x02;
            EXPECT_EQ(decode(badSecond, &decoded), -1);
        }
    }
}

} // namespace
