/*
 * Feeds the request intake bytes at set times on a fake clock and checks what reaches the mapper,
 * which status comes back and how much time passes. Each readRequest call takes one request, as
 * JSON or as a command line depending on args.mode and the global cmdPipeMode, and returns the
 * mapper's value or a status of its own. Bytes behind a request stay queued, so many cases call it
 * again on the same source to see that the next request survives. The completeness scanner, the
 * polling of standard input, the real console reader and the password mask are checked apart from
 * it.
 */
#include "ConsoleReader.h"
#include "JsonCompletenessScanner.h"
#include "JsonText.h"
#include "RequestIntake.h"

#include "FakeClock.h"
#include "HangGuard.h"
#include "LogCapture.h"
#include "ScriptedInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Corvane::CommandLineArgs;
using Corvane::IByteSource;
using Corvane::RequestIntake;
using Corvane::Testing::TimedInput;

// Holds one intake on one timed input for the simple cases. Tests that need several inputs build
// their own on the same fake clock.
class RequestIntakeTest : public testing::Test {
protected:
    // cmdPipeMode is global and some tests switch it on, so it is put back before and after each
    // test; left on, it would make the next test read its JSON as command lines.
    void SetUp() override
    {
        Corvane::cmdPipeMode = false;
        args.mode = Corvane::kModePipe;
    }
    void TearDown() override { Corvane::cmdPipeMode = false; }

    // Keeps each request the mapper receives and answers ready for an object with a "cmd", unknown
    // command otherwise. The status thus shows whether a value got as far as the mapper.
    int read()
    {
        return intake.readRequest(args, [this](nlohmann::json request, CommandLineArgs &) {
            mapped.push_back(request);
            return request.is_object() && request.contains("cmd") ? Corvane::kIntakeReady
                                                                  : Corvane::kIntakeUnknownCommand;
        });
    }

    // The order of these members matters: the input takes the clock and the intake takes the
    // input, so each must be built before the next and destroyed after it.
    Corvane::Testing::ScopedFakeClock fake;
    TimedInput input{fake.clock()};
    RequestIntake intake{input};
    CommandLineArgs args;
    std::vector<nlohmann::json> mapped;
};

TEST_F(RequestIntakeTest, PipeTakesEachValueAsSoonAsItIsComplete)
{
    // Two requests arrive in one block. The text in the second holds brackets and an escaped
    // quote, which must not count as structure, or the request would seem to end too early or
    // never.
    input.at(0ms, "{\"cmd\":\"a\"}\n{\"cmd\":\"b\",\"params\":{\"x\":\"}{][\\\"\"}}");
    input.at(50ms, "\n  {\"cmd\"");
    input.at(150ms, ":\"c\"}");
    ASSERT_EQ(read(), 0);
    ASSERT_EQ(read(), 0);
    // No time has passed although nothing follows the second request: its closing brace is enough,
    // without a newline or a pause.
    EXPECT_EQ(input.elapsed(), 0ms);
    ASSERT_EQ(read(), 0);
    // The third request is cut in the middle of its object, at 50 ms and 150 ms, and is returned
    // the moment its last byte arrives.
    EXPECT_EQ(input.elapsed(), 150ms);
    ASSERT_EQ(mapped.size(), 3u);
    EXPECT_EQ(mapped[0]["cmd"], "a");
    EXPECT_EQ(mapped[1]["params"]["x"], "}{][\"");
    EXPECT_EQ(mapped[2]["cmd"], "c");
    EXPECT_TRUE(input.queued().empty());
}

TEST_F(RequestIntakeTest, PipeTimesOutAfterIdleTimeAndDropsAbandonedPartialRequests)
{
    struct Case {
        std::uint32_t number1;
        std::chrono::milliseconds expected;
    };
    // Idle times below one second are raised to it: 0 and 500 both wait 1000 ms, while 3000 is
    // kept.
    for (const Case c : {Case{0, 1000ms}, Case{500, 1000ms}, Case{3000, 3000ms}}) {
        TimedInput quiet(fake.clock());
        RequestIntake quietIntake(quiet);
        args.pipeTimeoutMs = c.number1;
        EXPECT_EQ(quietIntake.readRequest(args, [](nlohmann::json, CommandLineArgs &) { return 0; }), 5);
        EXPECT_GE(quiet.elapsed(), c.expected);
        EXPECT_LT(quiet.elapsed(), c.expected + 200ms);
    }

    // An incomplete request is dropped silently after 1 s, then the idle time-out ends the intake.
    args.pipeTimeoutMs = 3000;
    input.at(0ms, "{\"cmd\":");
    EXPECT_EQ(read(), 5);
    EXPECT_TRUE(mapped.empty());
    // Dropping the partial request does not end the call: it goes on waiting until the full idle
    // time is over.
    EXPECT_GE(input.elapsed(), 3000ms);
}

// "-json-pipe -1" arrives as atoi's -1 in the unsigned field: 4,294,967,295 ms, a pipe that waits as long as it
// takes, and so does any negative number. A request after minutes of silence is still taken.
TEST_F(RequestIntakeTest, NegativeIdleTimesAreLongOnes)
{
    struct Case {
        std::uint32_t number1;
        std::chrono::milliseconds expected;
    };
    // Read as signed 32-bit numbers the first three are -1, -5 and the smallest value; as unsigned
    // ones they are 2^32 - 1, 2^32 - 5 and 2^31. Each must come back unchanged, so the result
    // needs a type wider than 32 signed bits.
    for (const Case c : {Case{4294967295u, 4294967295ms}, Case{4294967291u, 4294967291ms},
                         Case{0x80000000u, 2147483648ms}, Case{2147483647u, 2147483647ms}}) {
        EXPECT_EQ(Corvane::pipeIdleTimeout(c.number1), c.expected) << c.number1;
    }

    args.pipeTimeoutMs = 4294967295u;
    // Nine minutes on the fake clock; the test itself does not wait for them.
    input.at(9min, "{\"cmd\":\"late\"}\n");
    EXPECT_EQ(read(), Corvane::kIntakeReady);
    ASSERT_EQ(mapped.size(), 1u);
    EXPECT_EQ(mapped[0]["cmd"], "late");
    EXPECT_EQ(input.elapsed(), 9min);
}

// A closed input brings no further request: the JSON pipe ends as its time-out ends it, without waiting for it.
TEST_F(RequestIntakeTest, PipeEndsWithItsInputAsItsTimeOutEndsIt)
{
    struct Case {
        std::string name;
        std::string before; // what came before the end
        int requests;       // complete requests among it
    };
    const std::vector<Case> cases = {
        {"nothing", "", 0},
        {"requests", "{\"cmd\":\"a\"}\n{\"cmd\":\"b\"}\n", 2},
        {"a partial request", "{\"cmd\":\"a\"}\n{\"cmd\":", 1},
        {"blanks", "{\"cmd\":\"a\"}\n \n\n", 1},
    };
    for (const Case &c : cases) {
        TimedInput source(fake.clock());
        RequestIntake caseIntake(source);
        source.at(0ms, c.before);
        source.endAt(0ms);
        // Ten minutes, far above the limit of one second checked below, so a call that waited for
        // its time-out instead of noticing the end would be caught.
        args.pipeTimeoutMs = 600000;
        int mappedCount = 0;
        auto map = [&](nlohmann::json, CommandLineArgs &) {
            ++mappedCount;
            return 0;
        };
        // Requests that were complete before the input ended are still served one by one; the end
        // shows only in the call after them.
        for (int i = 0; i < c.requests; ++i) {
            EXPECT_EQ(caseIntake.readRequest(args, map), Corvane::kIntakeReady) << c.name;
        }
        EXPECT_EQ(caseIntake.readRequest(args, map), Corvane::kIntakePipeTimeout) << c.name;
        // Neither the partial request nor the blank lines may reach the mapper.
        EXPECT_EQ(mappedCount, c.requests) << c.name;
        EXPECT_LT(source.elapsed(), 1000ms) << c.name;
    }
}

TEST_F(RequestIntakeTest, PipeAnswersSyntaxErrorsAtOnceWithoutSwallowingTheNextRequest)
{
    Corvane::Testing::LogCapture log;
    struct Case {
        std::string text;
        std::string nextCmd;
    };
    // Each text breaks its first request in another way: a bare word, a missing comma, the wrong
    // or no closing bracket, a raw newline in a string, a lone closing brace, nesting too deep.
    // The next request follows on a new line or directly on the same one, and must be found in
    // both cases.
    const std::vector<Case> cases = {
        {"{\"cmd\": x}\n{\"cmd\":\"next\"}", "next"},
        {"{\"cmd\": x}{\"cmd\":\"next\"}", "next"},
        {"{\"cmd\":\"a\" \"p\":{\"q\":[1 2]}} {\"cmd\":\"next\"}", "next"},
        {"{\"cmd\":\"a\"]\n{\"cmd\":\"next\"}", "next"},
        {"{\"cmd\":\"a\"\n{\"cmd\":\"next\"}", "next"},
        {"{\"cmd\":\"a\nb\"}\n{\"cmd\":\"next\"}", "next"},
        {"}\n{\"cmd\":\"next\"}", "next"},
        // Nesting beyond the limit: the whole line is one refused request.
        {"{\"a\":" + std::string(600, '[') + "\n{\"cmd\":\"next\"}", "next"},
    };
    for (const Case &c : cases) {
        TimedInput source(fake.clock());
        RequestIntake caseIntake(source);
        source.at(0ms, c.text);
        std::vector<nlohmann::json> seen;
        auto map = [&](nlohmann::json request, CommandLineArgs &) {
            seen.push_back(request);
            return 0;
        };
        const auto start = source.elapsed();
        EXPECT_EQ(caseIntake.readRequest(args, map), 6) << c.text;
        // The error is answered from the bytes already there; waiting for a pause or for the idle
        // time would take longer than this.
        EXPECT_LE(source.elapsed() - start, 100ms) << c.text;
        EXPECT_EQ(caseIntake.readRequest(args, map), 0) << c.text;
        // One entry means that the broken text never reached the mapper and that the good one
        // reached it once.
        ASSERT_EQ(seen.size(), 1u) << c.text;
        EXPECT_EQ(seen[0]["cmd"], c.nextCmd) << c.text;
    }
    EXPECT_TRUE(log.contains("Json argument parsing failed"));
    EXPECT_TRUE(log.contains("close stdin"));
}

TEST_F(RequestIntakeTest, JsonModeReadsUntilTheFirstPause)
{
    // In this mode a pause ends the request, not its last bracket. A gap of 90 ms still belongs to
    // the request; one of 250 ms cuts it, and the half that was read fails as JSON with status 6.
    args.mode = Corvane::kModeJson;
    input.at(0ms, "{\"cmd\":");
    input.at(90ms, "\"a\"}");
    EXPECT_EQ(read(), 0);
    ASSERT_EQ(mapped.size(), 1u);

    TimedInput split(fake.clock());
    RequestIntake splitIntake(split);
    split.at(0ms, "{\"cmd\":");
    split.at(250ms, "\"a\"}");
    EXPECT_EQ(splitIntake.readRequest(args, [](nlohmann::json, CommandLineArgs &) { return 0; }), 6);

    // Nesting deeper than the pipe allows is refused here as well, before anything parses it.
    for (const std::size_t depth : {std::size_t{500}, std::size_t{600}}) {
        // The object around the arrays takes one level itself, so the arrays must stay below
        // kMaxDepth for the whole to fit. That is why the checks compare with less than and not
        // with less or equal.
        TimedInput deep(fake.clock());
        RequestIntake deepIntake(deep);
        deep.at(0ms, "{\"cmd\":\"a\",\"p\":" + std::string(depth, '[') + std::string(depth, ']') + "}");
        int mappedCount = 0;
        const int status = deepIntake.readRequest(args, [&](nlohmann::json, CommandLineArgs &) {
            ++mappedCount;
            return 0;
        });
        EXPECT_EQ(status, depth < Corvane::JsonCompletenessScanner::kMaxDepth ? 0 : 6) << depth;
        EXPECT_EQ(mappedCount, depth < Corvane::JsonCompletenessScanner::kMaxDepth ? 1 : 0) << depth;
    }

    // The input ended before any byte: the intake fails instead of waiting for ever.
    TimedInput empty(fake.clock());
    // The end of input and a failing input give the same status, 7, which differs from the 6 of a
    // request that does not parse.
    empty.endAt(0ms);
    RequestIntake emptyIntake(empty);
    EXPECT_EQ(emptyIntake.readRequest(args, [](nlohmann::json, CommandLineArgs &) { return 0; }), 7);

    TimedInput failing(fake.clock());
    failing.failAt(0ms);
    RequestIntake failingIntake(failing);
    EXPECT_EQ(failingIntake.readRequest(args, [](nlohmann::json, CommandLineArgs &) { return 0; }), 7);
}

TEST_F(RequestIntakeTest, RequestsOfTheMaximumLength)
{
    // A value that never completes hits the limit.
    std::string open = "[\"" + std::string(Corvane::kMaxRequestBytes, 'x');
    // The bracket and the quote come on top of kMaxRequestBytes characters, so the text is two
    // bytes over the limit, and its string never closes.
    input.at(0ms, open);
    EXPECT_EQ(read(), 2);

    // The longest request that fits is taken.
    TimedInput fits(fake.clock());
    RequestIntake fitsIntake(fits);
    std::string request = "{\"cmd\":\"a\",\"p\":\"";
    // The 2 leaves room for the closing quote and brace, which brings the request to exactly
    // kMaxRequestBytes. The newline sent after it does not count.
    request += std::string(Corvane::kMaxRequestBytes - request.size() - 2, 'y') + "\"}";
    ASSERT_EQ(request.size(), Corvane::kMaxRequestBytes);
    fits.at(0ms, request + "\n");
    EXPECT_EQ(fitsIntake.readRequest(args, [](nlohmann::json, CommandLineArgs &) { return 0; }), 0);
}

// A request too long for the buffer is answered once: the rest of its value (or of its line) is skipped, and the
// request after it is read as usual.
TEST_F(RequestIntakeTest, TheRestOfATooLongRequestIsSkipped)
{
    // Builds more than 1 MiB of array items whose strings hold brackets and an escaped quote.
    // Skipping the rest must go on tracking strings, or it would stop inside one of them and take
    // the remainder for a new request.
    std::string sensors = R"({"cmd":"controller_cfg_set","params":{"sensors":[)";
    while (sensors.size() < 1024 * 1024) {
        sensors += R"({"s":"}]{[\""},)";
    }
    // An empty object follows the last comma, then the array, the params and the request are
    // closed, so the text is valid JSON and its length is the sole reason to refuse it.
    sensors += "{}]}}";
    const std::string longString = "[\"" + std::string(Corvane::kMaxRequestBytes + 1000, 'x') + "\"]";
    struct Case {
        std::string name;
        bool commandLines;
        std::string request;
        std::size_t pieces;               // sent in this many pieces, 300 ms apart
        std::chrono::milliseconds before; // pause before the next request
    };
    const std::vector<Case> cases = {
        {"sensors", false, sensors + "\n", 1, 0ms},
        {"sensors in pieces", false, sensors, 7, 300ms},
        {"string", false, longString, 3, 0ms},
        {"blanks", false, std::string(Corvane::kMaxRequestBytes + 10, '\n'), 1, 0ms},
        // A sender that gives up in the middle: after 1 s of silence the next bytes start a new request.
        {"abandoned", false, sensors.substr(0, 600000), 2, 1500ms},
        {"command line", true, "-udel " + std::string(Corvane::kMaxRequestBytes + 10, 'u') + "\n", 3, 0ms},
    };
    for (const Case &c : cases) {
        Corvane::cmdPipeMode = c.commandLines;
        TimedInput source(fake.clock());
        RequestIntake caseIntake(source);
        // Rounded up so that the loop makes no more pieces than asked for: 600,000 bytes in 2
        // pieces give 300,001 and 299,999.
        const std::size_t piece = c.request.size() / c.pieces + 1;
        std::chrono::milliseconds when{0};
        for (std::size_t at = 0; at < c.request.size(); at += piece) {
            source.at(when, c.request.substr(at, piece));
            when += 300ms;
        }
        // The loop leaves the time one step past the last piece, so the step is taken off before
        // the pause is added. In the abandoned case the pieces come at 0 and 300 ms and the next
        // request at 1800 ms.
        source.at(when - 300ms + c.before, c.commandLines ? "-ulist\n" : R"({"cmd":"next"})");
        // Longer than any pause in the cases, so no read times out before the next request has
        // arrived.
        args.pipeTimeoutMs = 5000;
        std::vector<nlohmann::json> seen;
        auto map = [&](nlohmann::json request, CommandLineArgs &) {
            seen.push_back(request);
            return 0;
        };
        EXPECT_EQ(caseIntake.readRequest(args, map), Corvane::kIntakeTooLong) << c.name;
        EXPECT_EQ(caseIntake.readRequest(args, map), Corvane::kIntakeReady) << c.name;
        if (c.commandLines) {
            EXPECT_EQ(args.operation, 112) << c.name;
            EXPECT_TRUE(source.queued().empty()) << c.name;
        } else {
            ASSERT_EQ(seen.size(), 1u) << c.name;
            EXPECT_EQ(seen[0]["cmd"], "next") << c.name;
            // One more read finds nothing, so the skipped request left no bytes that would be
            // answered a second time.
            EXPECT_EQ(caseIntake.readRequest(args, map), Corvane::kIntakePipeTimeout) << c.name;
        }
    }
}

// A UTF-8 byte-order mark in front of the first request, as editors and some pipes write it, is not part of it.
TEST_F(RequestIntakeTest, AByteOrderMarkBeforeTheFirstRequestIsSkipped)
{
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::string name;
        std::int32_t mode;
        bool commandLines;
        std::vector<std::string> pieces; // 50 ms apart
        int status;
    };
    // A mark may arrive split over several pieces, so its first bytes must be held until it is
    // clear whether the third follows. With one or two of them alone, nothing is dropped and the
    // request fails with status 6.
    const std::vector<Case> cases = {
        {"pipe", Corvane::kModePipe, false, {bom + R"({"cmd":"a"})"}, 0},
        {"pipe, mark split", Corvane::kModePipe, false, {"\xEF", "\xBB", "\xBF{\"cmd\":\"a\"}"}, 0},
        {"pipe, blank after it", Corvane::kModePipe, false, {bom + "\r\n" + R"({"cmd":"a"})"}, 0},
        {"json mode", Corvane::kModeJson, false, {bom + R"({"cmd":"a"})"}, 0},
        {"command pipe", Corvane::kModePipe, true, {bom + "-ulist\n"}, 0},
        // Not a mark: the bytes stay part of the request.
        {"pipe, two bytes only", Corvane::kModePipe, false, {"\xEF\xBB{\"cmd\":\"a\"}"}, 6},
        {"command pipe, one byte only", Corvane::kModePipe, true, {"\xEF-ulist\n"}, 6},
    };
    for (const Case &c : cases) {
        Corvane::cmdPipeMode = c.commandLines;
        args.mode = c.mode;
        // Cleared so that the operation of an earlier case cannot satisfy the check below.
        args.operation = 0;
        TimedInput source(fake.clock());
        RequestIntake caseIntake(source);
        std::chrono::milliseconds when{0};
        for (const std::string &piece : c.pieces) {
            source.at(when, piece);
            when += 50ms;
        }
        std::vector<nlohmann::json> seen;
        EXPECT_EQ(caseIntake.readRequest(args,
                                         [&](nlohmann::json request, CommandLineArgs &) {
                                             seen.push_back(request);
                                             return 0;
                                         }),
                  c.status)
            << c.name;
        if (c.status == 0 && c.commandLines) {
            EXPECT_EQ(args.operation, 112) << c.name;
        } else if (c.status == 0) {
            ASSERT_EQ(seen.size(), 1u) << c.name;
            EXPECT_EQ(seen[0]["cmd"], "a") << c.name;
        }
    }
}

TEST_F(RequestIntakeTest, ScalarsAndNonObjectsReachTheMapper)
{
    // Three values on one line, parted by blanks. The 5 has no closing character and nothing
    // follows it, yet it is taken as a request too.
    input.at(0ms, "\"text\" [1,2] 5");
    // Status 3 comes from the mapper in read(), as none of the values is an object with a "cmd";
    // the intake itself accepts any JSON value.
    EXPECT_EQ(read(), 3);
    EXPECT_EQ(read(), 3);
    EXPECT_EQ(read(), 3);
    ASSERT_EQ(mapped.size(), 3u);
    EXPECT_EQ(mapped[0], "text");
    EXPECT_EQ(mapped[1], nlohmann::json::array({1, 2}));
    EXPECT_EQ(mapped[2], 5);
}

TEST_F(RequestIntakeTest, MapperExceptionsBecomeInputErrors)
{
    input.at(0ms, "{\"cmd\":5}");
    EXPECT_EQ(intake.readRequest(args,
                                 [](nlohmann::json request, CommandLineArgs &) {
                                     // Asking for a string where the request holds a number makes
                                     // the JSON library throw. Both branches give 0, so the 6 can
                                     // come from the exception alone.
                                     return request.at("cmd").get<std::string>().empty() ? 0 : 0;
                                 }),
              6);
}

TEST_F(RequestIntakeTest, CommandPipeSplitsLinesIntoWords)
{
    Corvane::cmdPipeMode = true;
    struct Case {
        std::string line;
        int status;
        std::int32_t operation;
    };
    // Words are split at single blanks and a carriage return stays in its word, so "-ulist\r" is
    // not the option and two blanks make an empty word between them. In that case the status is 6
    // but the operation is already 117: callers must look at the status first. A word of 254
    // characters passes and one of 255 is refused. After nineteen other words, -udel has no
    // effect.
    const std::vector<Case> cases = {
        {"-ulist\n", 0, 112},
        {"-ulist\r\n", 6, 0},
        {"-udel  bob\n", 6, 117},
        {"\n", 6, 0},
        {"-udel bob\n", 0, 117},
        {"-json-mode -json-mode -json-mode -json-mode -json-mode -json-mode -json-mode -json-mode -json-mode "
         "-json-mode -json-mode -json-mode -json-mode -json-mode -json-mode -json-mode -json-mode -json-mode "
         "-json-mode -udel x y z w v\n",
         0, 0},
        {"-udel " + std::string(254, 'u') + "\n", 0, 117},
        {"-udel " + std::string(255, 'u') + "\n", 6, 0},
    };
    for (const Case &c : cases) {
        TimedInput source(fake.clock());
        RequestIntake lineIntake(source);
        // A good line follows each case and must still be queued afterwards, whatever became of
        // the line before it.
        source.at(0ms, c.line + "-ulist\n");
        // Set again for each case because a line can carry options that change the mode.
        args.mode = Corvane::kModePipe;
        EXPECT_EQ(lineIntake.readRequest(args, [](nlohmann::json, CommandLineArgs &) { return 0; }), c.status)
            << c.line;
        // The loop never resets the operation, so the 0 expected after a line that gave 112 or 117
        // shows that the intake clears it for each line.
        EXPECT_EQ(args.operation, c.operation) << c.line;
        EXPECT_EQ(source.queued(), "-ulist\n") << c.line;
    }

    // The end of input ends the command pipe without a request (no reply), in mode 2 as well (without waiting
    // for its idle time) and after a line that left mode 2; a partial last line is dropped first.
    for (const std::int32_t mode : {Corvane::kModePipe, Corvane::kModePlain}) {
        for (const std::string last : {"", "-ul"}) {
            TimedInput ended(fake.clock());
            ended.at(0ms, last);
            ended.endAt(0ms);
            RequestIntake endedIntake(ended);
            args.mode = mode;
            args.pipeTimeoutMs = 60000;
            // A closed command pipe has a status of its own, unlike the JSON pipe, which reports
            // its end as a time-out.
            EXPECT_EQ(endedIntake.readRequest(args, [](nlohmann::json, CommandLineArgs &) { return 0; }),
                      Corvane::kIntakeEndOfInput)
                << mode << " '" << last << "'";
            EXPECT_LT(ended.elapsed(), 60000ms) << mode << " '" << last << "'";
        }
    }
}

// Requests split into random pieces at random times come out whole and in order; mutated bytes never make
// the intake hang or take more than the text holds.
TEST_F(RequestIntakeTest, RandomSplitsAndMutations)
{
    const std::vector<std::string> requests = {
        R"({"cmd":"a","params":{"s":"x\"}{[\\","n":[1,2.5e3,-3,{"k":null}],"t":true}})",
        R"({"cmd":"b","params":{"u":"\u00e9\n\t","e":{}}})",
        R"( { "cmd" : "c" , "params" : [ ] } )",
        "{\"cmd\":\"d\",\"params\":{\"utf8\":\"\xc3\xa9\xe2\x82\xac\"}}",
    };
    // A fixed seed repeats the same rounds on each run of a build, so a failing text can be
    // produced again.
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (const std::string &request : requests) {
            text += request;
            // Zero to two newlines or blanks; with zero the requests touch, and only the bracket
            // count can part them.
            text += std::string(random() % 3, random() % 2 ? '\n' : ' ');
        }
        // Odd rounds are damaged and even rounds stay intact, a hundred of each.
        const bool mutate = round % 2 == 1;
        if (mutate) {
            for (int flips = 0; flips < 3; ++flips) {
                text[random() % text.size()] = static_cast<char>(random() % 256);
            }
        }
        TimedInput source(fake.clock());
        std::chrono::milliseconds when{0};
        for (std::size_t pos = 0; pos < text.size();) {
            const std::size_t piece = 1 + random() % 40;
            source.at(when, text.substr(pos, piece));
            pos += piece;
            // About a third of the pieces are followed by 150 ms of silence, well below the second
            // after which a partial request is dropped, so intact requests must survive each
            // split.
            when += std::chrono::milliseconds(random() % 3 == 0 ? 150 : 0);
        }
        // The end of input gives the loop below its way out: once the text is used up, the intake
        // reports the pipe time-out.
        source.endAt(when);
        RequestIntake roundIntake(source);
        std::vector<std::string> cmds;
        int failures = 0;
        // The limit of 20 calls keeps the loop finite even if that status never comes.
        for (int i = 0; i < 20; ++i) {
            const int status = roundIntake.readRequest(args, [&](nlohmann::json request, CommandLineArgs &) {
                // A mutation can turn a request into something other than an object; value() then
                // throws before anything is stored, and the intake's error counts it once, as a
                // failure.
                cmds.push_back(request.value("cmd", std::string("?")));
                return 0;
            });
            if (status == Corvane::kIntakePipeTimeout) {
                break;
            }
            failures += status != 0;
        }
        if (!mutate) {
            EXPECT_EQ(cmds, (std::vector<std::string>{"a", "b", "c", "d"})) << text;
            EXPECT_EQ(failures, 0) << text;
        } else {
            // Damage can break one request into several refused parts, so up to 12 results are
            // allowed for the four requests.
            EXPECT_LE(cmds.size() + static_cast<std::size_t>(failures), 12u) << text;
        }
    }
}

TEST(JsonCompletenessScannerTest, FindsTheEndOfValues)
{
    using Scanner = Corvane::JsonCompletenessScanner;
    struct Case {
        std::string text;
        Scanner::Result last;
    };
    // The scanner follows brackets, strings and depth but not words: "tru" may be complete as far
    // as it can tell, and "1" may still grow by another digit. Brackets inside strings do not
    // count, an escaped quote does not end a string, and a control byte in a string is an error at
    // once. A depth of exactly kMaxDepth is still allowed.
    const std::vector<Case> cases = {
        {"{}", Scanner::MaybeComplete},
        {"{\"a\":[1,{\"b\":\"]}\"}]", Scanner::NeedMore},
        {"{\"a\":[1,{\"b\":\"]}\"}]}", Scanner::MaybeComplete},
        {"\"\\\"\"", Scanner::MaybeComplete},
        {"\"\\\\\"", Scanner::MaybeComplete},
        {"[}", Scanner::Malformed},
        {"]", Scanner::Malformed},
        {"\"a\x01", Scanner::Malformed},
        {"1", Scanner::MaybeComplete},
        {"tru", Scanner::MaybeComplete},
        {"1 ", Scanner::MaybeComplete},
        {std::string(Scanner::kMaxDepth, '['), Scanner::NeedMore},
        {std::string(Scanner::kMaxDepth + 1, '['), Scanner::Malformed},
    };
    for (const Case &c : cases) {
        Scanner scanner;
        Scanner::Result result = Scanner::NeedMore;
        for (const char byte : c.text) {
            result = scanner.feed(byte);
            // Stops at the first error, so that the result compared is the one that reported it
            // and not that of a later byte.
            if (result == Scanner::Malformed) {
                break;
            }
        }
        EXPECT_EQ(result, c.last) << c.text;
    }
}

// Any byte stops a loop that polls standard input; the byte lands only inside the caller's buffer.
TEST(PollStdinForCloseTest, ByteEndAndFailure)
{
    Corvane::Testing::ScopedFakeClock fake;
    TimedInput input(fake.clock());
    input.at(50ms, "qr");
    char buffer[4] = {'.', '.', '.', '.'};
    // Nothing arrives in the first 20 ms, as the bytes come at 50 ms, so the poll returns 1: go
    // on.
    EXPECT_EQ(Corvane::pollStdinForClose(input, buffer, 2, 0, 20ms), 1);
    EXPECT_EQ(input.elapsed(), 20ms);
    EXPECT_EQ(Corvane::pollStdinForClose(input, buffer, 2, 1, 100ms), 0);
    // Index 2 lies just past a buffer of size 2. The byte is still taken and stops the loop with
    // 0, but it is not stored, which the dot left at that place shows.
    EXPECT_EQ(Corvane::pollStdinForClose(input, buffer, 2, 2, 100ms), 0);
    EXPECT_EQ(std::string(buffer, 4), ".q..");
    EXPECT_TRUE(input.queued().empty());

    input.endAt(0ms);
    // The end of input counts as silence and lets the loop go on; a failing input gives -1.
    EXPECT_EQ(Corvane::pollStdinForClose(input, buffer, 2, 0, 100ms), 1);
    input.failAt(0ms);
    EXPECT_EQ(Corvane::pollStdinForClose(input, buffer, 2, 0, 100ms), -1);
}

// The real reader: blocks arrive through a pipe; the end of input is remembered and waited on without spinning.
TEST(ConsoleReaderTest, ReadsBlocksAndRemembersTheEnd)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        // The inner block destroys the reader, which has a thread of its own, before the
        // descriptor it reads from is closed.
        Corvane::ConsoleReader reader(fds[0]);
        EXPECT_EQ(reader.waitData(20ms), IByteSource::NoData);
        ASSERT_EQ(::write(fds[1], "abc", 3), 3);
        EXPECT_EQ(reader.waitData(Corvane::Testing::kHangGuard), IByteSource::DataReady);
        char bytes[8] = {};
        EXPECT_EQ(reader.take(bytes, 2), 2u);
        // Bytes put back come before those still waiting: of "abc" the c is left, so the next take
        // yields X and then c, and two bytes although it asks for eight.
        reader.putBack("X");
        EXPECT_EQ(reader.take(bytes, 8), 2u);
        EXPECT_EQ(std::string(bytes, 2), "Xc");
        ::close(fds[1]);
        // The reader's thread sees the end when it next runs: waited for, however late that is.
        for (const auto guard = std::chrono::steady_clock::now() + Corvane::Testing::kHangGuard;
             !reader.atEnd() && std::chrono::steady_clock::now() < guard;) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(reader.atEnd());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(reader.waitData(100ms), IByteSource::NoData);
        EXPECT_EQ(reader.waitData(100ms), IByteSource::NoData);
        // After the end each wait must use up its time, or a polling loop would spin. Two waits of
        // 100 ms are checked against 190 ms, which leaves a little room for timer rounding.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 190ms);
        EXPECT_TRUE(reader.atEnd()) << "the end is remembered";
    }
    ::close(fds[0]);
}

} // namespace

// Masks string values of members named password or new_password and leaves the rest of the text as
// it was, blanks around the colon included. An escaped quote does not end the value, a value still
// without its closing quote is masked as well, and a number or the word password used as a value
// stays.
TEST(MaskPasswordsTest, ValuesOfPasswordMembersAreHidden)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {R"({"cmd":"password_set","password":"Se\"cret","new_password" : "N3w!"})",
         R"({"cmd":"password_set","password":"***","new_password" : "***"})"},
        {R"({"user":"admin","params":{"password":"x"}})", R"({"user":"admin","params":{"password":"***"}})"},
        {R"({"password":12,"note":"password"})", R"({"password":12,"note":"password"})"}, // only string values
        {R"({"password":"unterminated)", R"({"password":"***")"},                         // request still arriving
        {R"({"pass)", R"({"pass)"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Corvane::maskPasswords(c.text), c.expected) << c.text;
    }
}

TEST_F(RequestIntakeTest, TracedRequestsNeverShowThePassword)
{
    Corvane::Testing::LogCapture log(8);
    input.at(0ms, R"({"cmd":"password_set","password":"Old-Secret1","params":{"new_password":"New-Secret2"}})");
    ASSERT_EQ(read(), 0);
    ASSERT_EQ(mapped.size(), 1u);
    // The mapper gets the real value: the mask applies to the logged text, not to the request.
    EXPECT_EQ(mapped[0]["password"], "Old-Secret1");
    EXPECT_TRUE(
        log.contains(R"(stdinBuffer = {"cmd":"password_set","password":"***","params":{"new_password":"***"}})"));
    for (const std::string &line : log.texts()) {
        // Both passwords contain this word, so one search in each logged line covers the two of
        // them.
        EXPECT_EQ(line.find("Secret"), std::string::npos) << line;
    }
}
