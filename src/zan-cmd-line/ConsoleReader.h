// Standard input as a queue of bytes filled by one reader thread, so the request loop can wait with a time-out
// and notice pauses while a read is pending. The reader reads in blocks; no byte is lost between waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace Corvane {

// What the request intake reads from; the console reader in the program, a script in tests.
class IByteSource {
public:
    enum WaitStatus { DataReady = 0, NoData = 1, StreamFailed = 7 };

    virtual ~IByteSource() = default;
    // DataReady when bytes are queued, NoData when none came within the time-out (at the end of input it
    // sleeps the whole time-out), StreamFailed when reading failed.
    virtual int waitData(std::chrono::milliseconds timeout) = 0;
    // Takes up to `max` queued bytes without waiting.
    virtual std::size_t take(char *dest, std::size_t max) = 0;
    // Puts bytes back in front of the queue.
    virtual void putBack(std::string_view bytes) = 0;
    // The input has ended and every byte was taken.
    virtual bool atEnd() = 0;
};

class ConsoleReader final : public IByteSource {
public:
    // Reads from the descriptor on a thread of its own, started on first use.
    explicit ConsoleReader(int fd);
    ~ConsoleReader() override;
    ConsoleReader(const ConsoleReader &) = delete;
    ConsoleReader &operator=(const ConsoleReader &) = delete;

    // The process's reader of standard input. It lives until the process ends; its pending read never
    // keeps the process from exiting.
    static ConsoleReader &standardInput();

    int waitData(std::chrono::milliseconds timeout) override;
    std::size_t take(char *dest, std::size_t max) override;
    void putBack(std::string_view bytes) override;
    bool atEnd() override;

private:
    void start();
    void readLoop();
    std::size_t queued() const { return _data.size() - _head; }

    int _fd;
    std::mutex _mutex;
    std::condition_variable _dataArrived;
    std::condition_variable _spaceFreed;
    std::string _data;
    std::size_t _head = 0;
    bool _started = false;
    bool _ended = false;
    bool _failed = false;
    bool _stopping = false;
    std::thread _thread;
};

// Waits up to `timeout` for one byte, for loops that any input stops. 0: a byte came (stored at `position`
// when it lies inside `capacity`), -1: the input failed, 1: no byte (also at the end of input).
int pollStdinForClose(IByteSource &source, char *buffer, std::size_t capacity, std::size_t position,
                      std::chrono::milliseconds timeout);

// Waits up to `timeout` for a byte that stops a loop that any input stops (the validation stream, the device
// discovery). A blank or a line end that stops it is taken; any other byte stays queued as the first byte of
// the next request, so a request sent as the stop is still read and answered. 0: a byte came, -1: the input
// failed, 1: no byte (also at the end of input).
int pollForStop(IByteSource &source, std::chrono::milliseconds timeout);

// In a pipe session the line end of the request is still queued when a loop that any input stops begins. It
// belongs to the request, so it must not stop the loop: blanks and line ends already queued are dropped;
// anything else is put back, and stops the loop at its first turn.
void dropQueuedLineEnd(IByteSource &input);

} // namespace Corvane
