/*
 * Runs the handlers that download, read, format and verify logs against a scripted device manager
 * instead of a controller. A test scripts the device's results first, wraps the device in a
 * Request and passes that request's context to one handler. The outcome is then read from the
 * context's ok and errorWord, from the reply and from the calls the device recorded. LogDevice
 * supplies the data that a scripted result alone does not carry.
 */
#include "LogOperations.h"

#include "ConfigurationLogEntry.h"
#include "ErrorWords.h"
#include "RunOperation.h"
#include "ScriptedComManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using Corvane::Testing::ScriptedComManager;

// Answers the sensor count and the history as a controller would.
class LogDevice : public ScriptedComManager {
public:
    u32 sensors = 3;
    std::list<ConfigurationLogEntry> history;

    bool getVariable(u8 first, u8 last, u32 *values) override
    {
        // The base class goes first, since its scripted result decides success; the count is
        // filled in only then, and only in the first value.
        const bool ok = ScriptedComManager::getVariable(first, last, values);
        if (ok) {
            values[0] = sensors;
        }
        return ok;
    }
    bool askConfigurationLog(std::list<ConfigurationLogEntry> *entries) override
    {
        // The history is handed over even when the scripted result is a failure, so a handler must
        // go by the return value and not by the entries.
        const bool ok = ScriptedComManager::askConfigurationLog(entries);
        *entries = history;
        return ok;
    }
};

struct Request {
    CommandLineArgs args;
    std::unique_ptr<OutputMessage> reply;
    // Declared after args and reply because members are initialised in that order and the context
    // is built from both.
    OperationContext context{args, true, reply};

    explicit Request(IComManager *device, const char *file = "")
    {
        // Copies at most size - 1 characters, so the last byte of text1 is left alone however long
        // the name is.
        std::strncpy(args.text1, file, sizeof args.text1 - 1);
        context.device = device;
    }
};

TEST(LogOperations, ReportDownloadResultsAndTheirWords)
{
    struct Case {
        int result;
        bool ok;
        std::string word;
    };
    for (const Case &c : {Case{0, true, ""}, Case{-1, false, ""}, Case{-2, false, ErrorWord::FilePathError},
                          Case{-3, false, ErrorWord::FileSaveError}}) {
        LogDevice device;
        device.script("askEventLog", {c.result});
        Request run(&device, "/tmp/report.txt");
        downloadLog(run.context);
        EXPECT_EQ(run.context.ok, c.ok) << c.result;
        EXPECT_EQ(run.context.errorWord, c.word) << c.result;
        EXPECT_EQ(device.calls(), std::vector<std::string>{"askEventLog /tmp/report.txt"});
    }
}

TEST(LogOperations, DebugArchiveOfEverySensor)
{
    LogDevice device;
    device.setDefault("getVariable", 1);
    device.setDefault("getSensorDebugInfo", 1);
    Request run(&device, "debug.zip");
    downloadSensorsDebugInfo(run.context);
    EXPECT_TRUE(run.context.ok);
    // The count read from variable 16 becomes the end of the sensor range: with sensors = 3 the
    // archive is asked for 1 to 3.
    EXPECT_EQ(device.calls(), (std::vector<std::string>{"getVariable 16 16", "getSensorDebugInfo 1 3 debug.zip"}));

    struct Case {
        int variable;
        u32 sensors;
        int archive;
        std::string word;
    };
    // In the first row the archive would succeed, so the word can come only from the failed count
    // read; in the second the count reads as 0 and the archive's failure gives the word.
    for (const Case &c :
         {Case{0, 3, 1, ErrorWord::GetSensorNumError}, Case{1, 0, 0, ErrorWord::GetJupInternalInfoError}}) {
        LogDevice failing;
        failing.sensors = c.sensors;
        failing.setDefault("getVariable", c.variable);
        failing.setDefault("getSensorDebugInfo", c.archive);
        Request r(&failing, "debug.zip");
        downloadSensorsDebugInfo(r.context);
        EXPECT_FALSE(r.context.ok);
        EXPECT_EQ(r.context.errorWord, c.word);
    }
}

TEST(LogOperations, HistoryRepliesOnlyOnSuccess)
{
    LogDevice device;
    ConfigurationLogEntry entry;
    entry.timestamp = 1700000000;
    entry.pcName = "PC-1";
    device.history = {entry};
    // One device serves both requests below: the first read succeeds, the second fails.
    device.script("askConfigurationLog", {1, 0});

    Request ok(&device);
    readConfigurationsLog(ok.context);
    ASSERT_TRUE(ok.context.ok);
    ASSERT_NE(ok.reply, nullptr);
    // The reply as the request prints it, its success settled from what the handler reported.
    EXPECT_EQ(settleReply(ok.reply, ok.context.ok, ok.context.errorWord), 0);
    std::string text;
    ASSERT_TRUE(ok.reply->toJson(text));
    EXPECT_EQ(text, R"({"params":{"configurations":[{"hash":"AAAAAAAAAAAAAAAAAAAAAA==","pc-name":"PC-1",)"
                    R"("timestamp":1700000000}]},"success":true})");

    Request failed(&device);
    readConfigurationsLog(failed.context);
    EXPECT_FALSE(failed.context.ok);
    EXPECT_EQ(failed.reply, nullptr);
    EXPECT_EQ(failed.context.errorWord, "") << "a failed history read has no error word";
}

TEST(LogOperations, FormatClearsTheEventLog)
{
    LogDevice device;
    device.setDefault("formatLog", 1);
    Request run(&device);
    formatLog(run.context);
    EXPECT_TRUE(run.context.ok);
    EXPECT_EQ(device.calls(), std::vector<std::string>{"formatLog 0"});
}

// The verification has a manager of its own, made for it and dropped after it; no device is connected for it.
TEST(LogOperations, VerificationUsesAnUnconnectedManagerOfItsOwn)
{
    // The maker's unique_ptr takes ownership, so the maker may run only once, and the checks after
    // verifyLog use madeOne instead of this pointer, which may be gone by then.
    auto *made = new LogDevice;
    made->setDefault("verifyLog", 1);
    bool madeOne = false;
    DeviceManagerMaker maker = [&](std::int32_t) {
        madeOne = true;
        return std::unique_ptr<IComManager>(made);
    };
    Request run(nullptr, "report.txt");
    run.context.makeManager = &maker;
    verifyLog(run.context);
    EXPECT_TRUE(run.context.ok);
    EXPECT_TRUE(madeOne);
    EXPECT_EQ(run.context.device, nullptr);
}

} // namespace
