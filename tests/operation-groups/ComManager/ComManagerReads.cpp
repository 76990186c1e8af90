/*
 * Answers both read operations with true, touching no state.
 */
#include "ComManager.h"
bool ComManager::readA()
{
    return true;
}
bool ComManager::readC()
{
    return true;
}
