#include "CapabilityFlags.h"

#include <gtest/gtest.h>

namespace {

using Corvane::CapabilityFlags;
using Corvane::ComSessionState;

CapabilityFlags refreshed(std::uint32_t paramVers, bool httpOrBulk, std::uint32_t modelType = 0,
                          std::uint32_t firmware = 0, ComSessionState *outSession = nullptr)
{
    ComSessionState session;
    session.paramVers = paramVers;
    session.httpOrBulkUsb = httpOrBulk;
    session.controllerModelType = modelType;
    session.controllerFirmwareVersion = firmware;
    CapabilityFlags flags;
    Corvane::refreshCapabilityFlags(session, flags);
    if (outSession != nullptr) {
        *outSession = session;
    }
    return flags;
}

TEST(CapabilityFlags, BootLoaderRevision)
{
    ComSessionState session;
    for (bool link : {false, true}) {
        const CapabilityFlags f = refreshed(0, link, 0, 0, &session);
        EXPECT_TRUE(session.bootMode);
        EXPECT_TRUE(session.protocolSupported);
        EXPECT_FALSE(f.packetMirroring || f.packetVariableLength || f.packetSessionToken);
        EXPECT_EQ(f.variablesPerRequest, 1u);
        EXPECT_EQ(f.sensorFieldsPerRequest, link ? 4u : 2u);
    }
}

TEST(CapabilityFlags, SupportedRevisionRange)
{
    const std::pair<std::uint32_t, bool> rows[] = {{19, false}, {20, true}, {35, true}, {36, false}, {1, false}};
    for (const auto &[p, supported] : rows) {
        ComSessionState session;
        refreshed(p, true, 0, 0, &session);
        EXPECT_EQ(session.protocolSupported, supported) << p;
        EXPECT_FALSE(session.bootMode) << p;
    }
}

TEST(CapabilityFlags, HeaderFlagsByRevisionAndLink)
{
    struct Row {
        std::uint32_t p;
        bool link;
        bool mirror, variable, token, pr200;
    };
    const Row rows[] = {
        {21, false, true, false, false, false}, {22, false, true, false, false, false},
        {22, true, true, true, false, false},   {29, true, true, true, false, false},
        {30, false, true, false, true, true},   {30, true, true, true, true, true},
    };
    for (const Row &r : rows) {
        const CapabilityFlags f = refreshed(r.p, r.link);
        SCOPED_TRACE(testing::Message() << r.p << " link " << r.link);
        EXPECT_EQ(f.packetMirroring, r.mirror);
        EXPECT_EQ(f.packetVariableLength, r.variable);
        EXPECT_EQ(f.packetSessionToken, r.token);
        EXPECT_EQ(f.supportsZanPR200, r.pr200);
    }
}

TEST(CapabilityFlags, RevisionThresholds)
{
    for (std::uint32_t p = 20; p <= 35; ++p) {
        const CapabilityFlags f = refreshed(p, false);
        EXPECT_EQ(f.supportsParamRev22, p >= 22);
        EXPECT_EQ(f.supportsParamRev23, p >= 23);
        EXPECT_EQ(f.supportsParamRev25, p >= 25);
        EXPECT_EQ(f.supportsParamRev26, p >= 26);
        EXPECT_EQ(f.supportsParamRev27, p >= 27);
        EXPECT_EQ(f.supportsParamRev28, p >= 28);
        EXPECT_EQ(f.supportsZan170, p >= 29);
        EXPECT_EQ(f.supportsZanPR200, p >= 30);
        EXPECT_EQ(f.supportsParamRev31, p >= 31);
        EXPECT_EQ(f.supportsParamRev32, p >= 32);
        EXPECT_EQ(f.supportsParamRev33, p >= 33);
        EXPECT_EQ(f.supportsParamRev34, p >= 34);
        EXPECT_EQ(f.useStreamedConfiguration, p >= 33) << p;
        EXPECT_EQ(f.variablesPerRequest, p < 22 ? 1u : 5u);
        EXPECT_EQ(f.sensorFieldsPerRequest, p >= 29 ? 1u : 2u);
        EXPECT_TRUE(refreshed(p, true).useStreamedConfiguration);
        EXPECT_EQ(refreshed(p, true).variablesPerRequest, p < 22 ? 1u : 126u);
    }
}

TEST(CapabilityFlags, FirmwareWordFlags)
{
    EXPECT_FALSE(refreshed(30, true, 0, 0x2000000).supportsImprovedDiscovery);
    EXPECT_FALSE(refreshed(30, true, 0, 0x2000000).supportsUserXunStatus);
    EXPECT_TRUE(refreshed(30, true, 0, 0x2000001).supportsImprovedDiscovery);
    EXPECT_TRUE(refreshed(30, true, 0, 0x2000001).supportsUserXunStatus);

    // The viewer leaves the two firmware-derived flags as they were.
    ComSessionState session;
    session.paramVers = 30;
    session.controllerFirmwareVersion = 0x3000000;
    CapabilityFlags flags;
    Corvane::refreshCapabilityFlags(session, flags, Corvane::CapabilityScope::Viewer);
    EXPECT_FALSE(flags.supportsImprovedDiscovery);
    EXPECT_FALSE(flags.supportsUserXunStatus);
}

TEST(CapabilityFlags, ModelTypes)
{
    struct Row {
        std::uint32_t type;
        bool secureEth, fieldbus, profinet, cip, fsoe;
        std::uint32_t fieldbusParams;
    };
    const Row rows[] = {
        {0, false, false, false, false, false, 0}, {1, true, true, true, false, false, 16},
        {2, true, true, false, true, false, 0},    {3, true, true, false, false, true, 1},
        {4, true, false, false, false, false, 0},  {5, false, false, false, false, false, 0},
        {6, true, true, true, false, false, 16},   {7, true, true, false, true, false, 0},
        {8, true, true, false, false, true, 1},    {9, true, false, false, false, false, 0},
        {10, false, false, false, false, false, 0},
    };
    for (const Row &r : rows) {
        const CapabilityFlags f = refreshed(30, true, r.type);
        SCOPED_TRACE(r.type);
        EXPECT_EQ(f.hasSecureEthernet, r.secureEth);
        EXPECT_EQ(f.hasFieldbusModule, r.fieldbus);
        EXPECT_EQ(f.isProfinetModel, r.profinet);
        EXPECT_EQ(f.isCipModel, r.cip);
        EXPECT_EQ(f.isFsoeModel, r.fsoe);
        EXPECT_EQ(f.fieldbusParamCount, r.fieldbusParams);
    }
}

TEST(CapabilityFlags, FastTimingByLink)
{
    const CapabilityFlags cp2130 = refreshed(30, false);
    EXPECT_TRUE(cp2130.fastTiming);
    EXPECT_EQ(cp2130.fastPreSendDelayMs, 5u);
    EXPECT_EQ(cp2130.fastPreReadDelayMs, 10u);
    EXPECT_EQ(cp2130.fastRetryDelayMs, 100u);
    const CapabilityFlags http = refreshed(30, true);
    EXPECT_EQ(http.fastPreSendDelayMs, 0u);
    EXPECT_EQ(http.fastPreReadDelayMs, 0u);
    EXPECT_EQ(http.fastRetryDelayMs, 100u);
}

TEST(CapabilityFlags, ProcessWideRecordsStartEmpty)
{
    // Nothing in this test program connects, so the process-wide records still hold their start values.
    EXPECT_FALSE(Corvane::capabilityFlags.packetMirroring);
    EXPECT_EQ(Corvane::capabilityFlags.variablesPerRequest, 0u);
    EXPECT_TRUE(Corvane::comSessionState.sessionUser.empty());
    EXPECT_EQ(Corvane::comSessionState.paramVers, 0u);
}

} // namespace
