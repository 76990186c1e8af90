// Reads arbitrary bytes as a firmware package, selecting every component it holds: the reader must refuse or
// read within its buffers, never write a file, never loop.
#include "FirmwarePackage.h"

#include <Poco/Exception.h>

#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    try {
        const auto selected = Corvane::FirmwarePackage::scan(
            in, [](Corvane::UpdateComponent &) { return Corvane::FirmwarePackage::Selection::Selected; });
        for (const auto &c : selected) {
            if (c->binarySize == 0 || c->binarySize > Corvane::UpdateComponent::kBinaryCapacity ||
                c->manifestSize == 0 || c->manifestSize > Corvane::UpdateComponent::kManifestCapacity ||
                c->versionText().size() > 32) {
                std::abort();
            }
        }
    } catch (const std::exception &) {
        // Refused: a damaged, hostile or incomplete package (POCO and JSON errors derive from std::exception).
    }
    return 0;
}
