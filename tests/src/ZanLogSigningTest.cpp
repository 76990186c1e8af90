// The event-log report's authentication code: known answers, and every change of a saved report found.
#include "ZanLogTestFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace Corvane;
using namespace Corvane::Testing::ZanLogTests;
namespace fs = std::filesystem;

// Codes computed once with OpenSSL's command line and the report key: they pin the key bytes as well as the MAC.
TEST_P(ZanLogTest, AuthCodeKnownAnswers)
{
    const struct {
        const char *body;
        const char *code;
    } cases[] = {
        {"", "b56f3879fe4e027e71a0788714e171e1f8c5d45b1234937e8339828c4fd478c8"},
        {"Event logs of NID 1 updated 2024/05/30 14:03:07\n",
         "ee104a9f7c9025938608f00ca838eb9e011472d0fd2c4a5d62532fb95db194c0"},
    };
    const fs::path path = _dir / "known.txt";
    for (const auto &c : cases) {
        EXPECT_EQ(ZanLog::computeAuthCode(c.body), c.code) << c.body;
        writeBytes(path, std::string("Auth Code: ") + c.code + "\n" + c.body);
        EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), 0) << c.body;
    }
}

TEST_P(ZanLogTest, VerificationDetectsEveryOneByteChange)
{
    ZanLog log;
    log.init("N", 0, false, "WW00");
    log.addEventRecord(rec(100, 0, 33, 1));
    const fs::path path = _dir / "report.txt";
    ASSERT_EQ(writePlain(log, path), 0);
    const std::string original = readFile(path);
    const std::size_t bodyStart = original.find('\n') + 1;
    ASSERT_EQ(ZanLog::verifyAuthCode(path.string()), 0);

    const fs::path changed = _dir / "changed.txt";
    for (std::size_t at : {bodyStart, bodyStart + 10, original.size() / 2, original.size() - 1}) {
        std::string text = original;
        text[at] = static_cast<char>(text[at] ^ 0x01);
        writeBytes(changed, text);
        EXPECT_EQ(ZanLog::verifyAuthCode(changed.string()), -4) << "changed at " << at;

        text = original;
        text.erase(at, 1);
        writeBytes(changed, text);
        EXPECT_EQ(ZanLog::verifyAuthCode(changed.string()), -4) << "removed at " << at;

        text = original;
        text.insert(at, 1, 'x');
        writeBytes(changed, text);
        EXPECT_EQ(ZanLog::verifyAuthCode(changed.string()), -4) << "added at " << at;
    }
    writeBytes(changed, original + "\n");
    EXPECT_EQ(ZanLog::verifyAuthCode(changed.string()), -4);

    std::string code = original.substr(11, 64);
    for (char &c : code) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string body = original.substr(bodyStart);
    const struct {
        std::string firstLine;
        std::int32_t result;
    } headers[] = {
        {"Auth Code: " + code, -4},
        {"Auth Code: " + original.substr(11, 64) + " ", -4},
        {"Auth Code: " + original.substr(11, 63), -4},
        {"Signed. Auth Code: " + original.substr(11, 64), 0},
        {"Auth Code:" + original.substr(11, 64), -3},
        {"Auth Code:", -3},
        {"", -3},
    };
    for (const auto &h : headers) {
        writeBytes(changed, h.firstLine + "\n" + body);
        EXPECT_EQ(ZanLog::verifyAuthCode(changed.string()), h.result) << h.firstLine;
    }
    writeBytes(changed, "");
    EXPECT_EQ(ZanLog::verifyAuthCode(changed.string()), -2);
    EXPECT_EQ(ZanLog::verifyAuthCode((_dir / "missing.txt").string()), -1);
    EXPECT_EQ(ZanLog::verifyAuthCode(_dir.string()), -2); // a folder opens but reads nothing
}

// A check right after writing knows the body it wrote; it still reads the whole file, and any change of it, before,
// across or after the 64 KiB pieces it reads, fails the check as it fails a check of the file alone.
TEST_P(ZanLogTest, VerificationRightAfterWritingStillReadsTheFile)
{
    const fs::path path = _dir / "report.txt";
    auto write = [&path](const char *nid) {
        ZanLog log;
        log.init(nid, 0, false, "WW00");
        for (std::uint32_t i = 0; i < 3000; ++i) {
            log.addEventRecord(rec(100 + i, 0, 33, static_cast<std::uint16_t>(i & 1)));
        }
        EXPECT_EQ(writePlain(log, path), 0);
        return readFile(path);
    };
    const std::string original = write("N");
    const std::size_t bodyStart = original.find('\n') + 1;
    const std::size_t piece = 64 * 1024;
    ASSERT_GT(original.size(), bodyStart + 3 * piece);

    const struct {
        const char *what;
        std::function<void(std::string &)> change;
    } changes[] = {
        {"first body byte", [&](std::string &t) { t[bodyStart] ^= 1; }},
        {"last byte of a piece", [&](std::string &t) { t[bodyStart + piece - 1] ^= 1; }},
        {"first byte of a piece", [&](std::string &t) { t[bodyStart + piece] ^= 1; }},
        {"last byte", [&](std::string &t) { t.back() ^= 1; }},
        {"one byte short", [&](std::string &t) { t.pop_back(); }},
        {"one piece only", [&](std::string &t) { t.resize(bodyStart + piece); }},
        {"header only", [&](std::string &t) { t.resize(bodyStart); }},
        {"one byte more", [&](std::string &t) { t.push_back('\n'); }},
        {"a piece more", [&](std::string &t) { t.append(piece, 'x'); }},
    };
    for (const auto &c : changes) {
        std::string text = write("N");
        ASSERT_EQ(text.find('\n') + 1, bodyStart) << c.what;
        c.change(text);
        writeBytes(path, text);
        EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), -4) << c.what;
        // The same text checked a second time, with no report just written, gives the same answer.
        EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), -4) << c.what;
    }

    // Unchanged, right after writing, later, and after another report was written.
    write("N");
    EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), 0);
    EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), 0);
    const fs::path first = _dir / "first.txt";
    fs::copy_file(path, first);
    write("OTHER");
    EXPECT_EQ(ZanLog::verifyAuthCode(first.string()), 0);
    EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), 0);
}

} // namespace
