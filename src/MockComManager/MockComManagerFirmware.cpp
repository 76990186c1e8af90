// Firmware of the sensors: restarting a sensor, which the simulated device only acknowledges.
#include "MockComManager.h"

namespace Corvane {

bool MockComManager::rebootSensor(u8, bool)
{
    return true;
}

} // namespace Corvane
