#include "FirmwareOperations.h"

#include "CapabilityFlags.h"
#include "Clock.h"
#include "ComSessionState.h"
#include "ErrorWords.h"
#include "Log.h"
#include "ReplyPrinter.h"
#include "RequestMapping.h"
#include "RunOperation.h"
#include "ScopedValue.h"
#include "SensorCount.h"
#include "SensorInfo.h"
#include "ServiceUser.h"
#include "ZANControllerVariables.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"
#include "ZANSensorVariables.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

namespace {

constexpr std::uint32_t kControllerMask = 0;
constexpr std::uint32_t kNetxMask = 255;
constexpr int kUserOperationOk = 4;
constexpr int kUserNotFound = 14;
constexpr int kUserNotOperative = 2;
constexpr std::chrono::seconds kAfterWaitSleep{3};
constexpr std::chrono::seconds kSensorsConnectLimit{20};
// A short pause between passes keeps the wait from flooding the bus while the sensors start.
constexpr std::chrono::milliseconds kSensorsPollPause{100};

void progressLine(const char *component, const char *phase)
{
    onUpdateProgress(component, phase, 0, 0);
}

const char *expectedInternalVersion(const std::string &model)
{
    static const std::array<std::pair<const char *, const char *>, 6> kExpected = {{
        {"R610A", "0.3.2.4"},
        {"R610A-MLR", "1.3.2.4"},
        {"R610A-W", "2.5.0.25"},
        {"R610A-WL", "4.5.0.25"},
        {"R630A-W", "3.5.0.25"},
        {"R630A-WL", "5.5.0.25"},
    }};
    for (const auto &[name, version] : kExpected) {
        if (model == name) {
            return version;
        }
    }
    return nullptr;
}

std::string dottedVersion(u32 value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (value >> 24) & 0xFF, (value >> 16) & 0xFF, (value >> 8) & 0xFF,
                  value & 0xFF);
    return text;
}

void logLine()
{
    ZAN_LOG_INFO("---------------------------------------------");
}

// Removes the service user on every way out of the procedure that created it; when it stays, the operation
// fails (the log names the user and why).
class ServiceUserGuard {
public:
    ServiceUserGuard(OperationContext &context, bool created) : _context(context), _created(created) {}
    ~ServiceUserGuard()
    {
        if (_created) {
            try {
                if (!removeServiceUser(_context.manager())) {
                    _context.ok = false;
                }
            } catch (...) {
                ZAN_LOG_ERROR("Cannot remove the service user");
                _context.ok = false;
            }
        }
    }
    ServiceUserGuard(const ServiceUserGuard &) = delete;
    ServiceUserGuard &operator=(const ServiceUserGuard &) = delete;

private:
    OperationContext &_context;
    bool _created;
};

// The login of the session before the service login replaced it.
struct SavedLogin {
    std::string user;
    std::string password;
};

SavedLogin &savedLogin()
{
    static SavedLogin login;
    return login;
}

} // namespace

int fillFirmwareUpdate(FirmwareUpdateMessage &update, CommandLineArgs &args)
{
    const std::string file = update.getFile();
    if (!copyRequestText(args.text1, file.c_str(), "file")) {
        return kIntakeMalformed;
    }
    if (!update.sensorsMaskFits()) {
        ZAN_LOG_ERROR("Sensor mask out of range");
        return kIntakeMalformed;
    }
    if (update.isTargetSecure()) {
        args.operation = Op::FirmwareUpdateSecure;
        args.number1 = update.getSecureForce() ? 1 : 0;
    } else if (update.isTargetJup()) {
        args.operation = Op::FirmwareUpdateJup;
        args.number1 = 0;
    } else {
        args.operation = Op::FirmwareUpdate;
        args.number1 = update.getSensorsMask();
        if (!update.isTargetController()) {
            ZAN_LOG_INFO("Sensor mask %?i", args.number1);
        }
    }
    args.smallNumber = update.getSkipReturnCfg() ? 1 : 0;
    ZAN_LOG_INFO("FW update message for %s: %s", file, update.getTarget());
    return kIntakeReady;
}

void updateFirmware(OperationContext &c)
{
    IComManager &manager = c.manager();
    manager.setUpdateProgressCallback(&onUpdateProgress);
    const std::string file = c.args.text1;
    const std::uint32_t mask = c.args.number1;
    bool ok = false;
    if (mask == kControllerMask) {
        ok = manager.runFwUpdateController(file);
    } else if (mask <= ZAN_PAYLOAD_ALL_SENSORS_MASK) {
        // The boot loaders of the sensors answer at their own pace: fast timing would cut their delays.
        const ScopedValue<bool> ownDelays(capabilityFlags.fastTiming, false);
        ok = manager.runFwUpdateControllerSlaves(mask, file);
    } else if (mask == kNetxMask) {
        ok = manager.runFwUpdateNetx(file);
    } else {
        c.errorWord = ErrorWord::InvalidNodemaskError;
        return;
    }
    if (!ok) {
        c.errorWord = ErrorWord::FirmwareUpdateError;
        return;
    }
    if (mask == kControllerMask && !manager.programSensorsModel()) {
        c.errorWord = ErrorWord::LogFormatError;
        return;
    }
    c.ok = true;
    if (c.skipConfigReply || mask == kNetxMask) {
        return;
    }
    progressLine("none", "reload-cfg");
    returnConfiguration(c);
}

void updateFirmwareJup(OperationContext &c)
{
    IComManager &manager = c.manager();
    manager.setUpdateProgressCallback(&onUpdateProgress);
    if (!manager.runFwUpdateSensor(static_cast<u8>(c.args.number1 & 0xFF), c.args.text1)) {
        c.errorWord = ErrorWord::FirmwareUpdateError;
        return;
    }
    progressLine("sensor", "restart");
    c.ok = true;
    if (c.skipConfigReply) {
        return;
    }
    processClock().sleepFor(kControllerRestartPause);
    progressLine("none", "reload-cfg");
    returnConfiguration(c);
}

ServiceLogin ensureServiceLogin(IComManager &manager)
{
    SavedLogin &saved = savedLogin();
    saved.user = comSessionState.sessionUser;
    saved.password = comSessionState.sessionPassword;
    u8 seconds = 0;
    ZANUserRecord record{};
    ServiceLogin outcome;
    const int service = manager.verifyPassword(kServiceUser, kServicePassword, &seconds, &record);
    if (service == 0) {
        ZAN_LOG_INFO("--> Service okay");
        // A service user that an earlier procedure of this run could not remove goes at the end of this one.
        outcome.created = comSessionState.serviceUserLeft;
        return outcome;
    }
    // Every further login is the session user's, or the service user's once it is made: a refused one ends the
    // procedure, as each refused login counts toward the lock; so does a service login whose verdict was lost.
    if (service == kLoginResultLocked || service == kLoginVerdictLost) {
        outcome.refused = true;
        return outcome;
    }
    comSessionState.reloginRefusal = 0; // the service user's refusal is what makes it, not an end
    if (saved.password.empty()) {
        // Nobody gave a password: no login goes out, and each step runs as far as the controller lets it.
        ZAN_LOG_INFO("--> No password: the service user is made without a login");
    } else if (loginRefused(manager.verifyPassword(saved.user.c_str(), saved.password.c_str(), &seconds, &record))) {
        outcome.refused = true;
        return outcome;
    }
    // A step the controller refused for want of a login (or whose login it refused) ends the procedure.
    const auto refusedStep = [] { return comSessionState.reloginRefusal != 0; };
    manager.deleteUser(kServiceUser);
    if (refusedStep()) {
        outcome.refused = true;
        return outcome;
    }
    if (manager.makeUser(kServiceUser, kServicePassword, kServiceRole) != kUserOperationOk) {
        if (refusedStep()) {
            outcome.refused = true;
            return outcome;
        }
        // A controller without user accounts, or one that keeps no more: the procedure goes on as the session's
        // user, whose password is left as it is.
        ZAN_LOG_INFO("--> Service not created");
        return outcome;
    }
    const int first = manager.verifyPassword(kServiceUser, kServicePassword, &seconds, &record);
    if (first == kUserNotFound) {
        // The controller does not know the user it said it made (the mock device keeps its own users): nothing is
        // there to log in as or to remove, and the procedure goes on as the session's user.
        comSessionState.reloginRefusal = 0;
        ZAN_LOG_INFO("--> Service not created");
        return outcome;
    }
    outcome.created = true;
    comSessionState.serviceUserLeft = true; // until a delete of it succeeds
    if (first == kUserNotOperative) {
        // The user cannot log in yet (a controller whose password is not set): the procedure goes on as the
        // session's user, and the user is removed at its end.
        comSessionState.reloginRefusal = 0;
        ZAN_LOG_INFO("--> Service not created");
        return outcome;
    }
    outcome.refused = loginRefused(first);
    if (!outcome.refused) {
        manager.setPassword(kServiceUser, kServicePassword);
        outcome.refused = loginRefused(manager.verifyPassword(kServiceUser, kServicePassword, &seconds, &record));
    }
    ZAN_LOG_INFO("--> Service created");
    return outcome;
}

bool removeServiceUser(IComManager &manager)
{
    const SavedLogin &saved = savedLogin();
    u8 seconds = 0;
    ZANUserRecord record{};
    // The error word of a request that a refused step ended stays that step's: the removal's failure only names
    // the user then.
    const int ended = comSessionState.reloginRefusal;
    int why = 0;
    if (!saved.password.empty()) {
        why = manager.verifyPassword(saved.user.c_str(), saved.password.c_str(), &seconds, &record);
        if (why != 0) {
            ZAN_LOG_ERROR("The service user \"%s\" stays on the controller: the login as %s failed",
                          std::string(kServiceUser), saved.user);
        }
    }
    // Without a password nothing logs in: the delete goes out with the rights the connection has, and the session
    // is again without a password, as the procedure found it.
    const auto restoreSession = [&saved] {
        if (saved.password.empty()) {
            comSessionState.sessionUser = saved.user;
            comSessionState.sessionPassword.clear();
            comSessionState.passwordAccepted = false;
        }
    };
    if (why == 0) {
        comSessionState.reloginRefusal = 0;
        why = manager.deleteUser(kServiceUser);
        restoreSession();
        if (why == kUserOperationOk) {
            ZAN_LOG_INFO("--> Service removed");
            comSessionState.serviceUserLeft = false;
            return true;
        }
        if (comSessionState.reloginRefusal != 0) {
            why = comSessionState.reloginRefusal;
        }
        ZAN_LOG_ERROR("Cannot remove the service user");
    }
    comSessionState.noteUserLeft(kServiceUser, why);
    if (ended != 0) {
        comSessionState.reloginRefusal = ended;
    }
    return false;
}

void deleteServiceUser(IComManager &manager, bool created)
{
    const int deleted = manager.deleteUser(kServiceUser);
    const SavedLogin &saved = savedLogin();
    if (created && saved.password.empty()) {
        // The session is again without a password, as the procedure found it.
        comSessionState.sessionUser = saved.user;
        comSessionState.sessionPassword.clear();
        comSessionState.passwordAccepted = false;
    }
    if (deleted == kUserOperationOk) {
        comSessionState.serviceUserLeft = false;
    } else if (created) {
        ZAN_LOG_ERROR("Cannot remove the service user");
        comSessionState.noteUserLeft(kServiceUser,
                                     comSessionState.reloginRefusal != 0 ? comSessionState.reloginRefusal : deleted);
    }
}

std::uint32_t serviceProcedureSensorCount(IComManager &manager)
{
    const std::optional<u32> count = readReportedSensorCount(manager);
    if (!count) {
        ZAN_LOG_INFO("Error: get-sensor-num");
    }
    return count.value_or(0);
}

bool waitSensorsConnected(IComManager &manager, std::uint32_t count)
{
    count = std::min<std::uint32_t>(count, ZAN_PAYLOAD_SENSORS);
    std::array<u32, ZAN_PAYLOAD_SENSORS> values{};
    IClock &clock = processClock();
    const IClock::TimePoint start = clock.now();
    while (true) {
        bool allConnected = true;
        for (std::uint32_t sensor = 1; sensor <= count; ++sensor) {
            u32 &value = values[sensor - 1];
            if (value != 0) {
                continue;
            }
            allConnected = false;
            if (!manager.getVariableSensor(static_cast<u8>(sensor), CORVANE_IDX_SENSOR_VAR_INTERNAL_FIRMWARE, &value)) {
                value = 0; // a failed read proves nothing
            }
        }
        if (allConnected) {
            return true;
        }
        if (clock.now() - start >= kSensorsConnectLimit) {
            return false;
        }
        clock.sleepFor(kSensorsPollPause);
    }
}

bool restartAndWaitSensors(IComManager &manager, std::uint32_t count)
{
    const bool restarted = manager.enterBootModeSelect(0, true);
    processClock().sleepFor(kControllerRestartPause);
    ZAN_LOG_INFO("--> Waint for sensor connection");
    const bool connected = waitSensorsConnected(manager, count);
    ZAN_LOG_INFO("--> Are all the sensors connected: %?i", connected ? 1 : 0);
    processClock().sleepFor(kAfterWaitSleep);
    return restarted;
}

void upgradeSensors(OperationContext &c)
{
    IComManager &manager = c.manager();
    const ServiceLogin login = ensureServiceLogin(manager);
    const ServiceUserGuard guard(c, login.created);
    if (login.refused) {
        return;
    }
    const u32 count = serviceProcedureSensorCount(manager);
    ZAN_LOG_INFO("--> Waint for sensor connection");
    const bool connected = waitSensorsConnected(manager, count);
    ZAN_LOG_INFO("--> Are all the sensors connected: %?i", connected ? 1 : 0);
    bool ok = false;
    if (c.args.flag != 0) {
        bool restarted = false;
        int status = 0;
        ok = manager.runPackagedUpdate(c.args.text1, true, ZAN_PAYLOAD_ALL_SENSORS_MASK, &restarted, &status);
    } else {
        ok = manager.runFwUpdateSensor(0, c.args.text1);
    }
    if (!ok) {
        logLine();
        ZAN_LOG_INFO("!!UPGRADE ERR!!");
        logLine();
        return;
    }
    restartAndWaitSensors(manager, count);

    ZAN_LOG_INFO("--> Sensor info revision");
    std::vector<SensorInfo> sensors;
    manager.getSensorsInfoRev(sensors, static_cast<u8>(count & 0xFF));
    std::array<u32, ZAN_PAYLOAD_SENSORS + 1> internal{};
    for (const SensorInfo &sensor : sensors) {
        const u8 node = sensor.getId();
        if (node >= 1 && node <= ZAN_PAYLOAD_SENSORS) {
            manager.getVariableSensor(node, CORVANE_IDX_SENSOR_VAR_INTERNAL_FIRMWARE, &internal[node]);
        }
    }
    ZAN_LOG_INFO(" ");
    logLine();
    bool all = true;
    for (const SensorInfo &sensor : sensors) {
        if (!sensor.isConnected()) {
            continue;
        }
        const u8 node = sensor.getId();
        const std::string text = dottedVersion(node <= ZAN_PAYLOAD_SENSORS ? internal[node] : 0);
        ZAN_LOG_INFO("Sensor #%?i\tS/N %s\tFW V%s", static_cast<int>(node), sensor.getSerialNumber(),
                     sensor.getFirmwareVersText());
        const char *expected = expectedInternalVersion(sensor.getModelTypeText());
        if (expected != nullptr && text != expected) {
            ZAN_LOG_INFO("Update ERR");
            all = false;
        }
    }
    logLine();
    ZAN_LOG_INFO(all ? "UPGRADE OK" : "!!UPGRADE ERR!!");
    logLine();
    c.ok = all;
}

} // namespace Corvane
