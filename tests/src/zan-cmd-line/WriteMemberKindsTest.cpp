// Members of the wrong JSON type in the requests that write to the simulated controller: each is refused before
// anything is sent, where a conversion would have written something else (true as 1, 1.5 as 1, a text as no
// sensor names). The reads keep converting.
#include "MappedRequestFixture.h"

#include <string>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using nlohmann::json;

class WriteMemberKindsTest : public MappedRequestFixture {};

TEST_F(WriteMemberKindsTest, AWriteMemberOfTheWrongTypeIsRefusedBeforeAnythingIsSent)
{
    const char *const requests[] = {
        R"({"cmd":"nicknames_params_set","params":{"controller":"Gate","sensors":"abc"}})",
        R"({"cmd":"nicknames_params_set","params":{"controller":"Gate","sensors":["a",5]}})",
        R"({"cmd":"nicknames_params_set","params":{"controller":7}})",
        R"({"cmd":"config_session_set","params":{"value":true}})",
        R"({"cmd":"config_session_set","params":{"value":1.5}})",
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":3,"values":5}})",
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":3,"values":[{"sensor_id":1,"value":true}]}})",
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":3,"values":[7]}})",
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":true,"values":[]}})",
        R"({"cmd":"var_set","params":{"id":16,"value":true}})",
        R"({"cmd":"var_set","params":{"id":16.5,"value":1}})",
        R"({"cmd":"sensor_factory_reset","params":{"sensor_id":true}})",
        R"({"cmd":"output_control","params":{"id":1,"value":1}})",
        R"({"cmd":"modbus_params_set","params":{"enable":1,"port":502}})",
        R"({"cmd":"modbus_params_set","params":{"enable":true,"port":true}})",
        R"({"cmd":"network_params_set","params":{"ip_address":"10.0.0.2","netmask":"255.0.0.0",)"
        R"("gateway":"10.0.0.1","port":80.5,"save":false}})",
        R"({"cmd":"fieldbus_params_set","params":{"endianness":0,"f_addresses":[{"id":1,"value":false}]}})",
        R"({"cmd":"cip_fieldbus_params_set","params":{"snn":"1234_5678_9ABC","configuration_method":true,)"
        R"("dns_enable":0,"endianness":0}})",
        R"({"cmd":"mac_address_set","params":{"interface_id":true,"mac_address":"02:00:00:00:00:01"}})",
        R"({"cmd":"sensors_id_assign_automatic","params":{"sensors_num":true}})",
        R"({"cmd":"sensor_id_assign","params":{"new_node_id":1,"serial_number":5}})",
        R"({"cmd":"password_change","params":{"new_password":"Admin-5678","enter_first_start_wizard":1}})",
        R"({"cmd":"commit","params":{"cfg_pc_name":"PC","skip_return_cfg":1}})",
        R"({"cmd":"factory_reset","params":{"full":1}})",
    };
    for (const char *text : requests) {
        controller.clearRequests();
        EXPECT_EQ(request(text).result, kIntakeMalformed) << text;
        EXPECT_TRUE(controller.requests().empty()) << text;
    }
}

TEST_F(WriteMemberKindsTest, WholeNumbersWithAPointAreTakenAndReadsKeepConverting)
{
    Outcome out = request(R"({"cmd":"var_set","params":{"id":16,"value":2.0}})");
    EXPECT_EQ(out.reply, json::parse(R"({"success":true})"));
    // A read takes true as 1 and 16.9 as 16, as its reader converts any number.
    out = request(R"({"cmd":"var_get","params":{"id":16.9}})");
    EXPECT_EQ(out.reply, json::parse(R"({"params":{"id":16,"value":2},"success":true})"));
    out = request(R"({"cmd":"var_get","params":{"id":true}})");
    EXPECT_EQ(out.reply["params"]["id"], 1);
}

} // namespace
