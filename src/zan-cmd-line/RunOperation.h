// Carries out one request through its row of the operation table and leaves its reply for the request loop to
// print.
#pragma once

#include "CommandLineArgs.h"
#include "ConfigurationParams.h"
#include "DeviceManagerFactory.h"
#include "GetConfigurationReplyMessage.h"
#include "IComManager.h"
#include "OperationContext.h"
#include "OutputMessage.h"

#include <memory>
#include <string>

namespace Corvane {

// Runs `operation` on the connected device with the fields of `args` (numbers may be overwritten as scratch
// values). Returns 0 on success, -1 on failure; `reply` (empty on entry) always holds the reply afterwards,
// its success and error word set. A code without a row answers a failed bare reply. An exception of a library
// fails the request with "input-error" and leaves a configuration session that the request entered.
int runOperation(OperationCode operation, IComManager &manager, CommandLineArgs &args, bool jsonMode,
                 std::unique_ptr<OutputMessage> &reply);

// The same for an operation whose row needs no device; `makeManager` makes a manager for those that need one
// of their own. A row that needs a device fails here without running.
int serveWithoutDevice(OperationCode operation, const DeviceManagerMaker &makeManager, CommandLineArgs &args,
                       bool jsonMode, std::unique_ptr<OutputMessage> &reply);

// The one place where a reply's success is decided: a request succeeds when it ran to its end (`ok`) and left
// no error word. Writes both on `reply` (a bare reply when there is none) and returns 0 on success, -1 on
// failure. Handlers only report `ok` and their error word; the request loop prints the reply as settled.
int settleReply(std::unique_ptr<OutputMessage> &reply, bool ok, const std::string &errorWord);

// A configuration record that carries the connection's HTTP-or-bulk flag, as every configuration reply does.
ConfigurationParams freshConfiguration();

// Shared step: reads the whole configuration into a configuration reply, which it returns so that an operation
// can add its own members; "get-configuration-error" and none on failure.
GetConfigurationReplyMessage *returnConfiguration(OperationContext &context);

} // namespace Corvane
