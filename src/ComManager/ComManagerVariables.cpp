// Variables: controller parameters by range or one at a time, sensor variables, boot variables, and the waits
// built on them (configuration ready, sensors connected).
#include "ComManager.h"

#include "CapabilityFlags.h"
#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "Log.h"
#include "SensorCount.h"
#include "SensorInfo.h"
#include "ZANCommandCodes.h"
#include "ZANControllerVariables.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <cstring>

namespace Corvane {

using namespace ComManagerDetail;

namespace {
// Limit for the value bytes of one range, at 4 bytes a value: 253 variables make exactly 1012 and
// pass, 254 make 1016 and are refused.
constexpr u32 kMaxRangeBytes = 1012;
// Used when a caller of getBootVariable passes 0 attempts.
constexpr u8 kDefaultBootAttempts = 5;
constexpr u32 kSensorPollPauseMs = 500;

// Fits [first, last] to what one request of the full class carries and to the highest variable; false (with
// the fatal line) for a range the controller cannot have.
bool fitRange(u8 first, u8 &last)
{
    // Both ends are inclusive, so first == last is a range of one variable. This test has to come
    // first, because the sums below subtract first from last in unsigned arithmetic.
    if (first > CORVANE_IDX_PARAM_HIGHEST || last < first) {
        ZAN_LOG_FATAL("Data size too big");
        return false;
    }
    // Two bytes of the payload are held back from the values, which take 4 bytes each.
    const u32 room = payloadCapacity(HeaderClass::Full) - 2u;
    // A range that is too long is shortened, not refused, and as last is a reference the caller
    // goes on with the shorter range. With 400 bytes of room, 10 to 200 becomes 10 to 109.
    if ((static_cast<u32>(last) - first) * 4u + 4u > room) {
        last = static_cast<u8>(std::min<u32>(first + room / 4u - 1u, 255u));
    }
    // Variables above the highest one are dropped without an error. As first was tested above, at
    // least one variable remains.
    if (last > CORVANE_IDX_PARAM_HIGHEST) {
        last = CORVANE_IDX_PARAM_HIGHEST;
    }
    if ((static_cast<u32>(last) - first) * 4u + 4u > kMaxRangeBytes) {
        ZAN_LOG_FATAL("Data size too big");
        return false;
    }
    return true;
}

// A reply that stops short of the value it answers with would read as 0.
bool replyHolds(const ZANPacket &reply, u32 bytes)
{
    if (!carries(reply, bytes)) {
        ZAN_LOG_WARNING("Reply of %?i bytes, %?i expected", replyLength(reply), bytes);
        return false;
    }
    return true;
}

// Boot variables 0 and 6 answer the boot loader's revision word; the others one byte.
bool revisionWord(u8 variable)
{
    return variable == 0 || variable == 6;
}

} // namespace

// Sends one variable number and value under the given header class. False covers a request that
// could not be begun as well as a failed exchange. The length of the reply is not tested here, so
// a caller has to test it before unpacking an answer.
bool ComManager::varValueExchange(u8 command, HeaderClass headerClass, u8 variable, u32 value, ResponseCheck check,
                                  const ExchangeArgs &args, ZANPacket &reply)
{
    ZANPacket request{};
    if (!beginRequest(request, command, headerClass)) {
        return false;
    }
    const ZANVarValue payload{variable, value};
    ZANPayload_packVarValue(&request, &payload);
    return exchange(request, reply, check, args);
}

// Reads and writes share this request: a read passes null for values and sends the zeros the range
// starts with, a write passes last - first + 1 values. The size of range.values is not tested
// here, so first and last must have gone through fitRange.
bool ComManager::varRangeExchange(u8 command, u8 first, u8 last, const u32 *values, ResponseCheck check,
                                  ZANPacket &reply)
{
    ZANPacket request{};
    if (!beginRequest(request, command, HeaderClass::Full)) {
        return false;
    }
    ZANVarRange range{};
    range.first = first;
    range.last = last;
    if (values != nullptr) {
        std::copy(values, values + (last - first + 1), range.values);
    }
    ZANPayload_packVarRange(&request, &range);
    return exchange(request, reply, check, {});
}

bool ComManager::emptyExchange(u8 command, HeaderClass headerClass, ResponseCheck check, const ExchangeArgs &args,
                               ZANPacket &reply)
{
    ZANPacket request{};
    if (!beginRequest(request, command, headerClass)) {
        return false;
    }
    // Set after beginRequest, so that whatever length that call left gives way to 0.
    request.length = 0;
    return exchange(request, reply, check, args);
}

// Puts variable first into values[0], the next one into values[1] and so on. When fitRange
// shortens the range, only the shorter part is filled and the result can still be true; entries
// past it keep what the caller had there. On failure values is not touched.
bool ComManager::getVariable(u8 first, u8 last, u32 *values)
{
    const auto start = now();
    if (values == nullptr || !fitRange(first, last)) {
        return false;
    }
    ZANPacket reply{};
    const bool ok = varRangeExchange(ZAN_CMD_GET_PARAMETER, first, last, nullptr, checkVarRangeReply, reply);
    if (ok) {
        ZANVarRange range{};
        ZANPayload_unpackVarRange(&reply, &range);
        // The counter is wider than last on purpose: a u8 could never pass a last of 255 and the
        // loop would not end.
        for (u32 i = first; i <= last; ++i) {
            const u32 value = range.values[i - first];
            values[i - first] = value;
            ZAN_LOG_DEBUG("Variable %?i is %?i (0x%08X)", i, value, static_cast<unsigned>(value));
        }
    } else {
        ZAN_LOG_WARNING("Var get NOT ok");
    }
    ZAN_LOG_TRACE("TIME ELAPSED FOR:getVariable:%?i ms", elapsedMs(start));
    return ok;
}

// The result rests on exchange and the check given to it; the echoed values are unpacked for the
// log and not compared here. If fitRange shortens the range, the values past the new last are not
// sent.
bool ComManager::setVariable(u8 first, u8 last, const u32 *values)
{
    if (values == nullptr || !fitRange(first, last)) {
        return false;
    }
    ZANPacket reply{};
    const bool ok = varRangeExchange(ZAN_CMD_SET_PARAMETER, first, last, values, checkVarRangeReply, reply);
    if (ok) {
        ZANVarRange echoed{};
        ZANPayload_unpackVarRange(&reply, &echoed);
        for (u32 i = first; i <= last; ++i) {
            const u32 value = echoed.values[i - first];
            ZAN_LOG_DEBUG("Variable %?i set to %u (0x%08X)", i, static_cast<unsigned>(value),
                          static_cast<unsigned>(value));
        }
    } else {
        ZAN_LOG_WARNING("Var set NOT ok");
    }
    return ok;
}

// Reads one variable with a single-value request instead of a range. status becomes 0 on success
// and 3 on any failure, be it the request, the exchange or a reply that is too short. value is
// written on success only, and either pointer may be null.
bool ComManager::getVariableWithStatus(u8 variable, u32 *value, u32 *status)
{
    ExchangeArgs args;
    args.preSendMs = 10;
    ZANPacket reply{};
    // The exchange has to come first in this condition: the length of the reply means something
    // only once an answer has been accepted.
    const bool ok =
        varValueExchange(ZAN_CMD_GET_PARAMETER, HeaderClass::Full, variable, 0, checkFirstPayloadByte, args, reply) &&
        replyHolds(reply, ZAN_PAYLOAD_VAR_VALUE_SIZE);
    if (ok) {
        ZANVarValue answer{};
        ZANPayload_unpackVarValue(&reply, &answer);
        if (value != nullptr) {
            *value = answer.value;
        }
        ZAN_LOG_DEBUG("Variable %?i is %?i (0x%08X)", static_cast<int>(variable), answer.value,
                      static_cast<unsigned>(answer.value));
        if (status != nullptr) {
            *status = 0;
        }
    } else {
        ZAN_LOG_WARNING("Var get NOT ok");
        if (status != nullptr) {
            *status = 3;
        }
    }
    return ok;
}

// Serves parameter revisions up to kLastLegacyVariablesRevision; for a later one it returns false
// before anything is sent or logged.
bool ComManager::getVariableLegacy(u8 variable, int attempts, u32 *value)
{
    if (comSessionState.paramVers > kLastLegacyVariablesRevision) {
        return false;
    }
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, ZAN_CMD_GET_PARAMETER, HeaderClass::NoFlags);
    if (ok) {
        ZANPayload_putVarValue(request.payload, variable, 0);
        ExchangeArgs args;
        // A negative count is sent on as 0, since the bare cast would turn -1 into 4294967295
        // attempts.
        args.attempts = attempts > 0 ? static_cast<u32>(attempts) : 0u;
        args.preSendMs = 10;
        ok = exchange(request, reply, checkFirstPayloadByte, args) && replyHolds(reply, ZAN_PAYLOAD_VAR_VALUE_SIZE);
    }
    if (ok) {
        u8 id = 0;
        u32 answer = 0;
        ZANPayload_getVarValue(reply.payload, &id, &answer);
        if (value != nullptr) {
            *value = answer;
        }
        ZAN_LOG_DEBUG("Variable %d is %u (0x%08X)", static_cast<int>(variable), static_cast<unsigned>(answer),
                      static_cast<unsigned>(answer));
    } else {
        ZAN_LOG_WARNING("Var get NOT ok");
    }
    return ok;
}

// Asks one sensor, picked by its node number, for one variable. value may be null and keeps its
// old content when the call fails.
bool ComManager::getVariableSensor(u8 node, u8 variable, u32 *value)
{
    ZAN_LOG_INFO("getVariableSensor: node id %?i var %?i", static_cast<int>(node), static_cast<int>(variable));
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, ZAN_CMD_GET_SENSOR_VALUE, HeaderClass::Full);
    if (ok) {
        const ZANNodeVarValue query{node, variable, 0};
        ZANPayload_packNodeVarValue(&request, &query);
        ok = exchange(request, reply, checkNodeAndVariable, {}) && replyHolds(reply, ZAN_PAYLOAD_NODE_VAR_VALUE_SIZE);
    }
    if (ok) {
        ZANNodeVarValue answer{};
        ZANPayload_unpackNodeVarValue(&reply, &answer);
        if (value != nullptr) {
            *value = answer.value;
        }
    } else {
        ZAN_LOG_WARNING("Var get NOT ok");
    }
    return ok;
}

// True means that the exchange passed its check and the reply is long enough to unpack. The echoed
// node, variable and value go to the log, not to the caller.
bool ComManager::setVariableSensor(u8 node, u8 variable, u32 value)
{
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, ZAN_CMD_SET_SENSOR_VALUE, HeaderClass::Full);
    if (ok) {
        const ZANNodeVarValue write{node, variable, value};
        ZANPayload_packNodeVarValue(&request, &write);
        ExchangeArgs args;
        args.preSendMs = 100;
        ok =
            exchange(request, reply, checkNodeVarValueEcho, args) && replyHolds(reply, ZAN_PAYLOAD_NODE_VAR_VALUE_SIZE);
    }
    if (ok) {
        ZANNodeVarValue echoed{};
        ZANPayload_unpackNodeVarValue(&reply, &echoed);
        ZAN_LOG_DEBUG("Node ID %?i Variable %?i set with %?i (0x%08X)", static_cast<int>(echoed.node),
                      static_cast<int>(echoed.variable), echoed.value, static_cast<unsigned>(echoed.value));
    } else {
        ZAN_LOG_WARNING("Var set NOT ok");
    }
    return ok;
}

// The reply has two layouts, so variable decides both the length asked of it and the way it is
// unpacked; the two uses of revisionWord must stay in step. result may be null and is written only
// on success.
bool ComManager::getBootVariable(u8 variable, u8 value, u8 attempts, u32 *result)
{
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, ZAN_CMD_GET_BOOT, HeaderClass::TokenOnly);
    if (ok) {
        ZANPayload_putVarValue(request.payload, variable, value);
        ExchangeArgs args;
        args.attempts = attempts == 0 ? kDefaultBootAttempts : attempts;
        ok = exchange(request, reply, acceptResponse, args) &&
             replyHolds(reply, revisionWord(variable) ? ZAN_PAYLOAD_VAR_VALUE_SIZE : ZAN_PAYLOAD_BOOT_BYTE_SIZE);
    }
    if (!ok) {
        ZAN_LOG_WARNING("Var get NOT ok");
        return false;
    }
    u8 id = 0;
    u32 answer = 0;
    if (revisionWord(variable)) {
        ZANPayload_unpackGetBootRevision(reply.payload, &id, &answer);
        // The word holds 8, 8 and 16 bits from the top: 0x01020003 is logged as 1.2.3.
        ZAN_LOG_DEBUG("Bootloader revision is %?i.%?i.%?i", answer >> 24, (answer >> 16) & 0xFF, answer & 0xFFFF);
    } else {
        u8 byte = 0;
        ZANPayload_unpackGetBoot(reply.payload, &id, &byte);
        answer = byte;
        ZAN_LOG_DEBUG("Bootloader Variable %?i is 0x%02X", static_cast<int>(variable), static_cast<unsigned>(byte));
    }
    if (result != nullptr) {
        *result = answer;
    }
    return true;
}

// Nothing is unpacked from the reply, so there is no length test as in getBootVariable; the check
// run by exchange decides alone.
bool ComManager::setBootVariable(u8 variable, u32 value)
{
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, ZAN_CMD_SET_BOOTLOADER, HeaderClass::TokenOnly);
    if (ok) {
        ZANPayload_putVarValue(request.payload, variable, value);
        ExchangeArgs args;
        args.attempts = 5;
        ok = exchange(request, reply, checkFirstPayloadByte, args);
    }
    return reported(ok, "Boot Var set ok", "Boot Var set NOT ok");
}

// A range of one variable. getVariable refuses a null pointer, so value is required here.
bool ComManager::getConfigState(u32 *value)
{
    return getVariable(CORVANE_IDX_PARAM_CONFIG_STATE, CORVANE_IDX_PARAM_CONFIG_STATE, value);
}

// Polls the configuration state up to count times, with 0 taken as 1. The pause comes before each
// read, so 10 tries of 500 ms need at least 5 seconds to fail, and even a ready controller costs
// one pause.
bool ComManager::checkReadyState(u32 count, u32 waitMs)
{
    const u32 tries = std::max<u32>(count, 1);
    for (u32 i = 0; i < tries; ++i) {
        // The parameter waitMs hides the function of the same name, hence the qualified call.
        ComManagerDetail::waitMs(waitMs);
        u32 state = 0;
        // A failed read counts as not ready and uses up a try.
        if (getConfigState(&state) && (state == 0 || state == 3)) {
            return true;
        }
    }
    return false;
}

// Polls the sensor records until every listed sensor with an id from firstNode to lastNode is
// connected, or the time is up. With a timeout of 0 it polls exactly once.
bool ComManager::checkSensorsState(u8 firstNode, u8 lastNode, u32 timeoutSeconds)
{
    const auto start = now();
    // Widened before the multiplication, because more than 4294967 seconds would overflow 32 bits
    // of milliseconds.
    const long long timeoutMs = static_cast<long long>(timeoutSeconds) * 1000;
    // A poll that starts near the end gets only the tries that fit; the one poll of a wait without time keeps
    // its tries.
    std::optional<ComHelper::DeadlineScope> deadline;
    if (timeoutSeconds != 0) {
        deadline.emplace(exchangeDeadline, start + std::chrono::seconds(timeoutSeconds));
    }
    // 0 stands for no upper limit and becomes the highest node a payload can list.
    if (lastNode == 0) {
        lastNode = ZAN_PAYLOAD_SENSORS;
    }
    bool verdict = false;
    while (true) {
        std::vector<SensorInfo> sensors;
        const bool read = readSensorRecords(*this, sensors, lastNode);
        if (read) {
            // A successful read that lists no sensors leaves nothing to wait for and counts as
            // connected.
            if (sensors.empty()) {
                return true;
            }
            verdict = std::all_of(sensors.begin(), sensors.end(), [&](const SensorInfo &sensor) {
                // Sensors outside the range pass whatever their state: for nodes 2 to 3, a
                // disconnected sensor 1 does not hold up the wait.
                return sensor.getId() < firstNode || sensor.getId() > lastNode || sensor.isConnected();
            });
            if (verdict) {
                return true;
            }
        }
        // Tested after the poll, so at least one poll runs. verdict is false whenever this
        // returns, since a true one has already left the loop; a failed read ends up here as well.
        if (elapsedMs(start) >= timeoutMs) {
            return verdict;
        }
        waitMs(kSensorPollPauseMs);
    }
}

} // namespace Corvane
