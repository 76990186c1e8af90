// RCS reading: the simulated device has no detections; the requests are acknowledged.
#include "MockComManager.h"

namespace Corvane {

bool MockComManager::getTargetRcs(u8 node)
{
    (void)node;
    return true;
}

bool MockComManager::getHeatmap(u8 node)
{
    (void)node;
    return true;
}

bool MockComManager::startRcsAcquisition(u8 node)
{
    (void)node;
    return true;
}

bool MockComManager::getTargetRcsValues(u8 node, RcsValueEntry *entries)
{
    // The simulated sensor reports no values: every entry stays as it was.
    (void)node;
    (void)entries;
    return true;
}

} // namespace Corvane
