// Number punctuation with a comma for the decimal point and grouped thousands, as many users' locales have it.
#pragma once

#include <locale>
#include <string>

namespace Corvane::Testing {

class CommaNumpunct : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

} // namespace Corvane::Testing
