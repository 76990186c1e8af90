// Network, Modbus, MAC and nickname operations (codes 53 to 56, 66 to 71) on the simulated controller, requests
// mapped as the request loop maps them; the orders of nickname calls after a failure on a recording device.
#include "MappedRequestFixture.h"

#include "MockComManager.h"
#include "NetworkOperations.h"
#include "OperationCode.h"
#include "RequestIntake.h"
#include "RequestMapping.h"
#include "ZANCommandCodes.h"
#include "ZANControllerVariables.h"
#include "ZANUtils.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using nlohmann::json;

// The fixture supplies request(), which runs one JSON request and gives back an Outcome with its
// intake result and its reply, and controller, whose state and received requests the cases read
// afterwards.
class NetworkOperationsTest : public MappedRequestFixture {};

TEST_F(NetworkOperationsTest, NetworkSettingsAreWrittenOneByOneAndCommittedOnlyWhenSaved)
{
    // The count is taken before the first request, so the checks compare differences and do not
    // depend on what the simulated controller starts with.
    const u32 commits = controller.state().config.commits;
    Outcome out = request(R"({"cmd":"network_params_set","params":{"ip_address":"10.1.2.3","netmask":"255.255.0.0",)"
                          R"("gateway":"10.1.0.1","port":8080,"save":false}})");
    EXPECT_EQ(out.reply, json::parse(R"({"success":true})"));
    // Five writes for the four values of the request: parameter 212 also becomes 8, the value that
    // the read further down reports as config_mask.
    EXPECT_EQ(controller.requests(ZAN_CMD_SET_PARAMETER).size(), 5u);
    EXPECT_EQ(controller.state().config.commits, commits);
    EXPECT_EQ(controller.state().parameters[212], 8u);

    out = request(R"({"cmd":"network_params_set","params":{"ip_address":"10.1.2.4","netmask":"255.255.0.0",)"
                  R"("gateway":"10.1.0.1","port":8081,"save":true}})");
    EXPECT_EQ(out.reply["success"], true);
    EXPECT_EQ(controller.state().config.commits, commits + 1);
    // The first request, with save false, left the commit count as it was, so the commit at index
    // 0 belongs to the second. Its name starts at byte 8 of the payload and must end with a null
    // byte, because the string is built from the pointer alone.
    const ZANPacket commit = controller.requests(ZAN_CMD_COMMIT).at(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(commit.payload + 8)), "network-params");
    EXPECT_EQ(commit.payload[32], 1);

    out = request(R"({"cmd":"network_params_get"})");
    EXPECT_EQ(out.reply, json::parse(R"({"params":{"config_mask":8,"gateway":"10.1.0.1","ip_address":"10.1.2.4",)"
                                     R"("netmask":"255.255.0.0","port":8081},"success":true})"));

    // An address that does not read, a missing or empty one, or no port: refused before anything is written.
    controller.clearRequests();
    for (
        const char *refused :
        {R"({"cmd":"network_params_set","params":{"ip_address":"10.1.2.300","netmask":"0.0.0.0","gateway":"0.0.0.0","port":80,"save":false}})",
         R"({"cmd":"network_params_set","params":{"ip_address":"10.1.2.3","netmask":"0.0.0.0","gateway":"0.0.0.0","save":false}})",
         R"({"cmd":"network_params_set","params":{"port":80,"save":true}})",
         R"({"cmd":"network_params_set","params":{"ip_address":"","netmask":"0.0.0.0","gateway":"0.0.0.0","port":80,"save":true}})",
         R"({"cmd":"network_params_set","params":{"ip_address":"10.1.2.3","netmask":"0.0.0.0","port":80,"save":true}})"}) {
        EXPECT_EQ(request(refused).result, kIntakeMalformed) << refused;
    }
    EXPECT_TRUE(controller.requests().empty());

    // The commit refused: the operation's own error word.
    controller.deviate(ZAN_CMD_COMMIT, SimDeviation::nack(4));
    // Repeating the refusal matters if the commit is tried again: a later try that succeeded would
    // turn the expected error into a success.
    controller.deviate(ZAN_CMD_COMMIT, SimDeviation::nack(4));
    controller.deviate(ZAN_CMD_COMMIT, SimDeviation::nack(4));
    out = request(R"({"cmd":"network_params_set","params":{"ip_address":"10.1.2.4","netmask":"255.255.0.0",)"
                  R"("gateway":"10.1.0.1","port":80,"save":true}})");
    EXPECT_EQ(out.reply, json::parse(R"({"error_code":"set-network-error","success":false})"));
}

// A typing error after an address's fourth number would move the controller to the address before it: refused
// in each of the three, before anything is sent. Blanks after it are taken.
TEST_F(NetworkOperationsTest, AnAddressWithATailIsRefusedBeforeAnythingIsSent)
{
    // The order matters: the loop below adds the index k to the parameter index of the IP address,
    // so the keys must stand in the order of the controller's consecutive parameters.
    const std::string keys[] = {"ip_address", "netmask", "gateway"};
    // Starts from a request that is valid as a whole and replaces a single address, so the outcome
    // depends on that text alone. With save false no commit takes part.
    const auto set = [&](const std::string &key, const std::string &text) {
        json params = {{"ip_address", "10.1.2.3"},
                       {"netmask", "255.255.0.0"},
                       {"gateway", "10.1.0.1"},
                       {"port", 80},
                       {"save", false}};
        params[key] = text;
        return request(json{{"cmd", "network_params_set"}, {"params", params}}.dump());
    };
    expectTailsRefused(keys, set);
    for (std::size_t k = 0; k < std::size(keys); ++k) {
        const Outcome out = set(keys[k], "192.168.7.9 \t");
        EXPECT_EQ(out.reply, json::parse(R"({"success":true})")) << keys[k];
        EXPECT_EQ(controller.state().parameters[CORVANE_IDX_PARAM_IP_ADDRESS + k], 0xC0A80709u) << keys[k];
    }
}

TEST_F(NetworkOperationsTest, ModbusAndMacAddresses)
{
    Outcome out = request(R"({"cmd":"modbus_params_set","params":{"enable":true,"port":1502}})");
    EXPECT_EQ(out.reply["success"], true);
    // The Modbus request has no save member, yet a commit is expected; the name in its payload
    // tells it from the network one.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(controller.requests(ZAN_CMD_COMMIT).at(0).payload + 8)),
              "modbus-params");
    out = request(R"({"cmd":"modbus_params_get"})");
    EXPECT_EQ(out.reply, json::parse(R"({"params":{"enable":true,"port":1502},"success":true})"));
    EXPECT_EQ(request(R"({"cmd":"modbus_params_set","params":{"port":1502}})").result, kIntakeMalformed);

    out = request(R"({"cmd":"mac_address_set","params":{"interface_id":2,"mac_address":"00:1A:2B:3C:4D:5E"}})");
    EXPECT_EQ(out.reply["success"], true);
    // Unlike the Modbus settings, a MAC address is written without a commit.
    EXPECT_TRUE(controller.requests(ZAN_CMD_COMMIT).empty());
    // The six bytes are split over two parameters, the first two in one and the last four in the
    // next: 00:1A gives 0x001A in 206 and 2B:3C:4D:5E gives 0x2B3C4D5E in 207. Interface 2 uses
    // this pair, interface 1 the pair 204 and 205 set below.
    EXPECT_EQ(controller.state().parameters[206], 0x001Au);
    EXPECT_EQ(controller.state().parameters[207], 0x2B3C4D5Eu);
    out = request(R"({"cmd":"mac_address_get","params":{"interface_id":2}})");
    // The address was sent in upper case and comes back in lower case, so a client must not
    // compare the two texts byte by byte.
    EXPECT_EQ(out.reply,
              json::parse(R"({"params":{"interface_id":2,"mac_address":"00:1a:2b:3c:4d:5e"},"success":true})"));
    // Writes the pair of interface 1 straight into the controller's state, so this read is checked
    // without relying on mac_address_set.
    controller.configure([](SimulatedController::State &s) {
        s.parameters[204] = 0x0011;
        s.parameters[205] = 0x22334455;
    });
    out = request(R"({"cmd":"mac_address_get","params":{"interface_id":1}})");
    EXPECT_EQ(out.reply["params"]["interface_id"], 1);
    EXPECT_EQ(out.reply["params"]["mac_address"], "00:11:22:33:44:55");
    EXPECT_TRUE(log.contains("Preparing network params reply msg"));

    // Three ways to be refused at intake: an interface other than 1 and 2, an address of three
    // bytes instead of six, and a read that does not say which interface it means.
    for (const char *refused :
         {R"({"cmd":"mac_address_set","params":{"interface_id":3,"mac_address":"00:1A:2B:3C:4D:5E"}})",
          R"({"cmd":"mac_address_set","params":{"interface_id":1,"mac_address":"00:1A:2B"}})",
          R"({"cmd":"mac_address_get"})"}) {
        EXPECT_EQ(request(refused).result, kIntakeMalformed) << refused;
    }
}

TEST_F(NetworkOperationsTest, NicknamesAreCutToTheirSlotsAndReadBack)
{
    Outcome out = request(R"({"cmd":"nicknames_params_set","params":{"controller":"Press line 4 entry gate",)"
                          R"("sensors":["left","right","0123456789abcdefgh"]}})");
    EXPECT_EQ(out.reply["success"], true);
    // One write for the controller and six for the sensors, although the request names three: the
    // other slots are written too and read back as empty texts.
    EXPECT_EQ(controller.requests(ZAN_CMD_SET_NSAFE_STRING).size(), 7u);
    out = request(R"({"cmd":"nicknames_params_get"})");
    // Each slot keeps 17 bytes of its text.
    EXPECT_EQ(out.reply, json::parse(R"({"params":{"controller":"Press line 4 entr","sensors":["left","right",)"
                                     R"("0123456789abcdefg","","",""]},"success":true})"));

    // A character beyond ASCII is refused wherever it stands, among the characters written or beyond them: the
    // controller would give the name back cut, or the cut would drop it without a word.
    for (const char *name : {"aé", "0123456789abcdefé", "0123456789abcdefgé", "é0123456789abcdefghij"}) {
        // The names put the two bytes of é at different places around the cut at 17. After sixteen
        // ASCII characters they are bytes 17 and 18, so the cut would split the character; after
        // seventeen they lie wholly beyond it.
        controller.clearRequests();
        // The controller name is acceptable on its own, so the empty request list shows that one
        // bad sensor name holds back the whole set.
        const json set = {{"cmd", "nicknames_params_set"}, {"params", {{"controller", "Gate"}, {"sensors", {name}}}}};
        EXPECT_EQ(request(set.dump()).result, kIntakeMalformed) << name;
        EXPECT_TRUE(controller.requests().empty()) << name;
    }
    out = request(R"({"cmd":"nicknames_params_get"})");
    // Still the name of the first request, so none of the refused sets wrote its "Gate".
    EXPECT_EQ(out.reply["params"]["controller"], "Press line 4 entr");
}

// Records the nickname calls and fails the one it is told to.
class NicknameDevice final : public MockComManager {
public:
    bool setNonSafeString(u8 id, const char *text) override
    {
        // The call is noted before its result is decided, so the failing call is the last entry of
        // the list and not missing from it.
        calls.push_back("set " + std::to_string(id) + " " + text);
        return id != failing;
    }
    bool getNonSafeString(u8 id, char *text) override
    {
        calls.push_back("get " + std::to_string(id));
        // The name is filled in even when the call then fails, so a handler that ignored the
        // result would show that name in its reply. The limit of 33 is never reached: the longest
        // text, name255, needs eight bytes with its null byte.
        std::snprintf(text, 33, "name%u", static_cast<unsigned>(id));
        return id != failing;
    }
    std::vector<std::string> calls;
    // The ids used here start at 1, so 0 makes no call fail.
    u8 failing = 0;
};

// Id 1 is the controller and sensor n has id n + 1. The requests are mapped directly and run on
// the recording device, so the exact order of calls can be compared.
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
    // The list ends with the refused write of s3; s4 is never sent, while the names before the
    // failure stay written.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"set 1 c", "set 2 s1", "set 3 s2", "set 4 s3"}));
    std::string text;
    ASSERT_TRUE(reply && reply->toJson(text));
    EXPECT_EQ(text, R"({"error_code":"set-sensor-nickname-error","success":false})");

    CommandLineArgs get;
    ASSERT_EQ(mapJsonRequest(json::parse(R"({"cmd":"nicknames_params_get"})"), get), kIntakeReady);
    NicknameDevice reading;
    reading.failing = 3; // sensor 2
    // Dropped so that the reply of the write cannot pass for that of the read.
    reply.reset();
    runOperation(get.operation, reading, get, true, reply);
    ASSERT_TRUE(reply && reply->toJson(text));
    // A failed read still reports what came before it. The device had put name3 into the buffer,
    // but its call failed and the name is left out.
    EXPECT_EQ(text, R"({"error_code":"get-sensor-nickname-error","params":{"controller":"name1","sensors":["name2"]},)"
                    R"("success":false})");
}

} // namespace
