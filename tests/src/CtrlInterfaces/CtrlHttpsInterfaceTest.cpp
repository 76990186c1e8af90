/*
 * Checks which servers the https transport accepts and which it refuses. The simulator presents
 * certificates generated here, and the fixture installs the test authority through a static hook
 * before each test and removes it afterwards. The accepted case runs a full command through
 * ComHelper. The refused cases must fail in open, log an HTTP exception and leave the simulator
 * without a single request. The last test reads the settings of the client context that stand
 * behind these results.
 */
#include "ComHelper.h"
#include "AnyReplyCheck.h"
#include "ComHelperResponseOldNewCallback.h"
#include "ControllerSimulator.h"
#include "CtrlHttpsInterface.h"
#include "LogCapture.h"
#include "TestCertificates.h"
#include "ZANCommandCodes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

using Corvane::ComHelper;
using namespace Corvane::Testing;

// One test authority for the whole program: key generation is the slow part.
const PemIdentity &testAuthority()
{
    // Created on the first call and kept until the program ends, so the returned reference stays
    // valid and each caller gets the same key.
    static const PemIdentity authority = makeCertificateAuthority("Test Device CA");
    return authority;
}

// Issues a fresh leaf for the host name, signed by the given authority. The protocol limits keep
// their defaults until a caller changes them.
ControllerSimulator::Tls serverIdentity(const PemIdentity &authority, const std::string &hostName)
{
    const PemIdentity leaf = makeServerCertificate(authority, hostName);
    return {leaf.certificatePem, leaf.privateKeyPem};
}

// Connects with a client that allows TLS 1.1 only and checks nothing: does the server really speak it?
bool legacyClientHandshakes(u16 port)
{
    SSL_CTX *context = SSL_CTX_new(TLS_client_method());
    // Level 0 lifts OpenSSL's minimum strength rules, which can otherwise rule out TLS 1.1 on the
    // client side and make a willing server look incapable.
    SSL_CTX_set_security_level(context, 0);
    SSL_CTX_set_cipher_list(context, "DEFAULT:@SECLEVEL=0");
    // Equal lower and upper limits leave TLS 1.1 as the only version to offer.
    SSL_CTX_set_min_proto_version(context, TLS1_1_VERSION);
    SSL_CTX_set_max_proto_version(context, TLS1_1_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    bool ok = false;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        SSL *ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        ok = SSL_connect(ssl) == 1 && SSL_version(ssl) == TLS1_1_VERSION;
        SSL_shutdown(ssl);
        // SSL_set_fd leaves the descriptor with the caller, so SSL_free does not close it. The
        // close below serves both the connected and the failed path.
        SSL_free(ssl);
    }
    ::close(fd);
    SSL_CTX_free(context);
    return ok;
}

class HttpsTransportTest : public ::testing::Test {
protected:
    void SetUp() override { CtrlHttpsInterface::setTestCertificateAuthorities({testAuthority().certificatePem}); }
    // The authorities are static state that outlives the fixture; left in place, they would still
    // be trusted in later tests.
    void TearDown() override { CtrlHttpsInterface::setTestCertificateAuthorities({}); }

    LogCapture log;
};

TEST_F(HttpsTransportTest, LeafForAnotherHostNameChainingToTheAuthorityIsAccepted)
{
    // The client connects to the simulator's address, not to this name, so the open succeeds only
    // if the chain decides and the host name is not compared.
    ControllerSimulator sim(serverIdentity(testAuthority(), "zan-controller-0042.factory.example"));
    ComHelper helper(nullptr, nullptr);
    ASSERT_TRUE(helper.open("https", sim.address()));
    EXPECT_TRUE(helper.isHttpOrBulkUsb());
    EXPECT_TRUE(log.contains("Opening https connection"));

    ZANPacket request;
    std::memset(&request, 0, sizeof request);
    ZANPacket_initHeader(&request, ZAN_CMD_GET_PARAM_REV, 0x02, helper.nextSequence(), 0);
    request.length = 0;
    ZANPacket response;
    Corvane::ComHelperResponseOldNewCallback check = Corvane::Testing::anyReplyCheck();
    EXPECT_EQ(helper.sendCommand(&request, &response, 3, 0, 0, 500, &check), 0);
    // One recorded packet means the command was answered at the first attempt, without a repeat.
    EXPECT_EQ(sim.packets().size(), 1u);
}

TEST_F(HttpsTransportTest, UntrustedServersAreRefused)
{
    struct Row {
        const char *name;
        ControllerSimulator::Tls tls;
        bool installAuthority;
    };
    const PemIdentity unrelated = makeCertificateAuthority("Unrelated CA");
    // Issued by the installed authority, so the protocol version is the only reason left to refuse
    // this server.
    ControllerSimulator::Tls legacyOnly = serverIdentity(testAuthority(), "device.example");
    legacyOnly.minProtocolVersion = TLS1_1_VERSION;
    legacyOnly.maxProtocolVersion = TLS1_1_VERSION;
    // The authority's own certificate is used directly as the server certificate, which makes it
    // its own issuer.
    const PemIdentity selfSigned = makeCertificateAuthority("device.example");
    const Row rows[] = {
        {"unrelated authority", serverIdentity(unrelated, "device.example"), true},
        {"self-signed server", {selfSigned.certificatePem, selfSigned.privateKeyPem}, true},
        {"TLS 1.1 only", legacyOnly, true},
        // Without the test hook only the program's own two authorities count.
        {"test authority not installed", serverIdentity(testAuthority(), "device.example"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Replaces what SetUp installed, and has to happen before open, which makes the
        // connection. The last row gets an empty list although its chain is the one accepted in
        // the test above.
        CtrlHttpsInterface::setTestCertificateAuthorities(row.installAuthority
                                                              ? std::vector<std::string>{testAuthority().certificatePem}
                                                              : std::vector<std::string>{});
        ControllerSimulator sim(row.tls);
        if (row.tls.maxProtocolVersion == TLS1_1_VERSION) {
            // The refusal must come from the client, not from a server that cannot speak at all.
            ASSERT_TRUE(legacyClientHandshakes(sim.port()));
        }
        // Drops what the simulator's start and the probe may have logged, so the lines checked
        // below come from this open.
        log.clear();
        ComHelper helper(nullptr, nullptr);
        EXPECT_FALSE(helper.open("https", sim.address()));
        EXPECT_EQ(helper.getCtrlInterface(), nullptr);
        EXPECT_TRUE(log.contains("Cannot open https connection"));
        bool httpException = false;
        for (const std::string &text : log.texts()) {
            httpException = httpException || text.rfind("HTTP Exception", 0) == 0;
        }
        EXPECT_TRUE(httpException) << testing::PrintToString(log.texts());
        // No request arrived, not even the loopback one, so the refusal came before any HTTP data
        // was exchanged.
        EXPECT_TRUE(sim.requests().empty());
    }
}

TEST_F(HttpsTransportTest, ClientContextIsStrict)
{
    Poco::Net::Context::Ptr context = CtrlHttpsInterface::createClientContext();
    EXPECT_EQ(context->verificationMode(), Poco::Net::Context::VERIFY_STRICT);
    // Poco's extended verification is the step that compares the host name. With it off, a leaf
    // for another name passes while the strict chain check still applies.
    EXPECT_FALSE(context->extendedCertificateVerificationEnabled());
    EXPECT_TRUE(context->sessionCacheEnabled());
    // This lower limit is what turns away the server that speaks TLS 1.1 only.
    EXPECT_EQ(SSL_CTX_get_min_proto_version(context->sslContext()), TLS1_2_VERSION);
    EXPECT_NE(SSL_CTX_get_options(context->sslContext()) & SSL_OP_LEGACY_SERVER_CONNECT, 0u);
    EXPECT_EQ(SSL_CTX_get_verify_depth(context->sslContext()), 9);
}

} // namespace
