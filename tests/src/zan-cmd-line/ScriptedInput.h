// Scripted standard input for the front end: in virtual time for the request intake and loop, and for the loops
// that any input stops.
#pragma once

#include "ConsoleReader.h"
#include "FakeClock.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Corvane::Testing {

// Standard input of a loop that any input stops (discovery, validation stream): `queued` is there from the
// start, then nothing arrives until `onPoll` says otherwise. Only waits with a time-out count as polls.
class ScriptedInput : public IByteSource {
public:
    enum class Event { Nothing, Byte, End, Failure };
    std::function<Event(unsigned long poll)> onPoll;
    unsigned long polls = 0;
    std::string queued;

    int waitData(std::chrono::milliseconds timeout) override
    {
        if (timeout.count() == 0) {
            return queued.empty() ? NoData : DataReady;
        }
        ++polls;
        if (!queued.empty()) {
            return DataReady;
        }
        _event = onPoll ? onPoll(polls) : Event::Nothing;
        switch (_event) {
        case Event::Byte: return DataReady;
        case Event::Failure: return StreamFailed;
        default: return NoData;
        }
    }
    std::size_t take(char *dest, std::size_t max) override
    {
        if (max == 0) {
            return 0;
        }
        if (!queued.empty()) {
            *dest = queued.front();
            queued.erase(0, 1);
            return 1;
        }
        if (_event != Event::Byte) {
            return 0;
        }
        *dest = '\n';
        _event = Event::Nothing;
        return 1;
    }
    void putBack(std::string_view bytes) override { queued.insert(0, bytes); }
    bool atEnd() override { return queued.empty() && _event == Event::End; }

private:
    Event _event = Event::Nothing;
};

// The bytes a fake input has made available and not yet taken: the reader takes them in order, and what it puts
// back is read first.
class QueuedInput : public IByteSource {
public:
    std::size_t take(char *dest, std::size_t max) override
    {
        const std::size_t count = std::min(max, _queued.size());
        _queued.copy(dest, count);
        _queued.erase(0, count);
        return count;
    }
    void putBack(std::string_view bytes) override { _queued.insert(0, bytes); }

protected:
    std::string _queued;
};

// Standard input of a pipe whose requests come one at a time: a line only once the program waits for it (a wait
// with a time-out; a look for the rest of the line just read finds nothing), and right before it the step's action
// runs, so that what it does (another client's change to the controller, a count of what the controller saw so far)
// falls between two requests.
class StepInput final : public QueuedInput {
public:
    struct Step {
        std::string line; // without its line break
        std::function<void()> before = nullptr;
    };
    std::deque<Step> steps;

    int waitData(std::chrono::milliseconds timeout) override
    {
        if (_queued.empty() && timeout.count() > 0 && !steps.empty()) {
            Step step = std::move(steps.front());
            steps.pop_front();
            if (step.before) {
                step.before();
            }
            _queued = step.line + "\n";
        }
        return _queued.empty() ? NoData : DataReady;
    }
    bool atEnd() override { return _queued.empty() && steps.empty(); }
};

// Standard input in virtual time (the request intake, the request loop): bytes arrive at given times, waits
// advance the fake clock.
class TimedInput final : public QueuedInput {
public:
    explicit TimedInput(FakeClock &clock) : _clock(clock), _start(clock.now()) {}

    // Bytes there from the start, before any wait.
    void hold(std::string bytes) { _queued += bytes; }

    void at(std::chrono::milliseconds when, std::string bytes) { _events.push_back({when, std::move(bytes)}); }
    void endAt(std::chrono::milliseconds when) { _end = when; }
    void failAt(std::chrono::milliseconds when) { _fail = when; }

    int waitData(std::chrono::milliseconds timeout) override
    {
        ++waits;
        if (!_queued.empty()) {
            return DataReady;
        }
        const auto now = elapsed();
        if (_fail && *_fail <= now) {
            return StreamFailed;
        }
        if (!_events.empty() && _events.front().first <= now + timeout) {
            if (_events.front().first > now) {
                _clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(_events.front().first - now));
            }
            _queued += _events.front().second;
            _events.pop_front();
            return DataReady;
        }
        _clock.advance(timeout);
        if (elapsed() > std::chrono::minutes(10)) {
            return StreamFailed; // a runaway intake ends the test instead of hanging it
        }
        return NoData;
    }
    bool atEnd() override { return _queued.empty() && _events.empty() && _end && *_end <= elapsed(); }

    std::chrono::milliseconds elapsed() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(_clock.now() - _start);
    }
    const std::string &queued() const { return _queued; }
    int waits = 0;

private:
    FakeClock &_clock;
    Corvane::IClock::TimePoint _start;
    std::deque<std::pair<std::chrono::milliseconds, std::string>> _events;
    std::optional<std::chrono::milliseconds> _end;
    std::optional<std::chrono::milliseconds> _fail;
};

} // namespace Corvane::Testing
