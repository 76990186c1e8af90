#include "CtrlHttpsInterface.h"

#include "Log.h"
#include "ProcessConstants.h"

#include <Poco/Crypto/X509Certificate.h>
#include <Poco/Exception.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/KeyConsoleHandler.h>
#include <Poco/Net/RejectCertificateHandler.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/Session.h>
#include <Poco/Net/StreamSocket.h>

#include <openssl/crypto.h>
#include <openssl/ssl.h>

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

// Connects as the library's HTTPS session does (the same handshake, host name and resumed TLS session), but in two
// steps: the TCP connection first, reported to the transport, then the handshake over it, so that a port that
// takes the connection and never speaks TLS is cut at the connection's end.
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
        _owner.connectionMade(socket().impl()->sockfd());
        Poco::Net::SecureStreamSocket secure = Poco::Net::SecureStreamSocket::attach(
            socket(), getHost(), _context, _context->sessionCacheEnabled() ? _tlsSession : Poco::Net::Session::Ptr());
        if (_context->sessionCacheEnabled()) {
            _tlsSession = secure.currentSession();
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
