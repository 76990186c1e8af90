// A device manager driven by a script: every operation is recorded with its number and text arguments (never a
// password), and answers the next result scripted for it, else its default, else the common default. Bool
// operations and the configuration write succeed on a non-zero result; int operations return it as it is.
// Output arguments are left untouched: a test that needs them filled overrides the operation. The progress
// callbacks, and an operation not scripted here, behave as the null manager's.
#pragma once

#include "NullComManager.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace Corvane::Testing {

// The operation name is the one key that ties scripts, defaults and recorded calls together. It is
// a plain string that the setters do not check, so a misspelt name in setDefault() is stored
// without complaint and the operation meant keeps its old answer.
class ScriptedComManager : public NullComManager {
public:
    // Each call as "<operation>" followed by its recorded arguments, blank-separated, in call order.
    const std::vector<std::string> &calls() const { return _calls; }
    // The calls of one operation.
    std::size_t callCount(const std::string &operation) const;
    // Empties only the record. Scripts not yet used up, the defaults and the common default stay,
    // so a test can drop the calls of its set-up phase and still get the answers planned for the
    // next phase. A reference obtained from calls() sees the list become empty.
    void clearCalls() { _calls.clear(); }

    // The results of the next calls of `operation`, in order.
    void script(const std::string &operation, std::initializer_list<int> results);
    // What `operation` answers once its script is used up.
    void setDefault(const std::string &operation, int result) { _defaults[operation] = result; }
    // What every operation without a script or a default answers (initially 0: false).
    void setCommonDefault(int result) { _commonDefault = result; }

    bool disconnect() override;
    // Since the password is not recorded, calls() cannot show which one was used; a test that has
    // to check it must override this operation.
    bool connect(std::string deviceType, std::string address, std::string user, std::string password) override;
    bool isProtocolSupported() override;
    bool isHttpOrBulkUsb() override;
    // The int and the output are independent: scripting a result gives no value to lockedSeconds,
    // so the code under test reads back whatever it stored there before the call.
    int holdSession(u8 *lockedSeconds) override;
    bool getSystemInfo(ConfigurationParams *configuration) override;
    bool getJsonSystemConfiguration(ConfigurationParams *configuration) override;
    // The result type is ErrCodeRetVal_t, so the scripted number serves only as success or failure
    // here: 1 and 7 both mean success, 0 means failure. Neither number reaches the caller as a
    // code of its own.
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
    // Hands back the scripted number itself, unlike the bool flash operations around it. A script
    // of 5 gives 5 here, but plain true from extFlashOpen().
    int extFlashWrite(u8 *data, u32 length) override;
    bool extFlashWriteProfiles() override;
    bool extFlashReadProfiles() override;
    bool extFlashTest() override;
    // Neither the buffer nor the length is filled, whatever number is scripted. Code that goes on
    // to use the data it read needs a subclass that sets both.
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
    // Two calls for the same user with different new passwords leave the same record, so a test
    // can count them with callCount() but cannot tell them apart.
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
    // The vector keeps the elements it had before the call, even on success. A test may therefore
    // fill it beforehand instead of overriding the operation, provided the code under test does
    // not clear it.
    bool getSensorsList(std::vector<SensorInfo> &sensors, u32 configuredSensors) override;
    bool getSensorsInfoRev(std::vector<SensorInfo> &sensors, u8 sensorCount) override;
    bool getFwHwRevSensor(u8 node, u8 variable, u32 *value, bool retry) override;
    bool getControllerFwHwRev(u8 first, u8 last, u32 *values) override;
    // With no return value, a scripted result cannot reach the caller; the recorded call is all
    // that a test can check.
    void getSensorsInternalFw(u32 count, u32 *values) override;
    bool getSystemStatus(ControllerStatus *controller, std::vector<SensorStatus> &sensors, u32 sensorCount) override;
    bool getDetectedSensors(ControllerStatus *controller, std::vector<SensorStatus> &sensors, u32 sensorCount,
                            u32 sensorsModel) override;
    bool getSensorsDiscovery(std::vector<DiscoveredSensorParam> &sensors) override;
    bool getParamRev(ZANParamRev *rev, u32 *controllerFirmwareVersion, u32 *revisionWord11) override;
    // Returns the number unchanged, so a common default of 1, which makes the bool operations
    // succeed, also comes out of lock() and unlock() as 1. Where the code under test expects
    // another code, give these two their own setDefault().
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
    // A scripted failure sets neither restarted nor errorCode. Code that reports the error code
    // after a false result will show the value it put there itself.
    bool runPackagedUpdate(std::string packagePath, bool force, u8 sensorMask, bool *restarted,
                           int *errorCode) override;
    bool runFwUpdateSensor(u8 node, std::string imagePath) override;
    bool programSensorsModel() override;
    bool enterBootMode() override;
    bool enterBootModeSelect(u8 selector, bool reboot) override;
    bool rebootSensor(u8 node, bool bootMode) override;
    bool getVariableWithStatus(u8 variable, u32 *value, u32 *status) override;
    int formatUser() override;
    // The int says nothing about the vector: a non-zero answer still leaves users as the caller
    // passed it. Tests of code that walks the list need an override that fills it.
    int getUserList(std::vector<UserListEntry> *users) override;
    int makeUser(const char *user, const char *password, u8 accessLevel) override;
    int deleteUser(const char *user) override;
    int setUserAccessLevel(const char *user, u8 accessLevel) override;
    int selectUser(const char *user) override;

protected:
    // Records the call and gives its result.
    int answer(const std::string &operation, std::initializer_list<std::string> arguments);
    // Goes through std::to_string so that byte-wide integers are promoted and written as digits: a
    // u8 of 65 is recorded as "65", not as the letter A. A bool becomes "1" or "0".
    template <class Number>
    static std::string asNumber(Number value)
    {
        return std::to_string(value);
    }
    // Building a std::string from a null pointer is undefined, so null gets a visible marker
    // instead. An empty text stays empty and can thus be told from null. A non-null pointer must
    // lead to zero-terminated text.
    static std::string asText(const char *value)
    {
        return value != nullptr ? std::string(value) : std::string("(null)");
    }
    // Lets an override write asText() for either kind of text argument; a std::string would not
    // convert to the pointer that the other overload takes. Nothing is escaped, so blanks inside
    // the text stay in it.
    static std::string asText(const std::string &value) { return value; }

private:
    // calls() gives out this vector itself, not a copy. A held reference therefore shows later
    // calls too, while iterators and references to single elements may become invalid as the
    // vector grows.
    std::vector<std::string> _calls;
    // One queue per operation, so the order in which different operations are called does not
    // matter. With script("commit", {0, 1}) the first commit() fails and the second succeeds,
    // however many other calls come between; the third falls back to the default.
    std::map<std::string, std::deque<int>> _scripts;
    // A stored 0 is a real answer and differs from having no entry. With a common default of 1 and
    // setDefault("commit", 0), commit() fails while operations without an entry succeed. Setting a
    // default again replaces the earlier one.
    std::map<std::string, int> _defaults;
    // Kept apart from _defaults, so changing it leaves the operations that have their own entry as
    // they are.
    int _commonDefault = 0;
};

} // namespace Corvane::Testing
