/*
 * Steps a small state machine over JSON bytes: a stack of open brackets plus flags for strings,
 * escapes and a top-level scalar. scan walks a buffer and hands feed the bytes that can change the
 * state; feed gives the result for one byte. The state survives between calls, so a value may
 * arrive in pieces, and reset must come before a new value.
 */
#include "JsonCompletenessScanner.h"

namespace Corvane {

namespace {

bool isBlank(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

} // namespace

void JsonCompletenessScanner::reset()
{
    _open.clear();
    _inString = false;
    _escape = false;
    _topScalar = false;
    _started = false;
    _tooDeep = false;
}

std::size_t JsonCompletenessScanner::scan(const char *data, std::size_t size, Result &result)
{
    for (std::size_t i = 0; i < size; ++i) {
        // The byte after a backslash must go through feed, or an escaped quote would be taken for
        // the end of the string.
        if (_inString && !_escape) {
            while (i < size && data[i] != '"' && data[i] != '\\' && static_cast<unsigned char>(data[i]) >= 0x20) {
                ++i;
            }
            if (i == size) {
                break;
            }
        }
        result = feed(data[i]);
        // The byte at i has already been consumed, so scanning resumes at i + 1.
        if (result != NeedMore) {
            return i;
        }
    }
    result = NeedMore;
    return size;
}

JsonCompletenessScanner::Result JsonCompletenessScanner::feed(char byte)
{
    if (_inString) {
        if (_escape) {
            _escape = false;
            return NeedMore;
        }
        if (byte == '\\') {
            _escape = true;
            return NeedMore;
        }
        if (byte == '"') {
            _inString = false;
            return _open.empty() ? MaybeComplete : NeedMore;
        }
        // Without the cast, bytes from 0x80 up would count as control characters where char is
        // signed.
        return static_cast<unsigned char>(byte) < 0x20 ? Malformed : NeedMore;
    }

    if (_started && _open.empty() && !_topScalar) {
        // A complete value was already seen; only the parser's verdict on it matters now.
        return isBlank(byte) ? MaybeComplete : Malformed;
    }

    switch (byte) {
    case '{':
    case '[':
        if (_topScalar) {
            return Malformed;
        }
        if (_open.size() >= kMaxDepth) {
            _tooDeep = true;
            return Malformed;
        }
        _started = true;
        _open.push_back(byte);
        return NeedMore;
    case '}':
    case ']':
        // For "[1}" the innermost bracket is '[' while '}' needs '{', so the text is refused here.
        if (_open.empty() || _open.back() != (byte == '}' ? '{' : '[')) {
            return Malformed;
        }
        _open.pop_back();
        return _open.empty() ? MaybeComplete : NeedMore;
    case '"':
        if (_topScalar) {
            return Malformed;
        }
        _started = true;
        _inString = true;
        return NeedMore;
    default: break;
    }

    if (isBlank(byte)) {
        // In "12 3" the blank ends the scalar; the 3 then meets the check for a finished value and
        // is malformed.
        if (_topScalar) {
            _topScalar = false;
            return MaybeComplete;
        }
        return NeedMore;
    }
    if (_open.empty()) {
        // A number or literal at the top: it may end with any byte, so each one is a candidate.
        _started = true;
        _topScalar = true;
        return MaybeComplete;
    }
    return NeedMore;
}

} // namespace Corvane
