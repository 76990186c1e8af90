#include "MaintenanceOperations.h"

#include "Clock.h"
#include "ComManager.h"
#include "CommitHiddenParams.h"
#include "ControllerStatus.h"
#include "Log.h"
#include "MaintenanceManager.h"
#include "SensorStatus.h"
#include "StopSignal.h"
#include "ZANControllerVariables.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace Corvane {

namespace {

constexpr u32 kBoxTestSensors = 2;
constexpr std::size_t kInputChannels = 4;
constexpr std::chrono::milliseconds kBeforeRestart{500};
constexpr std::chrono::milliseconds kAfterRestart{1500};
// Between status reads of the box test's input phase.
constexpr std::chrono::milliseconds kInputPollPause{20};
constexpr u32 kReconnectSeconds = 30;

void logBlankLines()
{
    ZAN_LOG_INFO("");
    ZAN_LOG_INFO("");
}

// The test configuration of the box: the four output functions, two sensors of the model family 3, variable 39
// clear.
bool writeBoxConfiguration(IComManager &device)
{
    const u32 outputFunctions[4] = {9, 9, 9, 9};
    const u32 sensors = 2;
    const u32 family = 3;
    const u32 cleared = 0;
    // The test needs every value in place: a controller set up otherwise would test something else.
    bool ok = device.setVariable(CORVANE_IDX_PARAM_OUTPUT_1, CORVANE_IDX_PARAM_OUTPUT_4, outputFunctions);
    ok = device.setVariable(CORVANE_IDX_PARAM_NUM_SENSORS, CORVANE_IDX_PARAM_NUM_SENSORS, &sensors) && ok;
    ok = device.setVariable(CORVANE_IDX_PARAM_SENSOR_MODEL, CORVANE_IDX_PARAM_SENSOR_MODEL, &family) && ok;
    ok = device.setVariable(CORVANE_IDX_PARAM_MASKING_SENSITIVITY, CORVANE_IDX_PARAM_MASKING_SENSITIVITY, &cleared) &&
         ok;
    return ok;
}

// A byte from the operator stops the test; the end of input does not (nobody is there to stop it).
bool operatorStopped(IByteSource &input)
{
    char byte = 0;
    const bool byteCame = pollStdinForClose(input, &byte, 1, 0, std::chrono::milliseconds(0)) == 0;
    if (byteCame) {
        char rest[256];
        while (input.take(rest, sizeof rest) != 0) {
        }
    }
    return byteCame || stopRequested != 0;
}

} // namespace

void boxTest(OperationContext &context)
{
    boxTest(context, ConsoleReader::standardInput());
}

void boxTest(OperationContext &context, IByteSource &input)
{
    // The process's earlier signal handling comes back when the test ends.
    ScopedStopSignalHandler signals;
    stopRequested = 0;
    IComManager &device = context.manager();

    logBlankLines();
    ZAN_LOG_INFO("SYSTEM CONFIGURATION");
    const bool configured = writeBoxConfiguration(device);

    logBlankLines();
    ZAN_LOG_INFO("COMMIT");
    std::string hash;
    bool ok = configured && device.commit("K4x0BOXTest", 0, &hash);

    logBlankLines();
    ZAN_LOG_INFO("TEST IN PROGRESS (Input / OSSD)");
    ZAN_LOG_INFO("- stimulate each input channel");
    ZAN_LOG_INFO("- stimulate all the input channels at the same time to exit");
    std::array<std::uint8_t, kInputChannels> seen{};
    ControllerStatus status;
    std::vector<SensorStatus> sensors;
    // The phase ends when the controller reports all four inputs on, when a status read or an output write
    // failed (the inputs can no longer be followed), or when the operator stops it.
    while (ok) {
        if (operatorStopped(input)) {
            ZAN_LOG_INFO("Test stopped by the operator");
            ok = false;
            break;
        }
        sensors.clear();
        ok = device.getSystemStatus(&status, sensors, kBoxTestSensors);
        if (!ok) {
            break;
        }
        const std::array<std::uint8_t, kInputChannels> channels = {status.getInputByte4(0), status.getInputByte5(0),
                                                                   status.getInputByte4(1), status.getInputByte5(1)};
        bool allOn = true;
        for (std::size_t c = 0; c < kInputChannels; ++c) {
            allOn = allOn && channels[c] != 0;
            if (channels[c] == seen[c]) {
                continue;
            }
            seen[c] = channels[c];
            if (channels[c] != 0) {
                ZAN_LOG_INFO("Input %?i ON", static_cast<int>(c + 1));
            }
            ok = device.setOssd(static_cast<u8>(c + 1), channels[c]);
            if (!ok) {
                break;
            }
        }
        if (allOn || !ok) {
            break;
        }
        // A device that answers at once (the mock) would otherwise keep a core busy until the operator acts.
        processClock().sleepFor(kInputPollPause);
    }

    logBlankLines();
    ZAN_LOG_INFO("TEST IN PROGRESS (Sensor status)");
    for (const SensorStatus &sensor : sensors) {
        if (sensor.getId() > kBoxTestSensors) {
            continue;
        }
        const std::string detail = sensor.getStatusDetail();
        const std::string text =
            sensor.getStatusText() + "(" +
            (sensor.getErrorCode() != 0 && !detail.empty() ? detail : sensor.getStatusDetailCode()) + ")";
        ZAN_LOG_INFO("Sensor %?i status is %s", static_cast<int>(sensor.getId()), text);
    }

    logBlankLines();
    ZAN_LOG_INFO("TEST ENDED");
    context.ok = ok;
}

void saveGainBaseline(OperationContext &context)
{
    const u8 node = static_cast<u8>(context.args.number1 & 0xFFu);
    context.ok = MaintenanceManager::instance().SaveGainCompensationBaseline(node);
}

void adjustGainCompensation(OperationContext &context)
{
    const u8 node = static_cast<u8>(context.args.number1 & 0xFFu);
    // The option carries thousandths of a decibel as a signed value.
    const float db = static_cast<float>(static_cast<std::int32_t>(context.args.number2) / 1000.0);
    context.ok = MaintenanceManager::instance().AdjustGainCompensation(node, db);
}

void fixFieldbusIdentity(OperationContext &context)
{
    auto *manager = dynamic_cast<ComManager *>(context.device);
    if (manager == nullptr) {
        ZAN_LOG_ERROR("Cannot fix fieldbus parameters: %s", std::string("no controller"));
        context.ok = false;
        return;
    }
    bool changed = false;
    const ErrCodeRetVal_t result = CommitHiddenParams::forceIdentity(*manager, changed);
    bool ok = result.ok;
    if (!ok) {
        ZAN_LOG_ERROR("Cannot fix fieldbus parameters: %s", result.errorCode);
    }
    // Values written before a failure still need the restart to take effect; the result stays a failure then.
    if (changed) {
        processClock().sleepFor(kBeforeRestart);
        if (!manager->enterBootModeSelect(0, true)) {
            context.ok = false;
            return;
        }
        processClock().sleepFor(kAfterRestart);
        if (!manager->checkReconnection(kReconnectSeconds, true)) {
            ZAN_LOG_ERROR("Cannot find controller after restart");
            context.ok = false;
            return;
        }
    }
    context.ok = ok;
}

} // namespace Corvane
