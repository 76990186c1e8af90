// The folder of one test (ChildProcess.h); apart from the process runner, which the benchmarks build without
// GoogleTest.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace Corvane::Testing {

TestFolder::TestFolder(const std::string &prefix)
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = prefix + "-" + std::to_string(::getpid());
    if (test != nullptr) {
        // A parameterised test's name holds a slash, which would make the folder a nested one.
        std::string testName = test->name();
        std::replace(testName.begin(), testName.end(), '/', '-');
        name += "-" + testName;
    }
    _path = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(_path);
    std::filesystem::create_directories(_path);
}

TestFolder::~TestFolder()
{
    std::error_code error;
    std::filesystem::remove_all(_path, error);
}

std::string TestFolder::mockDevice() const
{
    return "mock://" + (_path / "device.json").string();
}

ChildSetup TestFolder::cmdLineSetup(const std::vector<std::pair<std::string, std::string>> &environment) const
{
    return Testing::cmdLineSetup(_path.string(), environment);
}

} // namespace Corvane::Testing
