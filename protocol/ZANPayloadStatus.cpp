/*
 * Converts field geometry, validation, status, alarm, muting, discovery and sensor revision data
 * between structs and payload bytes. A pack works out the size, checks it against the packet's
 * room, writes the bytes and sets the length last, so a refused call leaves the packet untouched.
 * An unpack reads through a Reader, which gives 0 past the reply's end. Numbers travel high byte
 * first, except the packed 20-bit targets, which are little-endian. The payloads carry neither the
 * parameter revision nor the validation mode, so the caller must pass the values that the other
 * side used. No state is kept between calls.
 */
#include "ZANPayloadStatus.h"

#include "ZANParameterRevisions.h"
#include "ZANPayloadInternal.h"

#include <algorithm>
#include <cstring>

using ZANPayloadDetail::fits;
using ZANPayloadDetail::Reader;

namespace {

// 4 * 20 bits are 80 bits, so a sensor's targets fill ten bytes as two five-byte pairs.
constexpr u32 kPackedTargetSize = 10; // four 20-bit values
// Five 32-bit words and the build byte: 5 * 4 + 1 = 21, two less than the distance from one record
// to the next.
constexpr u32 kInfoRevUsed = 21;      // bytes of a revision record that carry data

// Picks the sub-record size that drives both the offsets and the choice of members. Each larger
// layout keeps the smaller one as its prefix, so old members never move.
u32 fieldSize(u32 paramRev)
{
    if (paramRev < kFieldGainAndStaticRevision) {
        return 6;
    }
    return paramRev < kFieldCorridorsRevision ? 9 : 15;
}

// The cast keeps the two's complement bits: -45 goes out as 0xFFD3, and the cast back in readField
// restores -45.
void writeI16(std::int16_t value, u8 *out)
{
    ZANUtils_writeU16BE(static_cast<u16>(value), out);
}

// Writes exactly `size` bytes, which must be 6, 9 or 15 as fieldSize returns them; the caller has
// already checked the room.
void writeField(const ZANFieldV0 &field, u32 size, u8 *out)
{
    out[0] = field.workingMode;
    out[1] = field.fovWidth;
    ZANUtils_writeU16BE(field.restartTimeout, out + 2);
    ZANUtils_writeU16BE(field.distance, out + 4);
    // The size stands in for the revision here: 9 adds bytes 6 to 8, and 15 adds bytes 9 to 14 on
    // top of them.
    if (size >= 9) {
        out[6] = field.staticObjDetEnable;
        ZANUtils_writeU16BE(field.RCSGain, out + 7);
    }
    if (size >= 15) {
        writeI16(field.leftCorridor, out + 9);
        writeI16(field.rightCorridor, out + 11);
        writeI16(field.fovRightNegated, out + 13);
    }
}

// Reads one sub-record; what the revision does not send gets its default.
ZANFieldV0 readField(const Reader &reply, u32 offset, u32 size)
{
    ZANFieldV0 field{};
    field.workingMode = reply.byte(offset);
    field.fovWidth = reply.byte(offset + 1);
    field.restartTimeout = reply.u16be(offset + 2);
    field.distance = reply.u16be(offset + 4);
    // Defaults go in first, and the longer layouts overwrite them below. The two corridors and
    // staticObjDetEnable stay 0 from the initializer when they are not sent.
    field.RCSGain = ZAN_PAYLOAD_RCS_GAIN_DEFAULT;
    // The division drops the remainder before the sign is applied: a width of 91 gives 45, then
    // -45.
    field.fovRightNegated = static_cast<std::int16_t>(-(field.fovWidth / 2));
    if (size >= 9) {
        field.staticObjDetEnable = reply.byte(offset + 6);
        field.RCSGain = reply.u16be(offset + 7);
    }
    if (size >= 15) {
        field.leftCorridor = static_cast<std::int16_t>(reply.u16be(offset + 9));
        field.rightCorridor = static_cast<std::int16_t>(reply.u16be(offset + 11));
        field.fovRightNegated = static_cast<std::int16_t>(reply.u16be(offset + 13));
    }
    return field;
}

// Two 20-bit values in five bytes, little-endian: a in bytes 0, 1 and the low half of 2; b in the high half of 2
// and bytes 3, 4.
void packTargetPair(u32 a, u32 b, u8 *out)
{
    // The masks keep bits above the 20th out of the neighbouring value. Example: a = 0x12345 and b
    // = 0x6789A give the bytes 45 23 A1 89 67, where A1 holds the low digit of b and the top digit
    // of a.
    a &= 0xFFFFFu;
    b &= 0xFFFFFu;
    out[0] = static_cast<u8>(a);
    out[1] = static_cast<u8>(a >> 8);
    out[2] = static_cast<u8>(((a >> 16) & 0x0Fu) | ((b & 0x0Fu) << 4));
    out[3] = static_cast<u8>(b >> 4);
    out[4] = static_cast<u8>(b >> 12);
}

// Inverse of packTargetPair: 45 23 A1 89 67 gives a = 0x12345 and b = 0x6789A. Neither result can
// exceed 20 bits.
void unpackTargetPair(const Reader &reply, u32 offset, u32 *a, u32 *b)
{
    const u32 b0 = reply.byte(offset);
    const u32 b1 = reply.byte(offset + 1);
    const u32 b2 = reply.byte(offset + 2);
    const u32 b3 = reply.byte(offset + 3);
    const u32 b4 = reply.byte(offset + 4);
    *a = b0 | (b1 << 8) | ((b2 & 0x0Fu) << 16);
    *b = (b2 >> 4) | (b3 << 4) | (b4 << 12);
}

// Sensors first to end - 1, counted from 0, that one validation reply carries.
struct SensorSpan {
    u32 first;
    u32 end;
    bool blocks; // the bitmap and the status block follow the sensors
};

// Shared by the validation pack and unpack so that both agree on the layout. With packed targets,
// mode 0 takes 4 * 10 = 40 bytes, mode 1 takes 2 * 10 + 24 = 44, and any other mode 6 * 10 + 24 =
// 84.
SensorSpan validationSpan(u8 mode)
{
    if (mode == 0) {
        return {0, 4, false};
    }
    if (mode == 1) {
        return {4, 6, true};
    }
    return {0, 6, true};
}

// Number of records in the inclusive range: first 3 and last 5 give 3. A first of 0 counts as
// empty because sensor numbers start at 1 and the callers index with first - 1.
u32 infoRevCount(const ZANSensorInfoRev &info)
{
    if (info.first == 0 || info.last < info.first) {
        return 0;
    }
    return static_cast<u32>(info.last - info.first) + 1u;
}

} // namespace

// ---- Field geometry ----

void ZANPayload_packSensorFieldV0(ZANPacket *packet, const ZANSensorFieldV0 *record, u32 paramRev)
{
    if (packet == nullptr || record == nullptr) {
        return;
    }
    const u32 sub = fieldSize(paramRev);
    // An empty or reversed range counts as 0 and gives a four-byte payload; a plain subtraction
    // would wrap to a huge count.
    const u32 count =
        record->endField > record->firstField ? static_cast<u32>(record->endField - record->firstField) : 0u;
    // Fields 0 to 3 at revision 29 take 4 + 4 * 15 = 64 bytes.
    const u32 size = 4u + count * sub;
    if (!fits(packet, size)) {
        return;
    }
    u8 *out = packet->payload;
    out[0] = record->sensor;
    out[1] = record->configuration;
    out[2] = record->firstField;
    out[3] = record->endField;
    u32 offset = 4;
    for (u32 f = record->firstField; f < record->endField; ++f) {
        if (f < ZAN_PAYLOAD_FIELDS) {
            writeField(record->fields[f], sub, out + offset);
        } else {
            // endField may lie beyond the four fields of the struct. Those sub-records go out as
            // zeros, so the payload still matches the range in its header without reading past the
            // array.
            std::memset(out + offset, 0, sub);
        }
        offset += sub;
    }
    packet->length = static_cast<u16>(size);
}

void ZANPayload_unpackSensorFieldV0(const ZANPacket *packet, ZANSensorFieldV0 *record, u32 paramRev)
{
    if (packet == nullptr || record == nullptr) {
        return;
    }
    const Reader reply(packet);
    const u32 sub = fieldSize(paramRev);
    record->sensor = reply.byte(0);
    record->configuration = reply.byte(1);
    record->firstField = reply.byte(2);
    record->endField = reply.byte(3);
    for (u32 f = 0; f < ZAN_PAYLOAD_FIELDS; ++f) {
        // Fields outside the received range are cleared completely, so their RCSGain is 0 and not
        // the default that readField supplies.
        if (f < record->firstField || f >= record->endField) {
            record->fields[f] = ZANFieldV0{};
        } else {
            // Sub-records start at firstField, not at field 0: with firstField 1 and 9-byte
            // sub-records, field 2 lies at 4 + 1 * 9 = 13.
            record->fields[f] = readField(reply, 4u + (f - record->firstField) * sub, sub);
        }
    }
}

void ZANPayload_packSensorFieldTable(ZANPacket *packet, const ZANSensorFieldTable *table, u32 paramRev)
{
    // These limits keep the loops below inside table->fields. firstConfiguration needs no check of
    // its own, since a value at or above endConfiguration gives an empty range.
    if (packet == nullptr || table == nullptr || table->sensorCount > ZAN_PAYLOAD_SENSORS ||
        table->endConfiguration > ZAN_PAYLOAD_TABLE_CONFIGURATIONS) {
        return;
    }
    const u32 sub = fieldSize(paramRev);
    const u32 configurations = table->endConfiguration > table->firstConfiguration
                                   ? static_cast<u32>(table->endConfiguration - table->firstConfiguration)
                                   : 0u;
    // The full table at revision 29 takes 3 + 6 * 3 * 4 * 15 = 1083 bytes. An empty configuration
    // range leaves only the three header bytes.
    const u32 size = 3u + table->sensorCount * configurations * ZAN_PAYLOAD_FIELDS * sub;
    if (!fits(packet, size)) {
        return;
    }
    u8 *out = packet->payload;
    out[0] = table->sensorCount;
    out[1] = table->firstConfiguration;
    out[2] = table->endConfiguration;
    u32 offset = 3;
    // Sensor, then configuration, then field: the unpack walks the same nesting, so the order must
    // change in both or in neither.
    for (u32 s = 0; s < table->sensorCount; ++s) {
        for (u32 c = table->firstConfiguration; c < table->endConfiguration; ++c) {
            for (u32 f = 0; f < ZAN_PAYLOAD_FIELDS; ++f) {
                writeField(table->fields[s][c][f], sub, out + offset);
                offset += sub;
            }
        }
    }
    packet->length = static_cast<u16>(size);
}

void ZANPayload_unpackSensorFieldTable(const ZANPacket *packet, ZANSensorFieldTable *table, u32 paramRev)
{
    if (packet == nullptr || table == nullptr) {
        return;
    }
    const Reader reply(packet);
    const u32 sub = fieldSize(paramRev);
    table->sensorCount = reply.byte(0);
    table->firstConfiguration = reply.byte(1);
    table->endConfiguration = reply.byte(2);
    // Cleared before any reading because the loop below may return early; entries it does not
    // reach then hold zeros and not values from an earlier reply.
    for (auto &sensor : table->fields) {
        for (auto &configuration : sensor) {
            for (auto &field : configuration) {
                field = ZANFieldV0{};
            }
        }
    }
    // Sub-records follow sensor by sensor; those outside the table are skipped, and reading stops where the
    // reply ends.
    u32 offset = 3;
    for (u32 s = 0; s < table->sensorCount; ++s) {
        for (u32 c = table->firstConfiguration; c < table->endConfiguration; ++c) {
            for (u32 f = 0; f < ZAN_PAYLOAD_FIELDS; ++f) {
                // A sub-record that is cut short is dropped whole. This also ends the loops early
                // when the received counts promise more than the reply holds.
                if (reply.available(offset) < sub) {
                    return;
                }
                // The header counts are kept as received and may exceed the array, so each index
                // is checked before storing. The offset advances even for a skipped entry, which
                // keeps the later ones aligned.
                if (s < ZAN_PAYLOAD_SENSORS && c < ZAN_PAYLOAD_TABLE_CONFIGURATIONS) {
                    table->fields[s][c][f] = readField(reply, offset, sub);
                }
                offset += sub;
            }
        }
    }
}

// ---- Validation ----

void ZANPayload_packGetValidationStatus(ZANPacket *packet, u8 mode)
{
    if (packet == nullptr || !fits(packet, 1)) {
        return;
    }
    packet->payload[0] = mode;
    packet->length = 1;
}

// `mode` must be the one sent in the request, as it alone tells which sensors the reply holds and
// where the bitmap starts.
void ZANPayload_unpackGetValidationStatus(const ZANPacket *packet, ZANValidationStatus *status, u8 mode, u32 paramRev)
{
    if (packet == nullptr || status == nullptr) {
        return;
    }
    const Reader reply(packet);
    const SensorSpan span = validationSpan(mode);
    // Selects which of the two target arrays is filled; the other keeps its old content, so
    // callers must choose by the same revision.
    const bool packed = paramRev >= kPackedTargetsRevision;
    u32 offset = 0;
    for (u32 s = span.first; s < span.end; ++s) {
        if (packed) {
            unpackTargetPair(reply, offset, &status->targets[s][0], &status->targets[s][1]);
            unpackTargetPair(reply, offset + 5, &status->targets[s][2], &status->targets[s][3]);
            offset += kPackedTargetSize;
        } else {
            // Four targets of three bytes make 12 bytes per sensor, against 10 in the packed form,
            // so the bitmap's offset depends on the revision too.
            for (ZANLegacyTarget &target : status->legacyTargets[s]) {
                target.distance = reply.u16be(offset);
                target.angle = reply.byte(offset + 2);
                offset += 3;
            }
        }
    }
    if (span.blocks) {
        reply.bytes(offset, status->alarmBitmap, 4);
        reply.bytes(offset + 4, status->statusBlock, ZAN_PAYLOAD_STATUS_BLOCK_SIZE);
    }
}

// Writes only the packed target form, so its payload is read back with a revision of at least
// kPackedTargetsRevision.
void ZANPayload_packValidationStatus(ZANPacket *packet, const ZANValidationStatus *status, u8 mode)
{
    if (packet == nullptr || status == nullptr) {
        return;
    }
    const SensorSpan span = validationSpan(mode);
    const u32 size =
        (span.end - span.first) * kPackedTargetSize + (span.blocks ? 4u + ZAN_PAYLOAD_STATUS_BLOCK_SIZE : 0u);
    if (!fits(packet, size)) {
        return;
    }
    u8 *out = packet->payload;
    u32 offset = 0;
    for (u32 s = span.first; s < span.end; ++s) {
        packTargetPair(status->targets[s][0], status->targets[s][1], out + offset);
        packTargetPair(status->targets[s][2], status->targets[s][3], out + offset + 5);
        offset += kPackedTargetSize;
    }
    if (span.blocks) {
        // The bitmap and the status block are copied as raw bytes. Both sources are arrays inside
        // the struct, so the helpers return their full 4 and 20, and the final offset equals
        // `size`.
        offset += ZANPayload_putWord(out + offset, status->alarmBitmap);
        offset += ZANPayload_putStatusBlock(out + offset, status->statusBlock);
    }
    packet->length = static_cast<u16>(offset);
}

// ---- Status ----

void ZANPayload_unpackGetStatus(const ZANPacket *packet, ZANStatusInfo *status)
{
    if (packet == nullptr || status == nullptr) {
        return;
    }
    const Reader reply(packet);
    reply.bytes(0, status->statusBlock, ZAN_PAYLOAD_STATUS_BLOCK_SIZE);
    for (u32 i = 0; i < 7; ++i) {
        // Seven 16-bit values follow the 20-byte block at offsets 20 to 33, which puts the word at
        // 34 and the last byte at 38.
        status->values[i] = reply.u16be(20 + 2 * i);
    }
    status->word = reply.u32be(34);
    status->lastByte = reply.byte(38);
}

void ZANPayload_packStatus(ZANPacket *packet, const ZANStatusInfo *status)
{
    if (packet == nullptr || status == nullptr || !fits(packet, ZAN_PAYLOAD_STATUS_SIZE)) {
        return;
    }
    u8 *out = packet->payload;
    // The offset grows by 20 and then 14, so the word lands at 34 and the last byte at 38, giving
    // the 39 bytes that unpackGetStatus expects.
    u32 offset = ZANPayload_putStatusBlock(out, status->statusBlock);
    offset += ZANPayload_putU16Array7(out + offset, status->values);
    ZANUtils_writeU32BE(status->word, out + offset);
    out[offset + 4] = status->lastByte;
    packet->length = ZAN_PAYLOAD_STATUS_SIZE;
}

// ---- Alarm information ----

void ZANPayload_unpackAlarmInfo(const ZANPacket *packet, ZANAlarmInfo *alarm, u32 paramRev)
{
    if (packet == nullptr || alarm == nullptr) {
        return;
    }
    const Reader reply(packet);
    u32 offset = 0;
    for (u32 s = 0; s < ZAN_PAYLOAD_SENSORS; ++s) {
        // The target's width moves everything after it: the bitmap starts at 6 * 4 = 24 in the
        // newer form and at 6 * 3 = 18 in the older one.
        if (paramRev >= kPackedTargetsRevision) {
            alarm->targets[s] = reply.u32be(offset);
            offset += 4;
        } else {
            alarm->legacyTargets[s].distance = reply.u16be(offset);
            alarm->legacyTargets[s].angle = reply.byte(offset + 2);
            offset += 3;
        }
    }
    reply.bytes(offset, alarm->alarmBitmap, 4);
    alarm->dynamicConfigIndex = reply.byte(offset + 4);
}

// Writes the 29-byte form with 32-bit targets, so reading it back needs a revision of at least
// kPackedTargetsRevision.
void ZANPayload_packAlarmInfo(ZANPacket *packet, const ZANAlarmInfo *alarm)
{
    constexpr u32 kSize = 4 * ZAN_PAYLOAD_SENSORS + 4 + 1;
    if (packet == nullptr || alarm == nullptr || !fits(packet, kSize)) {
        return;
    }
    u8 *out = packet->payload;
    for (u32 s = 0; s < ZAN_PAYLOAD_SENSORS; ++s) {
        ZANUtils_writeU32BE(alarm->targets[s], out + 4 * s);
    }
    ZANPayload_putWord(out + 24, alarm->alarmBitmap);
    out[28] = alarm->dynamicConfigIndex;
    packet->length = kSize;
}

// ---- Muting time ----

void ZANPayload_unpackGetMutingTime(const ZANPacket *packet, ZANMutingTime *muting)
{
    if (packet == nullptr || muting == nullptr) {
        return;
    }
    const Reader reply(packet);
    for (u32 i = 0; i < 4; ++i) {
        // Each input takes 12 bytes, three 32-bit words; input 2 starts at 24.
        muting->inputs[i].timeLow = reply.u32be(12 * i);
        muting->inputs[i].timePeriod = reply.u32be(12 * i + 4);
        muting->inputs[i].phase = reply.u32be(12 * i + 8);
    }
}

void ZANPayload_packMutingTime(ZANPacket *packet, const ZANMutingTime *muting)
{
    if (packet == nullptr || muting == nullptr || !fits(packet, ZAN_PAYLOAD_MUTING_SIZE)) {
        return;
    }
    for (u32 i = 0; i < 4; ++i) {
        ZANUtils_writeU32BE(muting->inputs[i].timeLow, packet->payload + 12 * i);
        ZANUtils_writeU32BE(muting->inputs[i].timePeriod, packet->payload + 12 * i + 4);
        ZANUtils_writeU32BE(muting->inputs[i].phase, packet->payload + 12 * i + 8);
    }
    packet->length = ZAN_PAYLOAD_MUTING_SIZE;
}

// ---- Discovery ----

void ZANPayload_unpackGetDiscoverySerialNumber(const ZANPacket *packet, ZANDiscoveryInfo *info)
{
    if (packet == nullptr || info == nullptr) {
        return;
    }
    const Reader reply(packet);
    // The reply is grouped by member, not by sensor: six serials at 3 to 26, six node ids at 27 to
    // 32, six extra bytes at 33 to 38. Sensor 1 is thus read from offsets 7, 28 and 34.
    for (u32 s = 0; s < ZAN_PAYLOAD_SENSORS; ++s) {
        info->sensors[s].serial = reply.u32be(3 + 4 * s);
        info->sensors[s].nodeId = reply.byte(27 + s);
        info->sensors[s].extra = reply.byte(33 + s);
    }
}

void ZANPayload_packDiscoverySerialNumber(ZANPacket *packet, const ZANDiscoveryInfo *info)
{
    if (packet == nullptr || info == nullptr || !fits(packet, ZAN_PAYLOAD_DISCOVERY_SIZE)) {
        return;
    }
    for (u32 s = 0; s < ZAN_PAYLOAD_SENSORS; ++s) {
        ZANUtils_writeU32BE(info->sensors[s].serial, packet->payload + 3 + 4 * s);
        packet->payload[27 + s] = info->sensors[s].nodeId;
        packet->payload[33 + s] = info->sensors[s].extra;
    }
    packet->length = ZAN_PAYLOAD_DISCOVERY_SIZE;
}

// ---- Per-sensor revision records ----

void ZANPayload_packGetInfoRevS(ZANPacket *packet, const ZANSensorInfoRev *info)
{
    if (packet == nullptr || info == nullptr) {
        return;
    }
    const u32 count = infoRevCount(*info);
    // Checking last is enough, since a nonzero count means 1 <= first <= last. It keeps the index
    // first - 1 + k inside the six sensors.
    if (count > 0 && info->last > ZAN_PAYLOAD_SENSORS) {
        return;
    }
    // The length counts 23 bytes per record: the two range bytes, full steps and the used part of the last one.
    const u32 size = count > 0 ? ZAN_PAYLOAD_INFO_REV_RECORD * count : 2u;
    if (!fits(packet, size)) {
        return;
    }
    u8 *out = packet->payload;
    out[0] = info->first;
    out[1] = info->last;
    for (u32 k = 0; k < count; ++k) {
        // The array index follows the sensor number while the payload is filled from its start:
        // with first 3, record 0 comes from sensors[2].
        const ZANSensorRevision &sensor = info->sensors[info->first - 1u + k];
        u8 *record = out + 2 + ZAN_PAYLOAD_INFO_REV_RECORD * k;
        ZANUtils_writeU32BE(sensor.hwVersion, record);
        ZANUtils_writeU32BE(sensor.fwVersion, record + 4);
        ZANUtils_writeU32BE(sensor.serialNumber, record + 8);
        ZANUtils_writeU32BE(sensor.extcap, record + 12);
        ZANUtils_writeU32BE(sensor.hwid, record + 16);
        record[20] = sensor.fwBuild;
    }
    packet->length = static_cast<u16>(size);
}

u32 ZANPayload_unpackGetInfoRevS(const ZANPacket *packet, ZANSensorInfoRev *info)
{
    if (packet == nullptr || info == nullptr) {
        return 0;
    }
    const Reader reply(packet);
    info->first = reply.byte(0);
    info->last = reply.byte(1);
    // Only the sensors that the record holds, and only records the reply holds whole.
    const u32 held =
        info->first >= 1 && info->first <= ZAN_PAYLOAD_SENSORS ? ZAN_PAYLOAD_SENSORS + 1u - info->first : 0u;
    // Limits the received range to the array: first 5 and last 9 claim five records, but only
    // sensors 5 and 6 have a slot, so two are read. The range bytes in `info` stay as received.
    const u32 count = std::min(infoRevCount(*info), held);
    u32 offset = 2;
    for (u32 k = 0; k < count; ++k) {
        // Tests for the 21 used bytes and not the full 23, because the last record of a payload
        // ends after its build byte. Two records make a length of 46, with the second at 25 to 45.
        // Sensors not reached keep their old values.
        if (reply.available(offset) < kInfoRevUsed) {
            break;
        }
        ZANSensorRevision &sensor = info->sensors[info->first - 1u + k];
        sensor.hwVersion = reply.u32be(offset);
        sensor.fwVersion = reply.u32be(offset + 4);
        sensor.serialNumber = reply.u32be(offset + 8);
        sensor.extcap = reply.u32be(offset + 12);
        sensor.hwid = reply.u32be(offset + 16);
        sensor.fwBuild = reply.byte(offset + 20);
        offset += ZAN_PAYLOAD_INFO_REV_RECORD;
    }
    // Counts full 23-byte steps, so it can pass the reply's length by two: after two records it is
    // 48 for a 46-byte reply.
    return offset;
}

// ---- Helpers ----

u32 ZANPayload_putStatusBlock(u8 *out, const u8 *block20)
{
    if (out == nullptr || block20 == nullptr) {
        return 0;
    }
    std::memcpy(out, block20, ZAN_PAYLOAD_STATUS_BLOCK_SIZE);
    return ZAN_PAYLOAD_STATUS_BLOCK_SIZE;
}

// No length is known here: the caller must make sure that 20 bytes can be read from `in` and
// written to `block20`.
u32 ZANPayload_getStatusBlock(const u8 *in, u8 *block20)
{
    if (in == nullptr || block20 == nullptr) {
        return 0;
    }
    std::memcpy(block20, in, ZAN_PAYLOAD_STATUS_BLOCK_SIZE);
    return ZAN_PAYLOAD_STATUS_BLOCK_SIZE;
}

// Copies the four bytes in memory order without turning them into a number, so the alarm bitmap
// keeps byte i for field i on any host.
u32 ZANPayload_putWord(u8 *out, const u8 *word4)
{
    if (out == nullptr || word4 == nullptr) {
        return 0;
    }
    std::memcpy(out, word4, 4);
    return 4;
}

u32 ZANPayload_getWord(const u8 *in, u8 *word4)
{
    if (in == nullptr || word4 == nullptr) {
        return 0;
    }
    std::memcpy(word4, in, 4);
    return 4;
}

// Unlike the raw copies above, this converts each value to high byte first; 0x0102 goes out as 01
// 02.
u32 ZANPayload_putU16Array7(u8 *out, const u16 *values7)
{
    if (out == nullptr || values7 == nullptr) {
        return 0;
    }
    for (u32 i = 0; i < 7; ++i) {
        ZANUtils_writeU16BE(values7[i], out + 2 * i);
    }
    return 14;
}

u32 ZANPayload_getU16Array7(const u8 *in, u16 *values7)
{
    if (in == nullptr || values7 == nullptr) {
        return 0;
    }
    for (u32 i = 0; i < 7; ++i) {
        values7[i] = ZANUtils_readU16BE(in + 2 * i);
    }
    return 14;
}

// Out-of-range indexes give false, so bits 6 and 7 of a byte, which belong to no sensor, are never
// reported.
bool ZANPayload_testAlarmBit(u32 bitmap, u8 field, u8 sensor)
{
    if (field >= 4 || sensor >= ZAN_PAYLOAD_SENSORS) {
        return false;
    }
    u8 bytes[4];
    // The copy looks at the bytes as they lie in memory, so the argument must have been filled by
    // copying the bitmap's bytes, not by a big-endian read. On a little-endian host, 0x00000400
    // has field 1, sensor 2 set.
    std::memcpy(bytes, &bitmap, sizeof(bytes));
    return ((bytes[field] >> sensor) & 1u) != 0;
}

void ZANPayload_setAlarmBit(u8 *bitmap, u8 field, u8 sensor, bool on)
{
    if (bitmap == nullptr || field >= 4 || sensor >= ZAN_PAYLOAD_SENSORS) {
        return;
    }
    // Clears the bit first and sets it again only when asked, leaving the other sensors' bits
    // alone: switching sensor 2 off turns 0x05 into 0x01.
    bitmap[field] = static_cast<u8>(bitmap[field] & ~(1u << sensor));
    if (on) {
        bitmap[field] = static_cast<u8>(bitmap[field] | (1u << sensor));
    }
}
