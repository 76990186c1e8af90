// The configuration stream: sections of items, each section closed by the CRC-32 of its items.
// Readers and writers move one item at a time through a caller-owned working buffer and stop at an item
// boundary when the buffer runs out (needMore), so the stream can travel in blocks.
#pragma once

#include "ZANTypes.h"

enum ZANP_SECTION : u8 {
    ZANP_SECTION_GLOBAL = 0,
    ZANP_SECTION_HASH = 1,
    ZANP_SECTION_PARAMETERS = 2,
    ZANP_SECTION_FIELDSETS = 3,
    ZANP_SECTION_FIELDSETS_CRC32 = 4,
    ZANP_SECTION_SENS_REV = 5,
    ZANP_SECTION_CU_REV = 6,
    ZANP_SECTION_USER_INFO = 7,
    ZANP_SECTION_CIP_SAFETY = 8,
    ZANP_SECTION_GLOBAL_CRC32 = 9,
};

enum ZANP_FIELD_TYPE : u8 {
    ZANP_FIELD_TYPE_0 = 0,
    ZANP_FIELD_TYPE_1 = 1,
    ZANP_FIELD_TYPE_2 = 2,
    ZANP_FIELD_TYPE_3 = 3,
    ZANP_FIELD_TYPE_4 = 4,
    ZANP_FIELD_TYPE_5 = 5,
};

enum : u32 {
    ZAN_CONFIG_STREAM_ITEM_SIZE = 5, // open, close and value items
    ZAN_CONFIG_STREAM_SENSOR_REV_SIZE = 41,
    ZAN_CONFIG_STREAM_SENSOR_BLOCK_SIZE = 52,
    ZAN_CONFIG_STREAM_HASH_SIZE = 28,
    ZAN_CONFIG_STREAM_USER_INFO_SIZE = 760,
    ZAN_CONFIG_STREAM_PARAMETER_COUNT = 250,
    ZAN_CONFIG_STREAM_CU_REV_COUNT = 16,
    ZAN_CONFIG_STREAM_SENSOR_REV_COUNT = 8,
    ZAN_CONFIG_STREAM_FIELD_MAX_SIZE = 33, // a field sub-record of type 4 or 5 with shape 1
    ZAN_CONFIG_STREAM_FIELDSET_MAX_SIZE = 139 + 52,
};

struct ZANConfigStreamCtx {
    u32 sectionId;
    u32 runningCrc;
    u8 *buf;
    u32 capacity;
    u32 pos;
    u32 length;
    u16 expectedCount;
    u16 itemIndex;
};

struct ZANConfigField {
    u8 isUsed;
    u8 workingMode;
    u16 restartTimeout;
    u8 staticObjDetEnable;
    u16 RCSGain;
    u8 fovShapeType;
    // For field types 4 and 5 the twelve values from maxRangeCm to the end of shapeExtra are the shape values.
    u16 maxRangeCm;
    u16 minRangeCm;
    i16 leftStart;
    i16 rightEnd;
    i16 leftCorridor;
    i16 rightCorridor;
    u16 shapeExtra[6];
    u8 shapeTail;
};

struct ZANFieldset {
    u8 paramTypeAndRev;
    u8 hasSensorBlock;
    u8 aux2;
    ZANConfigField fields[4];
    u8 blockBytes[3];
    u32 blockWords[3];
    u16 blockHalves[7];
    u8 blockTail[6];
    u32 blockValues[5]; // only the most significant byte of blockValues[4] travels
};

void ZANConfigStream_reset(ZANConfigStreamCtx *ctx);
ZANConfigStreamCtx *ZANConfigStream_init(ZANConfigStreamCtx *ctx, u8 *buf, u32 capacity);
u32 ZANConfigStream_getFree(const ZANConfigStreamCtx *ctx);
u32 ZANConfigStream_getAvailable(const ZANConfigStreamCtx *ctx);
u32 ZANConfigStream_getLength(ZANConfigStreamCtx *ctx);
void ZANConfigStream_setLength(ZANConfigStreamCtx *ctx, u32 n);
void ZANConfigStream_compact(ZANConfigStreamCtx *ctx);

// Writers: 0, or -1 for a null pointer or a bad argument. needMore: the item did not fit; send the buffer,
// setLength(0) and call again (ranges and raw items resume where they stopped). done: the item or range is complete.
int ZANConfigStream_writeOpenSection(ZANConfigStreamCtx *ctx, u8 id, u32 count, bool *needMore, bool *done);
int ZANConfigStream_writeCloseSection(ZANConfigStreamCtx *ctx, bool *needMore, bool *done);
int ZANConfigStream_writeValueRange(ZANConfigStreamCtx *ctx, u8 first, u8 last, const u32 *values, bool *needMore,
                                    bool *done);
int ZANConfigStream_writeParameters(ZANConfigStreamCtx *ctx, u8 first, u8 last, const u32 *values, bool *needMore,
                                    bool *done);
int ZANConfigStream_writeValueCount(ZANConfigStreamCtx *ctx, const u32 *values, u8 count, bool *needMore, bool *done);
int ZANConfigStream_writeCuRev(ZANConfigStreamCtx *ctx, const u32 *values, bool *needMore, bool *done);
int ZANConfigStream_writeSensorRev(ZANConfigStreamCtx *ctx, u8 sensor, const u32 *values, bool *needMore, bool *done);
int ZANConfigStream_writeBytes(ZANConfigStreamCtx *ctx, const u8 *src, u16 size, bool *needMore, bool *done);
int ZANConfigStream_writeHash(ZANConfigStreamCtx *ctx, const u8 *src, bool *needMore, bool *done);
int ZANConfigStream_writeUserInfo(ZANConfigStreamCtx *ctx, const u8 *src, bool *needMore, bool *done);
int ZANConfigStream_writeFieldset(ZANConfigStreamCtx *ctx, u8 fieldType, u8 configIndex, u8 sensorIndex,
                                  const ZANFieldset *fieldset, bool *needMore, bool *done);

// Readers: 0, or -1 for a null pointer, a too small table or a fieldset whose size does not match its type.
// needMore: the item is not complete in the buffer (the unread tail has been moved to the buffer's start).
int ZANConfigStream_readOpenSection(ZANConfigStreamCtx *ctx, u8 *id, u32 *count, bool *needMore, bool *done);
int ZANConfigStream_readCloseSection(ZANConfigStreamCtx *ctx, bool *ok, bool *needMore, bool *done);
int ZANConfigStream_readValues(ZANConfigStreamCtx *ctx, u32 *values, u8 tableSize, bool *needMore, bool *done);
int ZANConfigStream_readParameters(ZANConfigStreamCtx *ctx, u32 *values, u8 tableSize, bool *needMore, bool *done);
int ZANConfigStream_readCrcList(ZANConfigStreamCtx *ctx, u32 *values, u8 tableSize, bool *needMore, bool *done);
int ZANConfigStream_readCuRev(ZANConfigStreamCtx *ctx, u32 *values, u8 tableSize, bool *needMore, bool *done);
int ZANConfigStream_readBytes(ZANConfigStreamCtx *ctx, u8 *dst, u16 dstSize, bool *needMore, bool *done);
int ZANConfigStream_readHash(ZANConfigStreamCtx *ctx, u8 *dst, u16 dstSize, bool *needMore, bool *done);
int ZANConfigStream_readUserInfo(ZANConfigStreamCtx *ctx, u8 *dst, u16 dstSize, bool *needMore, bool *done);
int ZANConfigStream_readSensorRev(ZANConfigStreamCtx *ctx, u8 *sensor, u32 *values, u8 tableSize, bool *needMore,
                                  bool *done);
int ZANConfigStream_readFieldset(ZANConfigStreamCtx *ctx, u8 *fieldType, u8 *configIndex, u8 *sensorIndex,
                                 ZANFieldset *fieldset, bool *needMore, bool *done);

// One field sub-record. *size: on entry the bytes available at `bytes`, on return the sub-record's length.
// -1 for a null pointer or when the sub-record needs more than the bytes available (nothing is touched then).
int ZANConfigStream_putField(u8 fieldType, const ZANConfigField *record, u8 *bytes, u32 *size);
int ZANConfigStream_getField(u8 fieldType, ZANConfigField *record, const u8 *bytes, u32 *size);

// The field type of a configuration written to a controller below revision 34, whose sensors' fields have no
// type of their own: the family without corridors keeps a narrow or a wide field (type 0); the family with
// corridors keeps the field's width, from revision 26 with static-object detection and gain, and its corridors
// and right edge from revision 32 in a stream (from 29 in the field table, which has the same layout).
u8 ZANConfigStream_legacyFieldType(u32 paramRevision, bool corridorFamily, bool streamed);
// Whether the sub-record of this type carries the record's values without cutting one to another value: the
// width (right edge minus left edge) in a byte, the depth in millimetres in 16 bits, and for type 3 the
// corridors in millimetres in 16 bits. Types 4 and 5 carry every member at its own width.
bool ZANConfigStream_fieldFits(u8 fieldType, const ZANConfigField *record);

// Length of the field sub-record of this type; fovShapeType matters for types 4 and 5 only.
u32 ZANConfigStream_fieldSize(u8 fieldType, u8 fovShapeType);
// Length of a whole fieldset item of this type.
u32 ZANConfigStream_fieldsetSize(u8 fieldType, bool hasSensorBlock);
