// The configuration read, written back and committed on the simulated controller, requests mapped as the request
// loop maps them.
#include "MappedRequestFixture.h"

#include "ConfigurationOperations.h"
#include "ZANCommandCodes.h"

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using nlohmann::json;

class ConfigurationOperationsTest : public MappedRequestFixture {};

TEST_F(ConfigurationOperationsTest, ConfigurationReadWrittenBackAndCommitted)
{
    // One dynamic configuration, past the first start.
    controller.configure([](SimulatedController::State &s) {
        s.parameters[17] = 1;
        s.parameters[158] = 100;
        s.parameters[212] = 8;
    });
    Outcome read = request(R"({"cmd":"controller_cfg_get","password":"Admin-1234"})");
    ASSERT_EQ(read.reply["success"], true) << read.reply.dump();
    json params = read.reply["params"];
    params["cfg_pc_name"] = "BENCH-PC";
    const u32 commits = controller.state().config.commits;
    Outcome written = request(json{{"cmd", "controller_cfg_set"}, {"password", "Admin-1234"}, {"params", params}}.dump());
    ASSERT_EQ(written.reply["success"], true) << written.reply.dump();
    EXPECT_EQ(controller.state().config.commits, commits + 1);
    EXPECT_EQ(written.reply["params"]["cfg_pc_name"], "BENCH-PC");
    EXPECT_EQ(written.reply["params"]["num_sensors"], read.reply["params"]["num_sensors"]);

    // A refused configuration block: the controller keeps its configuration and the write's error word.
    controller.configure([](SimulatedController::State &s) { s.config.refuseWriteBlock = 0; });
    Outcome refused = request(json{{"cmd", "controller_cfg_set"}, {"password", "Admin-1234"}, {"params", params}}.dump());
    EXPECT_EQ(refused.reply["success"], false);
    EXPECT_EQ(refused.reply["error_code"], "set-configuration-error");
    EXPECT_EQ(controller.state().config.commits, commits + 1);

    // A commit the controller refuses in every attempt: nothing new becomes active.
    controller.configure([](SimulatedController::State &s) { s.config.refuseWriteBlock = -1; });
    for (int i = 0; i < 9; ++i) {
        controller.deviate(ZAN_CMD_COMMIT, SimDeviation::nack(4));
    }
    const auto hashBefore = controller.state().config.hash;
    Outcome uncommitted = request(json{{"cmd", "controller_cfg_set"}, {"password", "Admin-1234"}, {"params", params}}.dump());
    EXPECT_EQ(uncommitted.reply["error_code"], "commit-error");
    EXPECT_EQ(controller.state().config.commits, commits + 1);
    EXPECT_EQ(controller.state().config.hash, hashBefore);
}

} // namespace
