// The report's authentication code: HMAC-SHA256 of the body with the report key, computed for a new report
// and checked against the first line of a saved one.
#include "ZanLog.h"

#include "ZanLogInternal.h"
#include "Log.h"
#include "ProcessConstants.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvane {

using namespace ZanLogDetail;

namespace {

// A first line longer than this cannot hold a code we wrote; it is not read into memory whole.
constexpr std::size_t kMaxFirstLine = 64 * 1024;

// Streaming HMAC-SHA256 with the report key.
class ReportMac {
public:
    ReportMac()
    {
        _mac.reset(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
        if (_mac) {
            _ctx.reset(EVP_MAC_CTX_new(_mac.get()));
        }
        if (!_ctx) {
            throw std::runtime_error("Cannot create the HMAC context");
        }
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_end(),
        };
        const auto *key = reinterpret_cast<const unsigned char *>(EventLogHmacKey);
        if (EVP_MAC_init(_ctx.get(), key, std::strlen(EventLogHmacKey), params) != 1) {
            throw std::runtime_error("Cannot start the HMAC");
        }
    }

    void update(const char *data, std::size_t size)
    {
        if (size != 0 && EVP_MAC_update(_ctx.get(), reinterpret_cast<const unsigned char *>(data), size) != 1) {
            throw std::runtime_error("Cannot compute the HMAC");
        }
    }

    std::string hexDigest()
    {
        unsigned char out[EVP_MAX_MD_SIZE];
        std::size_t length = 0;
        if (EVP_MAC_final(_ctx.get(), out, &length, sizeof(out)) != 1) {
            throw std::runtime_error("Cannot compute the HMAC");
        }
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        hex.reserve(length * 2);
        for (std::size_t i = 0; i < length; ++i) {
            hex.push_back(digits[out[i] >> 4]);
            hex.push_back(digits[out[i] & 0x0F]);
        }
        return hex;
    }

private:
    struct MacFree {
        void operator()(EVP_MAC *mac) const { EVP_MAC_free(mac); }
    };
    struct CtxFree {
        void operator()(EVP_MAC_CTX *ctx) const { EVP_MAC_CTX_free(ctx); }
    };
    std::unique_ptr<EVP_MAC, MacFree> _mac;
    std::unique_ptr<EVP_MAC_CTX, CtxFree> _ctx;
};

// The report this process wrote last, until a check of it takes it.
struct WrittenReport {
    std::mutex mutex;
    std::string authCode;
    std::string body;
};

WrittenReport &writtenReport()
{
    static WrittenReport report;
    return report;
}

// The body of the report written last when `authCode` is its code; empty otherwise (an empty body has no
// line, so no report we wrote has one).
std::string takeWrittenBody(const std::string &authCode)
{
    WrittenReport &report = writtenReport();
    const std::lock_guard<std::mutex> lock(report.mutex);
    if (report.body.empty() || report.authCode != authCode) {
        return {};
    }
    report.authCode.clear();
    return std::move(report.body);
}

} // namespace

void ZanLogDetail::rememberWrittenReport(std::string authCode, std::string body)
{
    WrittenReport &report = writtenReport();
    const std::lock_guard<std::mutex> lock(report.mutex);
    report.authCode = std::move(authCode);
    report.body = std::move(body);
}

std::string ZanLog::computeAuthCode(const std::string &body)
{
    ReportMac mac;
    mac.update(body.data(), body.size());
    return mac.hexDigest();
}

std::int32_t ZanLog::verifyAuthCode(const std::string &fileName)
{
    try {
        std::ifstream file(fileName, std::ios::in | std::ios::binary);
        if (!file.is_open()) {
            return -1;
        }
        std::string firstLine;
        bool lineEnded = false;
        char c = 0;
        while (firstLine.size() <= kMaxFirstLine && file.get(c)) {
            if (c == '\n') {
                lineEnded = true;
                break;
            }
            firstLine.push_back(c);
        }
        if (firstLine.empty() && !lineEnded) {
            return -2;
        }
        const std::string prefix = kAuthPrefix;
        const std::size_t at = firstLine.find(prefix);
        if (firstLine.size() < prefix.size() || at == std::string::npos) {
            return -3;
        }
        if (firstLine.size() > kMaxFirstLine) {
            return -4;
        }
        const std::string expected = firstLine.substr(at + prefix.size());

        // While the file holds the body of the report just written under this very code, its code is known:
        // the bytes are compared, not hashed. From the first difference on they are hashed.
        const std::string written = takeWrittenBody(expected);
        std::size_t same = 0;
        bool comparing = !written.empty();
        ReportMac mac;
        std::vector<char> buffer(64 * 1024);
        while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || file.gcount() > 0) {
            const auto count = static_cast<std::size_t>(file.gcount());
            if (comparing && count <= written.size() - same &&
                std::memcmp(buffer.data(), written.data() + same, count) == 0) {
                same += count;
                continue;
            }
            if (comparing) {
                comparing = false;
                mac.update(written.data(), same);
            }
            mac.update(buffer.data(), count);
        }
        if (file.bad()) {
            throw std::runtime_error("Cannot read file");
        }
        if (comparing && same == written.size()) {
            return 0;
        }
        if (comparing) {
            mac.update(written.data(), same);
        }
        return mac.hexDigest() == expected ? 0 : -4;
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Error during log file generation: %s", std::string(e.what()));
        return -5;
    }
}

} // namespace Corvane
