// Any of the configuration bag's conversions, chosen by byte 1: 0 request text to bag, 1 record to bag, 2 bag
// to record, 3 merge (modulo 4). Byte 0 picks the parameter revision; the rest is the conversion's input (see
// ConfigurationFuzz.h). The fuzz_config_<conversion> targets run one conversion each.
#include "ConfigurationFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2 || size > ConfigurationFuzz::kMaxInput) {
        return 0;
    }
    const std::string_view rest = ConfigurationFuzz::selectRevision(data, size);
    const std::string_view input = rest.substr(1);
    switch (static_cast<std::uint8_t>(rest[0]) % 4) {
    case 0: ConfigurationFuzz::requestToBag(input); break;
    case 1: ConfigurationFuzz::recordToBag(input); break;
    case 2: ConfigurationFuzz::bagToRecord(input); break;
    default: ConfigurationFuzz::merge(input); break;
    }
    return 0;
}
