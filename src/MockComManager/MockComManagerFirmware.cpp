// Firmware updates and boot mode: the simulated device only reports their completion.
#include "MockComManager.h"
#include "MockComManagerInternal.h"


namespace Corvane {

using namespace MockDetail;

namespace {

void reportRestart(UpdateProgressCallback callback)
{
    if (callback != nullptr) {
        callback("sensor", "restart", 100, 100);
    }
}

} // namespace

bool MockComManager::checkReconnection(u32 timeoutSeconds, bool acceptAnyLoginResult)
{
    (void)timeoutSeconds;
    (void)acceptAnyLoginResult;
    return true;
}

bool MockComManager::runFwUpdateController(std::string imagePath)
{
    (void)imagePath;
    reportRestart(updateProgressCallback);
    return true;
}

bool MockComManager::runFwUpdateNetx(std::string firmwarePath)
{
    (void)firmwarePath;
    return true;
}

bool MockComManager::runFwUpdateControllerSlaves(u32 sensorMask, std::string imagePath)
{
    (void)sensorMask;
    (void)imagePath;
    reportRestart(updateProgressCallback);
    return true;
}

bool MockComManager::runPackagedUpdate(std::string packagePath, bool force, u8 sensorMask, bool *restarted,
                                       int *errorCode)
{
    (void)packagePath;
    (void)force;
    (void)sensorMask;
    reportRestart(updateProgressCallback);
    if (restarted != nullptr) {
        *restarted = false;
    }
    if (errorCode != nullptr) {
        *errorCode = 0;
    }
    return true;
}

bool MockComManager::runFwUpdateSensor(u8 node, std::string imagePath)
{
    (void)node;
    (void)imagePath;
    reportRestart(updateProgressCallback);
    return true;
}

bool MockComManager::programSensorsModel()
{
    return true;
}

bool MockComManager::enterBootMode()
{
    return true;
}

bool MockComManager::enterBootModeSelect(u8 selector, bool reboot)
{
    (void)selector;
    (void)reboot;
    return true;
}

bool MockComManager::rebootSensor(u8 node, bool bootMode)
{
    (void)node;
    (void)bootMode;
    return true;
}

} // namespace Corvane
