// A device manager that does nothing: every operation answers false, 0 or a failed write, and the progress
// callbacks behave as the interface's shared body. For code that needs an IComManager and no device.
#pragma once

#include "IComManager.h"

#include <string>
#include <utility>

namespace Corvane::Testing {

// Keeps no state of its own, so an answer does not depend on earlier calls: disconnect gives false
// before and after connect. Parameters that are not used have no names, and override makes the
// compiler reject a signature that no longer matches IComManager.
class NullComManager : public IComManager {
public:
    bool disconnect() override { return false; }
    // The strings arrive by value, so they are the method's own copies and are dropped unread.
    bool connect(std::string, std::string, std::string, std::string) override { return false; }
    // Code that asks this before going on takes its path for an unsupported protocol.
    bool isProtocolSupported() override { return false; }
    bool isHttpOrBulkUsb() override { return false; }
    // The byte behind the pointer is not written, so a caller that reads it afterwards must have
    // set it first.
    int holdSession(u8 *) override { return 0; }
    bool setUpdateProgressCallback(UpdateProgressCallback fn) override
    {
        // The qualified name calls the interface's own body. An unqualified call would dispatch
        // back to this override and recurse without end.
        return IComManager::setUpdateProgressCallback(fn);
    }
    bool setComProgressCallback(ComProgressCallback fn) override { return IComManager::setComProgressCallback(fn); }
    void sendProgress(std::string phase, u32 done, u32 total) override
    {
        // The phase is already a copy owned by this method, so it can be moved on to the shared
        // body. The qualified call is needed here for the same reason as in the callback setters.
        IComManager::sendProgress(std::move(phase), done, total);
    }
    // The bag stays as the caller passed it, here and in the JSON read below.
    bool getSystemInfo(ConfigurationParams *) override { return false; }
    bool getJsonSystemConfiguration(ConfigurationParams *) override { return false; }
    ErrCodeRetVal_t setJsonSystemConfiguration(ConfigurationParams *, std::string, std::string *, bool, bool) override
    {
        // This return type carries an error text instead of a bool, so failure has to be spelled
        // out. The hash string is left alone.
        return ErrCodeRetVal_t("set-configuration-error");
    }
    // The record is taken by reference but not cleared, so old contents survive the failed read.
    bool getSystemConfiguration(RawSystemConfiguration &, u32) override { return false; }
    bool setSystemConfiguration(RawSystemConfiguration &, std::string *, std::string) override { return false; }
    // The int parameter changes nothing: the answer comes at once, without repeated tries.
    bool getVariableLegacy(u8, int, u32 *) override { return false; }
    bool getVariable(u8, u8, u32 *) override { return false; }
    bool resetNext(u8) override { return false; }
    bool getConfigurationCrc(u8, u8, u32 *, u32 *) override { return false; }
    bool getConfigurationHash(std::string *) override { return false; }
    bool getVariableSensor(u8, u8, u32 *) override { return false; }
    bool getMutingTime() override { return false; }
    // The text buffer gets no terminator either, so it is readable as a string only if the caller
    // prepared it.
    bool getTimestamp(char *, u64 *) override { return false; }
    bool setTimestamp() override { return false; }
    bool changeSensorSerialFormat(u8, u8, u8) override { return false; }
    // The values are reached through a const pointer and not read, so a null pointer does no harm
    // in this method.
    bool setVariable(u8, u8, const u32 *) override { return false; }
    bool setVariableSensor(u8, u8, u32) override { return false; }
    bool setFieldV0(u8, u8, u8, u8, const ZANFieldV0 *) override { return false; }
    bool getFieldV0(u8, u8, u8, ZANFieldV0 *) override { return false; }
    // Neither the image nor the length behind the second pointer changes, and the same holds for
    // decoding.
    bool extFlashEncode(u8 *, u32 *, u8, u8, u8, u8, const u32 *) override { return false; }
    bool extFlashDecode(const u8 *, u32 *, u8, u8, u8, u8, u32 *) override { return false; }
    bool extFlashOpen(u32, u32, u32, bool) override { return false; }
    bool extFlashClose() override { return false; }
    // The result is an int here, and 0 is returned whatever length was asked for.
    int extFlashWrite(u8 *, u32) override { return 0; }
    bool extFlashWriteProfiles() override { return false; }
    bool extFlashReadProfiles() override { return false; }
    bool extFlashTest() override { return false; }
    // Besides returning 0 it leaves the length behind the second pointer unset, so callers should
    // not take a size from there.
    int extFlashRead(u8 *, u32 *, u32) override { return 0; }
    bool setFieldsetId(u8) override { return false; }
    bool setOssd(u8, u8) override { return false; }
    bool debugGetStatus() override { return false; }
    bool setNonSafeString(u8, const char *) override { return false; }
    bool getNonSafeString(u8, char *) override { return false; }
    // The path is not opened, so no log file appears after this call or the next.
    int askEventLogRaw(const char *) override { return 0; }
    int askEventLog(const char *) override { return 0; }
    bool getSensorTestResults(u8, u32 *) override { return false; }
    bool verifyLog(const char *) override { return false; }
    // Entries already in the list stay there, because it is not emptied on failure.
    bool askConfigurationLog(std::list<ConfigurationLogEntry> *) override { return false; }
    bool commit(const char *, u8, std::string *) override { return false; }
    bool setConfigSession(u8) override { return false; }
    bool getConfigState(u32 *) override { return false; }
    // Returns at once whatever numbers it is given, so a test using this class does not wait here
    // or in the two checks that follow.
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
    // Neither the byte nor the user record is filled in, so only the returned 0 tells the caller
    // anything.
    int verifyPassword(const char *, const char *, u8 *, ZANUserRecord *) override { return 0; }
    bool getSessionState(u8 *, u32) override { return false; }
    bool keepAliveSession(ZANPacket *) override { return false; }
    bool injectFaultExtended(u8, u32) override { return false; }
    bool injectFault(u8, u32) override { return false; }
    bool setNodeId(u8, u32, bool) override { return false; }
    bool resetNodeId() override { return false; }
    // The count and the number behind the two pointers keep the caller's values.
    bool setNodeIdsAutomatic(u8, u8 *, u32 *) override { return false; }
    bool setSerialNumber(u8, const char *) override { return false; }
    bool getSerialNumber(u8, u32 *, std::string *, bool) override { return false; }
    bool writeFeePage(u8, const u8 *, u32, u32) override { return false; }
    bool readFeePage(u8, u8 *, u32, u32) override { return false; }
    // The vector is neither cleared nor resized, so a list filled earlier still holds its old
    // entries.
    bool getSensorsList(std::vector<SensorInfo> &, u32) override { return false; }
    bool getSensorsInfoRev(std::vector<SensorInfo> &, u8) override { return false; }
    bool getFwHwRevSensor(u8, u8, u32 *, bool) override { return false; }
    bool getControllerFwHwRev(u8, u8, u32 *) override { return false; }
    // With no return value the caller gets no sign that nothing was read, so the array must hold
    // usable values beforehand.
    void getSensorsInternalFw(u32, u32 *) override {}
    bool getSystemStatus(ControllerStatus *, std::vector<SensorStatus> &, u32) override { return false; }
    bool getDetectedSensors(ControllerStatus *, std::vector<SensorStatus> &, u32, u32) override { return false; }
    bool getSensorsDiscovery(std::vector<DiscoveredSensorParam> &) override { return false; }
    bool getParamRev(ZANParamRev *, u32 *, u32 *) override { return false; }
    // No lock is taken or counted, so lock and unlock may be called in any order and number.
    int lock() override { return 0; }
    int unlock() override { return 0; }
    // The two vectors and the status are passed by pointer and stay untouched, so null is harmless
    // in this body.
    bool startValidation(std::vector<SensorValidation> *, std::vector<SensorStatus> *, ControllerStatus *, u32) override
    {
        return false;
    }
    bool getTargetRcs(u8) override { return false; }
    bool getHeatmap(u8) override { return false; }
    bool startRcsAcquisition(u8) override { return false; }
    bool getTargetRcsValues(u8, RcsValueEntry *) override { return false; }
    bool getSensorDebugInfo(u8, u8, const char *) override { return false; }
    // The buffer keeps its size and contents.
    bool getSingleSensorDebugInfo(u8, Poco::Buffer<char> *) override { return false; }
    bool snapshotAlarmInfo(std::vector<SensorValidation> *, u8 *) override { return false; }
    bool doCipSafetyAction(u8) override { return false; }
    bool setCipFieldbusParams(const CipFieldbusRecord &) override { return false; }
    bool getCipFieldbusParams(CipFieldbusRecord &) override { return false; }
    bool blinkLed(u8) override { return false; }
    bool getNodeAlarmStatus(u8, u32 *) override { return false; }
    bool fixAngle() override { return false; }
    // The image path is not checked or opened, so a test may pass a name that does not exist.
    bool runFwUpdateController(std::string) override { return false; }
    bool runFwUpdateNetx(std::string) override { return false; }
    bool runFwUpdateControllerSlaves(u32, std::string) override { return false; }
    // The bool and the int behind the last two pointers are not set, so the false result is the
    // only answer.
    bool runPackagedUpdate(std::string, bool, u8, bool *, int *) override { return false; }
    bool runFwUpdateSensor(u8, std::string) override { return false; }
    bool programSensorsModel() override { return false; }
    bool enterBootMode() override { return false; }
    bool enterBootModeSelect(u8, bool) override { return false; }
    bool rebootSensor(u8, bool) override { return false; }
    bool getVariableWithStatus(u8, u32 *, u32 *) override { return false; }
    int formatUser() override { return 0; }
    // The list is not emptied, so its size after the call says nothing about users.
    int getUserList(std::vector<UserListEntry> *) override { return 0; }
    int makeUser(const char *, const char *, u8) override { return 0; }
    int deleteUser(const char *) override { return 0; }
    int setUserAccessLevel(const char *, u8) override { return 0; }
    int selectUser(const char *) override { return 0; }
};

} // namespace Corvane::Testing
