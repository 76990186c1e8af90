// Reads one request from standard input: a JSON value, or a line of the command pipe.
#pragma once

#include "Clock.h"
#include "CommandLineArgs.h"
#include "ConsoleReader.h"
#include "JsonCompletenessScanner.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Corvane {

// Intake statuses.
inline constexpr int kIntakeReady = 0;
inline constexpr int kIntakeTooLong = 2;
inline constexpr int kIntakeUnknownCommand = 3;
inline constexpr int kIntakeNoBuffer = 4;
inline constexpr int kIntakePipeTimeout = 5;
inline constexpr int kIntakeMalformed = 6;
inline constexpr int kIntakeInputFailed = 7;
// The command pipe's input ended between two lines: no request, and no reply.
inline constexpr int kIntakeEndOfInput = 8;

inline constexpr std::size_t kRequestBufferSize = 524288;
inline constexpr std::size_t kMaxRequestBytes = kRequestBufferSize - 1;

// The error word of a failed intake ("request-too-long", "unknown-command", "timeout-pipe", "input-error").
const char *intakeErrorWord(int status);

// The idle time of a pipe option's number, unsigned: at least 1 s; a negative number is a long time ("-1" about
// 49.7 days).
std::chrono::milliseconds pipeIdleTimeout(std::uint32_t number);

class RequestIntake {
public:
    // Maps a parsed JSON request into the record; returns an intake status (0, 3 or 6).
    using JsonMapper = std::function<int(nlohmann::json request, CommandLineArgs &args)>;

    explicit RequestIntake(IByteSource &source);

    // Reads one request per `args.mode`, `args.pipeTimeoutMs` and cmdPipeMode, and fills `args` through the mapper
    // (JSON) or the option parser (command lines). Returns the intake status; logs the failures.
    int readRequest(CommandLineArgs &args, const JsonMapper &mapJson);

    // Pause after which "-json-mode" takes the request, and the pipe's rule for abandoned partial requests.
    static constexpr std::chrono::milliseconds kPollInterval{100};
    static constexpr std::chrono::milliseconds kPartialRequestIdle{1000};
    static constexpr std::chrono::milliseconds kMinimumIdleTimeout{1000};

private:
    enum class Step { Continue, Done };

    // What one readRequest reads: its mode, whether lines of options, and the pipe's idle time.
    struct Reading {
        std::int32_t mode;
        bool commandLines;
        std::chrono::milliseconds idleTimeout;
    };

    // At a pause of the input: ends the pipe or the request, or lets the parser judge what has come.
    void onPause(const Reading &reading, IClock::TimePoint lastByte, int &status);
    void onPipePause(const Reading &reading, IClock::TimePoint lastByte, int &status);
    // Adds the bytes of `data` to the request up to its end; returns how many it used, the rest belonging to the
    // next request.
    std::size_t takeBytes(const Reading &reading, const char *data, std::size_t count, CommandLineArgs &args,
                          int &status);
    // The index before `limit` of the byte that may end the request (`limit` when none does).
    std::size_t nextEvent(const Reading &reading, const char *data, std::size_t from, std::size_t limit,
                          JsonCompletenessScanner::Result &scanned);
    void givePutBackBytes();
    void skipRestOfTooLong(const Reading &reading);
    // Maps a parsed JSON request into `args`, logs a failure and makes the intake ready for the next request.
    int finishRequest(int status, bool commandLines, CommandLineArgs &args, const JsonMapper &mapJson);

    Step onScanResult(JsonCompletenessScanner::Result result, int &status);
    // `valueClosed`: the buffer ends where a bracket or string closed the value, so a syntax error inside it
    // spoils only this value and the bytes after it belong to the next request.
    Step parseBuffer(int &status, bool valueClosed = false);
    void dropMalformed(std::size_t errorIndex);
    std::size_t skipByteOrderMark(const char *data, std::size_t count);
    void giveBackPartialMark();
    std::size_t skipRestOfValue(const char *data, std::size_t from, std::size_t count);
    int splitCommandLine(CommandLineArgs &args);
    void clearRequest();

    IByteSource &_source;
    std::string _buffer;
    JsonCompletenessScanner _scanner;
    nlohmann::json _parsed;
    std::string _putBackAfter;   // bytes of the current chunk that belong to the next request
    bool _skipToLineEnd = false; // the rest of a malformed request's line is dropped
    // The rest of a request that did not fit the buffer is dropped up to the end of its value, followed by
    // its own scanner, so it is answered once and its tail is not read as further requests.
    bool _skipValue = false;
    JsonCompletenessScanner _skipScanner;
    // A byte-order mark is looked for before the first request only; `_markMatched` of its bytes have come.
    bool _atStreamStart = true;
    std::size_t _markMatched = 0;
    bool _parsedSinceLastByte = false;
};

} // namespace Corvane
