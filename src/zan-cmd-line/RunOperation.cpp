#include "RunOperation.h"

#include "Clock.h"
#include "ConfigurationParams.h"
#include "Log.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>

namespace Corvane {

namespace {

constexpr std::uint32_t kMaxWaitedSensors = 6;
constexpr u8 kSensorPresenceVariable = 56;
constexpr std::chrono::seconds kSensorsConnectLimit{20};
// A short pause between passes keeps the wait from flooding the bus while the sensors start.
constexpr std::chrono::milliseconds kSensorsPollPause{100};

} // namespace

bool waitSensorsConnected(IComManager &manager, std::uint32_t count)
{
    count = std::min(count, kMaxWaitedSensors);
    std::array<u32, kMaxWaitedSensors> values{};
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
            if (!manager.getVariableSensor(static_cast<u8>(sensor), kSensorPresenceVariable, &value)) {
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

int runOperation(OperationCode operation, IComManager &manager, CommandLineArgs &args, bool jsonMode,
                 std::unique_ptr<OutputMessage> &reply)
{
    OperationContext context{manager, args, jsonMode, reply, false, std::string(), false, false};
    context.skipConfigReply = args.smallNumber == 1;

    try {
        switch (operation) {
        case Op::ConfigurationGet:
            readConfiguration(context);
            break;
        case Op::ConfigurationSet:
            writeConfiguration(context);
            break;
        case Op::Commit:
            commitConfiguration(context);
            break;
        case Op::FactoryReset:
            factoryReset(context);
            break;
        case Op::FactoryResetNoCheck:
            factoryResetWithoutCheck(context);
            break;
        case Op::SetDefaultsDynamic:
            resetDynamicDefaults(context);
            break;
        case Op::SensorFactoryReset:
            sensorFactoryReset(context);
            break;
        case Op::ConfigSessionSet:
            context.ok = manager.setConfigSession(args.number1 != 0 ? 1 : 0);
            break;
        case Op::Close:
            context.ok = true;
            break;
        case Op::JsonCheck: {
            ConfigurationParams configuration;
            context.ok = manager.getJsonSystemConfiguration(&configuration);
            break;
        }
        default:
            break;
        }
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Request failed: %s", std::string(e.what()));
        if (context.sessionEntered) {
            try {
                manager.setConfigSession(0);
            } catch (const std::exception &) {
            }
        }
        context.ok = false;
        context.errorWord = "input-error";
        reply.reset();
    }

    if (!reply) {
        reply = std::make_unique<OutputMessage>();
    }
    const bool success = context.ok && context.errorWord.empty();
    reply->setSuccess(success);
    reply->setErrorCode(context.errorWord.c_str());
    return success ? 0 : -1;
}

} // namespace Corvane
