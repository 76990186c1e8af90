/*
 * Takes the result of lower() from upper(), adding nothing of its own.
 */
#include "Lower.h"
#include "Upper.h"
#include <vector>
int lower()
{
    return upper();
}
