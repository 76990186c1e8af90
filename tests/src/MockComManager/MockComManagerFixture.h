// The mock device's tests share one fixture: a fresh TEMP folder as the default device location, and the
// process-wide session record put back after each test, since connecting sets it.
#pragma once

#include "MockComManager.h"

#include "ChildProcess.h"
#include "ConfigurationParams.h"
#include "LogCapture.h"
#include "ProcessConstants.h"
#include "ScopedSessionRecord.h"

#include <Poco/File.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace Corvane::Testing::MockTest {

using Corvane::MockComManager;
using json = nlohmann::json;

inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline bool logged(const LogCapture &log, const std::string &part)
{
    for (const std::string &line : log.texts()) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

inline bool exists(const std::string &path)
{
    return Poco::File(path).exists();
}

// Sets or clears an environment variable for the life of the object.
class EnvGuard {
public:
    EnvGuard(const char *name, const char *value) : _name(name)
    {
        if (const char *old = std::getenv(name)) {
            _old = old;
        }
        set(value);
    }
    ~EnvGuard() { set(_old ? _old->c_str() : nullptr); }
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;

private:
    void set(const char *value)
    {
        if (value == nullptr) {
            unsetenv(_name);
        } else {
            setenv(_name, value, 1);
        }
    }
    const char *_name;
    std::optional<std::string> _old;
};

class MockComManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = scratch.path().string();
        temp.emplace("TEMP", folder.c_str());
        devicePath = folder + "/" + Corvane::MockFilePath;
        session.emplace(ScopedSessionRecord::Start::Clear);
    }

    // A connect sets the process-wide session and flags; later tests in this program expect them unset.
    void TearDown() override
    {
        session.reset();
        temp.reset();
    }

    // Connects a fresh mock to the default location and returns it.
    std::unique_ptr<MockComManager> connected()
    {
        auto mock = std::make_unique<MockComManager>();
        EXPECT_TRUE(mock->connect("mock", "", "admin", "secret"));
        return mock;
    }

    // The stored device file after `edit`, for a test that needs a device other than the default one.
    void editDeviceFile(const std::function<void(json &)> &edit)
    {
        if (!exists(devicePath)) {
            MockComManager creator;
            creator.connect("mock", "", "", "");
        }
        json contents = json::parse(readFile(devicePath));
        edit(contents);
        writeFile(devicePath, contents.dump());
    }

    json stored() const { return json::parse(readFile(devicePath)); }

    // `request` written as a configuration; a refusal must leave the device as it was, in memory and in its file.
    ErrCodeRetVal_t writeConfiguration(MockComManager &mock, const json &request)
    {
        const json memoryBefore = current(mock);
        const std::string fileBefore = readFile(devicePath);
        ConfigurationParams received;
        if (!received.parse(&request)) {
            ADD_FAILURE() << "not a configuration: " << request.dump();
            return ErrCodeRetVal_t("not a configuration");
        }
        std::string hash;
        const ErrCodeRetVal_t result = mock.setJsonSystemConfiguration(&received, "", &hash, false, false);
        if (!result.ok) {
            EXPECT_TRUE(current(mock) == memoryBefore) << "a refusal changed the device's memory";
            EXPECT_EQ(readFile(devicePath), fileBefore) << "a refusal changed the device's file";
        }
        return result;
    }

    json current(MockComManager &mock) const
    {
        json out = json::object();
        mock.getConfiguration()->toJson(out);
        return out;
    }

    TestFolder scratch{"zan-mock-test"};
    std::string folder;
    std::string devicePath;
    std::optional<EnvGuard> temp;
    std::optional<ScopedSessionRecord> session;
};

} // namespace Corvane::Testing::MockTest
