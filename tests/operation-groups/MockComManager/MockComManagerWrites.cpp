/*
 * Answers a write and a read with a fixed true.
 */
#include "MockComManager.h"
bool MockComManager::writeB()
{
    return true;
}
bool MockComManager::readC()
{
    return true;
}
