// Safety packets to a controller on the network: one HTTP/1.1 PUT per request over a persistent connection.
#pragma once

#include "ICtrlInterface.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Timespan.h>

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
    // The timeout argument is not used: the receive time-out was set when the request went out.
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
    int readResponse(u8 *buffer, u32 capacity, bool acceptJsonErrors);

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

#ifdef ZAN_TEST_HOOKS
    // Tests shorten the wait for a silent server and fix the loopback seed.
    void setRequestTimeoutForTests(const Poco::Timespan &timeout) { _requestTimeout = timeout; }
    void setRandomStateForTests(u32 state) { _randomState = state == 0 ? 1 : state; }
#endif

protected:
    // Sets the idle period to half the "timeout" of a "Keep-Alive" header value.
    void applyKeepAliveHeader(const std::string &value);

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
    // Draws the next loopback number and PUTs it; false when the PUT failed.
    bool putLoopback(std::string &numberText);
    void dropSession();
};
