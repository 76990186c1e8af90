// CIP fieldbus module operations (codes 62 to 65) on the simulated controller, requests mapped as the request loop
// maps them.
#include "MappedRequestFixture.h"

#include "CipOperations.h"
#include "ZANUtils.h"

#include <cstddef>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using nlohmann::json;

// Sends JSON requests for the CIP fieldbus parameters through the fixture and checks the replies
// against what the simulated controller then holds: parameter page 9, the list of actions and the
// commit count. The order of requests matters, because the controller keeps its state between them
// and later checks build on what earlier requests stored.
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
    // A copy of the state, so the page reference below stays valid and does not change with the
    // later requests.
    const SimulatedController::State state = controller.state();
    const std::vector<u8> &page = state.config.feePages.at(9);
    // The loop below reads up to index 180, so a shorter page has to stop the test here.
    ASSERT_GE(page.size(), 181u);
    EXPECT_EQ(page[0], 1);
    EXPECT_EQ(page[1], 2);
    EXPECT_EQ(page[139], 1);
    EXPECT_EQ(page[170], 0);
    for (std::size_t i = 171; i < 181; ++i) {
        EXPECT_EQ(page[i], 0xFF) << i;
    }
    // A parameter reset is recorded as 2 and an ownership reset as 1. The set and get between them
    // add nothing, so the list ends as 2, 1.
    EXPECT_EQ(state.config.cipActions, std::vector<u8>{2});
    EXPECT_EQ(state.config.commits, commits + 1);

    out = request(
        R"({"cmd":"cip_fieldbus_params_set","params":{"configuration_method":0,"dns_enable":1,)"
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

// A typing error after a CIP address's fourth number is refused before anything is sent, in each of the five;
// blanks after it are taken, and an empty address is still written as 0.
TEST_F(CipOperationsTest, AnAddressWithATailIsRefusedBeforeAnythingIsSent)
{
    const std::string keys[] = {"ip_address", "netmask", "gateway", "server1", "server2"};
    // Starts from parameters without an address and adds just the one under test, so a refusal can
    // be put down to it.
    const auto set = [&](const std::string &key, const std::string &text) {
        json params = {{"configuration_method", 0}, {"dns_enable", 0}, {"endianness", 0}, {"snn", "0001_0203_0405"}};
        params[key] = text;
        return request(json{{"cmd", "cip_fieldbus_params_set"}, {"params", params}}.dump());
    };
    expectTailsRefused(keys, set);
    for (std::size_t k = 0; k < std::size(keys); ++k) {
        Outcome out = set(keys[k], "192.168.7.9 \t");
        ASSERT_EQ(out.reply["success"], true) << keys[k];
        EXPECT_EQ(out.reply["params"][keys[k]], "192.168.7.9") << keys[k];
        const std::vector<u8> page = controller.state().config.feePages.at(9);
        // The addresses follow one another from byte 3, four bytes each with the high byte first,
        // in the order of the keys: server2 has k = 4 and begins at byte 19.
        EXPECT_EQ(ZANUtils_readU32BE(page.data() + 3 + 4 * k), 0xC0A80709u) << keys[k];
        out = set(keys[k], "");
        EXPECT_EQ(out.reply["params"][keys[k]], "0.0.0.0") << keys[k];
    }
}

} // namespace
