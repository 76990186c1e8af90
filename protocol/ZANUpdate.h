// Firmware-update records: the update manifest that comes with every package component ([tag][u8 length][value]),
// and the tagged command records of the secure update ([tag][u32 length][value]). Both keep numbers little-endian.
#pragma once

#include "ZANTypes.h"

enum : u32 {
    ZAN_MANIFEST_SHORT_TEXT_SIZE = 32,
    ZAN_MANIFEST_BLOCK_SIZE = 128,
    ZAN_MANIFEST_ENTRY_SIZE = 32,
    ZAN_MANIFEST_STATE_DONE = 20,
    ZAN_SECURE_UPDATE_HEADER_SIZE = 5,
    ZAN_SECURE_UPDATE_BUFFER_SIZE = 1489,
};

// Where a package's component goes (the manifest's tag 18).
enum : u8 {
    ZAN_MANIFEST_DST_COMMUNICATION_MODULE = 0, // the controller's secure Ethernet module
    ZAN_MANIFEST_DST_CONTROLLER = 1,
    ZAN_MANIFEST_DST_SENSORS = 2,           // the configured sensors, through the controller's boot loader
    ZAN_MANIFEST_DST_FLAVOURED_SENSORS = 3, // the sensors whose hardware kind fits the firmware flavour
};

// The device families (the manifest's tag 1) that the selection of a component tells apart.
enum : u32 {
    ZAN_MANIFEST_FAMILY_COMMUNICATION_MODULE = 2,
    ZAN_MANIFEST_FAMILY_FLAVOURED_SENSORS = 11,
};

enum : u8 {
    ZAN_MANIFEST_TAG_DEVICE_FAMILY = 1,
    ZAN_MANIFEST_TAG_DEVICE_MODEL = 2,
    ZAN_MANIFEST_TAG_VERSION = 3,
    ZAN_MANIFEST_TAG_VERSION_TEXT = 4,
    ZAN_MANIFEST_TAG_SECURITY_A = 5,
    ZAN_MANIFEST_TAG_INFO = 6,
    ZAN_MANIFEST_TAG_SECURITY_B = 7,
    ZAN_MANIFEST_TAG_SECURITY_C = 8,
    ZAN_MANIFEST_TAG_ENTRY = 9,
    ZAN_MANIFEST_TAG_BLOCK10 = 10,
    ZAN_MANIFEST_TAG_VALUE11 = 11,
    ZAN_MANIFEST_TAG_VALUE12 = 12,
    ZAN_MANIFEST_TAG_ENTRIES_START = 13,
    ZAN_MANIFEST_TAG_VALUE14 = 14,
    ZAN_MANIFEST_TAG_ENTRY_COUNT = 15,
    ZAN_MANIFEST_TAG_TEXT16 = 16,
    ZAN_MANIFEST_TAG_FLAG17 = 17,
    ZAN_MANIFEST_TAG_DST = 18,
    ZAN_MANIFEST_TAG_FW_FLAVOR = 19,
};

struct ZANManifestCtx {
    u32 deviceFamily;
    u32 deviceModel;
    u32 version;
    u8 versionText[ZAN_MANIFEST_SHORT_TEXT_SIZE];
    i32 versionTextLength;
    u8 securityA;
    u8 info[ZAN_MANIFEST_BLOCK_SIZE];
    i32 infoLength;
    u8 securityB;
    u8 securityC;
    u8 entry[ZAN_MANIFEST_ENTRY_SIZE];
    i32 entryLength;
    u8 block10[ZAN_MANIFEST_BLOCK_SIZE];
    i32 block10Length;
    u32 value11;
    u32 value12;
    u32 value14;
    u32 entryCount;
    u8 text16[ZAN_MANIFEST_SHORT_TEXT_SIZE];
    i32 text16Length;
    u8 flag17;
    u8 dst;
    u32 fwFlavor;

    u32 headerBytes; // parsing: manifest bytes before the first tag 13; writing entries: entries written
    u8 tag13Seen;
    u32 bytesBeforeBlock10;
    u8 block10Seen;

    void *hooksA[3];
    void *hooksB[3];
    void *hooksC[6];
};

ZANManifestCtx *ZANUpdate_initManifestCtx(ZANManifestCtx *ctx);
int ZANUpdate_parseManifest(ZANManifestCtx *ctx, const u8 *data, u32 size, u32 *position);
int ZANUpdate_validateManifest(const ZANManifestCtx *ctx, u8 expectedDst);
int ZANUpdate_getManifestEntry(ZANManifestCtx *ctx, const u8 *data, u32 size, u32 *position, i32 wanted, i32 *seen);
int ZANUpdate_writeManifest(const ZANManifestCtx *ctx, u8 *out, u32 size, u32 *written, u8 *state);
int ZANUpdate_writeManifestEntry(ZANManifestCtx *ctx, u8 *out, u32 size, u32 *written);
int ZANUpdate_writeManifestTag10(const ZANManifestCtx *ctx, u8 *out, u32 size, u32 *written);
bool ZANUpdate_getDefaultManifestCtx(ZANManifestCtx **out);

bool ZANUpdate_setHooksA01(ZANManifestCtx *ctx, void *hook0, void *hook1);
int ZANUpdate_setHooksA02(ZANManifestCtx *ctx, void *hook0, void *hook2); // 1 when stored, 0 when refused
bool ZANUpdate_setHooksB(ZANManifestCtx *ctx, void *hook0, void *hook1, void *hook2);
bool ZANUpdate_setHookC0(ZANManifestCtx *ctx, void *hook);
int ZANUpdate_setHookC1(ZANManifestCtx *ctx, void *hook); // 0 when stored, -1 when refused
bool ZANUpdate_setHooksC2to5(ZANManifestCtx *ctx, void *hook2, void *hook3, void *hook4, void *hook5);

// Manifest record helpers: bytes consumed or written, or a negative code.
int ZANUpdate_readTag(const u8 *p, u32 left, u8 *tag);
int ZANUpdate_readTlvValue(const u8 *p, u32 left, void *dst, u32 *length, u8 max);
int ZANUpdate_readTlvU32(const u8 *p, u32 left, u32 *dst);
int ZANUpdate_readTlvU8(const u8 *p, u32 left, u8 *dst);
int ZANUpdate_skipTlvValue(const u8 *p, u32 left);
int ZANUpdate_putManifestTlv(u8 *out, u32 left, u8 tag, const void *value, u8 length);
int ZANUpdate_putManifestU32(u8 *out, u32 left, u8 tag, u32 value);
int ZANUpdate_putManifestU8(u8 *out, u32 left, u8 tag, u8 value);
int ZANUpdate_putTag(u8 *out, u32 left, u8 tag);

// ---- Secure-update command records ----

struct ZANSecureUpdateCmd {
    u8 command;
    u8 param2;
    u32 dataLength;
    const u8 *data; // decoded: points into the reply buffer
    u32 param4;
    u32 param5;
    u32 param6;
    u8 param7;
    const u8 *data2; // decoded: points into the reply buffer
    u32 data2Length;
    u32 param8;
    u32 param9;
    void *extension;
};

using ZANUpdateEncodeExtension = int (*)(const ZANSecureUpdateCmd *record, u8 *buffer, u32 capacity, u32 *written);
using ZANUpdateDecodeExtension = int (*)(ZANSecureUpdateCmd *record, u8 tag, u32 valueLength, const u8 *data, u32 size,
                                         u32 *position);

int ZANUpdate_initCommand(ZANSecureUpdateCmd *cmd);
int ZANUpdate_encodeCommand(const ZANSecureUpdateCmd *cmd, u8 *buffer, u32 capacity, u32 *written);
int ZANUpdate_decodeCommand(ZANSecureUpdateCmd *cmd, const u8 *data, u32 size);
int ZANUpdate_setEncodeExtension(ZANUpdateEncodeExtension callback);
int ZANUpdate_setDecodeExtension(ZANUpdateDecodeExtension callback);

int ZANUpdate_putTlv(u8 tag, const void *value, u32 length, u8 *buffer, u32 capacity, u32 *position);
int ZANUpdate_putU32Field(u8 tag, u32 value, u8 *buffer, u32 capacity, u32 *position);
int ZANUpdate_putU8Field(u8 tag, u8 value, u8 *buffer, u32 capacity, u32 *position);
int ZANUpdate_putBytesField(u8 tag, const void *value, u32 length, u8 *buffer, u32 capacity, u32 *position);
int ZANUpdate_getTlvHeader(u8 *tag, u32 *length, const u8 *data, u32 size, u32 *position);
int ZANUpdate_copyValue(void *dst, u32 length, const u8 *data, u32 size, u32 *position);
int ZANUpdate_refValue(const u8 **out, u32 length, const u8 *data, u32 size, u32 *position);
