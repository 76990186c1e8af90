/*
 * Builds X.509 certificates in memory and hands them out as PEM text together with their private
 * keys. Both public functions go the same way: a new key, a certificate filled with the common
 * fields, then issuer, extensions and finally the signature. A server certificate first parses its
 * authority back from PEM, so the two calls share nothing but that text. A failed check throws,
 * and the owning pointers free the OpenSSL objects on the way out.
 */
#include "TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace Corvane::Testing {

namespace {

// One deleter serves the three pointer types, the overload being chosen by the type of object
// held.
struct Deleter {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(BIO *p) const { BIO_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter>;
using CertPtr = std::unique_ptr<X509, Deleter>;
using BioPtr = std::unique_ptr<BIO, Deleter>;

void check(bool ok, const char *what)
{
    if (!ok) {
        throw std::runtime_error(std::string("test certificate: ") + what);
    }
}

KeyPtr newKey()
{
    // The two null arguments select OpenSSL's default library context and properties.
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    check(key != nullptr, "key generation");
    return key;
}

// The certificate must already hold its public key, and the issuer its own key identifier, because
// values such as "hash" and "keyid" are worked out from them through the context.
void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    // The certificate takes a copy, at the end of its list (-1), so the extension made here is
    // still ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

CertPtr newCertificate(EVP_PKEY *key, const std::string &commonName)
{
    CertPtr cert(X509_new());
    check(cert != nullptr, "certificate");
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the number within eight bytes in DER: a first byte of 0xFF
    // becomes 0x7F and needs no zero byte before it to stay positive.
    serial[0] &= 0x7F;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Validity starts an hour in the past, so a clock slightly behind still accepts the
    // certificate, and ends 365 days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24 * 365);
    X509_set_pubkey(cert.get(), key);
    // The name is the certificate's own, edited in place, so it is neither set again nor freed.
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName.c_str()),
                               -1, -1, 0);
    // Issuer and signature are still missing; the callers add them.
    return cert;
}

std::string toPem(X509 *cert)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(bio.get(), cert) == 1, "PEM certificate");
    char *data = nullptr;
    // The data pointer leads into the BIO's buffer, so the text is copied out before the BIO is
    // freed.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

std::string toPem(EVP_PKEY *key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    // Without a cipher the key is written unencrypted, which lets readKey load it with no
    // password.
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "PEM key");
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

CertPtr readCertificate(const std::string &pem)
{
    // The BIO reads the string's memory without copying it, so the string must outlive it.
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    CertPtr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    check(cert != nullptr, "read certificate");
    return cert;
}

KeyPtr readKey(const std::string &pem)
{
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    check(key != nullptr, "read key");
    return key;
}

} // namespace

PemIdentity makeCertificateAuthority(const std::string &commonName)
{
    KeyPtr key = newKey();
    CertPtr cert = newCertificate(key.get(), commonName);
    // Issuer equal to subject is what makes this certificate self-issued.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
    addExtension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(cert.get(), cert.get(), NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers the fields and extensions set above. It
    // returns the signature's length, 0 on failure.
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "sign authority");
    return {toPem(cert.get()), toPem(key.get())};
}

PemIdentity makeServerCertificate(const PemIdentity &authority, const std::string &hostName)
{
    CertPtr caCert = readCertificate(authority.certificatePem);
    KeyPtr caKey = readKey(authority.privateKeyPem);
    KeyPtr key = newKey();
    CertPtr cert = newCertificate(key.get(), hostName);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(caCert.get()));
    addExtension(cert.get(), caCert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), caCert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(cert.get(), caCert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), caCert.get(), NID_subject_key_identifier, "hash");
    // Copies the authority's subject key identifier, which links the two certificates; "always"
    // makes this fail if the authority has none.
    addExtension(cert.get(), caCert.get(), NID_authority_key_identifier, "keyid:always");
    // Clients match the host against this name: "localhost" becomes "DNS:localhost".
    addExtension(cert.get(), caCert.get(), NID_subject_alt_name, ("DNS:" + hostName).c_str());
    // Signed with the authority's key, while the certificate carries the new key made above.
    check(X509_sign(cert.get(), caKey.get(), EVP_sha256()) > 0, "sign server certificate");
    return {toPem(cert.get()), toPem(key.get())};
}

} // namespace Corvane::Testing
