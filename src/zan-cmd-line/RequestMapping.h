// Turns a parsed JSON request into its operation code and the fields of the argument record.
#pragma once

#include "CommandLineArgs.h"
#include "InputMessage.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace Corvane {

// Builds the command object of the request and maps it into `args`. Returns an intake status: 0 mapped,
// 3 no command object, 6 a parameter refused. The command object is handed to `command`, which keeps it
// until the request's operation has run ("controller_cfg_set" borrows it through the record). A JSON type
// error of the request's members leaves this function.
int mapJsonRequest(nlohmann::json request, CommandLineArgs &args, std::unique_ptr<InputMessage> &command);

// Sets `operation` to 101 when the request is "close". 0 when a command object could be made, else 3.
int isCloseRequest(const nlohmann::json &request, OperationCode &operation);

} // namespace Corvane
