// The packaged firmware update: the simulated device reports its completion at once.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

namespace Corvane {

using namespace MockDetail;

bool MockComManager::runPackagedUpdate(std::string, bool, u8, bool *restarted, int *errorCode)
{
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
