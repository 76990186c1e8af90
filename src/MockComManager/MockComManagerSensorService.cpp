// Sensor service actions: field set, field table, OSSD, fault injection, LED, alarm bits, muting-input timing and
// the anti-tampering diagnostics.
#include "MockComManager.h"

#include "ZANPayload.h"
#include "ZANPayloadStatus.h"

#include <algorithm>

namespace Corvane {

bool MockComManager::setFieldV0(u8, u8, u8, u8, const ZANFieldV0 *)
{
    return true;
}

bool MockComManager::getFieldV0(u8, u8, u8, ZANFieldV0 *fields)
{
    if (fields != nullptr) {
        std::fill(fields, fields + 4, ZANFieldV0{});
    }
    return true;
}

bool MockComManager::setFieldsetId(u8)
{
    return true;
}

bool MockComManager::setOssd(u8, u8)
{
    return true;
}

bool MockComManager::getMutingTime()
{
    return true;
}

bool MockComManager::injectFaultExtended(u8, u32)
{
    return true;
}

bool MockComManager::injectFault(u8, u32)
{
    return true;
}

bool MockComManager::getSensorTestResults(u8 sensorCount, u32 *diagnostics)
{
    // Four words per sensor, for at most the six sensors a controller has: the caller's table ends there.
    if (diagnostics != nullptr) {
        std::fill(diagnostics, diagnostics + 4u * std::min<std::uint32_t>(sensorCount, ZAN_PAYLOAD_SENSORS), 0u);
    }
    return true;
}

bool MockComManager::blinkLed(u8 node)
{
    return hasSensorWithId(node);
}

bool MockComManager::getNodeAlarmStatus(u8 node, u32 *status)
{
    if (!hasSensorWithId(node)) {
        return false;
    }
    if (status != nullptr) {
        *status = 0;
    }
    return true;
}

bool MockComManager::fixAngle()
{
    return true;
}

} // namespace Corvane
