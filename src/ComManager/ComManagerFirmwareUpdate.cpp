// Firmware updates through the boot loaders: boot mode of the controller and of the sensors behind it.
#include "ComManager.h"

#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "Log.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

namespace Corvane {

using namespace ComManagerDetail;

namespace {

constexpr u32 kBootMagic = 0xFEAABDBC;
constexpr u8 kBootVarStatus = 1;
constexpr u8 kBootVarReboot = 2;
constexpr u8 kBootVarFinal = 5;
constexpr u8 kBootVarRebootSensors = 8;
constexpr u8 kBootVarFinalSensors = 12;
constexpr u8 kApplicationRunning = 16;
constexpr int kBootPollTries = 3;
constexpr u8 kBootPollAttempts = 255;
constexpr u32 kRebootWaitMs = 2000;

ExchangeArgs bootArgs(u32 attempts, u32 preSendMs, u32 preReadMs, u32 timeoutMs = 500)
{
    ExchangeArgs args;
    args.attempts = attempts;
    args.preSendMs = preSendMs;
    args.preReadMs = preReadMs;
    args.readTimeoutMs = timeoutMs;
    return args;
}

} // namespace

bool ComManager::bootExchange(u8 command, u8 variable, u32 value, ResponseCheck check, const ExchangeArgs &args,
                              ZANPacket &reply, HeaderClass headerClass)
{
    ZANPacket request{};
    if (!beginRequest(request, command, headerClass)) {
        return false;
    }
    ZANPayload_putVarValue(request.payload, variable, value);
    return exchange(request, reply, check, args);
}

// A read that fails counts as a failed try: a status never read cannot say that boot mode was reached.
static bool pollBootMode(IComManager &manager, bool logOk)
{
    for (int i = 0; i < kBootPollTries; ++i) {
        u32 status = 0;
        if (manager.getBootVariable(kBootVarStatus, 0, kBootPollAttempts, &status) && status != kApplicationRunning) {
            if (logOk) {
                ZAN_LOG_INFO("Boot mode set OK");
            }
            return true;
        }
        ZAN_LOG_ERROR("Cannot set boot mode");
    }
    return false;
}

bool ComManager::enterBootMode()
{
    sendProgress("reboot-in-progress", 0, 0);
    ZANPacket reply{};
    bootExchange(ZAN_CMD_SET_BOOTLOADER, kBootVarReboot, kBootMagic, checkVarValueEcho, bootArgs(3, 10, 10), reply,
                 HeaderClass::TokenOnly);
    ZAN_LOG_INFO("Waiting controller reboot (2s)");
    waitMs(kRebootWaitMs);
    return pollBootMode(*this, true);
}

bool ComManager::enterBootModeSelect(u8 selector, bool reboot)
{
    sendProgress("reboot-in-progress", 0, 0);
    if (reboot) {
        ZANPacket reply{};
        bootExchange(ZAN_CMD_SET_BOOTLOADER, selector == 0 ? kBootVarReboot : kBootVarRebootSensors, kBootMagic,
                     checkVarValueEcho, bootArgs(3, 10, 10), reply, HeaderClass::TokenOnly);
        ZAN_LOG_INFO("Waiting controller reboot (2s)");
        waitMs(kRebootWaitMs);
        pollBootMode(*this, true);
    }
    ZANPacket reply{};
    if (!bootExchange(ZAN_CMD_SET_BOOTLOADER, selector == 0 ? kBootVarFinal : kBootVarFinalSensors, kBootMagic,
                      checkVarValueEcho, bootArgs(3, 10, 10), reply, HeaderClass::TokenOnly)) {
        ZAN_LOG_ERROR("Cannot set boot mode");
        return false;
    }
    ZAN_LOG_INFO("Boot mode set OK");
    return true;
}

} // namespace Corvane
