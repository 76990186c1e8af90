// zan-cmd-line against mock device files that a user or a killed process left in a bad state: the real program
// on pipes, its device file in a temporary folder of the test.
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Corvane::Testing::ChildProcess;
using Corvane::Testing::TestFolder;
using nlohmann::json;

constexpr const char *kGet = R"({"cmd":"controller_cfg_get","password":"Secret1!"})";

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> namesIn(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class MockDeviceFileTest : public testing::Test {
protected:
    // One "-json-mode" run with one request; its reply.
    json runOnce(const std::string &request, int expectedExit)
    {
        ChildProcess run(ZAN_CMD_LINE_BINARY, {"-json-mode", "-device", device}, folder.cmdLineSetup());
        run.write(request);
        const json reply = run.readReply();
        EXPECT_EQ(run.waitExit(), expectedExit) << request;
        return reply;
    }

    // The default device file, as a first run creates it.
    json createdDevice()
    {
        EXPECT_EQ(runOnce(kGet, 0)["success"], true);
        return json::parse(readFile(file));
    }

    TestFolder folder{"zan-mock-file"};
    fs::path file = folder.path() / "device.json";
    std::string device = folder.mockDevice();
};

// A member nested far deeper than any request may be would overflow the stack of every run: the file is kept
// aside as unreadable and the device starts again from its defaults.
TEST_F(MockDeviceFileTest, DeviceFileNestedTooDeepIsKeptAsideAndReplaced)
{
    std::string text = createdDevice().dump();
    text.insert(text.size() - 1, ",\"deep\":" + std::string(6000, '[') + std::string(6000, ']'));
    writeFile(file, text);

    const json reply = runOnce(kGet, 0);
    EXPECT_EQ(reply["success"], true);
    EXPECT_EQ(reply["params"]["model"], "K410A-PNS");
    EXPECT_EQ(readFile(folder.path() / "device.json.corrupt"), text);
    EXPECT_FALSE(json::parse(readFile(file)).contains("deep"));
}

// Without a login a recent controller is shown by what the connection knows; the model named there is the one
// the device holds, whichever generation of names it belongs to.
TEST_F(MockDeviceFileTest, IdentityReadWithoutLoginNamesTheStoredModel)
{
    json contents = createdDevice();
    for (const char *model : {"K410B-C", "K410B-P", "K420B", "K410A-PX1", "K430B-X1"}) {
        SCOPED_TRACE(model);
        contents["model"] = model;
        writeFile(file, contents.dump());
        const json reply = runOnce(R"({"cmd":"controller_cfg_get"})", 0);
        EXPECT_EQ(reply["success"], true);
        EXPECT_EQ(reply["params"]["model"], model);
    }
}

// A process that no longer exists: a child that has ended and been reaped.
pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A write beyond the file-size limit is a failed write answered as such, not the end of the process; it leaves
// no temporary file, and clears the one a writer killed earlier left behind.
TEST_F(MockDeviceFileTest, WriteBeyondTheFileSizeLimitIsAnswered)
{
    createdDevice();
    const std::string before = readFile(file);
    ASSERT_GT(before.size(), 4096u);
    writeFile(folder.path() / ("device.json." + std::to_string(endedProcess()) + "-0-0badc0de.tmp"),
              before.substr(0, 99));

    // The shell lowers the limit to 4 KiB (8 blocks of 512 bytes) for the program alone, SIGXFSZ at its default.
    ChildProcess run("/bin/sh",
                     {"-c", "ulimit -f 8 && exec \"$0\" \"$@\"", ZAN_CMD_LINE_BINARY, "-json-mode", "-device", device},
                     folder.cmdLineSetup());
    run.write(R"({"cmd":"controller_cfg_set","password":"Secret1!","params":{"area_size_x":4444}})");
    const json reply = run.readReply();
    EXPECT_EQ(reply["success"], false);
    EXPECT_EQ(reply["error_code"], "set-configuration-error");
    EXPECT_EQ(run.waitExit(), 255);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"device.json"});

    // The device is as its file has it.
    EXPECT_EQ(runOnce(kGet, 0)["params"]["area_size_x"], 10000);
}

// The safety network number is one fact: the CIP read, the configuration's "cip_fieldbus" and the file show it
// as it was written, each group as typed (the file keeps the configuration's text). A file that holds another
// text, such as one written before the two agreed, reads as that text both ways.
TEST_F(MockDeviceFileTest, SafetyNetworkNumberReadsAsWrittenBothWaysAndFromTheFile)
{
    createdDevice();
    const std::string set =
        R"({"cmd":"cip_fieldbus_params_set","password":"Secret1!","params":{"configuration_method":2,)"
        R"("dns_enable":0,"endianness":0,"snn":"1234_5678_9abc"}})";
    EXPECT_EQ(runOnce(set, 0)["params"]["snn"], "1234_5678_9ABC");
    EXPECT_EQ(runOnce(R"({"cmd":"cip_fieldbus_params_get","password":"Secret1!"})", 0)["params"]["snn"],
              "1234_5678_9ABC");
    EXPECT_EQ(runOnce(kGet, 0)["params"]["cip_fieldbus"]["snn"], "1234_5678_9ABC");
    json contents = json::parse(readFile(file));
    EXPECT_EQ(contents["cip_fieldbus"]["snn"], "1234_5678_9ABC");

    contents["cip_fieldbus"]["snn"] = "3412_BC9A_7856";
    writeFile(file, contents.dump());
    EXPECT_EQ(runOnce(R"({"cmd":"cip_fieldbus_params_get","password":"Secret1!"})", 0)["params"]["snn"],
              "3412_BC9A_7856");
    EXPECT_EQ(runOnce(kGet, 0)["params"]["cip_fieldbus"]["snn"], "3412_BC9A_7856");
}

} // namespace
