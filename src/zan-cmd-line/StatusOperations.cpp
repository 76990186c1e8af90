#include "StatusOperations.h"

#include "CapabilityFlags.h"
#include "Clock.h"
#include "ComSessionState.h"
#include "ConfigurationParams.h"
#include "ConsoleReader.h"
#include "ControllerStatus.h"
#include "ErrorWords.h"
#include "GetConfigurationReplyMessage.h"
#include "GetStatisticReplyMessage.h"
#include "GetStatusReplyMessage.h"
#include "SensorInfo.h"
#include "Log.h"
#include "NetworkParams.h"
#include "ParserAndFormatters.h"
#include "ReplyPrinter.h"
#include "RequestIntake.h"
#include "RunOperation.h"
#include "SensorCount.h"
#include "SensorStatus.h"
#include "SensorValidation.h"
#include "StopSignal.h"
#include "ValidationReplyMessage.h"
#include "ZANControllerVariables.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

namespace {

constexpr u32 kDefaultSensorModel = 3;
constexpr int kSensorTestPolls = 30;
constexpr std::chrono::milliseconds kCyclePause{20};
constexpr std::chrono::milliseconds kFailedCyclePause{100};
constexpr std::chrono::milliseconds kInputPoll{1};

// Holds the transport for the whole stream, so no keep-alive request runs between two validation requests.
class ScopedDeviceLock {
public:
    explicit ScopedDeviceLock(IComManager &device) : _device(device), _held(device.lock() == 0) {}
    ~ScopedDeviceLock()
    {
        if (_held) {
            _device.unlock();
        }
    }
    ScopedDeviceLock(const ScopedDeviceLock &) = delete;
    ScopedDeviceLock &operator=(const ScopedDeviceLock &) = delete;

private:
    IComManager &_device;
    bool _held;
};

constexpr const char *kNotAvailable = "n.a.";
constexpr std::chrono::milliseconds kRevisionRetryPause{1000};

// Legacy controllers keep their identity in plain variables.
constexpr u8 kLegacyNetworkVariables[] = {CORVANE_IDX_LEGACY_PARAM_IP_ADDRESS, CORVANE_IDX_LEGACY_PARAM_NETMASK,
                                          CORVANE_IDX_LEGACY_PARAM_GATEWAY};
constexpr std::uint32_t kLegacyPort = 80;
constexpr u8 kNetworkVariables[] = {CORVANE_IDX_PARAM_IP_ADDRESS, CORVANE_IDX_PARAM_NETMASK, CORVANE_IDX_PARAM_GATEWAY,
                                    CORVANE_IDX_PARAM_PORT};

// One test of a revision text: a text the controller does not know yet costs a second and marks the attempt.
bool missing(const std::string &text, bool &again)
{
    if (text != kNotAvailable) {
        return false;
    }
    processClock().sleepFor(kRevisionRetryPause);
    again = true;
    return true;
}

// The texts the controller type provides; true when the attempt must be repeated.
bool revisionTextsMissing(const ConfigurationParams &bag, std::uint32_t type)
{
    bool again = false;
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
        if (!missing(bag.getSecureEthVers(), again) && !missing(bag.getFirmwareVers(), again)) {
            missing(bag.getFieldbusStackVers(), again);
        }
        break;
    case 4:
    case 9:
    case 10:
        if (!missing(bag.getFirmwareVers(), again)) {
            missing(bag.getSecureEthVers(), again);
        }
        break;
    case 5:
        missing(bag.getFirmwareVers(), again);
        if (bag.getHardwareVers() == "2.3" && !bag.getHardwareVariantFlag()) {
            missing(bag.getSecureEthVers(), again);
        }
        break;
    default: break;
    }
    return again;
}

// A sensor id beyond a byte names no sensor: refused as every other such id is, rather than wrapped onto
// another sensor.
bool sensorIdFits(std::int32_t id)
{
    if (id < 0 || id > 0xFF) {
        ZAN_LOG_ERROR("Invalid value %?i for sensor id", id);
        return false;
    }
    return true;
}

// Reads the system information until the controller knows every revision text of its type; false, with the
// error word set, when the wait runs out.
bool readRevisionTexts(OperationContext &c, ConfigurationParams &bag)
{
    const std::uint32_t type = comSessionState.controllerModelType;
    IClock &clock = processClock();
    const IClock::TimePoint start = clock.now();

    while (true) {
        c.ok = c.manager().getSystemInfo(&bag);
        const bool textsMissing = revisionTextsMissing(bag, type);
        if (!textsMissing && c.ok) {
            return true;
        }
        if (!c.ok && !textsMissing) {
            // A read that fails at once must not turn the wait into a spin.
            processClock().sleepFor(kRevisionRetryPause);
        }
        // Only an attempt that still lacks something fails on time; one that found everything counts.
        if (clock.now() - start >= kRevisionWaitLimit) {
            c.ok = false;
            c.errorWord = ErrorWord::GetRevisionError;
            return false;
        }
    }
}

void replyWithConfiguration(OperationContext &c, ConfigurationParams &&bag)
{
    auto reply = std::make_unique<GetConfigurationReplyMessage>();
    reply->setParams(std::move(bag));
    c.reply = std::move(reply);
}

// A legacy controller's password flag, serial number and network, from its plain variables; false, with the
// error word set, when one of them cannot be read.
bool readLegacyIdentity(OperationContext &c, bool ethernet, std::uint32_t &passwordSet, std::uint32_t &serialNumber)
{
    std::uint32_t *const addresses[] = {&c.args.number1, &c.args.number2, &c.args.number3, &c.args.number4};
    c.ok = c.manager().getVariableLegacy(CORVANE_IDX_LEGACY_PARAM_PASSWORD_SET, 1, &passwordSet) &&
           c.manager().getVariableLegacy(CORVANE_IDX_LEGACY_PARAM_SERIAL_NUMBER, 1, &serialNumber);
    if (ethernet) {
        for (std::size_t i = 0; i < std::size(kLegacyNetworkVariables) && c.ok; ++i) {
            c.ok = c.manager().getVariableLegacy(kLegacyNetworkVariables[i], 1, addresses[i]);
        }
    }
    c.args.number4 = kLegacyPort;
    if (!c.ok) {
        c.errorWord = ErrorWord::GetRevisionError;
        return false;
    }
    return true;
}

// A current controller's password flag and serial number from the session, and its network variables; false,
// with the error word set, when one of them cannot be read.
bool readIdentity(OperationContext &c, bool ethernet, std::uint32_t &passwordSet, std::uint32_t &serialNumber)
{
    passwordSet = comSessionState.factoryState;
    serialNumber = comSessionState.controllerSerialNumber;
    // Without a login such a controller does not show its network variables.
    if (ethernet && !(controllerHas(kSessionTokenRevision) && comSessionState.sessionPassword.empty())) {
        std::uint32_t *const addresses[] = {&c.args.number1, &c.args.number2, &c.args.number3, &c.args.number4};
        for (std::size_t i = 0; i < std::size(kNetworkVariables); ++i) {
            if (!c.manager().getVariable(kNetworkVariables[i], kNetworkVariables[i], addresses[i])) {
                c.ok = false;
                c.errorWord = ErrorWord::GetRevisionError;
                return false;
            }
        }
        c.ok = true;
    }
    return true;
}

// The password flag, the controller id and, when all three addresses are known, the network.
void addIdentity(ConfigurationParams &bag, const CommandLineArgs &args, bool ethernet, std::uint32_t passwordSet,
                 std::uint32_t serialNumber)
{
    bag.setPasswordSet(passwordSet != 0);
    bag.setControllerId(formatSerialNumber(serialNumber).c_str());
    if (ethernet && args.number1 != 0 && args.number2 != 0 && args.number3 != 0) {
        bag.setNetworkParams(NetworkParams::fromVariables(args.number1, args.number2, args.number3, args.number4));
    }
}

} // namespace

int fillBlinkSensor(BlinkSensorMessage &blink, CommandLineArgs &args)
{
    if (!sensorIdFits(blink.getSensorId())) {
        return kIntakeUnknownCommand;
    }
    args.number1 = static_cast<std::uint32_t>(blink.getSensorId());
    ZAN_LOG_INFO("Blink sensor %?i", blink.getSensorId());
    return kIntakeReady;
}

int fillSensorTest(SensorTestMessage &test, CommandLineArgs &args)
{
    if (!sensorIdFits(test.getSensorId())) {
        return kIntakeUnknownCommand;
    }
    args.number1 = static_cast<std::uint32_t>(test.getSensorId());
    ZAN_LOG_INFO("Sensor test");
    return kIntakeReady;
}

void readControllerRevisions(OperationContext &c)
{
    CommandLineArgs &args = c.args;
    args.number1 = 0;
    args.number2 = 0;
    args.number3 = 0;
    ConfigurationParams bag = freshConfiguration();
    if (!readRevisionTexts(c, bag)) {
        return;
    }

    bool bootState = false;
    if (bag.getBootState(bootState) && bootState) {
        replyWithConfiguration(c, std::move(bag));
        return;
    }

    const bool ethernet = capabilityFlags.hasSecureEthernet;
    std::uint32_t passwordSet = 0;
    std::uint32_t serialNumber = 0;
    const bool identityRead = bag.getParamVers() <= kLastLegacyVariablesRevision
                                  ? readLegacyIdentity(c, ethernet, passwordSet, serialNumber)
                                  : readIdentity(c, ethernet, passwordSet, serialNumber);
    if (!identityRead) {
        return;
    }
    addIdentity(bag, args, ethernet, passwordSet, serialNumber);
    replyWithConfiguration(c, std::move(bag));
}

void statistics(OperationContext &context)
{
    // Rows a controller without the extended statistics leaves out read as 0.
    std::uint32_t words[GetStatisticReplyMessage::kWords] = {};
    context.ok = context.manager().getCanStatistics(words);
    if (!context.ok) {
        return;
    }
    auto reply = std::make_unique<GetStatisticReplyMessage>();
    reply->setStatistics(words);
    context.reply = std::move(reply);
}

void validationStream(OperationContext &context)
{
    validationStream(context, ConsoleReader::standardInput());
}

void validationStream(OperationContext &context, IByteSource &input, unsigned long *cycles)
{
    // The process's earlier signal handling comes back when the stream ends.
    ScopedStopSignalHandler signals;
    stopRequested = 0;
    IComManager &device = context.manager();
    const std::optional<u32> places = readSensorCount(device);
    if (!places) {
        context.ok = false;
        return;
    }
    const u32 count = *places;
    std::vector<SensorStatus> sensors;
    std::vector<SensorValidation> validations;
    ControllerStatus controller;
    bool ok = false;
    ScopedDeviceLock lock(device);
    dropQueuedLineEnd(input);
    while (stopRequested == 0) {
        ok = device.startValidation(&validations, &sensors, &controller, count);
        // Each cycle's reply is released before the next, so a long stream holds constant memory.
        std::unique_ptr<OutputMessage> line;
        if (ok) {
            auto reply = std::make_unique<ValidationReplyMessage>();
            // The picture is printed once and the next cycle fills the vector anew.
            reply->setValidation(std::move(validations));
            reply->setSensorsStatus(std::move(sensors), controller);
            line = std::move(reply);
        } else {
            line = std::make_unique<OutputMessage>();
        }
        line->setSuccess(ok);
        printReply(*line, context.jsonMode);
        line.reset();
        if (cycles != nullptr) {
            ++*cycles;
        }
        processClock().sleepFor(kCyclePause);
        sensors.clear();
        validations.clear();
        if (!ok) {
            processClock().sleepFor(kFailedCyclePause);
        }
        const int polled = pollForStop(input, kInputPoll);
        if (polled != 1 || input.atEnd()) {
            stopRequested = 1;
        }
    }
    context.ok = ok;
}

void readStatus(OperationContext &context)
{
    IComManager &device = context.manager();
    u32 model = kDefaultSensorModel;
    std::vector<SensorInfo> infos;
    const std::optional<u32> places = readSensorCount(device);
    const u32 count = places.value_or(0);
    bool read = places && readSensorRecords(device, infos, count);
    if (read) {
        read = device.getVariable(CORVANE_IDX_PARAM_SENSOR_MODEL, CORVANE_IDX_PARAM_SENSOR_MODEL, &model);
    }
    ControllerStatus controller;
    std::vector<SensorStatus> sensors;
    if (read) {
        read = device.getDetectedSensors(&controller, sensors, count, model);
    }
    context.ok = read;
    if (!read) {
        return;
    }
    ZAN_LOG_INFO("Preparing status reply msg");
    auto reply = std::make_unique<GetStatusReplyMessage>();
    reply->setStatus(controller, sensors, infos);
    context.reply = std::move(reply);
}

void blinkSensor(OperationContext &context)
{
    context.ok = context.manager().blinkLed(static_cast<u8>(context.args.number1));
}

void sensorTest(OperationContext &context)
{
    auto reply = std::make_unique<OutputMessage>();
    const u8 node = static_cast<u8>(context.args.number1);
    u32 status = 0;
    bool detected = false;
    // The polls follow one another without a pause: each is a full exchange with the sensor.
    for (int poll = 0; poll < kSensorTestPolls && !detected; ++poll) {
        context.ok = context.manager().getNodeAlarmStatus(node, &status);
        detected = context.ok && status != 0;
        ZAN_LOG_INFO("Sensor status is %u", status);
    }
    reply->setClick(detected);
    context.reply = std::move(reply);
}

void alarmInfo(OperationContext &context)
{
    std::vector<SensorValidation> validations;
    u8 dynamicConfigId = 0;
    context.ok = context.manager().snapshotAlarmInfo(&validations, &dynamicConfigId);
    if (!context.ok) {
        return;
    }
    auto reply = std::make_unique<ValidationReplyMessage>();
    reply->setValidation(validations);
    context.reply = std::move(reply);
}

} // namespace Corvane
