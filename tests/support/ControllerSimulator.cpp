/*
 * Plays the controller's HTTP side for tests, over plain TCP or TLS, on a loopback listener. Each
 * accepted connection is served by a loop that reads a request, records it, takes the next
 * scripted step for its path and answers from that step, a handler, the attached controller or an
 * echo. One mutex guards the records, scripts, handlers and open connections, and one condition
 * variable announces new requests, closed connections and the stop. Handlers and the controller
 * are called with the mutex released, so they may use the simulator themselves.
 */
#include "ControllerSimulator.h"

#include "SimulatedController.h"
#include "ZANCommandCodes.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace Corvane::Testing {

namespace {

// Bounds of what one request may bring; a test that needs more says so by failing loudly.
constexpr std::size_t kMaxHeadLength = 16 * 1024;
// A larger Content-Length closes the connection without an answer, before more of the body is
// read.
constexpr std::size_t kMaxBodyLength = 16 * 1024 * 1024;
// Requests to this path carry one encoded packet as their body, and so do the normal answers;
// packets() decodes the recorded ones again.
constexpr const char *kPacketPath = "/singleRawCommand";
constexpr const char *kLoopbackPath = "/loopback";

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has. The
// casts matter too: tolower is undefined for negative char values.
bool equalsIgnoringCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Blanks and tabs go from both ends, a carriage return only from the back. Text of nothing but
// blanks gives an empty string.
std::string trim(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The request line's method and path, then each "name: value" header line.
bool parseHead(const std::string &head, ReceivedRequest &request)
{
    // The head comes without its closing blank line, so the last line has no "\r\n" after it; npos
    // then marks the end of the header loop. A head of just a request line skips that loop.
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const std::size_t firstBlank = requestLine.find(' ');
    const std::size_t secondBlank = requestLine.find(' ', firstBlank + 1);
    if (firstBlank == std::string::npos || secondBlank == std::string::npos) {
        return false;
    }
    request.method = requestLine.substr(0, firstBlank);
    // For "POST /loopback HTTP/1.1" the blanks are at 4 and 14, so the path is the 14 - 4 - 1 = 9
    // characters from 5 on.
    request.path = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const std::size_t colon = line.find(':');
        // A line without a colon is passed over and does not make the request invalid. Repeated
        // names are all kept, in the order they came.
        if (colon != std::string::npos) {
            request.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
        }
    }
    return true;
}

// Offsets of the first CRC and of the mirrored copy in an encoded packet.
std::size_t firstCrcOffset(const ZANPacket &packet)
{
    // The sum depends on the flags, length and capacity, so it must be taken from the reply as it
    // was encoded, after all changes to them. A variable-length packet with a token and length 10
    // gives 7 + 12 + 1 = 20: its first CRC takes bytes 20 to 23 and the mirrored copy starts at
    // 24.
    const bool variable = (packet.flags & ZAN_PACKET_FLAG_VARIABLE_LENGTH) != 0;
    const bool token = (packet.flags & ZAN_PACKET_FLAG_TOKEN) != 0;
    const std::size_t header = variable && token ? 7 : 3;
    const std::size_t data = variable ? static_cast<std::size_t>(packet.length) + 2 : packet.capacity;
    return header + data + 1;
}

} // namespace

// Owns the socket and the TLS session on it. It is shared by the list of open connections and the
// serving closure, so the descriptor stays open as long as either holds it, and stop() cannot shut
// down a number that has since been given to another socket.
struct ControllerSimulator::Connection {
    int fd = -1;
    SSL *ssl = nullptr;
    // Must live as long as the connection: a client may send the next request before the last one
    // is answered, and those bytes are read only once.
    std::string pending; // bytes read beyond the last request

    // SSL_set_fd leaves the descriptor with the caller, so freeing the session does not close it
    // and both steps are needed.
    ~Connection()
    {
        if (ssl != nullptr) {
            SSL_free(ssl);
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }

    // The end of the stream and an error both come back as -1; callers end the connection either
    // way.
    long receive(char *buffer, std::size_t size)
    {
        if (ssl != nullptr) {
            const int n = SSL_read(ssl, buffer, static_cast<int>(size));
            return n > 0 ? n : -1;
        }
        const ssize_t n = ::recv(fd, buffer, size, 0);
        return n > 0 ? static_cast<long>(n) : -1;
    }

    // A send may take only part of the data, so it goes on from what was sent. False means the
    // peer is gone or the socket was shut down.
    bool sendAll(const std::string &data)
    {
        std::size_t sent = 0;
        while (sent < data.size()) {
            long n = 0;
            if (ssl != nullptr) {
                n = SSL_write(ssl, data.data() + sent, static_cast<int>(data.size() - sent));
            } else {
                // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise
                // SIGPIPE and end the whole test program.
                n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            }
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
};

// What responseText() turns into bytes. The defaults are those of a packet reply; an unset
// keepAlive leaves the header out, while an empty one still sends it.
struct ControllerSimulator::HttpAnswer {
    int status = 200;
    std::string reason = "OK";
    std::string contentType = "application/octet-stream";
    std::string body;
    std::optional<std::string> keepAlive;
    bool cut = false; // the connection closes instead
};

// The first match wins when a name is repeated. A missing header and one with an empty value both
// give an empty string; hasHeader() tells them apart.
std::string ReceivedRequest::header(const std::string &name) const
{
    for (const auto &[key, value] : headers) {
        if (equalsIgnoringCase(key, name)) {
            return value;
        }
    }
    return {};
}

bool ReceivedRequest::hasHeader(const std::string &name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &pair) { return equalsIgnoringCase(pair.first, name); });
}

SimStep SimStep::ack(std::vector<u8> payload)
{
    SimStep step;
    step.kind = Kind::Ack;
    step.payload = std::move(payload);
    return step;
}

SimStep SimStep::nack(u8 detail)
{
    SimStep step;
    step.kind = Kind::Nack;
    step.nackDetail = detail;
    return step;
}

SimStep SimStep::unauthorized()
{
    return reply(ZAN_CMD_UNAUTHORIZED);
}

SimStep SimStep::reply(u8 msgId, std::vector<u8> payload)
{
    SimStep step;
    step.kind = Kind::Reply;
    step.msgId = msgId;
    step.payload = std::move(payload);
    return step;
}

SimStep SimStep::httpStatus(int status, std::string reason, std::string contentType, std::string body)
{
    SimStep step;
    step.kind = Kind::HttpStatus;
    step.status = status;
    step.reason = std::move(reason);
    step.contentType = std::move(contentType);
    step.body = std::move(body);
    return step;
}

SimStep SimStep::drop()
{
    SimStep step;
    step.kind = Kind::Drop;
    return step;
}

SimStep SimStep::silent(std::chrono::milliseconds duration)
{
    SimStep step;
    step.kind = Kind::Silence;
    step.silence = duration;
    return step;
}

// The kind stays at its default, and answerLoopback() sends the replacement body in place of the
// echo. The path puts the step in the loopback queue, so packet requests do not use it up.
SimStep SimStep::loopbackText(std::string text)
{
    SimStep step;
    step.path = kLoopbackPath;
    step.replacementBody = "Ricevuto: " + text;
    return step;
}

// The first NACK answers the command itself and the others the polls after it: with
// inProgressPolls = 2 there are three NACKs and then the ACK, four steps in all. Zero still gives
// one NACK.
std::vector<SimStep> delayedResponse(int inProgressPolls, std::vector<u8> payload)
{
    std::vector<SimStep> steps;
    steps.push_back(SimStep::nack(3));
    for (int i = 0; i < inProgressPolls; ++i) {
        steps.push_back(SimStep::nack(3));
    }
    steps.push_back(SimStep::ack(std::move(payload)));
    return steps;
}

ControllerSimulator::ControllerSimulator(u16 port)
{
    start(port);
}

// The listener is started last, since a client may connect at once and serve() needs the finished
// context.
ControllerSimulator::ControllerSimulator(Tls tls, u16 port) : _tls(std::move(tls))
{
    SSL_CTX *context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) {
        throw std::runtime_error("simulator: no TLS context");
    }
    _sslContext = context;
    // One bound is enough to get here; the other, left at 0, puts no limit on its side.
    if (_tls->minProtocolVersion != 0 || _tls->maxProtocolVersion != 0) {
        // Old protocol versions are below the default security level; a test that asks for them means it.
        SSL_CTX_set_security_level(context, 0);
        SSL_CTX_set_cipher_list(context, "DEFAULT:@SECLEVEL=0");
        SSL_CTX_set_min_proto_version(context, _tls->minProtocolVersion);
        SSL_CTX_set_max_proto_version(context, _tls->maxProtocolVersion);
    }
    BIO *certBio = BIO_new_mem_buf(_tls->certificatePem.data(), static_cast<int>(_tls->certificatePem.size()));
    X509 *cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    BIO_free(certBio);
    BIO *keyBio = BIO_new_mem_buf(_tls->privateKeyPem.data(), static_cast<int>(_tls->privateKeyPem.size()));
    EVP_PKEY *key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    // The context takes its own references to the certificate and key, so the local ones are freed
    // whether or not this works; both free functions accept null.
    const bool loaded = cert != nullptr && key != nullptr && SSL_CTX_use_certificate(context, cert) == 1 &&
                        SSL_CTX_use_PrivateKey(context, key) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!loaded) {
        // The destructor does not run when a constructor throws, so the context has to be freed
        // here.
        SSL_CTX_free(context);
        throw std::runtime_error("simulator: cannot load the server identity");
    }
    start(port);
}

ControllerSimulator::~ControllerSimulator()
{
    stop();
    if (_sslContext != nullptr) {
        SSL_CTX_free(static_cast<SSL_CTX *>(_sslContext));
    }
}

void ControllerSimulator::start(u16 port)
{
    _listener = std::make_unique<LoopbackListener>(
        LoopbackListener::Options{.port = port, .reuseAddress = true, .noDelay = true, .name = "simulator"},
        [this](int fd) { return accepted(fd); });
}

// The flag is set under the same lock as the shutdowns, so a connection is either in the list and
// shut down here or turned away by accepted(). The shutdown wakes reads that are blocked, and the
// notification wakes pause(). The lock is released before the listener stops because serve() needs
// it to take its connection off the list.
void ControllerSimulator::stop()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        for (const auto &connection : _connections) {
            ::shutdown(connection->fd, SHUT_RDWR);
        }
    }
    _changed.notify_all();
    _listener->stop();
}

std::string ControllerSimulator::address() const
{
    return _listener->address();
}

// Takes over the descriptor: it is closed here when the simulator is stopping, and otherwise
// belongs to the Connection. The connection is listed before it is served, so openConnections()
// counts it even during the TLS handshake.
LoopbackListener::Serve ControllerSimulator::accepted(int fd)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_stopping) {
        ::close(fd);
        return {};
    }
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    _connections.push_back(connection);
    ++_connectionCount;
    return [this, connection] { serve(connection); };
}

// Runs until handleOne() returns false, then takes the connection off the list and wakes those
// waiting for connections to close.
void ControllerSimulator::serve(std::shared_ptr<Connection> connection)
{
    if (_sslContext != nullptr) {
        connection->ssl = SSL_new(static_cast<SSL_CTX *>(_sslContext));
        SSL_set_fd(connection->ssl, connection->fd);
        if (SSL_accept(connection->ssl) != 1) {
            // OpenSSL's error queue belongs to the thread, so a failed handshake must not leave
            // entries that a later call on this thread could take for its own.
            ERR_clear_error();
        } else {
            while (handleOne(*connection)) {
            }
            // The TLS closing message needs a working socket, so it goes out before the shutdown
            // below.
            SSL_shutdown(connection->ssl);
        }
    } else {
        while (handleOne(*connection)) {
        }
    }
    ::shutdown(connection->fd, SHUT_RDWR);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _connections.erase(std::remove(_connections.begin(), _connections.end(), connection), _connections.end());
    }
    _changed.notify_all();
}

// Returns true when the connection can take another request; false makes serve() close it.
// Scripted drops and silences use this to end the connection without an answer.
bool ControllerSimulator::handleOne(Connection &connection)
{
    ReceivedRequest request;
    if (!receiveRequest(connection, request)) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Recorded before any delay or answer, so waitForRequests() can return while the client is
        // still waiting. For the same reason pendingSteps() may still count this request's step
        // just after such a wait.
        _requests.push_back(request);
    }
    _changed.notify_all();

    const SimStep step = takeStep(request.path).value_or(SimStep{});
    // The delay applies to every kind of step, so a drop can come late too. A stop during it ends
    // the connection unanswered.
    if (step.delay.count() > 0 && !pause(step.delay)) {
        return false;
    }
    if (step.kind == SimStep::Kind::Drop) {
        return false;
    }
    if (step.kind == SimStep::Kind::Silence) {
        // The result does not matter here: the connection closes after the full time as it does on
        // a stop.
        pause(step.silence);
        return false;
    }
    const HttpAnswer answer = answerFor(request, step);
    if (answer.cut) {
        return false;
    }
    return connection.sendAll(responseText(answer));
}

// One request from the connection: its head, then a Content-Length body (the only kind the device code sends).
bool ControllerSimulator::receiveRequest(Connection &connection, ReceivedRequest &request)
{
    std::string &data = connection.pending;
    std::size_t headEnd;
    char chunk[4096];
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        // The size is checked before each read, so the text can pass the limit by up to one chunk
        // before the request is refused.
        if (data.size() > kMaxHeadLength) {
            return false;
        }
        const long n = connection.receive(chunk, sizeof chunk);
        if (n <= 0) {
            return false;
        }
        data.append(chunk, static_cast<std::size_t>(n));
    }
    const std::string head = data.substr(0, headEnd);
    // The four characters are the blank line ending the head; what remains is the start of the
    // body and perhaps of the next request.
    data.erase(0, headEnd + 4);
    if (!parseHead(head, request)) {
        return false;
    }
    std::size_t bodyLength = 0;
    // Without the header the body is empty. A value that stoul cannot read, or that is too large
    // for it, ends the connection.
    if (request.hasHeader("Content-Length")) {
        try {
            bodyLength = std::stoul(request.header("Content-Length"));
        } catch (const std::exception &) {
            return false;
        }
    }
    if (bodyLength > kMaxBodyLength) {
        return false;
    }
    while (data.size() < bodyLength) {
        const long n = connection.receive(chunk, sizeof chunk);
        if (n <= 0) {
            return false;
        }
        data.append(chunk, static_cast<std::size_t>(n));
    }
    request.body.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(bodyLength));
    // Only this body is removed; bytes of a following request stay in `pending` for the next call.
    data.erase(0, bodyLength);
    return true;
}

// A scripted HTTP status goes before everything else, so neither a handler nor the controller sees
// that request. The two fixed paths are tried before the controller's update interface, which
// therefore cannot take them over; a path nobody knows gets a 404.
ControllerSimulator::HttpAnswer ControllerSimulator::answerFor(const ReceivedRequest &request, const SimStep &step)
{
    HttpAnswer answer;
    if (step.kind == SimStep::Kind::HttpStatus) {
        answer.status = step.status;
        answer.reason = step.reason;
        answer.contentType = step.contentType;
        answer.body = step.body;
    } else if (request.path == kLoopbackPath) {
        answer = answerLoopback(request, step);
    } else if (request.path == kPacketPath) {
        answer = answerPacket(request, step);
    } else if (answerUpdate(request, answer)) {
        // The firmware-update interface of the attached controller.
    } else {
        answer.status = 404;
        answer.reason = "Not Found";
        answer.contentType = "text/plain";
        answer.body = "no such path";
    }
    if (!answer.keepAlive) {
        // The step's value goes before the default, and an empty default adds no header.
        answer.keepAlive = step.keepAliveHeader;
    }
    if (!answer.keepAlive) {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_defaultKeepAlive.empty()) {
            answer.keepAlive = _defaultKeepAlive;
        }
    }
    return answer;
}

std::string ControllerSimulator::responseText(const HttpAnswer &answer)
{
    std::string text = "HTTP/1.1 " + std::to_string(answer.status) + " " + answer.reason + "\r\n";
    if (!answer.contentType.empty()) {
        text += "Content-Type: " + answer.contentType + "\r\n";
    }
    // Sent even for an empty body: the connection stays open, so the client can tell the end of
    // the answer only from the length.
    text += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    if (answer.keepAlive) {
        text += "Keep-Alive: " + *answer.keepAlive + "\r\n";
    }
    text += "\r\n";
    text += answer.body;
    return text;
}

// False means no controller is attached or it does not know the path, and `answer` is then
// unchanged. The pointer is copied under the lock but used after it, so the controller must
// outlive requests in progress, even after another is attached.
bool ControllerSimulator::answerUpdate(const ReceivedRequest &request, HttpAnswer &answer)
{
    SimulatedController *controller = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        controller = _controller;
    }
    SimulatedController::UpdateHttpReply reply;
    if (controller == nullptr ||
        !controller->answerUpdateHttp(request.path, request.header("Content-Range"),
                                      request.header("X-Update-Filename"), request.body, reply)) {
        return false;
    }
    answer.status = reply.status;
    answer.reason = reply.status == 200 ? "OK" : "Error";
    answer.contentType = reply.contentType;
    answer.body = reply.body;
    return true;
}

ControllerSimulator::HttpAnswer ControllerSimulator::answerLoopback(const ReceivedRequest &request, const SimStep &step)
{
    HttpAnswer answer;
    answer.contentType = "text/plain";
    answer.body = step.replacementBody ? *step.replacementBody : "Ricevuto: " + request.bodyText();
    return answer;
}

// Decodes the request, builds a reply from the step or from answerByController(), encodes it and
// only then damages bytes if asked. An undecodable request gets a 400, and its scripted step is
// used up all the same.
ControllerSimulator::HttpAnswer ControllerSimulator::answerPacket(const ReceivedRequest &request, const SimStep &step)
{
    HttpAnswer answer;
    ZANPacket packet;
    std::memset(&packet, 0, sizeof packet);
    // The decoder takes a 16-bit length; without the limit a body of 65537 bytes would be passed
    // on as 1.
    const u16 length = static_cast<u16>(std::min<std::size_t>(request.body.size(), 0xFFFF));
    if (ZANPacket_decode(request.body.data(), length, &packet) != ZAN_PACKET_OK) {
        answer.status = 400;
        answer.reason = "Bad Request";
        answer.contentType = "text/plain";
        answer.body = "undecodable packet";
        return answer;
    }

    ZANPacket reply;
    std::memset(&reply, 0, sizeof reply);
    // Cuts the payload to the reply's capacity, so prepareReply() has to come first: in the zeroed
    // packet the capacity is 0 and nothing would be copied.
    const auto setPayload = [&reply](const std::vector<u8> &payload) {
        const std::size_t n = std::min<std::size_t>(payload.size(), reply.capacity);
        if (n != 0) {
            std::memcpy(reply.payload, payload.data(), n);
        }
        reply.length = static_cast<u16>(n);
    };
    bool corruptCrc = false; // asked for by the attached controller
    bool cut = false;
    switch (step.kind) {
    case SimStep::Kind::Ack:
        prepareReply(packet, reply, ZAN_CMD_ACK);
        setPayload(step.payload);
        break;
    case SimStep::Kind::Nack: makeNack(packet, reply, step.nackDetail); break;
    case SimStep::Kind::Reply:
        prepareReply(packet, reply, step.msgId);
        setPayload(step.payload);
        break;
    // Only here are handlers and the controller asked; a scripted ACK, NACK or reply goes past
    // them and leaves the controller's state alone.
    default:
        prepareReply(packet, reply, ZAN_CMD_ACK);
        if (!answerByController(packet, reply, corruptCrc, cut)) {
            // A silent controller: the link carries no reply.
            answer.body.clear();
            // The client gets status 200 with an empty body, and the step's changes below, the
            // replacement body among them, do not apply.
            return answer;
        }
        if (cut) {
            answer.cut = true;
            return answer;
        }
        break;
    }

    // The cast wraps the sum to one byte: sequence 255 with an offset of 1 becomes 0.
    reply.seq = static_cast<u8>(reply.seq + step.sequenceOffset);
    if (step.flipMirrorBit) {
        reply.flags ^= ZAN_PACKET_FLAG_MIRROR;
        // The capacity depends on the flags, so it is worked out again, and a payload that no
        // longer fits is shortened before encoding.
        reply.capacity = ZANPacket_capacityForFlags(reply.flags);
        reply.length = std::min(reply.length, reply.capacity);
    }
    u8 bytes[ZAN_PACKET_MAX_ENCODED];
    u16 encoded = 0;
    if (ZANPacket_encode(&reply, bytes, sizeof bytes, &encoded) != ZAN_PACKET_OK) {
        answer.status = 500;
        answer.reason = "Internal Server Error";
        answer.contentType = "text/plain";
        answer.body = "reply does not encode";
        return answer;
    }
    // The last of the first CRC's four bytes; the mirrored copy begins right after it. Bits are
    // flipped after encoding because the encoder would otherwise compute a CRC that matches.
    const std::size_t crcEnd = firstCrcOffset(reply) + 3;
    if ((step.corruptCrc || corruptCrc) && crcEnd < encoded) {
        bytes[crcEnd] ^= 0x01;
    }
    if (step.corruptMirrorCopy && (reply.flags & ZAN_PACKET_FLAG_MIRROR) != 0 && crcEnd + 1 < encoded) {
        bytes[crcEnd + 1] ^= 0x01;
    }
    answer.body.assign(reinterpret_cast<const char *>(bytes), encoded);
    // Replaces the finished packet, so a handler or the controller has already dealt with the
    // command.
    if (step.replacementBody) {
        answer.body = *step.replacementBody;
    }
    return answer;
}

// A handler set for the command answers, else the attached controller, else the payload comes back as it went.
// False when the controller stays silent; `corruptCrc` and `cut` say whether it asked for its reply to be
// corrupted or for the connection to close instead.
bool ControllerSimulator::answerByController(const ZANPacket &packet, ZANPacket &reply, bool &corruptCrc, bool &cut)
{
    Handler handler;
    SimulatedController *controller = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto found = _handlers.find(packet.msgId);
        if (found != _handlers.end()) {
            // The handler is copied so that it can run without the lock: it may call requests() or
            // setHandler(), which would deadlock otherwise, and clearing it meanwhile does no
            // harm.
            handler = found->second;
        }
        controller = _controller;
    }
    if (handler) {
        // The handler gets an empty ACK with the request's header values already filled in, and
        // changes what it needs to.
        handler(packet, reply);
    } else if (controller != nullptr) {
        if (!controller->answer(packet, reply)) {
            return false;
        }
        corruptCrc = controller->takeCorruptedReply();
        cut = controller->takeCutReply();
    } else {
        // Limited to the reply's capacity, so an echo cannot write past what the reply's format
        // holds.
        const std::size_t n = std::min<std::size_t>(packet.length, reply.capacity);
        std::memcpy(reply.payload, packet.payload, n);
        reply.length = static_cast<u16>(n);
    }
    return true;
}

// Taking flags, sequence and token from the request gives the reply the same format and lets the
// client match the two.
void ControllerSimulator::prepareReply(const ZANPacket &request, ZANPacket &reply, u8 msgId)
{
    ZANPacket_initHeader(&reply, msgId, request.flags, request.seq, request.token);
    reply.length = 0;
}

// The payload names the refused command and its sequence number. A step's sequenceOffset changes
// only the header afterwards, so this copy keeps the request's number.
void ControllerSimulator::makeNack(const ZANPacket &request, ZANPacket &reply, u8 detail)
{
    prepareReply(request, reply, ZAN_CMD_NACK);
    reply.payload[0] = request.msgId;
    reply.payload[1] = request.seq;
    reply.payload[2] = 0;
    reply.payload[3] = 0;
    reply.payload[4] = detail;
    reply.length = 5;
}

// Steps are used in the order they were scripted, separately for each path. A used-up queue stays
// in the map, so it is checked for being empty as well as missing.
std::optional<SimStep> ControllerSimulator::takeStep(const std::string &path)
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto found = _steps.find(path);
    if (found == _steps.end() || found->second.empty()) {
        return std::nullopt;
    }
    SimStep step = std::move(found->second.front());
    found->second.pop_front();
    return step;
}

// True after the full duration, false as soon as the simulator stops. New requests notify the same
// condition variable; the predicate sends the wait back for the time that is left.
bool ControllerSimulator::pause(std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> lock(_mutex);
    return !_changed.wait_for(lock, duration, [this] { return _stopping; });
}

void ControllerSimulator::script(SimStep step)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _steps[step.path].push_back(std::move(step));
}

// The lock is taken for each step, so a request arriving meanwhile may already use the first ones.
void ControllerSimulator::script(const std::vector<SimStep> &steps)
{
    for (const SimStep &step : steps) {
        script(step);
    }
}

std::size_t ControllerSimulator::pendingSteps() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::size_t count = 0;
    for (const auto &[path, queue] : _steps) {
        count += queue.size();
    }
    return count;
}

void ControllerSimulator::setHandler(u8 msgId, Handler handler)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _handlers[msgId] = std::move(handler);
}

// The controller is not owned here, and null detaches it. This does not wait for a request that
// already has the old pointer.
void ControllerSimulator::attach(SimulatedController *controller)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _controller = controller;
}

void ControllerSimulator::clearHandler(u8 msgId)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _handlers.erase(msgId);
}

void ControllerSimulator::setDefaultKeepAlive(std::string value)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _defaultKeepAlive = std::move(value);
}

// Returns a copy, so the caller can go through it while connections add more.
std::vector<ReceivedRequest> ControllerSimulator::requests() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
}

std::vector<ReceivedRequest> ControllerSimulator::requests(const std::string &path) const
{
    std::vector<ReceivedRequest> result;
    // requests() does the locking; taking the mutex here too would deadlock. The entries come from
    // a temporary copy, so moving them leaves the records whole.
    for (ReceivedRequest &request : requests()) {
        if (request.path == path) {
            result.push_back(std::move(request));
        }
    }
    return result;
}

// Requests that do not decode are left out, so there may be fewer packets than requestCount()
// gives for the same path.
std::vector<ZANPacket> ControllerSimulator::packets() const
{
    std::vector<ZANPacket> result;
    for (const ReceivedRequest &request : requests(kPacketPath)) {
        ZANPacket packet;
        std::memset(&packet, 0, sizeof packet);
        const u16 length = static_cast<u16>(std::min<std::size_t>(request.body.size(), 0xFFFF));
        if (ZANPacket_decode(request.body.data(), length, &packet) == ZAN_PACKET_OK) {
            result.push_back(packet);
        }
    }
    return result;
}

std::size_t ControllerSimulator::requestCount(const std::string &path) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<std::size_t>(
        std::count_if(_requests.begin(), _requests.end(), [&](const auto &r) { return r.path == path; }));
}

// Counts all connections accepted so far, closed ones included, which shows whether a client
// reused its connection; clearRecords() does not reset it.
std::size_t ControllerSimulator::connectionCount() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _connectionCount;
}

std::size_t ControllerSimulator::openConnections() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _connections.size();
}

// True at once if the count is already low enough, false on time-out. serve() notifies after
// removing a connection from the list.
bool ControllerSimulator::waitForOpenConnectionsAtMost(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(_mutex);
    return _changed.wait_for(lock, timeout, [&] { return _connections.size() <= count; });
}

// Forgets only the requests; scripted steps, handlers and the connection count remain. Later
// waitForRequests() calls count from zero again.
void ControllerSimulator::clearRecords()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _requests.clear();
}

// The count covers everything recorded since the start or the last clearRecords(), so requests
// that came before the call count too, and more than `count` is also a success.
bool ControllerSimulator::waitForRequests(const std::string &path, std::size_t count,
                                          std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(_mutex);
    return _changed.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(std::count_if(_requests.begin(), _requests.end(),
                                                      [&](const auto &r) { return r.path == path; })) >= count;
    });
}

} // namespace Corvane::Testing
