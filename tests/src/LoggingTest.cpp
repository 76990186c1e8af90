/*
 * Covers setting up and tearing down the application's logging: which sinks are created for which
 * arguments, how messages are filtered and formatted, how old log files are removed, and what
 * happens when the folder cannot be made. Messages go from the ZAN_LOG macros through Poco's root
 * logger and a splitter to the sinks, where a callback or a file makes them visible to the test.
 * The root logger and the line writer are shared by the whole process, so the fixture resets both
 * after each test.
 */
#include "LineWriter.h"
#include "Log.h"
#include "Logging.h"

#include <Poco/File.h>
#include <Poco/Logger.h>
#include <Poco/Process.h>
#include <Poco/TemporaryFile.h>
#include <Poco/Timestamp.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Corvane::LoggingChannels;

// Log callbacks run on the thread that logs, so access to the recorded messages is locked.
std::mutex g_seenMutex;
std::vector<std::pair<int, std::string>> g_seen;

void recordingCallback(int priority, std::string text)
{
    std::lock_guard<std::mutex> lock(g_seenMutex);
    g_seen.emplace_back(priority, std::move(text));
}

// The console front end's shape: each log message becomes one JSON line through the line writer.
void jsonLineCallback(int priority, std::string text)
{
    nlohmann::json line;
    line["debug_message"] = {{"level", priority}, {"message", text}};
    Corvane::LineWriter::writeLine(line.dump());
}

// Gives each test its own channel set and a folder name made unique by process id and test name.
// The folder is only named here, not created, which leaves its creation to the code under test.
class LoggingTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> lock(g_seenMutex);
        g_seen.clear();
        folder = fs::temp_directory_path() / ("zan-logging-" + std::to_string(Poco::Process::id()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
    }
    void TearDown() override
    {
        // Runs before the folder is deleted so that the file sink lets go of its log first. Some
        // tests have already torn down by then, so a second teardown must do no harm.
        Corvane::teardownLogging(channels);
        // A test may have pointed the writer at a local stream that no longer exists at this
        // point.
        Corvane::LineWriter::setOutput(nullptr);
        fs::remove_all(folder);
    }

    LoggingChannels channels;
    fs::path folder;
};

TEST_F(LoggingTest, ConsoleWithCallbackUsesOnlyTheJsonChannel)
{
    // Levels are Poco priorities, where a larger number is less urgent: 7 lets debug through and
    // drops trace, which is 8.
    Corvane::setupLogging(channels, true, recordingCallback, "", "", 7);
    EXPECT_TRUE(channels.jsonChannel);
    EXPECT_FALSE(channels.fileChannel || channels.fileFormatter || channels.fileFormattingChannel);
    EXPECT_FALSE(channels.consoleChannel || channels.consoleFormatter || channels.consoleFormattingChannel);
    EXPECT_EQ(channels.splitterChannel->count(), 1);

    // "%?i" is Poco's form for an integer of whatever width, and "%08x" pads 0xAB to 000000ab.
    ZAN_LOG_INFO("Sending command %s (%?i) with token 0x%08x", std::string("GET_BOOT"), 17, 0xABu);
    ZAN_LOG_TRACE("dropped at level 7");
    std::lock_guard<std::mutex> lock(g_seenMutex);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].first, 6);
    EXPECT_EQ(g_seen[0].second, "Sending command GET_BOOT (17) with token 0x000000ab");
}

TEST_F(LoggingTest, LevelsAndSinklessSetUp)
{
    // Fatal has priority 1, so level 0 silences even that.
    Corvane::setupLogging(channels, true, recordingCallback, "", "", 0);
    ZAN_LOG_FATAL("nothing passes level 0");
    // Set up again without a teardown in between: the new settings replace the old ones.
    Corvane::setupLogging(channels, true, recordingCallback, "", "", 8);
    ZAN_LOG_TRACE("trace passes level 8");

    // A callback without the console sink is never used; the splitter then has no channel.
    Corvane::setupLogging(channels, false, recordingCallback, "", "", 8);
    EXPECT_FALSE(channels.jsonChannel);
    EXPECT_EQ(channels.splitterChannel->count(), 0);
    ZAN_LOG_ERROR("dropped: no sink");

    std::lock_guard<std::mutex> lock(g_seenMutex);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].second, "trace passes level 8");
}

TEST_F(LoggingTest, FileSinkNameAndFormat)
{
    // An empty base name still leaves the dot and the process id, giving a name such as
    // ".1234.log".
    Corvane::setupLogging(channels, false, nullptr, folder.string(), "", 8);
    ASSERT_TRUE(channels.fileChannel && channels.fileFormatter && channels.fileFormattingChannel);
    ZAN_LOG_WARNING("a warning %s", std::string("line"));
    Corvane::teardownLogging(channels);

    const fs::path expected = folder / ("." + std::to_string(Poco::Process::id()) + ".log");
    ASSERT_TRUE(fs::exists(expected)) << expected;
    std::ifstream in(expected);
    std::string line;
    std::getline(in, line);
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} W\] a warning line)")))
        << line;
}

TEST_F(LoggingTest, CleanUpRemovesFilesSevenDaysOldOnly)
{
    fs::create_directories(folder / "sub");
    const auto makeFile = [&](const fs::path &path, Poco::Timestamp::TimeDiff age) {
        std::ofstream(path) << "x";
        Poco::File(path.string()).setLastModified(Poco::Timestamp() - age);
    };
    // Poco timestamps count microseconds: 24 * 3600 * 1000000 = 86400000000.
    const Poco::Timestamp::TimeDiff day = 86400000000LL;
    // One second past the limit, with an extension other than .log: age decides, not the file
    // type.
    makeFile(folder / "old.txt", 7 * day + 1000000);
    makeFile(folder / "old.log", 30 * day);
    makeFile(folder / "young.log", 6 * day);
    makeFile(folder / "sub" / "nested-old.log", 30 * day);
    // Done after the nested file is written, because creating an entry refreshes the directory's
    // own modification time.
    Poco::File((folder / "sub").string()).setLastModified(Poco::Timestamp() - 30 * day);

    // The clean-up is part of setting up the file sink and looks only at files directly in the
    // folder.
    Corvane::setupLogging(channels, false, nullptr, folder.string(), "cli", 7);
    EXPECT_FALSE(fs::exists(folder / "old.txt"));
    EXPECT_FALSE(fs::exists(folder / "old.log"));
    EXPECT_TRUE(fs::exists(folder / "young.log"));
    EXPECT_TRUE(fs::exists(folder / "sub" / "nested-old.log"));
}

TEST_F(LoggingTest, ConsoleWithoutCallbackFormatsLines)
{
    Corvane::setupLogging(channels, true, nullptr, "", "", 7);
    EXPECT_TRUE(channels.consoleChannel && channels.consoleFormatter && channels.consoleFormattingChannel);
    EXPECT_FALSE(channels.jsonChannel);
    EXPECT_EQ(channels.consoleFormatter->getProperty("pattern"), "[%Y-%m-%d %H:%M:%S.%i %q] %t");
    EXPECT_EQ(channels.consoleFormatter->getProperty("times"), "local");
}

TEST_F(LoggingTest, TeardownDetachesAndReleasesEverySink)
{
    Corvane::setupLogging(channels, true, recordingCallback, folder.string(), "cli", 8);
    ZAN_LOG_INFO("before teardown");
    Corvane::teardownLogging(channels);
    // With the sinks detached this message must reach nobody, which the single recorded entry
    // confirms.
    ZAN_LOG_ERROR("after teardown");

    EXPECT_FALSE(channels.fileChannel || channels.splitterChannel || channels.consoleChannel ||
                 channels.fileFormatter || channels.consoleFormatter || channels.fileFormattingChannel ||
                 channels.consoleFormattingChannel || channels.jsonChannel);
    std::lock_guard<std::mutex> lock(g_seenMutex);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].second, "before teardown");
}

TEST_F(LoggingTest, FolderThatCannotBeCreatedRaisesAndInstallsNothing)
{
    // A working set-up comes first, so the test can tell that a failed one leaves both the channel
    // and level 7 in place and does not switch to 8.
    Corvane::setupLogging(channels, true, recordingCallback, "", "", 7);
    Poco::Channel::Ptr installed = Poco::Logger::root().getChannel();

    // A regular file where a parent folder should be.
    fs::create_directories(folder);
    std::ofstream(folder / "plain-file") << "x";
    LoggingChannels failed;
    EXPECT_THROW(
        Corvane::setupLogging(failed, true, recordingCallback, (folder / "plain-file" / "logs").string(), "cli", 8),
        Poco::FileException);
    EXPECT_EQ(Poco::Logger::root().getChannel(), installed);
    EXPECT_EQ(Poco::Logger::root().getLevel(), 7);
}

TEST_F(LoggingTest, FourThreadsLoggingAtOnceGiveWholeJsonLines)
{
    std::ostringstream output;
    // A string stream has no locking of its own, so whole lines depend on the logging path in
    // front of it.
    Corvane::LineWriter::setOutput(&output);
    Corvane::setupLogging(channels, true, jsonLineCallback, "", "", 8);

    constexpr int kThreads = 4;
    constexpr int kMessages = 500;
    // Holds the threads back until all four exist, so that their messages really overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kMessages; ++i) {
                // Lengths run from 0 to 96 characters, so that mixed-up pieces of lines would not
                // fit together by chance.
                ZAN_LOG_INFO("thread %?i message %?i %s", t, i, std::string(static_cast<size_t>(i % 97), 'x'));
            }
        });
    }
    go = true;
    for (auto &thread : threads) {
        thread.join();
    }

    std::istringstream lines(output.str());
    std::string line;
    // Holds the next index expected from each thread. Lines of different threads may interleave
    // freely.
    std::vector<int> next(kThreads, 0);
    int count = 0;
    while (std::getline(lines, line)) {
        const auto parsed = nlohmann::json::parse(line); // throws on a torn line
        const std::string message = parsed.at("debug_message").at("message");
        int thread = -1, index = -1;
        ASSERT_EQ(std::sscanf(message.c_str(), "thread %d message %d", &thread, &index), 2) << line;
        ASSERT_EQ(index, next.at(static_cast<size_t>(thread))++) << "messages of one thread stay in order";
        ++count;
    }
    // 4 * 500 = 2000 lines; the order check alone would not notice messages missing from a
    // thread's end.
    EXPECT_EQ(count, kThreads * kMessages);
}

} // namespace
