/*
 * A reader thread appends blocks from a descriptor to a string, and callers take bytes from its
 * front, where `_head` marks the first unread one. waitData starts the thread, so it has to come
 * before the first take. One mutex guards the queue and its flags; one condition announces new
 * bytes, the other freed room. The polling functions at the end build on the IByteSource interface
 * alone.
 */
#include "ConsoleReader.h"

#include <cerrno>
#include <unistd.h>

namespace Corvane {

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;
// The reader stops reading ahead when this much waits unread, so a flood of input cannot exhaust memory.
constexpr std::size_t kMaxQueued = 4 * 1024 * 1024;

} // namespace

ConsoleReader::ConsoleReader(int fd) : _fd(fd) {}

ConsoleReader::~ConsoleReader()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Set under the lock, so the reader cannot miss the wake-up between testing the flag and
        // going to sleep.
        _stopping = true;
    }
    _spaceFreed.notify_all();
    // Only readers of descriptors that end (tests, benches) are destroyed; the one of standard input is not.
    if (_thread.joinable()) {
        _thread.join();
    }
}

ConsoleReader &ConsoleReader::standardInput()
{
    // The object is never deleted, so the detached thread cannot outlive the mutex and queue it
    // uses.
    static ConsoleReader *reader = new ConsoleReader(STDIN_FILENO);
    return *reader;
}

// Called with `_mutex` held, which protects `_started`; the new thread blocks on the mutex until
// waitData releases it.
void ConsoleReader::start()
{
    if (!_started) {
        _started = true;
        _thread = std::thread([this] { readLoop(); });
        if (this == &standardInput()) {
            _thread.detach();
        }
    }
}

void ConsoleReader::readLoop()
{
    std::string block(kReadBlock, '\0');
    while (true) {
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _spaceFreed.wait(lock, [this] { return _stopping || queued() < kMaxQueued; });
            if (_stopping) {
                return;
            }
        }
        // Read without the lock, so callers can still take bytes or time out while this call
        // blocks.
        const ssize_t count = ::read(_fd, block.data(), block.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        std::lock_guard<std::mutex> lock(_mutex);
        if (count > 0) {
            _data.append(block.data(), static_cast<std::size_t>(count));
        } else if (count == 0) {
            _ended = true;
        } else {
            _failed = true;
        }
        _dataArrived.notify_all();
        if (count <= 0) {
            return; // the end is remembered: later waits sleep their time-out instead of reading again
        }
    }
}

int ConsoleReader::waitData(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(_mutex);
    start();
    const auto ready = [this] { return queued() > 0 || _failed; };
    if (!ready() && !_ended) {
        _dataArrived.wait_for(lock, timeout, [&] { return ready() || _ended; });
    }
    // Queued bytes are handed out before a failure is reported, so input received earlier is not
    // lost.
    if (queued() > 0) {
        return DataReady;
    }
    if (_failed) {
        return StreamFailed;
    }
    if (_ended) {
        // Nothing more will come: sleep the time-out instead of returning at once.
        _dataArrived.wait_for(lock, timeout, [this] { return queued() > 0; });
        return queued() > 0 ? DataReady : NoData;
    }
    return NoData;
}

std::size_t ConsoleReader::take(char *dest, std::size_t max)
{
    std::lock_guard<std::mutex> lock(_mutex);
    const std::size_t count = std::min(max, queued());
    _data.copy(dest, count, _head);
    _head += count;
    if (_head == _data.size()) {
        _data.clear();
        // Taken bytes are erased only once they exceed a block and half the string, which keeps
        // the copying small: with `_head` 70000 of 100000, 30000 bytes move.
        _head = 0;
    } else if (_head > kReadBlock && _head * 2 > _data.size()) {
        _data.erase(0, _head);
        _head = 0;
    }
    _spaceFreed.notify_all();
    return count;
}

void ConsoleReader::putBack(std::string_view bytes)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Reuses the space of bytes already taken: with `_head` at 5, two bytes go to positions 3 and
    // 4. Otherwise they are inserted at `_head`, still ahead of the unread ones.
    if (bytes.size() <= _head) {
        _head -= bytes.size();
        _data.replace(_head, bytes.size(), bytes);
    } else {
        _data.insert(_head, bytes);
    }
    _dataArrived.notify_all();
}

bool ConsoleReader::atEnd()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _ended && queued() == 0;
}

int pollStdinForClose(IByteSource &source, char *buffer, std::size_t capacity, std::size_t position,
                      std::chrono::milliseconds timeout)
{
    const int status = source.waitData(timeout);
    if (status == IByteSource::StreamFailed) {
        return -1;
    }
    if (status != IByteSource::DataReady) {
        return 1;
    }
    char byte = 0;
    if (source.take(&byte, 1) != 1) {
        return 1;
    }
    if (buffer != nullptr && position < capacity) {
        buffer[position] = byte;
    }
    return 0;
}

namespace {

bool isBlankOrLineEnd(char byte)
{
    return byte == '\n' || byte == '\r' || byte == ' ' || byte == '\t';
}

} // namespace

int pollForStop(IByteSource &source, std::chrono::milliseconds timeout)
{
    const int status = source.waitData(timeout);
    if (status == IByteSource::StreamFailed) {
        return -1;
    }
    char byte = 0;
    if (status != IByteSource::DataReady || source.take(&byte, 1) != 1) {
        return 1;
    }
    if (!isBlankOrLineEnd(byte)) {
        source.putBack(std::string_view(&byte, 1));
    }
    return 0;
}

void dropQueuedLineEnd(IByteSource &input)
{
    char byte = 0;
    // The zero time-out looks only at what is queued: "\r\n{" loses two bytes and keeps the brace.
    while (input.waitData(std::chrono::milliseconds(0)) == IByteSource::DataReady && input.take(&byte, 1) == 1) {
        if (!isBlankOrLineEnd(byte)) {
            input.putBack(std::string_view(&byte, 1));
            return;
        }
    }
}

} // namespace Corvane
