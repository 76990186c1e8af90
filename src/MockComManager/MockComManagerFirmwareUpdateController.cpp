// Firmware update of the controller: the simulated device reports its completion at once.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

namespace Corvane {

using namespace MockDetail;

bool MockComManager::runFwUpdateController(std::string)
{
    reportRestart(updateProgressCallback);
    return true;
}

} // namespace Corvane
