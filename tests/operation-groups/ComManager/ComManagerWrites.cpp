/*
 * Answers the write operation with true, touching no state.
 */
#include "ComManager.h"
bool ComManager::writeB()
{
    return true;
}
