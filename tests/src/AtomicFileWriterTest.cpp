#include "AtomicFileWriter.h"

#include "ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using Corvane::AtomicWriteResult;
using Corvane::writeFileAtomically;
namespace fs = std::filesystem;

class AtomicFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zan-atomic-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    static std::string read(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::size_t entries() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    fs::path dir;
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

} // namespace
