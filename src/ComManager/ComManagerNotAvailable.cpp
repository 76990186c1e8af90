// Operations of the interface that this manager does not carry out yet. Each answers the interface's failure
// (false, -1 or an error word) with one error line and touches neither the device nor its outputs.
#include "ComManager.h"

#include "ErrCodeRetVal_t.h"
#include "Log.h"

namespace Corvane {

namespace {

void notAvailable(const char *operation)
{
    ZAN_LOG_ERROR("%s is not available in this build", std::string(operation));
}

} // namespace

bool ComManager::extFlashEncode(u8 *, u32 *, u8, u8, u8, u8, const u32 *)
{
    notAvailable("extFlashEncode");
    return false;
}

bool ComManager::extFlashDecode(const u8 *, u32 *, u8, u8, u8, u8, u32 *)
{
    notAvailable("extFlashDecode");
    return false;
}

bool ComManager::extFlashOpen(u32, u32, u32, bool)
{
    notAvailable("extFlashOpen");
    return false;
}

bool ComManager::extFlashClose()
{
    notAvailable("extFlashClose");
    return false;
}

int ComManager::extFlashWrite(u8 *, u32)
{
    notAvailable("extFlashWrite");
    return -1;
}

bool ComManager::extFlashWriteProfiles()
{
    notAvailable("extFlashWriteProfiles");
    return false;
}

bool ComManager::extFlashReadProfiles()
{
    notAvailable("extFlashReadProfiles");
    return false;
}

bool ComManager::extFlashTest()
{
    notAvailable("extFlashTest");
    return false;
}

int ComManager::extFlashRead(u8 *, u32 *, u32)
{
    notAvailable("extFlashRead");
    return -1;
}

} // namespace Corvane
