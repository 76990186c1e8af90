// The one writer of standard output: every line goes out whole, with its newline, under one lock.
#pragma once

#include <ostream>
#include <string_view>

namespace Corvane {

class LineWriter {
public:
    // Writes `line` and a newline as one unit and flushes. Text that holds several lines (a report) is
    // written as one block, so no other thread's line lands inside it.
    static void writeLine(std::string_view line);

    // A line could not be written whole (standard output full, closed or failing). It stays set, so the
    // program can end with a failure instead of pretending its replies arrived.
    static bool failed();

    // Redirects the writer (tests); null restores standard output. Either clears the failure.
    static void setOutput(std::ostream *out);
};

} // namespace Corvane
