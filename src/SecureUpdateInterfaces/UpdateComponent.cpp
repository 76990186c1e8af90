/*
 * Prepares the buffers and parse context of one package component, reads the checksum and version
 * text out of its manifest context, and names destinations for progress reports.
 */
#include "UpdateComponent.h"

#include <algorithm>
#include <cstring>

namespace Corvane {

// Both buffers take their full capacity at once, so size() of either vector gives the capacity,
// while manifestSize and binarySize start at 0.
UpdateComponent::UpdateComponent() : manifest(kManifestCapacity, 0), binary(kBinaryCapacity, 0)
{
    ZANUpdate_initManifestCtx(&manifestCtx);
}

u32 UpdateComponent::imageCrc() const
{
    const auto &text = manifestCtx.text16;
    // Bytes 78 56 34 12 give 0x12345678. Each byte is widened before its shift, so a high top byte
    // cannot run into the sign bit of an int.
    return static_cast<u32>(text[0]) | static_cast<u32>(text[1]) << 8 | static_cast<u32>(text[2]) << 16 |
           static_cast<u32>(text[3]) << 24;
}

std::string UpdateComponent::versionText() const
{
    const auto *begin = reinterpret_cast<const char *>(manifestCtx.versionText);
    const auto *end = static_cast<const char *>(std::memchr(begin, 0, sizeof manifestCtx.versionText));
    return std::string(begin, end != nullptr ? end : begin + sizeof manifestCtx.versionText);
}

const char *componentName(u8 dst)
{
    switch (dst) {
    case ZAN_MANIFEST_DST_COMMUNICATION_MODULE: return "eth";
    case ZAN_MANIFEST_DST_CONTROLLER: return "ctrl";
    case ZAN_MANIFEST_DST_SENSORS:
    case ZAN_MANIFEST_DST_FLAVOURED_SENSORS: return "sensor";
    default: return "none";
    }
}

} // namespace Corvane
