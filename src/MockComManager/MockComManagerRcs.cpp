// RCS reading: the simulated device has no detections; the requests are acknowledged.
#include "MockComManager.h"

namespace Corvane {

bool MockComManager::getTargetRcs(u8)
{
    return true;
}

bool MockComManager::getHeatmap(u8)
{
    return true;
}

bool MockComManager::startRcsAcquisition(u8)
{
    return true;
}

bool MockComManager::getTargetRcsValues(u8, RcsValueEntry *)
{
    // The simulated sensor reports no values: every entry stays as it was.
    return true;
}

} // namespace Corvane
