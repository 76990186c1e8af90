// The device manager of a real controller over USB (CP2130 bridge or bulk link), HTTP or HTTPS: it connects,
// learns which controller answers, keeps an authenticated session and runs each operation of the interface as
// command exchanges of safety packets. Operations are grouped by file (connection and login, variables,
// identity, status, users, ...); the shared request builders and reply checks are in ComManagerInternal.h.
#pragma once

#include "CapabilityFlags.h"
#include "ComHelper.h"
#include "IComManager.h"
#include "RawSystemConfiguration.h"

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ZANPacket;
struct ZANStatusInfo;
struct ZANFeePage;

namespace Corvane {

class ComHelper;

namespace ComManagerDetail {
struct ExchangeArgs;
enum class HeaderClass;
enum class UserReply;
using ResponseCheck = bool (*)(const ZANPacket *response, const ZANPacket *request);
} // namespace ComManagerDetail

class ComManager : public IComManager {
public:
    // Longest password of the challenge login: its digest input holds the password and the 8-byte challenge.
    static constexpr std::size_t kMaxSimplePasswordLength = 32;
    // User names travel in a 15-character field; a longer one would name another user.
    static constexpr std::size_t kMaxUserNameLength = 15;
    // The controller ends its user list itself; a list that never ends stops here.
    static constexpr u32 kMaxUserListRounds = 256;

    ComManager();
    ~ComManager() override;
    ComManager(const ComManager &) = delete;
    ComManager &operator=(const ComManager &) = delete;

    // The interface, in its order.
    bool disconnect() override;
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
    ErrCodeRetVal_t checkJsonSystemConfigurationOnDevice(const ConfigurationParams &configuration) override;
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
    bool lastRequestUnanswered() const override { return unansweredExchange; }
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

    // Only this manager has it: one discovery exchange, replacing the list's contents.
    virtual bool getSensorsDiscoverySerials(std::vector<DiscoveredSensorParam> &sensors);

    // Packaged update: the sensors (bit n-1 for node n) that a sensor component goes to; 0 ok, -1 sensor count
    // not read, -2 sensor list not read. `sensorCount` 0 and an empty `sensors` are read here.
    int getSensorMaskForUpdate(bool flavourMatch, u32 deviceFamily, u32 deviceModel, i32 fwFlavor, u32 *nodeMask,
                               u32 *sensorCount, std::vector<SensorInfo> &sensors);

    // Recomputes the capability flags from the session record.
    void refreshCapabilities();
    // Which flags a refresh computes; the viewer leaves out the two that follow the firmware-version word.
    static void setCapabilityScope(CapabilityScope scope);

    // Reads the mode and, in application mode, the revision and identity words into the session record.
    bool tryGetBootVariable();
    // One GET_STATUS exchange decoded into `status`; untouched on failure.
    bool getSystemStatusRaw(ZANStatusInfo *status);

    // Configuration transfer. The streamed read and write move the whole configuration as one stream of blocks;
    // the grouped forms use variable and field-table requests.
    struct ParameterRange {
        u32 first;
        u32 last;
    };
    // Text buffers of non-safe strings: 32 bytes and a terminating zero.
    static constexpr std::size_t kNonSafeStringBufferSize = 33;
    static constexpr std::size_t kNonSafeStringMax = 32;
    bool getStreamedConfiguration(RawSystemConfiguration &record, u32 mode);
    bool getMultiMsgSystemConfiguration(RawSystemConfiguration &record);
    bool setStreamedConfiguration(RawSystemConfiguration &record);
    bool setParameterRanges(const u32 *parameters);
    bool setMultiMsgSystemConfiguration(const RawSystemConfiguration &record);
    // The parameter ranges the host writes at the session's revision; `ranges` has room for 250.
    static bool buildParameterRanges(ParameterRange *ranges, u32 &count);
    // The one decoder of page 9 of the non-volatile storage and of the CIP section of a configuration stream.
    static void decodeCipFieldbusPage(CipFieldbusRecord &out, const u8 *image);
    // RFC 4648 Base64 without a terminating zero; 0 when `capacity` is too small or there is nothing to encode.
    static std::size_t encodeBase64(const u8 *data, std::size_t length, char *out, std::size_t capacity);

    // Firmware update steps. The legacy updates run them in order (start, blocks in increasing offset order
    // from 0, end), and so do the packaged-update managers chunk by chunk. The chunk senders read the image
    // from its first byte: `image` must hold 32 bytes (sendFwData: `end` bytes) from `offset`.
    int startBootloaderController(u32 *blockSize);
    int sendFlashController(const u8 *image, u32 offset, u32 end, u32 total);
    int terminateUpdateController();
    int startBootloaderSlaves(u32 sensorMask, u32 *blockSize);
    int sendFlashSlaves(const u8 *image, u32 offset, u32 end, u32 total);
    int terminateUpdateSlaves();
    int startBootloaderUpload(u32 node);
    int openSensorFwUpdateSession(u32 length, u32 *chunkSize);
    int sendFwData(const u8 *image, u32 offset, u32 end, u32 total);
    int closeSensorFwUpdateSession(u32 checksum);
    // Keeps the configuration of an old controller before its firmware is replaced; true when done or not needed.
    bool stashSystemConfiguration();
    void logParamVersAfterUpgrade();
    // Upload buffer of every image update; an image must be shorter.
    static constexpr u32 kUpdateBufferSize = 0x100000;
    // Reads an image file into a zero-filled buffer of kUpdateBufferSize bytes; false (logged) when the file
    // cannot be read, is empty or does not fit.
    static bool readUpdateFile(std::string path, u32 *length, std::unique_ptr<u8[]> *data);

    // The engine's re-authentication hook: forwards to keepAliveSession of the manager `owner`.
    static bool keepAliveSessionCallback(void *owner, ZANPacket *pendingRequest);

    // Null while disconnected.
    ComHelper *getConnection() const { return connection.get(); }

    // A wait on the controller that must end by a point in time: while one is open, every exchange gets only
    // the tries that fit in the time left (one at least), so a wait ends at its deadline plus one try. Scopes
    // nest; the earliest deadline holds.
    ComHelper::DeadlineScope boundWaits(std::chrono::steady_clock::time_point deadline)
    {
        return {exchangeDeadline, deadline};
    }
    // Milliseconds left before the open deadline (0 once passed); none without one.
    std::optional<long long> timeLeftMs() const;

private:
    using HeaderClass = ComManagerDetail::HeaderClass;
    using ExchangeArgs = ComManagerDetail::ExchangeArgs;
    using ResponseCheck = ComManagerDetail::ResponseCheck;

    // The start of every command exchange: token, a sequence number and the header of `headerClass`. False
    // without a connection.
    bool beginRequest(ZANPacket &request, u8 command, HeaderClass headerClass);
    // Hands the request to the engine with the check and the arguments; true when a checked reply arrived.
    bool exchange(ZANPacket &request, ZANPacket &reply, ResponseCheck check, const ExchangeArgs &args);

    // The end of an EarnedDeadline and what it has granted in all.
    struct Earned {
        std::chrono::steady_clock::time_point end;
        std::chrono::milliseconds granted;
    };
    // A long series of exchanges (a configuration read) whose end is earned as it goes: it opens with an
    // allowance, and every exchange made while it is open moves the end on by what that exchange's own tries
    // may take at their longest, so the end never cuts a try; what tries do not cover (replies announced as
    // delayed, a link slower than its reply window) draws on the allowance. An exchange that starts past the end
    // makes no try. An inner one holds while it lives.
    class EarnedDeadline {
    public:
        EarnedDeadline(ComManager &manager, std::chrono::milliseconds allowance);
        ~EarnedDeadline();
        EarnedDeadline(const EarnedDeadline &) = delete;
        EarnedDeadline &operator=(const EarnedDeadline &) = delete;
        // The allowance and everything earned so far.
        std::chrono::milliseconds granted() const;
        bool passed() const;

    private:
        ComManager &_manager;
        std::optional<Earned> _previous;
    };

    // The two halves of tryGetBootVariable: the controller's mode (its first answer), then what that mode says
    // to learn.
    bool readBootMode(u32 &mode);
    bool learnSessionOfMode(u32 mode);

    // Login and password steps by scheme: challenge (below 28), secure password (28, 29), user and secure
    // password with a session token (30 on).
    int verifySimplePassword(const char *password);
    bool secureStep(u8 command, const char *password, u8 (&answer)[3]);
    int verifyPasswordSecure(const char *password, u8 *lockedSeconds);
    int verifySecurePassword(const char *user, const char *password, u8 *lockedSeconds, ZANUserRecord *out, u32 *token);
    bool setSimplePassword(const char *newPassword);
    int setPasswordSecure(const char *newPassword);
    int setSecurePassword(const char *user, const char *newPassword);

    struct StreamWriteState {
        u8 index = 0;
        bool first = true;
    };
    // One FEE command: open (page, mode), read or write (chunk), close.
    bool feeCommand(u8 command, const ZANFeePage *chunk, u8 page, u8 mode, ZANPacket &reply);
    // Sends one filled stream buffer as blocks; `complete`: the buffer ends the stream.
    bool sendStreamBuffer(StreamWriteState &state, const u8 *buffer, u32 size, bool complete);
    // The record by the path the capability flags choose, with the sensors' internal firmware words.
    bool readConfigurationRecord(RawSystemConfiguration &record, u32 mode);
    bool writeConfigurationRecord(RawSystemConfiguration &record);

    // A user command whose reply is a user record: CREATE_USER, DELETE_USER, UPDATE_USER_ACCESS_LEVEL, with
    // `attempts` tries.
    ComManagerDetail::UserReply userExchange(u8 command, const char *user, u8 accessLevel, u32 timestamp,
                                             ZANUserRecord &reply, u32 attempts);

    // One SET_BOOTLOADER or GET_BOOT exchange of the update steps (token-only header, variable and value).
    bool bootExchange(u8 command, u8 variable, u32 value, ResponseCheck check, const ExchangeArgs &args,
                      ZANPacket &reply, HeaderClass headerClass);
    // Polls the status of each sensor of `mask` (indexes 0 to 7) into `table` until one read fails.
    void pollSlaveStatus(u32 mask, std::array<u8, 8> &table, ResponseCheck check, const ExchangeArgs &args,
                         u32 waitBeforeMs, bool skipDone, u8 doneValue, HeaderClass headerClass);
    // Begins a request of `command`, packs the variable/value pair and exchanges it; true when a checked reply
    // arrived in `reply`.
    bool varValueExchange(u8 command, HeaderClass headerClass, u8 variable, u32 value, ResponseCheck check,
                          const ExchangeArgs &args, ZANPacket &reply);
    // The same with the variable range first..last, and its values when `values` is not null.
    bool varRangeExchange(u8 command, u8 first, u8 last, const u32 *values, ResponseCheck check, ZANPacket &reply);
    // The same with an empty payload.
    bool emptyExchange(u8 command, HeaderClass headerClass, ResponseCheck check, const ExchangeArgs &args,
                       ZANPacket &reply);
    // The end of a fieldbus-module update once the module was reset: closes its session with the checksum and
    // resets it again; true when the close was acknowledged.
    bool finishNetxUpdate(u32 checksum, const ExchangeArgs &args);
    // The steps before it: the session's opening and the module's reset; the session's start with the file's
    // length and name, giving the module's block unit when its answer carries one; the data blocks, summed
    // into `checksum`, true when the last was acknowledged.
    void openNetxSession(const ExchangeArgs &args);
    bool startNetxSession(const std::string &firmwarePath, u32 length, const ExchangeArgs &args,
                          std::optional<u32> &blockUnit);
    bool sendNetxBlocks(const u8 *file, u32 length, u32 blockSize, u32 &checksum);
    // One data block of a sensor or fieldbus-module upload: the block counter, the big-endian length and the
    // `length` bytes of `data`; true when acknowledged.
    bool uploadDataExchange(u8 command, u8 counter, const u8 *data, u32 length);
    // Marks a configuration read with the session's boot state, and its revision outside the boot loader; true
    // in the boot loader, where there is nothing more to read.
    bool markBootState(ConfigurationParams &configuration);
    // One block of a log download: the block number as a big-endian word.
    bool logBlockExchange(u8 command, u32 block, ZANPacket &reply);
    // The records of one configuration log block, last first, into `kept`; true at the end marker.
    bool takeConfigurationLogBlock(const ZANByteSpan &span, std::list<ConfigurationLogEntry> &kept, u32 &keptCount);
    // The steps of getParamRev: the revision exchange, refused when its reply stops short of what it says it
    // carries; then the firmware and identity words the revision does not carry, false when a wait's bound cut
    // one of their reads.
    bool paramRevExchange(ZANPacket &reply);
    bool readRevisionDetails(ZANParamRev &decoded, u32 &firmwareVersion, u32 &word11);

    std::unique_ptr<ComHelper> connection;
    // The deadline of the open boundWaits scope, if any.
    std::optional<std::chrono::steady_clock::time_point> exchangeDeadline;
    // Failed exchanges that a wait's bound cut short (fewer tries than their own, or a passed time limit).
    u32 cutExchanges = 0;
    // The last exchange failed without any answer of the device's own (set by exchange()).
    bool unansweredExchange = false;
    // The open EarnedDeadline's.
    std::optional<Earned> earned;
    // Time a series earns for a pause of its own between exchanges.
    void earn(std::chrono::milliseconds time);
    // Filled and read by the sensor firmware update run through the controller.
    u32 slavesSensorMask = 0;
    // The user a SET_SECURE_PASSWORD in flight was selected for; empty otherwise. A re-login selects its own
    // user for its verify step, so it selects this one again before the engine repeats the change.
    std::string passwordChangeUser;
    // Boot status of the controller within one transfer.
    u8 rememberedBootStatus = 0;
    // Counter of the sensor upload's data chunks.
    u8 uploadBlockCounter = 0;
    // Configuration kept across a controller firmware update.
    RawSystemConfiguration stashedSystemConfiguration;
    std::array<std::array<char, kNonSafeStringBufferSize>, 7> stashedNonSafeStrings{};
    bool stashedSystemConfigurationFlag = false;
    bool stashedHttpOrBulkUsb = false;
};

// The manager of a controller reached over USB, HTTP or HTTPS (transport kinds 1 and 3 of the device string),
// registered with the maintenance service; not connected.
std::unique_ptr<IComManager> createComManager();

} // namespace Corvane
