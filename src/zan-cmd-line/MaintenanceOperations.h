// Service procedures on a controller in a test rig and on its sensors: the box test, the gain
// compensation of a sensor and the forcing of the edition's fieldbus identity. Each answers
// with the bare reply; its progress and verdict go to the log.
#pragma once

#include "ConsoleReader.h"
#include "OperationContext.h"

namespace Corvane {

void boxTest(OperationContext &context);
// The box test with the operator's input from `input`: a byte there (or SIGINT) stops it.
void boxTest(OperationContext &context, IByteSource &input);
void saveGainBaseline(OperationContext &context);
void adjustGainCompensation(OperationContext &context);
void fixFieldbusIdentity(OperationContext &context);

} // namespace Corvane
