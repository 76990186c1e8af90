/*
 * Takes the result of peer() straight from upper().
 */
#include "Peer.h"
#include "Upper.h"
int peer()
{
    return upper();
}
