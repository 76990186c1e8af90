// One decoded record of the controller's event or diagnostic log.
#pragma once

#include <cstdint>

namespace Corvane {

struct EventLogRecord {
    std::uint32_t relTime = 0; // seconds on the controller's clock since its last boot
    std::uint32_t absTime = 0; // seconds since 2000-01-01 00:00:00 UTC; 0 while unknown
    std::uint8_t source = 0;   // bits 0-2 sensor (0 the unit), 3 field present, 4-5 field - 1, 6 JUP family
    std::uint8_t code = 0;     // 30 to 52 events, any other value a status raw code
    std::uint16_t param = 0;

    friend bool operator==(const EventLogRecord &, const EventLogRecord &) = default;
};

} // namespace Corvane
