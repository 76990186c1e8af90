// Firmware of the sensors: restarting a sensor, which the simulated device only acknowledges.
#include "MockComManager.h"

namespace Corvane {

bool MockComManager::rebootSensor(u8 node, bool bootMode)
{
    (void)node;
    (void)bootMode;
    return true;
}

} // namespace Corvane
