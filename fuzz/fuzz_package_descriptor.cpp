// Parses arbitrary text as a package descriptor, as the reader hands it over: at most 1,023 bytes and a zero.
#include "FwUpdatePackageJson.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::size_t length = size > Corvane::FwUpdatePackageJson::kMaxTextSize ? Corvane::FwUpdatePackageJson::kMaxTextSize : size;
    const std::string text(reinterpret_cast<const char *>(data), length);
    Corvane::FwUpdatePackageJson descriptor;
    try {
        if (descriptor.fromJson(text.c_str()) && descriptor.getFile() != descriptor.f) {
            std::abort();
        }
    } catch (const nlohmann::json::exception &) {
        // Not JSON, or a value of the wrong type: the update stops with the library's error.
    }
    return 0;
}
