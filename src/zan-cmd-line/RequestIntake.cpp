#include "RequestIntake.h"

#include "Clock.h"
#include "ErrorWords.h"
#include "JsonText.h"
#include "Log.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace Corvane {

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;
// A top-level number or literal is tried at every byte only while it is short; a longer one waits for a pause.
constexpr std::size_t kScalarParseLimit = 64;
constexpr std::size_t kMaxPipeWords = 20; // "c" and 19 words
constexpr std::size_t kPipeWordSlot = 255;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkSize = sizeof kByteOrderMark - 1;

// The parser copes with any depth, but the message layer copies and walks a request recursively, so a request
// nested deeper than the pipe's scanner allows is refused before it is parsed.
bool nestedTooDeep(const std::string &text)
{
    JsonCompletenessScanner scanner;
    JsonCompletenessScanner::Result result = JsonCompletenessScanner::NeedMore;
    std::size_t at = 0;
    while (at < text.size()) {
        at += scanner.scan(text.data() + at, text.size() - at, result) + 1;
        if (result == JsonCompletenessScanner::Malformed) {
            return scanner.tooDeep(); // any other fault is the parser's to report
        }
    }
    return false;
}

} // namespace

const char *intakeErrorWord(int status)
{
    switch (status) {
    case kIntakeTooLong: return ErrorWord::RequestTooLong;
    case kIntakeUnknownCommand: return ErrorWord::UnknownCommand;
    case kIntakePipeTimeout: return ErrorWord::TimeoutPipe;
    default: return ErrorWord::InputError;
    }
}

std::chrono::milliseconds pipeIdleTimeout(std::uint32_t number)
{
    // The option's number is read as atoi reads it into an unsigned field: "-1" arrives as 4294967295, about
    // 49.7 days, which callers give for a pipe that waits as long as it takes.
    return std::max<std::chrono::milliseconds>(std::chrono::milliseconds(std::int64_t{number}),
                                               RequestIntake::kMinimumIdleTimeout);
}

RequestIntake::RequestIntake(IByteSource &source) : _source(source) {}

void RequestIntake::clearRequest()
{
    _buffer.clear();
    _scanner.reset();
    _parsedSinceLastByte = false;
}

int RequestIntake::readRequest(CommandLineArgs &args, const JsonMapper &mapJson)
{
    clearRequest();
    _putBackAfter.clear();
    try {
        _buffer.reserve(kRequestBufferSize);
    } catch (const std::bad_alloc &) {
        ZAN_LOG_ERROR("Malloc fail for size: %?i", kRequestBufferSize);
        return kIntakeNoBuffer;
    }

    const bool commandLines = cmdPipeMode;
    const std::int32_t mode = args.mode;
    const std::chrono::milliseconds idleTimeout = pipeIdleTimeout(args.pipeTimeoutMs);
    const Reading reading{mode, commandLines, idleTimeout};
    IClock &clock = processClock();
    IClock::TimePoint lastByte = clock.now();
    std::vector<char> chunk(kChunkSize);
    int status = -1;

    while (status < 0) {
        const int wait = _source.waitData(kPollInterval);
        if (_buffer.size() >= kMaxRequestBytes) {
            status = kIntakeTooLong;
            break;
        }
        if (wait == IByteSource::StreamFailed) {
            status = kIntakeInputFailed;
            break;
        }
        if (wait != IByteSource::DataReady) {
            onPause(reading, lastByte, status);
            continue;
        }
        const std::size_t count = _source.take(chunk.data(), chunk.size());
        const std::size_t taken = takeBytes(reading, chunk.data(), count, args, status);
        if (count > 0) {
            lastByte = clock.now();
        }
        if (taken < count) {
            _source.putBack(std::string_view(chunk.data() + taken, count - taken));
        }
        givePutBackBytes();
    }

    givePutBackBytes();
    if (status == kIntakeTooLong) {
        skipRestOfTooLong(reading);
    }
    return finishRequest(status, commandLines, args, mapJson);
}

void RequestIntake::onPause(const Reading &reading, IClock::TimePoint lastByte, int &status)
{
    if (_atStreamStart && _markMatched > 0) {
        giveBackPartialMark(); // nothing completed the mark: its bytes are request bytes
        return;
    }
    if (reading.mode == kModePipe) {
        onPipePause(reading, lastByte, status);
        return;
    }
    if (_buffer.empty() || reading.commandLines) {
        // Nothing can complete once the input has ended. For the command pipe that is its end: a partial last
        // line is dropped, as the pipe drops it in mode 2.
        if (_source.atEnd()) {
            status = reading.commandLines ? kIntakeEndOfInput : kIntakeInputFailed;
        }
        return;
    }
    if (nestedTooDeep(_buffer)) {
        clearRequest();
        status = kIntakeMalformed;
        return;
    }
    parseBuffer(status);
    if (status < 0) {
        status = kIntakeMalformed;
    }
}

void RequestIntake::onPipePause(const Reading &reading, IClock::TimePoint lastByte, int &status)
{
    if (reading.commandLines && _buffer.empty() && _source.atEnd()) {
        // No further line can come: the command pipe ends now, not after its idle time.
        status = kIntakeEndOfInput;
        return;
    }
    if (!reading.commandLines && _source.atEnd() && (_buffer.empty() || _parsedSinceLastByte)) {
        // A closed input brings no further request: the JSON pipe ends now as its time-out ends it.
        // A partial request left by the input has had its parse at this pause and is dropped.
        clearRequest();
        status = kIntakePipeTimeout;
        return;
    }
    const auto quiet = processClock().now() - lastByte;
    if (quiet > kPartialRequestIdle) {
        // The sender gave up on the request being skipped: the next bytes start a new one.
        _skipValue = false;
        _skipToLineEnd = false;
    }
    if (!_buffer.empty() && quiet > kPartialRequestIdle) {
        clearRequest(); // an abandoned partial request is dropped without a reply
    } else if (quiet >= reading.idleTimeout) {
        status = kIntakePipeTimeout;
    } else if (!reading.commandLines && !_buffer.empty() && !_parsedSinceLastByte) {
        // A pause: let the parser judge a request that the scanner cannot finish.
        parseBuffer(status);
        _parsedSinceLastByte = true;
    }
}

std::size_t RequestIntake::takeBytes(const Reading &reading, const char *data, std::size_t count, CommandLineArgs &args,
                                     int &status)
{
    std::size_t i = _atStreamStart ? skipByteOrderMark(data, count) : 0;
    while (i < count && status < 0) {
        if (_skipToLineEnd) {
            _skipToLineEnd = data[i++] != '\n';
            continue;
        }
        if (_skipValue) {
            i = skipRestOfValue(data, i, count);
            continue;
        }
        const std::size_t room = kMaxRequestBytes - std::min(_buffer.size(), kMaxRequestBytes);
        if (room == 0) {
            status = kIntakeTooLong;
            break;
        }
        // The bytes up to the next one that matters are taken at once.
        const std::size_t limit = std::min(count, i + room);
        JsonCompletenessScanner::Result scanned = JsonCompletenessScanner::NeedMore;
        const std::size_t event = nextEvent(reading, data, i, limit, scanned);
        const std::size_t end = event < limit ? event + 1 : limit;
        _buffer.append(data + i, end - i);
        _parsedSinceLastByte = false;
        i = end;
        if (event == limit) {
            continue;
        }
        if (reading.commandLines) {
            status = splitCommandLine(args);
        } else {
            onScanResult(scanned, status);
        }
    }
    return i;
}

std::size_t RequestIntake::nextEvent(const Reading &reading, const char *data, std::size_t from, std::size_t limit,
                                     JsonCompletenessScanner::Result &scanned)
{
    if (reading.mode == kModeJson) {
        return limit; // the request grows until a pause
    }
    if (!reading.commandLines) {
        return from + _scanner.scan(data + from, limit - from, scanned);
    }
    const void *lineEnd = std::memchr(data + from, '\n', limit - from);
    return lineEnd != nullptr ? static_cast<std::size_t>(static_cast<const char *>(lineEnd) - data) : limit;
}

void RequestIntake::givePutBackBytes()
{
    if (!_putBackAfter.empty()) {
        _source.putBack(_putBackAfter);
        _putBackAfter.clear();
    }
}

void RequestIntake::skipRestOfTooLong(const Reading &reading)
{
    // The request is answered now; what is still to come of it is skipped by the next intake.
    if (reading.commandLines) {
        _skipToLineEnd = true;
    } else if (reading.mode == kModePipe && _scanner.started()) {
        _skipScanner = _scanner;
        _skipValue = true; // blanks alone are not a value: what follows them is the next request
    }
}

int RequestIntake::finishRequest(int status, bool commandLines, CommandLineArgs &args, const JsonMapper &mapJson)
{
    if (status == kIntakeReady && !commandLines) {
        try {
            status = mapJson(std::move(_parsed), args);
        } catch (const std::exception &e) {
            // A member of the wrong type: the request is answered, the process goes on.
            ZAN_LOG_ERROR("Request refused: %s", std::string(e.what()));
            status = kIntakeMalformed;
        }
    }
    if (status != kIntakeReady && status != kIntakeEndOfInput) {
        ZAN_LOG_ERROR("Json argument parsing failed");
    }
    ZAN_LOG_INFO("close stdin");
    _parsed = nlohmann::json();
    clearRequest();
    return status;
}

RequestIntake::Step RequestIntake::onScanResult(JsonCompletenessScanner::Result result, int &status)
{
    switch (result) {
    case JsonCompletenessScanner::NeedMore: return Step::Continue;
    case JsonCompletenessScanner::Malformed:
        if (_scanner.tooDeep()) {
            // The rest of an over-deep line is more of the same value, not a new request: restarting at each
            // bracket would answer one line with hundreds of replies.
            _buffer.clear();
            _scanner.reset();
            _skipToLineEnd = true;
            status = kIntakeMalformed;
            return Step::Done;
        }
        dropMalformed(_buffer.size() - 1);
        status = kIntakeMalformed;
        return Step::Done;
    case JsonCompletenessScanner::MaybeComplete:
        if (_scanner.inTopLevelScalar() && _buffer.size() > kScalarParseLimit) {
            return Step::Continue;
        }
        return parseBuffer(status, !_scanner.inTopLevelScalar());
    }
    return Step::Continue;
}

RequestIntake::Step RequestIntake::parseBuffer(int &status, bool valueClosed)
{
    if (Log::passes(Poco::Message::PRIO_TRACE)) { // the masking copy costs a pass over the request
        ZAN_LOG_TRACE("stdinBuffer = %s", maskPasswords(_buffer));
    }
    try {
        _parsed = nlohmann::json::parse(_buffer);
        status = kIntakeReady;
        return Step::Done;
    } catch (const nlohmann::json::parse_error &e) {
        if (e.byte > _buffer.size()) {
            return Step::Continue; // incomplete: more may come
        }
        if (valueClosed) {
            clearRequest();
        } else {
            dropMalformed(e.byte == 0 ? 0 : e.byte - 1);
        }
        status = kIntakeMalformed;
        return Step::Done;
    } catch (const std::exception &) {
        clearRequest();
        status = kIntakeMalformed;
        return Step::Done;
    }
}

// The malformed request is dropped. What follows the offending byte is kept for the next request when it
// starts a new value or a new line, so one bad request does not swallow the next one.
void RequestIntake::dropMalformed(std::size_t errorIndex)
{
    if (errorIndex < _buffer.size()) {
        const std::string tail = _buffer.substr(errorIndex);
        if (tail[0] == '{' || tail[0] == '[') {
            _putBackAfter = tail;
        } else if (const std::size_t lineEnd = tail.find('\n', 1); lineEnd != std::string::npos) {
            _putBackAfter = tail.substr(lineEnd + 1);
        } else {
            _skipToLineEnd = true;
        }
    }
    _buffer.clear();
    _scanner.reset();
}

// Returns how many leading bytes of the chunk belong to a byte-order mark. The mark may arrive in pieces; when
// a byte breaks it, the bytes taken for it go back to the input in front of the rest and the whole chunk counts
// as consumed, so the next round reads them as request bytes.
std::size_t RequestIntake::skipByteOrderMark(const char *data, std::size_t count)
{
    std::size_t i = 0;
    while (i < count && _markMatched < kByteOrderMarkSize && data[i] == kByteOrderMark[_markMatched]) {
        ++i;
        ++_markMatched;
    }
    if (_markMatched == kByteOrderMarkSize) {
        _atStreamStart = false;
        return i;
    }
    if (i == count) {
        return i; // all of it may still be the start of a mark
    }
    _atStreamStart = false;
    if (_markMatched == 0) {
        return 0;
    }
    _source.putBack(std::string_view(data + i, count - i));
    giveBackPartialMark();
    return count;
}

void RequestIntake::giveBackPartialMark()
{
    _source.putBack(std::string_view(kByteOrderMark, _markMatched));
    _markMatched = 0;
    _atStreamStart = false;
}

// Feeds the skipped request's scanner; returns where reading goes on. Skipping ends where the value closes, at
// a bracket that cannot belong to it (a new request starts there), or, after another syntax error, at the end
// of the line.
std::size_t RequestIntake::skipRestOfValue(const char *data, std::size_t from, std::size_t count)
{
    JsonCompletenessScanner::Result result = JsonCompletenessScanner::NeedMore;
    const std::size_t at = from + _skipScanner.scan(data + from, count - from, result);
    switch (result) {
    case JsonCompletenessScanner::NeedMore: return count;
    case JsonCompletenessScanner::MaybeComplete:
        // A top-level number or literal goes on until a delimiter; anything else has closed.
        _skipValue = _skipScanner.inTopLevelScalar();
        return at + 1;
    case JsonCompletenessScanner::Malformed:
        _skipValue = false;
        if (!_skipScanner.tooDeep() && (data[at] == '{' || data[at] == '[')) {
            return at;
        }
        _skipToLineEnd = data[at] != '\n';
        return at + 1;
    }
    return count;
}

int RequestIntake::splitCommandLine(CommandLineArgs &args)
{
    std::vector<std::string> words{"c"};
    std::string word;
    for (const char byte : _buffer) {
        if (byte == ' ' || byte == '\n') {
            words.push_back(word);
            word.clear();
            if (words.size() >= kMaxPipeWords) {
                break;
            }
            continue;
        }
        word.push_back(byte);
        if (word.size() >= kPipeWordSlot) {
            break; // a word that does not fit its slot is dropped with the rest of the line
        }
    }
    return parseCommandLine(words, args) ? kIntakeReady : kIntakeMalformed;
}

} // namespace Corvane
