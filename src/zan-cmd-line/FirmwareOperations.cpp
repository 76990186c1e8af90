#include "FirmwareOperations.h"

#include "Log.h"
#include "RequestMapping.h"

#include <string>

namespace Corvane {

int fillFirmwareUpdate(FirmwareUpdateMessage &update, CommandLineArgs &args)
{
    const std::string file = update.getFile();
    if (!copyRequestText(args.text1, file.c_str(), "file")) {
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

} // namespace Corvane
