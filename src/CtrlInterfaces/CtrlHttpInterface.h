// Safety packets to a controller on the network: one HTTP/1.1 PUT per request over a persistent connection.
#pragma once

#include "ExchangeWaits.h"
#include "ICtrlInterface.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Timespan.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CtrlHttpInterface : public ICtrlInterface {
public:
    // The extra of writeTo: header pairs sent in list order.
    using HeaderList = std::vector<std::pair<std::string, std::string>>;

    static constexpr const char *kDefaultPath = "/singleRawCommand";
    static constexpr const char *kLoopbackPath = "/loopback";
    static constexpr const char *kLoopbackReplyPrefix = "Ricevuto: ";
    // The slowest pace at which a request's bytes must go out: a body whose bytes keep moving is never cut by the
    // request's time-out, but a peer that takes them slower than this cannot hold the link for ever.
    static constexpr u32 kLeastSendRate = 1024; // bytes per second

    CtrlHttpInterface();
    ~CtrlHttpInterface() override;

    // Stores the address and runs the loopback connect test. The host-only form uses port 80, for HTTPS too.
    bool connect(const std::string &host, u16 port);
    bool connect(const std::string &host);

    bool supportsReadPolling() override { return false; }
    int write(const u8 *data, u32 length) override;
    // The reply waits at most the time-out of its request, and at most `timeoutMs` when that is not 0.
    int read(u8 *buffer, u32 capacity, u32 timeoutMs) override;
    // Loopback echo: 0, -1 when the PUT fails, -2 when the reply has the wrong length.
    int keepAlive() override;
    int waitForReconnection() override { return 0; }
    bool supportsSecureUpdate() override { return true; }
    bool isHttpOrBulkUsb() const override { return true; }
    // target: const char * path; extra: const HeaderList *; timeoutMs -1 selects the request time-out.
    int writeTo(const void *target, u8 kind, const void *extra, u32 extraCount, const u8 *data, u32 length,
                int timeoutMs) override;
    int readFrom(const void *source, u8 *buffer, u32 capacity, u32 timeoutMs) override;

    virtual bool open();
    bool attachSession(std::unique_ptr<Poco::Net::HTTPClientSession> session);

    int putData(const std::string &path, const u8 *data, u32 length, const std::string &contentType);
    int sendRequest(const std::string &path, const u8 *data, u32 length, const std::string &contentType,
                    const HeaderList *headers, const Poco::Timespan &timeout);
    // Results: bytes placed, -1 no session or failure, -2 server error, -3 other status, -8 firmware-file error.
    int readResponse(u8 *buffer, u32 capacity, bool acceptJsonErrors, u32 timeoutMs = 0);

    const std::string &host() const { return _host; }
    u16 port() const { return _port; }
    u32 randomState() const { return _randomState; }
    bool hasSession() const { return _session != nullptr; }

    // The Park-Miller step of the loopback numbers.
    static u32 nextLoopbackNumber(u32 state);

    // A session whose socket sends small writes at once: a PUT header and its body must not wait for the
    // peer's delayed ACK.
    template <class Session>
    class NoDelaySession : public Session {
    public:
        using Session::Session;

    protected:
        void connect(const Poco::Net::SocketAddress &address) override
        {
            Session::connect(address);
            this->socket().setNoDelay(true);
        }
    };

    // The session of this transport: its socket waits only as the exchange's waits allow, and it reports each
    // connection it makes, so that connecting and the TLS handshake end within the connection's time.
    class BoundedSession;

#ifdef ZAN_TEST_HOOKS
    // Tests shorten the wait for a silent server (from now on, and in place of the values of a later connect)
    // and fix the loopback seed.
    void setRequestTimeoutForTests(const Poco::Timespan &timeout)
    {
        _requestTimeout = timeout;
        _testRequestTimeout = timeout;
    }
    void setSessionTimeoutForTests(const Poco::Timespan &timeout)
    {
        _sessionTimeout = timeout;
        _testSessionTimeout = timeout;
    }
    void setRandomStateForTests(u32 state)
    {
        _randomState = state == 0 ? 1 : state;
    }
    // Tests raise the least send rate, so that a peer that reads slowly reaches it within a short body.
    void setLeastSendRateForTests(u32 bytesPerSecond)
    {
        _leastSendRate = bytesPerSecond == 0 ? 1 : bytesPerSecond;
    }
    // Tests fix the send buffer of each new connection, as large against the peer's pace as a slow link makes it.
    void setSendBufferForTests(int bytes)
    {
        _testSendBuffer = bytes;
    }
#endif

protected:
    // Sets the idle period to half the "timeout" of a "Keep-Alive" header value.
    void applyKeepAliveHeader(const std::string &value);

    // Told by a session of this transport. The TCP connection is up: what follows of connecting (the TLS
    // handshake) must end within the connection's time.
    void connectionMade();
    // The connection is ready for the request, which is sent from now.
    void connectionReady();

    Poco::Timespan _keepAliveTimeout;
    Poco::Timespan _sessionTimeout;
    Poco::Timespan _requestTimeout;
    // Before the session: the session's sockets wait through it.
    ExchangeWaits _waits;
    std::unique_ptr<Poco::Net::HTTPClientSession> _session;
    u32 _randomState = 1;
    std::string _host;
    std::string _defaultPath;
    u16 _port = 0;

private:
    using SteadyTime = std::chrono::steady_clock::time_point;

    // Draws the next loopback number and PUTs it; false when the PUT failed.
    bool putLoopback(std::string &numberText);
    void dropSession();
    // The end (real time) of the wait that the caller's deadline leaves; the far future without one.
    SteadyTime callerEnd() const;
    // Logs a failed exchange and drops the session, its unsent bytes with it; the time-out when the exchange was cut
    // at its end.
    enum class ExchangeHalf { Request, Response };
    void failExchange(ExchangeHalf half, const Poco::Exception &e);
    // Whether a close of the session's connection from now on resets it, dropping what the system holds unsent,
    // or ends it in order after the last byte.
    void setAbortiveClose(bool abortive);

    // The waits of the request: each at most the request's time-out without a byte taken, all within that time-out
    // plus the request's size at the least send rate, never past the caller's deadline.
    void startSending();

    // Each exchange: its TCP connection within the session time-out; over HTTPS then the TLS handshake within the
    // session time-out again, counted from the moment the TCP connection was made (connectionMade); the request from
    // the moment the connection is ready, as long as its bytes keep moving (startSending) and until the peer has
    // acknowledged its last byte; then the reply, header and body, within the request's time-out of that moment,
    // however slowly the peer trickles it. None of them past the caller's deadline.
    SteadyTime _limit{};
    Poco::Timespan _exchangeTimeout;
    // The bytes of the request under way, body and a header's worth.
    u64 _requestBytes = 0;
    u32 _leastSendRate = kLeastSendRate;
#ifdef ZAN_TEST_HOOKS
    std::optional<Poco::Timespan> _testRequestTimeout;
    std::optional<Poco::Timespan> _testSessionTimeout;
    std::optional<int> _testSendBuffer;
#endif
};
