// One component read from a firmware package: its manifest, parsed, and its binary, with the sensors it goes to.
#pragma once

#include "ZANTypes.h"
#include "ZANUpdate.h"

#include <string>
#include <vector>

namespace Corvane {

struct UpdateComponent {
    static constexpr u32 kManifestCapacity = 131'072;
    static constexpr u32 kBinaryCapacity = 1'048'576;

    UpdateComponent();

    ZANManifestCtx manifestCtx{};
    // Bit n-1 stands for the sensor with node id n.
    u32 nodeMask = 0;
    // Entry name of the binary, from the descriptor.
    std::string f;
    u32 manifestSize = 0;
    u32 binarySize = 0;
    std::vector<u8> manifest;
    std::vector<u8> binary;

    // The first four bytes of the manifest's tag-16 value, little-endian: what closes a sensor upload session.
    u32 imageCrc() const;
    // The version text up to its first zero byte, never past its 32 bytes.
    std::string versionText() const;
};

// The name of a component in progress reports: "eth", "ctrl", "sensor" or "none".
const char *componentName(u8 dst);

} // namespace Corvane
