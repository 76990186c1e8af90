// The fixture of the event-log report tests, which runs every test once per time zone, and the helpers their
// files share. The suite is instantiated once, for all its files, in ZanLogEndToEndTest.cpp.
#pragma once

#include "ZanLog.h"

#include "ProcessConstants.h"

#include "ChildProcess.h"
#include "EventLogBlocks.h"
#include "ScopedSessionRecord.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace Corvane::Testing::ZanLogTests {

inline EventLogRecord rec(std::uint32_t relTime, std::uint8_t source, std::uint8_t code, std::uint16_t param,
                          std::uint32_t absTime = 0)
{
    return EventLogRecord{relTime, absTime, source, code, param};
}

// A block as the controller sends it: the newest record lies at the end.
inline std::vector<std::uint8_t> encodeBlock(const std::vector<EventLogRecord> &newestFirst)
{
    return Testing::encodeEventBlock(newestFirst);
}

inline bool scanEvents(ZanLog &log, const std::vector<std::uint8_t> &block, std::uint32_t maxRecords = 3500)
{
    return log.parseEventBlock(block.data(), static_cast<std::uint16_t>(block.size()), maxRecords);
}

inline std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// HMAC-SHA256 through OpenSSL's one-shot call, apart from the code under test.
inline std::string referenceHmac(const std::string &body)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), EventLogHmacKey, static_cast<int>(std::strlen(EventLogHmacKey)),
         reinterpret_cast<const unsigned char *>(body.data()), body.size(), out, &length);
    std::ostringstream hex;
    for (unsigned int i = 0; i < length; ++i) {
        static const char digits[] = "0123456789abcdef";
        hex << digits[out[i] >> 4] << digits[out[i] & 15];
    }
    return hex.str();
}

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone)
    {
        if (const char *old = std::getenv("TZ")) {
            _saved = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (_saved) {
            setenv("TZ", _saved->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> _saved;
};

// Every test runs once per zone: the report shows local times, and nothing else may depend on the zone.
class ZanLogTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override { _zone.emplace(GetParam()); }

    // The text that one record adds to the report, with the line state carried in `log`.
    static std::string line(ZanLog &log, const EventLogRecord &record)
    {
        const std::string before = log.getReportText();
        log.selectRecord(record);
        log.writeEventLine();
        return log.getReportText().substr(before.size());
    }

    static std::int32_t writePlain(ZanLog &log, const std::filesystem::path &path)
    {
        return log.writeReport(path.string(), 0, {}, {}, 0, ZanLog::SystemInfo{}, "", 0, {}, {});
    }

    static std::string bodyOf(const std::string &file) { return file.substr(file.find('\n') + 1); }

    TestFolder _scratch{"zanlog-test"};
    const std::filesystem::path &_dir = _scratch.path();

private:
    // The line texts depend on the revision flags: start from no connected controller, whatever ran before.
    Testing::ScopedSessionRecord _saved{Testing::ScopedSessionRecord::Start::Clear};
    std::optional<ScopedTimeZone> _zone;
};

} // namespace Corvane::Testing::ZanLogTests
