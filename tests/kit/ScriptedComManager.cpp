/*
 * Takes the place of a device by recording calls and giving prepared results. Each operation turns
 * its plain inputs into text and passes them with its name to answer(), which adds a line to the
 * call list and picks an integer. Results queued with script() go first, then the operation's
 * default, then the common one. Operations returning bool take any nonzero integer as true. Data
 * behind output parameters is not written. A test queues results before it runs the code and
 * counts the calls afterwards.
 */
#include "ScriptedComManager.h"

namespace Corvane::Testing {

// The text may hold more than a name: an operation followed by its first argument counts only the
// calls that began with that argument.
std::size_t ScriptedComManager::callCount(const std::string &operation) const
{
    std::size_t count = 0;
    for (const std::string &call : _calls) {
        // The added space keeps longer names apart, so injectFault does not count
        // injectFaultExtended. Searching from position 0 with rfind can match only at the start of
        // the line.
        if (call == operation || call.rfind(operation + " ", 0) == 0) {
            ++count;
        }
    }
    return count;
}

// Adds behind whatever is still queued, so scripting {0} and then {1} acts like {0, 1}. An empty
// list adds nothing, and the defaults stay in force.
void ScriptedComManager::script(const std::string &operation, std::initializer_list<int> results)
{
    std::deque<int> &queue = _scripts[operation];
    queue.insert(queue.end(), results.begin(), results.end());
}

// With 0 and 1 queued, the first call returns 0, the second 1, and the third falls back to a
// default.
int ScriptedComManager::answer(const std::string &operation, std::initializer_list<std::string> arguments)
{
    std::string call = operation;
    for (const std::string &argument : arguments) {
        // Arguments keep their order and are joined by single spaces: setOssd with the texts 1 and
        // 2 is recorded as "setOssd 1 2".
        call += " " + argument;
    }
    // The line is stored before a result is chosen, so calls scripted to fail are counted as well.
    _calls.push_back(std::move(call));
    const auto scripted = _scripts.find(operation);
    // A used-up queue stays in the map, so it must be tested for emptiness before front().
    if (scripted != _scripts.end() && !scripted->second.empty()) {
        const int result = scripted->second.front();
        scripted->second.pop_front();
        return result;
    }
    // The lookup uses find because operator[] would insert a 0, which would then hide
    // _commonDefault on later calls.
    const auto fallback = _defaults.find(operation);
    return fallback != _defaults.end() ? fallback->second : _commonDefault;
}

bool ScriptedComManager::disconnect()
{
    return answer("disconnect", {}) != 0;
}

// The line holds device type, address and user in that order. The password is left out, so a test
// cannot tell from the calls which one was given.
bool ScriptedComManager::connect(std::string deviceType, std::string address, std::string user, std::string password)
{
    (void)password;
    return answer("connect", {asText(deviceType), asText(address), asText(user)}) != 0;
}

bool ScriptedComManager::isProtocolSupported()
{
    return answer("isProtocolSupported", {}) != 0;
}

bool ScriptedComManager::isHttpOrBulkUsb()
{
    return answer("isHttpOrBulkUsb", {}) != 0;
}

// The integer reaches the caller unchanged, so a script can use any result code, not just 0 and 1.
int ScriptedComManager::holdSession(u8 *lockedSeconds)
{
    (void)lockedSeconds;
    return answer("holdSession", {});
}

// A true result does not mean a filled bag: the code under test goes on with the bag it passed in.
bool ScriptedComManager::getSystemInfo(ConfigurationParams *configuration)
{
    (void)configuration;
    return answer("getSystemInfo", {}) != 0;
}

bool ScriptedComManager::getJsonSystemConfiguration(ConfigurationParams *configuration)
{
    (void)configuration;
    return answer("getJsonSystemConfiguration", {}) != 0;
}

ErrCodeRetVal_t ScriptedComManager::setJsonSystemConfiguration(ConfigurationParams *configuration,
                                                               std::string rcsFwUpdatePath, std::string *hash,
                                                               bool unused, bool skipRcsFix)
{
    (void)configuration;
    (void)hash;
    // Nonzero gives a default-built return value and 0 the error text, the same text that
    // NullComManager answers. The parameter named unused still takes its place in the line,
    // between the path and skipRcsFix.
    return answer("setJsonSystemConfiguration", {asText(rcsFwUpdatePath), asNumber(unused), asNumber(skipRcsFix)}) != 0
               ? ErrCodeRetVal_t()
               : ErrCodeRetVal_t("set-configuration-error");
}

bool ScriptedComManager::getSystemConfiguration(RawSystemConfiguration &record, u32 mode)
{
    (void)record;
    return answer("getSystemConfiguration", {asNumber(mode)}) != 0;
}

// Only the PC name is recorded, so writes of two different records under one name leave identical
// lines.
bool ScriptedComManager::setSystemConfiguration(RawSystemConfiguration &record, std::string *hash, std::string pcName)
{
    (void)record;
    (void)hash;
    return answer("setSystemConfiguration", {asText(pcName)}) != 0;
}

// The number of attempts is recorded but not acted on: one call uses up one queued result, however
// many attempts it allows.
bool ScriptedComManager::getVariableLegacy(u8 variable, int attempts, u32 *value)
{
    (void)value;
    return answer("getVariableLegacy", {asNumber(variable), asNumber(attempts)}) != 0;
}

// The range is recorded as given, with no check that first is not above last.
bool ScriptedComManager::getVariable(u8 first, u8 last, u32 *values)
{
    (void)values;
    return answer("getVariable", {asNumber(first), asNumber(last)}) != 0;
}

bool ScriptedComManager::resetNext(u8 value)
{
    return answer("resetNext", {asNumber(value)}) != 0;
}

// Both the values and the checksum keep the caller's contents, so a test that compares checksums
// works on what was there before.
bool ScriptedComManager::getConfigurationCrc(u8 first, u8 last, u32 *values, u32 *crc)
{
    (void)values;
    (void)crc;
    return answer("getConfigurationCrc", {asNumber(first), asNumber(last)}) != 0;
}

bool ScriptedComManager::getConfigurationHash(std::string *hash)
{
    (void)hash;
    return answer("getConfigurationHash", {}) != 0;
}

bool ScriptedComManager::getVariableSensor(u8 node, u8 variable, u32 *value)
{
    (void)value;
    return answer("getVariableSensor", {asNumber(node), asNumber(variable)}) != 0;
}

bool ScriptedComManager::getMutingTime()
{
    return answer("getMutingTime", {}) != 0;
}

// The text buffer receives no terminator, so the caller has to prepare it before treating it as a
// string.
bool ScriptedComManager::getTimestamp(char *text, u64 *seconds)
{
    (void)text;
    (void)seconds;
    return answer("getTimestamp", {}) != 0;
}

bool ScriptedComManager::setTimestamp()
{
    return answer("setTimestamp", {}) != 0;
}

bool ScriptedComManager::changeSensorSerialFormat(u8 node, u8 modelType, u8 flags)
{
    return answer("changeSensorSerialFormat", {asNumber(node), asNumber(modelType), asNumber(flags)}) != 0;
}

// The line shows which range was written but not the values.
bool ScriptedComManager::setVariable(u8 first, u8 last, const u32 *values)
{
    (void)values;
    return answer("setVariable", {asNumber(first), asNumber(last)}) != 0;
}

// Here the single value is part of the line, so a test can check what was written, unlike with
// setVariable.
bool ScriptedComManager::setVariableSensor(u8 node, u8 variable, u32 value)
{
    return answer("setVariableSensor", {asNumber(node), asNumber(variable), asNumber(value)}) != 0;
}

// Only the position and number of the fields are recorded; the fields themselves are not read.
bool ScriptedComManager::setFieldV0(u8 node, u8 fieldSet, u8 firstField, u8 fieldCount, const ZANFieldV0 *fields)
{
    (void)fields;
    return answer("setFieldV0", {asNumber(node), asNumber(fieldSet), asNumber(firstField), asNumber(fieldCount)}) != 0;
}

bool ScriptedComManager::getFieldV0(u8 node, u8 fieldSet, u8 firstField, ZANFieldV0 *fields)
{
    (void)fields;
    return answer("getFieldV0", {asNumber(node), asNumber(fieldSet), asNumber(firstField)}) != 0;
}

// The length behind the pointer is not updated even on a true result, so the caller's own number
// remains.
bool ScriptedComManager::extFlashEncode(u8 *image, u32 *length, u8 recordType, u8 m, u8 n, u8 tag, const u32 *values)
{
    (void)image;
    (void)length;
    (void)values;
    return answer("extFlashEncode", {asNumber(recordType), asNumber(m), asNumber(n), asNumber(tag)}) != 0;
}

bool ScriptedComManager::extFlashDecode(const u8 *image, u32 *length, u8 recordType, u8 m, u8 n, u8 tag, u32 *values)
{
    (void)image;
    (void)length;
    (void)values;
    return answer("extFlashDecode", {asNumber(recordType), asNumber(m), asNumber(n), asNumber(tag)}) != 0;
}

// The write flag comes last in the line, as a number after the three sectors.
bool ScriptedComManager::extFlashOpen(u32 sectorA, u32 sectorB, u32 sectorC, bool write)
{
    return answer("extFlashOpen", {asNumber(sectorA), asNumber(sectorB), asNumber(sectorC), asNumber(write)}) != 0;
}

// No open state is kept, so closing succeeds or fails by its own script, with or without an
// extFlashOpen before it.
bool ScriptedComManager::extFlashClose()
{
    return answer("extFlashClose", {}) != 0;
}

// The result comes from the script and is not derived from the length, so a test has to queue the
// number it wants the caller to see.
int ScriptedComManager::extFlashWrite(u8 *data, u32 length)
{
    (void)data;
    return answer("extFlashWrite", {asNumber(length)});
}

bool ScriptedComManager::extFlashWriteProfiles()
{
    return answer("extFlashWriteProfiles", {}) != 0;
}

bool ScriptedComManager::extFlashReadProfiles()
{
    return answer("extFlashReadProfiles", {}) != 0;
}

bool ScriptedComManager::extFlashTest()
{
    return answer("extFlashTest", {}) != 0;
}

// The recorded number is the buffer size offered, not a length read, and the length behind the
// pointer stays unset.
int ScriptedComManager::extFlashRead(u8 *buffer, u32 *length, u32 bufferSize)
{
    (void)buffer;
    (void)length;
    return answer("extFlashRead", {asNumber(bufferSize)});
}

bool ScriptedComManager::setFieldsetId(u8 id)
{
    return answer("setFieldsetId", {asNumber(id)}) != 0;
}

bool ScriptedComManager::setOssd(u8 ossdId, u8 value)
{
    return answer("setOssd", {asNumber(ossdId), asNumber(value)}) != 0;
}

bool ScriptedComManager::debugGetStatus()
{
    return answer("debugGetStatus", {}) != 0;
}

// The text is an input here and is recorded, while in getNonSafeString it is an output and is left
// out.
bool ScriptedComManager::setNonSafeString(u8 id, const char *text)
{
    return answer("setNonSafeString", {asNumber(id), asText(text)}) != 0;
}

bool ScriptedComManager::getNonSafeString(u8 id, char *text)
{
    (void)text;
    return answer("getNonSafeString", {asNumber(id)}) != 0;
}

// No file is written at the path, so code that opens the log afterwards needs one put there by the
// test.
int ScriptedComManager::askEventLogRaw(const char *filePath)
{
    return answer("askEventLogRaw", {asText(filePath)});
}

int ScriptedComManager::askEventLog(const char *reportFilePath)
{
    return answer("askEventLog", {asText(reportFilePath)});
}

bool ScriptedComManager::getSensorTestResults(u8 sensorCount, u32 *diagnostics)
{
    (void)diagnostics;
    return answer("getSensorTestResults", {asNumber(sensorCount)}) != 0;
}

bool ScriptedComManager::verifyLog(const char *reportFilePath)
{
    return answer("verifyLog", {asText(reportFilePath)}) != 0;
}

// The list is neither filled nor emptied, whatever the result.
bool ScriptedComManager::askConfigurationLog(std::list<ConfigurationLogEntry> *entries)
{
    (void)entries;
    return answer("askConfigurationLog", {}) != 0;
}

// The hash string stays as it was even when the commit is answered with true.
bool ScriptedComManager::commit(const char *pcName, u8 flag, std::string *hash)
{
    (void)hash;
    return answer("commit", {asText(pcName), asNumber(flag)}) != 0;
}

bool ScriptedComManager::setConfigSession(u8 value)
{
    return answer("setConfigSession", {asNumber(value)}) != 0;
}

bool ScriptedComManager::getConfigState(u32 *value)
{
    (void)value;
    return answer("getConfigState", {}) != 0;
}

// Answers at once: the waiting time is recorded and not spent. To play a device that gets ready
// late, queue zeros before a 1.
bool ScriptedComManager::checkReadyState(u32 count, u32 waitMs)
{
    return answer("checkReadyState", {asNumber(count), asNumber(waitMs)}) != 0;
}

// The timeout is not spent here either, and acceptAnyLoginResult only shows in the line.
bool ScriptedComManager::checkReconnection(u32 timeoutSeconds, bool acceptAnyLoginResult)
{
    return answer("checkReconnection", {asNumber(timeoutSeconds), asNumber(acceptAnyLoginResult)}) != 0;
}

bool ScriptedComManager::checkSensorsState(u8 firstNode, u8 lastNode, u32 timeoutSeconds)
{
    return answer("checkSensorsState", {asNumber(firstNode), asNumber(lastNode), asNumber(timeoutSeconds)}) != 0;
}

// Three inputs are recorded, the number of attempts last; the result behind the pointer is not
// set.
bool ScriptedComManager::getBootVariable(u8 variable, u8 value, u8 attempts, u32 *result)
{
    (void)result;
    return answer("getBootVariable", {asNumber(variable), asNumber(value), asNumber(attempts)}) != 0;
}

bool ScriptedComManager::setBootVariable(u8 variable, u32 value)
{
    return answer("setBootVariable", {asNumber(variable), asNumber(value)}) != 0;
}

bool ScriptedComManager::formatLog(u8 log)
{
    return answer("formatLog", {asNumber(log)}) != 0;
}

bool ScriptedComManager::getLogParameters(u8 first, u8 last, u32 *values)
{
    (void)values;
    return answer("getLogParameters", {asNumber(first), asNumber(last)}) != 0;
}

bool ScriptedComManager::resetCanStatistics()
{
    return answer("resetCanStatistics", {}) != 0;
}

bool ScriptedComManager::getCanStatistics(u32 *values)
{
    (void)values;
    return answer("getCanStatistics", {}) != 0;
}

bool ScriptedComManager::getCanStatisticsNodes(u8 firstRow, u8 endRow, u32 *values)
{
    (void)values;
    return answer("getCanStatisticsNodes", {asNumber(firstRow), asNumber(endRow)}) != 0;
}

bool ScriptedComManager::setDefaultParams(u8 value)
{
    return answer("setDefaultParams", {asNumber(value)}) != 0;
}

bool ScriptedComManager::setDefaultParamsDynamic()
{
    return answer("setDefaultParamsDynamic", {}) != 0;
}

// hardReset is neither read nor recorded, so a test cannot see from the line what the caller put
// there.
bool ScriptedComManager::setDefaultSensor(u8 node, u8 variable, u32 *hardReset)
{
    (void)hardReset;
    return answer("setDefaultSensor", {asNumber(node), asNumber(variable)}) != 0;
}

// Only the user is recorded, so a change to another password for the same user looks the same in
// the call list.
int ScriptedComManager::setPassword(const char *user, const char *newPassword)
{
    (void)newPassword;
    return answer("setPassword", {asText(user)});
}

// The result code is all the caller gets: the locked seconds and the user record are not filled
// in. The password is not recorded.
int ScriptedComManager::verifyPassword(const char *user, const char *password, u8 *lockedSeconds,
                                       ZANUserRecord *userRecord)
{
    (void)password;
    (void)lockedSeconds;
    (void)userRecord;
    return answer("verifyPassword", {asText(user)});
}

bool ScriptedComManager::getSessionState(u8 *state, u32 token)
{
    (void)state;
    return answer("getSessionState", {asNumber(token)}) != 0;
}

// The pending packet is neither read nor changed, and the line is the bare name.
bool ScriptedComManager::keepAliveSession(ZANPacket *pending)
{
    (void)pending;
    return answer("keepAliveSession", {}) != 0;
}

// The name differs from injectFault, so the two have separate queues and defaults.
bool ScriptedComManager::injectFaultExtended(u8 testId, u32 value)
{
    return answer("injectFaultExtended", {asNumber(testId), asNumber(value)}) != 0;
}

bool ScriptedComManager::injectFault(u8 testId, u32 value)
{
    return answer("injectFault", {asNumber(testId), asNumber(value)}) != 0;
}

bool ScriptedComManager::setNodeId(u8 nodeId, u32 serialNumber, bool skipHolderReset)
{
    return answer("setNodeId", {asNumber(nodeId), asNumber(serialNumber), asNumber(skipHolderReset)}) != 0;
}

bool ScriptedComManager::resetNodeId()
{
    return answer("resetNodeId", {}) != 0;
}

// A true result comes without an assigned count or a highest node, so the caller has to start both
// at sensible values.
bool ScriptedComManager::setNodeIdsAutomatic(u8 maxNodeId, u8 *assignedCount, u32 *highestNodeId)
{
    (void)assignedCount;
    (void)highestNodeId;
    return answer("setNodeIdsAutomatic", {asNumber(maxNodeId)}) != 0;
}

bool ScriptedComManager::setSerialNumber(u8 node, const char *serial)
{
    return answer("setSerialNumber", {asNumber(node), asText(serial)}) != 0;
}

// The line has the node and the flag named unused; neither the number nor the text form of the
// serial is set.
bool ScriptedComManager::getSerialNumber(u8 node, u32 *serial, std::string *text, bool unused)
{
    (void)serial;
    (void)text;
    return answer("getSerialNumber", {asNumber(node), asNumber(unused)}) != 0;
}

// Page, address and length are recorded without the data, so a test can check where a write went
// but not its bytes.
bool ScriptedComManager::writeFeePage(u8 page, const u8 *data, u32 address, u32 length)
{
    (void)data;
    return answer("writeFeePage", {asNumber(page), asNumber(address), asNumber(length)}) != 0;
}

bool ScriptedComManager::readFeePage(u8 page, u8 *data, u32 address, u32 length)
{
    (void)data;
    return answer("readFeePage", {asNumber(page), asNumber(address), asNumber(length)}) != 0;
}

// The vector keeps its earlier entries on success too, so its size need not agree with
// configuredSensors.
bool ScriptedComManager::getSensorsList(std::vector<SensorInfo> &sensors, u32 configuredSensors)
{
    (void)sensors;
    return answer("getSensorsList", {asNumber(configuredSensors)}) != 0;
}

bool ScriptedComManager::getSensorsInfoRev(std::vector<SensorInfo> &sensors, u8 sensorCount)
{
    (void)sensors;
    return answer("getSensorsInfoRev", {asNumber(sensorCount)}) != 0;
}

// The retry flag is recorded only; a second try shows up as a second line when the caller makes
// one.
bool ScriptedComManager::getFwHwRevSensor(u8 node, u8 variable, u32 *value, bool retry)
{
    (void)value;
    return answer("getFwHwRevSensor", {asNumber(node), asNumber(variable), asNumber(retry)}) != 0;
}

bool ScriptedComManager::getControllerFwHwRev(u8 first, u8 last, u32 *values)
{
    (void)values;
    return answer("getControllerFwHwRev", {asNumber(first), asNumber(last)}) != 0;
}

void ScriptedComManager::getSensorsInternalFw(u32 count, u32 *values)
{
    (void)values;
    // There is no return value, yet the call still takes one result from its queue.
    answer("getSensorsInternalFw", {asNumber(count)});
}

bool ScriptedComManager::getSystemStatus(ControllerStatus *controller, std::vector<SensorStatus> &sensors,
                                         u32 sensorCount)
{
    (void)controller;
    (void)sensors;
    return answer("getSystemStatus", {asNumber(sensorCount)}) != 0;
}

// The count and the model are recorded, while the status and the vector stay as passed.
bool ScriptedComManager::getDetectedSensors(ControllerStatus *controller, std::vector<SensorStatus> &sensors,
                                            u32 sensorCount, u32 sensorsModel)
{
    (void)controller;
    (void)sensors;
    return answer("getDetectedSensors", {asNumber(sensorCount), asNumber(sensorsModel)}) != 0;
}

bool ScriptedComManager::getSensorsDiscovery(std::vector<DiscoveredSensorParam> &sensors)
{
    (void)sensors;
    return answer("getSensorsDiscovery", {}) != 0;
}

bool ScriptedComManager::getParamRev(ZANParamRev *rev, u32 *controllerFirmwareVersion, u32 *revisionWord11)
{
    (void)rev;
    (void)controllerFirmwareVersion;
    (void)revisionWord11;
    return answer("getParamRev", {}) != 0;
}

// Locking is not tracked: lock and unlock each answer from their own queue, so a test checks their
// balance by comparing two counts.
int ScriptedComManager::lock()
{
    return answer("lock", {});
}

int ScriptedComManager::unlock()
{
    return answer("unlock", {});
}

// The three pointers are not followed, so only the sensor count tells one call from another.
bool ScriptedComManager::startValidation(std::vector<SensorValidation> *validation, std::vector<SensorStatus> *sensors,
                                         ControllerStatus *controller, u32 sensorCount)
{
    (void)validation;
    (void)sensors;
    (void)controller;
    return answer("startValidation", {asNumber(sensorCount)}) != 0;
}

bool ScriptedComManager::getTargetRcs(u8 node)
{
    return answer("getTargetRcs", {asNumber(node)}) != 0;
}

bool ScriptedComManager::getHeatmap(u8 node)
{
    return answer("getHeatmap", {asNumber(node)}) != 0;
}

bool ScriptedComManager::startRcsAcquisition(u8 node)
{
    return answer("startRcsAcquisition", {asNumber(node)}) != 0;
}

bool ScriptedComManager::getTargetRcsValues(u8 node, RcsValueEntry *entries)
{
    (void)entries;
    return answer("getTargetRcsValues", {asNumber(node)}) != 0;
}

// No archive is created at the path, even when the answer is true.
bool ScriptedComManager::getSensorDebugInfo(u8 firstSensor, u8 lastSensor, const char *zipFilePath)
{
    return answer("getSensorDebugInfo", {asNumber(firstSensor), asNumber(lastSensor), asText(zipFilePath)}) != 0;
}

bool ScriptedComManager::getSingleSensorDebugInfo(u8 node, Poco::Buffer<char> *buffer)
{
    (void)buffer;
    return answer("getSingleSensorDebugInfo", {asNumber(node)}) != 0;
}

bool ScriptedComManager::snapshotAlarmInfo(std::vector<SensorValidation> *validation, u8 *dynamicConfigId)
{
    (void)validation;
    (void)dynamicConfigId;
    return answer("snapshotAlarmInfo", {}) != 0;
}

bool ScriptedComManager::doCipSafetyAction(u8 action)
{
    return answer("doCipSafetyAction", {asNumber(action)}) != 0;
}

// The record's contents do not reach the line, so calls with different records look alike.
bool ScriptedComManager::setCipFieldbusParams(const CipFieldbusRecord &record)
{
    (void)record;
    return answer("setCipFieldbusParams", {}) != 0;
}

bool ScriptedComManager::getCipFieldbusParams(CipFieldbusRecord &record)
{
    (void)record;
    return answer("getCipFieldbusParams", {}) != 0;
}

bool ScriptedComManager::blinkLed(u8 node)
{
    return answer("blinkLed", {asNumber(node)}) != 0;
}

bool ScriptedComManager::getNodeAlarmStatus(u8 node, u32 *status)
{
    (void)status;
    return answer("getNodeAlarmStatus", {asNumber(node)}) != 0;
}

bool ScriptedComManager::fixAngle()
{
    return answer("fixAngle", {}) != 0;
}

// The image is not opened, so a made-up path will do.
bool ScriptedComManager::runFwUpdateController(std::string imagePath)
{
    return answer("runFwUpdateController", {asText(imagePath)}) != 0;
}

bool ScriptedComManager::runFwUpdateNetx(std::string firmwarePath)
{
    return answer("runFwUpdateNetx", {asText(firmwarePath)}) != 0;
}

// The mask comes before the path in the line, following the order of the parameters.
bool ScriptedComManager::runFwUpdateControllerSlaves(u32 sensorMask, std::string imagePath)
{
    return answer("runFwUpdateControllerSlaves", {asNumber(sensorMask), asText(imagePath)}) != 0;
}

// The restart flag and the error code are not set, so a caller that reads them after a failure
// sees its own starting values.
bool ScriptedComManager::runPackagedUpdate(std::string packagePath, bool force, u8 sensorMask, bool *restarted,
                                           int *errorCode)
{
    (void)restarted;
    (void)errorCode;
    return answer("runPackagedUpdate", {asText(packagePath), asNumber(force), asNumber(sensorMask)}) != 0;
}

bool ScriptedComManager::runFwUpdateSensor(u8 node, std::string imagePath)
{
    return answer("runFwUpdateSensor", {asNumber(node), asText(imagePath)}) != 0;
}

bool ScriptedComManager::programSensorsModel()
{
    return answer("programSensorsModel", {}) != 0;
}

bool ScriptedComManager::enterBootMode()
{
    return answer("enterBootMode", {}) != 0;
}

bool ScriptedComManager::enterBootModeSelect(u8 selector, bool reboot)
{
    return answer("enterBootModeSelect", {asNumber(selector), asNumber(reboot)}) != 0;
}

bool ScriptedComManager::rebootSensor(u8 node, bool bootMode)
{
    return answer("rebootSensor", {asNumber(node), asNumber(bootMode)}) != 0;
}

// Success is reported without a value or a status, which both stay as the caller set them.
bool ScriptedComManager::getVariableWithStatus(u8 variable, u32 *value, u32 *status)
{
    (void)value;
    (void)status;
    return answer("getVariableWithStatus", {asNumber(variable)}) != 0;
}

int ScriptedComManager::formatUser()
{
    return answer("formatUser", {});
}

// The returned integer is independent of the list, which gains no entries.
int ScriptedComManager::getUserList(std::vector<UserListEntry> *users)
{
    (void)users;
    return answer("getUserList", {});
}

// User and access level are recorded; the password is not.
int ScriptedComManager::makeUser(const char *user, const char *password, u8 accessLevel)
{
    (void)password;
    return answer("makeUser", {asText(user), asNumber(accessLevel)});
}

int ScriptedComManager::deleteUser(const char *user)
{
    return answer("deleteUser", {asText(user)});
}

int ScriptedComManager::setUserAccessLevel(const char *user, u8 accessLevel)
{
    return answer("setUserAccessLevel", {asText(user), asNumber(accessLevel)});
}

// The chosen user is not remembered, so later calls answer the same whoever was selected.
int ScriptedComManager::selectUser(const char *user)
{
    return answer("selectUser", {asText(user)});
}

} // namespace Corvane::Testing
