// Certificates made at test time with OpenSSL: certificate authorities and server certificates they sign.
#pragma once

#include <string>

namespace Corvane::Testing {

struct PemIdentity {
    std::string certificatePem;
    std::string privateKeyPem;
};

// A self-signed certificate authority with a P-256 key.
PemIdentity makeCertificateAuthority(const std::string &commonName);

// A server certificate for `hostName` (common name and DNS name) signed by `authority`.
PemIdentity makeServerCertificate(const PemIdentity &authority, const std::string &hostName);

} // namespace Corvane::Testing
