// The HTTP transport over TLS that trusts exactly the program's two certificate authorities.
#pragma once

#include "CtrlHttpInterface.h"

#include <Poco/Net/Context.h>

#include <string>
#include <vector>

class CtrlHttpsInterface : public CtrlHttpInterface {
public:
    using CtrlHttpInterface::CtrlHttpInterface;

    bool open() override;

    // A new client context: strict verification, TLS 1.2 or later, no host-name check, the two trust anchors.
    static Poco::Net::Context::Ptr createClientContext();

    // The HTTPS session of this transport: the TLS handshake belongs to the connection's time.
    class BoundedSecureSession;

#ifdef ZAN_TEST_HOOKS
    // Extra certificate authorities (PEM) that tests trust beside the two of the program; empty removes them.
    static void setTestCertificateAuthorities(std::vector<std::string> pemTexts);
    // Trusts the certificate authority in the PEM file that ZAN_TEST_CA_FILE names (nothing when unset), so
    // that a test program reaches a simulated controller over HTTPS.
    static void trustTestAuthorityFromEnvironment();
#endif
};
