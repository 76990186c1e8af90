/*
 * Carries noted settings over to the process; an unset field changes nothing, so CSV mode can be
 * turned on here but not off.
 */
#include "ProcessSettings.h"

#include "CommandLineArgs.h"
#include "Log.h"
#include "ReplyPrinter.h"

#include <Poco/Logger.h>
#include <Poco/Message.h>

#include <string>

namespace Corvane {

void applyRequestedSettings(RequestedSettings &settings)
{
    if (settings.csvMode) {
        setCsvMode(true);
    }
    // Tests presence, not value: a stored false is written too.
    if (settings.commandPipe) {
        cmdPipeMode = *settings.commandPipe;
    }
    if (settings.debugLog) {
        Poco::Logger::root().setLevel(Poco::Message::PRIO_DEBUG);
        ZAN_LOG_NOTICE(std::string("ZAN-CMD-LINE ") + kCliVersion);
    }
    settings = RequestedSettings();
}

} // namespace Corvane
