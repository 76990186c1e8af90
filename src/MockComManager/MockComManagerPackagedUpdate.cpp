// The packaged firmware update: the simulated device reports its completion at once.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

namespace Corvane {

using namespace MockDetail;

bool MockComManager::runPackagedUpdate(std::string packagePath, bool force, u8 sensorMask, bool *restarted,
                                       int *errorCode)
{
    (void)packagePath;
    (void)force;
    (void)sensorMask;
    reportRestart(updateProgressCallback);
    if (restarted != nullptr) {
        *restarted = false;
    }
    if (errorCode != nullptr) {
        *errorCode = 0;
    }
    return true;
}

} // namespace Corvane
