/*
 * Runs the parameter reading on a thread of its own.
 */
#include "C_ThreadXUNConnection.h"

#include "C_XUNParameters.h"

namespace ns_XUNConnection {

// Kept by reference: `parameters` must outlive the run.
C_ThreadXUNConnection::C_ThreadXUNConnection(C_XUNParameters &parameters) : _parameters(parameters) {}

void C_ThreadXUNConnection::run()
{
    _parameters.readIncomingData();
}

} // namespace ns_XUNConnection
