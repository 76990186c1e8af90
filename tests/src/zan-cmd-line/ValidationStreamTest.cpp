// The validation stream of the console program against the simulated controller over HTTP and the CP2130
// bridge: how it ends, what it prints, and that a long stream holds constant memory.
#include "../ComManager/ComManagerFixture.h"

#include "ConsoleReader.h"
#include "HangGuard.h"
#include "LineWriter.h"
#include "OperationContext.h"
#include "ScriptedInput.h"
#include "StatusOperations.h"
#include "StopSignal.h"
#include "ZANCommandCodes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <future>
#include <malloc.h>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime; its header is not installed with every compiler.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

// Bytes the process has allocated and not freed (freed memory held back by the sanitizer does not count).
std::size_t liveHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Counts the printed lines and keeps the first few; the rest are dropped so the sink itself stays flat.
class LineCounter : public std::streambuf {
public:
    std::size_t lines = 0;
    std::vector<std::string> firstLines;

protected:
    int overflow(int c) override
    {
        if (c == '\n') {
            ++lines;
            if (firstLines.size() < 4) {
                firstLines.push_back(_current);
            }
            _current.clear();
        } else if (c != EOF && firstLines.size() < 4) {
            _current.push_back(static_cast<char>(c));
        }
        return c;
    }

private:
    std::string _current;
};

class ValidationStreamTest : public ComManagerLinkTest {
protected:
    void SetUp() override
    {
        controller.configure([](SimulatedController::State &s) {
            s.parameters[16] = 2;
            s.status.statusBlock[0] = 0x80;
            s.validation.targets[0][0] = 5;
        });
        ASSERT_TRUE(connectAndLogin());
        forget();
        LineWriter::setOutput(&out);
    }
    void TearDown() override { LineWriter::setOutput(nullptr); }

    bool overHttp() const { return link() == Link::Http; }

    // Runs the stream; the context's outcome and the number of cycles.
    bool run(unsigned long &cycles)
    {
        CommandLineArgs args;
        std::unique_ptr<OutputMessage> reply;
        OperationContext context(args, true, reply);
        context.device = &manager;
        cycles = 0;
        validationStream(context, input, &cycles);
        EXPECT_EQ(reply, nullptr) << "the request is answered by a bare reply";
        return context.ok;
    }

    // The transport is free again: another thread can hold it.
    bool transportReleased()
    {
        auto other = std::async(std::launch::async, [this] {
            const int locked = manager.lock();
            manager.unlock();
            return locked == 0;
        });
        return other.wait_for(Corvane::Testing::kHangGuard) == std::future_status::ready && other.get();
    }

    LineCounter counter;
    std::ostream out{&counter};
    ScriptedInput input;
};

TEST_P(ValidationStreamTest, ThousandCyclesEndOnInputWithFlatMemory)
{
    std::size_t early = 0;
    std::size_t late = 0;
    input.onPoll = [&](unsigned long poll) {
        // What the test's own recorders keep is not the stream's.
        log.clear();
        controller.clearRequests();
        http.clearRecords();
        bridge->outTransfers.clear();
        bridge->spiWrites.clear();
        bridge->readLengths.clear();
        if (poll == 20) {
            early = liveHeapBytes();
        }
        if (poll == 1000) {
            late = liveHeapBytes();
            return ScriptedInput::Event::Byte;
        }
        return ScriptedInput::Event::Nothing;
    };
    unsigned long cycles = 0;
    EXPECT_TRUE(run(cycles));
    EXPECT_EQ(cycles, 1000u);
    EXPECT_EQ(counter.lines, 1000u);
    EXPECT_EQ(controller.state().validationReplies, overHttp() ? 1000u : 2000u);
    ASSERT_FALSE(counter.firstLines.empty());
    const nlohmann::json first = nlohmann::json::parse(counter.firstLines.at(0));
    EXPECT_EQ(first["success"], true);
    EXPECT_EQ(first["params"]["sensors_validation"].size(), 6u);
    EXPECT_EQ(first["params"]["sensors_validation"][0]["fields"][0]["distance"], 500);
    // 980 cycles later the heap holds what it held, give or take the fake clock's record of sleeps: one
    // reply kept per cycle would add megabytes.
    EXPECT_LT(late, early + 256 * 1024) << early << " -> " << late;
    EXPECT_TRUE(transportReleased());
}

// In a pipe session the request's own line end is still queued when the stream starts: it does not end the
// stream after its first cycle, the next byte does. A line end that stops it is taken; a request sent as the
// stop is left whole for the next intake.
TEST_P(ValidationStreamTest, TheRequestsOwnLineEndDoesNotEndIt)
{
    input.queued = "\r\n";
    input.onPoll = [](unsigned long poll) {
        return poll == 4 ? ScriptedInput::Event::Byte : ScriptedInput::Event::Nothing;
    };
    unsigned long cycles = 0;
    EXPECT_TRUE(run(cycles));
    EXPECT_EQ(cycles, 4u);
    EXPECT_TRUE(input.queued.empty());

    input.polls = 0;
    input.onPoll = nullptr;
    input.queued = "\n{\"cmd\":\"close\"}";
    cycles = 0;
    EXPECT_TRUE(run(cycles));
    EXPECT_EQ(cycles, 1u);
    EXPECT_EQ(input.queued, "{\"cmd\":\"close\"}");
}

TEST_P(ValidationStreamTest, EndOfInputAndInputFailureEndTheStream)
{
    input.onPoll = [](unsigned long poll) {
        return poll == 3 ? ScriptedInput::Event::End : ScriptedInput::Event::Nothing;
    };
    unsigned long cycles = 0;
    EXPECT_TRUE(run(cycles));
    EXPECT_EQ(cycles, 3u);

    input.polls = 0;
    input.onPoll = [](unsigned long) { return ScriptedInput::Event::Failure; };
    EXPECT_TRUE(run(cycles));
    EXPECT_EQ(cycles, 1u);
}

TEST_P(ValidationStreamTest, SigintEndsTheStreamAndTheEarlierHandlerComesBack)
{
    struct sigaction mine {};
    mine.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGINT, &mine, &before), 0);
    input.onPoll = [](unsigned long poll) {
        if (poll == 5) {
            std::raise(SIGINT);
        }
        return ScriptedInput::Event::Nothing;
    };
    unsigned long cycles = 0;
    EXPECT_TRUE(run(cycles));
    EXPECT_EQ(cycles, 5u);
    struct sigaction after {};
    ASSERT_EQ(sigaction(SIGINT, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    EXPECT_TRUE(transportReleased());
}

TEST_P(ValidationStreamTest, FailedCyclesPrintBareRepliesAndTheLastCycleAnswers)
{
    controller.deviate(ZAN_CMD_GET_VALIDATION_STATUS, SimDeviation::nack(4));
    input.onPoll = [](unsigned long poll) {
        return poll == 2 ? ScriptedInput::Event::Byte : ScriptedInput::Event::Nothing;
    };
    unsigned long cycles = 0;
    const auto start = clock.clock().now();
    EXPECT_TRUE(run(cycles)) << "the second cycle succeeded";
    EXPECT_EQ(counter.firstLines.at(0), "{\"success\":false}");
    EXPECT_GE(clock.clock().now() - start, std::chrono::milliseconds(120 + 20));

    controller.deviate(ZAN_CMD_GET_VALIDATION_STATUS, SimDeviation::nack(4));
    input.polls = 0;
    input.onPoll = [](unsigned long) { return ScriptedInput::Event::Byte; };
    EXPECT_FALSE(run(cycles));
}

TEST_P(ValidationStreamTest, UnreadableSensorCountMakesNoCycle)
{
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_GET_PARAMETER, SimDeviation::nack(4));
    }
    unsigned long cycles = 0;
    EXPECT_FALSE(run(cycles));
    EXPECT_EQ(cycles, 0u);
    EXPECT_EQ(counter.lines, 0u);
    EXPECT_EQ(controller.state().validationReplies, 0u);
}

INSTANTIATE_TEST_SUITE_P(Links, ValidationStreamTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

} // namespace
