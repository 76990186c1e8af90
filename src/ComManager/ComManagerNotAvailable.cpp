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

bool ComManager::resetNext(u8)
{
    notAvailable("resetNext");
    return false;
}

bool ComManager::getMutingTime()
{
    notAvailable("getMutingTime");
    return false;
}

bool ComManager::getTimestamp(char *, u64 *)
{
    notAvailable("getTimestamp");
    return false;
}

bool ComManager::setTimestamp()
{
    notAvailable("setTimestamp");
    return false;
}

bool ComManager::setFieldV0(u8, u8, u8, u8, const ZANFieldV0 *)
{
    notAvailable("setFieldV0");
    return false;
}

bool ComManager::getFieldV0(u8, u8, u8, ZANFieldV0 *)
{
    notAvailable("getFieldV0");
    return false;
}

bool ComManager::extFlashEncode(u8 *, u32 *, u8, u8, u8, u8, const u32 *)
{
    notAvailable("extFlashEncode");
    return false;
}

bool ComManager::extFlashDecode(const u8 *, u32 *, u8, u8, u8, u8, u32 *)
{
    notAvailable("extFlashDecode");
    return false;
}

bool ComManager::extFlashOpen(u32, u32, u32, bool)
{
    notAvailable("extFlashOpen");
    return false;
}

bool ComManager::extFlashClose()
{
    notAvailable("extFlashClose");
    return false;
}

int ComManager::extFlashWrite(u8 *, u32)
{
    notAvailable("extFlashWrite");
    return -1;
}

bool ComManager::extFlashWriteProfiles()
{
    notAvailable("extFlashWriteProfiles");
    return false;
}

bool ComManager::extFlashReadProfiles()
{
    notAvailable("extFlashReadProfiles");
    return false;
}

bool ComManager::extFlashTest()
{
    notAvailable("extFlashTest");
    return false;
}

int ComManager::extFlashRead(u8 *, u32 *, u32)
{
    notAvailable("extFlashRead");
    return -1;
}

bool ComManager::setFieldsetId(u8)
{
    notAvailable("setFieldsetId");
    return false;
}

bool ComManager::setOssd(u8, u8)
{
    notAvailable("setOssd");
    return false;
}

bool ComManager::getSensorTestResults(u8, u32 *)
{
    notAvailable("getSensorTestResults");
    return false;
}

bool ComManager::resetCanStatistics()
{
    notAvailable("resetCanStatistics");
    return false;
}

bool ComManager::getCanStatistics(u32 *)
{
    notAvailable("getCanStatistics");
    return false;
}

bool ComManager::getCanStatisticsNodes(u8, u8, u32 *)
{
    notAvailable("getCanStatisticsNodes");
    return false;
}

bool ComManager::injectFaultExtended(u8, u32)
{
    notAvailable("injectFaultExtended");
    return false;
}

bool ComManager::injectFault(u8, u32)
{
    notAvailable("injectFault");
    return false;
}

bool ComManager::startValidation(std::vector<SensorValidation> *, std::vector<SensorStatus> *, ControllerStatus *, u32)
{
    notAvailable("startValidation");
    return false;
}

bool ComManager::getTargetRcs(u8)
{
    notAvailable("getTargetRcs");
    return false;
}

bool ComManager::getHeatmap(u8)
{
    notAvailable("getHeatmap");
    return false;
}

bool ComManager::startRcsAcquisition(u8)
{
    notAvailable("startRcsAcquisition");
    return false;
}

bool ComManager::getTargetRcsValues(u8, RcsValueEntry *)
{
    notAvailable("getTargetRcsValues");
    return false;
}

bool ComManager::snapshotAlarmInfo(std::vector<SensorValidation> *, u8 *)
{
    notAvailable("snapshotAlarmInfo");
    return false;
}

bool ComManager::blinkLed(u8)
{
    notAvailable("blinkLed");
    return false;
}

bool ComManager::getNodeAlarmStatus(u8, u32 *)
{
    notAvailable("getNodeAlarmStatus");
    return false;
}

bool ComManager::fixAngle()
{
    notAvailable("fixAngle");
    return false;
}

bool ComManager::runFwUpdateController(std::string)
{
    notAvailable("runFwUpdateController");
    return false;
}

bool ComManager::runFwUpdateNetx(std::string)
{
    notAvailable("runFwUpdateNetx");
    return false;
}

bool ComManager::runFwUpdateControllerSlaves(u32, std::string)
{
    notAvailable("runFwUpdateControllerSlaves");
    return false;
}

bool ComManager::runFwUpdateSensor(u8, std::string)
{
    notAvailable("runFwUpdateSensor");
    return false;
}

bool ComManager::programSensorsModel()
{
    notAvailable("programSensorsModel");
    return false;
}

bool ComManager::enterBootMode()
{
    notAvailable("enterBootMode");
    return false;
}

bool ComManager::enterBootModeSelect(u8, bool)
{
    notAvailable("enterBootModeSelect");
    return false;
}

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
