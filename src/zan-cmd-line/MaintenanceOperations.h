// Service procedures on a controller in a test rig and on its sensors: the box test (126), the gain
// compensation of a sensor (127, 128) and the forcing of the edition's fieldbus identity (134). Each answers
// with the bare reply; its progress and verdict go to the log.
#pragma once

#include "ConsoleReader.h"
#include "OperationContext.h"

namespace Corvane {

void boxTest(OperationContext &context); // 126
// The box test with the operator's input from `input`: a byte there (or SIGINT) stops it.
void boxTest(OperationContext &context, IByteSource &input);
void saveGainBaseline(OperationContext &context);       // 127
void adjustGainCompensation(OperationContext &context); // 128
void fixFieldbusIdentity(OperationContext &context);    // 134

} // namespace Corvane
