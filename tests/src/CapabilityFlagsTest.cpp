/*
 * Checks how refreshCapabilityFlags turns a session's revision, link kind, model type and firmware
 * word into capability flags. A helper fills a fresh session, refreshes a fresh set of flags and
 * returns them; it hands the session back as well where a test reads what the refresh wrote there,
 * such as bootMode. Tables of rows then compare the flags on both sides of the revisions where
 * behaviour changes. The last test reads the process-wide records instead, so it holds only while
 * no other test of the program leaves those changed.
 */
#include "CapabilityFlags.h"

#include "ZANFirmwareVersions.h"
#include "ZANParameterRevisions.h"

#include <gtest/gtest.h>

namespace {

using Corvane::CapabilityFlags;
using Corvane::ComSessionState;

// Session and flags are new on each call, so no row can pass on values left by the row before. The
// model type and firmware default to 0 for tests that vary only the revision and the link.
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
    // Copied after the refresh, because bootMode and protocolSupported are results that the
    // refresh writes into the session, not into the flags.
    if (outSession != nullptr) {
        *outSession = session;
    }
    return flags;
}

// Revision 0 counts as the boot loader and still as a supported protocol, although it lies below
// the supported range. The header features are off over both links; the link changes only the
// number of sensor fields per request, 4 against 2.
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

// The supported range is 20 to 35 with both ends included: 19 and 36 fall just outside. Revision 1
// shows that a low number alone does not mean boot mode; that is kept for 0.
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
    // Of the four results only the variable length depends on the link: revision 22 has it with
    // the link flag set and lacks it otherwise, and so does 30. The session token appears between
    // 29 and 30.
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
        // The query by revision has to agree with the packetSessionToken field checked above it;
        // both change at the same revision.
        EXPECT_EQ(f.has(kSessionTokenRevision), r.pr200);
    }
}

// What a controller of a revision can do: each feature from the revision its name gives on, over either link, and
// nothing in its boot loader. The features sample every step the flags keep.
TEST(CapabilityFlags, AControllerHasAFeatureFromItsRevisionOn)
{
    const std::pair<const char *, std::uint32_t> features[] = {
        {"packet mirroring", kPacketMirroringRevision},
        {"the revisions command", kControllerRevisionsCommandRevision},
        {"the configuration hash", kConfigurationHashRevision},
        {"the temperature in the status", kTemperatureStatusRevision},
        {"the sensors' hardware id", kSensorHardwareIdRevision},
        {"bit 2 of the sensors' capabilities", kExtcapBit2Revision},
        {"the challenge password scheme", kChallengePasswordRevision},
        {"the configuration stream", kConfigurationStreamRevision},
        {"the session token", kSessionTokenRevision},
        {"the session state by token", kSessionStateByTokenRevision},
        {"the environmental robustness", kEnvironmentalRobustnessRevision},
        {"packed targets", kPackedTargetsRevision},
        {"the record's own field type", kRecordFieldTypeRevision},
    };
    for (const auto &[feature, revision] : features) {
        SCOPED_TRACE(feature);
        for (const bool link : {false, true}) {
            // One revision below the feature must still answer no. The subtraction is unsigned, so
            // a feature listed with revision 0 would wrap to the largest value here.
            EXPECT_FALSE(refreshed(revision - 1, link).has(revision));
            EXPECT_TRUE(refreshed(revision, link).has(revision));
            // The newest supported revision has the whole list, so a feature whose revision lies
            // above kMaxSupportedParamVers would fail here.
            EXPECT_TRUE(refreshed(Corvane::kMaxSupportedParamVers, link).has(revision));
            EXPECT_FALSE(refreshed(kBootLoaderRevision, link).has(revision));
        }
    }
}

// How a controller's configuration travels: streamed from the stream-only revision on and over HTTP or bulk USB,
// otherwise as grouped requests whose sizes depend on the revision and the link.
TEST(CapabilityFlags, ConfigurationTransferByRevisionAndLink)
{
    struct Row {
        std::uint32_t p;
        bool link;
        bool streamed;
        std::uint32_t variablesPerRequest, sensorFieldsPerRequest;
    };
    // Without the link flag, variables go from 1 to 5 at revision 22, sensor fields from 2 to 1 at
    // 29, and streaming starts at 33. With it, revision 21 streams already, and variables go from
    // 1 to 126 at 22.
    const Row rows[] = {
        {21, false, false, 1, 2}, {21, true, true, 1, 4},   {22, false, false, 5, 2}, {22, true, true, 126, 4},
        {28, false, false, 5, 2}, {29, false, false, 5, 1}, {32, false, false, 5, 1}, {33, false, true, 5, 1},
        {35, false, true, 5, 1},  {35, true, true, 126, 4},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.p << " link " << r.link);
        const CapabilityFlags f = refreshed(r.p, r.link);
        // The two sizes are checked for streamed rows too, so the refresh has to fill them
        // whichever way the configuration travels.
        EXPECT_EQ(f.useStreamedConfiguration, r.streamed);
        EXPECT_EQ(f.variablesPerRequest, r.variablesPerRequest);
        EXPECT_EQ(f.sensorFieldsPerRequest, r.sensorFieldsPerRequest);
    }
}

// Both flags follow the firmware word, not the parameter revision: at the same revision 30 they
// are off for kFirmware200 and on for kFirmware201.
TEST(CapabilityFlags, FirmwareWordFlags)
{
    EXPECT_FALSE(refreshed(30, true, 0, kFirmware200).supportsImprovedDiscovery);
    EXPECT_FALSE(refreshed(30, true, 0, kFirmware200).supportsUserXunStatus);
    EXPECT_TRUE(refreshed(30, true, 0, kFirmware201).supportsImprovedDiscovery);
    EXPECT_TRUE(refreshed(30, true, 0, kFirmware201).supportsUserXunStatus);

    // The viewer leaves the two firmware-derived flags as they were.
    ComSessionState session;
    session.paramVers = 30;
    session.controllerFirmwareVersion = 0x3000000;
    CapabilityFlags flags;
    // The scope is an extra argument that refreshed() leaves at its default, so this case builds
    // its own session and flags.
    Corvane::refreshCapabilityFlags(session, flags, Corvane::CapabilityScope::Viewer);
    EXPECT_FALSE(flags.supportsImprovedDiscovery);
    EXPECT_FALSE(flags.supportsUserXunStatus);
}

// Types 1 to 5 and 6 to 10 repeat one pattern, so type 7 must match type 2. The fieldbus flag is
// set exactly where one of the three protocol flags is, and the parameter count goes with the
// protocol: 16 for Profinet, 1 for FSoE, 0 for CIP.
TEST(CapabilityFlags, ModelTypes)
{
    struct Row {
        std::uint32_t type;
        bool secureEth, fieldbus, profinet, cip, fsoe;
        std::uint32_t fieldbusParams;
    };
    const Row rows[] = {
        {0, false, false, false, false, false, 0},  {1, true, true, true, false, false, 16},
        {2, true, true, false, true, false, 0},     {3, true, true, false, false, true, 1},
        {4, true, false, false, false, false, 0},   {5, false, false, false, false, false, 0},
        {6, true, true, true, false, false, 16},    {7, true, true, false, true, false, 0},
        {8, true, true, false, false, true, 1},     {9, true, false, false, false, false, 0},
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

// The pauses before sending and reading drop to 0 over HTTP or bulk USB, while the retry pause
// stays at 100 ms over both kinds of link.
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
    // The refreshes tested above give at least 1 here, so 0 tells an untouched record from a
    // refreshed one.
    EXPECT_EQ(Corvane::capabilityFlags.variablesPerRequest, 0u);
    EXPECT_TRUE(Corvane::comSessionState.sessionUser.empty());
    EXPECT_EQ(Corvane::comSessionState.paramVers, 0u);
}

} // namespace
