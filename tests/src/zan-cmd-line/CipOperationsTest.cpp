// CIP fieldbus module operations (codes 62 to 65) on the simulated controller, requests mapped as the request loop
// maps them.
#include "MappedRequestFixture.h"

#include "CipOperations.h"

#include <cstddef>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using nlohmann::json;

class CipOperationsTest : public MappedRequestFixture {};

TEST_F(CipOperationsTest, CipResetWritesTheFactoryPageAndReadsItBack)
{
    const u32 commits = controller.state().config.commits;
    Outcome out = request(R"({"cmd":"cip_fieldbus_params_reset"})");
    EXPECT_EQ(out.reply["success"], true);
    EXPECT_EQ(out.reply["params"]["configuration_method"], 2);
    EXPECT_EQ(out.reply["params"]["dns_enable"], 0);
    EXPECT_EQ(out.reply["params"]["endianness"], 0);
    EXPECT_EQ(out.reply["params"]["ip_address"], "0.0.0.0");
    const SimulatedController::State state = controller.state();
    const std::vector<u8> &page = state.config.feePages.at(9);
    ASSERT_GE(page.size(), 181u);
    EXPECT_EQ(page[0], 1);
    EXPECT_EQ(page[1], 2);
    EXPECT_EQ(page[139], 1);
    EXPECT_EQ(page[170], 0);
    for (std::size_t i = 171; i < 181; ++i) {
        EXPECT_EQ(page[i], 0xFF) << i;
    }
    EXPECT_EQ(state.config.cipActions, std::vector<u8>{2});
    EXPECT_EQ(state.config.commits, commits + 1);

    out = request(R"({"cmd":"cip_fieldbus_params_set","params":{"configuration_method":0,"dns_enable":1,)"
                  R"("endianness":1,"ip_address":"192.168.5.7","netmask":"255.255.255.0","gateway":"192.168.5.1",)"
                  R"("server1":"0.0.0.0","server2":"0.0.0.0","domain_name":"plant.local","host_name":"gate-4",)"
                  R"("scid_id":"0000_0000","scid_date":"01-01-1972","scid_time":"00:00:00.000","snn":"FFFF_FFFF_FFFF"}})");
    ASSERT_EQ(out.reply["success"], true) << out.reply.dump();
    EXPECT_EQ(out.reply["params"]["ip_address"], "192.168.5.7");
    EXPECT_EQ(out.reply["params"]["host_name"], "gate-4");
    out = request(R"({"cmd":"cip_fieldbus_params_get"})");
    EXPECT_EQ(out.reply["params"]["domain_name"], "plant.local");

    out = request(R"({"cmd":"cip_fieldbus_reset_ownership"})");
    EXPECT_EQ(out.reply["success"], true);
    EXPECT_EQ(controller.state().config.cipActions, (std::vector<u8>{2, 1}));
}

} // namespace
