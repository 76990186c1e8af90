#include "CtrlHttpInterface.h"

#include "Log.h"

#include "Clock.h"
#include "PackagedUpdateCodes.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/NumberFormatter.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <mutex>
#include <ostream>
#include <random>

namespace {

constexpr u32 kParkMillerModulus = 2'147'483'647;
constexpr u32 kParkMillerMultiplier = 48'271;
// A device answers with a packet or a short text; a body beyond these bounds is not read into memory, and a
// connection whose body was not read to its end cannot carry the next request.
constexpr std::streamsize kMaxErrorBodyLength = 64 * 1024;
constexpr std::streamsize kMaxDiscardLength = 1024 * 1024;
constexpr const char *kFirmwareFileErrorBody = "{\"error\": 1119}";
// What the request line and headers add to a request's size at the least send rate: more than the longest of them.
constexpr u64 kRequestHeaderAllowance = 1024;

// Throws the session's stored network error, or a generic one, when a body stream has failed.
void throwIfBroken(const std::ios &stream, Poco::Net::HTTPClientSession &session, const char *what)
{
    if (!stream.bad()) {
        return;
    }
    if (const Poco::Exception *error = session.networkException()) {
        error->rethrow();
    }
    throw Poco::IOException(what);
}

// Reads and drops at most `limit` bytes, adding them to `count`; false when the body goes on beyond it.
bool discardBody(std::istream &body, std::streamsize limit, std::streamsize &count)
{
    char scratch[4096];
    std::streamsize total = 0;
    while (body.good()) {
        body.read(scratch, sizeof scratch);
        total += body.gcount();
        count += body.gcount();
        if (total > limit) {
            return false;
        }
    }
    return true;
}

bool discardBody(std::istream &body, std::streamsize limit)
{
    std::streamsize count = 0;
    return discardBody(body, limit, count);
}

// A wait that the caller's deadline leaves at least: a reply that is already there is still taken.
constexpr std::chrono::milliseconds kLeastWait{1};

std::chrono::steady_clock::time_point atLeastFromNow(std::chrono::steady_clock::time_point end)
{
    return std::max(end, std::chrono::steady_clock::now() + kLeastWait);
}

Poco::Timespan spanUntil(std::chrono::steady_clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - std::chrono::steady_clock::now());
    return Poco::Timespan(std::max<Poco::Timespan::TimeDiff>(left.count(), kLeastWait.count() * 1000));
}

std::chrono::microseconds toDuration(const Poco::Timespan &span)
{
    return std::chrono::microseconds(span.totalMicroseconds());
}

// A fresh number from the system's random source. The source is opened once: opening it probes the processor,
// which costs more on a virtual machine than a whole loopback exchange, and every connect makes a link.
u32 randomSeed()
{
    static std::mutex mutex;
    static std::random_device device;
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<u32>(device());
}

} // namespace

class CtrlHttpInterface::BoundedSession : public Poco::Net::HTTPClientSession {
public:
    BoundedSession(const std::string &host, u16 port, CtrlHttpInterface &owner)
        : HTTPClientSession(host, port), _owner(owner)
    {
    }

protected:
    void connect(const Poco::Net::SocketAddress &address) override
    {
        // Every connection, a reconnection inside the session too, gets a socket of its own that waits through
        // the transport's waits.
        attachSocket(Poco::Net::StreamSocket(new BoundedStreamSocketImpl(_owner._waits)));
        HTTPClientSession::connect(address);
#ifdef ZAN_TEST_HOOKS
        if (_owner._testSendBuffer) {
            socket().setSendBufferSize(*_owner._testSendBuffer);
        }
#endif
        // A PUT header and its body must not wait for the peer's delayed ACK.
        socket().setNoDelay(true);
        _owner.connectionMade();
        _owner.connectionReady();
    }

private:
    CtrlHttpInterface &_owner;
};

CtrlHttpInterface::CtrlHttpInterface()
{
    _randomState = randomSeed() % kParkMillerModulus;
    if (_randomState == 0) {
        _randomState = 1;
    }
}

CtrlHttpInterface::~CtrlHttpInterface() = default;

u32 CtrlHttpInterface::nextLoopbackNumber(u32 state)
{
    return static_cast<u32>(static_cast<u64>(state) * kParkMillerMultiplier % kParkMillerModulus);
}

bool CtrlHttpInterface::connect(const std::string &host)
{
    return connect(host, 80);
}

bool CtrlHttpInterface::connect(const std::string &host, u16 port)
{
    std::lock_guard<std::recursive_mutex> guard(mutex());
    // A session left from an earlier address must not carry the test.
    dropSession();
    _host = host;
    _port = port;
    _defaultPath = kDefaultPath;
    _keepAliveTimeout = Poco::Timespan(10, 0);
    _sessionTimeout = Poco::Timespan(5, 0);
    _requestTimeout = Poco::Timespan(10, 0);
#ifdef ZAN_TEST_HOOKS
    _requestTimeout = _testRequestTimeout.value_or(_requestTimeout);
    _sessionTimeout = _testSessionTimeout.value_or(_sessionTimeout);
#endif

    std::string number;
    if (!putLoopback(number)) {
        ZAN_LOG_ERROR("Cannot connect to device (1)");
        return false;
    }
    u8 reply[1024] = {};
    const int received = readResponse(reply, sizeof reply - 1, true);
    const std::size_t prefixLength = std::strlen(kLoopbackReplyPrefix);
    if (received < 0 || static_cast<std::size_t>(received) != number.size() + prefixLength) {
        ZAN_LOG_ERROR("Cannot connect to device (2)");
        return false;
    }
    const char *text = reinterpret_cast<const char *>(reply);
    if (std::memcmp(text, kLoopbackReplyPrefix, prefixLength) != 0) {
        ZAN_LOG_ERROR("Cannot connect to device (3)");
        return false;
    }
    if (std::memcmp(text + prefixLength, number.data(), number.size()) != 0) {
        ZAN_LOG_ERROR("Cannot connect to device (4)");
        return false;
    }
    return true;
}

bool CtrlHttpInterface::putLoopback(std::string &numberText)
{
    _randomState = nextLoopbackNumber(_randomState);
    numberText = Poco::NumberFormatter::format(_randomState);
    const u32 length = static_cast<u32>(numberText.size());
    return putData(kLoopbackPath, reinterpret_cast<const u8 *>(numberText.data()), length,
                   "application/octet-stream") == static_cast<int>(length);
}

int CtrlHttpInterface::keepAlive()
{
    std::lock_guard<std::recursive_mutex> guard(mutex());
    std::string number;
    if (!putLoopback(number)) {
        ZAN_LOG_ERROR("Cannot connect to device (1)");
        return -1;
    }
    u8 reply[1024] = {};
    const int received = readResponse(reply, sizeof reply - 1, true);
    if (received < 0 || static_cast<std::size_t>(received) != number.size() + std::strlen(kLoopbackReplyPrefix)) {
        ZAN_LOG_ERROR("Cannot connect to device (2)");
        return -2;
    }
    return 0;
}

bool CtrlHttpInterface::open()
{
    return attachSession(std::make_unique<BoundedSession>(_host, _port, *this));
}

bool CtrlHttpInterface::attachSession(std::unique_ptr<Poco::Net::HTTPClientSession> session)
{
    _session = std::move(session);
    if (!_session) {
        return false;
    }
    try {
        _session->setKeepAlive(true);
        _session->setKeepAliveTimeout(_keepAliveTimeout);
        _session->setTimeout(_sessionTimeout);
    } catch (const Poco::Exception &e) {
        ZAN_LOG_ERROR("HTTP Exception 2: %s", e.displayText());
        dropSession();
        return false;
    }
    return true;
}

void CtrlHttpInterface::dropSession()
{
    if (_session) {
        try {
            _session->reset();
        } catch (const Poco::Exception &) {
            // The session goes anyway; nothing to report about a socket that is already broken.
        }
    }
    _session.reset();
}

int CtrlHttpInterface::write(const u8 *data, u32 length)
{
    return putData(_defaultPath, data, length, "application/octet-stream");
}

int CtrlHttpInterface::writeTo(const void *target, u8 kind, const void *extra, u32 extraCount, const u8 *data,
                               u32 length, int timeoutMs)
{
    const std::string path = target != nullptr ? std::string(static_cast<const char *>(target)) : _defaultPath;
    // No time-out at all would let a silent server block the link for ever.
    const Poco::Timespan timeout =
        timeoutMs > 0 ? Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(timeoutMs) * 1000) : _requestTimeout;
    return sendRequest(path, data, length, "application/octect-stream", static_cast<const HeaderList *>(extra),
                       timeout);
}

int CtrlHttpInterface::putData(const std::string &path, const u8 *data, u32 length, const std::string &contentType)
{
    return sendRequest(path, data, length, contentType, nullptr, _requestTimeout);
}

int CtrlHttpInterface::sendRequest(const std::string &path, const u8 *data, u32 length, const std::string &contentType,
                                   const HeaderList *headers, const Poco::Timespan &timeout)
{
    std::lock_guard<std::recursive_mutex> guard(mutex());
    if (!_session && !open()) {
        ZAN_LOG_ERROR("Cannot open HTTP session!");
        return -1;
    }
    if (data == nullptr && length != 0) {
        return -1;
    }
    try {
        _waits.begin();
        _limit = callerEnd();
        _exchangeTimeout = timeout;
        _requestBytes = static_cast<u64>(length) + kRequestHeaderAllowance;
        // A kept connection sends at once; a new one reports itself (connectionMade, connectionReady). Connecting
        // gives up after the session time-out or the time that the caller leaves, whichever is shorter.
        startSending();
        const auto connectEnd =
            atLeastFromNow(std::min(_limit, std::chrono::steady_clock::now() + toDuration(_sessionTimeout)));
        _session->setTimeout(std::min(_sessionTimeout, spanUntil(connectEnd)), timeout, timeout);

        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_PUT, path, Poco::Net::HTTPMessage::HTTP_1_1);
        request.setContentLength(length);
        if (length != 0) {
            request.setContentType(contentType);
        }
        if (headers != nullptr) {
            for (const auto &[name, value] : *headers) {
                request.add(name, value);
            }
        }
        std::ostream &body = _session->sendRequest(request);
        // Until the reply comes, a close resets the connection: the system would otherwise go on sending what it
        // holds of the request after the exchange was given up on, the library's own close on a failed reply too,
        // and the next attempt would share a slow link with it.
        setAbortiveClose(true);
        body.write(reinterpret_cast<const char *>(data), length);
        body.flush();
        throwIfBroken(body, *_session, "Cannot write request body");
        // The request is with the system: the reply has the request's time-out from when its bytes have crossed
        // the link, and until then the send's ends hold.
        _waits.setReplyEnds(toDuration(timeout), _limit);
    } catch (const Poco::Exception &e) {
        failExchange(ExchangeHalf::Request, e);
        return -1;
    }
    return static_cast<int>(length);
}

void CtrlHttpInterface::startSending()
{
    const auto stall = toDuration(_exchangeTimeout);
    const auto atLeastRate = std::chrono::microseconds(
        static_cast<std::chrono::microseconds::rep>(_requestBytes * 1'000'000 / _leastSendRate));
    _waits.setSendEnds(stall, atLeastFromNow(std::min(_limit, std::chrono::steady_clock::now() + stall + atLeastRate)));
}

void CtrlHttpInterface::connectionMade()
{
    _waits.setEnd(atLeastFromNow(std::min(_limit, std::chrono::steady_clock::now() + toDuration(_sessionTimeout))));
}

void CtrlHttpInterface::connectionReady()
{
    // A connection made again inside the exchange (the session reconnects a kept one the peer has closed) sends
    // the request again from the start.
    startSending();
}

CtrlHttpInterface::SteadyTime CtrlHttpInterface::callerEnd() const
{
    const auto limit = deadline();
    if (!limit) {
        return SteadyTime::max();
    }
    const auto left = *limit - Corvane::processClock().now();
    const auto now = std::chrono::steady_clock::now();
    // Far deadlines stay far: the sum must not overflow.
    if (left > std::chrono::hours(24 * 365)) {
        return SteadyTime::max();
    }
    return now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(left);
}

void CtrlHttpInterface::failExchange(ExchangeHalf half, const Poco::Exception &e)
{
    // A wait that ended by its end fails with whatever the library makes of it; what happened is the time-out.
    const std::string text = _waits.timedOut() ? Poco::TimeoutException().displayText() : e.displayText();
    if (half == ExchangeHalf::Request) {
        ZAN_LOG_ERROR("HTTP Exception 3: %s", text);
    } else {
        ZAN_LOG_ERROR("HTTP Exception 1: %s", text);
    }
    // A reply that failed after its header leaves the connection open with an orderly close: reset it all the same.
    setAbortiveClose(true);
    dropSession();
}

void CtrlHttpInterface::setAbortiveClose(bool abortive)
{
    if (!_session) {
        return;
    }
    try {
        _session->socket().setLinger(abortive, 0);
    } catch (const Poco::Exception &) {
        // The library closed the socket already; it was abortive then if the exchange had begun.
    }
}

int CtrlHttpInterface::read(u8 *buffer, u32 capacity, u32 timeoutMs)
{
    return readResponse(buffer, capacity, false, timeoutMs);
}

int CtrlHttpInterface::readFrom(const void *source, u8 *buffer, u32 capacity, u32 timeoutMs)
{
    return readResponse(buffer, capacity, false, timeoutMs);
}

int CtrlHttpInterface::readResponse(u8 *buffer, u32 capacity, bool acceptJsonErrors, u32 timeoutMs)
{
    std::lock_guard<std::recursive_mutex> guard(mutex());
    if (!_session) {
        ZAN_LOG_ERROR("You must write something before reading!");
        return -1;
    }
    if (buffer == nullptr && capacity != 0) {
        return -1;
    }
    try {
        // The reply gets what is left of its time, less when the caller's deadline or time-out is nearer.
        auto end = callerEnd();
        if (timeoutMs != 0) {
            end = std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
        }
        _waits.capEnd(atLeastFromNow(end));
        Poco::Net::HTTPResponse response;
        std::istream &body = _session->receiveResponse(response);
        // The peer answered: what it left of the request unread it chose to leave, and an unread reply body is
        // ours to leave.
        setAbortiveClose(false);
        const int status = static_cast<int>(response.getStatus());
        ZAN_LOG_TRACE("Response received: %?i %s", status, response.getReason());

        const bool jsonBody = response.getContentType() == "application/json";
        if (status != 200 && status != 201 && status != 202 && !(acceptJsonErrors && jsonBody)) {
            if (status == 500 && jsonBody) {
                std::string text(static_cast<std::size_t>(kMaxErrorBodyLength), '\0');
                body.read(text.data(), kMaxErrorBodyLength);
                text.resize(static_cast<std::size_t>(body.gcount()));
                throwIfBroken(body, *_session, "Cannot read response body");
                if (!discardBody(body, 0)) {
                    dropSession();
                }
                ZAN_LOG_ERROR("Server error: %s", text);
                if (text == kFirmwareFileErrorBody) {
                    ZAN_LOG_ERROR("Fatal error: incorrect GA/Internal FW file used!");
                    return Corvane::PackagedUpdateCode::WrongGaInternalType;
                }
                return -2;
            }
            ZAN_LOG_ERROR("Response error: %d %s", status, response.getReason());
            if (!discardBody(body, kMaxDiscardLength)) {
                dropSession();
            }
            return -3;
        }

        std::streamsize placed = 0;
        while (placed < static_cast<std::streamsize>(capacity) && body.good()) {
            body.read(reinterpret_cast<char *>(buffer) + placed, static_cast<std::streamsize>(capacity) - placed);
            placed += body.gcount();
        }
        throwIfBroken(body, *_session, "Cannot read response body");
        std::streamsize received = placed;
        const bool wholeBody = discardBody(body, kMaxDiscardLength, received);
        throwIfBroken(body, *_session, "Cannot read response body");
        // A body that ends before its announced length was cut (by its end or by the peer): part of a reply is
        // no reply.
        if (wholeBody && response.hasContentLength() && received < response.getContentLength64()) {
            throw Poco::IOException("Incomplete response body");
        }

        if (response.has("Keep-Alive")) {
            applyKeepAliveHeader(response.get("Keep-Alive"));
        }
        touch();
        if (!wholeBody) {
            dropSession();
        }
        return static_cast<int>(placed);
    } catch (const Poco::Exception &e) {
        failExchange(ExchangeHalf::Response, e);
        return -1;
    }
}

void CtrlHttpInterface::applyKeepAliveHeader(const std::string &value)
{
    // Only the first piece that begins with "timeout" counts, whatever its number.
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(',', start);
        if (end == std::string::npos) {
            end = value.size();
        }
        const std::string piece = value.substr(start, end - start);
        if (piece.rfind("timeout", 0) == 0) {
            const std::size_t equals = piece.find('=');
            const std::string rest = equals == std::string::npos ? std::string() : piece.substr(equals + 1);
            u64 seconds = 0;
            for (char c : rest) {
                if (c < '0' || c > '9') {
                    break;
                }
                seconds = std::min<u64>(seconds * 10 + static_cast<u64>(c - '0'), 0xFFFFFFFFull);
            }
            if (seconds >= 1 && seconds <= 4'294'967'294ull) {
                setIdlePeriod(static_cast<std::int64_t>(seconds) * 5'000'000);
            }
            return;
        }
        start = end + 1;
    }
}
