#include "CtrlHttpsInterface.h"

#include "Log.h"
#include "ProcessConstants.h"

#include <Poco/Crypto/X509Certificate.h>
#include <Poco/Exception.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/KeyConsoleHandler.h>
#include <Poco/Net/RejectCertificateHandler.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SSLException.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/SecureStreamSocketImpl.h>
#include <Poco/Net/Session.h>
#include <Poco/Net/StreamSocket.h>

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <poll.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

#ifdef ZAN_TEST_HOOKS
std::mutex g_testAuthoritiesMutex;
std::vector<std::string> g_testAuthorities;
#endif

void addAuthority(Poco::Net::Context &context, const std::string &pem)
{
    std::istringstream stream(pem);
    context.addCertificateAuthority(Poco::Crypto::X509Certificate(stream));
}

} // namespace

#ifdef ZAN_TEST_HOOKS
void CtrlHttpsInterface::setTestCertificateAuthorities(std::vector<std::string> pemTexts)
{
    std::lock_guard<std::mutex> lock(g_testAuthoritiesMutex);
    g_testAuthorities = std::move(pemTexts);
}

void CtrlHttpsInterface::trustTestAuthorityFromEnvironment()
{
    const char *path = std::getenv("ZAN_TEST_CA_FILE");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::ifstream file(path, std::ios::binary);
    std::stringstream pem;
    pem << file.rdbuf();
    if (file.good() && !pem.str().empty()) {
        setTestCertificateAuthorities({pem.str()});
    }
}
#endif

Poco::Net::Context::Ptr CtrlHttpsInterface::createClientContext()
{
    Poco::Net::Context::Params params;
    params.verificationMode = Poco::Net::Context::VERIFY_STRICT;
    params.verificationDepth = 9;
    params.loadDefaultCAs = false;
    Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
    context->requireMinimumProtocol(Poco::Net::Context::PROTO_TLSV1_2);
    // Device certificates name the device, not the address it is reached at.
    context->enableExtendedCertificateVerification(false);
    context->enableSessionCache(true);
    if ((OpenSSL_version_num() >> 28) >= 3) {
        SSL_CTX_set_options(context->sslContext(), SSL_OP_LEGACY_SERVER_CONNECT);
    }
    for (const char *pem : Corvane::CaCertificates) {
        addAuthority(*context, pem);
    }
#ifdef ZAN_TEST_HOOKS
    {
        std::lock_guard<std::mutex> lock(g_testAuthoritiesMutex);
        for (const std::string &pem : g_testAuthorities) {
            addAuthority(*context, pem);
        }
    }
#endif
    Poco::Net::SSLManager::instance().initializeClient(new Poco::Net::KeyConsoleHandler(false),
                                                       new Poco::Net::RejectCertificateHandler(false), context);
    return context;
}

namespace {

// TLS over a TCP socket that never blocks: every read or write of the TLS layer that must wait, the handshake's
// too, waits through the exchange's waits. A record dribbled a byte at a time cannot hold a receive beyond its end.
class BoundedSecureSocketImpl : public Poco::Net::SecureStreamSocketImpl {
public:
    BoundedSecureSocketImpl(Poco::Net::StreamSocketImpl *tcp, Poco::Net::Context::Ptr context, ExchangeWaits &waits)
        : SecureStreamSocketImpl(tcp, std::move(context)), _fd(tcp->sockfd()), _waits(waits)
    {
        tcp->setBlocking(false);
    }

    // The client handshake over the connected socket, with the peer's certificate checked.
    void handshake()
    {
        connectSSL();
        while (true) {
            const int result = completeHandshake();
            if (result == 1) {
                break;
            }
            waitFor(result);
        }
        verifyPeerCertificate();
    }

    // All `length` bytes, or throws: the TLS layer takes a write whole or asks for it again.
    int sendBytes(const void *buffer, int length, int flags = 0) override
    {
        while (true) {
            const int result = SecureStreamSocketImpl::sendBytes(buffer, length, flags);
            if (result >= 0) {
                return result;
            }
            waitFor(result);
        }
    }

    int receiveBytes(void *buffer, int length, int flags = 0) override
    {
        while (true) {
            const int result = SecureStreamSocketImpl::receiveBytes(buffer, length, flags);
            if (result >= 0) {
                return result;
            }
            waitFor(result);
        }
    }

private:
    void waitFor(int result)
    {
        if (result == Poco::Net::SecureStreamSocket::ERR_SSL_WANT_READ) {
            _waits.wait(_fd, POLLIN);
        } else if (result == Poco::Net::SecureStreamSocket::ERR_SSL_WANT_WRITE) {
            _waits.wait(_fd, POLLOUT);
        } else if (result == 0) {
            throw Poco::Net::SSLConnectionUnexpectedlyClosedException();
        } else {
            throw Poco::IOException("TLS layer failed");
        }
    }

    int _fd;
    ExchangeWaits &_waits;
};

} // namespace

// Connects as the library's HTTPS session does (the same handshake, host name and resumed TLS session), but in two
// steps: the TCP connection first, reported to the transport, then the handshake over it, whose waits end with the
// connection's time, so that a port that takes the connection and never speaks TLS ends then.
class CtrlHttpsInterface::BoundedSecureSession : public Poco::Net::HTTPSClientSession {
public:
    BoundedSecureSession(const std::string &host, u16 port, Poco::Net::Context::Ptr context, CtrlHttpsInterface &owner)
        : HTTPSClientSession(host, port, context), _context(std::move(context)), _owner(owner)
    {
    }

protected:
    void connect(const Poco::Net::SocketAddress &address) override
    {
        attachSocket(Poco::Net::StreamSocket());
        HTTPSession::connect(address);
        socket().setNoDelay(true);
        _owner.connectionMade();
        auto *tls = new BoundedSecureSocketImpl(static_cast<Poco::Net::StreamSocketImpl *>(socket().impl()), _context,
                                                _owner._waits);
        // Owns it from here, also when the handshake fails.
        Poco::Net::StreamSocket secure(tls);
        tls->setPeerHostName(getHost());
        tls->useSession(_context->sessionCacheEnabled() ? _tlsSession : Poco::Net::Session::Ptr());
        tls->handshake();
        if (_context->sessionCacheEnabled()) {
            _tlsSession = tls->currentSession();
        }
        attachSocket(secure);
        _owner.connectionReady();
    }

private:
    Poco::Net::Context::Ptr _context;
    Poco::Net::Session::Ptr _tlsSession;
    CtrlHttpsInterface &_owner;
};

bool CtrlHttpsInterface::open()
{
    std::unique_ptr<Poco::Net::HTTPClientSession> session;
    try {
        Poco::Net::Context::Ptr context = createClientContext();
        session = std::make_unique<BoundedSecureSession>(_host, _port, context, *this);
    } catch (const Poco::Exception &e) {
        ZAN_LOG_ERROR("SSL Initialization Exception: %s", e.displayText());
        return false;
    }
    return attachSession(std::move(session));
}
