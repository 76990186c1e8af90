// Firmware update of the fieldbus module: acknowledged without a transfer.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

namespace Corvane {

using namespace MockDetail;

bool MockComManager::runFwUpdateNetx(std::string firmwarePath)
{
    (void)firmwarePath;
    return true;
}

} // namespace Corvane
