// External flash: the simulated device has none; opening and reading succeed empty, the profile write and the
// self-test fail.
#include "MockComManager.h"

namespace Corvane {

bool MockComManager::extFlashEncode(u8 *, u32 *, u8, u8, u8, u8, const u32 *)
{
    return true;
}

bool MockComManager::extFlashDecode(const u8 *, u32 *, u8, u8, u8, u8, u32 *)
{
    return true;
}

bool MockComManager::extFlashOpen(u32, u32, u32, bool)
{
    return true;
}

bool MockComManager::extFlashClose()
{
    return true;
}

int MockComManager::extFlashWrite(u8 *, u32)
{
    return 0;
}

bool MockComManager::extFlashWriteProfiles()
{
    return false;
}

bool MockComManager::extFlashReadProfiles()
{
    return true;
}

bool MockComManager::extFlashTest()
{
    return false;
}

int MockComManager::extFlashRead(u8 *, u32 *length, u32)
{
    if (length != nullptr) {
        *length = 0;
    }
    return 0;
}

} // namespace Corvane
