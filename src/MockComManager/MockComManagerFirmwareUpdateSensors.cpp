// Firmware update of the sensors: the simulated device reports its completion at once.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

namespace Corvane {

using namespace MockDetail;

bool MockComManager::runFwUpdateControllerSlaves(u32 sensorMask, std::string imagePath)
{
    (void)sensorMask;
    (void)imagePath;
    reportRestart(updateProgressCallback);
    return true;
}

bool MockComManager::runFwUpdateSensor(u8 node, std::string imagePath)
{
    (void)node;
    (void)imagePath;
    reportRestart(updateProgressCallback);
    return true;
}

} // namespace Corvane
