#include "CmdLineApp.h"

#include "AtomicFileWriter.h"
#include "Clock.h"
#include "ComSessionState.h"
#include "ConfigurationParams.h"
#include "DeviceManagerFactory.h"
#include "DeviceString.h"
#include "ErrorWords.h"
#include "GetConfigurationReplyMessage.h"
#include "InitCliReplyMessage.h"
#include "InterruptRequest.h"
#include "LineWriter.h"
#include "Log.h"
#include "Logging.h"
#include "MaintenanceManager.h"
#include "OperationTable.h"
#include "PasswordResults.h"
#include "ProcessSettings.h"
#include "ReplyPrinter.h"
#include "RequestMapping.h"
#include "RunOperation.h"

#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/NodeFilter.h>
#include <Poco/DOM/NodeIterator.h>
#include <Poco/Logger.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <vector>

namespace Corvane {

namespace {

constexpr int kMaxConnectAttempts = 3;
constexpr std::chrono::milliseconds kConnectRetryPause{500};

// The XML library is started once at start-up so that its first use later does not pay for it.
void warmUpXml()
{
    try {
        Poco::XML::DOMParser parser;
        Poco::AutoPtr<Poco::XML::Document> document =
            parser.parseString("<?xml version='1.0' encoding='utf-8'?><a></a>");
        Poco::XML::NodeIterator it(document, Poco::XML::NodeFilter::SHOW_ELEMENT);
        while (it.nextNode() != nullptr) {
        }
    } catch (const std::exception &) {
    }
}

// Whether the controller speaks a protocol this program knows; a check that throws counts as no.
bool protocolSupported(IComManager &manager)
{
    bool supported = false;
    try {
        supported = manager.isProtocolSupported();
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Protocol check failed: %s", std::string(e.what()));
    }
    return supported;
}

// The answer to a controller this program does not support: its parameter version and session flag only.
std::unique_ptr<GetConfigurationReplyMessage> unsupportedDeviceReply()
{
    ConfigurationParams configuration;
    configuration.setParamVers(comSessionState.paramVers);
    configuration.setSessionFlag(comSessionState.httpOrBulkUsb);
    auto reply = std::make_unique<GetConfigurationReplyMessage>();
    reply->setParams(configuration);
    return reply;
}

// Logs in with the password given; false, with the error word, when the controller refuses or the login throws.
bool holdPasswordSession(IComManager &manager, std::string &word)
{
    bool held = false;
    try {
        u8 lockedSeconds = 0;
        const int code = manager.holdSession(&lockedSeconds);
        held = mapPasswordResult(code, 0, word, ErrorWord::AuthenticationError);
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Login failed: %s", std::string(e.what()));
        held = false;
        word = ErrorWord::AuthenticationError;
    }
    return held;
}

// The request's own user (none: the admin, as a connection takes it) and password become the ones the session
// logs in with, as the connection of the pipe's first request made them.
void takeRequestCredentials(const std::string &user, const std::string &password)
{
    ComSessionState &session = comSessionState;
    session.sessionPassword = password;
    const std::string name = user.empty() ? std::string("admin") : user;
    if (name != session.sessionUser) {
        session.sessionUser = name;
        session.sessionToken = 0; // a token belongs to the user it was given to
    }
}

} // namespace

CmdLineApp::CmdLineApp(IByteSource &input, DeviceManagerMaker makeManager)
    : _input(input), _makeManager(std::move(makeManager)), _intake(input)
{
}

CmdLineApp::~CmdLineApp() = default;

int CmdLineApp::run(int argc, char **argv)
{
    ignoreFileSizeSignal();
    warmUpXml();
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) {
        words.emplace_back(argv[i] != nullptr ? argv[i] : "");
    }
    _requestOk = parseCommandLine(words, _args);
    if (!_requestOk) {
        printCliDisabledBanner();
        return 1;
    }
    applyRequestedSettings(_args.settings);
    _jsonReplies = _args.mode != kModePlain;

    LoggingChannels channels;
    setupLogging(channels, true, onLogLine, "", "", Poco::Message::PRIO_DEBUG);
    if (_args.mode != kModePlain || csvMode()) {
        Poco::Logger::root().setLevel(0);
    } else {
        ZAN_LOG_NOTICE(std::string("ZAN-CMD-LINE ") + kCliVersion);
    }

    int exitCode = 0;
    while (true) {
        const PassEnd end = runPass();
        if (end == PassEnd::Abort) {
            exitCode = 1;
            break;
        }
        if (end == PassEnd::InputEnded) {
            break; // the session ends with the outcome of its last request
        }
        exitCode = _result;
        if (end == PassEnd::Stop) {
            break;
        }
    }

    ZAN_LOG_TRACE("loopStop");
    if (_manager) {
        try {
            _manager->disconnect();
        } catch (const std::exception &e) {
            ZAN_LOG_ERROR("Disconnect failed: %s", std::string(e.what()));
        }
        if (MaintenanceManager::manager() == _manager.get()) {
            MaintenanceManager::Initialize(nullptr); // the service never outlives the manager it works through
        }
        _manager.reset();
    }
    ZAN_LOG_TRACE("exit: %?i", exitCode);
    teardownLogging(channels);
    return exitCode;
}

CmdLineApp::PassEnd CmdLineApp::runPass()
{
    _errorWord.clear();
    _result = -1;
    _operationRan = false;
    _reply.reset();

    if (cmdPipeMode || _args.mode == kModeJson || _args.mode == kModePipe) {
        // Each request from standard input starts from an empty record, so no value of an earlier request
        // reaches its operation.
        _args.startRequest();
        const int status = _intake.readRequest(_args, [](nlohmann::json request, CommandLineArgs &args) {
            return mapJsonRequest(std::move(request), args, applyRequestedSettings);
        });
        applyRequestedSettings(_args.settings); // the options of a piped command line
        if (status == kIntakeNoBuffer) {
            return PassEnd::Abort;
        }
        if (status == kIntakeEndOfInput) {
            _args.message.reset();
            return PassEnd::InputEnded;
        }
        _requestOk = status == kIntakeReady;
        if (!_requestOk) {
            _errorWord = intakeErrorWord(status);
            if (status == kIntakePipeTimeout) {
                _connected = false; // the pipe ends after this reply
                _openWithoutDevice = false;
            }
            if (status == kIntakeInputFailed) {
                _inputEnded = true; // nothing more can be read: the session ends after this reply
            }
        }
    }

    if (_requestOk) {
        const OperationRow *row = findOperation(_args.operation);
        if (row != nullptr && !row->needsDevice) {
            serveWithoutDevice();
        } else {
            runDevicePath();
        }
        // What the request brought is its own: no login between requests (the keep-alive task) or of a later
        // request takes it for the request's.
        comSessionState.requestUser.clear();
        comSessionState.requestPassword.clear();
    }

    finishReply();
    _args.message.reset(); // the command object lives until its reply is printed
    return continues() ? PassEnd::Continue : PassEnd::Stop;
}

bool CmdLineApp::connectDevice()
{
    while (!_connected && _connectAttempts < kMaxConnectAttempts) {
        ++_connectAttempts;
        try {
            _connected = _manager && _manager->connect(_scheme, _address, _args.user, _args.password);
        } catch (const std::exception &e) {
            ZAN_LOG_ERROR("Connection failed: %s", std::string(e.what()));
            _connected = false;
        }
        if (_connected) {
            break;
        }
        try {
            if (_manager) {
                _manager->disconnect();
            }
        } catch (const std::exception &) {
        }
        if (_connectAttempts < kMaxConnectAttempts) {
            processClock().sleepFor(kConnectRetryPause);
        }
    }
    ZAN_LOG_TRACE("ComManager connected: %b", _connected);
    return _connected;
}

void CmdLineApp::runDevicePath()
{
    if (!_managerChosen) {
        DeviceTarget target;
        if (!parseDeviceString(_args.deviceString, target)) {
            ZAN_LOG_FATAL("Device parsing failed!");
            _errorWord = ErrorWord::ConnectionError;
            _openWithoutDevice = false;
            return;
        }
        _manager = _makeManager(target.kind);
        _managerChosen = true;
        _scheme = target.scheme;
        _address = target.address;
        ZAN_LOG_TRACE("ComManager started");
        if (_manager && _jsonReplies && _args.comProgress) {
            _manager->setComProgressCallback(onComProgress);
            _manager->setUpdateProgressCallback(onUpdateProgress);
        }
    }

    if (!_connected) {
        if (!connectDevice()) {
            ZAN_LOG_ERROR("Connection failed!");
            _errorWord = ErrorWord::ConnectionError;
            _openWithoutDevice = false;
            return;
        }
        if (!protocolSupported(*_manager) && !runsOnUnsupportedController(_args.operation)) {
            _deviceOk = false;
            ZAN_LOG_FATAL("Unsupported device!");
            if (_jsonReplies) {
                _reply = unsupportedDeviceReply();
                _errorWord = ErrorWord::UnsupportedDevice;
            }
            return;
        }
    }
    _deviceOk = true;

    ComSessionState &session = comSessionState;
    session.standbyUser.clear();
    session.standbyPassword.clear();
    // A password whose verdict an earlier request lost may be judged once in this one, and so may the request's
    // own password where an earlier request had it refused; nothing else of an earlier request's is sent.
    session.verdictsLost.clear();
    if (!session.passwordAccepted) {
        // Until a login has succeeded, each request is its own user, with its own password or none: a right
        // password after a missing or refused one must not be met by a retry of an earlier request's, and an
        // operation that checks the session's user checks the request's. Once one has, the session is held with
        // the credentials that opened it, whatever a later request carries, until the controller refuses them.
        takeRequestCredentials(_args.user, _args.password);
    }
    if (_args.operation == Op::PasswordCheck) {
        // The password a check brings is checked as the session's user's.
        session.requestUser = session.sessionUser;
        session.requestPassword = _args.text1;
    } else {
        session.requestUser = _args.user.empty() ? std::string("admin") : _args.user;
        session.requestPassword = _args.password;
    }
    if (!_args.password.empty()) {
        const bool held = session.passwordAccepted;
        const std::string heldUser = session.sessionUser;
        const std::string heldPassword = session.sessionPassword;
        std::string word;
        bool loggedIn = holdPasswordSession(*_manager, word);
        const std::string requestUser = _args.user.empty() ? std::string("admin") : _args.user;
        if (!loggedIn && held && session.sessionPassword.empty() &&
            (requestUser != heldUser || _args.password != heldPassword)) {
            // The controller refused the held session's password (another client changed it): the session is
            // held no more, and the request's own credentials log in as they would have before any login.
            takeRequestCredentials(_args.user, _args.password);
            loggedIn = holdPasswordSession(*_manager, word);
        }
        if (!loggedIn) {
            _errorWord = word;
            return;
        }
        if (held && session.passwordAccepted &&
            (requestUser != session.sessionUser || _args.password != session.sessionPassword)) {
            // The controller may refuse the held session's password only when the operation runs (a revision
            // whose session query tells no session from another client's): the request's own then log in.
            session.standbyUser = requestUser;
            session.standbyPassword = _args.password;
        }
    }
    ZAN_LOG_TRACE("ComManager initSession done");

    if (_args.operation == Op::None) {
        // A piped option line with mode options only ("-json-pipe 0") names no operation to run.
        _errorWord = ErrorWord::UnknownCommand;
        return;
    }
    ZAN_LOG_TRACE("runOperation");
    _result = runOperation(_args.operation, *_manager, _args, _jsonReplies, _reply);
    session.standbyUser.clear();
    session.standbyPassword.clear();
    _operationRan = true;
    ZAN_LOG_TRACE("runOperation: %?i", _result);
    if (_args.operation == Op::PasswordCheck && _result == 0) {
        // The check logged the session's user in with the password it accepted: that session is held too.
        session.passwordAccepted = true;
    }
}

// Served without a device: an existing manager and connection stay as they are, and a pipe that has not
// connected yet still connects for the next request that needs the device.
void CmdLineApp::serveWithoutDevice()
{
    _openWithoutDevice = true;
    _deviceOk = true;
    _result = Corvane::serveWithoutDevice(_args.operation, _makeManager, _args, _jsonReplies, _reply);
    _operationRan = true;
}

void CmdLineApp::finishReply()
{
    if (!_operationRan) {
        // The request failed before an operation could run: at its intake, its connection, its login, on an
        // unsupported controller or naming no operation. An operation's reply comes settled.
        _result = settleReply(_reply, false, _errorWord);
    }
    ZAN_LOG_TRACE("printReply");
    printReply(*_reply, _jsonReplies);
    _reply.reset();
    if (InterruptRequest::pending()) {
        // The operation stopped where it was safe to, or had passed the point of no return and finished: the
        // process ends after this reply, and its exit code says what the reply says.
        _interrupted = true;
    }
    if (LineWriter::failed()) {
        // The caller never got this reply (or an earlier line): the run has failed, and no further request
        // is taken, since none of its replies could arrive either.
        _result = -1;
        _outputFailed = true;
    }
}

bool CmdLineApp::continues() const
{
    return (_args.mode == kModePipe || cmdPipeMode) && !_inputEnded && !_outputFailed && !_interrupted &&
           _args.operation != Op::Close && (_connected || _openWithoutDevice) && _deviceOk;
}

} // namespace Corvane
