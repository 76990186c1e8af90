/*
 * Turns what a connection has learned about a controller (parameter revision, link kind, model and
 * firmware) into the flags and request sizes the other layers work with. refreshCapabilityFlags()
 * computes them in one pass, and has() later answers from the stored flags without looking at the
 * session again. A refresh is therefore needed after each change of the session record; before the
 * first one, has() answers false.
 */
#include "CapabilityFlags.h"

#include "ZANFirmwareVersions.h"

namespace Corvane {

namespace {

bool modelIn(std::uint32_t type, std::initializer_list<std::uint32_t> types)
{
    for (std::uint32_t t : types) {
        if (t == type) {
            return true;
        }
    }
    return false;
}

} // namespace

// A new revision step needs a flag, a case here and an assignment in refreshCapabilityFlags();
// without the case the answer is false even on newer controllers.
bool CapabilityFlags::has(std::uint32_t revision) const
{
    // A step between two kept steps is reached only with the later one; no name stands at 24 or 35.
    switch (revision) {
    case kPacketMirroringRevision: return packetMirroring;
    case 22: return supportsParamRev22;
    case 23: return supportsParamRev23;
    case 25: return supportsParamRev25;
    case 26: return supportsParamRev26;
    case 27: return supportsParamRev27;
    case 28: return supportsParamRev28;
    case 29: return supportsZan170;
    case 30: return supportsZanPR200;
    case 31: return supportsParamRev31;
    case 32: return supportsParamRev32;
    case 33: return supportsParamRev33;
    case 34: return supportsParamRev34;
    default: return false;
    }
}

void refreshCapabilityFlags(ComSessionState &session, CapabilityFlags &flags, CapabilityScope scope)
{
    const std::uint32_t p = session.paramVers;
    const bool link = session.httpOrBulkUsb;
    const std::uint32_t type = session.controllerModelType;
    const std::uint32_t firmware = session.controllerFirmwareVersion;

    session.bootMode = (p == kBootLoaderRevision);
    session.protocolSupported =
        (p == kBootLoaderRevision) || (p >= kMinSupportedParamVers && p <= kMaxSupportedParamVers);

    // The steps are cumulative: revision 28 sets each flag up to 28 and leaves those from 29 on
    // false.
    flags.packetMirroring = p >= kPacketMirroringRevision;
    flags.packetVariableLength = p >= kVariableBlocksRevision && link;
    flags.packetSessionToken = p >= kSessionTokenRevision;
    flags.supportsParamRev22 = p >= 22;
    flags.supportsParamRev23 = p >= 23;
    flags.supportsParamRev25 = p >= 25;
    flags.supportsParamRev26 = p >= 26;
    flags.supportsParamRev27 = p >= 27;
    flags.supportsParamRev28 = p >= 28;
    flags.supportsZan170 = p >= 29;
    flags.supportsZanPR200 = p >= 30;
    flags.supportsParamRev31 = p >= 31;
    flags.supportsParamRev32 = p >= 32;
    flags.supportsParamRev33 = p >= 33;
    flags.supportsParamRev34 = p >= 34;
    // With the Viewer scope these two flags keep their previous values; they are not reset.
    if (scope == CapabilityScope::ConsoleProgram) {
        flags.supportsImprovedDiscovery = firmwareNewerThan200(firmware);
        flags.supportsUserXunStatus = firmwareNewerThan200(firmware);
    }
    flags.hasSecureEthernet = modelIn(type, {1, 2, 3, 4, 6, 7, 8, 9});
    flags.hasFieldbusModule = modelIn(type, {1, 2, 3, 6, 7, 8});
    flags.isProfinetModel = modelIn(type, {1, 6});
    flags.isCipModel = modelIn(type, {2, 7});
    flags.isFsoeModel = modelIn(type, {3, 8});
    // Uses the model flags set just above, so it must stay after them.
    flags.fieldbusParamCount = flags.isProfinetModel ? 16u : (flags.isFsoeModel ? 1u : 0u);
    flags.variablesPerRequest = p < kVariableBlocksRevision ? 1u : (link ? 126u : 5u);
    flags.sensorFieldsPerRequest = link ? 4u : (p >= kFieldCorridorsRevision ? 1u : 2u);
    // With fast timing on, ComHelper uses the delays set here instead of those its callers pass.
    flags.fastTiming = true;
    flags.fastPreSendDelayMs = link ? 0u : 5u;
    flags.fastPreReadDelayMs = link ? 0u : 10u;
    flags.fastRetryDelayMs = 100;
    flags.useStreamedConfiguration = p >= kStreamOnlyConfigurationRevision ? true : link;
    flags.commitFlag = 0;
}

} // namespace Corvane
