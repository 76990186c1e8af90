/*
 * Tests the functions that pack records into packet payloads and unpack them again, for sensor
 * fields, validation, alarms, status, timing, discovery and revision data. Most tests pack a
 * record into a packet from request(), check its length and selected bytes, then unpack the same
 * packet into a second record and compare. Layouts that the pack functions do not produce, and
 * counts beyond the tables, are written by hand and wrapped with reply(). Several layouts depend
 * on a revision number that both directions must be given alike. A record that cannot be packed
 * shows as ZAN_PACKET_LENGTH_UNSET in the packet length.
 */
#include "ZANPayloadStatus.h"

#include "PacketBuilders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<u8>;

using namespace Corvane::Testing::PayloadPackets;

// Different seeds give different values in nearly every member, so swapped or shifted records show
// up in a comparison. workingMode starts at 1, which tells a sample from a cleared field, and the
// negative members exercise sign handling.
ZANFieldV0 sampleField(int seed)
{
    ZANFieldV0 f{};
    f.workingMode = static_cast<u8>(1 + seed);
    f.fovWidth = static_cast<u8>(100 + seed);
    f.restartTimeout = static_cast<u16>(500 + seed);
    f.distance = static_cast<u16>(4000 + seed);
    f.staticObjDetEnable = static_cast<u8>(seed & 1);
    f.RCSGain = static_cast<u16>(1500 + seed);
    f.leftCorridor = static_cast<std::int16_t>(-300 - seed);
    f.rightCorridor = static_cast<std::int16_t>(250 + seed);
    f.fovRightNegated = static_cast<std::int16_t>(-40 - seed);
    return f;
}

// Comparing member by member ignores padding bytes and names the member that differs, which a
// memory comparison would not.
void expectFieldEq(const ZANFieldV0 &a, const ZANFieldV0 &b)
{
    EXPECT_EQ(a.workingMode, b.workingMode);
    EXPECT_EQ(a.fovWidth, b.fovWidth);
    EXPECT_EQ(a.restartTimeout, b.restartTimeout);
    EXPECT_EQ(a.distance, b.distance);
    EXPECT_EQ(a.staticObjDetEnable, b.staticObjDetEnable);
    EXPECT_EQ(a.RCSGain, b.RCSGain);
    EXPECT_EQ(a.leftCorridor, b.leftCorridor);
    EXPECT_EQ(a.rightCorridor, b.rightCorridor);
    EXPECT_EQ(a.fovRightNegated, b.fovRightNegated);
}

// What an older revision leaves of a field after the trip over the wire.
ZANFieldV0 asSentAt(ZANFieldV0 f, u32 paramRev)
{
    // Both conditions apply to revision 25, which loses the corridors as well as the detection
    // settings. The substitute angle is half the width with integer division: a width of 110 gives
    // -55 and 103 gives -51.
    if (paramRev < 29) {
        f.leftCorridor = 0;
        f.rightCorridor = 0;
        f.fovRightNegated = static_cast<std::int16_t>(-(f.fovWidth / 2));
    }
    if (paramRev < 26) {
        f.staticObjDetEnable = 0;
        f.RCSGain = 2000;
    }
    return f;
}

// ---- Field geometry ----

TEST(ZANPayloadFields, SubRecordSizeFollowsTheRevision)
{
    struct Case {
        u32 paramRev;
        u16 length;
    };
    // The length is a 4-byte head plus two sub-records, since endField is exclusive and 1 to 3
    // means fields 1 and 2. Sub-records take 6 bytes before revision 26, 9 before 29 and 15 from
    // there on: 4 + 2 x 6 = 16, 4 + 2 x 9 = 22, 4 + 2 x 15 = 34. The rows sit on both sides of
    // each change.
    for (const Case &c : {Case{25, 16}, Case{26, 22}, Case{28, 22}, Case{29, 34}, Case{34, 34}}) {
        SCOPED_TRACE(c.paramRev);
        ZANSensorFieldV0 record{};
        record.sensor = 2;
        record.configuration = 1;
        record.firstField = 1;
        record.endField = 3;
        record.fields[1] = sampleField(1);
        record.fields[2] = sampleField(2);
        auto p = request();
        ZANPayload_packSensorFieldV0(p.get(), &record, c.paramRev);
        EXPECT_EQ(p->length, c.length);
    }
    // The bytes of one 15-byte sub-record.
    ZANSensorFieldV0 record{};
    record.sensor = 1;
    record.configuration = 2;
    record.firstField = 0;
    record.endField = 1;
    record.fields[0] = sampleField(0);
    auto p = request();
    ZANPayload_packSensorFieldV0(p.get(), &record, 29);
    // Four head bytes, then the members in order with the high byte first: 500 is 01 F4, 4000 is
    // 0F A0, 1500 is 05 DC. Negative values travel as two's complement, so -300 is FE D4 and -40
    // is FF D8.
    const Bytes expected = {1,    2,    0,    1,    0x01, 100,  0x01, 0xF4, 0x0F, 0xA0,
                            0x00, 0x05, 0xDC, 0xFE, 0xD4, 0x00, 0xFA, 0xFF, 0xD8};
    EXPECT_EQ(Bytes(p->payload, p->payload + p->length), expected);
}

TEST(ZANPayloadFields, OlderRevisionsGetDefaultsAndFieldsOutsideAreCleared)
{
    ZANSensorFieldV0 in{};
    in.sensor = 3;
    in.configuration = 2;
    in.firstField = 1;
    in.endField = 3;
    in.fields[1] = sampleField(10); // fovWidth 110
    in.fields[2] = sampleField(3);
    // The revisions lie on both sides of the two layout changes, at 26 and 29; asSentAt supplies
    // what should be left of each sample.
    for (u32 revision : {25u, 26u, 28u, 29u, 33u}) {
        SCOPED_TRACE(revision);
        auto p = request();
        ZANPayload_packSensorFieldV0(p.get(), &in, revision);
        ZANSensorFieldV0 out{};
        out.fields[0] = sampleField(7); // stale: must be cleared
        out.fields[3] = sampleField(8);
        ZANPayload_unpackSensorFieldV0(p.get(), &out, revision);
        EXPECT_EQ(out.sensor, 3);
        EXPECT_EQ(out.configuration, 2);
        EXPECT_EQ(out.firstField, 1);
        EXPECT_EQ(out.endField, 3);
        expectFieldEq(out.fields[0], ZANFieldV0{});
        expectFieldEq(out.fields[3], ZANFieldV0{});
        expectFieldEq(out.fields[1], asSentAt(in.fields[1], revision));
        expectFieldEq(out.fields[2], asSentAt(in.fields[2], revision));
        if (revision < 26) {
            EXPECT_EQ(out.fields[1].RCSGain, 2000);
            EXPECT_EQ(out.fields[1].fovRightNegated, -55);
        }
    }
}

TEST(ZANPayloadFields, FieldNumbersBeyondFourAreZerosAndOversizeIsRefused)
{
    ZANSensorFieldV0 in{};
    in.firstField = 3;
    in.endField = 6;
    in.fields[3] = sampleField(1);
    auto p = request();
    // The filler makes the zeros checked below meaningful: they must have been written by the pack
    // call and not merely been there before.
    std::memset(p->payload, 0x77, 64);
    ZANPayload_packSensorFieldV0(p.get(), &in, 25);
    // Three fields of 6 bytes are announced, but the record stores just numbers 0 to 3. Field 3
    // fills payload bytes 4 to 9, and fields 4 and 5 take bytes 10 to 21 as zeros, so the length
    // still agrees with the announced range.
    ASSERT_EQ(p->length, 4 + 3 * 6);
    EXPECT_EQ(Bytes(p->payload + 10, p->payload + 22), Bytes(12, 0));

    // 255 fields of 15 bytes do not fit a packet.
    in.firstField = 0;
    // The record would need 4 + 255 x 15 = 3829 bytes.
    in.endField = 255;
    auto big = request();
    ZANPayload_packSensorFieldV0(big.get(), &in, 29);
    EXPECT_EQ(big->length, ZAN_PACKET_LENGTH_UNSET);
}

TEST(ZANPayloadFields, TableRoundTripsAndClampsHostileCounts)
{
    auto in = std::make_unique<ZANSensorFieldTable>();
    *in = ZANSensorFieldTable{};
    in->sensorCount = 2;
    in->firstConfiguration = 1;
    in->endConfiguration = 3;
    for (int s = 0; s < 2; ++s) {
        for (int c = 1; c < 3; ++c) {
            for (int f = 0; f < 4; ++f) {
                in->fields[s][c][f] = sampleField(s * 16 + c * 4 + f);
            }
        }
    }
    // One revision for each of the three sub-record sizes.
    for (u32 revision : {25u, 27u, 30u}) {
        SCOPED_TRACE(revision);
        auto p = request();
        ZANPayload_packSensorFieldTable(p.get(), in.get(), revision);
        const u32 sub = revision < 26 ? 6 : revision < 29 ? 9 : 15;
        // Three head bytes hold the sensor count and the configuration range, followed by 2
        // sensors x 2 configurations x 4 fields: 99, 147 and 243 bytes for the three revisions.
        ASSERT_EQ(p->length, 3 + 2 * 2 * 4 * sub);
        auto out = std::make_unique<ZANSensorFieldTable>();
        ZANPayload_unpackSensorFieldTable(p.get(), out.get(), revision);
        EXPECT_EQ(out->sensorCount, 2);
        for (int s = 0; s < 6; ++s) {
            for (int c = 0; c < 3; ++c) {
                for (int f = 0; f < 4; ++f) {
                    // Configuration 0 lies before firstConfiguration and sensors 2 to 5 beyond the
                    // count, so those entries must come out cleared.
                    const bool sent = s < 2 && c >= 1;
                    expectFieldEq(out->fields[s][c][f], sent ? asSentAt(in->fields[s][c][f], revision) : ZANFieldV0{});
                }
            }
        }
    }
    // A reply that claims 255 sensors and configurations: only the table's part of the bytes present is read.
    Bytes payload = {255, 0, 255};
    payload.resize(1016, 0x11);
    auto p = reply(payload);
    auto out = std::make_unique<ZANSensorFieldTable>();
    ZANPayload_unpackSensorFieldTable(p.get(), out.get(), 25);
    // Configuration 2, field 3 is the twelfth record, at 3 + 11 x 6 = 69, well inside the reply.
    // Positions follow the announced 255 configurations and not the three the table can store, so
    // sensor 1 would start at 3 + 255 x 4 x 6 = 6123, past the 1016 bytes present.
    EXPECT_EQ(out->fields[0][2][3].workingMode, 0x11);
    EXPECT_EQ(out->fields[1][0][0].workingMode, 0); // sensor 1's records lie past the reply

    // The table has room for six sensors. Seven would take 3 + 7 x 2 x 4 x 15 = 843 bytes, less
    // than the 1016 of the reply above, so this case is about the count.
    in->sensorCount = 7;
    auto refused = request();
    ZANPayload_packSensorFieldTable(refused.get(), in.get(), 29);
    EXPECT_EQ(refused->length, ZAN_PACKET_LENGTH_UNSET);
}

// ---- Validation and alarms ----

TEST(ZANPayloadValidation, PackedValuesLayout)
{
    ZANValidationStatus status{};
    status.targets[0][0] = 0x12345;
    status.targets[0][1] = 0xABCDE;
    status.targets[0][2] = 0xFFFFFFFF; // only the low 20 bits travel
    status.targets[0][3] = 0x00001;
    auto p = request();
    ZANPayload_packValidationStatus(p.get(), &status, 0);
    // Mode 0 carries sensors 0 to 3 with four targets of 20 bits each: 16 x 20 = 320 bits, or 40
    // bytes.
    ASSERT_EQ(p->length, 40);
    // Two values share five bytes, lowest bits first. 0x12345 gives 45 23 and leaves its top digit
    // 1 for the low half of the third byte, whose high half takes the lowest digit E of 0xABCDE:
    // E1, then CD AB.
    EXPECT_EQ(Bytes(p->payload, p->payload + 10), (Bytes{0x45, 0x23, 0xE1, 0xCD, 0xAB, 0xFF, 0xFF, 0x1F, 0x00, 0x00}));
}

TEST(ZANPayloadValidation, ModesRoundTripAndLeaveOtherSensorsAlone)
{
    ZANValidationStatus in{};
    for (int s = 0; s < 6; ++s) {
        for (int i = 0; i < 4; ++i) {
            // The mask keeps the values within 20 bits; anything above would be lost on the way
            // and fail the comparison.
            in.targets[s][i] = (0x11111u * static_cast<u32>(s + 1) + 0x1000u * static_cast<u32>(i)) & 0xFFFFF;
        }
    }
    ZANPayload_setAlarmBit(in.alarmBitmap, 2, 5, true);
    for (int i = 0; i < 20; ++i) {
        in.statusBlock[i] = static_cast<u8>(i + 1);
    }
    struct Case {
        u8 mode;
        u16 length;
        int first;
        int end;
        bool blocks;
    };
    // first and end bound the sensors a mode carries, end exclusive; blocks says whether the
    // bitmap and status block go along. Each sensor takes 10 bytes and the blocks 4 + 20, so mode
    // 1 is 20 + 24 = 44 and mode 2 is 60 + 24 = 84.
    for (const Case &c : {Case{0, 40, 0, 4, false}, Case{1, 44, 4, 6, true}, Case{2, 84, 0, 6, true}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        auto p = request();
        ZANPayload_packValidationStatus(p.get(), &in, c.mode);
        ASSERT_EQ(p->length, c.length);
        ZANValidationStatus out;
        // The pattern reveals anything unpacking touches outside its mode: sensors not carried
        // must still read 0xCCCCCCCC, and mode 0 must leave the bitmap and status block as they
        // were.
        std::memset(&out, 0xCC, sizeof(out));
        ZANPayload_unpackGetValidationStatus(p.get(), &out, c.mode, 33);
        for (int s = 0; s < 6; ++s) {
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(out.targets[s][i], s >= c.first && s < c.end ? in.targets[s][i] : 0xCCCCCCCCu);
            }
        }
        // Bit 5 of bitmap byte 2 was set above, which is 1 << 5 = 0x20.
        EXPECT_EQ(out.alarmBitmap[2], c.blocks ? 0x20 : 0xCC);
        EXPECT_EQ(out.statusBlock[19], c.blocks ? 20 : 0xCC);
    }
    // Both fixed-packet modes fit 48 bytes; mode 2 does not.
    auto fixed = request(0);
    ZANPayload_packValidationStatus(fixed.get(), &in, 1);
    EXPECT_EQ(fixed->length, 44);
    auto refused = request(0);
    ZANPayload_packValidationStatus(refused.get(), &in, 2);
    EXPECT_EQ(refused->length, ZAN_PACKET_LENGTH_UNSET);
}

TEST(ZANPayloadValidation, OlderRevisionReadsDistanceAndAngle)
{
    Bytes payload;
    // Up to revision 32 a target takes three bytes, a big-endian distance and an angle byte,
    // instead of 20 bits. Eight targets and the blocks make 8 x 3 + 4 + 20 = 48 bytes.
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < 4; ++i) {
            payload.push_back(static_cast<u8>(s));
            payload.push_back(static_cast<u8>(i * 10));
            payload.push_back(static_cast<u8>(90 + i));
        }
    }
    payload.insert(payload.end(), {0x01, 0x02, 0x04, 0x08});
    for (int i = 0; i < 20; ++i) {
        payload.push_back(static_cast<u8>(0xF0 + i));
    }
    auto p = reply(payload);
    ZANValidationStatus out{};
    ZANPayload_unpackGetValidationStatus(p.get(), &out, 1, 32);
    // Mode 1 carries sensors 4 and 5, so the first group of the payload lands at index 4. The
    // angle is delivered as sent, 93, with its offset of 90 still in it.
    EXPECT_EQ(out.legacyTargets[4][3].distance, 30);
    EXPECT_EQ(out.legacyTargets[4][3].angle, 93);
    // Second group, second target: high byte 1 and low byte 10 give 0x010A. An entry of sensor 0,
    // checked last, stays zero because mode 1 does not carry it.
    EXPECT_EQ(out.legacyTargets[5][1].distance, 0x010A);
    EXPECT_EQ(out.alarmBitmap[3], 0x08);
    EXPECT_EQ(out.statusBlock[0], 0xF0);
    EXPECT_EQ(out.legacyTargets[0][0].distance, 0);
}

TEST(ZANPayloadValidation, AlarmInfoSizeFollowsTheRevision)
{
    ZANAlarmInfo in{};
    for (int s = 0; s < 6; ++s) {
        // These targets use the top byte as well, so they show that alarm info sends whole 32-bit
        // words and not the 20 bits of the validation status.
        in.targets[s] = 0x01000000u * static_cast<u32>(s) + 0x1234;
    }
    in.alarmBitmap[0] = 0x3F;
    in.dynamicConfigIndex = 2;
    auto p = request();
    ZANPayload_packAlarmInfo(p.get(), &in);
    // Six words of 4 bytes, the 4-byte bitmap and the index byte: 24 + 4 + 1 = 29. The pack
    // function takes no revision, which is why the older layout below is written by hand.
    ASSERT_EQ(p->length, 29);
    ZANAlarmInfo out{};
    ZANPayload_unpackAlarmInfo(p.get(), &out, 33);
    EXPECT_EQ(0, std::memcmp(out.targets, in.targets, sizeof(in.targets)));
    EXPECT_EQ(out.alarmBitmap[0], 0x3F);
    EXPECT_EQ(out.dynamicConfigIndex, 2);

    // Revision 32: 6 x (distance, angle + 90), bitmap, index: 23 bytes.
    Bytes older;
    for (int s = 0; s < 6; ++s) {
        older.insert(older.end(), {0x00, static_cast<u8>(100 + s), static_cast<u8>(90 + s)});
    }
    older.insert(older.end(), {0x01, 0x00, 0x00, 0x20, 0x01});
    auto olderReply = reply(older);
    ZANAlarmInfo legacy{};
    ZANPayload_unpackAlarmInfo(olderReply.get(), &legacy, 32);
    EXPECT_EQ(legacy.legacyTargets[5].distance, 105);
    EXPECT_EQ(legacy.legacyTargets[5].angle, 95);
    EXPECT_EQ(legacy.alarmBitmap[3], 0x20);
    EXPECT_EQ(legacy.dynamicConfigIndex, 1);
}

TEST(ZANPayloadValidation, AlarmBitsFollowMemoryOrder)
{
    u8 bitmap[4] = {};
    // The first number picks the byte and the second the bit, so (1, 3) sets 0x08 in byte 1. Valid
    // bytes are 0 to 3 and valid bits 0 to 5; the two calls after the next one step just past each
    // limit.
    ZANPayload_setAlarmBit(bitmap, 1, 3, true);
    ZANPayload_setAlarmBit(bitmap, 3, 0, true);
    ZANPayload_setAlarmBit(bitmap, 4, 0, true); // ignored
    ZANPayload_setAlarmBit(bitmap, 0, 6, true); // ignored
    EXPECT_EQ(Bytes(bitmap, bitmap + 4), (Bytes{0x00, 0x08, 0x00, 0x01}));
    u32 word = 0;
    // Copying the memory, rather than shifting bytes together, gives the word the form
    // testAlarmBit expects: its bytes in memory order are the bitmap.
    std::memcpy(&word, bitmap, 4);
    EXPECT_TRUE(ZANPayload_testAlarmBit(word, 1, 3));
    EXPECT_TRUE(ZANPayload_testAlarmBit(word, 3, 0));
    EXPECT_FALSE(ZANPayload_testAlarmBit(word, 1, 2));
    // With all bits set, a false answer can come from the range check alone.
    EXPECT_FALSE(ZANPayload_testAlarmBit(0xFFFFFFFFu, 4, 0));
    EXPECT_FALSE(ZANPayload_testAlarmBit(0xFFFFFFFFu, 0, 6));
    ZANPayload_setAlarmBit(bitmap, 1, 3, false);
    EXPECT_EQ(bitmap[1], 0);
}

// ---- Status, timing, discovery ----

TEST(ZANPayloadStatusRecords, StatusMutingAndDiscoveryRoundTrip)
{
    {
        ZANStatusInfo in{};
        for (int i = 0; i < 20; ++i) {
            in.statusBlock[i] = static_cast<u8>(0x40 + i);
        }
        for (int i = 0; i < 7; ++i) {
            in.values[i] = static_cast<u16>(0x1001 * (i + 1));
        }
        in.word = 0x80000025;
        in.lastByte = 0x99;
        auto p = request(0);
        ZANPayload_packStatus(p.get(), &in);
        // 20 status bytes, seven 16-bit values, a 32-bit word and the last byte: 20 + 14 + 4 + 1 =
        // 39. The values therefore start at 20 and the word at 34, both with the high byte first.
        ASSERT_EQ(p->length, 39);
        EXPECT_EQ(p->payload[20], 0x10);
        EXPECT_EQ(p->payload[21], 0x01);
        EXPECT_EQ(p->payload[34], 0x80);
        ZANStatusInfo out{};
        ZANPayload_unpackGetStatus(p.get(), &out);
        EXPECT_EQ(0, std::memcmp(out.statusBlock, in.statusBlock, 20));
        EXPECT_EQ(0, std::memcmp(out.values, in.values, sizeof(in.values)));
        EXPECT_EQ(out.word, in.word);
        EXPECT_EQ(out.lastByte, in.lastByte);
    }
    {
        ZANMutingTime in{};
        for (u32 i = 0; i < 4; ++i) {
            in.inputs[i] = {1000 * i + 1, 2000 * i + 2, 3000 * i + 3};
        }
        auto p = request(0);
        ZANPayload_packMutingTime(p.get(), &in);
        // Four inputs with three 32-bit times each fill the 48 bytes of a fixed packet exactly, so
        // this record has no room to grow.
        ASSERT_EQ(p->length, 48);
        EXPECT_EQ(p->payload[47], 0x2B); // phase of input 4: 9003 = 0x232B
        ZANMutingTime out{};
        ZANPayload_unpackGetMutingTime(p.get(), &out);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(out.inputs[i].timeLow, in.inputs[i].timeLow);
            EXPECT_EQ(out.inputs[i].timePeriod, in.inputs[i].timePeriod);
            EXPECT_EQ(out.inputs[i].phase, in.inputs[i].phase);
        }
    }
    {
        ZANDiscoveryInfo in{};
        for (u32 s = 0; s < 6; ++s) {
            in.sensors[s] = {0xA0000000u + s, static_cast<u8>(s + 1), static_cast<u8>(0x70 + s)};
        }
        auto p = request(0);
        // These marks stand in the bytes the pack function must step over; without them an
        // unwanted write of zeros could pass unnoticed.
        p->payload[0] = 0xE1;
        p->payload[2] = 0xE3;
        ZANPayload_packDiscoverySerialNumber(p.get(), &in);
        ASSERT_EQ(p->length, 39);
        EXPECT_EQ(p->payload[0], 0xE1); // bytes 0..2 are left as they are
        EXPECT_EQ(p->payload[2], 0xE3);
        EXPECT_EQ(p->payload[3], 0xA0);
        // The record is stored by column and not by sensor: six serials at 3 to 26, six node
        // numbers at 27 to 32 and six extra bytes at 33 to 38. Byte 27 is thus the first node
        // number and byte 38 the last extra byte.
        EXPECT_EQ(p->payload[27], 1);
        EXPECT_EQ(p->payload[38], 0x75);
        ZANDiscoveryInfo out{};
        ZANPayload_unpackGetDiscoverySerialNumber(p.get(), &out);
        for (int s = 0; s < 6; ++s) {
            EXPECT_EQ(out.sensors[s].serial, in.sensors[s].serial);
            EXPECT_EQ(out.sensors[s].nodeId, in.sensors[s].nodeId);
            EXPECT_EQ(out.sensors[s].extra, in.sensors[s].extra);
        }
    }
}

TEST(ZANPayloadStatusRecords, ByteHelpersReportWhatTheyHandled)
{
    u8 block[20];
    for (int i = 0; i < 20; ++i) {
        block[i] = static_cast<u8>(i * 3);
    }
    u8 out[20] = {};
    // Each helper returns the number of bytes it handled, so a caller can advance its position by
    // the result. A null pointer on either side gives 0, as the last three checks show.
    EXPECT_EQ(ZANPayload_putStatusBlock(out, block), 20u);
    u8 back[20] = {};
    EXPECT_EQ(ZANPayload_getStatusBlock(out, back), 20u);
    EXPECT_EQ(0, std::memcmp(back, block, 20));
    const u8 word[4] = {1, 2, 3, 4};
    EXPECT_EQ(ZANPayload_putWord(out, word), 4u);
    u8 wordBack[4] = {};
    EXPECT_EQ(ZANPayload_getWord(out, wordBack), 4u);
    EXPECT_EQ(Bytes(wordBack, wordBack + 4), (Bytes{1, 2, 3, 4}));
    const u16 values[7] = {1, 0x0203, 4, 5, 6, 7, 0xFFFF};
    EXPECT_EQ(ZANPayload_putU16Array7(out, values), 14u);
    // The second value, 0x0203, begins at byte 2 with its high byte.
    EXPECT_EQ(out[2], 0x02);
    u16 valuesBack[7] = {};
    EXPECT_EQ(ZANPayload_getU16Array7(out, valuesBack), 14u);
    EXPECT_EQ(0, std::memcmp(valuesBack, values, sizeof(values)));
    EXPECT_EQ(ZANPayload_putStatusBlock(nullptr, block), 0u);
    EXPECT_EQ(ZANPayload_getWord(out, nullptr), 0u);
    EXPECT_EQ(ZANPayload_putU16Array7(out, nullptr), 0u);
}

// ---- Per-sensor revision records ----

TEST(ZANPayloadInfoRev, RequestForTwoSensorsIs46Bytes)
{
    ZANSensorInfoRev info{};
    // Sensor numbers count from 1 and last is included, unlike the field ranges above; sensor 2 is
    // therefore sensors[1].
    info.first = 1;
    info.last = 2;
    info.sensors[1].fwBuild = 0x5B;
    info.sensors[1].hwid = 0x0A0B0C0D;
    auto p = request(0);
    ZANPayload_packGetInfoRevS(p.get(), &info);
    ASSERT_EQ(p->length, 46);
    EXPECT_EQ(p->payload[0], 1);
    EXPECT_EQ(p->payload[1], 2);
    // The records start behind the two range bytes, 23 bytes apart, so the second begins at 25.
    // Its hwid follows at 25 + 16 = 41 and its fwBuild at 25 + 20 = 45, which is the last byte
    // counted in the length of 46.
    EXPECT_EQ(p->payload[45], 0x5B);
    EXPECT_EQ(p->payload[41], 0x0A);
}

TEST(ZANPayloadInfoRev, RoundTripAndHostileRanges)
{
    ZANSensorInfoRev in{};
    in.first = 2;
    in.last = 6;
    for (u32 s = 0; s < 6; ++s) {
        in.sensors[s] = {static_cast<u8>(s + 1), 0x100u + s, 0x200u + s, 0x300u + s, 0x400u + s, 0x500u + s};
    }
    auto p = request();
    ZANPayload_packGetInfoRevS(p.get(), &in);
    ASSERT_EQ(p->length, 5 * 23);
    ZANSensorInfoRev out{};
    // The result is the position behind the last record read: the two range bytes plus five steps
    // of 23. It is 117, two more than the packet length of 115, which stops right after the last
    // fwBuild.
    EXPECT_EQ(ZANPayload_unpackGetInfoRevS(p.get(), &out), 2u + 5 * 23);
    EXPECT_EQ(out.first, 2);
    EXPECT_EQ(out.last, 6);
    EXPECT_EQ(out.sensors[0].hwVersion, 0u); // sensor 1 not in the range
    for (u32 s = 1; s < 6; ++s) {
        EXPECT_EQ(out.sensors[s].fwBuild, in.sensors[s].fwBuild);
        EXPECT_EQ(out.sensors[s].hwVersion, in.sensors[s].hwVersion);
        EXPECT_EQ(out.sensors[s].fwVersion, in.sensors[s].fwVersion);
        EXPECT_EQ(out.sensors[s].serialNumber, in.sensors[s].serialNumber);
        EXPECT_EQ(out.sensors[s].extcap, in.sensors[s].extcap);
        EXPECT_EQ(out.sensors[s].hwid, in.sensors[s].hwid);
    }

    struct Case {
        const char *name;
        u8 first;
        u8 last;
        u32 payloadLength;
        u32 expectedEnd;
    };
    // A range starting at 0 or past the sensors yields no records, leaving the end at 2. A last of
    // 250 is cut to sensor 6, so sensors 5 and 6 are read. The final row gives the second record
    // 20 bytes, one short of its fwBuild, so reading stops after the first.
    const Case cases[] = {
        {"range from 0", 0, 3, 1016, 2},
        {"last beyond the sensors", 5, 250, 1016, 2 + 2 * 23},
        {"first beyond the sensors", 200, 255, 1016, 2},
        {"reply cut inside the second record", 1, 6, 2 + 23 + 20, 2 + 23},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes payload(c.payloadLength, 0x42);
        payload[0] = c.first;
        payload[1] = c.last;
        auto hostile = reply(payload);
        ZANSensorInfoRev record{};
        EXPECT_EQ(ZANPayload_unpackGetInfoRevS(hostile.get(), &record), c.expectedEnd);
    }

    ZANSensorInfoRev tooMany{};
    tooMany.first = 1;
    // Packing is stricter than unpacking here: a range reaching past sensor 6 is refused as a
    // whole instead of being shortened.
    tooMany.last = 7;
    auto refused = request();
    ZANPayload_packGetInfoRevS(refused.get(), &tooMany);
    EXPECT_EQ(refused->length, ZAN_PACKET_LENGTH_UNSET);
}

} // namespace
