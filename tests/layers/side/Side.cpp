/*
 * Takes the result of side() from lower(), which asks upper().
 */
#include "Lower.h"
#include "Upper.h"
int side()
{
    return lower();
}
