// One detection of a sensor's RCS reading: what getTargetRcsValues fills, four at a time.
#pragma once

#include "ZANTypes.h"

namespace Corvane {

struct RcsValueEntry {
    u32 sequenceNumber = 0;
    u16 distance = 0; // 0: no detection in this entry
    u16 azimuth = 0;  // the sensor's byte as sent; the viewer reads it as a signed 8-bit angle
    u32 rawRcs = 0;
};

} // namespace Corvane
