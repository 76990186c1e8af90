// A simulated controller behind the device-operation interface. Its whole state is one configuration bag,
// kept in a JSON file (the device file) that is created with default contents when missing, loaded at
// connection and written back by the operations that change the device.
#pragma once

#include "IComManager.h"

#include <Poco/Path.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Corvane {

class ConfigurationParams;
class SensorParam;
class SensorFieldV0Param;

class MockComManager : public IComManager {
public:
    // Limits of the simulated controller; counts read from the device file are capped to them.
    // The device file is read in chunks of this size; larger files are refused rather than read whole.
    static constexpr std::size_t kReadChunkSize = 1024 * 1024;
    static constexpr std::size_t kMaxDeviceFileSize = 64 * kReadChunkSize;
    // Longest non-safe string handed out: 17 bytes and a terminator fit the caller's 18-byte buffer.
    static constexpr std::size_t kMaxNonSafeStringLength = 17;

    MockComManager();
    ~MockComManager() override;
    MockComManager(const MockComManager &) = delete;
    MockComManager &operator=(const MockComManager &) = delete;

    // The interface, in its order.
    bool disconnect() override;
    // Throws std::runtime_error, with the reason, when the device file cannot be loaded or created, or names no
    // known model.
    bool connect(std::string deviceType, std::string address, std::string user, std::string password) override;
    bool isProtocolSupported() override;
    bool isHttpOrBulkUsb() override;
    int holdSession(u8 *lockedSeconds) override;
    bool setUpdateProgressCallback(UpdateProgressCallback fn) override;
    bool setComProgressCallback(ComProgressCallback fn) override;
    void sendProgress(std::string phase, u32 done, u32 total) override;
    bool getSystemInfo(ConfigurationParams *configuration) override;
    bool getJsonSystemConfiguration(ConfigurationParams *configuration) override;
    ErrCodeRetVal_t checkJsonSystemConfiguration(const ConfigurationParams &configuration) override;
    ErrCodeRetVal_t setJsonSystemConfiguration(ConfigurationParams *configuration, std::string rcsFwUpdatePath,
                                               std::string *hash, bool unused, bool skipRcsFix) override;
    bool getSystemConfiguration(RawSystemConfiguration &record, u32 mode) override;
    bool setSystemConfiguration(RawSystemConfiguration &record, std::string *hash, std::string pcName) override;
    bool getVariableLegacy(u8 variable, int attempts, u32 *value) override;
    bool getVariable(u8 first, u8 last, u32 *values) override;
    bool resetNext(u8 value) override;
    bool getConfigurationCrc(u8 first, u8 last, u32 *values, u32 *crc) override;
    bool getConfigurationHash(std::string *hash) override;
    bool getVariableSensor(u8 node, u8 variable, u32 *value) override;
    bool getMutingTime() override;
    bool getTimestamp(char *text, u64 *seconds) override;
    bool setTimestamp() override;
    bool changeSensorSerialFormat(u8 node, u8 modelType, u8 flags) override;
    bool setVariable(u8 first, u8 last, const u32 *values) override;
    bool setVariableSensor(u8 node, u8 variable, u32 value) override;
    bool setFieldV0(u8 node, u8 fieldSet, u8 firstField, u8 fieldCount, const ZANFieldV0 *fields) override;
    bool getFieldV0(u8 node, u8 fieldSet, u8 firstField, ZANFieldV0 *fields) override;
    bool extFlashEncode(u8 *image, u32 *length, u8 recordType, u8 m, u8 n, u8 tag, const u32 *values) override;
    bool extFlashDecode(const u8 *image, u32 *length, u8 recordType, u8 m, u8 n, u8 tag, u32 *values) override;
    bool extFlashOpen(u32 sectorA, u32 sectorB, u32 sectorC, bool write) override;
    bool extFlashClose() override;
    int extFlashWrite(u8 *data, u32 length) override;
    bool extFlashWriteProfiles() override;
    bool extFlashReadProfiles() override;
    bool extFlashTest() override;
    int extFlashRead(u8 *buffer, u32 *length, u32 bufferSize) override;
    bool setFieldsetId(u8 id) override;
    bool setOssd(u8 ossdId, u8 value) override;
    bool debugGetStatus() override;
    bool setNonSafeString(u8 id, const char *text) override;
    bool getNonSafeString(u8 id, char *text) override;
    int askEventLogRaw(const char *filePath) override;
    int askEventLog(const char *reportFilePath) override;
    bool getSensorTestResults(u8 sensorCount, u32 *diagnostics) override;
    bool verifyLog(const char *reportFilePath) override;
    bool askConfigurationLog(std::list<ConfigurationLogEntry> *entries) override;
    bool commit(const char *pcName, u8 flag, std::string *hash) override;
    bool setConfigSession(u8 value) override;
    bool getConfigState(u32 *value) override;
    bool checkReadyState(u32 count, u32 waitMs) override;
    bool checkReconnection(u32 timeoutSeconds, bool acceptAnyLoginResult) override;
    bool checkSensorsState(u8 firstNode, u8 lastNode, u32 timeoutSeconds) override;
    bool getBootVariable(u8 variable, u8 value, u8 attempts, u32 *result) override;
    bool setBootVariable(u8 variable, u32 value) override;
    bool formatLog(u8 log) override;
    bool getLogParameters(u8 first, u8 last, u32 *values) override;
    bool resetCanStatistics() override;
    bool getCanStatistics(u32 *values) override;
    bool getCanStatisticsNodes(u8 firstRow, u8 endRow, u32 *values) override;
    bool setDefaultParams(u8 value) override;
    bool setDefaultParamsDynamic() override;
    bool setDefaultSensor(u8 node, u8 variable, u32 *hardReset) override;
    int setPassword(const char *user, const char *newPassword) override;
    int verifyPassword(const char *user, const char *password, u8 *lockedSeconds, ZANUserRecord *userRecord) override;
    bool getSessionState(u8 *state, u32 token) override;
    bool keepAliveSession(ZANPacket *pending) override;
    bool injectFaultExtended(u8 testId, u32 value) override;
    bool injectFault(u8 testId, u32 value) override;
    bool setNodeId(u8 nodeId, u32 serialNumber, bool skipHolderReset) override;
    bool resetNodeId() override;
    bool setNodeIdsAutomatic(u8 maxNodeId, u8 *assignedCount, u32 *highestNodeId) override;
    bool setSerialNumber(u8 node, const char *serial) override;
    bool getSerialNumber(u8 node, u32 *serial, std::string *text, bool unused) override;
    bool writeFeePage(u8 page, const u8 *data, u32 address, u32 length) override;
    bool readFeePage(u8 page, u8 *data, u32 address, u32 length) override;
    bool getSensorsList(std::vector<SensorInfo> &sensors, u32 configuredSensors) override;
    bool getSensorsInfoRev(std::vector<SensorInfo> &sensors, u8 sensorCount) override;
    bool getFwHwRevSensor(u8 node, u8 variable, u32 *value, bool retry) override;
    bool getControllerFwHwRev(u8 first, u8 last, u32 *values) override;
    void getSensorsInternalFw(u32 count, u32 *values) override;
    bool getSystemStatus(ControllerStatus *controller, std::vector<SensorStatus> &sensors, u32 sensorCount) override;
    bool getDetectedSensors(ControllerStatus *controller, std::vector<SensorStatus> &sensors, u32 sensorCount,
                            u32 sensorsModel) override;
    bool getSensorsDiscovery(std::vector<DiscoveredSensorParam> &sensors) override;
    bool getParamRev(ZANParamRev *rev, u32 *controllerFirmwareVersion, u32 *revisionWord11) override;
    int lock() override;
    int unlock() override;
    bool startValidation(std::vector<SensorValidation> *validation, std::vector<SensorStatus> *sensors,
                         ControllerStatus *controller, u32 sensorCount) override;
    bool getTargetRcs(u8 node) override;
    bool getHeatmap(u8 node) override;
    bool startRcsAcquisition(u8 node) override;
    bool getTargetRcsValues(u8 node, RcsValueEntry *entries) override;
    bool getSensorDebugInfo(u8 firstSensor, u8 lastSensor, const char *zipFilePath) override;
    bool getSingleSensorDebugInfo(u8 node, Poco::Buffer<char> *buffer) override;
    bool snapshotAlarmInfo(std::vector<SensorValidation> *validation, u8 *dynamicConfigId) override;
    bool doCipSafetyAction(u8 action) override;
    bool setCipFieldbusParams(const CipFieldbusRecord &record) override;
    bool getCipFieldbusParams(CipFieldbusRecord &record) override;
    bool blinkLed(u8 node) override;
    bool getNodeAlarmStatus(u8 node, u32 *status) override;
    bool fixAngle() override;
    bool runFwUpdateController(std::string imagePath) override;
    bool runFwUpdateNetx(std::string firmwarePath) override;
    bool runFwUpdateControllerSlaves(u32 sensorMask, std::string imagePath) override;
    bool runPackagedUpdate(std::string packagePath, bool force, u8 sensorMask, bool *restarted,
                           int *errorCode) override;
    bool runFwUpdateSensor(u8 node, std::string imagePath) override;
    bool programSensorsModel() override;
    bool enterBootMode() override;
    bool enterBootModeSelect(u8 selector, bool reboot) override;
    bool rebootSensor(u8 node, bool bootMode) override;
    bool getVariableWithStatus(u8 variable, u32 *value, u32 *status) override;
    int formatUser() override;
    int getUserList(std::vector<UserListEntry> *users) override;
    int makeUser(const char *user, const char *password, u8 accessLevel) override;
    int deleteUser(const char *user) override;
    int setUserAccessLevel(const char *user, u8 accessLevel) override;
    int selectUser(const char *user) override;

    // Store. False (with an error line) when the file cannot be read or parsed, or the bag refuses it.
    bool loadDeviceFile();
    // Writes the defaults over the device file; the in-memory configuration is not touched.
    bool createDefaultDeviceFile();
    // Neither flag: normalise `config` and write it whole. Either flag: merge the topology and/or the five
    // sub-objects of `config` into the stored file and write that.
    bool saveDeviceFile(ConfigurationParams &config, bool withTopology, bool withSubObjects);
    void normaliseConfiguration(ConfigurationParams &config);
    void updateCapabilityFlags();

    // Default contents. `family` is a SensorFamily number, `expectedType` an ExpectedSensorModelType code.
    bool fillDefaults(ConfigurationParams &target, bool keepIdentity);
    void fillDefaultSensors(ConfigurationParams &target, std::int32_t family, std::int32_t expectedType);
    void fillDefaultSensor(SensorParam &sensor, std::uint8_t id, std::int32_t family, std::int32_t expectedType);
    void fillDefaultDynamicConfigs(ConfigurationParams &target, std::int32_t family);

    // TEMP, else TMPDIR, else /tmp, with the default file name; absolute.
    static Poco::Path defaultDeviceFilePath();
    const Poco::Path &getDeviceFilePath() const { return deviceFilePath; }
    // Null until connect has loaded the file.
    const ConfigurationParams *getConfiguration() const { return configuration.get(); }

private:
    static SensorFieldV0Param makeDefaultField(std::uint8_t k, std::int32_t family);
    // The sensor-count variable into `working`: every field set's sensors and the nicknames follow it. False
    // (with an error line) above the payload's sensor places.
    static bool writeSensorCount(ConfigurationParams &working, std::uint32_t count);
    // Loads the device file, under its lock: created with the defaults when missing, an unreadable one kept aside
    // and replaced by them. Throws std::runtime_error, with the reason, when it cannot.
    void openDeviceFile();
    // Throws, with the reason, when the file cannot be read, is too large or does not parse.
    nlohmann::json readDeviceFile() const;
    // The whole text in place of the old file, or the old file as it was (an error line says why).
    bool writeDeviceFile(const nlohmann::json &contents) const;
    // Moves an unreadable device file aside as "<name>.corrupt" so that the defaults do not destroy it.
    void keepCorruptDeviceFile() const;
    // Lays `ours` (this process's change since storedContents) over the file as it is now, under the device
    // file's lock, and brings the in-memory configuration up to what the file then holds.
    bool writeOverStoredFile(const nlohmann::json &ours, bool plain);
    // The environmental-robustness fix of a configuration write (MockComManagerRobustness.cpp), on the device's
    // configuration as the write leaves it: the word a controller in the device's state refuses it with, or
    // success with the sensors' state in `merged`. A sensor's internal firmware stays the device's own, also with
    // `skip`, which leaves the fix out.
    ErrCodeRetVal_t environmentalRobustness(ConfigurationParams &merged, const std::string &firmwarePath, bool skip);
    bool parseSensorsModel(std::int32_t &family) const;
    bool configuredSensors(std::vector<SensorParam> &sensors) const;
    bool hasSensorWithId(u8 node) const;
    std::uint32_t cappedNumSensors() const;

    std::unique_ptr<ConfigurationParams> configuration;
    // What the checks of writes last found, so that a configuration is not judged twice on the same device
    // configuration; none after a connect.
    struct WriteJudgements;
    std::shared_ptr<WriteJudgements> judgements;
    Poco::Path deviceFilePath;
    // The device file as this process last read or wrote it: another process's changes since then are told
    // apart from this one's by it, so that a save never writes back what the other has changed meanwhile.
    nlohmann::json storedContents;
};

} // namespace Corvane
