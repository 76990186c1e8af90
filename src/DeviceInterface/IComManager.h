// The device-operation interface: every operation on a controller runs through it. The real manager and the
// mock device implement the same table, and callers reach it by slot, so the order of the virtual members
// below is fixed and must not change.
#pragma once

#include "ErrCodeRetVal_t.h"
#include "ZANTypes.h"

#include <list>
#include <string>
#include <vector>

struct ZANPacket;
struct ZANParamRev;
struct ZANUserRecord;
struct ZANFieldV0;

namespace Poco {
template <class T>
class Buffer;
} // namespace Poco

namespace Corvane {

class ConfigurationParams;
class ControllerStatus;
class DiscoveredSensorParam;
class SensorInfo;
class SensorStatus;
class SensorValidation;
struct CipFieldbusRecord;
struct ConfigurationLogEntry;
struct RawSystemConfiguration;
struct RcsValueEntry;
struct UserListEntry;

// Firmware-update progress: component ("ctrl", "sensor", ...), phase ("open-file", ...), transferred, total.
using UpdateProgressCallback = void (*)(std::string component, std::string phase, int transferred, int total);
// Communication progress: phase ("connection-in-progress", ...), done, total.
using ComProgressCallback = void (*)(std::string phase, int done, int total);

// Results of a login that the program acts on: the controller's own (below 256), and one of the program's.
inline constexpr int kLoginResultWrongPassword = 1;
inline constexpr int kLoginResultNoAnswer = 5;
inline constexpr int kLoginResultLocked = 6;
inline constexpr int kLoginResultTimedOut = 8;
// Not sent because it had no password: nobody gave one.
inline constexpr int kLoginWithoutPassword = 256;
// A login's result that ends the procedure which asked for it: the controller refused it (or it was not sent,
// having no password or one refused before). A login without an answer or timed out may be made again.
inline bool loginRefused(int result)
{
    return result != 0 && result != kLoginResultNoAnswer && result != kLoginResultTimedOut;
}

class IComManager {
public:
    virtual ~IComManager() = default;

    virtual bool disconnect() = 0;
    virtual bool connect(std::string deviceType, std::string address, std::string user, std::string password) = 0;
    virtual bool isProtocolSupported() = 0;
    virtual bool isHttpOrBulkUsb() = 0;
    virtual int holdSession(u8 *lockedSeconds) = 0;
    // The three progress members have a shared body below; implementations forward to it.
    virtual bool setUpdateProgressCallback(UpdateProgressCallback fn) = 0;
    virtual bool setComProgressCallback(ComProgressCallback fn) = 0;
    virtual void sendProgress(std::string phase, u32 done, u32 total) = 0;
    virtual bool getSystemInfo(ConfigurationParams *configuration) = 0;
    virtual bool getJsonSystemConfiguration(ConfigurationParams *configuration) = 0;
    virtual ErrCodeRetVal_t setJsonSystemConfiguration(ConfigurationParams *configuration, std::string rcsFwUpdatePath,
                                                       std::string *hash, bool unused, bool skipRcsFix) = 0;
    virtual bool getSystemConfiguration(RawSystemConfiguration &record, u32 mode) = 0;
    virtual bool setSystemConfiguration(RawSystemConfiguration &record, std::string *hash, std::string pcName) = 0;
    virtual bool getVariableLegacy(u8 variable, int attempts, u32 *value) = 0;
    virtual bool getVariable(u8 first, u8 last, u32 *values) = 0;
    virtual bool resetNext(u8 value) = 0;
    virtual bool getConfigurationCrc(u8 first, u8 last, u32 *values, u32 *crc) = 0;
    virtual bool getConfigurationHash(std::string *hash) = 0;
    virtual bool getVariableSensor(u8 node, u8 variable, u32 *value) = 0;
    virtual bool getMutingTime() = 0;
    virtual bool getTimestamp(char *text, u64 *seconds) = 0; // text: 20 characters
    virtual bool setTimestamp() = 0;
    virtual bool changeSensorSerialFormat(u8 node, u8 modelType, u8 flags) = 0;
    virtual bool setVariable(u8 first, u8 last, const u32 *values) = 0;
    virtual bool setVariableSensor(u8 node, u8 variable, u32 value) = 0;
    virtual bool setFieldV0(u8 node, u8 fieldSet, u8 firstField, u8 fieldCount, const ZANFieldV0 *fields) = 0;
    virtual bool getFieldV0(u8 node, u8 fieldSet, u8 firstField, ZANFieldV0 *fields) = 0; // four records
    virtual bool extFlashEncode(u8 *image, u32 *length, u8 recordType, u8 m, u8 n, u8 tag, const u32 *values) = 0;
    virtual bool extFlashDecode(const u8 *image, u32 *length, u8 recordType, u8 m, u8 n, u8 tag, u32 *values) = 0;
    virtual bool extFlashOpen(u32 sectorA, u32 sectorB, u32 sectorC, bool write) = 0;
    virtual bool extFlashClose() = 0;
    virtual int extFlashWrite(u8 *data, u32 length) = 0;
    virtual bool extFlashWriteProfiles() = 0;
    virtual bool extFlashReadProfiles() = 0;
    virtual bool extFlashTest() = 0;
    virtual int extFlashRead(u8 *buffer, u32 *length, u32 bufferSize) = 0;
    virtual bool setFieldsetId(u8 id) = 0;
    virtual bool setOssd(u8 ossdId, u8 value) = 0;
    virtual bool debugGetStatus() = 0;
    virtual bool setNonSafeString(u8 id, const char *text) = 0;
    // `text` is a buffer of at least 32 bytes; it receives a zero-terminated text of at most 31 characters.
    virtual bool getNonSafeString(u8 id, char *text) = 0;
    virtual int askEventLogRaw(const char *filePath) = 0;
    virtual int askEventLog(const char *reportFilePath) = 0;
    virtual bool getSensorTestResults(u8 sensorCount, u32 *diagnostics) = 0; // four words per sensor
    virtual bool verifyLog(const char *reportFilePath) = 0;
    virtual bool askConfigurationLog(std::list<ConfigurationLogEntry> *entries) = 0;
    virtual bool commit(const char *pcName, u8 flag, std::string *hash) = 0;
    virtual bool setConfigSession(u8 value) = 0;
    virtual bool getConfigState(u32 *value) = 0;
    virtual bool checkReadyState(u32 count, u32 waitMs) = 0;
    virtual bool checkReconnection(u32 timeoutSeconds, bool acceptAnyLoginResult) = 0;
    virtual bool checkSensorsState(u8 firstNode, u8 lastNode, u32 timeoutSeconds) = 0;
    virtual bool getBootVariable(u8 variable, u8 value, u8 attempts, u32 *result) = 0;
    virtual bool setBootVariable(u8 variable, u32 value) = 0;
    virtual bool formatLog(u8 log) = 0;
    virtual bool getLogParameters(u8 first, u8 last, u32 *values) = 0;
    virtual bool resetCanStatistics() = 0;
    virtual bool getCanStatistics(u32 *values) = 0;
    virtual bool getCanStatisticsNodes(u8 firstRow, u8 endRow, u32 *values) = 0;
    virtual bool setDefaultParams(u8 value) = 0;
    virtual bool setDefaultParamsDynamic() = 0;
    virtual bool setDefaultSensor(u8 node, u8 variable, u32 *hardReset) = 0;
    virtual int setPassword(const char *user, const char *newPassword) = 0;
    virtual int verifyPassword(const char *user, const char *password, u8 *lockedSeconds,
                               ZANUserRecord *userRecord) = 0;
    virtual bool getSessionState(u8 *state, u32 token) = 0;
    virtual bool keepAliveSession(ZANPacket *pending) = 0;
    virtual bool injectFaultExtended(u8 testId, u32 value) = 0;
    virtual bool injectFault(u8 testId, u32 value) = 0;
    virtual bool setNodeId(u8 nodeId, u32 serialNumber, bool skipHolderReset) = 0;
    virtual bool resetNodeId() = 0;
    virtual bool setNodeIdsAutomatic(u8 maxNodeId, u8 *assignedCount, u32 *highestNodeId) = 0;
    virtual bool setSerialNumber(u8 node, const char *serial) = 0;
    virtual bool getSerialNumber(u8 node, u32 *serial, std::string *text, bool unused) = 0;
    virtual bool writeFeePage(u8 page, const u8 *data, u32 address, u32 length) = 0;
    virtual bool readFeePage(u8 page, u8 *data, u32 address, u32 length) = 0;
    virtual bool getSensorsList(std::vector<SensorInfo> &sensors, u32 configuredSensors) = 0;
    virtual bool getSensorsInfoRev(std::vector<SensorInfo> &sensors, u8 sensorCount) = 0;
    virtual bool getFwHwRevSensor(u8 node, u8 variable, u32 *value, bool retry) = 0;
    virtual bool getControllerFwHwRev(u8 first, u8 last, u32 *values) = 0;
    virtual void getSensorsInternalFw(u32 count, u32 *values) = 0;
    virtual bool getSystemStatus(ControllerStatus *controller, std::vector<SensorStatus> &sensors, u32 sensorCount) = 0;
    virtual bool getDetectedSensors(ControllerStatus *controller, std::vector<SensorStatus> &sensors, u32 sensorCount,
                                    u32 sensorsModel) = 0;
    virtual bool getSensorsDiscovery(std::vector<DiscoveredSensorParam> &sensors) = 0;
    virtual bool getParamRev(ZANParamRev *rev, u32 *controllerFirmwareVersion, u32 *revisionWord11) = 0;
    virtual int lock() = 0;
    virtual int unlock() = 0;
    virtual bool startValidation(std::vector<SensorValidation> *validation, std::vector<SensorStatus> *sensors,
                                 ControllerStatus *controller, u32 sensorCount) = 0;
    virtual bool getTargetRcs(u8 node) = 0;
    virtual bool getHeatmap(u8 node) = 0;
    virtual bool startRcsAcquisition(u8 node) = 0;
    virtual bool getTargetRcsValues(u8 node, RcsValueEntry *entries) = 0; // four entries
    virtual bool getSensorDebugInfo(u8 firstSensor, u8 lastSensor, const char *zipFilePath) = 0;
    virtual bool getSingleSensorDebugInfo(u8 node, Poco::Buffer<char> *buffer) = 0;
    virtual bool snapshotAlarmInfo(std::vector<SensorValidation> *validation, u8 *dynamicConfigId) = 0;
    virtual bool doCipSafetyAction(u8 action) = 0;
    virtual bool setCipFieldbusParams(const CipFieldbusRecord &record) = 0;
    virtual bool getCipFieldbusParams(CipFieldbusRecord &record) = 0;
    virtual bool blinkLed(u8 node) = 0;
    virtual bool getNodeAlarmStatus(u8 node, u32 *status) = 0;
    virtual bool fixAngle() = 0;
    virtual bool runFwUpdateController(std::string imagePath) = 0;
    virtual bool runFwUpdateNetx(std::string firmwarePath) = 0;
    virtual bool runFwUpdateControllerSlaves(u32 sensorMask, std::string imagePath) = 0;
    virtual bool runPackagedUpdate(std::string packagePath, bool force, u8 sensorMask, bool *restarted,
                                   int *errorCode) = 0;
    virtual bool runFwUpdateSensor(u8 node, std::string imagePath) = 0;
    virtual bool programSensorsModel() = 0;
    virtual bool enterBootMode() = 0;
    virtual bool enterBootModeSelect(u8 selector, bool reboot) = 0;
    virtual bool rebootSensor(u8 node, bool bootMode) = 0;
    virtual bool getVariableWithStatus(u8 variable, u32 *value, u32 *status) = 0;
    virtual int formatUser() = 0;
    virtual int getUserList(std::vector<UserListEntry> *users) = 0;
    virtual int makeUser(const char *user, const char *password, u8 accessLevel) = 0;
    virtual int deleteUser(const char *user) = 0;
    virtual int setUserAccessLevel(const char *user, u8 accessLevel) = 0;
    virtual int selectUser(const char *user) = 0;
    // After the operations whose order callers rely on. Whether setJsonSystemConfiguration could take
    // `configuration` as it stands, checked without sending anything: converted, and every number within what the
    // device holds. The refusal's error word otherwise.
    virtual ErrCodeRetVal_t checkJsonSystemConfiguration(const ConfigurationParams &configuration)
    {
        (void)configuration;
        return {};
    }
    // Whether the device itself can take `configuration`: what it keeps of its own and a configuration does not
    // change (its sensor family) must be what the configuration was made for. Reads the device, never writes it;
    // "set-configuration-error" when the device did not answer. A device whose check above knows its own state (the
    // mock device) has nothing to add.
    virtual ErrCodeRetVal_t checkJsonSystemConfigurationOnDevice(const ConfigurationParams &configuration)
    {
        (void)configuration;
        return {};
    }
    // Whether the last request that failed got no answer at all from the device, as against one it refused. A
    // device that answers every request (the mock device) never leaves one unanswered.
    virtual bool lastRequestUnanswered() const { return false; }

protected:
    UpdateProgressCallback updateProgressCallback = nullptr; // fired by the firmware updates
    ComProgressCallback comProgressCallback = nullptr;       // fired through sendProgress, connect and commit
};

// A null callback is refused and the one held stays.
inline bool IComManager::setUpdateProgressCallback(UpdateProgressCallback fn)
{
    if (fn == nullptr) {
        return false;
    }
    updateProgressCallback = fn;
    return true;
}

inline bool IComManager::setComProgressCallback(ComProgressCallback fn)
{
    if (fn == nullptr) {
        return false;
    }
    comProgressCallback = fn;
    return true;
}

inline void IComManager::sendProgress(std::string phase, u32 done, u32 total)
{
    if (comProgressCallback != nullptr) {
        comProgressCallback(std::move(phase), static_cast<int>(done), static_cast<int>(total));
    }
}

} // namespace Corvane
