#include "ConnectionCutter.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

// One task cuts the connections of every transport: a thread per exchange would cost more than the exchange. It
// sleeps until the earliest end, without a timer while no exchange runs, and is woken only when an end comes
// sooner than that: an exchange that moves the end later on, as each one does, costs it nothing.
class ConnectionCutterTask {
public:
    static ConnectionCutterTask &instance()
    {
        // Never destroyed: a transport left at exit still finds its task.
        static ConnectionCutterTask *task = new ConnectionCutterTask;
        return *task;
    }

    std::mutex mutex;

    void add(ConnectionCutter *cutter)
    {
        std::lock_guard<std::mutex> lock(mutex);
        _cutters.push_back(cutter);
    }

    void remove(ConnectionCutter *cutter)
    {
        std::lock_guard<std::mutex> lock(mutex);
        _cutters.erase(std::remove(_cutters.begin(), _cutters.end(), cutter), _cutters.end());
    }

    // With the mutex held, after an end was set.
    void endSet(ConnectionCutter::TimePoint end)
    {
        // A child process made by fork has none of its parent's threads.
        const pid_t process = ::getpid();
        if (_process != process) {
            _process = process;
            _scheduled = ConnectionCutter::TimePoint::max();
            std::thread(&ConnectionCutterTask::run, this, process).detach();
        }
        if (end < _scheduled) {
            _scheduled = end;
            _wake.notify_all();
        }
    }

private:
    ConnectionCutterTask() = default;

    void run(pid_t process)
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (process == ::getpid()) {
            const auto now = std::chrono::steady_clock::now();
            ConnectionCutter::TimePoint next = ConnectionCutter::TimePoint::max();
            for (ConnectionCutter *cutter : _cutters) {
                if (cutter->_fd < 0 || cutter->_cut || cutter->_end == ConnectionCutter::TimePoint::max()) {
                    continue;
                }
                if (cutter->_end <= now) {
                    // Both ways: a receive or a send blocked on it, on the plain socket or inside TLS, returns.
                    ::shutdown(cutter->_fd, SHUT_RDWR);
                    cutter->_cut = true;
                    continue;
                }
                next = std::min(next, cutter->_end);
            }
            _scheduled = next;
            if (next == ConnectionCutter::TimePoint::max()) {
                _wake.wait(lock);
            } else {
                _wake.wait_until(lock, next);
            }
        }
    }

    std::condition_variable _wake;
    std::vector<ConnectionCutter *> _cutters;
    ConnectionCutter::TimePoint _scheduled = ConnectionCutter::TimePoint::max();
    pid_t _process = 0;
};

ConnectionCutter::ConnectionCutter()
{
    ConnectionCutterTask::instance().add(this);
}

ConnectionCutter::~ConnectionCutter()
{
    release();
    ConnectionCutterTask::instance().remove(this);
}

void ConnectionCutter::watch(int fd, TimePoint end)
{
    // Made outside the task's lock. Without a descriptor to spare nothing is watched: the socket's own time-outs
    // still end each wait.
    const int own = fd >= 0 ? ::dup(fd) : -1;
    int previous = -1;
    {
        ConnectionCutterTask &task = ConnectionCutterTask::instance();
        std::lock_guard<std::mutex> lock(task.mutex);
        previous = _fd;
        _fd = own;
        _end = end;
        _cut = false;
        task.endSet(end);
    }
    if (previous >= 0) {
        ::close(previous);
    }
}

void ConnectionCutter::setEnd(TimePoint end)
{
    ConnectionCutterTask &task = ConnectionCutterTask::instance();
    std::lock_guard<std::mutex> lock(task.mutex);
    if (_fd >= 0) {
        _end = end;
        task.endSet(end);
    }
}

void ConnectionCutter::idle()
{
    std::lock_guard<std::mutex> lock(ConnectionCutterTask::instance().mutex);
    _end = TimePoint::max();
}

void ConnectionCutter::release()
{
    int previous = -1;
    {
        std::lock_guard<std::mutex> lock(ConnectionCutterTask::instance().mutex);
        previous = _fd;
        _fd = -1;
        _end = TimePoint::max();
    }
    if (previous >= 0) {
        ::close(previous);
    }
}

bool ConnectionCutter::cut() const
{
    std::lock_guard<std::mutex> lock(ConnectionCutterTask::instance().mutex);
    return _cut;
}
