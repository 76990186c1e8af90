/*
 * Installs firmware packages through the device manager and runs the procedures built around such
 * an install. Each handler takes its file and switches from the request record, except the
 * fieldbus conversion, which uses a fixed package name, and reports through ok and errorWord of
 * the context. They share installPackage, but judge success differently: the secure update by the
 * outcome code, the model conversion by each sensor and the install together, the fieldbus
 * conversion and the RCS procedure by the versions read back afterwards. The RCS procedure also
 * needs a service login and removes the user it created.
 */
#include "PackagedUpdateOperations.h"

#include "Clock.h"
#include "ComSessionState.h"
#include "ErrorWords.h"
#include "FirmwareOperations.h"
#include "Log.h"
#include "PackagedUpdateCodes.h"
#include "ParserAndFormatters.h"
#include "ReplyPrinter.h"
#include "RevisionReports.h"
#include "RunOperation.h"
#include "SensorCount.h"
#include "SensorModelDefaults.h"
#include "ServiceUser.h"
#include "ZANControllerVariables.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"
#include "ZANSensorVariables.h"
#include "ZANTypes.h"

#include <Poco/Logger.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>

namespace Corvane {

namespace {

// A bare file name without a directory; convertToFieldbus passes it on as it is and ignores text1.
constexpr const char *kFieldbusPackage = "cuf.cfw";
// Poco's levels run from 1 (fatal) upwards, so 0 lets no message through, and 6 passes information
// and everything more severe.
constexpr int kLoggerSilent = 0;
constexpr int kLoggerInformation = 6;

// The error word of a packaged update's outcome; none when it installed something. A package of which nothing
// applies has updated nothing, whatever the update answered: the user learns it rather than a success.
const char *packagedUpdateErrorWord(bool installed, int code)
{
    namespace Code = PackagedUpdateCode;
    // Tested before the installed flag, so this code gives an error word even when the update
    // returned true.
    if (code == Code::NothingSelected) {
        return ErrorWord::NothingToUpdate;
    }
    if (installed) {
        return nullptr;
    }
    // Codes not listed here fall to the general update error, so a failed install always gets a
    // word.
    switch (code) {
    case Code::NoUpdateManager: return ErrorWord::UsbInterfaceNotSupported;
    case Code::PackageNotOpened: return ErrorWord::FileOpenError;
    case Code::DeviceInfoError: return ErrorWord::DeviceInfoError;
    case Code::SensorTypeNotCompatible: return ErrorWord::SensorTypeNotCompatible;
    case Code::ControllerRevisionNotCompatible: return ErrorWord::ControllerRevisionNotCompatible;
    case Code::WrongGaInternalType: return ErrorWord::InternalGaMismatch;
    default: return ErrorWord::FirmwareUpdateError;
    }
}

// Both out pointers are written at once and must not be null. Clearing them first gives the caller
// defined values even if the update sets neither.
bool installPackage(IComManager &manager, const std::string &file, bool force, bool *restarted, int *code)
{
    *restarted = false;
    *code = 0;
    return manager.runPackagedUpdate(file, force, ZAN_PAYLOAD_ALL_SENSORS_MASK, restarted, code);
}

// The model type of the direction's image: 0 ("-toWL") the plain types to their "L" variants, 1 back.
u32 convertedModelType(u32 type, u32 direction)
{
    // A result of 0 means no conversion, and a direction other than 0 or 1 gives it for each type.
    if (direction == 0) {
        return longRangeModelType(type);
    }
    return direction == 1 ? plainModelType(type) : 0;
}

// The log of the RCS procedure: its steps run silent and its results are told at information level. The
// session's own level comes back however the procedure ends, so the requests after it log as before it.
class ProcedureLog {
public:
    // The initializer saves the session's level before quiet() overwrites it; the other order
    // would save 0 and leave the session silent for good.
    ProcedureLog() : _sessionLevel(Poco::Logger::root().getLevel()) { quiet(); }
    ~ProcedureLog() { Poco::Logger::root().setLevel(_sessionLevel); }
    // A copy would restore the level from its own destructor while the procedure is still running,
    // so copying is ruled out.
    ProcedureLog(const ProcedureLog &) = delete;
    ProcedureLog &operator=(const ProcedureLog &) = delete;

    void quiet() { Poco::Logger::root().setLevel(kLoggerSilent); }
    void tell() { Poco::Logger::root().setLevel(kLoggerInformation); }

private:
    int _sessionLevel;
};

} // namespace

void runFirmwareUpdateSecure(OperationContext &c)
{
    IComManager &manager = c.manager();
    // Set before the install so that its progress is reported from the start.
    manager.setUpdateProgressCallback(onUpdateProgress);
    bool restarted = false;
    int code = 0;
    const bool installed = installPackage(manager, c.args.text1, c.args.number1 != 0, &restarted, &code);
    // A null word means success, so the word and not the installed flag decides whether to go on.
    if (const char *failure = packagedUpdateErrorWord(installed, code)) {
        c.ok = false;
        c.errorWord = failure;
        return;
    }
    // The sensor models are programmed only when the update restarted the controller; without a
    // restart the step is skipped and counts as passed.
    if (restarted && !manager.programSensorsModel()) {
        c.ok = false;
        c.errorWord = ErrorWord::LogFormatError;
        return;
    }
    c.ok = true;
    if (c.skipConfigReply) {
        return;
    }
    // The controller gets its restart pause before the configuration is read back for the reply. A
    // request with skipConfigReply has returned by now and does not wait.
    processClock().sleepFor(kControllerRestartPause);
    onUpdateProgress("none", "reload-cfg", 0, 0);
    returnConfiguration(c);
}

void convertSensorModel(OperationContext &c)
{
    IComManager &manager = c.manager();
    // An empty result means the count could not be read; nothing has been changed or installed at
    // that point.
    const std::optional<u32> places = readSensorCount(manager);
    if (!places) {
        c.ok = false;
        return;
    }
    const u32 count = *places;
    bool ok = true;
    u32 hwid = 0;
    // Node ids start at 1, so the loop includes count. After the first failure no further sensor
    // is read or changed, since readOk then stays false.
    for (u32 node = 1; node <= count; ++node) {
        bool readOk = false;
        if (ok) {
            readOk = manager.getVariableSensor(static_cast<u8>(node), CORVANE_IDX_SENSOR_VAR_HARDWARE_ID, &hwid);
        }
        const u32 type = getSensorModelType(hwid);
        // Takes bits 26 and 27 of the hardware id, so 0x08000000 gives 2. They are handed on with
        // the new type to changeSensorSerialFormat.
        const u8 flags = static_cast<u8>((hwid >> 26) & 0x3);
        const u32 converted = convertedModelType(type, c.args.number1);
        if (converted == 0) {
            ZAN_LOG_INFO("Node Id %u no convertion is needed (%s)", node,
                         formatSensorModelType(static_cast<std::int32_t>(type)));
            // Cannot turn an earlier failure back into success: with ok false the read was skipped
            // and readOk is false.
            ok = readOk;
            continue;
        }
        ZAN_LOG_INFO("Node Id %u convertion from %s to %s", node,
                     formatSensorModelType(static_cast<std::int32_t>(type)),
                     formatSensorModelType(static_cast<std::int32_t>(converted)));
        ok = readOk && manager.changeSensorSerialFormat(static_cast<u8>(node), static_cast<u8>(converted), flags);
    }
    bool restarted = false;
    int code = 0;
    // The package goes in whatever the conversions gave; both must succeed for the procedure to succeed.
    const bool installed = installPackage(manager, c.args.text1, true, &restarted, &code);
    c.ok = ok && installed;
}

void convertToFieldbus(OperationContext &c)
{
    IComManager &manager = c.manager();
    bool restartedByUpdate = false;
    int code = 0;
    // The result is not looked at here; the versions read back below decide whether the conversion
    // worked.
    installPackage(manager, kFieldbusPackage, true, &restartedByUpdate, &code);
    const bool restarted = manager.enterBootModeSelect(0, true);
    processClock().sleepFor(kControllerRestartPause);
    // Starts as zeros, because the values are printed and formatted even when the restart failed
    // and the read was skipped.
    std::array<u32, 11> values{};
    bool ok = restarted && manager.getControllerFwHwRev(0, 10, values.data());
    printControllerRevisions(static_cast<u8>(c.args.number1 & 0xFF), static_cast<u8>(c.args.number2 & 0xFF),
                             values.data());
    const std::string stack = formatFieldbusStack(values[5]);
    const std::string revision = formatVersion(values[6], true);
    const std::string buildDate = formatVersion(values[8], true);
    ZAN_LOG_INFO("Fieldbus stack variant is %s", stack);
    ZAN_LOG_INFO("Fieldbus stack firmware revision is %s", revision);
    ZAN_LOG_INFO("Date of TI FW build is %s", buildDate);
    // All three texts must match exactly, so a package with another stack release needs these
    // constants changed with it.
    c.ok = ok && stack == "ETC1" && revision == "4.9.1" && buildDate == "28.5.2023";
}

void updateRcsParameters(OperationContext &c)
{
    IComManager &manager = c.manager();
    ZAN_LOG_INFO("RCS Calibration in progress... (The operation takes several minutes)");
    // Created after the progress line above, which is therefore still logged at the session's
    // level.
    ProcedureLog log;
    bool ok = false;
    bool created = false;
    // The service user goes on every way out, also when a step throws.
    try {
        const ServiceLogin login = ensureServiceLogin(manager);
        // Kept outside the try block's scope so that the catch block knows whether there is a user
        // to delete.
        created = login.created;
        if (login.refused) {
            if (created) {
                deleteServiceUser(manager, created);
            }
            log.tell();
            // ok is still false here, and the destructor of log restores the session's level.
            return; // the login's word answers
        }
        // Read before the install, as the wait after the restart needs to know how many sensors to
        // expect.
        const u32 count = sensorPlaces(serviceProcedureSensorCount(manager));
        bool restartedByUpdate = false;
        int code = 0;
        ok = installPackage(manager, c.args.text1, true, &restartedByUpdate, &code);
        if (!ok) {
            log.tell();
        } else {
            ok = restartAndWaitSensors(manager, count);
            log.tell();
            for (u32 node = 1; node <= count; ++node) {
                u32 value = 0;
                manager.getVariableSensor(static_cast<u8>(node), CORVANE_IDX_SENSOR_VAR_INTERNAL_FIRMWARE, &value);
                ZAN_LOG_INFO("Parm: 0x%08x", value);
                // 4.5.0.26 or 5.5.0.26.
                if (((value - 0x0405001Au) & ~(1u << 24)) != 0) {
                    ok = false;
                }
            }
        }
    } catch (...) {
        // Silences the removal of the user, as on the normal way out, then passes the same
        // exception on.
        log.quiet();
        deleteServiceUser(manager, created);
        log.tell();
        throw;
    }
    log.quiet();
    deleteServiceUser(manager, created);
    log.tell();
    c.ok = ok;
}

} // namespace Corvane
