// Firmware updates, what they share: the boot-mode entry, which the simulated device only acknowledges.
#include "MockComManager.h"

namespace Corvane {

bool MockComManager::enterBootMode()
{
    return true;
}

bool MockComManager::enterBootModeSelect(u8 selector, bool reboot)
{
    (void)selector;
    (void)reboot;
    return true;
}

} // namespace Corvane
