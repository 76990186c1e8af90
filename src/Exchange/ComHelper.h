// Request and response engine over one transport: retries, sequence and mirroring checks, reply verification,
// delayed-response polling, re-authentication and the keep-alive task.
#pragma once

#include "IComHelperResponseCallback.h"
#include "ZANPacket.h"
#include "ZANTypes.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ICtrlInterface;

namespace Corvane {

class ComHelper {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Logs in again for `owner`; true when a new session is in place. It may write the new token into `request`.
    using KeepAliveSessionCallback = bool (*)(void *owner, ZANPacket *request);

    static constexpr u8 kDefaultChannel = 255;
    // A device that refuses every new session must not keep one command going for ever.
    static constexpr int kMaxReauthenticationsPerCommand = 3;
    static constexpr std::chrono::seconds kDelayedResponseDeadline{180};
    static constexpr std::chrono::milliseconds kKeepAliveCheckInterval{100};

    // Bounds the exchanges made while it lives, re-authentications included: no attempt starts once `deadline`
    // (process clock) has passed, and a reply is awaited only for the time left. An enclosing scope with an
    // earlier deadline keeps it. Exchanges run on one thread at a time, the one that holds the scope.
    // The same nesting serves a layer above that keeps its own deadline in `slot` and bounds its waits its own
    // way (the device manager fits its tries into the time left).
    class DeadlineScope {
    public:
        DeadlineScope(ComHelper &helper, TimePoint deadline);
        DeadlineScope(std::optional<TimePoint> &slot, TimePoint deadline);
        ~DeadlineScope();
        DeadlineScope(const DeadlineScope &) = delete;
        DeadlineScope &operator=(const DeadlineScope &) = delete;

    private:
        std::optional<TimePoint> &_slot;
        std::optional<TimePoint> _previous;
    };

    ComHelper(KeepAliveSessionCallback keepAliveSessionCallback, void *owner);
    ~ComHelper();
    ComHelper(const ComHelper &) = delete;
    ComHelper &operator=(const ComHelper &) = delete;

    // Types "usb", "http" and "https"; the address is a USB serial number or a host with an optional ":port".
    bool open(const std::string &deviceType, const std::string &address);
    void close();

    u8 nextSequence();
    ICtrlInterface *getCtrlInterface() const { return _transport.get(); }
    bool isHttpOrBulkUsb() const;

    // 0 when a verified reply is in `response`, -1 otherwise.
    int sendCommand(ZANPacket *request, ZANPacket *response, u32 maxAttempts, u32 preSendDelayMs, u32 preReadDelayMs,
                    u32 readTimeoutMs, IComHelperResponseCallback *callback, u8 channel = kDefaultChannel);
    // Whether the last sendCommand got an answer of its own from the device: an acknowledgement (even one that
    // failed its check) or a refusal, one that asks for a new login too. A NACK that asks for patience is none.
    bool lastCommandAnswered() const { return _answered; }
    // One exchange: 0 ACK, 1 NACK that asks for a new login, -2 other NACK, -3 other sequence, -1 otherwise.
    int sendCommandOnce(ZANPacket *request, ZANPacket *response);

    // Name of a message id for log lines; "??" for an id without a name.
    static std::string getCommandName(u8 id);
    // Host before the first colon and the decimal port after it (0 without a colon); false for a bad port.
    static bool splitHostPort(const std::string &address, std::string &host, u16 &port);

    // True once the deadline of a live DeadlineScope has passed.
    bool deadlinePassed() const;

private:
    bool sendRequest(ZANPacket *request, u8 channel);
    bool readResponse(u32 timeoutMs, ZANPacket *response, u8 channel);
    // Repeats the read on links that poll until `timeoutMs` or `deadline` (may be null), whichever comes first.
    bool readResponseWithTimeout(u32 timeoutMs, ZANPacket *response, u8 channel, const TimePoint *deadline);
    // One exchange with retries under the transport mutex; `deadline` (may be null) ends the retries early.
    bool sendAndReceive(ZANPacket *request, ZANPacket *response, u32 &attempts, u32 maxAttempts, u32 preSendDelayMs,
                        u32 preReadDelayMs, u32 readTimeoutMs, u8 channel, const TimePoint *deadline);
    bool pollDelayedResponse(ZANPacket *request, ZANPacket *response, u8 channel);
    // Acts on the NACK in `response`: fetches the delayed answer, ends the attempts, or logs in again. True when
    // the delayed answer came and passed `callback`.
    bool answerNack(ZANPacket *request, ZANPacket *response, u8 channel, IComHelperResponseCallback &callback,
                    u32 &attempts, u32 maxAttempts, int &reauthentications);
    bool reauthenticate(ZANPacket *request, int &reauthentications);
    // One look of the keep-alive task at this link: an echo when it has been idle too long. Skipped while an
    // exchange holds the link, which then is not idle.
    void keepAliveCheck();
    void stopTransport();

    friend class KeepAliveTask;

    u8 _sequence = 0;
    std::unique_ptr<ICtrlInterface> _transport;
    KeepAliveSessionCallback _keepAliveSessionCallback;
    void *_owner;
    // The keep-alive task's own record of its echoes on this link; only that task reads and writes them.
    bool _keepAliveSent = false;
    std::int64_t _lastKeepAlive = 0;
    // The callback's own logins run through this engine; a refusal there must not start another login.
    bool _reauthenticating = false;
    // Set while a DeadlineScope lives.
    std::optional<TimePoint> _deadline;
    bool _answered = false;
};

} // namespace Corvane
