// Payload codecs of field geometry, controller and sensor status, validation and alarm data, input timing,
// discovery serial numbers and per-sensor revision records. Same rules as ZANPayload.h; several layouts depend
// on the controller's parameter revision, which the caller passes in.
#pragma once

#include "ZANPacket.h"
#include "ZANPayload.h"
#include "ZANTypes.h"

enum : u32 {
    ZAN_PAYLOAD_SENSORS = 6,
    // Node n of the sensors is bit n - 1 of a sensor mask.
    ZAN_PAYLOAD_ALL_SENSORS_MASK = (1u << ZAN_PAYLOAD_SENSORS) - 1u,
    ZAN_PAYLOAD_FIELDS = 4,
    ZAN_PAYLOAD_TABLE_CONFIGURATIONS = 3,
    ZAN_PAYLOAD_STATUS_BLOCK_SIZE = 20,
    ZAN_PAYLOAD_STATUS_SIZE = 39,
    ZAN_PAYLOAD_MUTING_SIZE = 48,
    ZAN_PAYLOAD_DISCOVERY_SIZE = 39,
    ZAN_PAYLOAD_INFO_REV_RECORD = 23,
    ZAN_PAYLOAD_RCS_GAIN_DEFAULT = 2000,
};

struct ZANFieldV0 {
    u8 workingMode;
    u8 fovWidth;
    u16 restartTimeout;
    u16 distance; // millimetres; 0 marks a field not in use
    u8 staticObjDetEnable;
    u16 RCSGain; // ZAN_PAYLOAD_RCS_GAIN_DEFAULT when the controller does not send it
    std::int16_t leftCorridor;
    std::int16_t rightCorridor;
    std::int16_t fovRightNegated; // -(fovWidth / 2) when not sent
};

struct ZANSensorFieldV0 {
    u8 sensor;        // from 1
    u8 configuration; // dynamic configuration number, from 1
    u8 firstField;
    u8 endField; // one past the last field
    ZANFieldV0 fields[ZAN_PAYLOAD_FIELDS];
};

// Fields by sensor, by configuration and by field.
struct ZANSensorFieldTable {
    u8 sensorCount;
    u8 firstConfiguration;
    u8 endConfiguration; // one past the last configuration
    ZANFieldV0 fields[ZAN_PAYLOAD_SENSORS][ZAN_PAYLOAD_TABLE_CONFIGURATIONS][ZAN_PAYLOAD_FIELDS];
};

struct ZANLegacyTarget {
    u16 distance;
    u8 angle;
};

struct ZANValidationStatus {
    u32 targets[ZAN_PAYLOAD_SENSORS][4];                   // from revision 33: four 20-bit values per sensor
    ZANLegacyTarget legacyTargets[ZAN_PAYLOAD_SENSORS][4]; // below revision 33
    u8 alarmBitmap[4];                                     // byte i: field i, bit j: sensor j
    u8 statusBlock[ZAN_PAYLOAD_STATUS_BLOCK_SIZE];
};

struct ZANAlarmInfo {
    u32 targets[ZAN_PAYLOAD_SENSORS];                   // from revision 33
    ZANLegacyTarget legacyTargets[ZAN_PAYLOAD_SENSORS]; // below 33: angle + 90, distance (0: no target)
    u8 alarmBitmap[4];
    u8 dynamicConfigIndex; // from 0
};

struct ZANStatusInfo {
    u8 statusBlock[ZAN_PAYLOAD_STATUS_BLOCK_SIZE];
    u16 values[7];
    u32 word;
    u8 lastByte;
};

struct ZANMutingInput {
    u32 timeLow;
    u32 timePeriod;
    u32 phase;
};

struct ZANMutingTime {
    ZANMutingInput inputs[4];
};

struct ZANDiscoverySensor {
    u32 serial;
    u8 nodeId;
    u8 extra;
};

struct ZANDiscoveryInfo {
    ZANDiscoverySensor sensors[ZAN_PAYLOAD_SENSORS];
};

struct ZANSensorRevision {
    u8 fwBuild;
    u32 hwVersion;
    u32 fwVersion;
    u32 serialNumber;
    u32 extcap;
    u32 hwid;
};

// sensors[s - 1] belongs to sensor number s.
struct ZANSensorInfoRev {
    u8 first; // sensor numbers, from 1
    u8 last;
    ZANSensorRevision sensors[ZAN_PAYLOAD_SENSORS];
};

// Field geometry. Sub-records: 6 bytes below revision 26, 9 from 26, 15 from 29.
void ZANPayload_packSensorFieldV0(ZANPacket *packet, const ZANSensorFieldV0 *record, u32 paramRev);
void ZANPayload_unpackSensorFieldV0(const ZANPacket *packet, ZANSensorFieldV0 *record, u32 paramRev);
// Refused when the counts exceed the table. The unpack clears the table, then fills what the reply holds.
void ZANPayload_packSensorFieldTable(ZANPacket *packet, const ZANSensorFieldTable *table, u32 paramRev);
void ZANPayload_unpackSensorFieldTable(const ZANPacket *packet, ZANSensorFieldTable *table, u32 paramRev);

// Validation: mode 0 sensors 0-3; mode 1 sensors 4-5, the bitmap and the status block; any other mode sensors
// 0-5 and both. The unpack leaves the fields that the mode does not carry as they were.
void ZANPayload_packGetValidationStatus(ZANPacket *packet, u8 mode);
void ZANPayload_unpackGetValidationStatus(const ZANPacket *packet, ZANValidationStatus *status, u8 mode, u32 paramRev);
void ZANPayload_packValidationStatus(ZANPacket *packet, const ZANValidationStatus *status, u8 mode);

void ZANPayload_unpackGetStatus(const ZANPacket *packet, ZANStatusInfo *status);
void ZANPayload_packStatus(ZANPacket *packet, const ZANStatusInfo *status);

// 29 bytes from revision 33, 23 below.
void ZANPayload_unpackAlarmInfo(const ZANPacket *packet, ZANAlarmInfo *alarm, u32 paramRev);
void ZANPayload_packAlarmInfo(ZANPacket *packet, const ZANAlarmInfo *alarm);

void ZANPayload_unpackGetMutingTime(const ZANPacket *packet, ZANMutingTime *muting);
void ZANPayload_packMutingTime(ZANPacket *packet, const ZANMutingTime *muting);

void ZANPayload_unpackGetDiscoverySerialNumber(const ZANPacket *packet, ZANDiscoveryInfo *info);
void ZANPayload_packDiscoverySerialNumber(ZANPacket *packet, const ZANDiscoveryInfo *info);

// GET_INFO_REV_S: [0] first, [1] last, then a 23-byte record per sensor; the length counts 23 per sensor.
void ZANPayload_packGetInfoRevS(ZANPacket *packet, const ZANSensorInfoRev *info);
// Returns the payload offset just past the last record read (2 when none was read).
u32 ZANPayload_unpackGetInfoRevS(const ZANPacket *packet, ZANSensorInfoRev *info);

// Helpers on byte pointers; each returns the number of bytes handled, 0 for a null pointer.
u32 ZANPayload_putStatusBlock(u8 *out, const u8 *block20);
u32 ZANPayload_getStatusBlock(const u8 *in, u8 *block20);
u32 ZANPayload_putWord(u8 *out, const u8 *word4);
u32 ZANPayload_getWord(const u8 *in, u8 *word4);
u32 ZANPayload_putU16Array7(u8 *out, const u16 *values7);
u32 ZANPayload_getU16Array7(const u8 *in, u16 *values7);

// Bit `sensor` of byte `field` of the bitmap as it lies in memory.
bool ZANPayload_testAlarmBit(u32 bitmap, u8 field, u8 sensor);
void ZANPayload_setAlarmBit(u8 *bitmap, u8 field, u8 sensor, bool on);
