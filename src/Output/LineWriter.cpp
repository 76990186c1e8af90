#include "LineWriter.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace Corvane {

namespace {

std::mutex g_mutex;
std::ostream *g_output = nullptr;
std::atomic<bool> g_failed{false};

// Straight to the descriptor, without a stream buffer: a failed write leaves nothing behind to come out
// later in the middle of another line. Returns false when the whole text could not be written.
bool writeAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking descriptor from the parent: wait for room as a blocking one would.
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR) {
                return false;
            }
            continue;
        }
        if (count <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace

void LineWriter::writeLine(std::string_view line)
{
    std::string buffer;
    buffer.reserve(line.size() + 1);
    buffer.append(line);
    buffer.push_back('\n');

    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_output != nullptr) {
        g_output->write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        g_output->flush();
        if (!g_output->good()) {
            g_failed = true;
        }
        return;
    }
    if (!writeAll(STDOUT_FILENO, buffer)) {
        g_failed = true;
    }
}

bool LineWriter::failed()
{
    return g_failed.load();
}

void LineWriter::setOutput(std::ostream *out)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_output = out;
    g_failed = false;
}

} // namespace Corvane
