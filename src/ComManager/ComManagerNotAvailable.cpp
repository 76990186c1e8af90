// Operations of the interface that this manager does not carry out yet. Each answers the interface's failure
// (false, -1 or an error word) with one error line and touches neither the device nor its outputs.
#include "ComManager.h"

#include "ErrCodeRetVal_t.h"
#include "Log.h"

namespace Corvane {

namespace {

void notAvailable(const char *operation)
{
    ZAN_LOG_ERROR("%s is not available in this build", std::string(operation));
}

} // namespace

bool ComManager::runPackagedUpdate(std::string, bool, u8, bool *restarted, int *errorCode)
{
    notAvailable("runPackagedUpdate");
    if (restarted != nullptr) {
        *restarted = false;
    }
    if (errorCode != nullptr) {
        *errorCode = -1;
    }
    return false;
}

} // namespace Corvane
