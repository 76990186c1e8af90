// zan-cmd-line: start-up, the request loop with one reply per request, and the exit code.
#pragma once

#include "CommandLineArgs.h"
#include "ConsoleReader.h"
#include "DeviceManagerFactory.h"
#include "IComManager.h"
#include "OutputMessage.h"
#include "RequestIntake.h"

#include <memory>
#include <string>

namespace Corvane {

class CmdLineApp {
public:
    // Reads requests from `input` in the modes that take them from standard input; `makeManager` creates the
    // device manager of a transport kind.
    explicit CmdLineApp(IByteSource &input, DeviceManagerMaker makeManager = createDeviceManager);
    ~CmdLineApp();
    CmdLineApp(const CmdLineApp &) = delete;
    CmdLineApp &operator=(const CmdLineApp &) = delete;

    // The whole program: options, logging, passes until the session ends. Returns the exit code: 1 for
    // refused options, else 0 when the last pass succeeded and -1 when it failed.
    int run(int argc, char **argv);

private:
    // InputEnded: the command pipe's input ended between requests; nothing was read, nothing is answered.
    enum class PassEnd { Continue, Stop, Abort, InputEnded };

    PassEnd runPass();
    void runDevicePath();
    bool connectDevice();
    void serveWithoutDevice();
    void finishReply();
    bool continues() const;

    IByteSource &_input;
    DeviceManagerMaker _makeManager;
    RequestIntake _intake;
    CommandLineArgs _args;
    bool _jsonReplies = false;
    bool _requestOk = false;
    bool _inputEnded = false;
    bool _outputFailed = false; // a line of standard output could not be written
    bool _interrupted = false;  // a termination signal held during the operation: no further request

    std::unique_ptr<IComManager> _manager;
    bool _managerChosen = false;
    std::string _scheme;
    std::string _address;
    int _connectAttempts = 0;
    bool _connected = false;
    bool _deviceOk = false;
    // A pass was served without a device and no connection has failed since: the pipe goes on although
    // nothing is connected, as it does once a connection exists.
    bool _openWithoutDevice = false;

    // State of one pass. Until an operation runs, the error word is the pass's own; once one ran, its reply
    // carries its success and error word and `_result` its status.
    bool _operationRan = false;
    int _result = -1;
    std::string _errorWord;
    std::unique_ptr<OutputMessage> _reply;
};

} // namespace Corvane
