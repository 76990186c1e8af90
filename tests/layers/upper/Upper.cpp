/*
 * Ends the call chain with the constant that lower() returns.
 */
#include "Upper.h"
#include "Lower.h"
#include "Peer.h"
int upper()
{
    return 1;
}
