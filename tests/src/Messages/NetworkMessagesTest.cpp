/*
 * Checks the network, Modbus, fieldbus, nickname and MAC address messages in both directions.
 * Incoming requests are built by make and judged by a null or non-null message, by the type error
 * they raise, or by the values their getters give. Set messages expose a parameter bag through
 * getParams, and the tests read single values back out of it. Outgoing replies are filled from
 * such bags or by setters, then turned into text by replyText and compared, in most cases as a
 * whole string.
 */
#include "GetCipFieldbusParamsReplyMessage.h"
#include "GetFieldbusParamsReplyMessage.h"
#include "GetModbusParamsReplyMessage.h"
#include "GetNetworkParamsReplyMessage.h"
#include "GetNicknamesParamsReplyMessage.h"
#include "MacAddressGetMessage.h"
#include "MacAddressReplyMessage.h"
#include "MacAddressSetMessage.h"
#include "MessageRequests.h"
#include "SetFieldbusParamsMessage.h"
#include "SetNetworkParamsMessage.h"
#include "SetNicknamesParamsMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace {

using namespace Corvane;
using Corvane::Testing::make;
using Corvane::Testing::typeErrorOf;
using nlohmann::json;

// Marks the reply successful and returns its JSON text. A failed toJson is recorded without
// stopping the test, and the caller then compares whatever text was left, which is empty if
// nothing was written.
std::string replyText(OutputMessage &reply)
{
    reply.setSuccess(true);
    std::string text;
    EXPECT_TRUE(reply.toJson(text));
    return text;
}

TEST(NetworkMessages, Readers)
{
    struct Case {
        const char *cmd;
        const char *params; // null: no "params"
        bool accepted;
    };
    // The get and reset rows show that absent or odd params can be harmless, while mac_address_set
    // needs both of its members. For mac_address_get an empty object is refused although leaving
    // out "params" altogether is accepted.
    const Case cases[] = {
        {"network_params_set", "{}", true},
        {"network_params_set", R"({"ip_address":"10.0.0.2","port":80,"save":true})", true},
        {"network_params_get", "5", true},
        {"network_params_get", nullptr, true},
        {"modbus_params_get", "{}", true},
        {"fieldbus_params_get", nullptr, true},
        {"nicknames_params_get", "{}", true},
        {"cip_fieldbus_params_get", "{}", true},
        {"cip_fieldbus_params_reset", "[1]", true},
        {"cip_fieldbus_reset_ownership", "7", true},
        {"mac_address_set", R"({"interface_id":1})", false},
        {"mac_address_set", R"({"mac_address":"00:1A:2B:3C:4D:5E"})", false},
        {"mac_address_set", R"({"interface_id":2,"mac_address":"00:1A:2B:3C:4D:5E"})", true},
        {"mac_address_get", "{}", false},
        {"mac_address_get", R"({"interface_id":2})", true},
        {"mac_address_get", nullptr, true},
    };
    for (const Case &c : cases) {
        const auto message = make(c.cmd, c.params);
        // The message is null both for an unknown command and for a refused one, so the command
        // and its params are printed to tell the rows apart.
        EXPECT_EQ(message != nullptr, c.accepted) << c.cmd << " " << (c.params ? c.params : "(none)");
    }

    // Objects only where the readers want one.
    EXPECT_EQ(typeErrorOf("modbus_params_set", "[1]")
                  .text.rfind("[json.exception.type_error.302] type must be object, but is array", 0),
              0u);
    // Only part of the text is looked for here, so the prefix with the error id may vary; npos
    // would mean that the request raised no such error.
    EXPECT_NE(typeErrorOf("modbus_params_get", "5").text.find("type must be object, but is number"), std::string::npos);
    // Empty text means no type error was raised: this command takes a params value that is not an
    // object.
    EXPECT_EQ(typeErrorOf("network_params_get", "5").text, "");

    // Without "params" the interface is 0, which the front end refuses; an id beyond 32 bits is not wrapped.
    const auto none = make("mac_address_get", nullptr);
    // Casting to a reference throws std::bad_cast for a message of another class, so the test
    // fails there instead of reading through a null pointer.
    EXPECT_EQ(dynamic_cast<MacAddressGetMessage &>(*none).getInterfaceId(), 0);
    // 4294967297 is 2^32 + 1, so keeping the low 32 bits would give interface 1, a plausible but
    // wrong id. The address "x" is taken as well, so the reader does not judge its format.
    const auto wrapped = make("mac_address_set", R"({"interface_id":4294967297,"mac_address":"x"})");
    // The oversized id does not make the reader refuse the request; it shows up later as interface
    // 0.
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(dynamic_cast<MacAddressSetMessage &>(*wrapped).getInterfaceId(), 0);
    const auto set = make("mac_address_set", R"({"interface_id":2,"mac_address":"00:1A:2B:3C:4D:5E"})");
    EXPECT_EQ(dynamic_cast<MacAddressSetMessage &>(*set).getInterfaceId(), 2);
    EXPECT_EQ(dynamic_cast<MacAddressSetMessage &>(*set).getMacAddress(), "00:1A:2B:3C:4D:5E");
}

TEST(NetworkMessages, SetMessagesHandTheWholeObjectToTheirBag)
{
    const auto empty = make("network_params_set", "{}");
    ASSERT_NE(empty, nullptr);
    std::uint32_t port = 0;
    // The getter reports an absent key through its false result, so an empty object is a valid
    // request that sets nothing.
    EXPECT_FALSE(dynamic_cast<SetNetworkParamsMessage &>(*empty).getParams()->getPort(port));

    const auto network = make("network_params_set", R"({"ip_address":"10.0.0.2","port":8080,"save":false})");
    // The message stays in a named variable while the bag is read through this pointer, so the bag
    // cannot go away with a temporary message.
    const NetworkParams *bag = dynamic_cast<SetNetworkParamsMessage &>(*network).getParams();
    EXPECT_EQ(bag->getIpAddress(), "10.0.0.2");
    ASSERT_TRUE(bag->getPort(port));
    EXPECT_EQ(port, 8080u);

    const auto fieldbus = make("fieldbus_params_set", R"({"endianness":1,"f_addresses":[{"id":1,"value":7}]})");
    std::vector<GenericParam> addresses;
    // The getter fills the vector passed to it and reports success separately, so the size is
    // checked only after the call has succeeded.
    ASSERT_TRUE(dynamic_cast<SetFieldbusParamsMessage &>(*fieldbus).getParams()->getFAddresses(addresses));
    ASSERT_EQ(addresses.size(), 1u);

    const auto names = make("nicknames_params_set", R"({"controller":"Line 4","sensors":["a","b"]})");
    EXPECT_EQ(dynamic_cast<SetNicknamesParamsMessage &>(*names).getParams()->getSensors().size(), 2u);
}

TEST(NetworkMessages, Replies)
{
    // A network bag without values yields an empty object, and the reply then leaves out "params"
    // entirely. The nicknames reply further down differs, as it writes its keys even when nothing
    // was set.
    GetNetworkParamsReplyMessage emptyNetwork;
    EXPECT_EQ(replyText(emptyNetwork), R"({"success":true})");

    NetworkParams network;
    network.setIpAddress("192.168.1.10");
    network.setNetmask("255.255.255.0");
    network.setGateway("192.168.1.1");
    network.setPort(502);
    network.setConfigMask(8);
    GetNetworkParamsReplyMessage networkReply;
    networkReply.setParams(network);
    // Members come out in alphabetical order, whatever the order of the setter calls, because the
    // library's default object type sorts its keys.
    EXPECT_EQ(replyText(networkReply),
              R"({"params":{"config_mask":8,"gateway":"192.168.1.1","ip_address":"192.168.1.10",)"
              R"("netmask":"255.255.255.0","port":502},"success":true})");

    ModbusParams modbus;
    // A value set to false must still be written; dropping it would make a disabled state look
    // like a missing one.
    modbus.setEnable(false);
    modbus.setPort(502);
    GetModbusParamsReplyMessage modbusReply;
    modbusReply.setParams(modbus);
    EXPECT_EQ(replyText(modbusReply), R"({"params":{"enable":false,"port":502},"success":true})");

    FieldbusParams fieldbus;
    GenericParam address;
    address.setId(1);
    // The largest 16-bit value must be written as 65535, which would come out as -1 if it passed
    // through a signed 16-bit type.
    address.setValue(0xFFFF);
    fieldbus.setFAddresses({address});
    fieldbus.setEndianness(1);
    GetFieldbusParamsReplyMessage fieldbusReply;
    fieldbusReply.setParams(fieldbus);
    EXPECT_EQ(replyText(fieldbusReply),
              R"({"params":{"endianness":1,"f_addresses":[{"id":1,"value":65535}]},"success":true})");

    GetNicknamesParamsReplyMessage emptyNames;
    EXPECT_EQ(replyText(emptyNames), R"({"params":{"controller":"","sensors":[]},"success":true})");

    GetCipFieldbusParamsReplyMessage cip;
    // Just one member is looked for, so this holds the empty host name in place without fixing the
    // rest of the reply.
    EXPECT_NE(replyText(cip).find(R"("host_name":"")"), std::string::npos);

    MacAddressReplyMessage mac;
    mac.setInterfaceId(2);
    // An address that was never set is written as an empty string and not left out. The same reply
    // is then serialized again, which shows that toJson does not use up its state.
    EXPECT_EQ(replyText(mac), R"({"params":{"interface_id":2,"mac_address":""},"success":true})");
    mac.setMacAddress("00:1A:2B:3C:4D:5E");
    EXPECT_EQ(replyText(mac), R"({"params":{"interface_id":2,"mac_address":"00:1A:2B:3C:4D:5E"},"success":true})");
}

} // namespace
