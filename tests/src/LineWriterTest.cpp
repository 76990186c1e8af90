/*
 * Checks the line writer against real descriptors, by swapping standard output for a device that
 * refuses data and for a non-blocking pipe. A helper object makes the swap and undoes it,
 * resetting the writer both times so that no failure carries over between tests.
 */
#include "LineWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Puts a descriptor in place of standard output for the life of the object.
class StdoutRedirect {
public:
    explicit StdoutRedirect(int fd)
    {
        // Text still buffered by stdio must leave through the old descriptor before the swap.
        std::fflush(stdout);
        _saved = ::dup(STDOUT_FILENO);
        ::dup2(fd, STDOUT_FILENO);
        Corvane::LineWriter::setOutput(nullptr);
    }
    ~StdoutRedirect()
    {
        ::dup2(_saved, STDOUT_FILENO);
        ::close(_saved);
        Corvane::LineWriter::setOutput(nullptr);
    }

private:
    int _saved = -1;
};

TEST(LineWriterTest, AFailedWriteIsRememberedUntilTheOutputChanges)
{
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    {
        StdoutRedirect redirect(full);
        EXPECT_FALSE(Corvane::LineWriter::failed());
        Corvane::LineWriter::writeLine("{\"success\":true}");
        EXPECT_TRUE(Corvane::LineWriter::failed());
        Corvane::LineWriter::setOutput(nullptr);
        EXPECT_FALSE(Corvane::LineWriter::failed());
    }
    ::close(full);
}

// A parent may hand over a non-blocking pipe; a line larger than the pipe still arrives whole.
TEST(LineWriterTest, ANonBlockingOutputGetsTheWholeLine)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
    // At 307200 bytes the line exceeds the default Linux pipe capacity of 65536, so the writer
    // must meet a full pipe.
    const std::string line(300 * 1024, 'x');
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(n));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    {
        StdoutRedirect redirect(fds[1]);
        Corvane::LineWriter::writeLine(line);
        EXPECT_FALSE(Corvane::LineWriter::failed());
    }
    ::close(fds[1]);
    // The reader stops only at end of file, which needs both write ends closed: the redirected
    // standard output and fds[1].
    reader.join();
    ::close(fds[0]);
    EXPECT_EQ(received, line + "\n");
}

} // namespace
