// Firmware updates, what they share: the boot-mode entry, which the simulated device only acknowledges.
#include "MockComManager.h"

namespace Corvane {

bool MockComManager::enterBootMode()
{
    return true;
}

bool MockComManager::enterBootModeSelect(u8, bool)
{
    return true;
}

} // namespace Corvane
