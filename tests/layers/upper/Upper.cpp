#include "Upper.h"
#include "Lower.h"
int upper()
{
    return 1;
}
