// Fieldbus operations (codes 57 and 58) on the simulated controller, requests mapped as the request loop maps them.
#include "MappedRequestFixture.h"

#include "FieldbusOperations.h"
#include "RequestIntake.h"
#include "ZANCommandCodes.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using nlohmann::json;

class FieldbusOperationsTest : public MappedRequestFixture {};

std::string fieldbusRequest(std::initializer_list<u32> ids)
{
    json addresses = json::array();
    for (u32 id : ids) {
        addresses.push_back({{"id", id}, {"value", 100 + id}});
    }
    return json{{"cmd", "fieldbus_params_set"}, {"params", {{"endianness", 1}, {"f_addresses", addresses}}}}.dump();
}

TEST_F(FieldbusOperationsTest, FieldbusAddressesAreTheControllerTypesOwn)
{
    // A controller type with 16 addresses and a byte order: all 16 in one block, then the commit.
    Outcome out = request(fieldbusRequest({16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(out.reply, json::parse(R"({"success":true})"));
    const std::vector<ZANPacket> writes = controller.requests(ZAN_CMD_SET_PARAMETER);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].payload[0], 235);
    EXPECT_EQ(writes[1].payload[0], 215);
    EXPECT_EQ(writes[1].payload[1], 230);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(controller.requests(ZAN_CMD_COMMIT).at(0).payload + 8)),
              "fieldbus-params");

    out = request(R"({"cmd":"fieldbus_params_get"})");
    ASSERT_EQ(controller.requests(ZAN_CMD_GET_PARAMETER).size(), 1u) << "215 to 235 in one request";
    EXPECT_EQ(out.reply["params"]["endianness"], 1);
    ASSERT_EQ(out.reply["params"]["f_addresses"].size(), 16u);
    EXPECT_EQ(out.reply["params"]["f_addresses"][2], json::parse(R"({"id":3,"value":103})"));

    // Ids that are not exactly 1 to 16, each once: nothing is written.
    for (const std::string &refused :
         {fieldbusRequest({1, 3}), fieldbusRequest({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15})}) {
        out = request(refused);
        EXPECT_EQ(out.reply, json::parse(R"({"error_code":"input-error","success":false})"));
        EXPECT_TRUE(controller.requests(ZAN_CMD_SET_PARAMETER).empty());
    }
    // Ids outside the address table never reach the operation.
    EXPECT_EQ(request(fieldbusRequest({0})).result, kIntakeMalformed);
    EXPECT_EQ(request(fieldbusRequest({21})).result, kIntakeMalformed);
    EXPECT_EQ(request(R"({"cmd":"fieldbus_params_set","params":{"f_addresses":[]}})").result, kIntakeMalformed);
}

} // namespace
