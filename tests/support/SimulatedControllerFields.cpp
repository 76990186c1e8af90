// The simulated controller's field tables (GET_SENSOR_FIELD_V0, SET_SENSOR_FIELD_V0): one sensor's four fields in
// one dynamic configuration, kept in the same configuration store as the stream, so a controller reached over
// either form holds one configuration. Written records wait for COMMIT like a written stream; reads see them at
// once. Records of field types 0 to 3 travel in the stream in the same byte layout as the field table, which is
// how the two forms convert into each other here.
#include "SimulatedController.h"
#include "SimulatedPacket.h"

#include "ZANConfigStream.h"
#include "ZANControllerVariables.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <algorithm>

namespace Corvane::Testing {

using namespace SimPacket;

namespace {

constexpr u32 kRecordBytes = 15;
constexpr u32 kFamilyJup = 2;

u32 recordSize(u32 revision)
{
    return revision >= 29 ? 15 : revision >= 26 ? 9 : 6;
}

// The field type a record written through the table takes, as the host's streamed write would choose it.
u8 tableFieldType(u32 revision, u32 family)
{
    if (family != kFamilyJup) {
        return ZANP_FIELD_TYPE_0;
    }
    return revision >= 29 ? ZANP_FIELD_TYPE_3 : revision >= 26 ? ZANP_FIELD_TYPE_2 : ZANP_FIELD_TYPE_1;
}

void toBytes(const ZANFieldV0 &f, u8 (&out)[kRecordBytes])
{
    out[0] = f.workingMode;
    out[1] = f.fovWidth;
    ZANUtils_writeU16BE(f.restartTimeout, out + 2);
    ZANUtils_writeU16BE(f.distance, out + 4);
    out[6] = f.staticObjDetEnable;
    ZANUtils_writeU16BE(f.RCSGain, out + 7);
    ZANUtils_writeU16BE(static_cast<u16>(f.leftCorridor), out + 9);
    ZANUtils_writeU16BE(static_cast<u16>(f.rightCorridor), out + 11);
    ZANUtils_writeU16BE(static_cast<u16>(f.fovRightNegated), out + 13);
}

// A record of `size` bytes; members it lacks as an older controller reports them.
ZANFieldV0 fromBytes(const u8 *in, u32 size)
{
    ZANFieldV0 f{};
    f.workingMode = in[0];
    f.fovWidth = in[1];
    f.restartTimeout = ZANUtils_readU16BE(in + 2);
    f.distance = ZANUtils_readU16BE(in + 4);
    f.RCSGain = ZAN_PAYLOAD_RCS_GAIN_DEFAULT;
    f.fovRightNegated = static_cast<i16>(-(f.fovWidth / 2));
    if (size >= 9) {
        f.staticObjDetEnable = in[6];
        f.RCSGain = ZANUtils_readU16BE(in + 7);
    }
    if (size >= 15) {
        f.leftCorridor = static_cast<i16>(ZANUtils_readU16BE(in + 9));
        f.rightCorridor = static_cast<i16>(ZANUtils_readU16BE(in + 11));
        f.fovRightNegated = static_cast<i16>(ZANUtils_readU16BE(in + 13));
    }
    return f;
}

// The table records of a stored item; an item of the later field types has none to offer.
std::array<ZANFieldV0, 4> tableOf(const SimFieldsetItem &item)
{
    if (item.table) {
        return *item.table;
    }
    std::array<ZANFieldV0, 4> table{};
    if (item.type > ZANP_FIELD_TYPE_3) {
        return table;
    }
    for (u32 i = 0; i < 4; ++i) {
        u8 bytes[kRecordBytes] = {};
        u32 size = kRecordBytes;
        if (ZANConfigStream_putField(item.type, &item.fieldset.fields[i], bytes, &size) == 0) {
            table[i] = fromBytes(bytes, size);
        }
    }
    return table;
}

} // namespace

void SimulatedController::sensorFields(const ZANPacket &request, ZANPacket &reply, bool write)
{
    SimConfigStore &c = _state.config;
    ZANSensorFieldV0 record{};
    ZANPayload_unpackSensorFieldV0(&request, &record, _state.revision);
    const u32 records = record.endField > record.firstField ? record.endField - record.firstField : 0u;
    const bool present =
        record.sensor >= 1 && record.sensor <= _state.sensors.size() && _state.sensors[record.sensor - 1].present;
    if (!present || record.configuration < 1 || record.configuration > c.fieldsetCrcs.size() ||
        record.endField > ZAN_PAYLOAD_FIELDS || carried(request) < 4u + records * recordSize(_state.revision)) {
        nack(request, reply, ZAN_NACK_INVALID_INPUT);
        return;
    }
    const SimConfigStore::FieldsetKey key{static_cast<u8>(record.configuration - 1),
                                          static_cast<u8>(record.sensor - 1)};
    if (write && !c.pendingValid) {
        // The first table write after a commit starts a working copy of the committed configuration.
        c.pendingParameters = _state.parameters;
        std::fill(c.pendingWritten.begin(), c.pendingWritten.end(), false);
        c.pendingFieldsets = c.fieldsets;
        c.pendingValid = true;
    }
    auto &store = c.pendingValid ? c.pendingFieldsets : c.fieldsets;
    const auto found = store.find(key);
    if (!write) {
        const std::array<ZANFieldV0, 4> table =
            found != store.end() ? tableOf(found->second) : std::array<ZANFieldV0, 4>{};
        for (u32 f = record.firstField; f < record.endField; ++f) {
            record.fields[f] = table[f];
        }
        ZANPayload_packSensorFieldV0(&reply, &record, _state.revision);
        return;
    }
    SimFieldsetItem &item = store[key];
    if (found == store.end()) {
        item.type = tableFieldType(_state.revision, _state.parameters[CORVANE_IDX_PARAM_SENSOR_MODEL]);
        item.fieldset.paramTypeAndRev = item.type;
    }
    std::array<ZANFieldV0, 4> table = tableOf(item);
    for (u32 f = record.firstField; f < record.endField; ++f) {
        table[f] = record.fields[f];
        u8 bytes[kRecordBytes] = {};
        toBytes(record.fields[f], bytes);
        u32 size = kRecordBytes;
        ZANConfigStream_getField(item.type, &item.fieldset.fields[f], bytes, &size);
    }
    item.table = table;
    ZANPayload_packSensorFieldV0(&reply, &record, _state.revision);
}

} // namespace Corvane::Testing
