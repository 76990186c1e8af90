// Sensor service actions: LED, fault injection, OSSD, field set, field table of one sensor, alarm bits,
// muting-input timing and anti-tampering diagnostics.
#include "ComManager.h"

#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "Log.h"
#include "ZANCommandCodes.h"
#include "ZANParameterRevisions.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"
#include "ZANSensorVariables.h"

#include <algorithm>

namespace Corvane {

using namespace ComManagerDetail;

namespace {
// The first of four consecutive selectors, 107 to 110, one for each result word of a sensor.
constexpr u8 kFirstTestSelector = 107;
constexpr u32 kTestWordsPerSensor = 4;
constexpr u32 kTestPauseMs = 250;
constexpr u8 kExtendedFaultBit = 0x80;

bool checkVarValueReply(const ZANPacket *response, const ZANPacket *request)
{
    // The length is tested first, so the comparison runs only on a reply that has room for the id
    // and the four-byte value. The value itself is not compared here, unlike in the echo check
    // below.
    return carries(*response, 5) && checkFirstPayloadByte(response, request);
}

bool checkVarValueEchoReply(const ZANPacket *response, const ZANPacket *request)
{
    return carries(*response, 5) && checkVarValueEcho(response, request);
}

bool checkAlarmStatusReply(const ZANPacket *response, const ZANPacket *request)
{
    return carries(*response, 5) && checkFirstPayloadByte(response, request);
}

bool checkMutingReply(const ZANPacket *response, const ZANPacket *)
{
    return carries(*response, ZAN_PAYLOAD_MUTING_SIZE);
}

u32 sensorRecordSize(u32 paramVers)
{
    // The corridors revision is tested first, so a parameter version that reaches both revisions
    // gets the 15-byte record. The size must agree with the layout that the pack and unpack
    // functions use for the same version.
    return paramVers >= kFieldCorridorsRevision ? 15 : paramVers >= kFieldGainAndStaticRevision ? 9 : 6;
}

u32 fieldRecordsEnd(const ZANPacket &packet)
{
    // The end index comes from the reply, so it is capped before it is used to work out a length.
    return std::min<u32>(packet.payload[3], ZAN_PAYLOAD_FIELDS);
}

// The reply names the request's node and field set and carries each record of its range.
bool checkFieldV0Reply(const ZANPacket *response, const ZANPacket *request)
{
    // The four leading bytes must be present before the indexes at 2 and 3 are read.
    if (!carries(*response, 4) || !checkNodeAndVariable(response, request)) {
        return false;
    }
    const u32 first = std::min<u32>(response->payload[2], ZAN_PAYLOAD_FIELDS);
    const u32 end = fieldRecordsEnd(*response);
    // An end at or before the start counts as no records, since the unsigned subtraction would
    // wrap. From field 2 to end 4 with 9-byte records, the reply must carry 4 + 2 * 9 = 22 bytes.
    const u32 records = end > first ? end - first : 0;
    return carries(*response, 4 + records * sensorRecordSize(comSessionState.paramVers));
}

bool checkFieldV0Records(const ZANPacket *response, const ZANPacket *request)
{
    // Comes first because the unpacking below reads as many records as the reply announces.
    if (!checkFieldV0Reply(response, request)) {
        return false;
    }
    ZANSensorFieldV0 sent{};
    ZANSensorFieldV0 echoed{};
    // The request is unpacked from its packet in the same way as the reply, so both sides have
    // passed through the same encoding and are compared like for like.
    ZANPayload_unpackSensorFieldV0(request, &sent, comSessionState.paramVers);
    ZANPayload_unpackSensorFieldV0(response, &echoed, comSessionState.paramVers);
    for (u32 i = 0; i < ZAN_PAYLOAD_FIELDS; ++i) {
        const ZANFieldV0 &a = sent.fields[i];
        const ZANFieldV0 &b = echoed.fields[i];
        // These four members decide whether the write was accepted; records of 9 or 15 bytes are
        // held to no more than 6-byte ones.
        if (a.workingMode != b.workingMode || a.fovWidth != b.fovWidth || a.restartTimeout != b.restartTimeout ||
            a.distance != b.distance) {
            return false;
        }
    }
    return true;
}

// The field-set record of one request: the sensor, the field set and the fields from `firstField` that one
// request carries.
ZANSensorFieldV0 fieldV0Record(u8 node, u8 fieldSet, u8 firstField)
{
    ZANSensorFieldV0 record{};
    record.sensor = node;
    record.configuration = fieldSet;
    record.firstField = static_cast<u8>(std::min<u32>(firstField, ZAN_PAYLOAD_FIELDS));
    // The range is half open: starting at 2 with two fields per request it ends at 4, if the limit
    // allows. The sum is capped before it is narrowed to a byte, and a start beyond the limit
    // gives an empty range.
    record.endField =
        static_cast<u8>(std::min<u32>(firstField + capabilityFlags.sensorFieldsPerRequest, ZAN_PAYLOAD_FIELDS));
    return record;
}

} // namespace

bool ComManager::blinkLed(u8 node)
{
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, ZAN_CMD_BLINK_LED, HeaderClass::Full);
    if (ok) {
        const ZANNodeVarValue payload{node, 0, 0};
        ZANPayload_packNodeVarValue(&request, &payload);
        ok = exchange(request, reply, checkFirstPayloadByte, {});
    }
    return reported(ok, "Blink LED request ok", "Blink LED request NOT ok");
}

bool ComManager::fixAngle()
{
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, ZAN_CMD_FIX_ANGLE, HeaderClass::Full)) {
        return false;
    }
    const ZANNodeVarValue payload{0, 0, 0};
    ZANPayload_packNodeVarValue(&request, &payload);
    return exchange(request, reply, acceptResponse, {});
}

bool ComManager::setOssd(u8 ossdId, u8 value)
{
    ZANPacket reply{};
    const bool ok = varValueExchange(ZAN_CMD_SET_OSSD, HeaderClass::Full, ossdId, value, checkVarValueReply, {}, reply);
    if (ok) {
        ZANVarValue echoed{};
        // The log shows what the reply reports, not what was asked for, since the reply check does
        // not compare the value.
        ZANPayload_unpackVarValue(&reply, &echoed);
        ZAN_LOG_INFO("Ossd %?i set to %u", static_cast<int>(echoed.id), static_cast<unsigned>(echoed.value));
    } else {
        ZAN_LOG_WARNING("Ossd set NOT ok");
    }
    return ok;
}

bool ComManager::setFieldsetId(u8 id)
{
    ZANPacket reply{};
    // The field set travels as the value, with 0 in the place of the id.
    const bool ok =
        varValueExchange(ZAN_CMD_APPLY_FIELDSET_ID, HeaderClass::Full, 0, id, checkVarValueReply, {}, reply);
    if (ok) {
        ZANVarValue echoed{};
        ZANPayload_unpackVarValue(&reply, &echoed);
        ZAN_LOG_INFO("Applied fieldset is %u", static_cast<unsigned>(echoed.value));
    } else {
        ZAN_LOG_WARNING("Fielset id not settable");
    }
    return ok;
}

bool ComManager::injectFault(u8 testId, u32 value)
{
    ZANPacket reply{};
    // Uses the echo check, so a reply with a different value counts as a failed injection.
    const bool ok = varValueExchange(ZAN_CMD_SET_FAULT_INJECTION, HeaderClass::Full, testId, value,
                                     checkVarValueEchoReply, {}, reply);
    if (ok) {
        ZANVarValue echoed{};
        ZANPayload_unpackVarValue(&reply, &echoed);
        ZAN_LOG_INFO("Fault inject ok");
        ZAN_LOG_INFO("Test %i set with %u", static_cast<int>(echoed.id), static_cast<unsigned>(echoed.value));
    } else {
        ZAN_LOG_WARNING("Fault inject NOT ok");
    }
    return ok;
}

bool ComManager::injectFaultExtended(u8 testId, u32 value)
{
    // The top bit marks the extended range: test 0x05 goes out as 0x85. An id that already has the
    // bit set is passed on unchanged.
    return injectFault(static_cast<u8>(testId | kExtendedFaultBit), value);
}

bool ComManager::getNodeAlarmStatus(u8 node, u32 *status)
{
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, ZAN_CMD_GET_SENSOR_ALARM_STATUS, HeaderClass::NoMirroring);
    if (ok) {
        ZANPayload_putVarValue(request.payload, node, 0);
        ok = exchange(request, reply, checkAlarmStatusReply, {});
    }
    if (!ok) {
        ZAN_LOG_WARNING("Var get NOT ok");
        return false;
    }
    u8 id = 0;
    u32 bits = 0;
    ZANPayload_getVarValue(reply.payload, &id, &bits);
    if (status != nullptr) {
        *status = bits;
    }
    // Node n has bit n-1, so node 3 tests bit 2. The range test keeps the shift within the 32-bit
    // word. The result affects the log line alone; the return value says that the word was read.
    const bool alarm = node >= 1 && node <= 32 && ((bits >> (node - 1)) & 1u) != 0;
    if (alarm) {
        ZAN_LOG_INFO("Node ID %?i status is ALARM STATE", static_cast<int>(node));
    } else {
        ZAN_LOG_INFO("Node ID %?i status is NORMAL STATE", static_cast<int>(node));
    }
    return true;
}

// Fills four words per sensor, and the caller's table must have room for them. A word that cannot
// be read is stored as 0xFFFFFFFF, so the table has no stale entries for the sensors covered.
bool ComManager::getSensorTestResults(u8 sensorCount, u32 *diagnostics)
{
    if (diagnostics == nullptr) {
        return false;
    }
    // The table has room for six sensors.
    const u32 count = std::min<u32>(sensorCount, ZAN_PAYLOAD_SENSORS);
    bool ok = false;
    // The outer loop goes over the words so that all sensors are switched to one selector and
    // share a single wait. With the pauses between rounds this makes seven waits of 250 ms, 1750
    // ms in all, however many sensors there are.
    for (u32 word = 0; word < kTestWordsPerSensor; ++word) {
        if (word != 0) {
            waitMs(kTestPauseMs);
        }
        for (u32 node = 1; node <= count; ++node) {
            setVariableSensor(static_cast<u8>(node), CORVANE_IDX_SENSOR_VAR_TEST_SELECTOR, kFirstTestSelector + word);
        }
        waitMs(kTestPauseMs);
        for (u32 node = 1; node <= count; ++node) {
            u32 value = 0;
            ok = getVariableSensor(static_cast<u8>(node), CORVANE_IDX_SENSOR_VAR_TEST_RESULT, &value);
            // The words of a sensor lie side by side: word 1 of node 2 goes to index 4 * 1 + 1 =
            // 5.
            diagnostics[kTestWordsPerSensor * (node - 1) + word] = ok ? value : 0xFFFFFFFFu;
        }
    }
    return count != 0 && ok;
}

bool ComManager::getMutingTime()
{
    ZANPacket reply{};
    bool ok = emptyExchange(ZAN_CMD_GET_MUTING_TIME, HeaderClass::NoMirroring, checkMutingReply, {}, reply);
    if (!ok) {
        ZAN_LOG_WARNING("Var get NOT ok");
        return false;
    }
    ZANMutingTime muting{};
    ZANPayload_unpackGetMutingTime(&reply, &muting);
    // The phases are unsigned, so the smaller is subtracted from the larger: 120 and 150 give 30
    // in either order instead of a wrapped number.
    const auto shift = [](u32 a, u32 b) { return a > b ? a - b : b - a; };
    const ZANMutingInput *in = muting.inputs;
    ZAN_LOG_INFO("Var get ok");
    ZAN_LOG_INFO("Variable time low ------- input 1 is %?i", in[0].timeLow);
    ZAN_LOG_INFO("Variable time period ---- input 1 is %?i", in[0].timePeriod);
    ZAN_LOG_INFO("Variable time low ------- input 2 is %?i", in[1].timeLow);
    ZAN_LOG_INFO("Variable time period ---- input 2 is %?i", in[1].timePeriod);
    ZAN_LOG_INFO("Variable time shift --- input 1-2 is %?i", shift(in[0].phase, in[1].phase));
    ZAN_LOG_INFO("Variable time low ------- input 3 is %?i", in[2].timeLow);
    ZAN_LOG_INFO("Variable time period ---- input 3 is %?i", in[2].timePeriod);
    ZAN_LOG_INFO("Variable time low ------- input 4 is %?i", in[3].timeLow);
    ZAN_LOG_INFO("Variable time period ---- input 4 is %?i", in[3].timePeriod);
    ZAN_LOG_INFO("Variable time shift --- input 3-4 is %?i", shift(in[2].phase, in[3].phase));
    return true;
}

// Reads one request's worth of fields, as many as sensorFieldsPerRequest allows; a caller that
// wants the rest calls again with a later firstField. Null for `fields` still performs the
// exchange but drops the records.
bool ComManager::getFieldV0(u8 node, u8 fieldSet, u8 firstField, ZANFieldV0 *fields)
{
    ZANPacket request{};
    ZANPacket reply{};
    ZANSensorFieldV0 record = fieldV0Record(node, fieldSet, firstField);
    bool ok = beginRequest(request, ZAN_CMD_GET_SENSOR_FIELD_V0, HeaderClass::Full);
    if (ok) {
        ZANPayload_packSensorFieldV0(&request, &record, comSessionState.paramVers);
        ok = exchange(request, reply, checkFieldV0Reply, {});
    }
    if (!ok) {
        ZAN_LOG_WARNING("Fieldset get NOT ok");
        return false;
    }
    ZAN_LOG_DEBUG("Fieldset get ok");
    ZANSensorFieldV0 answer{};
    ZANPayload_unpackSensorFieldV0(&reply, &answer, comSessionState.paramVers);
    const u32 end = std::min<u32>(answer.endField, ZAN_PAYLOAD_FIELDS);
    if (fields != nullptr) {
        // The entries are stored under their own field number, not from index 0, so the caller
        // passes the start of the whole table and several calls can fill it piece by piece. The
        // range is the one the reply names.
        for (u32 i = answer.firstField; i < end; ++i) {
            fields[i] = answer.fields[i];
        }
    }
    return true;
}

bool ComManager::setFieldV0(u8 node, u8 fieldSet, u8 firstField, u8, const ZANFieldV0 *fields)
{
    ZANPacket request{};
    ZANPacket reply{};
    ZANSensorFieldV0 record = fieldV0Record(node, fieldSet, firstField);
    // The source is indexed by field number, as in getFieldV0(). Without a source the zeroed
    // records of fieldV0Record() are sent.
    if (fields != nullptr) {
        for (u32 i = record.firstField; i < record.endField; ++i) {
            record.fields[i] = fields[i];
        }
    }
    bool ok = beginRequest(request, ZAN_CMD_SET_SENSOR_FIELD_V0, HeaderClass::Full);
    if (ok) {
        ZANPayload_packSensorFieldV0(&request, &record, comSessionState.paramVers);
        // The write counts as done only when the reply repeats the sent records, so a sensor that
        // answers with other values is reported as a failure.
        ok = exchange(request, reply, checkFieldV0Records, {});
    }
    return reported(ok, "Fieldset set ok", "Fieldset set NOT ok");
}

} // namespace Corvane
