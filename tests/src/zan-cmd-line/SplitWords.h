#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace Corvane::Testing {

// The words of a line of a test file, split at blanks (a transcript's options, a reference row's first cell).
inline std::vector<std::string> splitWords(const std::string &text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

} // namespace Corvane::Testing
