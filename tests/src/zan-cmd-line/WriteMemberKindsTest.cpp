// Members of the wrong JSON type in the requests that write to the simulated controller: each is refused before
// anything is sent, where a conversion would have written something else (1.5 as 1, 1 as true, a text as no
// sensor names, a text cut at a zero character). A boolean where a number belongs is written as 1 or 0, which
// loses nothing. The reads keep converting.
#include "MappedRequestFixture.h"

#include "OperationTable.h"
#include "RequestMembers.h"
#include "WriteMemberKinds.h"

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
        R"({"cmd":"config_session_set","params":{"value":1.5}})",
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":3,"values":5}})",
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":3,"values":[{"sensor_id":1,"value":7.5}]}})",
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":3,"values":[7]}})",
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":3.5,"values":[]}})",
        R"({"cmd":"var_set","params":{"id":16,"value":0.5}})",
        R"({"cmd":"var_set","params":{"id":16.5,"value":1}})",
        R"({"cmd":"sensor_factory_reset","params":{"sensor_id":1.5}})",
        R"({"cmd":"sensor_factory_reset","params":{"sensor_id":1,"hard_reset":1}})",
        R"({"cmd":"output_control","params":{"id":1,"value":1}})",
        R"({"cmd":"modbus_params_set","params":{"enable":1,"port":502}})",
        R"({"cmd":"modbus_params_set","params":{"enable":true,"port":502.5}})",
        R"({"cmd":"network_params_set","params":{"ip_address":"10.0.0.2","netmask":"255.0.0.0",)"
        R"("gateway":"10.0.0.1","port":80.5,"save":false}})",
        R"({"cmd":"fieldbus_params_set","params":{"endianness":0,"f_addresses":[{"id":1,"value":0.5}]}})",
        R"({"cmd":"cip_fieldbus_params_set","params":{"snn":"1234_5678_9ABC","configuration_method":1.5,)"
        R"("dns_enable":0,"endianness":0}})",
        R"({"cmd":"cip_fieldbus_params_set","params":{"snn":"1234_5678_9ABC","configuration_method":1,)"
        R"("dns_enable":0.5,"endianness":0}})",
        R"({"cmd":"mac_address_set","params":{"interface_id":1.5,"mac_address":"02:00:00:00:00:01"}})",
        R"({"cmd":"sensors_id_assign_automatic","params":{"sensors_num":2.5}})",
        R"({"cmd":"sensor_id_assign","params":{"new_node_id":3.9}})",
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

// A boolean where a number belongs is 1 or 0 on the controller, as each request's own reader reads it.
TEST_F(WriteMemberKindsTest, ABooleanWhereANumberBelongsIsWrittenAsOneOrZero)
{
    struct Case {
        const char *write;
        const char *read;
        const char *pointer; // of the read's reply
        json expected;
    };
    const Case cases[] = {
        {R"({"cmd":"var_set","params":{"id":120,"value":true}})", R"({"cmd":"var_get","params":{"id":120}})",
         "/params/value", 1},
        {R"({"cmd":"var_set","params":{"id":120,"value":false}})", R"({"cmd":"var_get","params":{"id":120}})",
         "/params/value", 0},
        {R"({"cmd":"sensors_id_assign_automatic","params":{"sensors_num":true}})",
         R"({"cmd":"var_get","params":{"id":16}})", "/params/value", 1},
        {R"({"cmd":"sensor_id_assign","params":{"new_node_id":2,"serial_number":"AB123","sensors_num":true,)"
         R"("skip_return_cfg":true}})",
         R"({"cmd":"var_get","params":{"id":16}})", "/params/value", 1},
        {R"({"cmd":"cip_fieldbus_params_set","params":{"snn":"1234_5678_9ABC","configuration_method":1,)"
         R"("dns_enable":true,"endianness":false}})",
         R"({"cmd":"cip_fieldbus_params_get"})", "/params/dns_enable", 1},
        {R"({"cmd":"config_session_set","params":{"value":true}})", R"({"cmd":"var_get","params":{"id":16}})",
         "/success", true},
        {R"({"cmd":"config_session_set","params":{"value":false}})", R"({"cmd":"var_get","params":{"id":16}})",
         "/success", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.write);
        const Outcome written = request(c.write);
        EXPECT_EQ(written.result, kIntakeReady);
        EXPECT_EQ(written.reply["success"], true) << written.reply.dump();
        const Outcome read = request(c.read);
        EXPECT_EQ(read.reply[json::json_pointer(c.pointer)], c.expected) << read.reply.dump();
    }
}

// A zero character in any text of a write would cut the text there: "otto\0-keep-him" would delete otto. Each is
// refused before anything is sent.
TEST_F(WriteMemberKindsTest, AZeroCharacterInATextOfAWriteIsRefusedBeforeAnythingIsSent)
{
    const char *const requests[] = {
        R"({"cmd":"user_delete","params":{"username":"otto\u0000-keep-him"}})",
        R"({"cmd":"user_set","params":{"username":"anna\u0000-other","user_access_level":"expert"}})",
        R"({"cmd":"user_set","params":{"username":"anna","user_access_level":"expert\u0000"}})",
        R"({"cmd":"user_create","params":{"username":"ab\u0000cd","password":"Anna-12345",)"
        R"("user_access_level":"expert"}})",
        R"({"cmd":"user_create","params":{"username":"abcd","password":"Anna-1\u00002345",)"
        R"("user_access_level":"expert"}})",
        R"({"cmd":"user_reset","params":{"username":"service\u0000x","password":"Anna-12345"}})",
        R"({"cmd":"cip_fieldbus_params_set","params":{"snn":"1234_5678_9ABC","configuration_method":1,)"
        R"("dns_enable":0,"endianness":0,"host_name":"ab\u0000cd"}})",
        R"({"cmd":"cip_fieldbus_params_set","params":{"snn":"1234_5678_9ABC","configuration_method":1,)"
        R"("dns_enable":0,"endianness":0,"domain_name":"plant.example\u0000.com"}})",
        R"({"cmd":"nicknames_params_set","params":{"controller":"Gate\u0000 5","sensors":["left"]}})",
        R"({"cmd":"commit","params":{"cfg_pc_name":"PC\u0000X"}})",
        R"({"cmd":"sensors_model_set","params":{"sensors_model":"JUP\u0000","sensors_num":2}})",
        R"({"cmd":"sensor_id_assign","params":{"new_node_id":3,"serial_number":"AB123\u0000"}})",
        R"({"cmd":"firmware_update","params":{"file":"fw.bin\u0000.txt","target":"controller"}})",
        R"({"cmd":"controller_cfg_set","params":{"input1":"restart\u0000"}})",
        R"({"cmd":"controller_cfg_set","params":{"nicknames":{"controller":"","sensors":["a\u0000b"]}}})",
    };
    for (const char *text : requests) {
        controller.clearRequests();
        EXPECT_EQ(request(text).result, kIntakeMalformed) << text;
        EXPECT_TRUE(controller.requests().empty()) << text;
    }
    // Without the zero character the same name reaches the controller.
    request(R"({"cmd":"user_delete","params":{"username":"otto"}})");
    EXPECT_FALSE(controller.requests().empty());
}

// The refusal names the text it found, through objects and lists alike.
TEST_F(WriteMemberKindsTest, TheRefusalOfAZeroCharacterNamesItsText)
{
    const struct {
        const char *request;
        const char *path;
    } cases[] = {
        {R"({"cmd":"controller_cfg_set","params":{"input1":"restart\u0000"}})", "params.input1"},
        {R"({"cmd":"controller_cfg_set","params":{"nicknames":{"controller":"","sensors":["a","b\u0000"]}}})",
         "params.nicknames.sensors[1]"},
        {R"({"cmd":"controller_cfg_set","params":{"dynamic_configs":[{"sensor_configs":[{},{"fields":[1,)"
         R"({"name":"x\u0000"}]}]}]}})",
         "params.dynamic_configs[0].sensor_configs[1].fields[1].name"},
        {R"({"cmd":"controller_cfg_set","params":{"grid":[[1,"a"],["b","\u0000"]]}})", "params.grid[1][1]"},
        {R"({"cmd":"controller_cfg_set","params":{"grid":[[1,"a"],["b","c"]]}})", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(writeTextWithZeroCharacter(json::parse(c.request)), c.path) << c.request;
    }
}

// The write rule follows from the operation table: every row whose class says it writes has each of its members
// held to its kind and every text of its request to no zero character, with no list of writes to keep beside the
// table. A row added with its class's kRequest is checked here by its command's name.
TEST_F(WriteMemberKindsTest, EveryWriteRowOfTheTableIsUnderTheWriteRule)
{
    const auto wrongValueOf = [](MemberKind kind) -> json {
        switch (kind) {
        case MemberKind::Whole: return 1.5;
        case MemberKind::Truth: return 1;
        case MemberKind::Text: return 5;
        case MemberKind::TextList: return json::array({"left", 5});
        case MemberKind::List: return "abc";
        }
        return nullptr;
    };
    std::size_t writeRows = 0;
    for (const OperationRow &row : operationTable()) {
        if (row.command == nullptr || !row.request.writes) {
            continue;
        }
        ++writeRows;
        const std::string command = row.command;
        const json cut = {{"cmd", command}, {"params", {{"name", std::string("Gate\0 5 keep", 12)}}}};
        EXPECT_EQ(writeTextWithZeroCharacter(cut), "params.name") << command;
        for (const MemberOfKind &member : row.request.members) {
            json params = json::object();
            params[member.name] = wrongValueOf(member.kind);
            EXPECT_EQ(writeMemberOfWrongKind({{"cmd", command}, {"params", params}}), member.name)
                << command << " " << member.name;
            if (member.kind != MemberKind::List) {
                continue;
            }
            for (const MemberOfKind &item : row.request.itemMembers) {
                params[member.name] = json::array({{{item.name, wrongValueOf(item.kind)}}});
                EXPECT_EQ(writeMemberOfWrongKind({{"cmd", command}, {"params", params}}),
                          std::string(member.name) + "[0]." + item.name)
                    << command;
            }
        }
    }
    // The configuration, the sensor bus, users, network and fieldbus settings, firmware and the session.
    EXPECT_GE(writeRows, 30u);
    // A read converts: its members are not judged by kind, nor its texts for zero characters.
    const OperationRow *read = findCommand("var_get");
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->request.writes);
    EXPECT_EQ(writeMemberOfWrongKind(json::parse(R"({"cmd":"var_get","params":{"id":1.5}})")), "");
}

} // namespace
