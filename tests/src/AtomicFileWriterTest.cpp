#include "AtomicFileWriter.h"

#include "ChildProcess.h"
#include "ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Corvane::AtomicWriteResult;
using Corvane::writeFileAtomically;
namespace fs = std::filesystem;

class AtomicFileWriterTest : public ::testing::Test {
protected:
    static std::string read(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::size_t entries() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    Corvane::Testing::TestFolder scratch{"zan-atomic-test"};
    const fs::path &dir = scratch.path();
};

TEST_F(AtomicFileWriterTest, PiecesMakeTheNewFileAndReplaceTheOld)
{
    const fs::path target = dir / "settings.json";
    ASSERT_TRUE(writeFileAtomically(target.string(), {"first ", "", "second\n"}));
    EXPECT_EQ(read(target), "first second\n");
    ASSERT_TRUE(writeFileAtomically(target.string(), {"third"}));
    EXPECT_EQ(read(target), "third");
    ASSERT_TRUE(writeFileAtomically(target.string(), {}));
    EXPECT_EQ(read(target), "");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileWriterTest, NewFileTakesTheModeLessTheUmask)
{
    const mode_t previous = umask(022);
    const fs::path target = dir / "report.txt";
    const AtomicWriteResult result = writeFileAtomically(target.string(), {"x"}, 0666);
    umask(previous);
    ASSERT_TRUE(result);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// Each failing step leaves the target as it was and no temporary file, and says which step and why.
TEST_F(AtomicFileWriterTest, FailuresKeepTheOldFile)
{
    const fs::path target = dir / "device.json";
    ASSERT_TRUE(writeFileAtomically(target.string(), {"old"}));

    const AtomicWriteResult noFolder = writeFileAtomically((dir / "missing" / "device.json").string(), {"new"});
    EXPECT_EQ(noFolder.failed, AtomicWriteResult::Step::Open);
    EXPECT_EQ(noFolder.reason(), "No such file or directory");

    AtomicWriteResult tooLarge;
    {
        Corvane::Testing::ScopedFileSizeLimit limit(4);
        ASSERT_TRUE(limit.active());
        tooLarge = writeFileAtomically(target.string(), {"new ", "contents"});
    }
    EXPECT_EQ(tooLarge.failed, AtomicWriteResult::Step::Write);
    EXPECT_EQ(read(target), "old");
    // The limit inside the second piece: the first is written whole, the second in part, then the write fails.
    {
        Corvane::Testing::ScopedFileSizeLimit limit(6);
        ASSERT_TRUE(limit.active());
        tooLarge = writeFileAtomically(target.string(), {"new ", "contents"});
    }
    EXPECT_EQ(tooLarge.failed, AtomicWriteResult::Step::Write);
    EXPECT_EQ(tooLarge.reason(), "File too large");
    EXPECT_EQ(read(target), "old");

    const fs::path folder = dir / "folder";
    fs::create_directory(folder);
    std::ofstream(folder / "inside") << "keep";
    const AtomicWriteResult overFolder = writeFileAtomically(folder.string(), {"new"});
    EXPECT_EQ(overFolder.failed, AtomicWriteResult::Step::Rename);
    EXPECT_FALSE(overFolder.reason().empty());
    EXPECT_EQ(read(folder / "inside"), "keep");

    EXPECT_EQ(entries(), 2u);
    EXPECT_TRUE(writeFileAtomically(target.string(), {"new"}));
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(AtomicWriteResult().reason(), "");
}

mode_t modeOf(const fs::path &path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// A link, or a chain of them, is written through to the file at its end; the links stay links.
TEST_F(AtomicFileWriterTest, SymbolicLinksAreWrittenThroughToTheirTarget)
{
    const fs::path data = dir / "data";
    fs::create_directory(data);
    const fs::path target = data / "device.json";
    std::ofstream(target) << "old";
    fs::create_symlink("data/device.json", dir / "relative.json");
    fs::create_symlink(dir / "relative.json", dir / "chained.json");
    fs::create_symlink("data/later.json", dir / "dangling.json");

    for (const char *name : {"relative.json", "chained.json"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeFileAtomically((dir / name).string(), {"new ", name}));
        EXPECT_TRUE(fs::is_symlink(dir / name));
        EXPECT_EQ(read(target), std::string("new ") + name);
    }
    // A link to a file that does not exist yet creates that file.
    ASSERT_TRUE(writeFileAtomically((dir / "dangling.json").string(), {"first"}));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.json"));
    EXPECT_EQ(read(data / "later.json"), "first");
    EXPECT_EQ(entries(), 4u);

    // A loop of links never ends at a file: refused, nothing written.
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    const AtomicWriteResult loop = writeFileAtomically((dir / "loop-a").string(), {"x"});
    EXPECT_EQ(loop.failed, AtomicWriteResult::Step::Open);
    EXPECT_EQ(loop.error, ELOOP);
    EXPECT_EQ(entries(), 6u);
}

TEST_F(AtomicFileWriterTest, ReplacedFileKeepsItsPermissions)
{
    const mode_t previous = umask(022);
    for (const mode_t kept : {0600, 0640, 0664}) {
        SCOPED_TRACE(kept);
        const fs::path target = dir / ("kept-" + std::to_string(kept));
        std::ofstream(target) << "old";
        ASSERT_EQ(chmod(target.c_str(), kept), 0);
        ASSERT_TRUE(writeFileAtomically(target.string(), {"new"}, 0644));
        EXPECT_EQ(read(target), "new");
        EXPECT_EQ(modeOf(target), kept);
    }
    // Through a link the permissions of the file at its end are kept.
    const fs::path target = dir / "linked";
    std::ofstream(target) << "old";
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    fs::create_symlink("linked", dir / "link");
    const AtomicWriteResult throughLink = writeFileAtomically((dir / "link").string(), {"new"}, 0644);
    umask(previous);
    ASSERT_TRUE(throughLink);
    EXPECT_EQ(modeOf(target), 0600u);
}

// A process that no longer exists: a child that has ended and been reaped.
pid_t endedProcess()
{
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

TEST_F(AtomicFileWriterTest, TemporaryFilesOfEndedWritersAreRemovedAtTheNextSave)
{
    const std::string ended = std::to_string(endedProcess());
    const std::string running = std::to_string(getppid());
    const std::vector<std::string> abandoned = {
        "device.json." + ended + "-0-0badc0de.tmp",
        "device.json." + ended + "-17-00000000.tmp",
    };
    const std::vector<std::string> kept = {
        "device.json." + running + "-0-0badc0de.tmp",                  // its writer still runs
        "device.json." + std::to_string(getpid()) + "-9-0badc0de.tmp", // this process's own
        "other.json." + ended + "-0-0badc0de.tmp",                     // another file's
        "device.json.backup.tmp",                                      // not of this writer
        "device.json." + ended + "-0-0BADC0DE.tmp",
        "device.json." + ended + ".tmp",
        "device.json",
    };
    for (const auto &names : {abandoned, kept}) {
        for (const std::string &name : names) {
            std::ofstream(dir / name) << "x";
        }
    }
    ASSERT_TRUE(writeFileAtomically((dir / "device.json").string(), {"new"}));
    for (const std::string &name : abandoned) {
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
    for (const std::string &name : kept) {
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
    EXPECT_EQ(read(dir / "device.json"), "new");
}

// Saves of the same file one after the other: a file another writer left in between, however soon after the
// last save and whichever way the folder was changed, is found at the next save.
TEST_F(AtomicFileWriterTest, TemporaryFilesLeftBetweenTwoSavesAreRemovedAtTheSecond)
{
    const fs::path target = dir / "report.txt";
    const std::string ended = std::to_string(endedProcess());
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(writeFileAtomically(target.string(), {"saved"}));
        const fs::path left = dir / ("report.txt." + ended + "-" + std::to_string(round) + "-0badc0de.tmp");
        std::ofstream(left) << "x";
        if (round == 1) {
            // The folder changed once more after the file was left, and back.
            std::ofstream(dir / "other") << "y";
            fs::remove(dir / "other");
        }
        ASSERT_TRUE(writeFileAtomically(target.string(), {"again"}));
        EXPECT_FALSE(fs::exists(left)) << round;
        EXPECT_EQ(entries(), 1u) << round;
    }
    // A save of another file in between changes nothing of this.
    ASSERT_TRUE(writeFileAtomically((dir / "a.txt").string(), {"a"}));
    const fs::path left = dir / ("a.txt." + ended + "-9-0badc0de.tmp");
    ASSERT_TRUE(writeFileAtomically(target.string(), {"b"}));
    std::ofstream(left) << "x";
    ASSERT_TRUE(writeFileAtomically((dir / "a.txt").string(), {"a"}));
    EXPECT_FALSE(fs::exists(left));
}

} // namespace
