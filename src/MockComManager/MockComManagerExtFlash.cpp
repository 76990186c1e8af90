// External flash: the simulated device has none; opening and reading succeed empty, the profile write and the
// self-test fail.
#include "MockComManager.h"

namespace Corvane {

bool MockComManager::extFlashEncode(u8 *image, u32 *length, u8 recordType, u8 m, u8 n, u8 tag, const u32 *values)
{
    (void)image;
    (void)length;
    (void)recordType;
    (void)m;
    (void)n;
    (void)tag;
    (void)values;
    return true;
}

bool MockComManager::extFlashDecode(const u8 *image, u32 *length, u8 recordType, u8 m, u8 n, u8 tag, u32 *values)
{
    (void)image;
    (void)length;
    (void)recordType;
    (void)m;
    (void)n;
    (void)tag;
    (void)values;
    return true;
}

bool MockComManager::extFlashOpen(u32 sectorA, u32 sectorB, u32 sectorC, bool write)
{
    (void)sectorA;
    (void)sectorB;
    (void)sectorC;
    (void)write;
    return true;
}

bool MockComManager::extFlashClose()
{
    return true;
}

int MockComManager::extFlashWrite(u8 *data, u32 length)
{
    (void)data;
    (void)length;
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

int MockComManager::extFlashRead(u8 *buffer, u32 *length, u32 bufferSize)
{
    (void)buffer;
    (void)bufferSize;
    if (length != nullptr) {
        *length = 0;
    }
    return 0;
}

} // namespace Corvane
