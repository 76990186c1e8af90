#include "PackagedUpdateOperations.h"

#include "Clock.h"
#include "ComSessionState.h"
#include "ErrorWords.h"
#include "FirmwareOperations.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "ReplyPrinter.h"
#include "RevisionReports.h"
#include "RunOperation.h"
#include "ZANControllerVariables.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"
#include "ZANSensorVariables.h"
#include "ZANTypes.h"

#include <Poco/Logger.h>

#include <array>
#include <chrono>
#include <string>

namespace Corvane {

namespace {

constexpr u8 kAllSensors = 0x3F;
constexpr const char *kServiceUser = "service";
constexpr const char *kFieldbusPackage = "cuf.cfw";
constexpr int kLoggerSilent = 0;
constexpr int kLoggerInformation = 6;

void sleepSeconds(int seconds)
{
    processClock().sleepFor(std::chrono::seconds(seconds));
}

// The error word of a packaged update's result code.
const char *packagedUpdateErrorWord(int code)
{
    switch (code) {
    case -2: return ErrorWord::UsbInterfaceNotSupported;
    case -3: return ErrorWord::FileOpenError;
    case -4: return ErrorWord::DeviceInfoError;
    case -5: return ErrorWord::SensorTypeNotCompatible;
    case -6: return ErrorWord::ControllerRevisionNotCompatible;
    case -7: return ErrorWord::NothingToUpdate;
    case -8: return ErrorWord::InternalGaMismatch;
    default: return ErrorWord::FirmwareUpdateError;
    }
}

bool installPackage(IComManager &manager, const std::string &file, bool force, bool *restarted, int *code)
{
    *restarted = false;
    *code = 0;
    return manager.runPackagedUpdate(file, force, kAllSensors, restarted, code);
}

// The model type of the direction's image: 0 ("-toWL") the plain types to their "L" variants, 1 back.
u32 convertedModelType(u32 type, u32 direction)
{
    static constexpr std::array<std::array<u32, 2>, 4> kPairs = {{{4, 6}, {5, 7}, {9, 11}, {10, 12}}};
    for (const auto &[plain, withL] : kPairs) {
        if (direction == 0 && type == plain) {
            return withL;
        }
        if (direction == 1 && type == withL) {
            return plain;
        }
    }
    return 0;
}

void setRootLevel(int level)
{
    Poco::Logger::root().setLevel(level);
}

} // namespace

void runFirmwareUpdateSecure(OperationContext &c)
{
    IComManager &manager = c.manager();
    manager.setUpdateProgressCallback(onUpdateProgress);
    bool restarted = false;
    int code = 0;
    if (!installPackage(manager, c.args.text1, c.args.number1 != 0, &restarted, &code)) {
        c.ok = false;
        c.errorWord = packagedUpdateErrorWord(code);
        return;
    }
    // A package of which nothing applies has updated nothing: the user learns it rather than a success.
    if (code == -7) {
        c.ok = false;
        c.errorWord = ErrorWord::NothingToUpdate;
        return;
    }
    if (restarted && !manager.programSensorsModel()) {
        c.ok = false;
        c.errorWord = ErrorWord::LogFormatError;
        return;
    }
    c.ok = true;
    if (c.skipConfigReply) {
        return;
    }
    sleepSeconds(10);
    onUpdateProgress("none", "reload-cfg", 0, 0);
    returnConfiguration(c);
}

void convertSensorModel(OperationContext &c)
{
    IComManager &manager = c.manager();
    u32 count = 0;
    bool ok = manager.getVariable(CORVANE_IDX_PARAM_NUM_SENSORS, CORVANE_IDX_PARAM_NUM_SENSORS, &count);
    if (!ok) {
        c.ok = false;
        return;
    }
    count = std::min<u32>(count, ZAN_PAYLOAD_SENSORS);
    u32 hwid = 0;
    for (u32 node = 1; node <= count; ++node) {
        bool readOk = false;
        if (ok) {
            readOk = manager.getVariableSensor(static_cast<u8>(node), CORVANE_IDX_SENSOR_VAR_HARDWARE_ID, &hwid);
        }
        const u32 type = getSensorModelType(hwid);
        const u8 flags = static_cast<u8>((hwid >> 26) & 0x3);
        const u32 converted = convertedModelType(type, c.args.number1);
        if (converted == 0) {
            ZAN_LOG_INFO("Node Id %u no convertion is needed (%s)", node,
                         formatSensorModelType(static_cast<std::int32_t>(type)));
            ok = readOk;
            continue;
        }
        ZAN_LOG_INFO("Node Id %u convertion from %s to %s", node, formatSensorModelType(static_cast<std::int32_t>(type)),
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
    installPackage(manager, kFieldbusPackage, true, &restartedByUpdate, &code);
    const bool restarted = manager.enterBootModeSelect(0, true);
    sleepSeconds(10);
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
    c.ok = ok && stack == "ETC1" && revision == "4.9.1" && buildDate == "28.5.2023";
}

void updateRcsParameters(OperationContext &c)
{
    IComManager &manager = c.manager();
    ZAN_LOG_INFO("RCS Calibration in progress... (The operation takes several minutes)");
    setRootLevel(kLoggerSilent);
    bool ok = false;
    // The service user goes on every way out, also when a step throws.
    try {
        (void)ensureServiceLogin(manager);
        u32 count = 0;
        if (!manager.getVariable(CORVANE_IDX_PARAM_NUM_SENSORS, CORVANE_IDX_PARAM_NUM_SENSORS, &count)) {
            ZAN_LOG_INFO("Error: get-sensor-num");
            count = 0;
        }
        count = std::min<u32>(count, ZAN_PAYLOAD_SENSORS);
        bool restartedByUpdate = false;
        int code = 0;
        ok = installPackage(manager, c.args.text1, true, &restartedByUpdate, &code);
        if (!ok) {
            setRootLevel(kLoggerInformation);
        } else {
            ok = restartAndWaitSensors(manager, count);
            setRootLevel(kLoggerInformation);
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
        setRootLevel(kLoggerSilent);
        manager.deleteUser(kServiceUser);
        setRootLevel(kLoggerInformation);
        throw;
    }
    setRootLevel(kLoggerSilent);
    manager.deleteUser(kServiceUser);
    setRootLevel(kLoggerInformation);
    c.ok = ok;
}

} // namespace Corvane
