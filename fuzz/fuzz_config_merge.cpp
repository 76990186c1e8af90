// The mock device's merge of a received configuration into the stored one.
// Input: byte 0 picks the parameter revision; see ConfigurationFuzz.h for the rest.
#include "ConfigurationFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1 || size > ConfigurationFuzz::kMaxInput) {
        return 0;
    }
    ConfigurationFuzz::merge(ConfigurationFuzz::selectRevision(data, size));
    return 0;
}
