// One kept record of the controller's configuration history: when a PC wrote a configuration (or 0 for a system
// event), the configuration hash and the PC's name or the event's kind.
#pragma once

#include "ZANTypes.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

namespace Corvane {

struct ConfigurationLogEntry {
    static constexpr std::size_t kHashSize = 16;

    u64 timestamp = 0;
    std::array<u8, kHashSize> hash{};
    std::string pcName;

    // Only a whole hash is taken.
    bool setHash(const u8 *bytes, std::size_t length)
    {
        if (bytes == nullptr || length != kHashSize) {
            return false;
        }
        std::memcpy(hash.data(), bytes, kHashSize);
        return true;
    }
};

} // namespace Corvane
