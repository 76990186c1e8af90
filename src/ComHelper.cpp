/*
 * Carries command packets to the controller over USB, HTTP or HTTPS and brings back the matching
 * replies. open() picks the transport and starts a background task that keeps an idle link alive.
 * sendCommand() runs numbered exchanges through sendAndReceive(), sorts the replies, polls for
 * delayed results and logs in again when the session is refused; sendCommandOnce() makes a single
 * plain try. Exchanges and keep-alives share the transport's recursive mutex, so neither cuts into
 * the other. Delays come from the global capability flags, and waits between tries run on the
 * process clock.
 */
#include "ComHelper.h"

#include "CapabilityFlags.h"
#include "Clock.h"
#include "ComSessionState.h"
#include "CtrlBulkUsbInterface.h"
#include "CtrlHttpInterface.h"
#include "CtrlHttpsInterface.h"
#include "CtrlUsbDetector.h"
#include "ICtrlInterface.h"
#include "Log.h"
#include "ZANCommandCodes.h"

#include <array>
#include <cstring>
#include <limits>
#include <string_view>

namespace Corvane {

namespace {

struct CommandName {
    u8 id;
    std::string_view name;
};

// Rows are found by id and not by position, since the ids jump from 106 to 200 and 255. The array
// size has to follow the row count: too many rows do not compile, and a larger size adds rows with
// id 0 and an empty name, which stay hidden only because ACK comes first.
constexpr std::array<CommandName, 109> kCommandNames{{
    {0, "ACK"},
    {1, "GET_PARAMETER"},
    {2, "SET_PARAMETER"},
    {3, "COMMIT"},
    {4, "SET_NODEID"},
    {5, "RESET_NODEID"},
    {6, "GET_EVENT_LOG_START"},
    {7, "GET_NEXT_EVENT_LOG"},
    {8, "SET_OSSD"},
    {9, "GET_DIAGNOSTIC_LOG_START"},
    {10, "FORMAT_LOG"},
    {11, "SET_DEFAULT_PARAM"},
    {12, "SET_FAULT_INJECTION"},
    {13, "SET_SERIAL_NUMBER_S"},
    {14, "GET_SERIAL_NUMBER_S"},
    {15, "GET_EVENT_CONFIGURATION_LOG_START"},
    {16, "GET_NEXT_EVENT_CONFIGURATION_LOG"},
    {17, "GET_BOOT"},
    {18, "SET_BOOTLOADER"},
    {19, "VERIFY_PASSWORD"},
    {20, "SET_PASSWORD"},
    {21, "GET_RANDOM_NUM"},
    {22, "GET_SESSION_STATE"},
    {23, "SET_SENSOR_VALUE"},
    {24, "GET_SENSOR_VALUE"},
    {25, "GET_FW_HW_REV_S"},
    {26, "GET_STATUS"},
    {27, "GET_PARAM_REV"},
    {28, "BLINK_LED"},
    {29, "GET_SENSOR_ALARM_STATUS"},
    {30, "FIX_ANGLE"},
    {31, "SET_SENSOR_DEFAULT"},
    {32, "GET_VALIDATION_STATUS"},
    {33, "GET_MUTING_TIME"},
    {34, "GET_SENSOR_FIELD_V0"},
    {35, "SET_SENSOR_FIELD_V0"},
    {36, "APPLY_FIELDSET_ID"},
    {37, "GET_NEXT_EVENT_DIAGNISTIC_LOG"},
    {38, "SET_DEFAULT_PARAM_DYNAMIC"},
    {39, "GET_DISCOVERY_SERIAL_NUMBER"},
    {40, "JUP_FWUPDATE_START"},
    {41, "JUP_FWUPDATE_OPEN_SESSION"},
    {42, "JUP_FWUPDATE_DATA"},
    {43, "JUP_FWUPDATE_CLOSE_SESSION"},
    {44, "NACK"},
    {45, "GET_DELAYED_RESPONSE"},
    {46, "ALARM_INFO"},
    {47, "SET_CONFIG_SESSION"},
    {48, "GET_FW_HW_REV_C"},
    {49, "SET_SERIAL_NUMBER_C"},
    {50, "GET_SERIAL_NUMBER_C"},
    {51, "GET_LOG_PARAMETERS"},
    {52, "GET_SENSOR_FIELD_V1"},
    {53, "SET_SENSOR_FIELD_V1"},
    {54, "GET_CONFIGURATION_CRC"},
    {55, "GET_CONFIGURATION_HASH"},
    {56, "RESET_CAN_STATISTICS"},
    {57, "GET_CAN_STATISTICS"},
    {58, "NETX_FWUPDATE_OPEN_SESSION"},
    {59, "NETX_FWUPDATE_DATA"},
    {60, "NETX_FWUPDATE_CLOSE_SESSION"},
    {61, "GET_INFO_REV_S"},
    {62, "CLOSE_SESSION"},
    {63, "EXT_FLASH_OPEN"},
    {64, "EXT_FLASH_WRITE"},
    {65, "EXT_FLASH_READ"},
    {66, "EXT_FLASH_CLOSE"},
    {67, "RCS_READER_START"},
    {68, "RCS_READER_STOP"},
    {69, "RCS_READER_GET"},
    {70, "JUP_INTERNAL_INFO_START"},
    {71, "JUP_INTERNAL_INFO_STOP"},
    {72, "JUP_INTERNAL_INFO_GET"},
    {73, "SET_NSAFE_STRING"},
    {74, "GET_NSAFE_STRING"},
    {75, "READ_SYS_CONFIG"},
    {76, "WRITE_SYS_CONFIG"},
    {77, "CREATE_SECURE_CHANNEL"},
    {78, "SET_SECURE_PASSWORD"},
    {79, "VERIFY_SECURE_PASSWORD"},
    {80, "GET_STREAMED_CONFIG"},
    {81, "SET_STREAMED_CONFIG"},
    {82, "RESET_NEXT"},
    {83, "SELECT_USER"},
    {84, "CREATE_USER"},
    {85, "DELETE_USER"},
    {86, "FORMAT_USER"},
    {87, "UPDATE_USER_STATUS"},
    {88, "UPDATE_USER_ACCESS_LEVEL"},
    {89, "GET_USER_LIST"},
    {90, "NETX_FWUPDATE_START_SESSION"},
    {91, "HEATMAP_READER_START"},
    {92, "HEATMAP_READER_STOP"},
    {93, "HEATMAP_READER_GET"},
    {94, "SET_TIMESTAMP"},
    {95, "GET_TIMESTAMP"},
    {96, "FEE_OPEN"},
    {97, "FEE_WRITE"},
    {98, "FEE_READ"},
    {99, "FEE_CLOSE"},
    {100, "HEARTBEAT"},
    {101, "SET_PARAM_STRUCT"},
    {102, "GET_PARAM_STRUCT"},
    {103, "GET_RT_DATA"},
    {104, "ST_BACKUP_REQUEST"},
    {105, "ST_BACKUP_RESULT"},
    {106, "ST_RESTORE_STATUS"},
    {200, "DO_CIP_SAFETY_ACTION"},
    {255, "UNAUTHORIZED"},
}};

constexpr u8 kMirrorBit = ZAN_PACKET_FLAG_MIRROR;
constexpr std::int64_t kKeepAliveMinimumSpacing = 5'000'000; // 0.5 s in ticks of 100 ns
constexpr u8 kUnknownNackDetail = 255;
constexpr u32 kFailedPollSendPauseMs = 100;

// The detail byte of a NACK; a reply too short to carry one counts as an unknown error.
u8 nackDetail(const ZANPacket &nack)
{
    // The detail is the fifth payload byte, so a length of 4 is already too short. The upper bound
    // keeps a wrong length from being taken as proof that the byte is there.
    return nack.length >= 5 && nack.length <= ZAN_PACKET_MAX_PAYLOAD ? nack.payload[4] : kUnknownNackDetail;
}

const char *nackText(u8 detail)
{
    switch (detail) {
    case 1: return "Invalid MSGID";
    case 2: return "Invalid input";
    case 4: return "Command failed";
    case 5: return "Not implemented";
    case 6: return "Unauthorized";
    case 7: return "Cmd not authorized";
    case 8: return "Session expired";
    default: return "Unknown error";
    }
}

// Differs from nackText() in detail 0: as the first answer to a command it starts the polling, but
// as the answer to a poll it ends it as a failure.
const char *delayedNackText(u8 detail)
{
    switch (detail) {
    case 0: return "Delayed response already running";
    case 1: return "Invalid MSGID";
    case 2: return "Invalid input";
    case 4: return "Command failed";
    case 5: return "Not implemented";
    case 6: return "Unauthorized";
    default: return "Unknown error";
    }
}

void sleepMs(u32 milliseconds)
{
    // Going through the process clock lets a replaced clock run these waits in its own time.
    if (milliseconds != 0) {
        processClock().sleepFor(std::chrono::milliseconds(milliseconds));
    }
}

u32 preSendDelay(u32 requested)
{
    // With fastTiming set, the requested delay is ignored, even when it is longer. preReadDelay()
    // follows the same rule.
    return capabilityFlags.fastTiming ? capabilityFlags.fastPreSendDelayMs : requested;
}

u32 preReadDelay(u32 requested)
{
    return capabilityFlags.fastTiming ? capabilityFlags.fastPreReadDelayMs : requested;
}

void countAttempt(u32 &attempts)
{
    // Stops at the maximum instead of wrapping to 0, because the delayed poll uses that maximum as
    // its attempt limit.
    if (attempts < std::numeric_limits<u32>::max()) {
        ++attempts;
    }
}

// The order is interval, pre-read, pre-send, while sendAndReceive() takes the pre-send delay
// first. With fastTiming set only intervalMs has an effect, as the other two are replaced by the
// fast delays.
struct PollTiming {
    u32 intervalMs;
    u32 preReadMs;
    u32 preSendMs;
};

PollTiming pollTimingFor(u8 msgId)
{
    switch (msgId) {
    case ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER:
        // With supportsZanPR200 the pause between polls is 500 ms and the requested wait before a
        // read 3000 ms; otherwise both are 100 ms.
        return capabilityFlags.supportsZanPR200 ? PollTiming{500, 3000, 20} : PollTiming{100, 100, 20};
    case ZAN_CMD_COMMIT:
    case ZAN_CMD_SET_DEFAULT_PARAM:
    case ZAN_CMD_SET_DEFAULT_PARAM_DYNAMIC:
        return {1000, 100, 20};
    case 40: case 41: case 42: case 43: // firmware-update transfers pace themselves
    case 58: case 59: case 60:
    case 72:
    case 90:
        return {1, 5, 1};
    default:
        return {100, 100, 20};
    }
}

// Clears a flag when the scope ends, also when the callback throws.
class FlagScope {
public:
    explicit FlagScope(bool &flag) : _flag(flag) { _flag = true; }
    ~FlagScope() { _flag = false; }
    // A copy would clear the flag when it is destroyed, while the first scope is still running.
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &_flag;
};

} // namespace

std::string ComHelper::getCommandName(u8 id)
{
    for (const CommandName &row : kCommandNames) {
        if (row.id == id) {
            return std::string(row.name);
        }
    }
    // An id without a row, such as 150, still gives printable text, so log lines can use the
    // result unchecked.
    return "??";
}

ComHelper::ComHelper(KeepAliveSessionCallback keepAliveSessionCallback, void *owner)
    : _keepAliveSessionCallback(keepAliveSessionCallback), _owner(owner)
{
}

ComHelper::~ComHelper()
{
    close();
}

// Splits at the first colon. Without one the whole text is the host, and port 0 tells open() to
// connect without naming a port. With a colon a usable number has to follow: "host:" leaves the
// value at 0 and fails.
bool ComHelper::splitHostPort(const std::string &address, std::string &host, u16 &port)
{
    const std::size_t colon = address.find(':');
    if (colon == std::string::npos) {
        host = address;
        port = 0;
        return true;
    }
    host = address.substr(0, colon);
    u64 value = 0;
    for (std::size_t i = colon + 1; i < address.size(); ++i) {
        const char c = address[i];
        if (c < '0' || c > '9') {
            // Text after the digits is ignored, so "host:8080/x" gives port 8080.
            break;
        }
        // Capping at each digit keeps a long run of digits from overflowing and wrapping round to
        // a number that looks valid.
        value = std::min<u64>(value * 10 + static_cast<u64>(c - '0'), 1'000'000);
    }
    // Above 65535 the number names no port; cutting it to 16 bits would reach a wrong one.
    if (value == 0 || value >= 65535) {
        port = 0;
        return false;
    }
    port = static_cast<u16>(value);
    return true;
}

bool ComHelper::open(const std::string &deviceType, const std::string &address)
{
    // The old link and its task go first, whatever follows. A failed open() therefore leaves no
    // transport, and sendCommand() then returns -1 at once.
    stopTransport();
    if (deviceType == "usb") {
        if (address.empty()) {
            ZAN_LOG_INFO("Opening USB channel from first available device");
        } else {
            ZAN_LOG_INFO("Opening USB channel to device #%s", address);
        }
        std::unique_ptr<ICtrlUsbInterface> transport = CtrlUsbDetector::createInterface(address);
        if (!transport) {
            ZAN_LOG_ERROR("No USB device found");
            return false;
        }
        if (!transport->open()) {
            ZAN_LOG_ERROR("Cannot open USB channel");
            return false;
        }
        _transport = std::move(transport);
    } else if (deviceType == "http" || deviceType == "https") {
        ZAN_LOG_INFO("Opening %s connection", deviceType);
        std::string host;
        u16 port = 0;
        if (!splitHostPort(address, host, port)) {
            ZAN_LOG_ERROR("Cannot parse connection address");
            return false;
        }
        std::unique_ptr<CtrlHttpInterface> transport;
        if (deviceType == "http") {
            transport = std::make_unique<CtrlHttpInterface>();
        } else {
            transport = std::make_unique<CtrlHttpsInterface>();
        }
        const bool connected = port != 0 ? transport->connect(host, port) : transport->connect(host);
        if (!connected) {
            ZAN_LOG_ERROR("Cannot open %s connection", deviceType);
            return false;
        }
        _transport = std::move(transport);
    } else {
        ZAN_LOG_ERROR("Cannot recognize device type");
        return false;
    }
    // Both the transport and this flag must be set before the task starts: the loop uses the
    // transport without a null check and returns at once when the flag is false.
    _running = true;
    _keepAliveTask = std::async(std::launch::async, &ComHelper::keepAliveLoop, this);
    return true;
}

void ComHelper::stopTransport()
{
    {
        // The flag changes under the mutex that the loop holds while it tests its wait condition.
        // Otherwise the notification could fall between that test and the wait, and the loop would
        // sleep out its whole interval.
        std::lock_guard<std::mutex> lock(_wakeMutex);
        _running = false;
    }
    _wake.notify_all();
    if (_keepAliveTask.valid()) {
        // The task has to end before the transport is destroyed, because it locks the transport's
        // mutex and calls into it on each round.
        _keepAliveTask.wait();
        _keepAliveTask = {};
    }
    _transport.reset();
}

void ComHelper::close()
{
    _sequence = 0;
    // Without the callback reauthenticate() returns false, so a refused session is no longer
    // renewed. open() does not set the callback or its owner again.
    _keepAliveSessionCallback = nullptr;
    _owner = nullptr;
    stopTransport();
}

u8 ComHelper::nextSequence()
{
    return _sequence++;
}

// HTTPS counts too, since CtrlHttpsInterface is handled as a CtrlHttpInterface. Without a
// transport both casts give null and the answer is false.
bool ComHelper::isHttpOrBulkUsb() const
{
    return dynamic_cast<const CtrlHttpInterface *>(_transport.get()) != nullptr ||
           dynamic_cast<const CtrlBulkUsbInterface *>(_transport.get()) != nullptr;
}

void ComHelper::keepAliveLoop()
{
    if (!_running) {
        return;
    }
    // Exempts the first keep-alive from the minimum spacing, since there is no earlier one to
    // measure from.
    bool sentOnce = false;
    std::int64_t lastKeepAlive = 0;
    while (_running) {
        {
            // sendAndReceive() holds the same mutex from the send to the reply, so a keep-alive
            // waits for a running exchange and cannot land between a request and its answer. It
            // can go out between two delayed polls, where the mutex is free.
            std::lock_guard<std::recursive_mutex> guard(_transport->mutex());
            if (_transport->isIdleExpired() &&
                (!sentOnce || ICtrlInterface::nowTicks() - lastKeepAlive > kKeepAliveMinimumSpacing)) {
                ZAN_LOG_INFO("Keep alive connection");
                _transport->keepAlive();
                lastKeepAlive = ICtrlInterface::nowTicks();
                sentOnce = true;
            }
        }
        // A short pause outside the mutex instead of spinning; close() cuts it short.
        std::unique_lock<std::mutex> lock(_wakeMutex);
        _wake.wait_for(lock, kKeepAliveCheckInterval, [this] { return !_running; });
    }
}

bool ComHelper::sendRequest(ZANPacket *request, u8 channel)
{
    ZAN_LOG_DEBUG("Sending command %s (%?i) with token 0x%08x", getCommandName(request->msgId),
                  static_cast<int>(request->msgId), static_cast<unsigned>(request->token));
    u8 buffer[ZAN_PACKET_MAX_ENCODED];
    u16 length = 0;
    if (ZANPacket_encode(request, buffer, sizeof buffer, &length) != ZAN_PACKET_OK) {
        return false;
    }
    // The default channel uses the transport's plain write(); another channel goes through
    // writeTo() with the channel number. readResponse() makes the same split, so both have to be
    // called with the same channel.
    const int written = channel == kDefaultChannel
                            ? _transport->write(buffer, length)
                            : _transport->writeTo(nullptr, channel, nullptr, 0, buffer, length, -1);
    // A partial write counts as a failure as well: the controller would have only part of the
    // packet.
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
    const int received = channel == kDefaultChannel
                             ? _transport->read(buffer, sizeof buffer, timeoutMs)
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

bool ComHelper::readResponseWithTimeout(u32 timeoutMs, ZANPacket *response, u8 channel)
{
    // Ticks are 100 ns, so 500 ms become 5,000,000 ticks.
    const std::int64_t deadline = ICtrlInterface::nowTicks() + static_cast<std::int64_t>(timeoutMs) * 10'000;
    while (true) {
        // A reply that cannot be decoded is treated like no reply, and a polling transport reads
        // on. Each read gets the full timeoutMs and the deadline is checked only afterwards, so
        // with 500 ms a read begun at 499 ms may still run its whole time.
        if (readResponse(timeoutMs, response, channel)) {
            return true;
        }
        // A transport without read polling gets a single read.
        if (!_transport->supportsReadPolling() || ICtrlInterface::nowTicks() > deadline) {
            return false;
        }
    }
}

bool ComHelper::sendAndReceive(ZANPacket *request, ZANPacket *response, u32 &attempts, u32 maxAttempts,
                               u32 preSendDelayMs, u32 preReadDelayMs, u32 readTimeoutMs, u8 channel,
                               const TimePoint *deadline)
{
    // Held over all tries, with their pauses, so that no other exchange can take this one's reply.
    // The mutex is recursive, so a thread that already holds it can call in here.
    std::lock_guard<std::recursive_mutex> guard(_transport->mutex());
    // Every try of this exchange resends the same number.
    request->seq = _sequence++;
    // Sends at least once, even when `attempts` has already reached the limit. The counter belongs
    // to the caller and runs on over several exchanges; an answered try counts as well. With a
    // deadline, the first limit reached ends the loop.
    do {
        sleepMs(preSendDelay(preSendDelayMs));
        if (sendRequest(request, channel)) {
            sleepMs(preReadDelay(preReadDelayMs));
            if (readResponseWithTimeout(readTimeoutMs, response, channel)) {
                countAttempt(attempts);
                return true;
            }
            ZAN_LOG_DEBUG("Read response failed (retry %?i on max %?i)", attempts, maxAttempts);
            // Gives the controller a pause after a lost reply before the same packet goes out
            // again.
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
    // The callback may send its own commands through this object. If one of them is refused, it
    // ends up here again, and without this flag logins would nest inside logins.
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
    // Counted before the callback runs, so failed logins use up the limit too and a session that
    // is refused each time cannot keep the command going.
    ++reauthentications;
    FlagScope scope(_reauthenticating);
    // The callback gets the very packet that is sent next, so a change it makes to the request
    // goes out with the following try.
    return _keepAliveSessionCallback(_owner, request);
}

// Returns 0 once an acknowledged reply has passed the callback's verification, and -1 in the other
// cases. One attempt counter covers the whole command: with maxAttempts 3, two lost replies and an
// answer on the third try leave no attempt for a reply that is then rejected. With maxAttempts 0
// nothing is sent.
int ComHelper::sendCommand(ZANPacket *request, ZANPacket *response, u32 maxAttempts, u32 preSendDelayMs,
                           u32 preReadDelayMs, u32 readTimeoutMs, IComHelperResponseCallback *callback, u8 channel)
{
    if (request == nullptr || response == nullptr || callback == nullptr || callback->verify == nullptr ||
        !_transport) {
        return -1;
    }
    const auto verified = [&]() {
        if (callback->verify(callback->getContext(), response, request)) {
            ZAN_LOG_TRACE("Response verification succeeded!");
            return true;
        }
        ZAN_LOG_ERROR("Response verification failed!");
        return false;
    };
    u32 attempts = 0;
    int reauthentications = 0;
    while (attempts < maxAttempts) {
        if (!sendAndReceive(request, response, attempts, maxAttempts, preSendDelayMs, preReadDelayMs, readTimeoutMs,
                            channel, nullptr)) {
            // No deadline is passed, so a failed exchange means the attempts are used up and the
            // loop ends here.
            continue;
        }
        // Catches a late answer to an earlier exchange. The next round sends under a new sequence
        // number, so such a leftover cannot be taken for its reply either.
        if (response->seq != request->seq) {
            ZAN_LOG_WARNING("Response to other command received");
            ZAN_LOG_WARNING("seq num: TX %?i RX %?i", static_cast<int>(request->seq), static_cast<int>(response->seq));
            ZAN_LOG_WARNING("seq id: TX %?i RX %?i", static_cast<int>(request->msgId),
                            static_cast<int>(response->msgId));
            continue;
        }
        const bool sentMirror = (request->flags & kMirrorBit) != 0;
        const bool receivedMirror = (response->flags & kMirrorBit) != 0;
        // The two mismatches are treated differently: an unrequested mirror bit is only logged and
        // the reply is used, while a missing one makes the reply unusable and costs an attempt.
        if (!sentMirror && receivedMirror) {
            ZAN_LOG_WARNING("Safety protocol violation for mirroring bit in command %?i: sent %b, received %b",
                            static_cast<int>(request->msgId), sentMirror, receivedMirror);
        } else if (sentMirror && !receivedMirror) {
            ZAN_LOG_ERROR(
                "Safety protocol violation for mirroring bit in command %?i: sent %b, received %b (packet ignored)",
                static_cast<int>(request->msgId), sentMirror, receivedMirror);
            continue;
        }

        switch (response->msgId) {
        case ZAN_CMD_ACK:
            if (verified()) {
                return 0;
            }
            // An acknowledged reply that fails verification sends the whole command again while
            // attempts remain.
            break;
        case ZAN_CMD_NACK: {
            const u8 detail = nackDetail(*response);
            // These two details mean the result comes later. The polls have their own attempt
            // counter, so however long they take, this command has used only the attempts it had
            // before.
            if (detail == 0 || detail == 3) {
                ZAN_LOG_DEBUG("Command needs delayed response!");
                if (pollDelayedResponse(request, response, channel)) {
                    // `response` now holds the answer to the last poll, but it is verified against
                    // the original request.
                    if (verified()) {
                        return 0;
                    }
                } else {
                    ZAN_LOG_ERROR("Delayed response failed!");
                }
                break;
            }
            bool reauthenticateNow = false;
            if (detail == 7) {
                ZAN_LOG_WARNING("Command is not authorized.");
                ZAN_LOG_WARNING("-----------------------------------------------");
                ZAN_LOG_WARNING("Check privilegies or if it is the first access,");
                ZAN_LOG_WARNING("change the password to be operative");
                ZAN_LOG_WARNING("-----------------------------------------------");
                // Using up the attempts ends the loop after this reply: another try or a new login
                // is not made for this refusal.
                attempts = maxAttempts;
            } else if (detail == 6) {
                if (capabilityFlags.supportsZanPR200) {
                    ZAN_LOG_WARNING("Command result is permission denied but new FW should not require "
                                    "reauthentication.");
                    ZAN_LOG_WARNING("Command response failed with detail %?i: %s!", static_cast<int>(detail),
                                    std::string(nackText(detail)));
                    attempts = maxAttempts;
                } else {
                    ZAN_LOG_WARNING("Command response failed with detail %?i: %s!", static_cast<int>(detail),
                                    std::string(nackText(detail)));
                    // A refused GET_BOOT is repeated without a login. This exception holds for
                    // detail 6 only; detail 8 leads to a login for that command too.
                    reauthenticateNow = request->msgId != ZAN_CMD_GET_BOOT;
                }
            } else {
                ZAN_LOG_WARNING("Command response failed with detail %?i: %s!", static_cast<int>(detail),
                                std::string(nackText(detail)));
                reauthenticateNow = detail == 8;
            }
            if (reauthenticateNow) {
                if (reauthenticate(request, reauthentications)) {
                    // Gives back the attempt that the expired session cost, but does not go below
                    // 1. With maxAttempts 3, a refusal on the third try takes the counter from 3
                    // to 2 and allows one more. With maxAttempts 1 it stays at 1 and the loop
                    // ends. The login limit keeps this from going on without end.
                    if (attempts > 1) {
                        --attempts;
                    }
                    ZAN_LOG_DEBUG("\r\n\n\n keepAliveSession %?i \n\n\n", attempts);
                } else {
                    ZAN_LOG_ERROR("keepAliveSession failed");
                }
            }
            break;
        }
        case ZAN_CMD_UNAUTHORIZED:
            ZAN_LOG_WARNING("Command response unauthorized!");
            // Same rule as for a refused session above: only a successful login gives the attempt
            // back.
            if (reauthenticate(request, reauthentications) && attempts > 1) {
                --attempts;
            }
            break;
        default:
            ZAN_LOG_WARNING("Command response something else!");
            break;
        }
    }
    return -1;
}

bool ComHelper::pollDelayedResponse(ZANPacket *request, ZANPacket *response, u8 channel)
{
    ZAN_LOG_DEBUG("Starting delayed response poll cycle");
    ZANPacket poll;
    std::memset(&poll, 0, sizeof poll);
    // The token is taken once and serves the whole cycle. The sequence number set here is replaced
    // by sendAndReceive() on each call.
    ZANPacket_initHeader(&poll, ZAN_CMD_GET_DELAYED_RESPONSE, 0, nextSequence(), comSessionState.sessionToken);
    const PollTiming timing = pollTimingFor(request->msgId);
    const TimePoint deadline = processClock().now() + kDelayedResponseDeadline;
    u32 attempts = 0;
    while (processClock().now() < deadline) {
        // The attempt limit is out of reach in practice, so the deadline is what ends the tries.
        // It is handed in because lost replies are retried inside sendAndReceive(), where the loop
        // condition here is not tested.
        const bool received = sendAndReceive(&poll, response, attempts, std::numeric_limits<u32>::max(),
                                             timing.preSendMs, timing.preReadMs, 500, channel, &deadline);
        // Compared with the number of the latest poll, which sendAndReceive() has written into
        // `poll`.
        if (received && response->seq == poll.seq) {
            switch (response->msgId) {
            case ZAN_CMD_ACK:
                ZAN_LOG_DEBUG("Delayed Command OK!");
                return true;
            case ZAN_CMD_NACK: {
                const u8 detail = nackDetail(*response);
                if (detail == 3) {
                    ZAN_LOG_TRACE("Delayed response in progress");
                    // Only detail 3 means that the work is still going on; the other details end
                    // the cycle at once.
                    break;
                }
                ZAN_LOG_WARNING("Command delayed response failed with detail %?i: %s!", static_cast<int>(detail),
                                std::string(delayedNackText(detail)));
                return false;
            }
            case ZAN_CMD_UNAUTHORIZED:
                ZAN_LOG_WARNING("Command delayed response unauthorized!");
                // Polling goes on until the deadline without a login, unlike in sendCommand().
                break;
            default:
                ZAN_LOG_WARNING("Command delayed response something else!");
                break;
            }
        } else if (received) {
            ZAN_LOG_INFO("Response to other command received");
        }
        sleepMs(timing.intervalMs);
    }
    ZAN_LOG_WARNING("Delayed response not complete after %?i s", static_cast<int>(kDelayedResponseDeadline.count()));
    return false;
}

// One try, without retries, login, delayed polling or verification. It returns 0 for an ACK, 1 for
// a NACK with detail 6 or 8, -2 for another NACK, -3 for a reply with a foreign sequence number,
// and -1 when nothing usable was sent or received.
int ComHelper::sendCommandOnce(ZANPacket *request, ZANPacket *response)
{
    if (request == nullptr || response == nullptr || !_transport) {
        return -1;
    }
    std::lock_guard<std::recursive_mutex> guard(_transport->mutex());
    request->seq = _sequence++;
    // The fast delays apply here whether or not fastTiming is set, as there is no requested value
    // to fall back on.
    sleepMs(capabilityFlags.fastPreSendDelayMs);
    if (!sendRequest(request, kDefaultChannel)) {
        return -1;
    }
    sleepMs(capabilityFlags.fastPreReadDelayMs);
    if (!readResponseWithTimeout(500, response, kDefaultChannel)) {
        return -1;
    }
    if (response->seq != request->seq) {
        ZAN_LOG_WARNING("Response to other command received");
        return -3;
    }
    switch (response->msgId) {
    case ZAN_CMD_ACK:
        return 0;
    case ZAN_CMD_NACK: {
        const u8 detail = nackDetail(*response);
        // Details 6 and 8 are the ones sendCommand() may answer with a new login; here that
        // decision is left to the caller. A NACK announcing a delayed result, detail 0 or 3, gives
        // -2.
        return detail == 6 || detail == 8 ? 1 : -2;
    }
    default:
        return -1;
    }
}

} // namespace Corvane
