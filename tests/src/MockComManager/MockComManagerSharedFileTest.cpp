// One device file under two device managers, in one process or in two: every acknowledged write stays, the
// lock of one is waited for a bounded time, and a process that dies holding it blocks no one.
#include "MockComManagerFixture.h"

#include "ChildProcess.h"
#include "FakeClock.h"
#include "ScopedFileSizeLimit.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Corvane::Testing::MockTest;
using Corvane::Testing::ChildProcess;
using Corvane::Testing::TestFolder;

Corvane::ErrCodeRetVal_t writeConfiguration(MockComManager &mock, const json &values)
{
    Corvane::ConfigurationParams received;
    EXPECT_TRUE(received.parse(&values));
    std::string hash;
    return mock.setJsonSystemConfiguration(&received, "", &hash, false, false);
}

// Each manager loads the file once; a later save of one must not write back what it read before the other's
// change.
TEST_F(MockComManagerTest, TwoManagersOnOneFileKeepEachOthersWrites)
{
    auto a = connected();
    auto b = connected();

    ASSERT_TRUE(writeConfiguration(*b, {{"area_size_x", 1111}}).ok);
    ASSERT_TRUE(writeConfiguration(*a, {{"area_size_y", 2222}}).ok);
    EXPECT_EQ(stored()["area_size_x"], 1111);
    EXPECT_EQ(stored()["area_size_y"], 2222);
    // The later writer's memory now holds the other's change too, and reads back what the file holds.
    EXPECT_TRUE(current(*a) == stored());

    // A whole configuration sent back with the value it was read with changes nothing of the other's.
    json readByB = current(*b);
    ASSERT_TRUE(writeConfiguration(*a, {{"area_size_x", 3333}}).ok);
    readByB["area_size_y"] = 4444;
    readByB.erase("controller");
    ASSERT_TRUE(writeConfiguration(*b, readByB).ok);
    EXPECT_EQ(stored()["area_size_x"], 3333);
    EXPECT_EQ(stored()["area_size_y"], 4444);

    // The same member written by both: the later write holds.
    ASSERT_TRUE(writeConfiguration(*a, {{"area_size_x", 5555}}).ok);
    ASSERT_TRUE(writeConfiguration(*b, {{"area_size_x", 6666}}).ok);
    EXPECT_EQ(stored()["area_size_x"], 6666);

    // Saves that merge sub-objects into the file keep the other's sub-objects, and a change that one manager
    // holds in memory only reaches the file with its next commit, over the other's writes.
    const std::uint32_t sensors[] = {3};
    ASSERT_TRUE(a->setVariable(16, 16, sensors));
    ASSERT_TRUE(b->setNonSafeString(1, "written by b"));
    const std::uint32_t port[] = {8080};
    ASSERT_TRUE(a->setVariable(211, 211, port));
    const std::uint32_t modbusPort[] = {1502};
    ASSERT_TRUE(b->setVariable(48, 48, modbusPort));
    std::string hash;
    ASSERT_TRUE(a->commit("pc", 0, &hash));
    const json file = stored();
    EXPECT_EQ(file["nicknames"]["controller"], "written by b");
    EXPECT_EQ(file["net"]["port"], 8080);
    EXPECT_EQ(file["modbus"]["port"], 1502);
    EXPECT_EQ(file["num_sensors"], 3);
    EXPECT_EQ(file["area_size_x"], 6666);
    EXPECT_EQ(file["area_size_y"], 4444);
}

// Holds the device file's lock as another process would, through an open file of its own.
class HeldLock {
public:
    explicit HeldLock(const std::string &path) : _fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_GE(_fd, 0);
        EXPECT_EQ(::flock(_fd, LOCK_EX), 0);
    }
    ~HeldLock() { ::close(_fd); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

private:
    int _fd;
};

TEST_F(MockComManagerTest, LockHeldElsewhereIsWaitedForABoundedTime)
{
    auto mock = connected();
    const std::string before = readFile(devicePath);
    {
        HeldLock other(devicePath);
        Corvane::Testing::ScopedFakeClock clock;
        Corvane::Testing::LogCapture log;
        std::string hash = "stale";
        EXPECT_FALSE(mock->commit("pc", 0, &hash));
        EXPECT_EQ(hash, "");
        EXPECT_TRUE(logged(log, "The mock device file " + devicePath + " is in use by another process"));
        EXPECT_GE(clock.clock().totalSlept(), std::chrono::seconds(10));
        EXPECT_LE(clock.clock().totalSlept(), std::chrono::seconds(11));
        EXPECT_EQ(writeConfiguration(*mock, {{"area_size_x", 1234}}).errorCode, "set-configuration-error");
        // A connection waits the same way, then fails.
        MockComManager second;
        EXPECT_THROW(second.connect("mock", "", "", ""), std::runtime_error);
    }
    EXPECT_EQ(readFile(devicePath), before);

    // Once the lock is free the same write goes through without waiting, and no lock file stays beside it.
    Corvane::Testing::ScopedFakeClock clock;
    ASSERT_TRUE(writeConfiguration(*mock, {{"area_size_x", 1234}}).ok);
    EXPECT_EQ(clock.clock().totalSlept(), std::chrono::milliseconds(0));
    EXPECT_EQ(stored()["area_size_x"], 1234);
    std::vector<std::string> names;
    Poco::File(folder).list(names);
    EXPECT_EQ(names, std::vector<std::string>{Corvane::MockFilePath});
}

// A process killed while it holds the lock leaves nothing that blocks the next one: the system drops its lock.
TEST_F(MockComManagerTest, LockOfAProcessThatDiedBlocksNoOne)
{
    auto mock = connected();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(devicePath.c_str(), O_RDONLY);
        const char taken = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? '1' : '0';
        (void)::write(ready[1], &taken, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(taken, '1');
    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);

    Corvane::Testing::ScopedFakeClock clock;
    ASSERT_TRUE(writeConfiguration(*mock, {{"area_size_y", 4321}}).ok);
    EXPECT_EQ(clock.clock().totalSlept(), std::chrono::milliseconds(0));
    EXPECT_EQ(stored()["area_size_y"], 4321);
}

#ifdef ZAN_CMD_LINE_BINARY

constexpr const char *kPassword = R"("password":"Secret1!")";

std::string setRequest(const char *key, int value)
{
    return std::string(R"({"cmd":"controller_cfg_set",)") + kPassword + R"(,"params":{")" + key +
           "\":" + std::to_string(value) + "}}\n";
}

json storedIn(const std::filesystem::path &file)
{
    return json::parse(readFile(file.string()));
}

// Two pipe sessions of the real program on one device file, as two configuration tools would run them: each
// acknowledged write is in the file afterwards, whoever wrote later.
TEST(MockDeviceFileTwoProcessesTest, NoAcknowledgedWriteIsLost)
{
    TestFolder folder("zan-mock-two-processes");
    const std::filesystem::path file = folder.path() / "device.json";
    const std::vector<std::string> options = {"-json-pipe", "600000", "-device", folder.mockDevice()};
    ChildProcess a(ZAN_CMD_LINE_BINARY, options, folder.cmdLineSetup());
    ChildProcess b(ZAN_CMD_LINE_BINARY, options, folder.cmdLineSetup());

    // A reads, B writes, A writes: A's write keeps B's.
    a.write(std::string(R"({"cmd":"controller_cfg_get",)") + kPassword + "}\n");
    ASSERT_EQ(a.readReply()["success"], true);
    b.write(setRequest("area_size_x", 1111));
    ASSERT_EQ(b.readReply()["success"], true);
    a.write(setRequest("area_size_y", 2222));
    ASSERT_EQ(a.readReply()["success"], true);
    EXPECT_EQ(storedIn(file)["area_size_x"], 1111);
    EXPECT_EQ(storedIn(file)["area_size_y"], 2222);

    // Turn by turn: after each pair of writes the file holds both.
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE(round);
        b.write(setRequest("area_size_x", 1000 + round));
        ASSERT_EQ(b.readReply()["success"], true);
        a.write(setRequest("area_size_y", 2000 + round));
        ASSERT_EQ(a.readReply()["success"], true);
        const json stored = storedIn(file);
        EXPECT_EQ(stored["area_size_x"], 1000 + round);
        EXPECT_EQ(stored["area_size_y"], 2000 + round);
    }

    // At once: 40 writes from each, sent without waiting for the replies, all answered with success, and the
    // last of each in the file.
    std::string fromA;
    std::string fromB;
    for (int i = 1; i <= 40; ++i) {
        fromA += setRequest("area_size_y", 3000 + i);
        fromB += setRequest("area_size_x", 4000 + i);
    }
    a.write(fromA);
    b.write(fromB);
    for (int i = 1; i <= 40; ++i) {
        EXPECT_EQ(a.readReply()["success"], true) << i;
        EXPECT_EQ(b.readReply()["success"], true) << i;
    }
    const json stored = storedIn(file);
    EXPECT_EQ(stored["area_size_x"], 4040);
    EXPECT_EQ(stored["area_size_y"], 3040);

    a.write("{\"cmd\":\"close\"}\n");
    b.write("{\"cmd\":\"close\"}\n");
    EXPECT_EQ(a.waitExit(), 0);
    EXPECT_EQ(b.waitExit(), 0);
}

// A device whose file cannot be written (the disk full) answers the write as failed, without a hash: nothing
// was committed.
TEST(MockDeviceFileTwoProcessesTest, WriteThatFailedAnswersWithoutAHash)
{
    TestFolder folder("zan-mock-full-disk");
    const std::filesystem::path file = folder.path() / "device.json";
    const std::vector<std::string> options = {"-json-mode", "-device", folder.mockDevice()};
    {
        ChildProcess create(ZAN_CMD_LINE_BINARY, options, folder.cmdLineSetup());
        create.write(std::string(R"({"cmd":"controller_cfg_get",)") + kPassword + "}");
        ASSERT_EQ(create.readReply()["success"], true);
        ASSERT_EQ(create.waitExit(), 0);
    }
    const std::string before = readFile(file.string());

    std::optional<ChildProcess> run;
    {
        // The program inherits the limit: its device file can no longer be written whole.
        Corvane::Testing::ScopedFileSizeLimit limit(100);
        ASSERT_TRUE(limit.active());
        run.emplace(ZAN_CMD_LINE_BINARY, options, folder.cmdLineSetup());
    }
    run->write(setRequest("area_size_x", 4321));
    const json reply = run->readReply();
    EXPECT_EQ(reply["success"], false);
    EXPECT_EQ(reply["error_code"], "set-configuration-error");
    EXPECT_FALSE(reply.contains("config_hash")) << reply.dump();
    EXPECT_EQ(run->waitExit(), 255);
    EXPECT_EQ(readFile(file.string()), before);
}

#endif

} // namespace
