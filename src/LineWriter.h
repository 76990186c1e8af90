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

    // Redirects the writer (tests); null restores standard output.
    static void setOutput(std::ostream *out);
};

} // namespace Corvane
