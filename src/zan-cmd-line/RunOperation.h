// Carries out one request on the connected device and leaves its reply for the request loop to print.
#pragma once

#include "CommandLineArgs.h"
#include "IComManager.h"
#include "OutputMessage.h"

#include <memory>
#include <string>

namespace Corvane {

// The frame shared by every operation: its arguments, its outcome so far and its reply.
struct OperationContext {
    IComManager &manager;
    CommandLineArgs &args;
    bool jsonMode;
    std::unique_ptr<OutputMessage> &reply;
    bool ok = false;
    std::string errorWord;
    bool skipConfigReply = false; // smallNumber 1: the operation answers without the configuration
    bool sessionEntered = false;  // a configuration session this request entered and has not left
};

// Runs `operation` with the fields of `args` (numbers may be overwritten as scratch values). Returns 0 on
// success, -1 on failure; `reply` (empty on entry) always holds the reply afterwards, its success and error
// word set. An exception of a library fails the request with "input-error" and leaves a configuration
// session that the request entered.
int runOperation(OperationCode operation, IComManager &manager, CommandLineArgs &args, bool jsonMode,
                 std::unique_ptr<OutputMessage> &reply);

// Reads the whole configuration into a configuration reply; "get-configuration-error" on failure.
void returnConfiguration(OperationContext &context);

// Waits until each of the first `count` sensors (at most 6) has answered a non-zero value of its variable 56,
// at most 20 seconds. A sensor counts once a pass starts with its value non-zero.
bool waitSensorsConnected(IComManager &manager, std::uint32_t count);

// Configuration operations: 25, 26, 7, 17, 51, 18, 43.
void readConfiguration(OperationContext &context);
void writeConfiguration(OperationContext &context);
void commitConfiguration(OperationContext &context);
void factoryReset(OperationContext &context);
void factoryResetWithoutCheck(OperationContext &context);
void resetDynamicDefaults(OperationContext &context);
void sensorFactoryReset(OperationContext &context);

} // namespace Corvane
