#include "StatusOperations.h"

#include "Clock.h"
#include "ConsoleReader.h"
#include "ControllerStatus.h"
#include "GetStatisticReplyMessage.h"
#include "Log.h"
#include "ReplyPrinter.h"
#include "RequestIntake.h"
#include "SensorStatus.h"
#include "SensorValidation.h"
#include "StopSignal.h"
#include "ValidationReplyMessage.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Corvane {

namespace {

constexpr u8 kSensorCountVariable = 16;
constexpr u32 kMaxSensors = 6;
constexpr std::size_t kInputBufferSize = 0x80000;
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

} // namespace

int fillValidation(ValidationMessage &, CommandLineArgs &)
{
    ZAN_LOG_INFO("Validation message");
    return kIntakeReady;
}

int fillAlarmInfo(AlarmInfoMessage &, CommandLineArgs &)
{
    ZAN_LOG_INFO("Alarm info message");
    return kIntakeReady;
}

int fillStatistics(GetStatisticsMessage &, CommandLineArgs &)
{
    ZAN_LOG_INFO("Statistics been asked");
    return kIntakeReady;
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
    u32 count = 0;
    if (!device.getVariable(kSensorCountVariable, kSensorCountVariable, &count)) {
        context.ok = false;
        return;
    }
    // The validation picture has six sensors.
    count = std::min(count, kMaxSensors);
    std::vector<char> buffer(kInputBufferSize, 0);
    std::vector<SensorStatus> sensors;
    std::vector<SensorValidation> validations;
    ControllerStatus controller;
    bool ok = false;
    ScopedDeviceLock lock(device);
    while (stopRequested == 0) {
        ok = device.startValidation(&validations, &sensors, &controller, count);
        // Each cycle's reply is released before the next, so a long stream holds constant memory.
        std::unique_ptr<OutputMessage> line;
        if (ok) {
            auto reply = std::make_unique<ValidationReplyMessage>();
            reply->setValidation(validations);
            reply->setSensorsStatus(sensors, controller);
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
        const int polled = pollStdinForClose(input, buffer.data(), buffer.size(), 0, kInputPoll);
        if (polled != 1 || input.atEnd()) {
            stopRequested = 1;
        }
    }
    context.ok = ok;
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
