// Follows a JSON text byte by byte (strings, escapes, nesting) to tell when the value can be complete, so the
// parser runs once per request instead of once per byte. Syntax beyond structure is left to the parser.
#pragma once

#include <cstddef>
#include <string>

namespace Corvane {

class JsonCompletenessScanner {
public:
    enum Result {
        NeedMore,      // the value cannot be complete yet
        MaybeComplete, // a parse may now succeed
        Malformed,     // the byte can never belong to a valid value at this place
    };

    // Deeper nesting than this is refused: no request needs it and it would strain the parser's stack.
    static constexpr std::size_t kMaxDepth = 512;

    Result feed(char byte);
    // Feeds bytes until one gives another result than NeedMore; returns its index (and the result), or `size`
    // with NeedMore. Plain string content is skipped in a tight loop.
    std::size_t scan(const char *data, std::size_t size, Result &result);
    void reset();
    // A top-level scalar (number, literal) has started and has not been ended by a delimiter.
    bool inTopLevelScalar() const { return _topScalar; }
    // A value has begun (anything but blanks was fed).
    bool started() const { return _started; }
    // The last Malformed came from nesting deeper than kMaxDepth.
    bool tooDeep() const { return _tooDeep; }

private:
    std::string _open; // the brackets still open, innermost last
    bool _inString = false;
    bool _escape = false;
    bool _topScalar = false;
    bool _started = false;
    bool _tooDeep = false;
};

} // namespace Corvane
