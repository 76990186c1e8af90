// Big-endian integer access and the checksums of the controller's wire protocol.
#pragma once

#include "ZANTypes.h"

// Byte order: the caller passes valid pointers; nothing is checked.
u16 ZANUtils_readU16BE(const u8 *p);
void ZANUtils_writeU16BE(u16 value, u8 *out);
u32 ZANUtils_readU32BE(const u8 *p);
void ZANUtils_writeU32BE(u32 value, u8 *out);
u64 ZANUtils_readU64BE(const u8 *p);
void ZANUtils_writeU64BE(u64 value, u8 *out);

// CRC-32 (reflected polynomial 0xEDB88320) that chains: crc(A+B) == crc32(crc32(0, A), B).
// Bytes whose index lies in [skipStart, skipStart + skipLength) leave the CRC unchanged.
u32 ZANUtils_crc32Window(u32 previous, const u8 *data, size_t length, u32 skipStart, u32 skipLength);
u32 ZANUtils_crc32(u32 previous, const u8 *data, size_t length);
u32 ZANUtils_crc32Ex(u32 previous, const u8 *data, size_t length, u32 skipStart, u32 skipLength, u8 invertIn,
                     u8 invertOut);

// CRC-16/MODBUS: start 0xFFFF, reflected polynomial 0xA001, no final XOR.
u16 ZANUtils_crc16Modbus(const u8 *data, size_t length);
