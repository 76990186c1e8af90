// Reading a stream whose size comes from outside (a file, an archive entry) without trusting it.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace Corvane {

// Reads at most `limit` bytes of `in`; `more` tells whether anything is left after them. A read error shows
// in `in.bad()` afterwards.
std::string readBounded(std::istream &in, std::size_t limit, bool &more);

} // namespace Corvane
