// A controller on 127.0.0.1 for tests: answers the loopback echo and safety packets over real HTTP or HTTPS,
// follows a script of deviations per request, and records every request it received.
#pragma once

#include "LoopbackListener.h"
#include "ZANPacket.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Corvane::Testing {

class SimulatedController;

// One request as it arrived.
struct ReceivedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers; // in arrival order
    std::vector<u8> body;

    // The value of the first header of that name (any letter case); empty when missing.
    std::string header(const std::string &name) const;
    bool hasHeader(const std::string &name) const;
    std::string bodyText() const { return std::string(body.begin(), body.end()); }
};

// What the simulator does with one request instead of (or on top of) its normal answer.
struct SimStep {
    enum class Kind { Normal, Ack, Nack, Reply, HttpStatus, Drop, Silence };

    Kind kind = Kind::Normal;
    std::string path = "/singleRawCommand"; // the requests this step applies to
    u8 msgId = 0;                           // Reply: the message id of the answer
    std::vector<u8> payload;                // Ack and Reply: payload of the answer
    u8 nackDetail = 0;
    int status = 200;
    std::string reason;
    std::string contentType;
    std::string body; // HttpStatus body; for the loopback path a replacement echo text
    std::optional<std::string> replacementBody;
    std::chrono::milliseconds delay{0};
    std::chrono::milliseconds silence{0};
    int sequenceOffset = 0;
    bool flipMirrorBit = false;
    bool corruptCrc = false;
    bool corruptMirrorCopy = false;
    std::optional<std::string> keepAliveHeader;

    static SimStep normal() { return {}; }
    static SimStep ack(std::vector<u8> payload = {});
    static SimStep nack(u8 detail);
    static SimStep unauthorized();
    // An answer with any message id and payload.
    static SimStep reply(u8 msgId, std::vector<u8> payload = {});
    static SimStep httpStatus(int status, std::string reason, std::string contentType = "text/plain",
                              std::string body = {});
    // Reads the request and closes the connection without answering.
    static SimStep drop();
    // Reads the request, says nothing for `duration` (or until the simulator stops), then closes.
    static SimStep silent(std::chrono::milliseconds duration);
    // The loopback echo with another text after "Ricevuto: ".
    static SimStep loopbackText(std::string text);

    SimStep &on(std::string requestPath)
    {
        path = std::move(requestPath);
        return *this;
    }
    SimStep &after(std::chrono::milliseconds wait)
    {
        delay = wait;
        return *this;
    }
    SimStep &withSequenceOffset(int offset)
    {
        sequenceOffset = offset;
        return *this;
    }
    SimStep &flippingMirrorBit()
    {
        flipMirrorBit = true;
        return *this;
    }
    SimStep &corruptingCrc()
    {
        corruptCrc = true;
        return *this;
    }
    SimStep &corruptingMirrorCopy()
    {
        corruptMirrorCopy = true;
        return *this;
    }
    SimStep &withKeepAlive(std::string value)
    {
        keepAliveHeader = std::move(value);
        return *this;
    }
};

// `count` NACKs with detail 3 ("in progress") and then an ACK carrying `payload`: the answer to a command that
// the device announces as delayed, followed by its polls. The first step answers the command itself.
std::vector<SimStep> delayedResponse(int inProgressPolls, std::vector<u8> payload = {});

class ControllerSimulator {
public:
    // Fills `reply` (prepared as an ACK with the request's flags, sequence and token and no payload).
    using Handler = std::function<void(const ZANPacket &request, ZANPacket &reply)>;

    struct Tls {
        std::string certificatePem;
        std::string privateKeyPem;
        int minProtocolVersion = 0; // OpenSSL version constants; 0 = library default
        int maxProtocolVersion = 0;
    };

    // Plain HTTP on `port` of 127.0.0.1 (0: any free port).
    explicit ControllerSimulator(u16 port = 0);
    // HTTPS with the given server identity.
    explicit ControllerSimulator(Tls tls, u16 port = 0);
    ~ControllerSimulator();
    ControllerSimulator(const ControllerSimulator &) = delete;
    ControllerSimulator &operator=(const ControllerSimulator &) = delete;

    u16 port() const { return _listener->port(); }
    // "127.0.0.1:<port>", the address form the device code takes.
    std::string address() const;

    void script(SimStep step);
    void script(const std::vector<SimStep> &steps);
    // Steps not yet used, for all paths.
    std::size_t pendingSteps() const;

    // Command handling by message id; ids without a handler go to the attached controller, or without one are
    // acknowledged with their payload echoed.
    void setHandler(u8 msgId, Handler handler);
    // Serves `controller` (null detaches it); the caller keeps it alive while attached.
    void attach(SimulatedController *controller);
    void clearHandler(u8 msgId);
    // A "Keep-Alive" header for every answer that has none scripted; empty: none.
    void setDefaultKeepAlive(std::string value);

    std::vector<ReceivedRequest> requests() const;
    std::vector<ReceivedRequest> requests(const std::string &path) const;
    // The decoded safety packets received on "/singleRawCommand", in order (undecodable bodies are skipped).
    std::vector<ZANPacket> packets() const;
    std::size_t requestCount(const std::string &path) const;
    std::size_t connectionCount() const;
    // Connections the client has not closed yet; waits (real time) until at most `count` remain, false after
    // `timeout`.
    std::size_t openConnections() const;
    bool waitForOpenConnectionsAtMost(std::size_t count, std::chrono::milliseconds timeout) const;
    void clearRecords();
    // Waits (real time) until `count` requests arrived on `path`; false after `timeout`.
    bool waitForRequests(const std::string &path, std::size_t count, std::chrono::milliseconds timeout) const;

    // Builds the answer as the device does: same flags, sequence and token.
    static void prepareReply(const ZANPacket &request, ZANPacket &reply, u8 msgId);
    static void makeNack(const ZANPacket &request, ZANPacket &reply, u8 detail);

private:
    struct Connection;
    struct HttpAnswer;

    void start(u16 port);
    void stop();
    LoopbackListener::Serve accepted(int fd);
    void serve(std::shared_ptr<Connection> connection);
    bool handleOne(Connection &connection);
    static bool receiveRequest(Connection &connection, ReceivedRequest &request);
    HttpAnswer answerFor(const ReceivedRequest &request, const SimStep &step);
    static std::string responseText(const HttpAnswer &answer);
    std::optional<SimStep> takeStep(const std::string &path);
    HttpAnswer answerPacket(const ReceivedRequest &request, const SimStep &step);
    bool answerByController(const ZANPacket &packet, ZANPacket &reply, bool &corruptCrc, bool &cut);
    HttpAnswer answerLoopback(const ReceivedRequest &request, const SimStep &step);
    // The update paths, answered by the attached controller; false for any other path.
    bool answerUpdate(const ReceivedRequest &request, HttpAnswer &answer);
    // Waits real time unless the simulator stops first; false when it stopped.
    bool pause(std::chrono::milliseconds duration);

    std::optional<Tls> _tls;
    void *_sslContext = nullptr; // SSL_CTX

    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    bool _stopping = false;
    std::vector<std::shared_ptr<Connection>> _connections;
    std::size_t _connectionCount = 0;
    std::map<std::string, std::deque<SimStep>> _steps;
    std::map<u8, Handler> _handlers;
    SimulatedController *_controller = nullptr;
    std::string _defaultKeepAlive;
    std::vector<ReceivedRequest> _requests;
    // Made last, once the TLS identity is loaded: it calls back into the members above from the moment it exists.
    std::unique_ptr<LoopbackListener> _listener;
};

} // namespace Corvane::Testing
