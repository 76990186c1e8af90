// Network, Modbus, fieldbus, MAC, CIP and nickname operations (codes 53 to 58, 62 to 71) and the configuration
// operations on the simulated controller, requests mapped as the request loop maps them; the orders of device
// calls after a failure on a recording device.
#include "SimulatedControllerFixture.h"

#include "MockComManager.h"
#include "NetworkOperations.h"
#include "OperationCode.h"
#include "RequestIntake.h"
#include "RequestMapping.h"
#include "ZANCommandCodes.h"
#include "ZANUtils.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using nlohmann::json;

class NetworkOperationsTest : public SimulatedControllerFixture {
protected:
    void SetUp() override { ASSERT_TRUE(connect()); }

    // Maps the request as the request loop does and runs its operation; an intake refusal gives its status.
    Outcome request(const std::string &text)
    {
        args.startRequest();
        const int intake = mapJsonRequest(json::parse(text), args);
        if (intake != kIntakeReady) {
            Outcome refused;
            refused.result = intake;
            return refused;
        }
        return run(args.operation, args);
    }


    CommandLineArgs args;
};

TEST_F(NetworkOperationsTest, NetworkSettingsAreWrittenOneByOneAndCommittedOnlyWhenSaved)
{
    const u32 commits = controller.state().config.commits;
    Outcome out = request(R"({"cmd":"network_params_set","params":{"ip_address":"10.1.2.3","netmask":"255.255.0.0",)"
                          R"("gateway":"10.1.0.1","port":8080,"save":false}})");
    EXPECT_EQ(out.reply, json::parse(R"({"success":true})"));
    EXPECT_EQ(controller.requests(ZAN_CMD_SET_PARAMETER).size(), 5u);
    EXPECT_EQ(controller.state().config.commits, commits);
    EXPECT_EQ(controller.state().parameters[212], 8u);

    out = request(R"({"cmd":"network_params_set","params":{"ip_address":"10.1.2.4","port":8081,"save":true}})");
    EXPECT_EQ(out.reply["success"], true);
    EXPECT_EQ(controller.state().config.commits, commits + 1);
    const ZANPacket commit = controller.requests(ZAN_CMD_COMMIT).at(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(commit.payload + 8)), "network-params");
    EXPECT_EQ(commit.payload[32], 1);

    out = request(R"({"cmd":"network_params_get"})");
    EXPECT_EQ(out.reply, json::parse(R"({"params":{"config_mask":8,"gateway":"0.0.0.0","ip_address":"10.1.2.4",)"
                                     R"("netmask":"0.0.0.0","port":8081},"success":true})"));

    // A present address that does not read, or no port: refused before anything is written.
    controller.clearRequests();
    EXPECT_EQ(request(R"({"cmd":"network_params_set","params":{"ip_address":"10.1.2.300","port":80,"save":false}})")
                  .result,
              kIntakeMalformed);
    EXPECT_EQ(request(R"({"cmd":"network_params_set","params":{"ip_address":"10.1.2.3","save":false}})").result,
              kIntakeMalformed);
    EXPECT_TRUE(controller.requests().empty());

    // The commit refused: the operation's own error word.
    controller.deviate(ZAN_CMD_COMMIT, SimDeviation::nack(4));
    controller.deviate(ZAN_CMD_COMMIT, SimDeviation::nack(4));
    controller.deviate(ZAN_CMD_COMMIT, SimDeviation::nack(4));
    out = request(R"({"cmd":"network_params_set","params":{"port":80,"save":true}})");
    EXPECT_EQ(out.reply, json::parse(R"({"error_code":"set-network-error","success":false})"));
}

TEST_F(NetworkOperationsTest, ModbusAndMacAddresses)
{
    Outcome out = request(R"({"cmd":"modbus_params_set","params":{"enable":true,"port":1502}})");
    EXPECT_EQ(out.reply["success"], true);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(controller.requests(ZAN_CMD_COMMIT).at(0).payload + 8)), "modbus-params");
    out = request(R"({"cmd":"modbus_params_get"})");
    EXPECT_EQ(out.reply, json::parse(R"({"params":{"enable":true,"port":1502},"success":true})"));
    EXPECT_EQ(request(R"({"cmd":"modbus_params_set","params":{"port":1502}})").result, kIntakeMalformed);

    out = request(R"({"cmd":"mac_address_set","params":{"interface_id":2,"mac_address":"00:1A:2B:3C:4D:5E"}})");
    EXPECT_EQ(out.reply["success"], true);
    EXPECT_TRUE(controller.requests(ZAN_CMD_COMMIT).empty());
    EXPECT_EQ(controller.state().parameters[206], 0x001Au);
    EXPECT_EQ(controller.state().parameters[207], 0x2B3C4D5Eu);
    out = request(R"({"cmd":"mac_address_get","params":{"interface_id":2}})");
    EXPECT_EQ(out.reply,
              json::parse(R"({"params":{"interface_id":2,"mac_address":"00:1a:2b:3c:4d:5e"},"success":true})"));
    controller.configure([](SimulatedController::State &s) {
        s.parameters[204] = 0x0011;
        s.parameters[205] = 0x22334455;
    });
    out = request(R"({"cmd":"mac_address_get","params":{"interface_id":1}})");
    EXPECT_EQ(out.reply["params"]["interface_id"], 1);
    EXPECT_EQ(out.reply["params"]["mac_address"], "00:11:22:33:44:55");
    EXPECT_TRUE(log.contains("Preparing network params reply msg"));

    for (const char *refused : {R"({"cmd":"mac_address_set","params":{"interface_id":3,"mac_address":"00:1A:2B:3C:4D:5E"}})",
                                R"({"cmd":"mac_address_set","params":{"interface_id":1,"mac_address":"00:1A:2B"}})",
                                R"({"cmd":"mac_address_get"})"}) {
        EXPECT_EQ(request(refused).result, kIntakeMalformed) << refused;
    }
}

std::string fieldbusRequest(std::initializer_list<u32> ids)
{
    json addresses = json::array();
    for (u32 id : ids) {
        addresses.push_back({{"id", id}, {"value", 100 + id}});
    }
    return json{{"cmd", "fieldbus_params_set"}, {"params", {{"endianness", 1}, {"f_addresses", addresses}}}}.dump();
}

TEST_F(NetworkOperationsTest, FieldbusAddressesAreTheControllerTypesOwn)
{
    // A controller type with 16 addresses and a byte order: all 16 in one block, then the commit.
    Outcome out = request(fieldbusRequest({16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(out.reply, json::parse(R"({"success":true})"));
    const std::vector<ZANPacket> writes = controller.requests(ZAN_CMD_SET_PARAMETER);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].payload[0], 235);
    EXPECT_EQ(writes[1].payload[0], 215);
    EXPECT_EQ(writes[1].payload[1], 230);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(controller.requests(ZAN_CMD_COMMIT).at(0).payload + 8)), "fieldbus-params");

    out = request(R"({"cmd":"fieldbus_params_get"})");
    ASSERT_EQ(controller.requests(ZAN_CMD_GET_PARAMETER).size(), 1u) << "215 to 235 in one request";
    EXPECT_EQ(out.reply["params"]["endianness"], 1);
    ASSERT_EQ(out.reply["params"]["f_addresses"].size(), 16u);
    EXPECT_EQ(out.reply["params"]["f_addresses"][2], json::parse(R"({"id":3,"value":103})"));

    // Ids that are not exactly 1 to 16, each once: nothing is written.
    for (const std::string &refused : {fieldbusRequest({1, 3}), fieldbusRequest({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                                                                 14, 15, 15})}) {
        out = request(refused);
        EXPECT_EQ(out.reply, json::parse(R"({"error_code":"input-error","success":false})"));
        EXPECT_TRUE(controller.requests(ZAN_CMD_SET_PARAMETER).empty());
    }
    // Ids outside the address table never reach the operation.
    EXPECT_EQ(request(fieldbusRequest({0})).result, kIntakeMalformed);
    EXPECT_EQ(request(fieldbusRequest({21})).result, kIntakeMalformed);
    EXPECT_EQ(request(R"({"cmd":"fieldbus_params_set","params":{"f_addresses":[]}})").result, kIntakeMalformed);
}

TEST_F(NetworkOperationsTest, CipResetWritesTheFactoryPageAndReadsItBack)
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

TEST_F(NetworkOperationsTest, NicknamesAreCutToTheirSlotsAndReadBack)
{
    Outcome out = request(R"({"cmd":"nicknames_params_set","params":{"controller":"Press line 4 entry gate",)"
                          R"("sensors":["left","right","0123456789abcdefé"]}})");
    EXPECT_EQ(out.reply["success"], true);
    EXPECT_EQ(controller.requests(ZAN_CMD_SET_NSAFE_STRING).size(), 7u);
    out = request(R"({"cmd":"nicknames_params_get"})");
    // 17 bytes at most, never half a character.
    EXPECT_EQ(out.reply, json::parse(R"({"params":{"controller":"Press line 4 entr","sensors":["left","right",)"
                                     R"("0123456789abcdef","","",""]},"success":true})"));
}

TEST_F(NetworkOperationsTest, ConfigurationReadWrittenBackAndCommitted)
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

// Records the nickname calls and fails the one it is told to.
class NicknameDevice final : public MockComManager {
public:
    bool setNonSafeString(u8 id, const char *text) override
    {
        calls.push_back("set " + std::to_string(id) + " " + text);
        return id != failing;
    }
    bool getNonSafeString(u8 id, char *text) override
    {
        calls.push_back("get " + std::to_string(id));
        std::snprintf(text, 33, "name%u", static_cast<unsigned>(id));
        return id != failing;
    }
    std::vector<std::string> calls;
    u8 failing = 0;
};

TEST(NicknameOperations, FirstFailureEndsTheWritesAndKeepsTheNamesRead)
{
    CommandLineArgs args;
    ASSERT_EQ(mapJsonRequest(json::parse(R"({"cmd":"nicknames_params_set","params":{"controller":"c",)"
                                         R"("sensors":["s1","s2","s3","s4"]}})"),
                             args),
              kIntakeReady);
    NicknameDevice device;
    device.failing = 4; // sensor 3
    std::unique_ptr<OutputMessage> reply;
    runOperation(args.operation, device, args, true, reply);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"set 1 c", "set 2 s1", "set 3 s2", "set 4 s3"}));
    std::string text;
    ASSERT_TRUE(reply && reply->toJson(text));
    EXPECT_EQ(text, R"({"error_code":"set-sensor-nickname-error","success":false})");

    CommandLineArgs get;
    ASSERT_EQ(mapJsonRequest(json::parse(R"({"cmd":"nicknames_params_get"})"), get), kIntakeReady);
    NicknameDevice reading;
    reading.failing = 3; // sensor 2
    reply.reset();
    runOperation(get.operation, reading, get, true, reply);
    ASSERT_TRUE(reply && reply->toJson(text));
    EXPECT_EQ(text, R"({"error_code":"get-sensor-nickname-error","params":{"controller":"name1","sensors":["name2"]},)"
                    R"("success":false})");
}

} // namespace
