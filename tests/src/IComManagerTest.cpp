#include "IComManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace Corvane;

// Implements every operation: the interface must stay implementable by the real manager and the mock.
class NullComManager final : public IComManager {
public:
    bool disconnect() override { return false; }
    bool connect(std::string, std::string, std::string, std::string) override { return false; }
    bool isProtocolSupported() override { return false; }
    bool isHttpOrBulkUsb() override { return false; }
    int holdSession(u8 *) override { return 0; }
    bool setUpdateProgressCallback(UpdateProgressCallback fn) override { return IComManager::setUpdateProgressCallback(fn); }
    bool setComProgressCallback(ComProgressCallback fn) override { return IComManager::setComProgressCallback(fn); }
    void sendProgress(std::string phase, u32 done, u32 total) override { IComManager::sendProgress(std::move(phase), done, total); }
    bool getSystemInfo(ConfigurationParams *) override { return false; }
    bool getJsonSystemConfiguration(ConfigurationParams *) override { return false; }
    ErrCodeRetVal_t setJsonSystemConfiguration(ConfigurationParams *, std::string, std::string *, bool, bool) override { return {}; }
    bool getSystemConfiguration(RawSystemConfiguration &, u32) override { return false; }
    bool setSystemConfiguration(RawSystemConfiguration &, std::string *, std::string) override { return false; }
    bool getVariableLegacy(u8, int, u32 *) override { return false; }
    bool getVariable(u8, u8, u32 *) override { return false; }
    bool resetNext(u8) override { return false; }
    bool getConfigurationCrc(u8, u8, u32 *, u32 *) override { return false; }
    bool getConfigurationHash(std::string *) override { return false; }
    bool getVariableSensor(u8, u8, u32 *) override { return false; }
    bool getMutingTime() override { return false; }
    bool getTimestamp(char *, u64 *) override { return false; }
    bool setTimestamp() override { return false; }
    bool changeSensorSerialFormat(u8, u8, u8) override { return false; }
    bool setVariable(u8, u8, const u32 *) override { return false; }
    bool setVariableSensor(u8, u8, u32) override { return false; }
    bool setFieldV0(u8, u8, u8, u8, const ZANFieldV0 *) override { return false; }
    bool getFieldV0(u8, u8, u8, ZANFieldV0 *) override { return false; }
    bool extFlashEncode(u8 *, u32 *, u8, u8, u8, u8, const u32 *) override { return false; }
    bool extFlashDecode(const u8 *, u32 *, u8, u8, u8, u8, u32 *) override { return false; }
    bool extFlashOpen(u32, u32, u32, bool) override { return false; }
    bool extFlashClose() override { return false; }
    int extFlashWrite(u8 *, u32) override { return 0; }
    bool extFlashWriteProfiles() override { return false; }
    bool extFlashReadProfiles() override { return false; }
    bool extFlashTest() override { return false; }
    int extFlashRead(u8 *, u32 *, u32) override { return 0; }
    bool setFieldsetId(u8) override { return false; }
    bool setOssd(u8, u8) override { return false; }
    bool debugGetStatus() override { return false; }
    bool setNonSafeString(u8, const char *) override { return false; }
    bool getNonSafeString(u8, char *) override { return false; }
    int askEventLogRaw(const char *) override { return 0; }
    int askEventLog(const char *) override { return 0; }
    bool getSensorTestResults(u8, u32 *) override { return false; }
    bool verifyLog(const char *) override { return false; }
    bool askConfigurationLog(std::list<ConfigurationLogEntry> *) override { return false; }
    bool commit(const char *, u8, std::string *) override { return false; }
    bool setConfigSession(u8) override { return false; }
    bool getConfigState(u32 *) override { return false; }
    bool checkReadyState(u32, u32) override { return false; }
    bool checkReconnection(u32, bool) override { return false; }
    bool checkSensorsState(u8, u8, u32) override { return false; }
    bool getBootVariable(u8, u8, u8, u32 *) override { return false; }
    bool setBootVariable(u8, u32) override { return false; }
    bool formatLog(u8) override { return false; }
    bool getLogParameters(u8, u8, u32 *) override { return false; }
    bool resetCanStatistics() override { return false; }
    bool getCanStatistics(u32 *) override { return false; }
    bool getCanStatisticsNodes(u8, u8, u32 *) override { return false; }
    bool setDefaultParams(u8) override { return false; }
    bool setDefaultParamsDynamic() override { return false; }
    bool setDefaultSensor(u8, u8, u32 *) override { return false; }
    int setPassword(const char *, const char *) override { return 0; }
    int verifyPassword(const char *, const char *, u8 *, ZANUserRecord *) override { return 0; }
    bool getSessionState(u8 *, u32) override { return false; }
    bool keepAliveSession(ZANPacket *) override { return false; }
    bool injectFaultExtended(u8, u32) override { return false; }
    bool injectFault(u8, u32) override { return false; }
    bool setNodeId(u8, u32, bool) override { return false; }
    bool resetNodeId() override { return false; }
    bool setNodeIdsAutomatic(u8, u8 *, u32 *) override { return false; }
    bool setSerialNumber(u8, const char *) override { return false; }
    bool getSerialNumber(u8, u32 *, std::string *, bool) override { return false; }
    bool writeFeePage(u8, const u8 *, u32, u32) override { return false; }
    bool readFeePage(u8, u8 *, u32, u32) override { return false; }
    bool getSensorsList(std::vector<SensorInfo> &, u32) override { return false; }
    bool getSensorsInfoRev(std::vector<SensorInfo> &, u8) override { return false; }
    bool getFwHwRevSensor(u8, u8, u32 *, bool) override { return false; }
    bool getControllerFwHwRev(u8, u8, u32 *) override { return false; }
    void getSensorsInternalFw(u32, u32 *) override {}
    bool getSystemStatus(ControllerStatus *, std::vector<SensorStatus> &, u32) override { return false; }
    bool getDetectedSensors(ControllerStatus *, std::vector<SensorStatus> &, u32, u32) override { return false; }
    bool getSensorsDiscovery(std::vector<DiscoveredSensorParam> &) override { return false; }
    bool getParamRev(ZANParamRev *, u32 *, u32 *) override { return false; }
    int lock() override { return 0; }
    int unlock() override { return 0; }
    bool startValidation(std::vector<SensorValidation> *, std::vector<SensorStatus> *, ControllerStatus *, u32) override { return false; }
    bool getTargetRcs(u8) override { return false; }
    bool getHeatmap(u8) override { return false; }
    bool startRcsAcquisition(u8) override { return false; }
    bool getTargetRcsValues(u8, RcsValueEntry *) override { return false; }
    bool getSensorDebugInfo(u8, u8, const char *) override { return false; }
    bool getSingleSensorDebugInfo(u8, Poco::Buffer<char> *) override { return false; }
    bool snapshotAlarmInfo(std::vector<SensorValidation> *, u8 *) override { return false; }
    bool doCipSafetyAction(u8) override { return false; }
    bool setCipFieldbusParams(const CipFieldbusRecord &) override { return false; }
    bool getCipFieldbusParams(CipFieldbusRecord &) override { return false; }
    bool blinkLed(u8) override { return false; }
    bool getNodeAlarmStatus(u8, u32 *) override { return false; }
    bool fixAngle() override { return false; }
    bool runFwUpdateController(std::string) override { return false; }
    bool runFwUpdateNetx(std::string) override { return false; }
    bool runFwUpdateControllerSlaves(u32, std::string) override { return false; }
    bool runPackagedUpdate(std::string, bool, u8, bool *, int *) override { return false; }
    bool runFwUpdateSensor(u8, std::string) override { return false; }
    bool programSensorsModel() override { return false; }
    bool enterBootMode() override { return false; }
    bool enterBootModeSelect(u8, bool) override { return false; }
    bool rebootSensor(u8, bool) override { return false; }
    bool getVariableWithStatus(u8, u32 *, u32 *) override { return false; }
    int formatUser() override { return 0; }
    int getUserList(std::vector<UserListEntry> *) override { return 0; }
    int makeUser(const char *, const char *, u8) override { return 0; }
    int deleteUser(const char *) override { return 0; }
    int setUserAccessLevel(const char *, u8) override { return 0; }
    int selectUser(const char *) override { return 0; }
};

static_assert(!std::is_abstract_v<NullComManager>);
static_assert(std::has_virtual_destructor_v<IComManager>);

// Index of a virtual member in the vtable (Itanium C++ ABI: the pointer holds 1 + the byte offset; the
// virtual destructor takes the first two entries).
template <typename F>
std::ptrdiff_t slotOf(F member)
{
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } repr;
    static_assert(sizeof(member) == sizeof(repr));
    std::memcpy(&repr, &member, sizeof(repr));
    return static_cast<std::ptrdiff_t>((repr.ptr - 1) / sizeof(void *));
}

struct Slot {
    std::ptrdiff_t slot;
    int number; // position in the interface, the destructor being 0
    const char *name;
};

TEST(IComManager, OperationsKeepTheirOrder)
{
    const Slot slots[] = {
        {slotOf(&IComManager::disconnect), 1, "disconnect"},
        {slotOf(&IComManager::connect), 2, "connect"},
        {slotOf(&IComManager::isProtocolSupported), 3, "isProtocolSupported"},
        {slotOf(&IComManager::isHttpOrBulkUsb), 4, "isHttpOrBulkUsb"},
        {slotOf(&IComManager::holdSession), 5, "holdSession"},
        {slotOf(&IComManager::setUpdateProgressCallback), 6, "setUpdateProgressCallback"},
        {slotOf(&IComManager::setComProgressCallback), 7, "setComProgressCallback"},
        {slotOf(&IComManager::sendProgress), 8, "sendProgress"},
        {slotOf(&IComManager::getSystemInfo), 9, "getSystemInfo"},
        {slotOf(&IComManager::getJsonSystemConfiguration), 10, "getJsonSystemConfiguration"},
        {slotOf(&IComManager::setJsonSystemConfiguration), 11, "setJsonSystemConfiguration"},
        {slotOf(&IComManager::getSystemConfiguration), 12, "getSystemConfiguration"},
        {slotOf(&IComManager::setSystemConfiguration), 13, "setSystemConfiguration"},
        {slotOf(&IComManager::getVariableLegacy), 14, "getVariableLegacy"},
        {slotOf(&IComManager::getVariable), 15, "getVariable"},
        {slotOf(&IComManager::resetNext), 16, "resetNext"},
        {slotOf(&IComManager::getConfigurationCrc), 17, "getConfigurationCrc"},
        {slotOf(&IComManager::getConfigurationHash), 18, "getConfigurationHash"},
        {slotOf(&IComManager::getVariableSensor), 19, "getVariableSensor"},
        {slotOf(&IComManager::getMutingTime), 20, "getMutingTime"},
        {slotOf(&IComManager::getTimestamp), 21, "getTimestamp"},
        {slotOf(&IComManager::setTimestamp), 22, "setTimestamp"},
        {slotOf(&IComManager::changeSensorSerialFormat), 23, "changeSensorSerialFormat"},
        {slotOf(&IComManager::setVariable), 24, "setVariable"},
        {slotOf(&IComManager::setVariableSensor), 25, "setVariableSensor"},
        {slotOf(&IComManager::setFieldV0), 26, "setFieldV0"},
        {slotOf(&IComManager::getFieldV0), 27, "getFieldV0"},
        {slotOf(&IComManager::extFlashEncode), 28, "extFlashEncode"},
        {slotOf(&IComManager::extFlashDecode), 29, "extFlashDecode"},
        {slotOf(&IComManager::extFlashOpen), 30, "extFlashOpen"},
        {slotOf(&IComManager::extFlashClose), 31, "extFlashClose"},
        {slotOf(&IComManager::extFlashWrite), 32, "extFlashWrite"},
        {slotOf(&IComManager::extFlashWriteProfiles), 33, "extFlashWriteProfiles"},
        {slotOf(&IComManager::extFlashReadProfiles), 34, "extFlashReadProfiles"},
        {slotOf(&IComManager::extFlashTest), 35, "extFlashTest"},
        {slotOf(&IComManager::extFlashRead), 36, "extFlashRead"},
        {slotOf(&IComManager::setFieldsetId), 37, "setFieldsetId"},
        {slotOf(&IComManager::setOssd), 38, "setOssd"},
        {slotOf(&IComManager::debugGetStatus), 39, "debugGetStatus"},
        {slotOf(&IComManager::setNonSafeString), 40, "setNonSafeString"},
        {slotOf(&IComManager::getNonSafeString), 41, "getNonSafeString"},
        {slotOf(&IComManager::askEventLogRaw), 42, "askEventLogRaw"},
        {slotOf(&IComManager::askEventLog), 43, "askEventLog"},
        {slotOf(&IComManager::getSensorTestResults), 44, "getSensorTestResults"},
        {slotOf(&IComManager::verifyLog), 45, "verifyLog"},
        {slotOf(&IComManager::askConfigurationLog), 46, "askConfigurationLog"},
        {slotOf(&IComManager::commit), 47, "commit"},
        {slotOf(&IComManager::setConfigSession), 48, "setConfigSession"},
        {slotOf(&IComManager::getConfigState), 49, "getConfigState"},
        {slotOf(&IComManager::checkReadyState), 50, "checkReadyState"},
        {slotOf(&IComManager::checkReconnection), 51, "checkReconnection"},
        {slotOf(&IComManager::checkSensorsState), 52, "checkSensorsState"},
        {slotOf(&IComManager::getBootVariable), 53, "getBootVariable"},
        {slotOf(&IComManager::setBootVariable), 54, "setBootVariable"},
        {slotOf(&IComManager::formatLog), 55, "formatLog"},
        {slotOf(&IComManager::getLogParameters), 56, "getLogParameters"},
        {slotOf(&IComManager::resetCanStatistics), 57, "resetCanStatistics"},
        {slotOf(&IComManager::getCanStatistics), 58, "getCanStatistics"},
        {slotOf(&IComManager::getCanStatisticsNodes), 59, "getCanStatisticsNodes"},
        {slotOf(&IComManager::setDefaultParams), 60, "setDefaultParams"},
        {slotOf(&IComManager::setDefaultParamsDynamic), 61, "setDefaultParamsDynamic"},
        {slotOf(&IComManager::setDefaultSensor), 62, "setDefaultSensor"},
        {slotOf(&IComManager::setPassword), 63, "setPassword"},
        {slotOf(&IComManager::verifyPassword), 64, "verifyPassword"},
        {slotOf(&IComManager::getSessionState), 65, "getSessionState"},
        {slotOf(&IComManager::keepAliveSession), 66, "keepAliveSession"},
        {slotOf(&IComManager::injectFaultExtended), 67, "injectFaultExtended"},
        {slotOf(&IComManager::injectFault), 68, "injectFault"},
        {slotOf(&IComManager::setNodeId), 69, "setNodeId"},
        {slotOf(&IComManager::resetNodeId), 70, "resetNodeId"},
        {slotOf(&IComManager::setNodeIdsAutomatic), 71, "setNodeIdsAutomatic"},
        {slotOf(&IComManager::setSerialNumber), 72, "setSerialNumber"},
        {slotOf(&IComManager::getSerialNumber), 73, "getSerialNumber"},
        {slotOf(&IComManager::writeFeePage), 74, "writeFeePage"},
        {slotOf(&IComManager::readFeePage), 75, "readFeePage"},
        {slotOf(&IComManager::getSensorsList), 76, "getSensorsList"},
        {slotOf(&IComManager::getSensorsInfoRev), 77, "getSensorsInfoRev"},
        {slotOf(&IComManager::getFwHwRevSensor), 78, "getFwHwRevSensor"},
        {slotOf(&IComManager::getControllerFwHwRev), 79, "getControllerFwHwRev"},
        {slotOf(&IComManager::getSensorsInternalFw), 80, "getSensorsInternalFw"},
        {slotOf(&IComManager::getSystemStatus), 81, "getSystemStatus"},
        {slotOf(&IComManager::getDetectedSensors), 82, "getDetectedSensors"},
        {slotOf(&IComManager::getSensorsDiscovery), 83, "getSensorsDiscovery"},
        {slotOf(&IComManager::getParamRev), 84, "getParamRev"},
        {slotOf(&IComManager::lock), 85, "lock"},
        {slotOf(&IComManager::unlock), 86, "unlock"},
        {slotOf(&IComManager::startValidation), 87, "startValidation"},
        {slotOf(&IComManager::getTargetRcs), 88, "getTargetRcs"},
        {slotOf(&IComManager::getHeatmap), 89, "getHeatmap"},
        {slotOf(&IComManager::startRcsAcquisition), 90, "startRcsAcquisition"},
        {slotOf(&IComManager::getTargetRcsValues), 91, "getTargetRcsValues"},
        {slotOf(&IComManager::getSensorDebugInfo), 92, "getSensorDebugInfo"},
        {slotOf(&IComManager::getSingleSensorDebugInfo), 93, "getSingleSensorDebugInfo"},
        {slotOf(&IComManager::snapshotAlarmInfo), 94, "snapshotAlarmInfo"},
        {slotOf(&IComManager::doCipSafetyAction), 95, "doCipSafetyAction"},
        {slotOf(&IComManager::setCipFieldbusParams), 96, "setCipFieldbusParams"},
        {slotOf(&IComManager::getCipFieldbusParams), 97, "getCipFieldbusParams"},
        {slotOf(&IComManager::blinkLed), 98, "blinkLed"},
        {slotOf(&IComManager::getNodeAlarmStatus), 99, "getNodeAlarmStatus"},
        {slotOf(&IComManager::fixAngle), 100, "fixAngle"},
        {slotOf(&IComManager::runFwUpdateController), 101, "runFwUpdateController"},
        {slotOf(&IComManager::runFwUpdateNetx), 102, "runFwUpdateNetx"},
        {slotOf(&IComManager::runFwUpdateControllerSlaves), 103, "runFwUpdateControllerSlaves"},
        {slotOf(&IComManager::runPackagedUpdate), 104, "runPackagedUpdate"},
        {slotOf(&IComManager::runFwUpdateSensor), 105, "runFwUpdateSensor"},
        {slotOf(&IComManager::programSensorsModel), 106, "programSensorsModel"},
        {slotOf(&IComManager::enterBootMode), 107, "enterBootMode"},
        {slotOf(&IComManager::enterBootModeSelect), 108, "enterBootModeSelect"},
        {slotOf(&IComManager::rebootSensor), 109, "rebootSensor"},
        {slotOf(&IComManager::getVariableWithStatus), 110, "getVariableWithStatus"},
        {slotOf(&IComManager::formatUser), 111, "formatUser"},
        {slotOf(&IComManager::getUserList), 112, "getUserList"},
        {slotOf(&IComManager::makeUser), 113, "makeUser"},
        {slotOf(&IComManager::deleteUser), 114, "deleteUser"},
        {slotOf(&IComManager::setUserAccessLevel), 115, "setUserAccessLevel"},
        {slotOf(&IComManager::selectUser), 116, "selectUser"},
    };
    ASSERT_EQ(std::size(slots), 116u);
    for (const Slot &s : slots) {
        EXPECT_EQ(s.slot, s.number + 1) << s.name;
    }
    EXPECT_EQ(slotOf(&IComManager::getVariable), 16);
    EXPECT_EQ(slotOf(&IComManager::verifyPassword), 65);
    EXPECT_EQ(slotOf(&IComManager::getTargetRcsValues), 92);
}

std::vector<std::string> g_progress;

void recordProgress(std::string phase, int done, int total)
{
    g_progress.push_back(phase + ":" + std::to_string(done) + "/" + std::to_string(total));
}

void otherProgress(std::string phase, int, int)
{
    g_progress.push_back("other " + phase);
}

void updateProgress(std::string, std::string, int, int) {}

TEST(IComManager, ProgressCallbacks)
{
    g_progress.clear();
    NullComManager manager;
    manager.sendProgress("connection-in-progress", 0, 0); // nothing registered: nothing happens
    EXPECT_TRUE(g_progress.empty());

    EXPECT_FALSE(manager.setComProgressCallback(nullptr));
    EXPECT_TRUE(manager.setComProgressCallback(&recordProgress));
    EXPECT_FALSE(manager.setComProgressCallback(nullptr)); // the registered one stays
    manager.sendProgress("system-params-get", 1, 3);
    EXPECT_TRUE(manager.setComProgressCallback(&otherProgress));
    manager.sendProgress("commit-in-progress", 0, 0);
    EXPECT_EQ(g_progress, (std::vector<std::string>{"system-params-get:1/3", "other commit-in-progress"}));

    EXPECT_FALSE(manager.setUpdateProgressCallback(nullptr));
    EXPECT_TRUE(manager.setUpdateProgressCallback(&updateProgress));
}

TEST(IComManager, ErrorResultRecord)
{
    const ErrCodeRetVal_t ok;
    EXPECT_TRUE(ok.ok);
    EXPECT_TRUE(ok.errorCode.empty());
    const ErrCodeRetVal_t failed("commit-error");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.errorCode, "commit-error");
}

} // namespace
