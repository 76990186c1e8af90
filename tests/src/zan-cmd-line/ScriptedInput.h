// A scripted standard input for the front end's loops that any input stops.
#pragma once

#include "ConsoleReader.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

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
        case Event::Byte:
            return DataReady;
        case Event::Failure:
            return StreamFailed;
        default:
            return NoData;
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

} // namespace Corvane::Testing
