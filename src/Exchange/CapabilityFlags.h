// Process-wide flags and sizes derived from the session record whenever a connection learns the revision.
#pragma once

#include "ComSessionState.h"
#include "ZANParameterRevisions.h"

#include <cstdint>

namespace Corvane {

struct CapabilityFlags {
    // Whether the controller these flags describe has what came with `revision`, a name of
    // ZANParameterRevisions.h: the way every layer above the protocol gates on a revision.
    bool has(std::uint32_t revision) const;

    bool packetMirroring = false;
    bool packetVariableLength = false;
    bool packetSessionToken = false;
    // The revision steps, read through has().
    bool supportsParamRev22 = false;
    bool supportsParamRev23 = false;
    bool supportsParamRev25 = false;
    bool supportsParamRev26 = false;
    bool supportsParamRev27 = false;
    bool supportsParamRev28 = false;
    bool supportsZan170 = false;   // revision 29
    bool supportsZanPR200 = false; // revision 30
    bool supportsParamRev31 = false;
    bool supportsParamRev32 = false;
    bool supportsParamRev33 = false;
    bool supportsParamRev34 = false;
    bool supportsImprovedDiscovery = false;
    bool supportsUserXunStatus = false;
    bool hasSecureEthernet = false;
    bool hasFieldbusModule = false;
    bool isProfinetModel = false;
    bool isCipModel = false;
    bool isFsoeModel = false;
    std::uint32_t fieldbusParamCount = 0;
    std::uint32_t variablesPerRequest = 0;
    std::uint32_t sensorFieldsPerRequest = 0;
    bool fastTiming = false;
    std::uint32_t fastPreSendDelayMs = 0;
    std::uint32_t fastPreReadDelayMs = 0;
    std::uint32_t fastRetryDelayMs = 0;
    bool useStreamedConfiguration = false;
    std::uint8_t commitFlag = 0;
};

// Zero until the first refresh, so requests carry no header flags before a connection.
inline CapabilityFlags capabilityFlags;

// Which flags a refresh computes: the viewer does not read the two derived from the firmware-version word.
enum class CapabilityScope { ConsoleProgram, Viewer };

constexpr std::uint32_t kMinSupportedParamVers = 20;
constexpr std::uint32_t kMaxSupportedParamVers = 35;

// Whether the connected controller has what came with `revision` (a name of ZANParameterRevisions.h).
inline bool controllerHas(std::uint32_t revision)
{
    return capabilityFlags.has(revision);
}

// The one rule that derives the flags from the session record. Also writes the record's `bootMode` and
// `protocolSupported`. The real and the mock manager both refresh through it.
void refreshCapabilityFlags(ComSessionState &session, CapabilityFlags &flags,
                            CapabilityScope scope = CapabilityScope::ConsoleProgram);

} // namespace Corvane
