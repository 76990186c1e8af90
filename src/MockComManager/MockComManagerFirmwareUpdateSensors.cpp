// Firmware update of the sensors: the simulated device reports its completion at once.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

namespace Corvane {

using namespace MockDetail;

bool MockComManager::runFwUpdateControllerSlaves(u32, std::string)
{
    reportRestart(updateProgressCallback);
    return true;
}

bool MockComManager::runFwUpdateSensor(u8, std::string)
{
    reportRestart(updateProgressCallback);
    return true;
}

} // namespace Corvane
