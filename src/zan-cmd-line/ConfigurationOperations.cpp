#include "ConfigurationOperations.h"

#include "CapabilityFlags.h"
#include "ComSessionState.h"
#include "ConfigurationParams.h"
#include "ErrorWords.h"
#include "GetConfigurationReplyMessage.h"
#include "InterruptRequest.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "RequestMapping.h"
#include "RunOperation.h"
#include "ZANControllerVariables.h"
#include "ZANFirmwareVersions.h"
#include "ZANParameterRevisions.h"

namespace Corvane {

namespace {

constexpr int kConfigurationAttempts = 3;
constexpr std::uint32_t kWizardExitedLowByte = 0x64;

// Enters the controller's configuration session; the request leaves it again should it fail on the way.
bool enterConfigSession(OperationContext &c)
{
    if (!c.manager().setConfigSession(1)) {
        return false;
    }
    c.sessionEntered = true;
    return true;
}

// Leaves the configuration session, or with `keepOpen` keeps it for the next request of the pipe: either way
// this request no longer leaves it on a failure.
bool releaseConfigSession(OperationContext &c, bool keepOpen)
{
    if (!c.manager().setConfigSession(keepOpen ? 1 : 0)) {
        return false;
    }
    c.sessionEntered = false;
    return true;
}

// The first-start wizard's state and the programming tool's status, as the request gives them: worked out before
// anything is sent, so that a tool the controller has no status for refuses the write with nothing written.
struct WizardState {
    bool leave = false;     // the request leaves the wizard on a controller that keeps its state
    std::uint32_t word = 0; // the wizard's state with the country override
    bool writeTool = false; // the controller also keeps the programming tool's status
    bool toolKnown = true;  // the tool's name has a status
    std::uint32_t toolStatus = 0;
};

// What the write takes from the request besides the configuration itself.
struct WriteRequest {
    ConfigurationParams *params = nullptr;
    bool keepOpen = false;
    std::string pcName;
    WizardState wizard;
};

WizardState wizardStateOf(const ConfigurationParams &request, bool leave)
{
    WizardState state;
    state.leave = leave && comSessionState.paramVers >= kWizardStatusRevision;
    if (!state.leave) {
        return state;
    }
    std::uint8_t country = 0;
    if (!request.getCountryOverride(country)) {
        country = 0;
    }
    state.word = (static_cast<std::uint32_t>(country) << 24) | kWizardExitedLowByte;
    state.writeTool = firmwareNewerThan200(comSessionState.controllerFirmwareVersion);
    if (state.writeTool) {
        std::int32_t status = 0;
        state.toolKnown = parseUserProgrammingTool(request.getProgrammingTool(), &status);
        state.toolStatus = static_cast<std::uint32_t>(status);
    }
    return state;
}

// The first-start wizard's state and the programming tool's status, written before the configuration.
bool writeWizardState(OperationContext &c, const WizardState &state)
{
    ZAN_LOG_INFO("Setting USER_WIZARD_STATUS to 0x%08X (CountryOverride is %?i)", state.word, state.word >> 24);
    if (!c.manager().setVariable(CORVANE_IDX_PARAM_USER_WIZARD_STATUS, CORVANE_IDX_PARAM_USER_WIZARD_STATUS,
                                 &state.word)) {
        ZAN_LOG_ERROR(ErrorWord::SetWizardStateError);
        return false;
    }
    if (state.writeTool) {
        ZAN_LOG_INFO("Setting USER_XUN_STATUS to %?i", static_cast<std::int32_t>(state.toolStatus));
        if (!c.manager().setVariable(CORVANE_IDX_PARAM_USER_XUN_STATUS, CORVANE_IDX_PARAM_USER_XUN_STATUS,
                                     &state.toolStatus)) {
            ZAN_LOG_ERROR(ErrorWord::SetWizardStateError);
            return false;
        }
    }
    return true;
}

// Every member the operation itself reads is read here first: one of the wrong type raises its type error
// (answered "input-error") before anything reaches the device.
WriteRequest readWriteRequest(SetConfigurationMessage &request)
{
    WriteRequest wanted;
    wanted.params = request.getParams();
    bool exitWizard = false;
    const bool hasExitWizard = wanted.params->getExitFsw(exitWizard);
    if (!wanted.params->getLeaveConfigSessionActive(wanted.keepOpen)) {
        wanted.keepOpen = false;
    }
    std::uint8_t country = 0;
    wanted.params->getCountryOverride(country);
    (void)wanted.params->getProgrammingTool();
    wanted.pcName = wanted.params->getConfigPcName();
    wanted.wizard = wizardStateOf(*wanted.params, hasExitWizard && exitWizard);
    return wanted;
}

// After the configuration went in: waits for the controller, leaves or keeps the session and reads the
// configuration back; false, with the error word set, when a step fails.
bool finishWrite(OperationContext &c, const WriteRequest &wanted, ConfigurationParams &readBack)
{
    c.ok = c.manager().checkReadyState(150, 500);
    if (!c.ok) {
        c.errorWord = ErrorWord::ExitConfigurationSessionError;
        return false;
    }
    c.ok = releaseConfigSession(c, wanted.keepOpen);
    if (!c.ok) {
        c.errorWord = ErrorWord::GetConfigurationError;
        return false;
    }
    c.ok = c.manager().getJsonSystemConfiguration(&readBack);
    if (!c.ok) {
        c.errorWord = ErrorWord::GetConfigurationError;
        return false;
    }
    return true;
}

// How an attempt at the write ended: its outcome stands, or it failed in a way another attempt may mend.
enum class WriteAttempt { Final, Retry };

WriteAttempt attemptWrite(OperationContext &c, const SetConfigurationMessage &request, const WriteRequest &wanted,
                          std::string &hash, ConfigurationParams &readBack, bool &fitsDevice)
{
    // What the device keeps of its own is read once, before the session and the wizard's state: a configuration it
    // cannot take leaves nothing written, and a lost answer costs this attempt only.
    if (!fitsDevice) {
        const ErrCodeRetVal_t fits = c.manager().checkJsonSystemConfigurationOnDevice(*wanted.params);
        if (!fits.ok) {
            c.ok = false;
            c.errorWord = fits.errorCode;
            return fits.errorCode == ErrorWord::SetConfigurationError ? WriteAttempt::Retry : WriteAttempt::Final;
        }
        fitsDevice = true;
    }
    c.ok = enterConfigSession(c);
    if (!c.ok) {
        ZAN_LOG_ERROR(ErrorWord::EnterConfigurationSessionError);
        return WriteAttempt::Retry;
    }
    if (InterruptRequest::pending()) {
        c.ok = false;
        c.errorWord = ErrorWord::SetConfigurationError;
        return WriteAttempt::Final;
    }

    if (wanted.wizard.leave) {
        if (!writeWizardState(c, wanted.wizard)) {
            c.ok = false;
            c.errorWord = ErrorWord::SetWizardStateError;
            return WriteAttempt::Final;
        }
    }

    const ErrCodeRetVal_t written =
        c.manager().setJsonSystemConfiguration(wanted.params, request.getRcsFwUpdatePath(), &hash, false, false);
    c.ok = written.ok;
    if (!c.ok) {
        c.errorWord = written.errorCode;
        if (c.errorWord == ErrorWord::InputError) {
            // The device refuses the configuration itself: another attempt gets the same answer.
            return WriteAttempt::Final;
        }
        return WriteAttempt::Retry;
    }
    return finishWrite(c, wanted, readBack) ? WriteAttempt::Final : WriteAttempt::Retry;
}

} // namespace

int fillCommit(CommitMessage &commit, CommandLineArgs &args)
{
    args.smallNumber = commit.getSkipReturnCfg() ? 1 : 0;
    if (!copyRequestText(args.text1, commit.getCfgPcName(), "cfg_pc_name")) {
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("Commit from pc: %s", std::string(args.text1));
    return kIntakeReady;
}

int fillFactoryReset(FactoryResetMessage &reset, CommandLineArgs &args)
{
    args.operation = reset.getNoCheck() ? Op::FactoryResetNoCheck : Op::FactoryReset;
    args.smallNumber = reset.getSkipReturnCfg() ? 1 : 0;
    ZAN_LOG_INFO("Factory reset in progress");
    return kIntakeReady;
}

int fillSensorFactoryReset(SensorFactoryResetMessage &reset, CommandLineArgs &args)
{
    args.number1 = reset.getSensorId();
    args.number2 = reset.getParamId();
    args.number3 = reset.getHardReset() ? 1 : 0;
    ZAN_LOG_INFO("Sensor factory reset asked");
    return kIntakeReady;
}

void readConfiguration(OperationContext &c)
{
    c.ok = true;
    ConfigurationParams configuration = freshConfiguration();
    auto reply = std::make_unique<GetConfigurationReplyMessage>();
    const ComSessionState &session = comSessionState;

    if (session.paramVers >= kSessionTokenRevision && session.sessionPassword.empty()) {
        // Without a login such a controller shows only what the connection already knows.
        configuration.setParamVers(session.paramVers);
        configuration.setPasswordSet(session.factoryState == 1);
        configuration.setBootState(session.bootMode);
        configuration.setModel(formatControllerModel(session.controllerModelType, session.controllerFirmwareVersion,
                                                     session.revisionWord11)
                                   .c_str());
        configuration.setControllerId(formatSerialNumber(session.controllerSerialNumber).c_str());
        configuration.setControllerProducer(formatSerialNumber(session.controllerCustomerCode).c_str());
    } else {
        if (session.paramVers >= kSessionTokenRevision && !c.manager().keepAliveSession(nullptr)) {
            c.errorWord = ErrorWord::AuthenticationError;
        }
        c.ok = c.manager().getJsonSystemConfiguration(&configuration);
        if (!c.ok) {
            c.errorWord = ErrorWord::GetConfigurationError;
        }
    }
    reply->setParams(std::move(configuration));
    c.reply = std::move(reply);
}

void writeConfiguration(OperationContext &c)
{
    SetConfigurationMessage *request = c.message<SetConfigurationMessage>();
    if (request == nullptr) {
        c.ok = false;
        c.errorWord = ErrorWord::InputError;
        return;
    }
    const WriteRequest wanted = readWriteRequest(*request);
    std::string hash;
    ConfigurationParams readBack = freshConfiguration();

    // The configuration is converted and checked before the configuration session is entered: one the device
    // cannot take is refused with nothing sent, and another attempt would get the same answer.
    ErrCodeRetVal_t checked = c.manager().checkJsonSystemConfiguration(*wanted.params);
    if (checked.ok && !wanted.wizard.toolKnown) {
        // Leaving the wizard writes its state first: a tool without a status must not leave that state written.
        ZAN_LOG_ERROR("Unknown user programming tool: %s", wanted.params->getProgrammingTool());
        checked.ok = false;
        checked.errorCode = ErrorWord::SetWizardStateError;
    }
    if (!checked.ok) {
        c.ok = false;
        c.errorWord = checked.errorCode;
    }
    bool fitsDevice = false;
    for (int attempt = 0; checked.ok && attempt < kConfigurationAttempts; ++attempt) {
        if (InterruptRequest::pending()) {
            break; // the failed attempt's answer stands; no further attempt
        }
        ZAN_LOG_DEBUG("SET_CONFIGURATION Retry: %?i", attempt);
        c.errorWord.clear();
        if (attemptWrite(c, *request, wanted, hash, readBack, fitsDevice) == WriteAttempt::Final) {
            break;
        }
    }

    auto reply = std::make_unique<GetConfigurationReplyMessage>();
    reply->setParams(std::move(readBack));
    reply->setConfigHash(hash.c_str());
    reply->setCfgPcName(wanted.pcName.c_str());
    c.reply = std::move(reply);
}

void commitConfiguration(OperationContext &c)
{
    std::string hash;
    if (!enterConfigSession(c)) {
        ZAN_LOG_ERROR(ErrorWord::EnterConfigurationSessionError);
        c.errorWord = ErrorWord::EnterConfigurationSessionError;
        return;
    }
    // The commit command sets only the PC name and the skip flag; its flag comes from the number1 that an
    // earlier request of the session left (CommandLineArgs::startRequest keeps it).
    const u8 flag = c.args.number1 == 1 ? 1 : 0;
    c.ok = c.manager().commit(c.args.text1, flag, &hash);
    if (!c.ok) {
        c.errorWord = ErrorWord::SetConfigurationError;
        return;
    }
    if (InterruptRequest::pending()) {
        return; // committed: the session is left and the process ends
    }
    c.ok = releaseConfigSession(c, false);
    if (!c.ok) {
        ZAN_LOG_ERROR(ErrorWord::ExitConfigurationSessionError);
        c.errorWord = ErrorWord::ExitConfigurationSessionError;
        return;
    }
    if (c.skipConfigReply) {
        return;
    }
    c.ok = c.manager().checkReadyState(50, 500);
    if (!c.ok) {
        ZAN_LOG_ERROR(ErrorWord::ExitConfigurationSessionError);
        c.errorWord = ErrorWord::ExitConfigurationSessionError;
        return;
    }
    if (GetConfigurationReplyMessage *reply = returnConfiguration(c)) {
        reply->setConfigHash(hash.c_str());
        reply->setCfgPcName(c.args.text1);
    }
}

void factoryReset(OperationContext &c)
{
    c.ok = c.manager().setDefaultParams(0);
    if (!c.ok && !c.manager().lastRequestUnanswered()) {
        c.errorWord = ErrorWord::FactoryResetError; // the controller said no: nothing was reset
        return;
    }
    if (c.skipConfigReply || comSessionState.paramVers >= kResetRestartsRevision) {
        // Such a controller may restart before its answer goes out: a reset left unanswered counts as made.
        c.ok = true;
        return;
    }
    if (!c.ok) {
        c.errorWord = ErrorWord::FactoryResetError;
        return;
    }
    returnConfiguration(c);
}

void factoryResetWithoutCheck(OperationContext &c)
{
    c.ok = c.manager().setDefaultParams(0);
    if (!c.ok && !c.manager().lastRequestUnanswered()) {
        c.errorWord = ErrorWord::FactoryResetError;
    }
}

void resetDynamicDefaults(OperationContext &c)
{
    c.ok = c.manager().setDefaultParamsDynamic();
}

void sensorFactoryReset(OperationContext &c)
{
    std::uint32_t hardReset = c.args.number3;
    c.ok = c.manager().setDefaultSensor(static_cast<u8>(c.args.number1 & 0xFF), static_cast<u8>(c.args.number2 & 0xFF),
                                        &hardReset);
    c.args.number3 = hardReset;
}

} // namespace Corvane
