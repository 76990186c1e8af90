#include "CtrlHttpsInterface.h"

#include "Log.h"
#include "ProcessConstants.h"

#include <Poco/Crypto/X509Certificate.h>
#include <Poco/Exception.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/KeyConsoleHandler.h>
#include <Poco/Net/RejectCertificateHandler.h>
#include <Poco/Net/SSLManager.h>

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

bool CtrlHttpsInterface::open()
{
    std::unique_ptr<Poco::Net::HTTPClientSession> session;
    try {
        Poco::Net::Context::Ptr context = createClientContext();
        session = std::make_unique<NoDelaySession<Poco::Net::HTTPSClientSession>>(_host, _port, context);
    } catch (const Poco::Exception &e) {
        ZAN_LOG_ERROR("SSL Initialization Exception: %s", e.displayText());
        return false;
    }
    return attachSession(std::move(session));
}
