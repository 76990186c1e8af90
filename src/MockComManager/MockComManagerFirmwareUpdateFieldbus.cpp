// Firmware update of the fieldbus module: acknowledged without a transfer.
#include "MockComManager.h"

namespace Corvane {

bool MockComManager::runFwUpdateNetx(std::string)
{
    return true;
}

} // namespace Corvane
