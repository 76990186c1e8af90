// Connection and login: connect and disconnect, the controller's mode and revision, the three login schemes and
// their password changes, the session state, re-authentication and the reconnection wait.
#include "ComManager.h"

#include "ComHelper.h"
#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "ScopedValue.h"
#include "ZANCommandCodes.h"
#include "ZANControllerVariables.h"
#include "ZANIdCodes.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

constexpr u8 kConnectBootAttempts = 255;
// One connection attempt ends this soon after the link is open, whatever the controller does: 255 boot-variable
// attempts alone would take minutes against a controller that never answers, and the console makes three
// connection attempts. It leaves room for the 6 s revision wait after a controller that answers late.
constexpr std::chrono::seconds kConnectTimeLimit{10};
constexpr long long kParamRevWaitMs = 6000;
constexpr u32 kRetryPauseMs = 500;
constexpr u8 kSecureStepVerified = 3;
constexpr u8 kSecureStepPasswordSet = 1;
constexpr std::size_t kMaxSecurePasswordLength = 255;
constexpr int kResultLoginOk = 0;
constexpr int kResultWrongPassword = 1;
constexpr int kResultOperationOk = 4;
constexpr int kResultReadingError = 5;
constexpr int kResultTimeout = 8;
// The step and result bytes of a secure-password answer; the locked seconds follow only a lock-out.
constexpr u32 kSecureStepAnswerRead = 2;
constexpr int kResultLocked = 6;
constexpr int kResultWritingError = 10;
constexpr int kResultNotActive = 12;
constexpr u8 kAdminAccessLevel = 3;
// Tries of one login: a login whose reply was lost or broken is made again whole (its user selection, a fresh
// challenge), as often as the engine tries a command.
constexpr u32 kLoginTries = 3;

// What a login's result makes of the credentials it was given, which the session now holds: accepted, they are
// the ones to log in with again; refused, they are forgotten, so that nothing sends them again by itself (each
// refused login counts toward the account's lock), and the command or procedure that asked for the login ends
// with its word. A login that got no answer leaves them as they were; one whose verdict was lost ends the
// request too, and keeps nothing as refused.
void noteLoginResult(const std::string &user, const std::string &password, int result)
{
    ComSessionState &session = comSessionState;
    if (result == kResultLoginOk) {
        session.passwordAccepted = true;
        session.reloginRefusal = 0;
        noteAccepted(user, password);
    } else if (result == kLoginVerdictLost) {
        session.sessionPassword.clear();
        session.passwordAccepted = false;
        session.reloginRefusal = result;
        noteVerdictLost(user, password);
    } else if (result != kResultReadingError && result != kResultTimeout) {
        session.sessionPassword.clear();
        session.passwordAccepted = false;
        session.reloginRefusal = result;
        noteRefusal(user, password, result);
    }
}

// The login in progress handed its password to the controller to be judged: its verify step went out. Logins run
// on the thread of the operation, one at a time.
bool g_verdictAsked = false;

// After a login whose verdict was lost: whether the controller now holds a session, where its revision's session
// query can tell; nullopt where it cannot, or the query failed. From the session tokens on, a session is the
// token's, and the token came in the reply that was lost: the query cannot name it (and at the first revision of
// tokens it tells no session from another client's).
std::optional<bool> sessionAfterLostVerdict(ComManager &manager)
{
    if (controllerHas(kSessionTokenRevision)) {
        return std::nullopt;
    }
    u8 state = 0;
    if (!manager.getSessionState(&state, 0)) {
        return std::nullopt;
    }
    return state != 0;
}

// A login's password goes out in one try: verifyPassword makes the whole login again when its reply was lost,
// since a password sent again alone would meet a selection or a challenge already used up.
ExchangeArgs oneTry()
{
    ExchangeArgs args;
    args.attempts = 1;
    return args;
}

// A secure password goes out as [length][bytes]; it must fit the payload with its length byte.
bool securePasswordFits(std::size_t length)
{
    return length <= kMaxSecurePasswordLength && length + 1 <= payloadCapacity(HeaderClass::NoMirroring);
}

void putLengthPrefixed(ZANPacket &request, const std::string &text)
{
    request.payload[0] = static_cast<u8>(text.size());
    std::memcpy(request.payload + 1, text.data(), text.size());
    request.length = static_cast<u16>(text.size() + 1);
}

// The identity an older controller gave through its variables, as the log tells it.
void logControllerIdentity(const ZANParamRev &decoded, u32 firmwareVersion, u32 word11)
{
    char model[ZAN_ID_CODES_TEXT_SIZE] = {};
    ZANIdCodes_getControllerModelName(decoded.controllerModelType, firmwareVersion, word11, model, sizeof model);
    ZAN_LOG_INFO("Controller parameters revision is %u", static_cast<unsigned>(decoded.paramRev));
    ZAN_LOG_INFO("Controller set-factory state is %u (0: BLANK, 1: ADMIN OK)",
                 static_cast<unsigned>(decoded.setFactoryState));
    ZAN_LOG_INFO("Controller S/N %s", formatSerialNumber(decoded.serialNumber));
    ZAN_LOG_INFO("Controller customer code %s", formatSerialNumber(decoded.customerCode));
    ZAN_LOG_INFO("Controller model: %s", std::string(model));
}

} // namespace

bool ComManager::connect(std::string deviceType, std::string address, std::string user, std::string password)
{
    ComSessionState &session = comSessionState;
    session.sessionPassword = password;
    session.passwordAccepted = false;
    // A connection begins a request of its own: what was lost in an earlier one may be asked again.
    session.verdictsLost.clear();
    if (user.empty()) {
        ZAN_LOG_WARNING("USERNAME NOT INSERTED, admin IS USED AS DEFAULT");
        session.sessionUser = "admin";
    } else if (user != session.sessionUser) {
        ZAN_LOG_INFO("User change: %s -> %s", session.sessionUser, user);
        session.sessionUser = user;
        session.sessionToken = 0;
    } else {
        ZAN_LOG_INFO("Username: %s", user);
    }

    // A connection left by an earlier connect still runs its keep-alive task: stop it before letting it go.
    if (connection) {
        connection->close();
    }
    connection = std::make_unique<ComHelper>(&ComManager::keepAliveSessionCallback, this);
    if (!connection->open(deviceType, address)) {
        ZAN_LOG_ERROR("comHelper->init ERROR");
        return false;
    }
    session.httpOrBulkUsb = connection->isHttpOrBulkUsb();
    if (comProgressCallback != nullptr) {
        sendProgress("connection-in-progress", 0, 0);
    }
    bool known = false;
    {
        ComHelper::DeadlineScope bounded(*connection, now() + kConnectTimeLimit);
        known = tryGetBootVariable();
    }
    if (known && comProgressCallback != nullptr) {
        sendProgress("connection-done", 0, 0);
        sendProgress("running-command", 0, 0);
    }
    return known;
}

bool ComManager::disconnect()
{
    if (connection) {
        connection->close();
        connection.reset();
    }
    return true;
}

bool ComManager::tryGetBootVariable()
{
    u32 mode = 0;
    return readBootMode(mode) && learnSessionOfMode(mode);
}

bool ComManager::readBootMode(u32 &mode)
{
    ZAN_LOG_WARNING("call getBootVariable");
    mode = 0;
    if (!getBootVariable(CORVANE_IDX_BOOT_STATUS, 0, kConnectBootAttempts, &mode)) {
        ZAN_LOG_ERROR("getBootVariable ERROR");
        return false;
    }
    return true;
}

bool ComManager::learnSessionOfMode(u32 mode)
{
    ComSessionState &session = comSessionState;
    session.bootMode = mode != CORVANE_BOOT_STATUS_APPLICATION_RUNNING;
    if (session.bootMode) {
        session.protocolSupported = true;
        session.paramVers = 0;
    } else {
        ZANParamRev rev{};
        u32 firmwareVersion = 0;
        u32 word11 = 0;
        const auto start = now();
        while (true) {
            ZAN_LOG_WARNING("call getParamRev");
            if (getParamRev(&rev, &firmwareVersion, &word11) && rev.paramRev != 0) {
                break;
            }
            // Past the connection's time limit no exchange is made any more: waiting on would only cost time.
            if (connection && connection->deadlinePassed()) {
                return false;
            }
            // Inside a bounded wait of a caller the revision wait ends with it.
            const auto left = timeLeftMs();
            if (left && *left == 0) {
                return false;
            }
            waitMs(left ? static_cast<u32>(std::min<long long>(kRetryPauseMs, *left)) : kRetryPauseMs);
            if (elapsedMs(start) >= kParamRevWaitMs) {
                return false;
            }
        }
        session.paramVers = rev.paramRev;
        session.factoryState = rev.setFactoryState;
        session.controllerModelType = rev.controllerModelType;
        session.controllerCustomerCode = rev.customerCode;
        session.controllerSerialNumber = rev.serialNumber;
        session.controllerFirmwareVersion = firmwareVersion;
        session.revisionWord11 = word11;
    }
    refreshCapabilities();
    return true;
}

bool ComManager::paramRevExchange(ZANPacket &reply)
{
    bool ok = varValueExchange(ZAN_CMD_GET_PARAM_REV, HeaderClass::NoMirroring, 0, 0, acceptResponse, {}, reply);
    // A reply that stops before the revision, or before the identity that revision carries, would name another
    // controller.
    if (ok && (!carries(reply, ZAN_PAYLOAD_VAR_VALUE_SIZE) ||
               !carries(reply, ZANPayload_paramRevSize(ZANUtils_readU32BE(reply.payload + 1))))) {
        ZAN_LOG_WARNING("Parameter revision reply of %?i bytes", replyLength(reply));
        ok = false;
    }
    return ok;
}

bool ComManager::readRevisionDetails(ZANParamRev &decoded, u32 &firmwareVersion, u32 &word11)
{
    // A read under a wait's bound (the connection's time limit, the reconnection's timeout) may have been cut
    // short: its value is then no answer of the controller, and its 0 is not the controller's.
    bool cut = false;
    const auto readWithinWait = [this, &cut](const std::function<bool()> &read) {
        const u32 before = cutExchanges;
        if (read()) {
            return true;
        }
        cut = cut || cutExchanges != before;
        return false;
    };
    const auto revisionWord = [this, &readWithinWait](u8 word) {
        u32 value = 0;
        return readWithinWait([this, word, &value] { return getControllerFwHwRev(word, word, &value); }) ? value : 0u;
    };
    if (controllerHas(kIdentityInRevisionReplyRevision)) {
        firmwareVersion = revisionWord(CORVANE_CTRL_REV_FIRMWARE);
        word11 = revisionWord(CORVANE_CTRL_REV_WORD_11);
        return !cut;
    }
    u32 factory = 0;
    const bool factoryRead = readWithinWait([this, &factory] {
        return getVariable(CORVANE_IDX_PARAM_PASSWORD_SET, CORVANE_IDX_PARAM_PASSWORD_SET, &factory);
    });
    decoded.setFactoryState = factoryRead ? static_cast<u8>(factory & 0xFF) : 0;
    u32 identity[2] = {0, 0};
    const bool identityRead = readWithinWait([this, &identity] {
        return getVariable(CORVANE_IDX_PARAM_CONTROLLER_ID, CORVANE_IDX_PARAM_CONTROLLER_PRODUCER, identity);
    });
    if (!identityRead) {
        identity[0] = identity[1] = 0;
    }
    decoded.serialNumber = identity[0];
    decoded.customerCode = identity[1];
    if (controllerHas(kControllerRevisionsCommandRevision)) {
        firmwareVersion = revisionWord(CORVANE_CTRL_REV_FIRMWARE);
        decoded.controllerModelType = revisionWord(CORVANE_CTRL_REV_TYPE);
    } else {
        const auto sensorWord = [this, &readWithinWait](u8 kind) {
            u32 value = 0;
            return readWithinWait([this, kind, &value] { return getFwHwRevSensor(0, kind, &value, false); }) ? value
                                                                                                             : 0u;
        };
        firmwareVersion = sensorWord(1);
        decoded.controllerModelType = sensorWord(3);
    }
    word11 = 0;
    if (!cut) {
        logControllerIdentity(decoded, firmwareVersion, word11);
    }
    return !cut;
}

bool ComManager::getParamRev(ZANParamRev *rev, u32 *controllerFirmwareVersion, u32 *revisionWord11)
{
    const auto start = now();
    u32 firmwareVersion = 0;
    u32 word11 = 0;
    if (controllerFirmwareVersion != nullptr) {
        *controllerFirmwareVersion = 0;
    }
    if (revisionWord11 != nullptr) {
        *revisionWord11 = 0;
    }
    ZANPacket reply{};
    bool ok = paramRevExchange(reply);
    if (!ok) {
        ZAN_LOG_WARNING("Var get NOT ok");
    } else {
        ZANParamRev decoded{};
        ZANPayload_unpackGetParamRev(&reply, &decoded);
        comSessionState.paramVers = decoded.paramRev;
        refreshCapabilities();
        if (!readRevisionDetails(decoded, firmwareVersion, word11)) {
            // Zeros in place of values that were never asked for would set the session's capabilities wrong.
            ZAN_LOG_WARNING("Controller identity not read within the time of the wait");
            ok = false;
        } else {
            if (rev != nullptr) {
                *rev = decoded;
            }
            if (controllerFirmwareVersion != nullptr) {
                *controllerFirmwareVersion = firmwareVersion;
            }
            if (revisionWord11 != nullptr) {
                *revisionWord11 = word11;
            }
        }
    }
    ZAN_LOG_INFO("TIME ELAPSED FOR:getParamRev: %?i ms", elapsedMs(start));
    return ok;
}

// Every login of the program comes here, whoever asks for it: no password at all is not sent, nor one the
// controller refused in this run, but for one login of a later request that brings that password itself.
int ComManager::verifyPassword(const char *user, const char *password, u8 *lockedSeconds, ZANUserRecord *userRecord)
{
    if (user == nullptr) {
        ZAN_LOG_WARNING("USERNAME NOT INSERTED, admin IS USED AS DEFAULT");
    }
    // Copies first: the caller may pass the session's own texts.
    const std::string name = userName(user);
    const std::string secret = password != nullptr ? std::string(password) : std::string();
    ComSessionState &session = comSessionState;

    u8 scratchSeconds = 0;
    ZANUserRecord scratchRecord{};
    u8 *seconds = lockedSeconds != nullptr ? lockedSeconds : &scratchSeconds;
    ZANUserRecord *out = userRecord != nullptr ? userRecord : &scratchRecord;
    *seconds = 0;

    int refused = secret.empty() ? kLoginWithoutPassword : refusedBefore(name, secret);
    // The request's own password is judged once in it, whatever an earlier request was told: the controller's
    // count is the user's to spend, and another client may have made it right since.
    if (takeRequestsOwnLogin(name, secret) && refused != 0) {
        ZAN_LOG_INFO("The controller refused this password of %s in an earlier request; this one gives it again", name);
        refused = 0;
    }
    if (refused == 0 && verdictLost(name, secret)) {
        refused = kLoginVerdictLost;
    }
    if (refused != 0) {
        ZAN_LOG_WARNING(secret.empty()                 ? "No password to log in as %s with: no login sent"
                        : refused == kLoginVerdictLost ? "The verdict on this password of %s was lost: not sent again"
                                                       : "The controller refused this password of %s before: not "
                                                         "sent again",
                        name);
        if (session.sessionUser == name && session.sessionPassword == secret) {
            session.sessionPassword.clear();
            session.passwordAccepted = false;
        }
        // Without a password the procedure goes on without a login, as far as the controller lets it.
        if (!secret.empty()) {
            session.reloginRefusal = refused;
        }
        return refused;
    }

    // The credentials the controller accepted stay accepted when they are given again.
    session.passwordAccepted =
        session.passwordAccepted && session.sessionUser == name && session.sessionPassword == secret;
    session.sessionUser = name;
    session.sessionPassword = secret;

    const bool fits = controllerHas(kChallengePasswordRevision) ? securePasswordFits(secret.size())
                                                                : secret.size() <= kMaxSimplePasswordLength;
    int result = kResultReadingError;
    // The login stands on an open session that the controller reported after its reply was lost, not on a verdict.
    bool inferred = false;
    for (u32 attempt = 0; fits && attempt < kLoginTries && result == kResultReadingError; ++attempt) {
        g_verdictAsked = false;
        if (controllerHas(kSessionTokenRevision)) {
            u32 token = 0;
            result = verifySecurePassword(name.c_str(), secret.c_str(), seconds, out, &token);
            session.sessionToken = token;
            ZAN_LOG_INFO("New session token: %s", Log::maskedToken(token));
        } else {
            // The challenge scheme tells nothing of a lock-out time.
            *seconds = 0;
            result = controllerHas(kChallengePasswordRevision) ? verifyPasswordSecure(secret.c_str(), seconds)
                                                               : verifySimplePassword(secret.c_str());
            out->accessLevel = kAdminAccessLevel;
        }
        // A login whose password never reached the controller (a lost selection or challenge) is made again whole.
        // One that did may have been judged: each judgement of a wrong password counts toward the lock, so it goes
        // out again only when this run has seen the controller accept it; otherwise the verdict is learnt where
        // the revision lets the program ask, and else the request ends without it.
        if (result != kResultReadingError || !g_verdictAsked || acceptedBefore(name, secret)) {
            continue;
        }
        // Kept as lost while the controller is asked: a refusal of the query must not log in with it again.
        noteVerdictLost(name, secret);
        const std::optional<bool> held = sessionAfterLostVerdict(*this);
        if (held && *held) {
            ZAN_LOG_INFO("The login's reply was lost; the controller holds a session: the password was accepted");
            session.sessionUser = name;
            session.sessionPassword = secret;
            result = kResultLoginOk;
            inferred = true;
        } else {
            ZAN_LOG_WARNING("The verdict on the password of %s was lost: it is not sent again in this request", name);
            result = kLoginVerdictLost;
        }
    }
    g_verdictAsked = false;
    if (inferred) {
        // The open session may be another client's (below the session tokens a session is the controller's one):
        // the request goes on with it, but the password stays one whose verdict was lost, so that no command
        // refused later in the request sends it again, and it is not taken as accepted for a later lost reply.
        session.passwordAccepted = true;
        session.reloginRefusal = 0;
    } else {
        noteLoginResult(name, secret, result);
    }
    return result;
}

int ComManager::verifySecurePassword(const char *user, const char *password, u8 *lockedSeconds, ZANUserRecord *out,
                                     u32 *token)
{
    *lockedSeconds = 0;
    *token = 0;
    const int selected = selectUser(user);
    ZAN_LOG_INFO("Result value: %?i", selected);
    if (selected != kResultOperationOk) {
        return selected;
    }
    ZAN_LOG_INFO("Verify password of user: %s", std::string(user));
    const std::string secret(password);
    if (!securePasswordFits(secret.size())) {
        return kResultReadingError;
    }
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, ZAN_CMD_VERIFY_SECURE_PASSWORD, HeaderClass::NoMirroring)) {
        return kResultReadingError;
    }
    putLengthPrefixed(request, secret);
    const bool exchanged = exchange(request, reply, acceptResponse, oneTry());
    // Refused with a NACK, the password was not judged; answered, or not answered at all, it may have been.
    g_verdictAsked = exchanged || unansweredExchange;
    // A short record would read as result 0: a login that never was.
    if (!exchanged || !carries(reply, ZAN_PAYLOAD_USER_SIZE)) {
        return kResultReadingError;
    }
    ZANUserRecord record{};
    ZANPayload_unpackUser(&reply, &record);
    *lockedSeconds = record.aux;
    *token = record.auxWord;
    std::memcpy(out->name, record.name, sizeof out->name);
    out->nameLength = record.nameLength;
    out->state = record.state;
    out->accessLevel = record.accessLevel;
    out->timestamp = record.timestamp;
    return record.result;
}

// One step of the secure-password exchange: the password, length-prefixed, out; the three answer bytes (step,
// result, locked seconds) back. False when the password does not fit or the exchange fails.
bool ComManager::secureStep(u8 command, const char *password, u8 (&answer)[3])
{
    const std::string secret(password);
    if (!securePasswordFits(secret.size())) {
        return false;
    }
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, command, HeaderClass::NoMirroring)) {
        return false;
    }
    putLengthPrefixed(request, secret);
    // The step and its result at least: a shorter answer would read as result 0, a password accepted.
    const ExchangeArgs args = command == ZAN_CMD_VERIFY_SECURE_PASSWORD ? oneTry() : ExchangeArgs{};
    const bool exchanged = exchange(request, reply, acceptResponse, args);
    if (command == ZAN_CMD_VERIFY_SECURE_PASSWORD) {
        g_verdictAsked = exchanged || unansweredExchange; // as for the user scheme's login
    }
    if (!exchanged || !carries(reply, kSecureStepAnswerRead)) {
        return false;
    }
    ZANPayload_unpackVerifySecurePassword(&reply, answer);
    return true;
}

int ComManager::verifyPasswordSecure(const char *password, u8 *lockedSeconds)
{
    *lockedSeconds = 0;
    u8 answer[3] = {0, 0, 0};
    if (!secureStep(ZAN_CMD_VERIFY_SECURE_PASSWORD, password, answer)) {
        return kResultReadingError;
    }
    if (answer[0] != kSecureStepVerified) {
        ZAN_LOG_ERROR("Crypto step not expected");
        return kResultWritingError;
    }
    *lockedSeconds = answer[1] == kResultLocked ? answer[2] : 0;
    return answer[1];
}

int ComManager::verifySimplePassword(const char *password)
{
    const std::size_t length = std::strlen(password);
    // The digest input holds 32 password bytes and the challenge; a longer password cannot be checked.
    if (length > kMaxSimplePasswordLength) {
        return kResultReadingError;
    }
    if (getConnection() == nullptr) {
        return kResultReadingError;
    }
    ZANPacket reply{};
    if (!emptyExchange(ZAN_CMD_GET_RANDOM_NUM, HeaderClass::NoMirroring, acceptResponse, {}, reply) ||
        !carries(reply, ZAN_PAYLOAD_RANDOM_NUM_SIZE)) {
        // Without a challenge the digest would be a guess that counts toward the controller's lock-out.
        ZAN_LOG_INFO("Random num error");
        return kResultReadingError;
    }
    u64 challenge = 0;
    ZANPayload_unpackGetRandomNum(&reply, &challenge);
    ZAN_LOG_INFO("Random num: %?i", challenge);

    u8 input[kMaxSimplePasswordLength + 8] = {};
    std::memcpy(input, password, length);
    ZANUtils_writeU64BE(challenge, input + length);
    const std::array<u8, 32> digest = Sha256(input, length + 8);

    ZANPacket verify{};
    ZANPacket answer{};
    if (!beginRequest(verify, ZAN_CMD_VERIFY_PASSWORD, HeaderClass::NoMirroring)) {
        return kResultReadingError;
    }
    ZANShortString text{};
    text.length = static_cast<u8>(digest.size());
    std::memcpy(text.text, digest.data(), digest.size());
    ZANPayload_packVerifyPassword(&verify, &text);
    const bool exchanged = exchange(verify, answer, acceptResponse, oneTry());
    g_verdictAsked = exchanged || unansweredExchange; // as for the user scheme's login
    // Status 0 is a correct password: an empty reply must not read as one.
    if (!exchanged || !carries(answer, 1)) {
        ZAN_LOG_ERROR("Check password error");
        return kResultReadingError;
    }
    ZANByteU16 status{};
    ZANPayload_unpackByteU16(&answer, &status);
    switch (status.id) {
    case 0: ZAN_LOG_INFO("Password status %d: correct", static_cast<int>(status.id)); return kResultLoginOk;
    case 1: ZAN_LOG_INFO("Password status %d: wrong", static_cast<int>(status.id)); return kResultWrongPassword;
    default: ZAN_LOG_INFO("Password status %d: undefined", static_cast<int>(status.id)); return kResultNotActive;
    }
}

int ComManager::setPassword(const char *user, const char *newPassword)
{
    const std::string name = userName(user);
    const std::string secret = newPassword != nullptr ? std::string(newPassword) : std::string();
    ComSessionState &session = comSessionState;
    int result = kResultWritingError;
    if (controllerHas(kSessionTokenRevision)) {
        result = setSecurePassword(name.c_str(), secret.c_str());
    } else if (controllerHas(kChallengePasswordRevision)) {
        result = setPasswordSecure(secret.c_str());
    } else {
        // The old scheme's reply carries no verdict the host can rely on: an acknowledged change is a change.
        result = setSimplePassword(secret.c_str()) ? kResultOperationOk : kResultWritingError;
    }
    if (result == kResultOperationOk) {
        session.sessionPassword = secret;
        forgetRefusals(name);
    } else {
        session.sessionPassword.clear();
        session.passwordAccepted = false; // nothing is held to log in with
    }
    return result;
}

int ComManager::setSecurePassword(const char *user, const char *newPassword)
{
    int result = kResultWritingError;
    if (selectUser(user) != kResultOperationOk) {
        ZAN_LOG_WARNING("User selection err");
    } else {
        ZAN_LOG_INFO("Set password of user: %s", std::string(user));
        const std::string secret(newPassword);
        ZANPacket request{};
        ZANPacket reply{};
        if (securePasswordFits(secret.size()) &&
            beginRequest(request, ZAN_CMD_SET_SECURE_PASSWORD, HeaderClass::NoMirroring)) {
            putLengthPrefixed(request, secret);
            bool answered = false;
            {
                const ScopedValue<std::string> target(passwordChangeUser, std::string(user));
                answered = exchange(request, reply, acceptResponse, {});
            }
            if (answered) {
                ZANUserRecord record{};
                ZANPayload_unpackUser(&reply, &record);
                result = carries(reply, ZAN_PAYLOAD_USER_SIZE) ? record.result : kResultReadingError;
                ZAN_LOG_INFO("Res %?i", result);
            }
        }
    }
    ZAN_LOG_INFO("setSecurePassword func result value: %?i", result);
    return result;
}

int ComManager::setPasswordSecure(const char *newPassword)
{
    u8 answer[3] = {0, 0, 0};
    if (!secureStep(ZAN_CMD_SET_SECURE_PASSWORD, newPassword, answer)) {
        return kResultWritingError;
    }
    if (answer[0] != kSecureStepPasswordSet) {
        ZAN_LOG_ERROR("Crypto step not expected");
        return kResultWritingError;
    }
    return answer[1];
}

bool ComManager::setSimplePassword(const char *newPassword)
{
    const std::size_t length = std::strlen(newPassword);
    if (length > kMaxSimplePasswordLength) {
        return false;
    }
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, ZAN_CMD_SET_PASSWORD, HeaderClass::NoMirroring)) {
        ZAN_LOG_INFO("Set password error");
        return false;
    }
    ZANShortString text{};
    text.length = static_cast<u8>(length);
    std::memcpy(text.text, newPassword, length);
    ZANPayload_packSetPassword(&request, &text);
    if (!exchange(request, reply, acceptResponse, {})) {
        ZAN_LOG_INFO("Set password error");
        return false;
    }
    ZAN_LOG_INFO("Set password complete");
    ZAN_LOG_INFO("Set password result %d", static_cast<int>(reply.payload[0]));
    return true;
}

bool ComManager::getSessionState(u8 *state, u32 token)
{
    u8 scratch = 0;
    u8 &out = state != nullptr ? *state : scratch;
    out = 0;
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, ZAN_CMD_GET_SESSION_STATE, HeaderClass::NoMirroring);
    if (ok) {
        if (controllerHas(kSessionStateByTokenRevision)) {
            const ZANVarValue value{0, token};
            ZANPayload_packVarValue(&request, &value);
        } else {
            const ZANByteU16 value{0, 0};
            ZANPayload_packByteU16(&request, &value);
        }
        ok = exchange(request, reply, acceptResponse, {});
    }
    if (!ok) {
        ZAN_LOG_INFO("Get session state error");
        return false;
    }
    if (controllerHas(kSessionStateByTokenRevision)) {
        const u8 first = reply.payload[0];
        const u8 last = reply.payload[1];
        // The state travels as the first of at least three variables; anything shorter says no session.
        const bool complete =
            last >= first && last - first >= 2 && reply.length != ZAN_PACKET_LENGTH_UNSET && reply.length >= 6;
        out = complete ? static_cast<u8>(ZANUtils_readU32BE(reply.payload + 2) & 0xFF) : 0;
    } else if (carries(reply, 1)) {
        ZANByteU16 value{};
        ZANPayload_unpackByteU16(&reply, &value);
        out = value.id;
    }
    ZAN_LOG_INFO("Get session state complete");
    ZAN_LOG_INFO("Session state %?i", static_cast<int>(out));
    return true;
}

int ComManager::holdSession(u8 *lockedSeconds)
{
    if (lockedSeconds != nullptr) {
        *lockedSeconds = 0;
    }
    if (comSessionState.bootMode) {
        return 0;
    }
    u8 state = 0;
    if (!getSessionState(&state, comSessionState.sessionToken)) {
        return kResultReadingError;
    }
    if (state != 0) {
        return 0;
    }
    const std::string user = comSessionState.sessionUser;
    const std::string password = comSessionState.sessionPassword;
    if (password.empty()) {
        // Nothing to log in with: a password the controller refused has been forgotten.
        ZAN_LOG_WARNING("WARNING: no authentication data stored");
        return kResultReadingError;
    }
    ZANUserRecord scratch{};
    return verifyPassword(user.c_str(), password.c_str(), lockedSeconds, &scratch);
}

bool ComManager::keepAliveSession(ZANPacket *pending)
{
    ZAN_LOG_INFO("Reauthentication in progress...");
    bool result = false;
    const ComSessionState &session = comSessionState;
    if (session.bootMode) {
        result = true;
    } else if (session.sessionPassword.empty()) {
        ZAN_LOG_WARNING("WARNING: no authentication data stored");
        if (comSessionState.reloginRefusal == 0) {
            // Nobody gave a password, and the controller wants a login: the command ends, and says so.
            comSessionState.reloginRefusal = kLoginWithoutPassword;
        }
    } else {
        if (controllerHas(kSessionTokenRevision)) {
            ZAN_LOG_INFO("keepAliveSession -> supportsZanPR200");
        } else if (controllerHas(kConfigurationStreamRevision)) {
            ZAN_LOG_INFO("keepAliveSession -> no supportsZanPR200 yes supportsZan170");
        } else {
            ZAN_LOG_INFO("keepAliveSession -> no supportsZan170");
        }
        std::string user = session.sessionUser;
        std::string password = session.sessionPassword;
        u8 seconds = 0;
        ZANUserRecord scratch{};
        int login = verifyPassword(user.c_str(), password.c_str(), &seconds, &scratch);
        if (login != kResultLoginOk && comSessionState.reloginRefusal != 0 && !session.standbyPassword.empty()) {
            // The held credentials were refused (another client changed them): the request's own log in, as
            // they do when the session hold is refused.
            user = session.standbyUser;
            password = session.standbyPassword;
            comSessionState.standbyPassword.clear();
            ZAN_LOG_INFO("Logging in with the request's own credentials");
            login = verifyPassword(user.c_str(), password.c_str(), &seconds, &scratch);
        }
        const bool done =
            login == kResultLoginOk && !password.empty() && (!controllerHas(kSessionTokenRevision) || !user.empty());
        if (done) {
            if (pending != nullptr && controllerHas(kSessionTokenRevision)) {
                pending->token = comSessionState.sessionToken;
                ZAN_LOG_INFO("Current message: %?i", static_cast<int>(pending->msgId));
            }
            result = true;
            // The login's verify step used up the selection the pending change was made for.
            if (pending != nullptr && pending->msgId == ZAN_CMD_SET_SECURE_PASSWORD && !passwordChangeUser.empty() &&
                controllerHas(kSessionTokenRevision)) {
                const std::string target = passwordChangeUser;
                if (selectUser(target.c_str()) != kResultOperationOk) {
                    ZAN_LOG_WARNING("User selection err");
                    result = false;
                }
            }
        } else {
            ZAN_LOG_ERROR("ERROR: Cannot refresh session state");
        }
    }
    ZAN_LOG_INFO("Reauthentication result: %b", result);
    return result;
}

bool ComManager::keepAliveSessionCallback(void *owner, ZANPacket *pendingRequest)
{
    auto *manager = static_cast<ComManager *>(owner);
    if (manager == nullptr) {
        return false;
    }
    if (comSessionState.bootMode) {
        // Only a running application keeps sessions: a controller that says one expired has left the boot loader
        // on record (a restart that was not waited out to its end). Its mode is learnt again, so that the
        // re-authentication logs in instead of passing as a boot loader's.
        u32 mode = 0;
        if (manager->readBootMode(mode)) {
            manager->learnSessionOfMode(mode);
        }
    }
    return manager->keepAliveSession(pendingRequest);
}

bool ComManager::checkReconnection(u32 timeoutSeconds, bool acceptAnyLoginResult)
{
    // One try of the first round when the timeout leaves less: the delays before the send and the read and a
    // 500 ms wait for the reply.
    constexpr std::chrono::milliseconds kShortTry{620};
    const auto start = now();
    const auto end = start + std::chrono::seconds(timeoutSeconds);
    bool firstRound = true;
    while (true) {
        bool answered = false;
        if (connection) {
            u32 mode = 0;
            bool modeRead = false;
            {
                // Only the wait for the controller's first answer ends at the timeout. The engine ends its tries
                // there too and hands the time left down to the link, so a reply that the link would wait for (an
                // HTTP answer up to 10 s) cannot carry the wait past it. The first round always gets one short
                // try, so a timeout of 0 still asks once.
                const auto waitEnd = firstRound ? std::max(end, start + kShortTry) : end;
                const auto bounded = boundWaits(waitEnd);
                ComHelper::DeadlineScope boundedLink(*connection, waitEnd);
                modeRead = readBootMode(mode);
            }
            // A controller that answered gets its revision wait, its identity reads and its login with their own
            // tries, whatever is left of the timeout: cut short, they would fail a controller that is back.
            answered = modeRead && learnSessionOfMode(mode);
        }
        firstRound = false;
        if (answered) {
            const std::string user = comSessionState.sessionUser;
            const std::string password = comSessionState.sessionPassword;
            if (password.empty()) {
                // No password to log in with (none was given, or the controller refused it): no later round
                // could log in either.
                ZAN_LOG_WARNING("WARNING: no authentication data stored");
                return acceptAnyLoginResult;
            }
            u8 seconds = 0;
            ZANUserRecord scratch{};
            if (verifyPassword(user.c_str(), password.c_str(), &seconds, &scratch) == kResultLoginOk ||
                acceptAnyLoginResult) {
                return true;
            }
        }
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now()).count();
        if (left <= 0) {
            return false;
        }
        waitMs(static_cast<u32>(std::min<long long>(kRetryPauseMs, left)));
    }
}

} // namespace Corvane
