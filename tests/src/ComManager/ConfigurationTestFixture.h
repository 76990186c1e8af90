// What the configuration tests of the device manager share: records with every field a revision carries, in
// the form the controller gives them back, and the fixtures whose tests span the read, write and commit files.
// The suites of those fixtures are instantiated once, in ConfigurationTestFixture.cpp.
#pragma once

#include "ComManagerFixture.h"

#include "RawSystemConfiguration.h"
#include "ZANCommandCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace Corvane::Testing {

constexpr u32 kSensors = 6;
constexpr u32 kFieldsets = 32;

// The field type every sensor's items carry at a revision (sensor family 2, JUP).
u8 fieldTypeFor(u32 revision, u32 sensor);

// One field in the form the controller gives back for its type, so a round trip must reproduce it exactly.
RawFieldRecord makeField(u8 type, u32 j, u32 s, u32 i, u16 previousEnd);

// 32 configurations of 6 sensors with every field the revision's types carry, and the sensor block.
std::unique_ptr<RawSystemConfiguration> makeMaximalRecord(u32 revision, u32 salt = 0);

// A maximal record in the form the field tables of `revision` carry it back: chained ranges; below revision 29
// symmetric angles and no corridors, below 26 neither static-object detection nor RCS gain.
std::unique_ptr<RawSystemConfiguration> makeGroupedRecord(u32 revision, u32 family = 2, u32 salt = 0);

struct Case {
    Link link;
    u32 revision;
};

std::string caseName(const ::testing::TestParamInfo<Case> &info);

class ConfigurationTest : public ComManagerLinkTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(connectAndLogin());
        // An earlier configuration on the controller that the faults must leave untouched.
        auto earlier = makeMaximalRecord(33, 7);
        ASSERT_TRUE(manager.setSystemConfiguration(*earlier, &earlierHash, "earlier"));
        before = controller.state();
        forget();
    }

    // The controller still holds the earlier configuration, hash and checks.
    void expectUnchanged()
    {
        const SimulatedController::State now = controller.state();
        EXPECT_EQ(now.config.commits, before.config.commits);
        EXPECT_EQ(now.config.hash, before.config.hash);
        EXPECT_EQ(now.config.fieldsetCrcs, before.config.fieldsetCrcs);
        EXPECT_EQ(now.config.globalCrc, before.config.globalCrc);
        EXPECT_EQ(now.parameters, before.parameters);
        auto read = std::make_unique<RawSystemConfiguration>();
        ASSERT_TRUE(manager.getSystemConfiguration(*read, 0));
        EXPECT_EQ(read->configHash, earlierHash);
        EXPECT_EQ(read->params[30], 0x100u + 30 + 7);
    }

    bool anyCommit() const
    {
        const auto ids = controller.requestIds();
        return std::find(ids.begin(), ids.end(), ZAN_CMD_COMMIT) != ids.end();
    }

    std::string earlierHash;
    SimulatedController::State before;
};

// Over the HTTP link only: replies shorter than what they carry, which the bridge's fixed packets never are.
class ConfigurationTestOverHttp : public ConfigurationTest {};
// Over the CP2130 link only: a stop raised from the bridge's responder, in the middle of an exchange.
class ConfigurationTestOverCp2130 : public ConfigurationTest {};

class GroupedConfiguration : public ::testing::TestWithParam<Case>, public ComManagerFixture {
protected:
    void SetUp() override
    {
        setRevision(GetParam().revision);
        // Six sensors, so every node of a maximal configuration answers.
        controller.configure([](SimulatedController::State &s) {
            for (u32 i = 2; i < kSensors; ++i) {
                s.sensors[i] = s.sensors[0];
                s.sensors[i].serialNumber = s.sensors[0].serialNumber + i;
                s.sensors[i].firmwareVersion = 0x1020000 + i;
            }
        });
        ASSERT_TRUE(connectAndLogin(GetParam().link));
        ASSERT_FALSE(capabilityFlags.supportsZan170 && capabilityFlags.useStreamedConfiguration);
        forget();
    }

    bool anyRequest(u8 msgId) const { return !controller.requests(msgId).empty(); }
};

// Over the CP2130 link only: one variable per request, where a lost first reply costs the most.
class GroupedConfigurationOverCp2130 : public GroupedConfiguration {};

} // namespace Corvane::Testing
