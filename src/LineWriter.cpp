/*
 * Assembles a line and its newline in a local buffer, then writes and flushes it under the mutex
 * that also guards the output pointer.
 */
#include "LineWriter.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace Corvane {

namespace {

std::mutex g_mutex;
std::ostream *g_output = nullptr;

} // namespace

void LineWriter::writeLine(std::string_view line)
{
    std::string buffer;
    buffer.reserve(line.size() + 1);
    buffer.append(line);
    buffer.push_back('\n');

    std::lock_guard<std::mutex> lock(g_mutex);
    // Null selects stdout; a redirected stream is not owned and must stay alive while set.
    if (g_output != nullptr) {
        g_output->write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        g_output->flush();
        return;
    }
    std::fwrite(buffer.data(), 1, buffer.size(), stdout);
    std::fflush(stdout);
}

void LineWriter::setOutput(std::ostream *out)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_output = out;
}

} // namespace Corvane
