#include "ComHelper.h"

#include "CapabilityFlags.h"
#include "Clock.h"
#include "ComSessionState.h"
#include "CtrlInterfaceFactory.h"
#include "ICtrlInterface.h"
#include "Log.h"
#include "ZANCommandCodes.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace Corvane {

namespace {

constexpr u8 kMirrorBit = ZAN_PACKET_FLAG_MIRROR;
constexpr std::int64_t kKeepAliveMinimumSpacing = 5'000'000; // 0.5 s in ticks of 100 ns
constexpr u8 kUnknownNackDetail = 255;
constexpr u32 kFailedPollSendPauseMs = 100;

// The detail byte of a NACK; a reply too short to carry one counts as an unknown error.
u8 nackDetail(const ZANPacket &nack)
{
    return nack.length >= 5 && nack.length <= ZAN_PACKET_MAX_PAYLOAD ? nack.payload[4] : kUnknownNackDetail;
}

// A NACK that puts the answer off: the device has not answered yet.
bool asksToWait(const ZANPacket &nack)
{
    const u8 detail = nackDetail(nack);
    return detail == ZAN_NACK_DELAYED_RESPONSE || detail == ZAN_NACK_IN_PROGRESS;
}

const char *nackText(u8 detail)
{
    switch (detail) {
    case ZAN_NACK_INVALID_MSGID: return "Invalid MSGID";
    case ZAN_NACK_INVALID_INPUT: return "Invalid input";
    case ZAN_NACK_COMMAND_FAILED: return "Command failed";
    case ZAN_NACK_NOT_IMPLEMENTED: return "Not implemented";
    case ZAN_NACK_UNAUTHORIZED: return "Unauthorized";
    case ZAN_NACK_NOT_AUTHORIZED: return "Cmd not authorized";
    case ZAN_NACK_SESSION_EXPIRED: return "Session expired";
    default: return "Unknown error";
    }
}

const char *delayedNackText(u8 detail)
{
    switch (detail) {
    case ZAN_NACK_DELAYED_RESPONSE: return "Delayed response already running";
    case ZAN_NACK_INVALID_MSGID: return "Invalid MSGID";
    case ZAN_NACK_INVALID_INPUT: return "Invalid input";
    case ZAN_NACK_COMMAND_FAILED: return "Command failed";
    case ZAN_NACK_NOT_IMPLEMENTED: return "Not implemented";
    case ZAN_NACK_UNAUTHORIZED: return "Unauthorized";
    default: return "Unknown error";
    }
}

void logRefusal(u8 detail)
{
    ZAN_LOG_WARNING("Command response failed with detail %?i: %s!", static_cast<int>(detail),
                    std::string(nackText(detail)));
}

// What a refused command leaves to try.
enum class NackRemedy { Retry, Login, GiveUp };

// Missing rights end the command; a session that has ended asks for a new login, except on controllers that
// no longer end sessions that way and for the boot loader's query.
NackRemedy nackRemedy(u8 detail, u8 msgId)
{
    if (detail == ZAN_NACK_NOT_AUTHORIZED) {
        ZAN_LOG_WARNING("Command is not authorized.");
        ZAN_LOG_WARNING("-----------------------------------------------");
        ZAN_LOG_WARNING("Check privilegies or if it is the first access,");
        ZAN_LOG_WARNING("change the password to be operative");
        ZAN_LOG_WARNING("-----------------------------------------------");
        return NackRemedy::GiveUp;
    }
    if (detail == ZAN_NACK_UNAUTHORIZED && controllerHas(kSessionTokenRevision)) {
        ZAN_LOG_WARNING("Command result is permission denied but new FW should not require "
                        "reauthentication.");
        logRefusal(detail);
        return NackRemedy::GiveUp;
    }
    logRefusal(detail);
    const bool sessionEnded =
        detail == ZAN_NACK_SESSION_EXPIRED || (detail == ZAN_NACK_UNAUTHORIZED && msgId != ZAN_CMD_GET_BOOT);
    return sessionEnded ? NackRemedy::Login : NackRemedy::Retry;
}

// A try after a re-authentication whose login the controller refused could only log in with the same password
// again, and every refused login counts toward the account's lock: the command ends here.
void endIfLoginRefused(u32 &attempts, u32 maxAttempts)
{
    if (comSessionState.reloginRefusal != 0) {
        attempts = maxAttempts;
    }
}

bool verified(IComHelperResponseCallback &callback, const ZANPacket *request, const ZANPacket *response)
{
    if (callback.verify(callback.getContext(), response, request)) {
        ZAN_LOG_TRACE("Response verification succeeded!");
        return true;
    }
    ZAN_LOG_ERROR("Response verification failed!");
    return false;
}

// Whether `response` answers `request`: its sequence number, and a mirror bit that keeps the safety rule (a
// mirror bit that was not asked for is only logged).
bool answersRequest(const ZANPacket &request, const ZANPacket &response)
{
    if (response.seq != request.seq) {
        ZAN_LOG_WARNING("Response to other command received");
        ZAN_LOG_WARNING("seq num: TX %?i RX %?i", static_cast<int>(request.seq), static_cast<int>(response.seq));
        ZAN_LOG_WARNING("seq id: TX %?i RX %?i", static_cast<int>(request.msgId), static_cast<int>(response.msgId));
        return false;
    }
    const bool sentMirror = (request.flags & kMirrorBit) != 0;
    const bool receivedMirror = (response.flags & kMirrorBit) != 0;
    if (!sentMirror && receivedMirror) {
        ZAN_LOG_WARNING("Safety protocol violation for mirroring bit in command %?i: sent %b, received %b",
                        static_cast<int>(request.msgId), sentMirror, receivedMirror);
    } else if (sentMirror && !receivedMirror) {
        ZAN_LOG_ERROR(
            "Safety protocol violation for mirroring bit in command %?i: sent %b, received %b (packet ignored)",
            static_cast<int>(request.msgId), sentMirror, receivedMirror);
        return false;
    }
    return true;
}

// A new login does not use up an attempt of the command that needed it.
void refundAttempt(u32 &attempts)
{
    if (attempts > 1) {
        --attempts;
    }
}

void sleepMs(u32 milliseconds)
{
    if (milliseconds != 0) {
        processClock().sleepFor(std::chrono::milliseconds(milliseconds));
    }
}

u32 preSendDelay(u32 requested)
{
    return capabilityFlags.fastTiming ? capabilityFlags.fastPreSendDelayMs : requested;
}

u32 preReadDelay(u32 requested)
{
    return capabilityFlags.fastTiming ? capabilityFlags.fastPreReadDelayMs : requested;
}

void countAttempt(u32 &attempts)
{
    if (attempts < std::numeric_limits<u32>::max()) {
        ++attempts;
    }
}

struct PollTiming {
    u32 intervalMs;
    u32 preReadMs;
    u32 preSendMs;
};

PollTiming pollTimingFor(u8 msgId)
{
    switch (msgId) {
    case ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER:
        return controllerHas(kQuickDiscoveryRevision) ? PollTiming{500, 3000, 20} : PollTiming{100, 100, 20};
    case ZAN_CMD_COMMIT:
    case ZAN_CMD_SET_DEFAULT_PARAM:
    case ZAN_CMD_SET_DEFAULT_PARAM_DYNAMIC: return {1000, 100, 20};
    // firmware-update transfers pace themselves
    case ZAN_CMD_JUP_FWUPDATE_START:
    case ZAN_CMD_JUP_FWUPDATE_OPEN_SESSION:
    case ZAN_CMD_JUP_FWUPDATE_DATA:
    case ZAN_CMD_JUP_FWUPDATE_CLOSE_SESSION:
    case ZAN_CMD_NETX_FWUPDATE_OPEN_SESSION:
    case ZAN_CMD_NETX_FWUPDATE_DATA:
    case ZAN_CMD_NETX_FWUPDATE_CLOSE_SESSION:
    case ZAN_CMD_JUP_INTERNAL_INFO_GET:
    case ZAN_CMD_NETX_FWUPDATE_START_SESSION: return {1, 5, 1};
    default: return {100, 100, 20};
    }
}

// Hands the engine's deadline to the transport for one exchange, under the transport mutex; the keep-alive echo
// and the callers that use the transport directly then find it without one.
class TransportDeadline {
public:
    TransportDeadline(ICtrlInterface &transport, const ComHelper::TimePoint *deadline)
        : _transport(transport), _previous(transport.deadline())
    {
        if (deadline != nullptr && (!_previous || *deadline < *_previous)) {
            _transport.setDeadline(*deadline);
        }
    }
    ~TransportDeadline() { _transport.setDeadline(_previous); }
    TransportDeadline(const TransportDeadline &) = delete;
    TransportDeadline &operator=(const TransportDeadline &) = delete;

private:
    ICtrlInterface &_transport;
    std::optional<ComHelper::TimePoint> _previous;
};

// Clears a flag when the scope ends, also when the callback throws.
class FlagScope {
public:
    explicit FlagScope(bool &flag) : _flag(flag) { _flag = true; }
    ~FlagScope() { _flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &_flag;
};

} // namespace

// One task looks after the links of every open engine: a thread started and ended per connection cost more
// than the connection's own exchanges. It waits without a timer while no link is open.
class KeepAliveTask {
public:
    static KeepAliveTask &instance()
    {
        // Never destroyed: an engine left open at exit still finds its task when it closes.
        static KeepAliveTask *task = new KeepAliveTask;
        return *task;
    }

    void add(ComHelper *helper)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            helper->_keepAliveSent = false;
            helper->_lastKeepAlive = 0;
            _helpers.push_back(helper);
            // A child process made by fork has none of its parent's threads.
            const pid_t process = ::getpid();
            if (_process != process) {
                _process = process;
                std::thread(&KeepAliveTask::run, this).detach();
            }
        }
        // Woken after the mutex is free, the task does not block on it at once and need not be woken again.
        _wake.notify_all();
    }

    // Returns once no echo of `helper` is under way; no further one starts.
    void remove(ComHelper *helper)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _helpers.erase(std::remove(_helpers.begin(), _helpers.end(), helper), _helpers.end());
        _wake.wait(lock, [this, helper] { return _checking != helper; });
    }

private:
    KeepAliveTask() = default;

    void run()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        const pid_t process = _process;
        while (process == ::getpid()) {
            _wake.wait(lock, [this] { return !_helpers.empty(); });
            // Each echo runs outside the mutex, so opening or closing another link never waits for it; closing
            // this link does (remove() waits while it is `_checking`).
            const std::vector<ComHelper *> open = _helpers;
            for (ComHelper *helper : open) {
                if (std::find(_helpers.begin(), _helpers.end(), helper) == _helpers.end()) {
                    continue; // closed meanwhile
                }
                _checking = helper;
                lock.unlock();
                helper->keepAliveCheck();
                lock.lock();
                _checking = nullptr;
                _wake.notify_all();
            }
            // A short pause instead of spinning.
            _wake.wait_for(lock, ComHelper::kKeepAliveCheckInterval);
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<ComHelper *> _helpers;
    ComHelper *_checking = nullptr;
    pid_t _process = 0;
};

std::string ComHelper::getCommandName(u8 id)
{
    return ZANCommand_name(id);
}

ComHelper::ComHelper(KeepAliveSessionCallback keepAliveSessionCallback, void *owner)
    : _keepAliveSessionCallback(keepAliveSessionCallback), _owner(owner)
{
}

ComHelper::~ComHelper()
{
    close();
}

bool ComHelper::splitHostPort(const std::string &address, std::string &host, u16 &port)
{
    return CtrlInterfaceFactory::splitHostPort(address, host, port);
}

bool ComHelper::open(const std::string &deviceType, const std::string &address)
{
    stopTransport();
    _transport = CtrlInterfaceFactory::open(deviceType, address);
    if (!_transport) {
        return false;
    }
    KeepAliveTask::instance().add(this);
    return true;
}

void ComHelper::stopTransport()
{
    if (_transport) {
        KeepAliveTask::instance().remove(this);
    }
    _transport.reset();
}

void ComHelper::close()
{
    _sequence = 0;
    _keepAliveSessionCallback = nullptr;
    _owner = nullptr;
    stopTransport();
}

ComHelper::DeadlineScope::DeadlineScope(ComHelper &helper, TimePoint deadline)
    : DeadlineScope(helper._deadline, deadline)
{
}

ComHelper::DeadlineScope::DeadlineScope(std::optional<TimePoint> &slot, TimePoint deadline)
    : _slot(slot), _previous(slot)
{
    if (!_previous || deadline < *_previous) {
        _slot = deadline;
    }
}

ComHelper::DeadlineScope::~DeadlineScope()
{
    _slot = _previous;
}

bool ComHelper::deadlinePassed() const
{
    return _deadline && processClock().now() >= *_deadline;
}

u8 ComHelper::nextSequence()
{
    return _sequence++;
}

bool ComHelper::isHttpOrBulkUsb() const
{
    return _transport && _transport->isHttpOrBulkUsb();
}

void ComHelper::keepAliveCheck()
{
    std::unique_lock<std::recursive_mutex> guard(_transport->mutex(), std::try_to_lock);
    if (!guard.owns_lock()) {
        return;
    }
    if (_transport->isIdleExpired() &&
        (!_keepAliveSent || ICtrlInterface::nowTicks() - _lastKeepAlive > kKeepAliveMinimumSpacing)) {
        ZAN_LOG_INFO("Keep alive connection");
        _transport->keepAlive();
        _lastKeepAlive = ICtrlInterface::nowTicks();
        _keepAliveSent = true;
    }
}

bool ComHelper::sendRequest(ZANPacket *request, u8 channel)
{
    // The command's name is a string built per call: only for a line that is written.
    if (Log::passes(Poco::Message::PRIO_DEBUG)) {
        ZAN_LOG_DEBUG("Sending command %s (%?i) with token %s", getCommandName(request->msgId),
                      static_cast<int>(request->msgId), Log::maskedToken(request->token));
    }
    u8 buffer[ZAN_PACKET_MAX_ENCODED];
    u16 length = 0;
    if (ZANPacket_encode(request, buffer, sizeof buffer, &length) != ZAN_PACKET_OK) {
        return false;
    }
    const int written = channel == kDefaultChannel
                            ? _transport->write(buffer, length)
                            : _transport->writeTo(nullptr, channel, nullptr, 0, buffer, length, -1);
    if (written != static_cast<int>(length)) {
        ZAN_LOG_ERROR("Send command %?i failed - Written %?i bytes", static_cast<int>(request->msgId), written);
        return false;
    }
    return true;
}

bool ComHelper::readResponse(u32 timeoutMs, ZANPacket *response, u8 channel)
{
    u8 buffer[ZAN_PACKET_MAX_ENCODED];
    std::memset(buffer, 0xFF, sizeof buffer);
    const int received = channel == kDefaultChannel ? _transport->read(buffer, sizeof buffer, timeoutMs)
                                                    : _transport->readFrom(nullptr, buffer, sizeof buffer, timeoutMs);
    if (received <= 0) {
        ZAN_LOG_TRACE("Read command failed - read %?i bytes", received);
        return false;
    }
    // Only the bytes that arrived count: a short reply must not be completed by the filler.
    const u16 length = static_cast<u16>(std::min<int>(received, static_cast<int>(sizeof buffer)));
    const int code = ZANPacket_decode(buffer, length, response);
    if (code != ZAN_PACKET_OK) {
        ZAN_LOG_TRACE("Decode message %?i failed - error code %i", static_cast<int>(response->msgId), code);
        return false;
    }
    return true;
}

bool ComHelper::readResponseWithTimeout(u32 timeoutMs, ZANPacket *response, u8 channel, const TimePoint *deadline)
{
    if (!_transport->supportsReadPolling()) {
        // One read per try, whose reply has the link's own limit (an HTTP answer its request time-out; the
        // caller's read time-out is the poll window of the links that poll), cut to the time the deadline leaves.
        u32 left = 0;
        if (deadline != nullptr) {
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*deadline - processClock().now()).count();
            left = static_cast<u32>(std::clamp<long long>(ms, 1, std::numeric_limits<u32>::max()));
        }
        return readResponse(left, response, channel);
    }
    TimePoint end = processClock().now() + std::chrono::milliseconds(timeoutMs);
    if (deadline != nullptr && *deadline < end) {
        end = *deadline;
    }
    while (true) {
        // Each read waits only for the time left: a poll that starts late must not overrun the end.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - processClock().now()).count();
        if (readResponse(static_cast<u32>(std::max<long long>(left, 1)), response, channel)) {
            return true;
        }
        if (!_transport->supportsReadPolling() || processClock().now() >= end) {
            return false;
        }
    }
}

bool ComHelper::sendAndReceive(ZANPacket *request, ZANPacket *response, u32 &attempts, u32 maxAttempts,
                               u32 preSendDelayMs, u32 preReadDelayMs, u32 readTimeoutMs, u8 channel,
                               const TimePoint *deadline)
{
    std::lock_guard<std::recursive_mutex> guard(_transport->mutex());
    TransportDeadline bounded(*_transport, deadline);
    // Every try of this exchange resends the same number.
    request->seq = _sequence++;
    do {
        sleepMs(preSendDelay(preSendDelayMs));
        if (sendRequest(request, channel)) {
            sleepMs(preReadDelay(preReadDelayMs));
            if (readResponseWithTimeout(readTimeoutMs, response, channel, deadline)) {
                countAttempt(attempts);
                return true;
            }
            ZAN_LOG_DEBUG("Read response failed (retry %?i on max %?i)", attempts, maxAttempts);
            if (capabilityFlags.fastTiming) {
                sleepMs(capabilityFlags.fastRetryDelayMs);
            }
        } else if (deadline != nullptr) {
            // The delayed poll retries for minutes: a link that refuses every send at once must not make it spin.
            sleepMs(kFailedPollSendPauseMs);
        }
        countAttempt(attempts);
    } while (attempts < maxAttempts && (deadline == nullptr || processClock().now() < *deadline));
    return false;
}

bool ComHelper::reauthenticate(ZANPacket *request, int &reauthentications)
{
    if (_reauthenticating) {
        ZAN_LOG_WARNING("Login refused inside a re-authentication: no further re-authentication");
        return false;
    }
    if (reauthentications >= kMaxReauthenticationsPerCommand) {
        ZAN_LOG_WARNING("Re-authentication limit of %?i reached for command %?i", kMaxReauthenticationsPerCommand,
                        static_cast<int>(request->msgId));
        return false;
    }
    if (_keepAliveSessionCallback == nullptr) {
        return false;
    }
    ++reauthentications;
    FlagScope scope(_reauthenticating);
    return _keepAliveSessionCallback(_owner, request);
}

int ComHelper::sendCommand(ZANPacket *request, ZANPacket *response, u32 maxAttempts, u32 preSendDelayMs,
                           u32 preReadDelayMs, u32 readTimeoutMs, IComHelperResponseCallback *callback, u8 channel)
{
    _answered = false;
    if (request == nullptr || response == nullptr || callback == nullptr || callback->verify == nullptr ||
        !_transport) {
        return -1;
    }
    const TimePoint *deadline = _deadline ? &*_deadline : nullptr;
    u32 attempts = 0;
    int reauthentications = 0;
    // A login made on the way runs through this engine too: the command's own answers are counted here.
    bool answered = false;
    const auto finish = [this, &answered](int result) {
        _answered = answered;
        return result;
    };
    while (attempts < maxAttempts && !deadlinePassed()) {
        if (!sendAndReceive(request, response, attempts, maxAttempts, preSendDelayMs, preReadDelayMs, readTimeoutMs,
                            channel, deadline) ||
            !answersRequest(*request, *response)) {
            continue;
        }
        const bool waiting = response->msgId == ZAN_CMD_NACK && asksToWait(*response);
        answered = answered || !waiting;
        switch (response->msgId) {
        case ZAN_CMD_ACK:
            if (verified(*callback, request, response)) {
                return finish(0);
            }
            break;
        case ZAN_CMD_NACK: {
            _answered = false;
            const bool done =
                answerNack(request, response, channel, *callback, attempts, maxAttempts, reauthentications);
            answered = answered || (waiting && _answered); // the delayed answer, when one came
            if (done) {
                return finish(0);
            }
            break;
        }
        case ZAN_CMD_UNAUTHORIZED:
            ZAN_LOG_WARNING("Command response unauthorized!");
            if (reauthenticate(request, reauthentications)) {
                refundAttempt(attempts);
            } else {
                endIfLoginRefused(attempts, maxAttempts);
            }
            break;
        default: ZAN_LOG_WARNING("Command response something else!"); break;
        }
    }
    return finish(-1);
}

bool ComHelper::answerNack(ZANPacket *request, ZANPacket *response, u8 channel, IComHelperResponseCallback &callback,
                           u32 &attempts, u32 maxAttempts, int &reauthentications)
{
    const u8 detail = nackDetail(*response);
    if (detail == ZAN_NACK_DELAYED_RESPONSE || detail == ZAN_NACK_IN_PROGRESS) {
        ZAN_LOG_DEBUG("Command needs delayed response!");
        if (pollDelayedResponse(request, response, channel)) {
            return verified(callback, request, response);
        }
        ZAN_LOG_ERROR("Delayed response failed!");
        return false;
    }
    switch (nackRemedy(detail, request->msgId)) {
    case NackRemedy::GiveUp: attempts = maxAttempts; break;
    case NackRemedy::Login:
        if (reauthenticate(request, reauthentications)) {
            refundAttempt(attempts);
            ZAN_LOG_DEBUG("\r\n\n\n keepAliveSession %?i \n\n\n", attempts);
        } else {
            ZAN_LOG_ERROR("keepAliveSession failed");
            endIfLoginRefused(attempts, maxAttempts);
        }
        break;
    case NackRemedy::Retry: break;
    }
    return false;
}

bool ComHelper::pollDelayedResponse(ZANPacket *request, ZANPacket *response, u8 channel)
{
    ZAN_LOG_DEBUG("Starting delayed response poll cycle");
    ZANPacket poll;
    std::memset(&poll, 0, sizeof poll);
    ZANPacket_initHeader(&poll, ZAN_CMD_GET_DELAYED_RESPONSE, 0, nextSequence(), comSessionState.sessionToken);
    const PollTiming timing = pollTimingFor(request->msgId);
    TimePoint deadline = processClock().now() + kDelayedResponseDeadline;
    if (_deadline && *_deadline < deadline) {
        deadline = *_deadline;
    }
    u32 attempts = 0;
    while (processClock().now() < deadline) {
        const bool received = sendAndReceive(&poll, response, attempts, std::numeric_limits<u32>::max(),
                                             timing.preSendMs, timing.preReadMs, 500, channel, &deadline);
        if (received && response->seq == poll.seq) {
            switch (response->msgId) {
            case ZAN_CMD_ACK:
                ZAN_LOG_DEBUG("Delayed Command OK!");
                _answered = true;
                return true;
            case ZAN_CMD_NACK: {
                const u8 detail = nackDetail(*response);
                if (detail == ZAN_NACK_IN_PROGRESS) {
                    ZAN_LOG_TRACE("Delayed response in progress");
                    break;
                }
                _answered = true;
                ZAN_LOG_WARNING("Command delayed response failed with detail %?i: %s!", static_cast<int>(detail),
                                std::string(delayedNackText(detail)));
                return false;
            }
            case ZAN_CMD_UNAUTHORIZED: ZAN_LOG_WARNING("Command delayed response unauthorized!"); break;
            default: ZAN_LOG_WARNING("Command delayed response something else!"); break;
            }
        } else if (received) {
            ZAN_LOG_INFO("Response to other command received");
        }
        sleepMs(timing.intervalMs);
    }
    ZAN_LOG_WARNING("Delayed response not complete after %?i s", static_cast<int>(kDelayedResponseDeadline.count()));
    return false;
}

int ComHelper::sendCommandOnce(ZANPacket *request, ZANPacket *response)
{
    if (request == nullptr || response == nullptr || !_transport) {
        return -1;
    }
    if (deadlinePassed()) {
        return -1;
    }
    std::lock_guard<std::recursive_mutex> guard(_transport->mutex());
    TransportDeadline bounded(*_transport, _deadline ? &*_deadline : nullptr);
    request->seq = _sequence++;
    sleepMs(capabilityFlags.fastPreSendDelayMs);
    if (!sendRequest(request, kDefaultChannel)) {
        return -1;
    }
    sleepMs(capabilityFlags.fastPreReadDelayMs);
    if (!readResponseWithTimeout(500, response, kDefaultChannel, _deadline ? &*_deadline : nullptr)) {
        return -1;
    }
    if (response->seq != request->seq) {
        ZAN_LOG_WARNING("Response to other command received");
        return -3;
    }
    switch (response->msgId) {
    case ZAN_CMD_ACK: return 0;
    case ZAN_CMD_NACK: {
        const u8 detail = nackDetail(*response);
        return detail == ZAN_NACK_UNAUTHORIZED || detail == ZAN_NACK_SESSION_EXPIRED ? 1 : -2;
    }
    default: return -1;
    }
}

} // namespace Corvane
