// Identity lookups of the controller and its sensors: model code texts, hardware indexes and the
// compatibility checks used when firmware components are chosen.
#pragma once

#include "ZANTypes.h"

using i32 = std::int32_t;

enum : u32 {
    ZAN_ID_CODES_TEXT_SIZE = 32, // smallest out buffer the name lookups accept
};

struct ZANIdCodesNameRow {
    i32 id;
    const char *name;
};

struct ZANIdCodesBits17 {
    u32 low;
    u8 mid;
    u8 high;
};

// Texts are copied as by a bounded copy of outSize bytes, zero-padded, and always terminated.
int ZANIdCodes_getControllerModelName(u32 typeId, u32 revision, u32 spare, char *out, u32 outSize);
int ZANIdCodes_getControllerModelType(const char *code, i32 *typeId);
u32 ZANIdCodes_getHwIndex(u32 hardwareId);
int ZANIdCodes_isUpdateCompatible(const char *versionText, u32 firmwareVersion, u32 hardwareRevision);
int ZANIdCodes_checkBootRevision(u32 bootRevision);
int ZANIdCodes_isFlavorCompatible(u32 deviceFamily, u32 flavour, u32 spare, u32 sensorModelType);
int ZANIdCodes_getSensorModelName(u32 modelType, char *out, u32 outSize);
// A null customer code selects the default edition.
int ZANIdCodes_getSensorModelNameByCustomer(u32 modelType, const char *customerCode, char *out, u32 outSize);
int ZANIdCodes_lookupName(u32 id, const ZANIdCodesNameRow *table, u32 rows, char *out, u32 outSize);
int ZANIdCodes_isInList(i32 key, const i32 *list, u32 count);
bool ZANIdCodes_isFlavor2Hw(u32 sensorModelType);
bool ZANIdCodes_isFlavor3Hw(u32 sensorModelType);
bool ZANIdCodes_isFlavor4Hw(u32 sensorModelType);
bool ZANIdCodes_isFlavor5Hw(u32 sensorModelType);
bool ZANIdCodes_isFlavor6Hw(u32 sensorModelType);
int ZANIdCodes_splitBits6(u32 word, u8 out[5]);
int ZANIdCodes_splitBits17(u32 word, ZANIdCodesBits17 *out);
