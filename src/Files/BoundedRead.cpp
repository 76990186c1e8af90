/*
 * Collects a stream into a string in 8192-byte chunks until input ends or the limit is passed.
 */
#include "BoundedRead.h"

#include <array>

namespace Corvane {

std::string readBounded(std::istream &in, std::size_t limit, bool &more)
{
    std::string out;
    std::array<char, 8192> chunk{};
    more = false;
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) {
            break;
        }
        // Exactly `limit` bytes do not trip this; the next read then decides whether `more` stays
        // false.
        if (out.size() + got > limit) {
            out.append(chunk.data(), limit - out.size());
            more = true;
            break;
        }
        out.append(chunk.data(), got);
    }
    return out;
}

} // namespace Corvane
