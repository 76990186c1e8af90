/*
 * Derives the session's boot and support state and the capability flags from the parameter
 * revision, the model type, the firmware version and the kind of link. It keeps nothing of its
 * own, so it has to run again when one of these inputs changes. ComHelper takes its fast delays
 * from the result.
 */
#include "CapabilityFlags.h"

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

void refreshCapabilityFlags(ComSessionState &session, CapabilityFlags &flags, CapabilityScope scope)
{
    const std::uint32_t p = session.paramVers;
    const bool link = session.httpOrBulkUsb;
    const std::uint32_t type = session.controllerModelType;
    const std::uint32_t firmware = session.controllerFirmwareVersion;

    session.bootMode = (p == kBootLoaderRevision);
    session.protocolSupported =
        (p == kBootLoaderRevision) || (p >= kMinSupportedParamVers && p <= kMaxSupportedParamVers);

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
    // In another scope these two flags keep the value they had. The comparison is strict: firmware
    // 0x2000000 itself does not qualify.
    if (scope == CapabilityScope::ConsoleProgram) {
        flags.supportsImprovedDiscovery = firmware > 0x2000000u;
        flags.supportsUserXunStatus = firmware > 0x2000000u;
    }
    flags.hasSecureEthernet = modelIn(type, {1, 2, 3, 4, 6, 7, 8, 9});
    flags.hasFieldbusModule = modelIn(type, {1, 2, 3, 6, 7, 8});
    flags.isProfinetModel = modelIn(type, {1, 6});
    flags.isCipModel = modelIn(type, {2, 7});
    flags.isFsoeModel = modelIn(type, {3, 8});
    flags.fieldbusParamCount = flags.isProfinetModel ? 16u : (flags.isFsoeModel ? 1u : 0u);
    // A revision below kVariableBlocksRevision gets 1 whatever the link; from there on it is 126
    // on HTTP or bulk USB and 5 otherwise.
    flags.variablesPerRequest = p < kVariableBlocksRevision ? 1u : (link ? 126u : 5u);
    flags.sensorFieldsPerRequest = link ? 4u : (p >= kFieldCorridorsRevision ? 1u : 2u);
    // Makes ComHelper use the delays below in place of the ones its callers pass.
    flags.fastTiming = true;
    flags.fastPreSendDelayMs = link ? 0u : 5u;
    flags.fastPreReadDelayMs = link ? 0u : 10u;
    flags.fastRetryDelayMs = 100;
    flags.useStreamedConfiguration = p >= kStreamOnlyConfigurationRevision ? true : link;
    flags.commitFlag = 0;
}

} // namespace Corvane
