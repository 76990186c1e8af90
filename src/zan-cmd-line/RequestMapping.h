// Turns a parsed JSON request into its operation code and the fields of the argument record. Which command
// yields which code, and how its object fills the record, is the operation table's (OperationTable.h).
#pragma once

#include "CommandLineArgs.h"
#include "InputMessage.h"
#include "ProcessSettings.h"
#include "RequestIntake.h"

#include <nlohmann/json.hpp>

namespace Corvane {

// Builds the command object of the request, reads its common members and lets its row fill `args`. Returns an
// intake status: kIntakeReady, kIntakeUnknownCommand (no command object, or none of the table's), or
// kIntakeMalformed (a parameter refused). The command object is kept in `args.message` until the request's
// reply is printed. "enable_debug_mode" is noted in `args.settings` and handed at once to `applySettings`
// (empty: left noted). A JSON type error of the request's members leaves this function.
int mapJsonRequest(nlohmann::json request, CommandLineArgs &args, const SettingsApplier &applySettings = {});

// Sets `operation` to 101 when the request is "close". 0 when a command object could be made, else 3.
int isCloseRequest(const nlohmann::json &request, OperationCode &operation);

// Copies a text parameter of a request; one that does not fit its field refuses the request (logged with
// `what`, the parameter's name) instead of being cut.
bool copyRequestText(char (&dest)[kArgTextCapacity], const char *text, const char *what);

} // namespace Corvane
