// The controller's configuration as one plain record, laid out the way the controller keeps it: the
// parameter table, the detection fields of every dynamic configuration, checksums, revision words, a status
// snapshot and the configuration hash. Filled from the configuration stream, sent back as one, and converted
// to and from the configuration bag.
#pragma once

#include "CipFieldbusRecord.h"
#include "ZANConfigStream.h"
#include "ZANPayloadStatus.h"
#include "ZANTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Corvane {

constexpr std::size_t kRawParamCount = 250;
constexpr std::size_t kRawDynamicConfigs = 32;
constexpr std::size_t kRawFieldsPerSensor = 4;
constexpr std::size_t kRawRevisionWords = 16;
constexpr std::size_t kRawCipSafetyParams = 46;

// One detection field of one sensor in one dynamic configuration; the stream codec reads and writes it.
using RawFieldRecord = ZANConfigField;

// A field's depth in millimetres from its ends in centimetres, as the controller sent them. A far end before the
// near end has no true depth: it keeps the 16-bit difference it always had.
inline std::uint32_t fieldDepthMm(const RawFieldRecord &field)
{
    const std::uint32_t depth = (static_cast<std::uint32_t>(field.maxRangeCm) - field.minRangeCm) * 10u;
    return field.maxRangeCm >= field.minRangeCm ? depth : (depth & 0xFFFFu);
}

using RawParams = u32[kRawParamCount];
using RawSensorFields = RawFieldRecord[ZAN_PAYLOAD_SENSORS][kRawFieldsPerSensor];
using RawFieldSets = RawSensorFields[kRawDynamicConfigs];

// Extended block of a sensor's first fieldset item; only the stream codec uses it.
struct RawSensorExtData {
    u8 bytes[3] = {};
    u32 words[3] = {};
    u16 halves[7] = {};
    u8 tail[6] = {};
    u32 values[5] = {};
};

// The controller status of the GET_STATUS reply that follows a configuration read, in reply order.
struct RawStatusSnapshot {
    u8 statusFlags = 0; // bit 4 clear: waiting for restart, bit 5 clear: stop, bit 7 clear: configuring
    u8 runningBits = 0; // bit i: sensor i + 1 runs
    u8 ossdBits = 0;
    u8 inputBits = 0;
    u8 inputChannelBits = 0;
    u8 controllerErrorCode = 0;
    u8 errorContext = 0; // sensor family that the sensors' status texts use
    u8 sensorErrorCodes[ZAN_PAYLOAD_SENSORS] = {};
    u8 sensorFieldBits[ZAN_PAYLOAD_SENSORS] = {};
    u8 dynamicConfigId = 0;
    u16 controllerErrorDetail = 0; // also the mask of the sensors an error affects
    u16 sensorErrorDetails[ZAN_PAYLOAD_SENSORS] = {};
    u32 temperature = 0;
    u8 teachinFeedback = 0;
};

// Every member is zero in a new record; copies copy every member.
struct RawSystemConfiguration {
    u8 fieldType[ZAN_PAYLOAD_SENSORS] = {}; // ZANP_FIELD_TYPE of each sensor's fieldset items
    RawParams params = {};                  // index = parameter number
    RawFieldSets fieldSets = {};            // [dynamic configuration][sensor slot][field]
    u8 sensorValidity[ZAN_PAYLOAD_SENSORS] = {};
    RawSensorExtData sensorExtData[ZAN_PAYLOAD_SENSORS] = {};
    u8 fieldSetAux[kRawDynamicConfigs][ZAN_PAYLOAD_SENSORS] = {};
    u32 fieldSetCrcs[kRawDynamicConfigs] = {};
    u32 controllerRevisions[kRawRevisionWords] = {};
    u32 sensorRevisions[ZAN_PAYLOAD_SENSORS][kRawRevisionWords] = {};
    u32 sensorInternalFirmware[ZAN_PAYLOAD_SENSORS] = {}; // bytes 2, 1, 0: the three version numbers
    RawStatusSnapshot statusSnapshot;
    std::string configHash; // Base64 text
    CipFieldbusRecord cipFieldbus;
    u32 reserved = 0;
    u32 cipSafetyParams[kRawCipSafetyParams] = {};
    u32 globalCrc = 0;
    i16 rcsReduction[kRawDynamicConfigs][ZAN_PAYLOAD_SENSORS][kRawFieldsPerSensor] = {};
    u32 environmentalRobustness2[ZAN_PAYLOAD_SENSORS] = {}; // 1 = on
};

} // namespace Corvane
