// Log verification, the simulated event log and the configuration history.
#include "MockComManagerFixture.h"

#include "ConfigurationLogEntry.h"
#include "ZanLog.h"

#include <Poco/Base64Encoder.h>

#include <algorithm>
#include <list>
#include <set>
#include <sstream>

namespace {

using namespace Corvane::Testing::MockTest;

TEST_F(MockComManagerTest, VerifyLogChecksTheReportSignature)
{
    auto mock = connected();
    const std::string body = "Event log\nline 1\n";
    const std::string report = folder + "/eventLog.txt";
    writeFile(report, "Auth Code: " + Corvane::ZanLog::computeAuthCode(body) + "\n" + body);
    EXPECT_TRUE(mock->verifyLog(report.c_str()));
    writeFile(report, "Auth Code: " + Corvane::ZanLog::computeAuthCode(body) + "\n" + body + "x");
    EXPECT_FALSE(mock->verifyLog(report.c_str()));
    EXPECT_FALSE(mock->verifyLog((folder + "/missing.txt").c_str()));
    EXPECT_FALSE(mock->verifyLog(nullptr));
}

// The simulated event log: a signed report of the fixed catalogue that the mock's own verification accepts.
TEST_F(MockComManagerTest, EventLogReportOfTheFixedCatalogue)
{
    auto mock = connected();
    const std::string report = folder + "/eventLog.txt";
    ASSERT_EQ(mock->askEventLog(report.c_str()), 0);
    EXPECT_TRUE(mock->verifyLog(report.c_str()));
    const std::string text = readFile(report);
    EXPECT_NE(text.find("Event logs of NID "), std::string::npos);
    EXPECT_NE(text.find("Configuration report hash:"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n') > 60, true) << "every catalogue event has its line";

    // A folder that does not exist: the failure is reported and nothing is left.
    Corvane::Testing::LogCapture log;
    const std::string nowhere = folder + "/missing/eventLog.txt";
    EXPECT_EQ(mock->askEventLog(nowhere.c_str()), -1);
    EXPECT_TRUE(log.contains("File not saved"));
    EXPECT_FALSE(exists(nowhere));
    EXPECT_EQ(mock->askEventLog(nullptr), -1);
}

// The history is the fixed one, in table order, and commit's new hash is always one of its hashes.
TEST_F(MockComManagerTest, ConfigurationHistoryAndTheCommitHash)
{
    auto mock = connected();
    std::list<Corvane::ConfigurationLogEntry> entries = {Corvane::ConfigurationLogEntry{}};
    ASSERT_TRUE(mock->askConfigurationLog(&entries));
    ASSERT_EQ(entries.size(), 24u) << "an earlier content is replaced";
    EXPECT_EQ(entries.front().timestamp, 1666165081u);
    EXPECT_EQ(entries.back().timestamp, 1641091347u);
    std::set<std::string> hashes;
    for (const auto &entry : entries) {
        EXPECT_FALSE(entry.pcName.empty());
        EXPECT_EQ(entry.pcName.find('@') != std::string::npos, true);
        std::ostringstream encoded;
        Poco::Base64Encoder encoder(encoded);
        encoder.write(reinterpret_cast<const char *>(entry.hash.data()), 16);
        encoder.close();
        hashes.insert(encoded.str());
    }
    EXPECT_EQ(hashes.size(), 24u) << "distinct hashes";
    for (int i = 0; i < 10; ++i) {
        std::string hash;
        ASSERT_TRUE(mock->commit("pc", 0, &hash));
        EXPECT_EQ(hashes.count(hash), 1u) << hash;
    }
    EXPECT_TRUE(mock->askConfigurationLog(nullptr));
}

} // namespace
