/*
 * Answers a read and a write with a fixed true.
 */
#include "MockComManager.h"
bool MockComManager::readA()
{
    return true;
}
bool MockComManager::writeB()
{
    return true;
}
