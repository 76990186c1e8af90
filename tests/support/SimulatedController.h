// The state and command handling of a controller for tests: boot loader or application, parameter revision,
// parameters and sensor variables, revision words, serial numbers, sensors, status, a user table, the three
// login schemes by revision (challenge and SHA-256 digest below 28, secure password at 28 and 29, user
// selection and secure password with a session token from 30), session state and lock-out.
//
// It answers decoded safety packets, so the same controller serves the HTTP simulator (ControllerSimulator)
// and the CP2130 fake (through encodedResponder). Time (lock-out) runs on the process clock.
#pragma once

#include "SimConfigStore.h"
#include "SimSecureUpdate.h"
#include "ZANPacket.h"
#include "ZANPayloadStatus.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Corvane::Testing {

struct SimUser {
    std::string name;
    std::string password;
    u8 role = 3;  // 0 observer, 1 expert, 2 engineer, 3 admin, 4 service
    u8 state = 3; // 0 blank (no password yet), 1 inactive, 2 first-access, 3 operative, 4 suspended
    u32 timestamp = 0;
};

// What a log serves once its records are exhausted: the end record, or a stream that never ends.
enum class SimLogTail { EndRecord, EmptyBlocks, ZeroRecords };

struct SimSensor {
    bool present = false;
    u32 firmwareVersion = 0;
    u32 hardwareVersion = 0; // as the sensor reports it
    u32 serialNumber = 0;
    u32 extcap = 0;
    u32 hwid = 0;
    u8 family = 0;
    std::map<u8, u32> variables;      // sensor variables by number (54 hardware id, 56 internal firmware, ...)
    std::map<u32, u32> testRegisters; // variable 46 by the selector last written to variable 47
};

struct SimRcsDetection {
    u32 sequence = 0;
    u16 distance = 0;
    u8 azimuth = 0;
    u32 rawRcs = 0;
};

// A sensor as sensor discovery sees it: one of the six places of the bus, with its serial number (0 = empty
// place) and node id (0 = none). A sensor that refuses keeps its node id and NACKs SET_NODEID.
struct SimBusSensor {
    u32 serial = 0;
    u8 nodeId = 0;
    bool refusesNodeId = false;
};

// Boot loaders and firmware sessions (SimulatedControllerBootloader.cpp). The controller's application
// area starts at flash address 0x20000; an application runs after a restart only when every block up to the
// end of its image was programmed since the area was erased, and its firmware version word is then the
// image's first four bytes (big-endian); the same holds for the sensors behind the controller.
struct SimFirmware {
    static constexpr u32 kFlashBase = 0x20000;

    u32 rebootMs = 1500;            // silent while rebooting into the boot loader
    u32 restartMs = 4000;           // silent while restarting into the application
    u32 bootHoldMs = 3000;          // an armed boot loader that gets no erase starts the application again
    bool brokenBootLoader = false;  // answers from its boot loader after every restart
    int sectorEraseUnconfirmed = 0; // sector-erase confirmations that still report 161
    int programNacks = 0;           // programming requests refused
    int dropAfterBlocks = -1;       // the link goes silent after this many programmed blocks

    // Controller application area, indexed from kFlashBase; empty until the first erase.
    std::vector<u8> flash;
    std::vector<u32> erasedSectors; // in order
    std::set<u32> programmed;       // block addresses since the erase
    bool eraseSeen = false;
    u32 restarts = 0;

    // Sensors behind the controller: boot status by index 0 to 7, the shared flash image they receive.
    std::array<u8, 8> sensorBoot{16, 16, 16, 16, 16, 16, 16, 16};
    int sensorBootDelay = 0;    // variable 8 requests before the sensors enter their boot loaders
    int sensorRestartDelay = 0; // status reads after variable 12 before the sensors answer 16
    bool sensorsNeverReturn = false;
    u32 sensorMask = 0;
    u32 sensorAddress = 0;
    std::vector<u8> sensorFlash;
    std::set<u32> sensorProgrammed;
    std::vector<u32> sensorMasks; // the masks of variables 8 and 12, in order

    // JUP upload sessions, by node.
    u8 uploadNode = 0;
    bool uploadBoot = false;
    bool uploadOpen = false;
    u32 uploadLength = 0;
    std::vector<u8> uploadData;
    std::vector<u8> uploadCounters;
    std::vector<u16> uploadChunkSizes;
    std::map<u8, std::vector<u8>> uploadedImages; // closed with the matching checksum

    // Fieldbus module.
    u32 netxBlockUnit = 16;
    bool netxOpen = false;
    bool netxStarted = false;
    u32 netxLength = 0;
    std::vector<u8> netxStartPayload;
    std::vector<u8> netxData;
    std::vector<u8> netxCounters;
    std::vector<u16> netxBlockSizes;
    std::vector<u8> netxImage; // closed with the matching checksum
    std::vector<u32> netxChecksums;

    std::optional<std::chrono::steady_clock::time_point> silentUntil;
    std::optional<std::chrono::steady_clock::time_point> holdUntil;
};

// A login the controller was asked for: as whom, with which password, and what it answered.
struct SimLogin {
    enum class Result { Accepted, Refused, Locked, NotJudged };

    std::string user;
    std::string password; // as sent; empty for a digest
    // Below revision 28 the password travels as a SHA-256 digest over it and the challenge then pending (none: no
    // challenge was asked for first).
    std::vector<u8> digest;
    std::optional<u64> challenge;
    Result result = Result::NotJudged; // NotJudged: no user selected, or the user has no password yet
    bool replyLost = false;            // its answer left broken, or the connection was cut before it left
};

// What the controller does with the next request of one command instead of its normal answer.
struct SimDeviation {
    enum class Kind { Nack, Unauthorized, Silence, SequenceOffset, Ack, CorruptedReply, CutReply, Normal };

    Kind kind = Kind::Nack;
    u8 nackDetail = 0;
    int sequenceOffset = 0;
    std::vector<u8> payload; // Ack
    // How long the controller takes (on the process clock, so virtual time in tests) before it does the above.
    std::chrono::milliseconds delay{0};

    static SimDeviation nack(u8 detail);
    static SimDeviation unauthorized();
    static SimDeviation silence();
    // A late answer to an earlier request (sequence number off by `offset`); the command is not carried out.
    static SimDeviation wrongSequence(int offset = 1);
    // An acknowledgement carrying `payload` (nothing else of the command happens).
    static SimDeviation ack(std::vector<u8> payload);
    // The command is carried out, but its answer arrives with a broken CRC: a reply lost on the way back.
    static SimDeviation corruptedReply();
    // The command is carried out, and the link closes before its answer leaves: a reply lost with the connection
    // (over HTTP the connection is closed; over the other links nothing comes back).
    static SimDeviation cutReply();

    // The usual answer, `delay` late.
    static SimDeviation late(std::chrono::milliseconds delay);

    SimDeviation &after(std::chrono::milliseconds wait)
    {
        delay = wait;
        return *this;
    }
};

class SimulatedController {
public:
    struct State {
        u32 revision = 33;
        bool bootMode = false;
        u8 bootStatus = 0xA0;         // boot variable 1 while the boot loader runs
        u32 bootRevision = 0x2010005; // boot variables 0 and 6
        std::map<u8, u32> bootVariables;

        std::array<u32, 250> parameters{};
        std::set<u8> readOnlyParameters;     // SET_PARAMETER leaves them and echoes the value kept
        std::array<u32, 16> revisionWords{}; // GET_FW_HW_REV_C, and GET_FW_HW_REV_S of node 0
        u32 controllerSerial = 0;
        u32 customerCode = 0;
        u32 modelType = 1;
        u8 factoryState = 1;
        std::array<SimSensor, 6> sensors{};
        std::array<SimBusSensor, 6> bus{}; // by bus place; the constructor puts the two sensors at nodes 1, 2
        ZANStatusInfo status{};
        int paramRevZeroReplies = 0; // GET_PARAM_REV answers revision 0 this many times first
        int restartZeroReads = 2;    // reads of sensor variable 56 that answer 0 after a sensor restart

        std::vector<SimUser> users;
        std::size_t maxUsers = 8;
        bool requireLogin = true;
        // The next this many login verdicts (VERIFY_PASSWORD, VERIFY_SECURE_PASSWORD) are judged and counted as
        // usual, but their answer leaves with a broken CRC, or is lost with the connection cut after the
        // controller answered.
        int brokenLoginReplies = 0;
        int lostLoginReplies = 0;
        // After this many logins whose answer did not arrive, another client logs in before the session is asked:
        // the next session query answers a session open (its, so this client's commands stay refused).
        int otherSessionAfterLostLogins = 0;
        bool silent = false;      // answers nothing at all
        u32 lockoutThreshold = 3; // consecutive wrong passwords that lock the login
        u32 lockoutSeconds = 30;
        u64 nextChallenge = 0x0123456789ABCDEFull;
        u32 nextToken = 0x1A2B0001;
        u8 simplePasswordResult = 0; // the result byte of SET_PASSWORD after a change (older units answer 1)
        bool sessionActive = false;
        std::string sessionUser;
        u32 sessionToken = 0;
        std::optional<std::string> selectedUser;
        u32 sensorRestarts = 0;
        SimConfigStore config;

        // Logs: event and diagnostic records newest first (8 bytes each: time, source, code, parameter),
        // configuration-history records in the order they are read (64 bytes each), log parameters, and the
        // debug information of each sensor node (a multiple of 6 bytes; a node without an entry refuses).
        std::vector<std::array<u8, 8>> eventRecords;
        std::vector<std::array<u8, 8>> diagnosticRecords;
        SimLogTail eventTail = SimLogTail::EndRecord;
        SimLogTail diagnosticTail = SimLogTail::EndRecord;
        u32 eventLogTime = 0; // relative time the log start answers
        std::vector<std::array<u8, 64>> historyRecords;
        std::array<u32, 250> logParameters{};
        std::map<u8, std::vector<u8>> sensorDebugInfo;
        std::vector<u32> formattedLogs; // log ids of FORMAT_LOG, in order

        // Sensor services.
        std::vector<u8> ledBlinks;
        u32 fixAngleRequests = 0;
        std::array<u32, 5> ossd{}; // by output id, 0 to 4 as "output_control" accepts them
        u32 appliedFieldset = 0;
        std::vector<std::pair<u8, u32>> faultInjections;
        u32 alarmBits = 0;
        ZANMutingTime muting{};
        ZANValidationStatus validation{}; // targets and bitmap; the status block is that of `status`
        u64 validationReplies = 0;
        ZANAlarmInfo alarmInfo{};
        std::set<u8> rcsStarted;
        std::vector<SimRcsDetection> rcsDetections;
        std::array<u32, 19 * 12> canStatistics{};
        u32 clockSince2000 = 0;
        u64 lastSetTimestamp = 0;
        std::vector<u8> resetNextArguments;
        // Packaged firmware updates (SimulatedControllerUpdate.cpp).
        SimSecureUpdate secureUpdate;
        SimFirmware firmware;
        // External flash: the stored bytes (erased beyond them), the open region's mode (none while closed) and
        // the three byte addresses of every open, in order.
        std::vector<u8> extFlash;
        std::optional<bool> extFlashWriting;
        std::vector<std::array<u32, 3>> extFlashOpens;
        // Input channels 1 to 4 as bits 0 to 3 of status byte 4: each status read takes the next mask.
        std::deque<u8> inputScript;
    };

    // A controller of `revision` in application mode with an "admin" user (password "Admin-1234"), two sensors
    // and identity words of a real-looking unit.
    explicit SimulatedController(u32 revision = 33);

    void configure(const std::function<void(State &)> &change);
    State state() const;

    // The next request with `msgId` gets `deviation` instead of its normal answer (queued per command).
    void deviate(u8 msgId, SimDeviation deviation);
    // Ends the session as the controller does after its idle time.
    void expireSession();

    // Every request that reached the controller, decoded, in order.
    std::vector<ZANPacket> requests() const;
    // The requests of one command, in order.
    std::vector<ZANPacket> requests(u8 msgId) const;
    std::vector<u8> requestIds() const;
    void clearRequests();

    // Every login asked for, in order; and every password set, as (user, password), in order.
    std::vector<SimLogin> logins() const;
    std::vector<std::pair<std::string, std::string>> passwordsSet() const;
    // Every user a client made, deleted or gave a password, with the number of logins asked for before it: what
    // the controller held of that user's password before then holds no more.
    struct AccountChange {
        std::string user;
        std::size_t loginsBefore = 0;
    };
    std::vector<AccountChange> accountChanges() const;
    // How often wrong passwords locked the login (the lock's time runs on the process clock, so a virtual wait
    // may have ended it again).
    u32 lockOuts() const;
    // `change` runs once, right after the next login the controller accepts: another client acting between a
    // login and the requests that follow it.
    void afterNextAcceptedLogin(std::function<void(State &)> change);
    // The same after the `count`-th accepted login from now on (1: the next).
    void afterAcceptedLogin(u32 count, std::function<void(State &)> change);

    // Fills `reply` (prepared by the caller as an ACK with the request's flags, sequence and token). False
    // when the controller stays silent.
    bool answer(const ZANPacket &request, ZANPacket &reply);
    // The encoded answer to encoded request bytes; empty for silence or bytes that are no packet.
    std::vector<u8> answerEncoded(const std::vector<u8> &written);
    std::function<std::vector<u8>(const std::vector<u8> &)> encodedResponder();
    // True once after `answer` filled a reply that must leave with a broken CRC (SimDeviation::corruptedReply);
    // the link that encodes the reply asks.
    bool takeCorruptedReply();
    // True once after `answer` filled a reply that must not leave (SimDeviation::cutReply): the link closes instead.
    bool takeCutReply();

    // The firmware-update interface (SimulatedControllerUpdate.cpp). Over HTTP: one PUT on an update path, the
    // reply body with its status and content type; false for a path that is not one of them.
    struct UpdateHttpReply {
        int status = 200;
        std::string contentType = "application/json";
        std::string body;
    };
    bool answerUpdateHttp(const std::string &path, const std::string &contentRange, const std::string &fileName,
                          const std::vector<u8> &body, UpdateHttpReply &reply);
    // Over the USB bulk link: one encoded secure-update command in, the encoded answer out (empty: none).
    std::vector<u8> answerUpdateCommand(const std::vector<u8> &command);

private:
    bool handle(const ZANPacket &request, ZANPacket &reply);
    // handle, marking a login it records whose answer will not arrive.
    bool handleNotingLostLogin(const ZANPacket &request, ZANPacket &reply);
    bool authorised(const ZANPacket &request, ZANPacket &reply);
    void nack(const ZANPacket &request, ZANPacket &reply, u8 detail);
    SimUser *findUser(const std::string &name);
    bool locked(u32 *remainingSeconds);
    void countFailure();
    void openSession(const std::string &user);
    void recordLogin(SimLogin login);

    void getBoot(const ZANPacket &request, ZANPacket &reply);
    void paramRev(ZANPacket &reply);
    void challenge(const ZANPacket &request, ZANPacket &reply);
    void getParameter(const ZANPacket &request, ZANPacket &reply);
    void setParameter(const ZANPacket &request, ZANPacket &reply);
    void sensorValue(const ZANPacket &request, ZANPacket &reply, bool write);
    void revisionRange(const ZANPacket &request, ZANPacket &reply);
    void sensorRevision(const ZANPacket &request, ZANPacket &reply);
    void sensorInfoRev(const ZANPacket &request, ZANPacket &reply);
    void serialNumber(const ZANPacket &request, ZANPacket &reply, bool controller, bool write);
    void sessionState(const ZANPacket &request, ZANPacket &reply);
    void verifyPassword(const ZANPacket &request, ZANPacket &reply);
    void verifySecurePassword(const ZANPacket &request, ZANPacket &reply);
    void setPassword(const ZANPacket &request, ZANPacket &reply);
    void setSecurePassword(const ZANPacket &request, ZANPacket &reply);
    void userCommand(const ZANPacket &request, ZANPacket &reply);
    void userList(const ZANPacket &request, ZANPacket &reply);
    // Configuration store (SimulatedControllerConfiguration.cpp).
    void configurationCommand(const ZANPacket &request, ZANPacket &reply);
    void streamWriteBlock(const ZANPacket &request, ZANPacket &reply);
    void delayedResponse(const ZANPacket &request, ZANPacket &reply);
    void configurationCrcs(const ZANPacket &request, ZANPacket &reply);
    void restoreDefaults(bool dynamic, ZANPacket &reply);
    void sensorDefault(const ZANPacket &request, ZANPacket &reply);
    void streamBlock(const ZANPacket &request, ZANPacket &reply);
    void nonVolatileCommand(const ZANPacket &request, ZANPacket &reply);
    std::vector<u8> buildConfigurationStream() const;
    bool applyWrittenStream();
    void commitConfiguration(ZANPacket &reply);
    void refreshConfigurationChecks();
    // SimulatedControllerFields.cpp: the field tables of the older revisions, over the configuration store.
    void sensorFields(const ZANPacket &request, ZANPacket &reply, bool write);
    // SimulatedControllerDiscovery.cpp
    void discoverySerials(const ZANPacket &request, ZANPacket &reply);
    void nodeIdCommand(const ZANPacket &request, ZANPacket &reply, bool reset);
    // Logs (SimulatedControllerLogs.cpp).
    void logCommand(const ZANPacket &request, ZANPacket &reply);
    void sensorDebugCommand(const ZANPacket &request, ZANPacket &reply);
    // SimulatedControllerSensors.cpp
    void sensorService(const ZANPacket &request, ZANPacket &reply);
    void validationPicture(const ZANPacket &request, ZANPacket &reply);
    void alarmSnapshot(const ZANPacket &request, ZANPacket &reply);
    void rcsReader(const ZANPacket &request, ZANPacket &reply);
    void canStatistics(const ZANPacket &request, ZANPacket &reply);
    void clock(const ZANPacket &request, ZANPacket &reply);
    // SimulatedControllerUpdate.cpp: one update operation, by its command number on the bulk link; 0 ok, else
    // the error the controller answers.
    int updateOperation(u8 operation, u32 number, u32 offset, u32 last, u32 total, const std::string &fileName,
                        const u8 *data, u32 size, u32 *chunkSize);
    void installManifestVersion(const SimSecureUpdate &update);
    // SimulatedControllerBootloader.cpp
    bool firmwareSilent(); // a reboot or restart in progress; completes it once its time has passed
    void bootLoaderSet(const ZANPacket &request, ZANPacket &reply);
    void controllerBootVariable(const ZANPacket &request, ZANPacket &reply, u8 variable, u32 value);
    void sensorBootVariable(const ZANPacket &request, ZANPacket &reply, u8 variable, u32 value);
    bool bootLoaderGet(const ZANPacket &request, ZANPacket &reply);
    void sensorUpload(const ZANPacket &request, ZANPacket &reply);
    void netxUpdate(const ZANPacket &request, ZANPacket &reply);
    void restartApplication();
    // SimulatedControllerExtFlash.cpp
    void extFlashCommand(const ZANPacket &request, ZANPacket &reply);
    void advanceInputScript();

    mutable std::mutex _mutex;
    State _state;
    std::map<u8, std::deque<SimDeviation>> _deviations;
    std::vector<ZANPacket> _requests;
    std::optional<u64> _pendingChallenge;
    std::vector<SimLogin> _logins;
    std::vector<std::pair<std::string, std::string>> _passwordsSet;
    std::vector<AccountChange> _accountChanges;
    std::function<void(State &)> _afterNextAcceptedLogin;
    u32 _acceptedLoginsToGo = 0;
    u32 _lockOuts = 0;
    u32 _failedLogins = 0;
    std::chrono::steady_clock::time_point _lockedUntil{};
    bool _lockActive = false;
    bool _otherClientsSession = false; // the next session query answers another client's session
    std::size_t _listCursor = 0;
    bool _corruptReply = false;
    bool _cutReply = false;
    int _restartZeroReadsLeft = 0;
    std::map<u8, std::size_t> _debugCursor;
    u32 _extFlashBlock = 0; // the next block of the open region
};

// A PROFINET controller of the JX edition at revision 32: the edition whose fieldbus identity the tools force.
void makeJxEditionProfinet(SimulatedController::State &state);
// An FSoE controller of the JX edition at revision 32, and a CIP controller of the YQ edition at revision 34: the
// other editions whose identity the tools force.
void makeJxEditionFsoe(SimulatedController::State &state);
void makeYqEditionCip(SimulatedController::State &state);
// The same, still carrying the general fieldbus identity (the values before the edition's are written).
void makeJxEditionProfinetWithGeneralIdentity(SimulatedController::State &state);

} // namespace Corvane::Testing
