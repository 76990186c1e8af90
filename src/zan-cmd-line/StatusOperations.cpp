#include "StatusOperations.h"

#include "Log.h"
#include "RequestIntake.h"

namespace Corvane {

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

} // namespace Corvane
