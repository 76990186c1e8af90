// Validation picture and alarm snapshot: per sensor and field, the alarm, the detected target and the static-
// object flag, smoothed across calls by a filter that lives as long as the process.
#include "ComManager.h"

#include "ComHelper.h"
#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "ControllerStatus.h"
#include "Log.h"
#include "RawSystemConfiguration.h"
#include "SensorFieldValidation.h"
#include "SensorStatus.h"
#include "SensorValidation.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

// Fetches the current targets and alarms, in one request or two depending on the connection, and
// unpacks them into one picture once each reply's length is checked. The picture's status block is
// read first, because an error in it clears the static-object filter; then the fields of six
// sensors are decoded in the legacy or packed form, logged and handed out. The alarm snapshot uses
// its own command, with one target for each sensor, and bypasses the filter. The filter and the
// last picture are globals, so successive calls influence each other and must not overlap.
constexpr u8 kPartFirstSensors = 0;
constexpr u8 kPartLastSensors = 1;
constexpr u8 kPartAll = 2;
constexpr u32 kFields = 4;
// Four alarm bytes, one for each field, plus the status block.
constexpr u32 kBlocksSize = 4 + ZAN_PAYLOAD_STATUS_BLOCK_SIZE;
// A field must gather 2160 ms with the flag set before it is reported. Without the flag it loses
// 40 for each millisecond while it is above 720, so a single step of 54 ms takes 2160 down to 0.
constexpr u32 kSodOnMs = 2160;
constexpr u32 kSodOffMs = 720;
constexpr u32 kSodDecay = 40;

// Process-wide, used only from the thread that runs the manager's operations.
struct StaticObjectFilter {
    u32 accumulators[ZAN_PAYLOAD_SENSORS][kFields] = {};
    // One clock for all accumulators: it marks the last step in which a field gained or lost time,
    // or the filter's first call.
    std::chrono::steady_clock::time_point t0{};
    bool reset = true;
};

StaticObjectFilter g_filter;
// Kept only to tell whether a packed picture has changed and should be logged again.
ZANValidationStatus g_lastPicture{};

// Clamps to the range of u32, so a negative or very long interval cannot wrap into a wrong one.
u32 wholeMsSince(std::chrono::steady_clock::time_point t0)
{
    const long long ms = elapsedMs(t0);
    return ms <= 0 ? 0u : static_cast<u32>(std::min<long long>(ms, 0xFFFFFFFFll));
}

// True only while the raw flag is set and the field had gathered 2160 ms before this call; the
// call that reaches the limit still returns false. With a single flagged field polled every 500
// ms, the filter's first call starts the clock, the next five gather 2500 and the one after
// returns true. When the flag drops the result is false at once, but the gathered time decays
// instead of vanishing, so a short gap costs only part of it.
bool filterStaticObject(u32 sensor, u32 field, bool sod, bool reset)
{
    if (g_filter.reset) {
        std::memset(g_filter.accumulators, 0, sizeof g_filter.accumulators);
        g_filter.t0 = now();
        g_filter.reset = false;
        return false;
    }
    u32 &a = g_filter.accumulators[sensor][field];
    // The callers pass the system's error state here: an error discards the field's gathered time
    // but leaves the shared clock alone.
    if (reset) {
        a = 0;
        return false;
    }
    if (sod) {
        if (a >= kSodOnMs) {
            return true;
        }
        const u32 add = wholeMsSince(g_filter.t0);
        // Saturates, since a wrapped sum would fall back below the limit.
        a = add > 0xFFFFFFFFu - a ? 0xFFFFFFFFu : a + add;
        g_filter.t0 = now();
        return false;
    }
    // A remainder of 720 or less is kept, so short spells of the flag can add up across gaps.
    if (a <= kSodOffMs) {
        return false;
    }
    // Needs 64 bits, because 40 times a large u32 does not fit in 32. After 10 ms without the
    // flag, 2160 becomes 1760.
    const u64 d = static_cast<u64>(kSodDecay) * wholeMsSince(g_filter.t0);
    a = a > d ? static_cast<u32>(a - d) : 0u;
    g_filter.t0 = now();
    return false;
}

// Code 0 to 63 in steps of 1.875 degrees around 0, rounded and truncated toward zero, then nudged down.
int angleFromCode(u32 code)
{
    // The decrement below makes the scale symmetric: code 0 gives -58 and code 63 gives 58, codes
    // 31 and 32 both give 0, and codes 30 and 33 give -2 and 2.
    int a = static_cast<int>(static_cast<double>(code) * 1.875 - 59.0625 + 0.5);
    if (a > 0) {
        --a;
    }
    return a;
}

bool bit(u32 value, u32 index)
{
    return ((value >> index) & 1u) != 0;
}

// Bytes a validation reply of `part` must carry.
u32 validationSize(u8 part, bool packed)
{
    // Four packed targets of 20 bits make 10 bytes; a legacy target takes 3 bytes.
    const u32 perSensor = packed ? 10u : 12u;
    switch (part) {
    // The first part carries the targets of four sensors alone; the alarm bytes and the status
    // block come with the other two.
    case kPartFirstSensors: return 4 * perSensor;
    case kPartLastSensors: return 2 * perSensor + kBlocksSize;
    default: return ZAN_PAYLOAD_SENSORS * perSensor + kBlocksSize;
    }
}

// The bitmap has a byte for each field and a bit for each sensor, so joining the four bytes covers
// all fields of one sensor: {0, 0x04, 0, 0} is an alarm of sensor 3, raised by field 2.
bool anyAlarm(const u8 *bitmap, u32 sensor)
{
    return bit(static_cast<u32>(bitmap[0]) | bitmap[1] | bitmap[2] | bitmap[3], sensor - 1);
}

// Turns an index from 0 into an id from 1, in 32 bits so that 255 becomes 256 and not 0. An id out
// of range is logged but still returned.
u32 dynamicConfigId(u8 raw)
{
    const u32 c = static_cast<u32>(raw) + 1u;
    if (c > kRawDynamicConfigs) {
        ZAN_LOG_ERROR("Invalid value for currentDynamicConfigId");
    }
    return c;
}

// The status block's controller and sensor states, into each of `controller` and `sensors` that is asked for;
// true when the controller or one of the first `counted` sensors reports an error.
bool readStatusBlock(const u8 *b, u32 configId, u32 counted, ControllerStatus *controller,
                     std::vector<SensorStatus> *sensors)
{
    // Only the outputs asked for are examined: with a null controller or null sensors, their
    // errors are missing from the result, which later decides whether the filter is cleared.
    bool anyError = false;
    if (controller != nullptr) {
        controller->setFromSystemStatus(b[5], 0, b[0], b[1], b[2], b[3], b[4], static_cast<u8>(configId));
        anyError = controller->hasError();
    }
    std::vector<SensorStatus> statuses;
    if (sensors != nullptr) {
        for (u32 i = 1; i <= ZAN_PAYLOAD_SENSORS; ++i) {
            SensorStatus sensor;
            sensor.setId(static_cast<u8>(i));
            sensor.setErrorContext(b[6]);
            sensor.setRunning(bit(b[1], i - 1));
            sensor.setError(b[6 + i], 0, 0, 0);
            sensor.setInBoot(false);
            // The list holds all six sensors, but one beyond the count cannot raise the system
            // error.
            if (i <= counted) {
                anyError = anyError || sensor.hasError();
            }
            statuses.push_back(sensor);
        }
    }
    bool configuring = false;
    if (controller != nullptr) {
        controller->setSystemHasError(anyError);
        // Read only along with the controller; without it the sensors are told that no
        // configuration is under way.
        configuring = !bit(b[0], 7);
    }
    if (sensors != nullptr) {
        // A second pass, since the level needs the errors of all counted sensors. The finished
        // list then replaces the caller's.
        for (SensorStatus &sensor : statuses) {
            sensor.setLevelAndConfiguring(anyError, configuring);
        }
        *sensors = std::move(statuses);
    }
    return anyError;
}

// What the field results are read with: the picture, its form (packed from revision 33), whether it changed since
// the last one, the sensors whose fields are logged, and whether results are kept (the static-object filter of
// the packed form runs only then).
struct PictureReading {
    // Held by reference, so the picture must outlive this structure.
    const ZANValidationStatus &picture;
    bool packed;
    bool changed;
    bool anyError;
    u32 counted;
    bool keepResults;
};

SensorFieldValidation::Result fieldResult(u32 id, bool alarm, u32 distance, int angle, bool sod)
{
    SensorFieldValidation::Result field;
    field.id = id;
    field.alarm = alarm;
    field.targetFound = distance != 0;
    field.distance = distance;
    field.angle = angle;
    field.sod = sod;
    return field;
}

// Field `j` of sensor `i` (both from 1) in the form before revision 33: distance and angle of the target.
SensorFieldValidation::Result legacyFieldResult(const PictureReading &r, u32 i, u32 j, bool alarm)
{
    const ZANLegacyTarget &t = r.picture.legacyTargets[i - 1][j - 1];
    // Bit 15 is the static-object flag and must be masked off: 0x83E8 is a distance of 1000 with
    // the flag set.
    const u32 distance = t.distance & 0x7FFFu;
    const bool target = distance != 0;
    // The raw angle is offset by 90, so 100 becomes 10 and 45 becomes -45. A raw 0 gives 0, not
    // -90.
    const int angle = target && t.angle != 0 ? static_cast<int>(t.angle) - 90 : 0;
    const bool sod = controllerHas(kFieldGainAndStaticRevision) && bit(t.distance, 15);
    // In this form the filter runs for every field on each call, with or without a target, so a
    // call that keeps no results still advances it.
    const bool filtered = filterStaticObject(i - 1, j - 1, sod, r.anyError);
    const bool logged = i <= r.counted;
    if (logged && !target) {
        ZAN_LOG_INFO("\t Sensor %?i Field %?i: alarm=%b, no target found", i, j, alarm);
    } else if (logged) {
        ZAN_LOG_INFO("\t Sensor %?i Field %?i: alarm=%b, target distance=%6?i, angle=%3?i, muted=%?i, "
                     "sod=%?i, filtered_sod=%?i",
                     i, j, alarm, distance, angle, static_cast<int>(bit(r.picture.statusBlock[1], i - 1)),
                     static_cast<int>(sod), static_cast<int>(filtered));
    }
    return fieldResult(j, alarm, distance, angle, filtered);
}

// The same in the packed form: distance in steps of 100, azimuth and elevation codes.
SensorFieldValidation::Result packedFieldResult(const PictureReading &r, u32 i, u32 j, bool alarm)
{
    // Bits 0 to 6 are the distance, bit 7 the static-object flag, bits 8 to 13 the azimuth and
    // bits 14 to 19 the elevation. 0x82199 reads as distance 2500, flag set, azimuth code 33 (2
    // degrees) and elevation code 32 (0 degrees).
    const u32 v = r.picture.targets[i - 1][j - 1];
    const u32 distance = (v & 0x7Fu) * 100u;
    const bool target = distance != 0;
    const int angle = target ? angleFromCode((v >> 8) & 0x3Fu) : 0;
    // The elevation goes to the log only; the result has no place for it.
    const int elevation = target ? angleFromCode((v >> 14) & 0x3Fu) : 0;
    const bool sod = bit(v, 7);
    const bool logged = i <= r.counted;
    if (logged && r.changed && !target) {
        ZAN_LOG_INFO("\t Sensor %?i Field %?i: alarm=%b, no target found", i, j, alarm);
    } else if (logged && r.changed) {
        ZAN_LOG_INFO("\t Sensor %?i Field %?i: alarm=%b, target distance=%6?i, az=%3?i, el=%3?i, "
                     "sod=%?i encoded:0x%04x",
                     i, j, alarm, distance, angle, elevation, static_cast<int>(sod), static_cast<unsigned>(v));
    }
    bool filtered = false;
    // When the filter is skipped, the field's gathered time stays as it was, even if an error is
    // reported.
    if (target && r.keepResults) {
        filtered = filterStaticObject(i - 1, j - 1, sod, r.anyError);
    }
    return fieldResult(j, alarm, distance, angle, filtered);
}

// Every sensor's field results, logged, and appended to `validations` when asked for.
void readFieldResults(const PictureReading &r, std::vector<SensorValidation> *validations)
{
    if (validations != nullptr) {
        validations->reserve(validations->size() + ZAN_PAYLOAD_SENSORS);
    }
    std::vector<SensorFieldValidation::Result> fields;
    fields.reserve(kFields);
    for (u32 i = 1; i <= ZAN_PAYLOAD_SENSORS; ++i) {
        fields.clear();
        for (u32 j = 1; j <= kFields; ++j) {
            // Indexed the other way round from the targets: byte by field, bit by sensor.
            const bool alarm = bit(r.picture.alarmBitmap[j - 1], i - 1);
            const SensorFieldValidation::Result field =
                r.packed ? packedFieldResult(r, i, j, alarm) : legacyFieldResult(r, i, j, alarm);
            if (validations != nullptr) {
                fields.push_back(field);
            }
        }
        if (validations != nullptr) {
            SensorValidation validation;
            validation.setId(i);
            validation.setFieldResults(fields);
            validations->push_back(std::move(validation));
        }
    }
}

} // namespace

// The outputs are touched only once the whole picture has arrived. Validations are appended to the
// caller's list, whereas the sensor list is replaced.
bool ComManager::startValidation(std::vector<SensorValidation> *validations, std::vector<SensorStatus> *sensors,
                                 ControllerStatus *controller, u32 sensorCount)
{
    if (!connection) {
        return false;
    }
    const bool packed = controllerHas(kPackedTargetsRevision);
    // The status block names six sensors: a larger count would count sensors that do not exist.
    const u32 counted = std::min<u32>(sensorCount, ZAN_PAYLOAD_SENSORS);
    ZANValidationStatus picture{};
    // HTTP and bulk USB get everything in one reply. Other connections ask twice, and both parts
    // are unpacked into the same picture before anything is decoded.
    const u8 firstPart = comSessionState.httpOrBulkUsb ? kPartAll : kPartFirstSensors;
    for (u8 part = firstPart;; part = kPartLastSensors) {
        ZANPacket request{};
        ZANPacket reply{};
        beginRequest(request, ZAN_CMD_GET_VALIDATION_STATUS,
                     part == kPartLastSensors ? HeaderClass::TokenOnly : HeaderClass::NoMirroring);
        ZANPayload_packGetValidationStatus(&request, part);
        const int result = connection->sendCommandOnce(&request, &reply);
        // Result 1 asks for a new login, which is tried with the session's stored user and
        // password. The request itself is not repeated, so the call fails and the caller has to
        // ask again.
        if (result == 1) {
            u8 lockedSeconds = 0;
            // A password the controller refused has been forgotten: no login without one.
            if (!comSessionState.sessionPassword.empty()) {
                verifyPassword(comSessionState.sessionUser.c_str(), comSessionState.sessionPassword.c_str(),
                               &lockedSeconds, nullptr);
            }
            ZAN_LOG_INFO("Reauthentication required");
            return false;
        }
        if (result != 0) {
            u8 id = 0;
            u32 value = 0;
            ZANPayload_getVarValue(reply.payload, &id, &value);
            ZAN_LOG_WARNING("Validation NOT ok ret %d in %u", result, static_cast<unsigned>(value));
            return false;
        }
        // Checked for each part before it is unpacked: a packed reply with all sensors needs 60
        // bytes of targets, 4 alarm bytes and the status block.
        if (replyLength(reply) < validationSize(part, packed)) {
            ZAN_LOG_WARNING("Validation NOT ok: reply of %?i bytes", replyLength(reply));
            return false;
        }
        ZANPayload_unpackGetValidationStatus(&reply, &picture, part, comSessionState.paramVers);
        // Only the first part is followed by another request, so the loop makes at most two
        // rounds.
        if (part != kPartFirstSensors) {
            break;
        }
    }

    bool changed = false;
    // Governs logging alone: an unchanged packed picture is still decoded and handed out. The
    // legacy form is not compared and is logged on each call.
    if (packed && std::memcmp(&picture, &g_lastPicture, sizeof picture) != 0) {
        g_lastPicture = picture;
        changed = true;
    }
    const u32 c = dynamicConfigId(picture.statusBlock[19]);
    if (!packed || changed) {
        ZAN_LOG_INFO("Validation data: currentDynamicConfigId=%?i", c);
    }
    const bool anyError = readStatusBlock(picture.statusBlock, c, counted, controller, sensors);
    readFieldResults({picture, packed, changed, anyError, counted, validations != nullptr}, validations);
    return true;
}

// Makes a single try, and a failure leaves both outputs untouched. The static-object flag is
// logged for packed targets but not handed out.
bool ComManager::snapshotAlarmInfo(std::vector<SensorValidation> *validations, u8 *dynamicConfigIdOut)
{
    const bool packed = controllerHas(kPackedTargetsRevision);
    ExchangeArgs args;
    args.attempts = 1;
    ZANPacket reply{};
    bool ok = emptyExchange(ZAN_CMD_ALARM_INFO, HeaderClass::NoMirroring, acceptResponse, args, reply);
    // For six sensors this makes 29 bytes packed and 23 legacy: the targets, four alarm bytes and
    // the configuration index.
    const u32 needed = (packed ? 4u : 3u) * ZAN_PAYLOAD_SENSORS + 4u + 1u;
    if (ok && replyLength(reply) < needed) {
        ZAN_LOG_WARNING("Alarm info reply of %?i bytes", replyLength(reply));
        ok = false;
    }
    if (!ok) {
        u8 id = 0;
        u32 value = 0;
        ZANPayload_getVarValue(reply.payload, &id, &value);
        ZAN_LOG_WARNING("Alarm info NOT ok %lu", static_cast<unsigned long>(value));
        return false;
    }
    ZANAlarmInfo alarm{};
    ZANPayload_unpackAlarmInfo(&reply, &alarm, comSessionState.paramVers);
    ZAN_LOG_INFO("Alarm info ok");
    const u32 c = dynamicConfigId(alarm.dynamicConfigIndex);
    if (dynamicConfigIdOut != nullptr) {
        *dynamicConfigIdOut = static_cast<u8>(c);
    }
    ZAN_LOG_INFO("Validation data: currentDynamicConfigId=%?i", c);
    for (u32 i = 1; i <= ZAN_PAYLOAD_SENSORS; ++i) {
        const bool alarmOn = anyAlarm(alarm.alarmBitmap, i);
        u32 distance = 0;
        int angle = 0;
        if (!packed) {
            const ZANLegacyTarget &t = alarm.legacyTargets[i - 1];
            distance = t.distance;
            angle = distance != 0 && t.angle != 0 ? static_cast<int>(t.angle) - 90 : 0;
            if (distance == 0) {
                ZAN_LOG_INFO("\t Sensor %?i alarm=%b, no target found", i, alarmOn);
            } else {
                ZAN_LOG_INFO("\t Sensor %?i alarm=%b, target distance=%6?i, angle=%3?i", i, alarmOn, distance, angle);
            }
        } else {
            // The low 20 bits are laid out like a packed field target; the rest is dropped.
            const u32 v = alarm.targets[i - 1] & 0xFFFFFu;
            distance = (v & 0x7Fu) * 100u;
            angle = distance != 0 ? angleFromCode((v >> 8) & 0x3Fu) : 0;
            const int elevation = distance != 0 ? angleFromCode((v >> 14) & 0x3Fu) : 0;
            if (distance == 0) {
                ZAN_LOG_INFO("\t Sensor %?i alarm=%b, no target found", i, alarmOn);
            } else {
                ZAN_LOG_INFO("\t Sensor %?i alarm=%b, target distance=%6?i, angle=%3?i, elevation=%3?i, sod=%1?i", i,
                             alarmOn, distance, angle, elevation, static_cast<int>(bit(v, 7)));
            }
        }
        if (validations != nullptr) {
            // One field stands for the whole sensor, and its alarm is set when any of the four
            // fields has one.
            SensorFieldValidation field;
            field.setAlarm(alarmOn);
            field.setTargetFound(distance != 0);
            // Without a target, distance and angle keep the values the field was constructed with.
            if (distance != 0) {
                field.setDistance(distance);
                field.setAngle(angle);
            }
            SensorValidation validation;
            validation.setId(i);
            validation.setFields({field});
            validations->push_back(validation);
        }
    }
    return true;
}

} // namespace Corvane
