// The one table of the console program's operations: a row for every operation code that an option or a
// JSON command produces. The request mapping finds a command's row by its "cmd", the request loop asks a row
// whether it needs a device, and runOperation runs the row's handler.
//
// Adding an operation: its code in OperationCode.h, a row in OperationTable.cpp, and its handler (and, for a JSON
// command whose parameters the record carries, its fill) in the file of its family (ConfigurationOperations,
// SessionOperations, ...). A new JSON command also needs its message class in src/Messages, which names its
// "cmd" (`kCommand`) and whether it writes, with the kinds of its members (`kRequest`, RequestMembers.h); its row
// is the one place that lists the class, so the command is known to the request mapping and a write is under the
// write rule.
#pragma once

#include "CommandFactory.h"
#include "CommandLineArgs.h"
#include "InputMessage.h"
#include "OperationCode.h"
#include "OperationContext.h"
#include "RequestIntake.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <span>
#include <string_view>

namespace Corvane {

// Copies the parameters of a command object into the record (a handler may instead read them from the command
// object, OperationContext::message); returns an intake status (kIntakeReady, or
// kIntakeMalformed for a refused parameter). The mapping has already set `operation` to the row's code; a
// command that yields several codes sets the one it means.
using FillFunction = int (*)(InputMessage &message, CommandLineArgs &args);

// Carries out the operation; it reports `ok` and its error word in the context and may leave its reply there.
// It never sets the reply's success: runOperation settles every row's reply from what the handler reported.
using OperationHandler = void (*)(OperationContext &context);

struct OperationRow {
    OperationCode code;
    const char *command;              // the "cmd" that yields the code; null for codes of options only
    MessageMaker create;              // makes the command object of that "cmd"; null with it
    const char *options;              // the options that yield it, blank-separated; null for none
    bool needsDevice;                 // false: served without a device (the pass counts as connected)
    bool runsOnUnsupportedController; // accepted from a controller whose protocol is not supported
    FillFunction fill;                // null for a command whose parameters the record does not carry
    const char *intakeLog;            // the line logged when such a command is taken; null for none
    OperationHandler run;
    // The handler reads the command's parameters from its object (OperationContext::message) rather than from
    // the record that a fill sets.
    bool readsMessage = false;
    // A termination signal waits until the operation ends: what it would leave on the controller if cut short
    // is half done (a configuration written but not committed with its session open, a firmware half
    // transferred).
    bool holdsSignals = false;
    // What the JSON command does to the device, from its message class (`kRequest`): a write's members are held
    // to their kinds and its texts to no zero character before it is taken (WriteMemberKinds.h).
    RequestMembers request = kReads;
};

// The rows, grouped by family; each code has one row.
std::span<const OperationRow> operationTable();

// The row of a code, or none for a code that no request produces.
const OperationRow *findOperation(OperationCode code);

// The first row of a "cmd" (a command that yields several codes has a row for each), or none.
const OperationRow *findCommand(std::string_view command);

// The command object of a request, of the class that the row of its "cmd" names (createMessage of the message
// layer says when there is none, and which type errors it raises).
std::unique_ptr<InputMessage> createMessage(nlohmann::json request);

// Whether a controller whose protocol revision is not supported still runs the operation (recovery and update
// paths).
bool runsOnUnsupportedController(OperationCode code);

// The fill of a row, typed: `Fill` receives the command object as its own class.
template <class Message, int (*Fill)(Message &, CommandLineArgs &)>
int fillFrom(InputMessage &message, CommandLineArgs &args)
{
    auto *typed = dynamic_cast<Message *>(&message);
    return typed != nullptr ? Fill(*typed, args) : kIntakeUnknownCommand;
}

// The handler of "-set-safe-add", which the program has no operation for: it answers a failed bare reply.
void noOperation(OperationContext &context);

} // namespace Corvane
