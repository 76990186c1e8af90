/*
 * Plays a controller in memory: a request packet goes in, and a reply packet or silence comes out.
 * answerEncoded decodes the bytes, answer records the request and applies a deviation queued for
 * its command, and handle checks the session and passes the request to one handler, which edits
 * the prepared ACK or turns it into a NACK. Requests, settings and read-outs share one state under
 * a single non-recursive mutex, so the handlers run with it held and must not call the methods
 * that lock it. A cut or corrupted reply is only flagged while answering; the transport takes the
 * flag afterwards. The revision number selects the login scheme, with steps at 28, 30 and 31.
 */
#include "SimulatedController.h"
#include "SimulatedPacket.h"

#include "Clock.h"
#include "ParserAndFormatters.h"
#include "ZANCommandCodes.h"
#include "ZANControllerVariables.h"
#include "ZANPayload.h"
#include "ZANSensorVariables.h"
#include "ZANUtils.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace Corvane::Testing {

using namespace SimPacket;

namespace {

// Result codes for the secure password and user commands. The older verifyPassword writes its own
// numbers: a locked controller answers 2 there but 6 here.
constexpr u8 kResultLoginOk = 0;
constexpr u8 kResultWrongPassword = 1;
constexpr u8 kResultNotOperative = 2;
constexpr u8 kResultNotCompliant = 3;
constexpr u8 kResultOk = 4;
constexpr u8 kResultLocked = 6;
constexpr u8 kResultMemoryFull = 11;
constexpr u8 kResultNotActive = 12;
constexpr u8 kResultIdentification = 13;
constexpr u8 kResultNotFound = 14;
constexpr u8 kResultExists = 15;

// A created user starts blank and cannot log in until setSecurePassword gives it a password and
// makes it operative.
constexpr u8 kStateBlank = 0;
constexpr u8 kStateFirstAccess = 2;
constexpr u8 kStateOperative = 3;
// Roles are compared by order: a role below this one is refused user management and other users'
// passwords.
constexpr u8 kRoleAdmin = 3;
// Checked when a password is set, not at login: three characters are refused as not compliant,
// four are accepted.
constexpr std::size_t kMinPasswordLength = 4;

// Reads a text sent as one length byte followed by its characters. The length is cut to what the
// packet really carries: a prefix of 10 in a payload of 5 bytes yields 4 characters, and an empty
// payload yields an empty string.
std::string lengthPrefixed(const ZANPacket &request)
{
    const u32 length = std::min<u32>(request.payload[0], carried(request) > 0 ? carried(request) - 1 : 0);
    return std::string(reinterpret_cast<const char *>(request.payload + 1), length);
}

// The name ends at its first zero byte or at nameLength, whichever comes first, so a padded name
// still compares equal to the stored one.
std::string nameOf(const ZANUserRecord &record)
{
    return std::string(reinterpret_cast<const char *>(record.name),
                       strnlen(reinterpret_cast<const char *>(record.name), record.nameLength));
}

// Builds the reply record for a known user. A name longer than 15 bytes is cut to 15, and the
// fields not set here stay zero, so a caller that needs aux or auxWord fills them in afterwards.
ZANUserRecord recordOf(const SimUser &user, u8 result)
{
    ZANUserRecord record{};
    record.result = result;
    const std::size_t length = std::min<std::size_t>(user.name.size(), 15);
    std::memcpy(record.name, user.name.data(), length);
    record.nameLength = static_cast<u8>(length);
    record.state = user.state;
    record.accessLevel = user.role;
    record.timestamp = user.timestamp;
    return record;
}

// For refusals and for replies that concern no stored user: the name stays empty and the other
// fields zero.
ZANUserRecord resultOnly(u8 result)
{
    ZANUserRecord record{};
    record.result = result;
    return record;
}

// Lists the commands that authorised checks for a session. A command left out goes straight to its
// handler, so a new command that needs a login must be added here as well as to handle.
bool needsSession(u8 msgId)
{
    switch (msgId) {
    case ZAN_CMD_SET_PARAMETER:
    case ZAN_CMD_FORMAT_LOG:
    case ZAN_CMD_SET_SENSOR_VALUE:
    case ZAN_CMD_SET_SERIAL_NUMBER_C:
    case ZAN_CMD_SET_SERIAL_NUMBER_S:
    case ZAN_CMD_SET_PASSWORD:
    case ZAN_CMD_SET_SECURE_PASSWORD:
    case ZAN_CMD_CREATE_USER:
    case ZAN_CMD_DELETE_USER:
    case ZAN_CMD_UPDATE_USER_ACCESS_LEVEL:
    case ZAN_CMD_FORMAT_USER:
    case ZAN_CMD_GET_USER_LIST:
    case ZAN_CMD_JUP_FWUPDATE_START:
    case ZAN_CMD_JUP_FWUPDATE_CLOSE_SESSION:
    case ZAN_CMD_SET_NODEID:
    case ZAN_CMD_RESET_NODEID: return true;
    default: return false;
    }
}

// The commands that need an admin from revision 30 on. Each must also be in needsSession, because
// authorised returns before the role check for a command that is not. Setting a password is left
// out since users may change their own; setSecurePassword applies that rule itself.
bool isUserManagement(u8 msgId)
{
    switch (msgId) {
    case ZAN_CMD_CREATE_USER:
    case ZAN_CMD_DELETE_USER:
    case ZAN_CMD_UPDATE_USER_ACCESS_LEVEL:
    case ZAN_CMD_FORMAT_USER:
    case ZAN_CMD_GET_USER_LIST: return true;
    default: return false;
    }
}

// Packs [first, last] of `table` into the reply; false, with nothing packed, for a range that the table or the
// reply cannot hold.
template <class Table>
bool packTableRange(const Table &table, u8 first, u8 last, ZANPacket &reply)
{
    // The order test comes first so that the subtraction cannot go below zero. The reply needs two
    // bytes for the bounds and four for each value: 0 to 15 takes 2 + 4 * 16 = 66 bytes.
    if (last < first || last >= table.size() || 2u + 4u * (last - first + 1u) > reply.capacity) {
        return false;
    }
    ZANVarRange range{};
    range.first = first;
    range.last = last;
    // The counter is wider than the u8 bounds; a u8 counter would wrap from 255 to 0 and never end
    // the loop when last is 255. Values are stored from index 0, so table[first] becomes
    // values[0].
    for (u32 i = first; i <= last; ++i) {
        range.values[i - first] = table[i];
    }
    ZANPayload_packVarRange(&reply, &range);
    return true;
}

} // namespace

// Refuses the command with this detail without carrying it out, so the state stays as it was.
SimDeviation SimDeviation::nack(u8 detail)
{
    SimDeviation d;
    d.kind = Kind::Nack;
    d.nackDetail = detail;
    return d;
}

// Answers with the unauthorised message and an empty payload; the command is not carried out and
// an open session stays open.
SimDeviation SimDeviation::unauthorized()
{
    SimDeviation d;
    d.kind = Kind::Unauthorized;
    return d;
}

// Gives no answer and does not carry out the command, though the request is still recorded. With
// cutReply the command does take effect.
SimDeviation SimDeviation::silence()
{
    SimDeviation d;
    d.kind = Kind::Silence;
    return d;
}

// Shifts the sequence number of an empty ACK. The sum is cut to one byte, so an offset of -1 on
// sequence 0 gives 255.
SimDeviation SimDeviation::wrongSequence(int offset)
{
    SimDeviation d;
    d.kind = Kind::SequenceOffset;
    d.sequenceOffset = offset;
    return d;
}

// Sends this payload as the ACK in place of the handler's answer. What does not fit the reply's
// capacity is cut off.
SimDeviation SimDeviation::ack(std::vector<u8> payload)
{
    SimDeviation d;
    d.kind = Kind::Ack;
    d.payload = std::move(payload);
    return d;
}

// Carries out the command and then damages the encoded reply, so the controller has changed while
// the client cannot read the answer.
SimDeviation SimDeviation::corruptedReply()
{
    SimDeviation d;
    d.kind = Kind::CorruptedReply;
    return d;
}

// Carries out the command and then drops the reply. A login answered this way opens its session
// and is marked as having lost its reply.
SimDeviation SimDeviation::cutReply()
{
    SimDeviation d;
    d.kind = Kind::CutReply;
    return d;
}

// Stays of the normal kind: after the delay the command is handled as usual, against the state as
// it is by then.
SimDeviation SimDeviation::late(std::chrono::milliseconds delay)
{
    SimDeviation d;
    d.kind = Kind::Normal;
    d.delay = delay;
    return d;
}

// Sets up a controller with one operative admin and two sensors at nodes 1 and 2. Several values
// are kept twice, such as the serial number as a field and as a parameter, because different
// commands read different copies; a change to one does not reach the other by itself.
SimulatedController::SimulatedController(u32 revision)
{
    State &s = _state;
    s.revision = revision;
    s.users.push_back({"admin", "Admin-1234", kRoleAdmin, kStateOperative, 700000000});
    s.controllerSerial = parseShortSerialNumber("ZC123");
    s.customerCode = parseShortSerialNumber("WW000");
    s.modelType = 1;
    s.revisionWords = {0x2010005,  0x2000010, 0x1020003, 1, 0x1020003, 0x50524F46, 0x3050000, 0x1000002,
                       0x18050015, 0,         0,         0, 0,         0,          0,         0};
    s.parameters[CORVANE_IDX_PARAM_NUM_SENSORS] = 2;
    s.parameters[11] = 290; // OSSD pulse width: short
    s.parameters[18] = 102; // access sensitivity: normal
    s.parameters[19] = 2;   // restart sensitivity: normal
    // These parameters copy fields of the state, so the fields have to be set before them.
    s.parameters[CORVANE_IDX_PARAM_CONTROLLER_ID] = s.controllerSerial;
    s.parameters[CORVANE_IDX_PARAM_CONTROLLER_PRODUCER] = s.customerCode;
    s.parameters[CORVANE_IDX_PARAM_SENSOR_MODEL] = 2;
    s.parameters[CORVANE_IDX_PARAM_CONTROLLER_SERIAL_BASE] = 0x22;
    s.parameters[CORVANE_IDX_PARAM_PASSWORD_SET] = s.factoryState;
    s.parameters[CORVANE_IDX_PARAM_CONFIG_STATE] = 0;

    SimSensor &first = s.sensors[0];
    first.present = true;
    first.firmwareVersion = 0x1020003;
    first.hardwareVersion = 0x20001;
    // The two shifted values give 0x201000. The same number goes into variable 54 below, because
    // sensorRevision reads the field while sensorValue reads the variables.
    first.hwid = (8u << 18) | (1u << 12);
    first.serialNumber = composeSerialNumber(12345, first.hwid, true);
    first.extcap = 0x81;
    first.family = 2;
    first.variables = {{54, first.hwid}, {56, 0x50102}, {55, 1000}, {72, 2000}, {74, 3000}};

    SimSensor &second = s.sensors[1];
    second.present = true;
    second.firmwareVersion = 0x1010007;
    second.hardwareVersion = 1;
    second.hwid = (4u << 18) | (1u << 12);
    second.serialNumber = parseShortSerialNumber("AB123");
    second.extcap = 0x4;
    second.family = 2;
    second.variables = {{54, second.hwid}, {56, 0x50101}};

    // Copies the serial numbers, so it has to come after both sensors are set up. A serial number
    // written later through serialNumber changes the sensor but not this entry.
    s.bus[0] = {first.serialNumber, 1, false};
    s.bus[1] = {second.serialNumber, 2, false};

    s.status.statusBlock[0] = 0xB0; // no manual restart pending, no stop signal, running
    s.status.statusBlock[1] = 0x03;
    s.status.statusBlock[6] = 2;
    s.status.statusBlock[19] = 1;
    s.status.word = 25500;
}

// Runs the change with the mutex held, so no request sees it half done. The function must work on
// the State it is given; calling a locking method of the controller from inside it would lock the
// same mutex twice.
void SimulatedController::configure(const std::function<void(State &)> &change)
{
    std::lock_guard<std::mutex> lock(_mutex);
    change(_state);
}

// Returns a copy made under the lock, so a test can inspect it while requests go on; changing the
// copy has no effect on the controller.
SimulatedController::State SimulatedController::state() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _state;
}

// Deviations queue up per command and each answered request uses up the oldest. After two NACKs
// queued for one command, its first two requests are refused and the third is handled normally.
void SimulatedController::deviate(u8 msgId, SimDeviation deviation)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _deviations[msgId].push_back(std::move(deviation));
}

// Drops the session as if it had run out, without touching the failure count or the selected user.
// From revision 30 on, the next command that needs a session is told that it expired.
void SimulatedController::expireSession()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _state.sessionActive = false;
    _state.sessionToken = 0;
}

// Holds the decoded requests in order of arrival, including those that got no answer. Bytes that
// answerEncoded could not decode are not among them.
std::vector<ZANPacket> SimulatedController::requests() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
}

std::vector<ZANPacket> SimulatedController::requests(u8 msgId) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<ZANPacket> out;
    std::copy_if(_requests.begin(), _requests.end(), std::back_inserter(out),
                 [msgId](const ZANPacket &p) { return p.msgId == msgId; });
    return out;
}

std::vector<u8> SimulatedController::requestIds() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<u8> ids;
    for (const ZANPacket &packet : _requests) {
        ids.push_back(packet.msgId);
    }
    return ids;
}

// Forgets the requests only; the recorded logins, set passwords and account changes stay.
void SimulatedController::clearRequests()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _requests.clear();
}

// Takes one encoded request and returns the encoded reply. An empty result means no reply: the
// bytes did not decode, the controller kept silent, the reply was cut, or it could not be encoded.
std::vector<u8> SimulatedController::answerEncoded(const std::vector<u8> &written)
{
    ZANPacket request{};
    if (written.size() > 0xFFFF ||
        ZANPacket_decode(written.data(), static_cast<u16>(written.size()), &request) != ZAN_PACKET_OK) {
        return {};
    }
    ZANPacket reply{};
    // The reply starts as an empty ACK that echoes the request's flags, sequence number and token.
    // Handlers fill in the payload and change the message id only when they refuse.
    ZANPacket_initHeader(&reply, ZAN_CMD_ACK, request.flags, request.seq, request.token);
    reply.length = 0;
    // The cut is looked up after answer has returned, so the command has already taken effect when
    // its reply is dropped.
    if (!answer(request, reply) || takeCutReply()) {
        return {};
    }
    std::vector<u8> out(ZAN_PACKET_MAX_ENCODED);
    u16 length = 0;
    if (ZANPacket_encode(&reply, out.data(), static_cast<u16>(out.size()), &length) != ZAN_PACKET_OK) {
        return {};
    }
    out.resize(length);
    if (takeCorruptedReply()) {
        // The last byte of the first CRC, as the HTTP simulator breaks it.
        const bool variable = (reply.flags & ZAN_PACKET_FLAG_VARIABLE_LENGTH) != 0;
        const bool token = (reply.flags & ZAN_PACKET_FLAG_TOKEN) != 0;
        const std::size_t header = variable && token ? 7 : 3;
        // A variable-length packet counts its real payload and two more bytes, a fixed one its
        // whole capacity. With a token and a payload of 10 the index below is 7 + 12 + 4 = 23.
        const std::size_t data = variable ? static_cast<std::size_t>(reply.length) + 2 : reply.capacity;
        // One flipped bit is enough to break the check while the length stays right. The minimum
        // keeps the index inside the packet.
        out[std::min(header + data + 4, out.size() - 1)] ^= 0x01;
    }
    return out;
}

// Lists the password checks in order, accepted or not, including those refused because the
// controller was locked.
std::vector<SimLogin> SimulatedController::logins() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _logins;
}

// Pairs of user name and new password, in order. Passwords that were refused are not included.
std::vector<std::pair<std::string, std::string>> SimulatedController::passwordsSet() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _passwordsSet;
}

// Each entry carries the number of logins recorded before it, which places it among them: a count
// of 2 means the change came after the second login attempt and before the third. Role updates and
// the formatting of users add no entry.
std::vector<SimulatedController::AccountChange> SimulatedController::accountChanges() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _accountChanges;
}

// Counts how often a lock began, not how many logins were refused while it lasted.
u32 SimulatedController::lockOuts() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _lockOuts;
}

void SimulatedController::afterNextAcceptedLogin(std::function<void(State &)> change)
{
    afterAcceptedLogin(1, std::move(change));
}

// Runs the change once, right after the accepted login with this number: with a count of 2 the
// first passes unnoticed and the second triggers it. The count must be at least 1, as it is
// lowered before it is compared with 0. A later call replaces a change still waiting.
void SimulatedController::afterAcceptedLogin(u32 count, std::function<void(State &)> change)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _afterNextAcceptedLogin = std::move(change);
    _acceptedLoginsToGo = count;
}

// Expects the mutex to be held. The login handlers fill in the reply before they call this, so the
// waiting change can end the new session, for example, without altering the answer already
// prepared.
void SimulatedController::recordLogin(SimLogin login)
{
    const bool accepted = login.result == SimLogin::Result::Accepted;
    _logins.push_back(std::move(login));
    if (accepted && _afterNextAcceptedLogin && --_acceptedLoginsToGo == 0) {
        // Clears the stored function before running it, so that it runs once.
        std::exchange(_afterNextAcceptedLogin, nullptr)(_state);
    }
}

// Reads and clears the flag in one step, so it affects one reply. A transport that calls answer
// directly has to ask for it after each answer; a flag not taken would hit a later reply.
bool SimulatedController::takeCutReply()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return std::exchange(_cutReply, false);
}

bool SimulatedController::takeCorruptedReply()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return std::exchange(_corruptReply, false);
}

// The returned function keeps a plain pointer to this controller, which must outlive it.
std::function<std::vector<u8>(const std::vector<u8> &)> SimulatedController::encodedResponder()
{
    return [this](const std::vector<u8> &written) { return answerEncoded(written); };
}

// Returns false when the client is to hear nothing. Otherwise the reply, which the caller has
// prepared as an ACK, is ready to send.
bool SimulatedController::answer(const ZANPacket &request, ZANPacket &reply)
{
    // A unique_lock rather than a lock_guard, because a delayed answer lets go of the mutex while
    // it waits.
    std::unique_lock<std::mutex> lock(_mutex);
    _requests.push_back(request);
    // Checked before the deviations, so a silent controller uses none up and they are still queued
    // when it speaks again.
    if (_state.silent || firmwareSilent()) {
        return false;
    }
    auto found = _deviations.find(request.msgId);
    if (found != _deviations.end() && !found->second.empty()) {
        // Copied, not referenced: the entry is removed on the next line, and the queue may change
        // while the lock is released.
        const SimDeviation deviation = found->second.front();
        found->second.pop_front();
        if (deviation.delay.count() > 0) {
            // The mutex is free during the delay, so other requests can be answered and tests can
            // change the state. The command then acts on whatever state it finds on return.
            lock.unlock();
            processClock().sleepFor(deviation.delay);
            lock.lock();
        }
        switch (deviation.kind) {
        case SimDeviation::Kind::Normal: break;
        case SimDeviation::Kind::Nack: nack(request, reply, deviation.nackDetail); return true;
        case SimDeviation::Kind::Unauthorized:
            reply.msgId = ZAN_CMD_UNAUTHORIZED;
            reply.length = 0;
            return true;
        case SimDeviation::Kind::Silence: return false;
        case SimDeviation::Kind::Ack: {
            const std::size_t n = std::min<std::size_t>(deviation.payload.size(), reply.capacity);
            std::copy_n(deviation.payload.begin(), n, reply.payload);
            reply.length = static_cast<u16>(n);
            return true;
        }
        case SimDeviation::Kind::SequenceOffset:
            // A late answer to an earlier request: the command itself is not carried out.
            reply.seq = static_cast<u8>(reply.seq + deviation.sequenceOffset);
            reply.length = 0;
            return true;
        // The flag is set before the command is handled, because handleNotingLostLogin looks at it
        // to mark the login.
        case SimDeviation::Kind::CorruptedReply: _corruptReply = true; return handleNotingLostLogin(request, reply);
        case SimDeviation::Kind::CutReply: _cutReply = true; return handleNotingLostLogin(request, reply);
        }
    }
    // Reached when no deviation has settled the answer. Broken replies are used up before lost
    // ones: with one of each, the first login gets a corrupted reply and the second none.
    if (request.msgId == ZAN_CMD_VERIFY_PASSWORD || request.msgId == ZAN_CMD_VERIFY_SECURE_PASSWORD) {
        if (_state.brokenLoginReplies > 0) {
            --_state.brokenLoginReplies;
            _corruptReply = true;
        } else if (_state.lostLoginReplies > 0) {
            --_state.lostLoginReplies;
            _cutReply = true;
        }
    }
    return handleNotingLostLogin(request, reply);
}

// Handles the request and compares the number of recorded logins before and after. A login that
// was added while its reply is to be lost is marked so, which lets a test tell an attempt the
// controller saw from one whose result the client knows.
bool SimulatedController::handleNotingLostLogin(const ZANPacket &request, ZANPacket &reply)
{
    const std::size_t logins = _logins.size();
    const bool answered = handle(request, reply);
    if (_logins.size() > logins && (_corruptReply || _cutReply || !answered)) {
        _logins.back().replyLost = true;
        if (_state.otherSessionAfterLostLogins > 0) {
            --_state.otherSessionAfterLostLogins;
            // Makes the next session query report an active session, even if this login was
            // refused; sessionState clears the flag when it reads it.
            _otherClientsSession = true;
        }
    }
    return answered;
}

// Turns the prepared ACK into a refusal of this request. The length is reset first because a
// handler may already have set one, as verifyPassword does.
void SimulatedController::nack(const ZANPacket &request, ZANPacket &reply, u8 detail)
{
    reply.msgId = ZAN_CMD_NACK;
    reply.length = 0;
    ZANPayload_packNack(&reply, &request, 0, 0, detail);
}

// The name must match exactly. The pointer leads into the list of users, so it is no longer valid
// once a user is added or removed.
SimUser *SimulatedController::findUser(const std::string &name)
{
    for (SimUser &user : _state.users) {
        if (user.name == name) {
            return &user;
        }
    }
    return nullptr;
}

// Tells whether logins are refused now. An expired lock is ended here, on the first check after
// its time, and the failure count starts again at 0. The seconds are written only when the result
// is true.
bool SimulatedController::locked(u32 *remainingSeconds)
{
    if (!_lockActive) {
        return false;
    }
    const auto now = processClock().now();
    if (now >= _lockedUntil) {
        _lockActive = false;
        _failedLogins = 0;
        return false;
    }
    // Rounded up to whole seconds, so 1200 ms left is reported as 2 and a last fraction counted in
    // milliseconds is not shown as 0.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(_lockedUntil - now).count();
    *remainingSeconds = static_cast<u32>((left + 999) / 1000);
    return true;
}

// A wrong password also ends the session that was open. With a threshold of 3 the third failure
// without a successful login between them starts the lock. The callers check locked first, so
// attempts made during a lock neither count nor extend it.
void SimulatedController::countFailure()
{
    _state.sessionActive = false;
    if (++_failedLogins >= _state.lockoutThreshold) {
        _lockOuts += _lockActive ? 0 : 1;
        _lockActive = true;
        _lockedUntil = processClock().now() + std::chrono::seconds(_state.lockoutSeconds);
    }
}

// There is one session at a time: a new login takes the place of the old one and clears the
// failures. From revision 30 on it also gets a fresh token, so requests with the previous token
// stop matching.
void SimulatedController::openSession(const std::string &user)
{
    _failedLogins = 0;
    _state.sessionActive = true;
    _state.sessionUser = user;
    if (_state.revision >= 30) {
        _state.sessionToken = _state.nextToken++;
    }
}

// A command that needs a session and finds none is refused the way the controller's generation does: with the
// token scheme as an expired session, before it as unauthorised.
bool SimulatedController::authorised(const ZANPacket &request, ZANPacket &reply)
{
    // With requireLogin off, every command passes here; setSecurePassword still checks the caller
    // when a known user has a session.
    if (!_state.requireLogin || !needsSession(request.msgId)) {
        return true;
    }
    if (_state.revision >= 30) {
        // For a packet of fixed length only the low byte of the token is compared: session token
        // 0x0102 is matched by 0x02.
        const bool tokenMatches = variableLength(request) ? request.token == _state.sessionToken
                                                          : (request.token & 0xFF) == (_state.sessionToken & 0xFF);
        if (!_state.sessionActive || !tokenMatches) {
            nack(request, reply, ZAN_NACK_SESSION_EXPIRED);
            return false;
        }
        // Looked up by name for each request, so a new role applies at once. If the session's user
        // has been deleted, user management is refused while other commands still pass.
        const SimUser *user = findUser(_state.sessionUser);
        if (isUserManagement(request.msgId) && (user == nullptr || user->role < kRoleAdmin)) {
            nack(request, reply, ZAN_NACK_NOT_AUTHORIZED);
            return false;
        }
        return true;
    }
    // Before revision 30 there is no token to compare, so a session opened by one client serves
    // all of them.
    if (!_state.sessionActive) {
        nack(request, reply, ZAN_NACK_UNAUTHORIZED);
        return false;
    }
    return true;
}

// Fills in the reply for one request and returns true in every case, as a refusal is a reply too.
// Silence is decided in answer.
bool SimulatedController::handle(const ZANPacket &request, ZANPacket &reply)
{
    // Comes before the session check, so in boot mode other commands are refused as not
    // implemented and not as unauthorised.
    if (_state.bootMode && request.msgId != ZAN_CMD_GET_BOOT && request.msgId != ZAN_CMD_SET_BOOTLOADER) {
        nack(request, reply, ZAN_NACK_NOT_IMPLEMENTED);
        return true;
    }
    // The NACK has already been written by authorised, so there is only the reply to send.
    if (!authorised(request, reply)) {
        return true;
    }
    switch (request.msgId) {
    case ZAN_CMD_GET_BOOT:
        // bootLoaderGet has the first say; getBoot answers when it returns false.
        if (!bootLoaderGet(request, reply)) {
            getBoot(request, reply);
        }
        break;
    case ZAN_CMD_SET_BOOTLOADER: bootLoaderSet(request, reply); break;
    case ZAN_CMD_GET_PARAM_REV: paramRev(reply); break;
    case ZAN_CMD_GET_PARAMETER: getParameter(request, reply); break;
    case ZAN_CMD_SET_PARAMETER: setParameter(request, reply); break;
    case ZAN_CMD_GET_SENSOR_VALUE: sensorValue(request, reply, false); break;
    case ZAN_CMD_SET_SENSOR_VALUE: sensorValue(request, reply, true); break;
    case ZAN_CMD_GET_FW_HW_REV_C: revisionRange(request, reply); break;
    case ZAN_CMD_GET_FW_HW_REV_S: sensorRevision(request, reply); break;
    case ZAN_CMD_GET_INFO_REV_S: sensorInfoRev(request, reply); break;
    case ZAN_CMD_GET_SERIAL_NUMBER_C: serialNumber(request, reply, true, false); break;
    case ZAN_CMD_GET_SERIAL_NUMBER_S: serialNumber(request, reply, false, false); break;
    case ZAN_CMD_SET_SERIAL_NUMBER_C: serialNumber(request, reply, true, true); break;
    case ZAN_CMD_SET_SERIAL_NUMBER_S: serialNumber(request, reply, false, true); break;
    case ZAN_CMD_GET_STATUS:
        // Runs before the status is packed, so that what it changes in the status goes out with
        // this reply.
        advanceInputScript();
        ZANPayload_packStatus(&reply, &_state.status);
        break;
    case ZAN_CMD_GET_SESSION_STATE: sessionState(request, reply); break;
    case ZAN_CMD_GET_RANDOM_NUM: challenge(request, reply); break;
    case ZAN_CMD_VERIFY_PASSWORD: verifyPassword(request, reply); break;
    case ZAN_CMD_VERIFY_SECURE_PASSWORD: verifySecurePassword(request, reply); break;
    case ZAN_CMD_SET_PASSWORD: setPassword(request, reply); break;
    case ZAN_CMD_SET_SECURE_PASSWORD: setSecurePassword(request, reply); break;
    case ZAN_CMD_SELECT_USER:
    case ZAN_CMD_CREATE_USER:
    case ZAN_CMD_DELETE_USER:
    case ZAN_CMD_UPDATE_USER_ACCESS_LEVEL:
    case ZAN_CMD_FORMAT_USER: userCommand(request, reply); break;
    case ZAN_CMD_GET_USER_LIST: userList(request, reply); break;
    case ZAN_CMD_GET_STREAMED_CONFIG:
    case ZAN_CMD_SET_STREAMED_CONFIG:
    case ZAN_CMD_COMMIT:
    case ZAN_CMD_GET_DELAYED_RESPONSE:
    case ZAN_CMD_GET_CONFIGURATION_CRC:
    case ZAN_CMD_GET_CONFIGURATION_HASH:
    case ZAN_CMD_SET_CONFIG_SESSION:
    case ZAN_CMD_SET_DEFAULT_PARAM:
    case ZAN_CMD_SET_DEFAULT_PARAM_DYNAMIC:
    case ZAN_CMD_SET_SENSOR_DEFAULT: configurationCommand(request, reply); break;
    case ZAN_CMD_FEE_OPEN:
    case ZAN_CMD_FEE_READ:
    case ZAN_CMD_FEE_WRITE:
    case ZAN_CMD_FEE_CLOSE:
    case ZAN_CMD_GET_NSAFE_STRING:
    case ZAN_CMD_SET_NSAFE_STRING:
    case ZAN_CMD_DO_CIP_SAFETY_ACTION: nonVolatileCommand(request, reply); break;
    case ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER: discoverySerials(request, reply); break;
    case ZAN_CMD_SET_NODEID:
    case ZAN_CMD_RESET_NODEID: nodeIdCommand(request, reply, request.msgId == ZAN_CMD_RESET_NODEID); break;
    case ZAN_CMD_GET_EVENT_LOG_START:
    case ZAN_CMD_GET_NEXT_EVENT_LOG:
    case ZAN_CMD_GET_DIAGNOSTIC_LOG_START:
    case ZAN_CMD_GET_NEXT_EVENT_DIAGNISTIC_LOG:
    case ZAN_CMD_FORMAT_LOG:
    case ZAN_CMD_GET_LOG_PARAMETERS:
    case ZAN_CMD_GET_EVENT_CONFIGURATION_LOG_START:
    case ZAN_CMD_GET_NEXT_EVENT_CONFIGURATION_LOG: logCommand(request, reply); break;
    case ZAN_CMD_JUP_INTERNAL_INFO_START:
    case ZAN_CMD_JUP_INTERNAL_INFO_GET: sensorDebugCommand(request, reply); break;
    case ZAN_CMD_BLINK_LED:
    case ZAN_CMD_FIX_ANGLE:
    case ZAN_CMD_SET_OSSD:
    case ZAN_CMD_APPLY_FIELDSET_ID:
    case ZAN_CMD_SET_FAULT_INJECTION:
    case ZAN_CMD_GET_SENSOR_ALARM_STATUS:
    case ZAN_CMD_GET_MUTING_TIME:
    case ZAN_CMD_HEATMAP_READER_GET:
    case ZAN_CMD_RESET_NEXT: sensorService(request, reply); break;
    case ZAN_CMD_GET_SENSOR_FIELD_V0:
    case ZAN_CMD_SET_SENSOR_FIELD_V0: sensorFields(request, reply, request.msgId == ZAN_CMD_SET_SENSOR_FIELD_V0); break;
    case ZAN_CMD_GET_VALIDATION_STATUS: validationPicture(request, reply); break;
    case ZAN_CMD_ALARM_INFO: alarmSnapshot(request, reply); break;
    case ZAN_CMD_RCS_READER_START:
    case ZAN_CMD_RCS_READER_GET: rcsReader(request, reply); break;
    case ZAN_CMD_RESET_CAN_STATISTICS:
    case ZAN_CMD_GET_CAN_STATISTICS: canStatistics(request, reply); break;
    case ZAN_CMD_GET_TIMESTAMP:
    case ZAN_CMD_SET_TIMESTAMP: clock(request, reply); break;
    case ZAN_CMD_EXT_FLASH_OPEN:
    case ZAN_CMD_EXT_FLASH_WRITE:
    case ZAN_CMD_EXT_FLASH_READ:
    case ZAN_CMD_EXT_FLASH_CLOSE: extFlashCommand(request, reply); break;
    case ZAN_CMD_JUP_FWUPDATE_START:
    case ZAN_CMD_JUP_FWUPDATE_OPEN_SESSION:
    case ZAN_CMD_JUP_FWUPDATE_DATA: sensorUpload(request, reply); break;
    case ZAN_CMD_JUP_FWUPDATE_CLOSE_SESSION:
        // Counted for each close request that passes the session check, whatever sensorUpload then
        // answers. The counter set next makes sensorValue read the internal firmware as 0 for that
        // many reads.
        ++_state.sensorRestarts;
        _restartZeroReadsLeft = _state.restartZeroReads;
        sensorUpload(request, reply);
        break;
    case ZAN_CMD_NETX_FWUPDATE_OPEN_SESSION:
    case ZAN_CMD_NETX_FWUPDATE_START_SESSION:
    case ZAN_CMD_NETX_FWUPDATE_DATA:
    case ZAN_CMD_NETX_FWUPDATE_CLOSE_SESSION: netxUpdate(request, reply); break;
    default: nack(request, reply, ZAN_NACK_NOT_IMPLEMENTED); break;
    }
    return true;
}

// The revision record; all zeros for as many reads as a test asked for (a controller still starting).
void SimulatedController::paramRev(ZANPacket &reply)
{
    ZANParamRev rev{};
    if (_state.paramRevZeroReplies > 0) {
        --_state.paramRevZeroReplies;
    } else {
        // Taken from the state's own fields, not from the copies among the parameters. A test that
        // changes one of these and also reads it as a parameter has to set both.
        rev.paramRev = _state.revision;
        rev.setFactoryState = _state.factoryState;
        rev.customerCode = _state.customerCode;
        rev.serialNumber = _state.controllerSerial;
        rev.controllerModelType = _state.modelType;
    }
    ZANPayload_packParamRev(&reply, &rev);
}

// The password challenge of the revisions before 28: a number from a fixed sequence, kept for the answer.
void SimulatedController::challenge(const ZANPacket &request, ZANPacket &reply)
{
    if (_state.revision >= 28) {
        nack(request, reply, ZAN_NACK_NOT_IMPLEMENTED);
        return;
    }
    // The number is kept until verifyPassword uses it; asking again replaces it, and a digest made
    // with the earlier number then no longer matches.
    _pendingChallenge = _state.nextChallenge;
    // Each number follows from the one before in unsigned arithmetic that wraps at 64 bits, so a
    // given start yields the same challenges in every run.
    _state.nextChallenge = _state.nextChallenge * 6364136223846793005ull + 1442695040888963407ull;
    ZANPayload_packU64(&reply, *_pendingChallenge);
}

// Answers with the variable number and then its value: four bytes, big-endian, for variables 0 and
// 6, and a single byte for the rest.
void SimulatedController::getBoot(const ZANPacket &request, ZANPacket &reply)
{
    const u8 variable = request.payload[0];
    reply.payload[0] = variable;
    if (variable == 0 || variable == 6) {
        ZANUtils_writeU32BE(_state.bootRevision, reply.payload + 1);
        reply.length = 5;
        return;
    }
    if (variable == 1) {
        // Outside boot mode the stored boot status is not used: the application is reported as
        // running.
        reply.payload[1] =
            _state.bootMode ? _state.bootStatus : static_cast<u8>(CORVANE_BOOT_STATUS_APPLICATION_RUNNING);
    } else {
        const auto found = _state.bootVariables.find(variable);
        // Only the low byte of a stored value is sent, and a variable that is not stored reads as
        // 0.
        reply.payload[1] = found != _state.bootVariables.end() ? static_cast<u8>(found->second) : 0;
    }
    reply.length = 2;
}

// Answers one parameter or a range. The two forms differ at the edges: a single variable outside
// the table reads as 0, while a range that does not fit is refused.
void SimulatedController::getParameter(const ZANPacket &request, ZANPacket &reply)
{
    const u8 first = request.payload[0];
    const u8 last = request.payload[1];
    // The single form: [variable][value], told apart from a range by its length or, in a fixed packet, by a
    // "last" below the first.
    const bool single = variableLength(request) ? carried(request) == 5 : last < first;
    if (single) {
        const u32 value = first < _state.parameters.size() ? _state.parameters[first] : 0;
        answerVarValue(reply, first, value);
        return;
    }
    if (!packTableRange(_state.parameters, first, last, reply)) {
        nack(request, reply, ZAN_NACK_INVALID_INPUT);
    }
}

// Writes a range and answers with what is stored afterwards. The whole request is checked before
// the first write, so a refused one changes nothing.
void SimulatedController::setParameter(const ZANPacket &request, ZANPacket &reply)
{
    ZANVarRange range{};
    ZANPayload_unpackVarRange(&request, &range);
    // The packet must really carry the values it announces: variables 10 to 12 need 2 + 4 * 3 = 14
    // bytes. Without this test, values that were not sent would be stored.
    if (range.last < range.first || range.last >= _state.parameters.size() ||
        carried(request) < 2u + 4u * (range.last - range.first + 1u)) {
        nack(request, reply, ZAN_NACK_INVALID_INPUT);
        return;
    }
    for (u32 i = range.first; i <= range.last; ++i) {
        // A read-only parameter is skipped without an error. The client finds out from the reply,
        // which shows the old value.
        if (_state.readOnlyParameters.count(static_cast<u8>(i)) == 0) {
            _state.parameters[i] = range.values[i - range.first];
        }
        range.values[i - range.first] = _state.parameters[i];
    }
    ZANPayload_packVarRange(&reply, &range);
}

void SimulatedController::sensorValue(const ZANPacket &request, ZANPacket &reply, bool write)
{
    ZANNodeVarValue value{};
    ZANPayload_unpackNodeVarValue(&request, &value);
    // Nodes count from 1 and the table from 0, so node 0 has to be refused before 1 is subtracted.
    // A sensor that is not present is refused as well.
    if (value.node < 1 || value.node > _state.sensors.size() || !_state.sensors[value.node - 1].present) {
        nack(request, reply, ZAN_NACK_COMMAND_FAILED);
        return;
    }
    SimSensor &sensor = _state.sensors[value.node - 1];
    if (write) {
        sensor.variables[value.variable] = value.value;
        // The hardware id is kept both as a variable and as a field, and sensorRevision reads the
        // field, so a write has to update both.
        if (value.variable == CORVANE_IDX_SENSOR_VAR_HARDWARE_ID) {
            sensor.hwid = value.value;
        }
    } else if (value.variable == CORVANE_IDX_SENSOR_VAR_INTERNAL_FIRMWARE && _restartZeroReadsLeft > 0) {
        // The counter is shared by all sensors: with 2 left, one read from each of two sensors
        // uses it up.
        --_restartZeroReadsLeft;
        value.value = 0;
    } else if (value.variable == CORVANE_IDX_SENSOR_VAR_TEST_RESULT &&
               sensor.testRegisters.count(sensor.variables[CORVANE_IDX_SENSOR_VAR_TEST_SELECTOR]) != 0) {
        // The test result depends on the selector variable written before: it picks the register
        // to read. A selector that was never written counts as 0. Without a matching register, the
        // result is read like an ordinary variable below.
        value.value = sensor.testRegisters[sensor.variables[CORVANE_IDX_SENSOR_VAR_TEST_SELECTOR]];
    } else {
        // Looked up with find, so reading an unknown variable gives 0 without adding it to the
        // sensor.
        const auto found = sensor.variables.find(value.variable);
        value.value = found != sensor.variables.end() ? found->second : 0;
    }
    ZANPayload_packNodeVarValue(&reply, &value);
}

void SimulatedController::revisionRange(const ZANPacket &request, ZANPacket &reply)
{
    if (!packTableRange(_state.revisionWords, request.payload[0], request.payload[1], reply)) {
        nack(request, reply, ZAN_NACK_INVALID_INPUT);
    }
}

// Node 0 stands for the controller and the variable then picks a revision word. For a sensor that
// is not present the answer is 0 and not a refusal, unlike in sensorValue; a node beyond the table
// is refused.
void SimulatedController::sensorRevision(const ZANPacket &request, ZANPacket &reply)
{
    ZANNodeVarValue value{};
    ZANPayload_unpackNodeVarValue(&request, &value);
    if (value.node == 0) {
        value.value = value.variable < _state.revisionWords.size() ? _state.revisionWords[value.variable] : 0;
    } else if (value.node <= _state.sensors.size()) {
        const SimSensor &sensor = _state.sensors[value.node - 1];
        switch (value.variable) {
        case 1: value.value = sensor.present ? sensor.firmwareVersion : 0; break;
        case 2: value.value = sensor.present ? sensor.hardwareVersion : 0; break;
        case 4: value.value = sensor.present ? sensor.hwid : 0; break;
        case 5: value.value = sensor.present ? sensor.extcap : 0; break;
        default: value.value = 0; break;
        }
    } else {
        nack(request, reply, ZAN_NACK_INVALID_INPUT);
        return;
    }
    ZANPayload_packNodeVarValue(&reply, &value);
}

void SimulatedController::sensorInfoRev(const ZANPacket &request, ZANPacket &reply)
{
    const u8 first = request.payload[0];
    const u8 last = request.payload[1];
    if (first < 1 || last < first || last > _state.sensors.size() ||
        2u + ZAN_PAYLOAD_INFO_REV_RECORD * (last - first + 1u) - 2u > reply.capacity) {
        nack(request, reply, ZAN_NACK_INVALID_INPUT);
        return;
    }
    ZANSensorInfoRev info{};
    info.first = first;
    info.last = last;
    for (u32 node = first; node <= last; ++node) {
        const SimSensor &sensor = _state.sensors[node - 1];
        // A missing sensor keeps its zeroed record, so the records of the others stay in their
        // places.
        if (!sensor.present) {
            continue;
        }
        // Records are placed by node number and not counted from first, unlike the values of a
        // ZANVarRange: a request for nodes 2 to 3 fills entries 1 and 2.
        ZANSensorRevision &record = info.sensors[node - 1];
        record.hwVersion = sensor.hardwareVersion;
        record.fwVersion = sensor.firmwareVersion;
        record.serialNumber = sensor.serialNumber;
        record.extcap = sensor.extcap;
        record.hwid = sensor.hwid;
        record.fwBuild = sensor.family;
    }
    ZANPayload_packGetInfoRevS(&reply, &info);
}

// Reads or writes one serial number, depending on the flags. The branches only choose the target;
// the checks and the reply below are shared, so a refused write changes nothing.
void SimulatedController::serialNumber(const ZANPacket &request, ZANPacket &reply, bool controller, bool write)
{
    ZANNodeVarValue value{};
    ZANPayload_unpackNodeVarValue(&request, &value);
    u32 *target = nullptr;
    if (controller) {
        // For the controller, node 0 is its serial number and node 10 the customer code; other
        // nodes leave the target empty and are refused.
        target = value.node == 0 ? &_state.controllerSerial : (value.node == 10 ? &_state.customerCode : nullptr);
    } else if (value.node >= 1 && value.node <= _state.sensors.size()) {
        // A sensor that is not on the bus reads as 0 and takes no serial number.
        if (!_state.sensors[value.node - 1].present && !write) {
            value.value = 0;
            ZANPayload_packNodeVarValue(&reply, &value);
            return;
        }
        if (_state.sensors[value.node - 1].present) {
            target = &_state.sensors[value.node - 1].serialNumber;
        }
    }
    if (target == nullptr) {
        nack(request, reply, ZAN_NACK_INVALID_INPUT);
        return;
    }
    if (write) {
        *target = value.value;
    }
    // Read back from the target, so a write is answered with the value now stored.
    value.value = *target;
    ZANPayload_packNodeVarValue(&reply, &value);
}

void SimulatedController::sessionState(const ZANPacket &request, ZANPacket &reply)
{
    // Taken and cleared in one step: a session left by another client shows up in one query and is
    // gone in the next.
    const bool others = std::exchange(_otherClientsSession, false);
    // From revision 31 on the client sends its token and learns whether that session is the active
    // one. Earlier revisions, including 30, only tell whether there is a session at all.
    if (_state.revision >= 31) {
        ZANVarValue query{};
        ZANPayload_unpackVarValue(&request, &query);
        const bool active = others || (_state.sessionActive && query.value == _state.sessionToken);
        ZANVarRange range{};
        range.first = 0;
        range.last = 2;
        range.values[0] = active ? 1 : 0;
        ZANPayload_packVarRange(&reply, &range);
        return;
    }
    const ZANByteU16 state{static_cast<u8>(others || _state.sessionActive ? 1 : 0), 0};
    ZANPayload_packByteU16(&reply, &state);
}

// The login before revision 28, for the admin alone: the client proves it knows the password by
// sending a digest over the password and the last challenge. The reply byte is 0 for accepted, 1
// for wrong and 2 for locked.
void SimulatedController::verifyPassword(const ZANPacket &request, ZANPacket &reply)
{
    reply.length = 1;
    u32 seconds = 0;
    if (_state.revision >= 28) {
        nack(request, reply, ZAN_NACK_NOT_IMPLEMENTED);
        return;
    }
    // The digest is recorded as sent, up to 32 bytes, with the challenge it should answer, so a
    // test can recompute it. It is built before the challenge is cleared below.
    SimLogin login{
        "admin", "",
        std::vector<u8>(request.payload + 1,
                        request.payload + 1 + std::min<std::size_t>(request.payload[0], SHA256_DIGEST_LENGTH)),
        _pendingChallenge};
    // A lock returns before the digest is checked: even the right password is refused, no failure
    // is counted, and the challenge stays pending.
    if (locked(&seconds)) {
        reply.payload[0] = 2;
        login.result = SimLogin::Result::Locked;
        recordLogin(std::move(login));
        return;
    }
    const SimUser *admin = findUser("admin");
    bool match = false;
    // Without a pending challenge, without an admin, or with a digest that is not 32 bytes long,
    // the attempt counts as a wrong password.
    if (_pendingChallenge && admin != nullptr && request.payload[0] == SHA256_DIGEST_LENGTH) {
        std::vector<u8> input(admin->password.begin(), admin->password.end());
        input.resize(input.size() + 8);
        // The hash covers the password's bytes followed by the challenge as eight bytes,
        // big-endian: a password of 10 characters gives 18 bytes.
        ZANUtils_writeU64BE(*_pendingChallenge, input.data() + admin->password.size());
        u8 digest[SHA256_DIGEST_LENGTH];
        SHA256(input.data(), input.size(), digest);
        match = std::memcmp(digest, request.payload + 1, sizeof digest) == 0;
    }
    // A challenge serves one attempt, right or wrong, so an earlier answer cannot be sent again.
    _pendingChallenge.reset();
    if (match) {
        openSession("admin");
        reply.payload[0] = 0;
        login.result = SimLogin::Result::Accepted;
    } else {
        countFailure();
        reply.payload[0] = 1;
        login.result = SimLogin::Result::Refused;
    }
    recordLogin(std::move(login));
}

// Takes the password itself. Revisions 28 and 29 check it against the admin and answer in three
// bytes; from 30 on it is checked for the user chosen by an earlier select command and answered
// with a user record.
void SimulatedController::verifySecurePassword(const ZANPacket &request, ZANPacket &reply)
{
    const std::string password = lengthPrefixed(request);
    u32 seconds = 0;
    if (_state.revision < 28) {
        nack(request, reply, ZAN_NACK_NOT_IMPLEMENTED);
        return;
    }
    if (_state.revision < 30) {
        reply.payload[0] = 3;
        reply.length = 3;
        SimLogin login{"admin", password, {}, std::nullopt};
        if (locked(&seconds)) {
            reply.payload[1] = kResultLocked;
            // The seconds have one byte, so a remaining lock of 300 s is sent as 255.
            reply.payload[2] = static_cast<u8>(std::min<u32>(seconds, 255));
            login.result = SimLogin::Result::Locked;
            recordLogin(std::move(login));
            return;
        }
        const SimUser *admin = findUser("admin");
        if (admin != nullptr && admin->password == password) {
            openSession("admin");
            reply.payload[1] = kResultLoginOk;
            login.result = SimLogin::Result::Accepted;
        } else {
            countFailure();
            reply.payload[1] = kResultWrongPassword;
            login.result = SimLogin::Result::Refused;
        }
        reply.payload[2] = 0;
        recordLogin(std::move(login));
        return;
    }
    ZANUserRecord record = resultOnly(kResultIdentification);
    SimUser *user = _state.selectedUser ? findUser(*_state.selectedUser) : nullptr;
    SimLogin login{user != nullptr ? user->name : std::string(), password, {}, std::nullopt};
    // With no user selected, or one deleted since, the attempt is recorded but not counted as a
    // failure.
    if (user == nullptr) {
        ZANPayload_packUser(&reply, &record);
        recordLogin(std::move(login));
        return;
    }
    // The lock is checked first and covers all users, because the failure count is kept for the
    // controller and not per user.
    if (locked(&seconds)) {
        record = resultOnly(kResultLocked);
        record.aux = static_cast<u8>(std::min<u32>(seconds, 255));
        login.result = SimLogin::Result::Locked;
    } else if (user->state == kStateBlank) {
        record = resultOnly(kResultNotOperative);
    } else if (user->password == password) {
        openSession(user->name);
        record = recordOf(*user, kResultLoginOk);
        // Tells the client the token for its further requests. It has to be read after
        // openSession, which assigns it.
        record.auxWord = _state.sessionToken;
        login.result = SimLogin::Result::Accepted;
    } else {
        countFailure();
        record = resultOnly(kResultWrongPassword);
        login.result = SimLogin::Result::Refused;
    }
    // An attempt that gets this far uses up the selection, whatever its result, so the client has
    // to select the user again before the next try.
    _state.selectedUser.reset();
    ZANPayload_packUser(&reply, &record);
    recordLogin(std::move(login));
}

// Changes the admin's password before revision 28.
void SimulatedController::setPassword(const ZANPacket &request, ZANPacket &reply)
{
    if (_state.revision >= 28) {
        nack(request, reply, ZAN_NACK_NOT_IMPLEMENTED);
        return;
    }
    const std::string password = lengthPrefixed(request);
    SimUser *admin = findUser("admin");
    reply.length = 1;
    if (admin == nullptr || password.size() < kMinPasswordLength) {
        reply.payload[0] = kResultNotCompliant;
        return;
    }
    admin->password = password;
    _passwordsSet.emplace_back(admin->name, password);
    _accountChanges.push_back({admin->name, _logins.size()});
    // The result code is set by the test: the password has been stored by now, even if the code
    // reports a failure.
    reply.payload[0] = _state.simplePasswordResult;
}

// Follows the same generations as verifySecurePassword: the admin's password for revisions 28 and
// 29, that of the selected user from 30 on.
void SimulatedController::setSecurePassword(const ZANPacket &request, ZANPacket &reply)
{
    const std::string password = lengthPrefixed(request);
    if (_state.revision < 28) {
        nack(request, reply, ZAN_NACK_NOT_IMPLEMENTED);
        return;
    }
    if (_state.revision < 30) {
        SimUser *admin = findUser("admin");
        reply.payload[0] = 1;
        reply.payload[1] = kResultOk;
        reply.length = 2;
        if (admin == nullptr || password.size() < kMinPasswordLength) {
            reply.payload[1] = kResultNotCompliant;
        } else {
            admin->password = password;
            _passwordsSet.emplace_back(admin->name, password);
            _accountChanges.push_back({admin->name, _logins.size()});
        }
        return;
    }
    SimUser *user = _state.selectedUser ? findUser(*_state.selectedUser) : nullptr;
    // Cleared before the checks, so a refused change also uses up the selection. The pointer found
    // above stays valid, as it leads into the list of users.
    _state.selectedUser.reset();
    // This result stands when no user was selected or the selected one no longer exists.
    ZANUserRecord record = resultOnly(kResultIdentification);
    if (user != nullptr) {
        // A controller that needs no login takes a change from a client without a session (or one whose user is
        // gone) as from an admin.
        const SimUser *caller = findUser(_state.sessionUser);
        const bool anyone = !_state.requireLogin && (!_state.sessionActive || caller == nullptr);
        // Users may change their own password, and an admin may change anyone's.
        if (!anyone && (caller == nullptr || (caller->name != user->name && caller->role < kRoleAdmin))) {
            nack(request, reply, ZAN_NACK_NOT_AUTHORIZED);
            return;
        }
        if (password.size() < kMinPasswordLength) {
            record = recordOf(*user, kResultNotCompliant);
        } else {
            user->password = password;
            // Makes a newly created, blank user operative, so that it can log in.
            user->state = kStateOperative;
            _passwordsSet.emplace_back(user->name, password);
            _accountChanges.push_back({user->name, _logins.size()});
            record = recordOf(*user, kResultOk);
        }
    }
    ZANPayload_packUser(&reply, &record);
}

// Handles the commands on user records, which exist from revision 30 on. The user is looked up by
// the name in the request, and each branch replaces the result when it refuses.
void SimulatedController::userCommand(const ZANPacket &request, ZANPacket &reply)
{
    if (_state.revision < 30) {
        nack(request, reply, ZAN_NACK_NOT_IMPLEMENTED);
        return;
    }
    ZANUserRecord in{};
    ZANPayload_unpackUser(&request, &in);
    const std::string name = nameOf(in);
    SimUser *user = findUser(name);
    ZANUserRecord out = resultOnly(kResultOk);
    switch (request.msgId) {
    case ZAN_CMD_SELECT_USER:
        if (user == nullptr) {
            out = resultOnly(kResultNotFound);
        } else if (user->state != kStateBlank && user->state != kStateFirstAccess && user->state != kStateOperative) {
            out = resultOnly(kResultNotActive);
        } else {
            _state.selectedUser = name;
            out = recordOf(*user, kResultOk);
        }
        break;
    case ZAN_CMD_CREATE_USER:
        if (name.empty()) {
            out = resultOnly(kResultIdentification);
        } else if (user != nullptr) {
            // The name is checked before the space, so an existing name is reported as such even
            // when the list is full.
            out = resultOnly(kResultExists);
        } else if (_state.users.size() >= _state.maxUsers) {
            out = resultOnly(kResultMemoryFull);
        } else {
            // A new user has no password, the lowest role and the blank state. Adding it can move
            // the list, so the reply is built from back() and not from the pointer found above.
            _state.users.push_back({name, "", 0, kStateBlank, in.timestamp});
            _accountChanges.push_back({name, _logins.size()});
            out = recordOf(_state.users.back(), kResultOk);
        }
        break;
    case ZAN_CMD_DELETE_USER:
        if (user == nullptr) {
            out = resultOnly(kResultNotFound);
        } else {
            // The name is a copy taken from the request, so it stays usable for the comparison and
            // the log entry while the user is being erased.
            _state.users.erase(std::remove_if(_state.users.begin(), _state.users.end(),
                                              [&](const SimUser &u) { return u.name == name; }),
                               _state.users.end());
            _accountChanges.push_back({name, _logins.size()});
        }
        break;
    case ZAN_CMD_UPDATE_USER_ACCESS_LEVEL:
        if (user == nullptr) {
            out = resultOnly(kResultNotFound);
        } else {
            user->role = in.accessLevel;
            out = recordOf(*user, kResultOk);
        }
        break;
    // Leaves one admin with the initial password and a timestamp of 0. A session that is open
    // stays open.
    case ZAN_CMD_FORMAT_USER: _state.users = {{"admin", "Admin-1234", kRoleAdmin, kStateOperative, 0}}; break;
    default: break;
    }
    ZANPayload_packUser(&reply, &out);
}

// Returns one user for each request. A query value of 1 starts again at the first user, other
// values go on from the last position: with two users, the third request gets the closing record.
// The position is kept in the controller, not per client.
void SimulatedController::userList(const ZANPacket &request, ZANPacket &reply)
{
    if (_state.revision < 30) {
        nack(request, reply, ZAN_NACK_NOT_IMPLEMENTED);
        return;
    }
    ZANVarValue query{};
    ZANPayload_unpackVarValue(&request, &query);
    if (query.value == 1) {
        _listCursor = 0;
    }
    // After the last user the list ends with a record without a name.
    ZANUserRecord out = resultOnly(kResultOk);
    if (_listCursor < _state.users.size()) {
        out = recordOf(_state.users[_listCursor++], kResultOk);
    }
    ZANPayload_packUser(&reply, &out);
}

// Meant for a State inside configure, as are the presets below. Revision 32 brings the session
// token, the user records and the session query by token. The customer code among the parameters
// keeps its old value.
void makeJxEditionProfinet(SimulatedController::State &state)
{
    state.revision = 32;
    state.modelType = 6;
    state.customerCode = parseShortSerialNumber("JX001");
}

// Differs from the preset above in the model type alone.
void makeJxEditionFsoe(SimulatedController::State &state)
{
    state.revision = 32;
    state.modelType = 8;
    state.customerCode = parseShortSerialNumber("JX001");
}

// Revision 34 takes the same login and session branches here as 32 does.
void makeYqEditionCip(SimulatedController::State &state)
{
    state.revision = 34;
    state.modelType = 7;
    state.customerCode = parseShortSerialNumber("YQ001");
}

// Adds two parameters and a string to the first preset. Other parameters and strings keep the
// values they had.
void makeJxEditionProfinetWithGeneralIdentity(SimulatedController::State &state)
{
    makeJxEditionProfinet(state);
    state.parameters[242] = 640;
    state.parameters[243] = 1877;
    state.config.nonSafeStrings[0] = "5190702";
}

} // namespace Corvane::Testing
