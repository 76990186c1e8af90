// The controller firmware-version words the tools act on, each named once, here: the word carries the major
// version in its top byte, the minor in the next and the patch in the lowest (0x02000001 is 2.0.1).
#pragma once

#include "ZANTypes.h"

// The first two firmware versions of the plain model names of the B types, and of the X1 models.
constexpr u32 kFirmware200 = 0x02000000u;
constexpr u32 kFirmware201 = 0x02000001u;
constexpr u32 kFirmware210 = 0x02010000u;
constexpr u32 kFirmware211 = 0x02010001u;

// A controller whose firmware is newer than 2.0.0 counts its sensors itself during a discovery, discovers them
// in fewer attempts and keeps the programming tool's status among its variables.
constexpr bool firmwareNewerThan200(u32 firmwareVersion)
{
    return firmwareVersion > kFirmware200;
}
