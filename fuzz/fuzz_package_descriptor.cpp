// Parses arbitrary text as a package descriptor, as the reader hands it over: at most 1,023 bytes and a zero.
#include "FwUpdatePackageJson.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::size_t length =
        size > Corvane::FwUpdatePackageJson::kMaxTextSize ? Corvane::FwUpdatePackageJson::kMaxTextSize : size;
    const std::string text(reinterpret_cast<const char *>(data), length);
    Corvane::FwUpdatePackageJson descriptor;
    try {
        if (descriptor.fromJson(text.c_str())) {
            // What was accepted is read back the same when written as a descriptor of its own.
            const nlohmann::json again = {{"dst", descriptor.dst}, {"f", descriptor.f},   {"v", descriptor.v},
                                          {"vc", descriptor.vc},   {"df", descriptor.df}, {"dm", descriptor.dm},
                                          {"ff", descriptor.ff}};
            Corvane::FwUpdatePackageJson second;
            if (!second.fromJson(again.dump().c_str()) || second.dst != descriptor.dst || second.f != descriptor.f ||
                second.v != descriptor.v || second.vc != descriptor.vc || second.df != descriptor.df ||
                second.dm != descriptor.dm || second.ff != descriptor.ff) {
                std::abort();
            }
        }
    } catch (const nlohmann::json::exception &) {
        // Not JSON, or a value of the wrong type: the update stops with the library's error.
    }
    return 0;
}
