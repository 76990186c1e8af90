// Safety packets to a controller on the network: one HTTP/1.1 PUT per request over a persistent connection.
#pragma once

#include "ConnectionCutter.h"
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

    // The session of this transport: it reports each connection it makes, so that connecting, the TLS handshake
    // and the exchange all end within the exchange's time.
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
    void setRandomStateForTests(u32 state) { _randomState = state == 0 ? 1 : state; }
#endif

protected:
    // Sets the idle period to half the "timeout" of a "Keep-Alive" header value.
    void applyKeepAliveHeader(const std::string &value);

    // Told by a session of this transport. The TCP connection to socket `fd` is up: what follows of connecting
    // (the TLS handshake) must end within the connection's time.
    void connectionMade(int fd);
    // The connection is ready for the request: the exchange has its request time-out from now.
    void connectionReady();

    Poco::Timespan _keepAliveTimeout;
    Poco::Timespan _sessionTimeout;
    Poco::Timespan _requestTimeout;
    std::unique_ptr<Poco::Net::HTTPClientSession> _session;
    // The send and receive time-out last set on the session's socket; none for a fresh session.
    std::optional<Poco::Timespan> _appliedTimeout;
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
    // Logs a failed exchange and drops the session; the time-out when the exchange was cut at its end.
    enum class ExchangeHalf { Request, Response };
    void failExchange(ExchangeHalf half, const Poco::Exception &e);

    // Each exchange (request and reply) ends by one time, whatever the peer trickles: its connection (TCP and TLS)
    // within the session time-out, then the request's time-out from the moment the connection is ready, never
    // past the caller's deadline.
    ConnectionCutter _cutter;
    SteadyTime _limit{};
    SteadyTime _exchangeStart{};
    SteadyTime _connectEnd{};
    SteadyTime _exchangeEnd{};
    Poco::Timespan _exchangeTimeout;
    // The socket of the session's connection as last reported; -1 without one.
    int _connectionFd = -1;
#ifdef ZAN_TEST_HOOKS
    std::optional<Poco::Timespan> _testRequestTimeout;
    std::optional<Poco::Timespan> _testSessionTimeout;
#endif
};
