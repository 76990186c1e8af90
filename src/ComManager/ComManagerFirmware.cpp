// Firmware of the sensors: restarting a sensor through its upload session commands.
#include "ComManager.h"

#include "ComManagerInternal.h"
#include "Log.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"

namespace Corvane {

using namespace ComManagerDetail;

namespace {

// Restarts a sensor by closing its firmware update session, after first starting the sensor's boot
// loader if the caller asks for that. A failed start ends the call at once, while the close is
// tried several times. The node is used only in the start request; the close carries zeros.
constexpr u32 kBootStartWaitMs = 1000;
constexpr int kCloseTries = 5;

} // namespace

bool ComManager::rebootSensor(u8 node, bool bootMode)
{
    sendProgress("reboot-in-progress", 0, 0);
    if (bootMode) {
        ZAN_LOG_INFO("Sensor boot mode start");
        ZANPacket request{};
        ZANPacket reply{};
        bool ok = beginRequest(request, ZAN_CMD_JUP_FWUPDATE_START, HeaderClass::NoMirroring);
        if (ok) {
            const ZANNodeVarValue start{node, 0, 0};
            ZANPayload_packNodeVarValue(&request, &start);
            ExchangeArgs args;
            args.attempts = 5;
            ok = exchange(request, reply, acceptResponse, args);
        }
        if (!ok) {
            ZAN_LOG_ERROR("Bootloader start command fail");
            return false;
        }
        ZAN_LOG_INFO("Waiting sensor reboot (2s)");
        // Two waits of 1000 ms make up the two seconds logged, so the close does not reach a
        // sensor that is still restarting.
        waitMs(kBootStartWaitMs);
        waitMs(kBootStartWaitMs);
    }
    ZAN_LOG_INFO("Sensor close FW update session");
    // Succeeds on the first acknowledged close and returns false after five failures. Each try
    // waits 500 ms before sending.
    for (int i = 0; i < kCloseTries; ++i) {
        ExchangeArgs args;
        args.preSendMs = 500;
        args.preReadMs = 200;
        ZANPacket reply{};
        if (varValueExchange(ZAN_CMD_JUP_FWUPDATE_CLOSE_SESSION, HeaderClass::NoMirroring, 0, 0, acceptResponse, args,
                             reply)) {
            ZAN_LOG_INFO("Sensor reboot ok");
            return true;
        }
        ZAN_LOG_ERROR("FW update session close fail");
    }
    return false;
}

} // namespace Corvane
