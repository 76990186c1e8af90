// The commands without parameters of their own: each keeps the policy its replies were built on for a "params"
// it does not read (any value, or an object only), since a type error there is an error word to the caller.
#include "AddSensorsAutomaticMessage.h"
#include "AlarmInfoMessage.h"
#include "CipFieldbusResetOwnershipMessage.h"
#include "CloseMessage.h"
#include "DeviceDiscoveryMessage.h"
#include "FormatLogMessage.h"
#include "GetCipFieldbusParamsMessage.h"
#include "GetConfigurationMessage.h"
#include "GetConfigurationsLogMessage.h"
#include "GetCustomerCodeMessage.h"
#include "GetFieldbusParamsMessage.h"
#include "GetModbusParamsMessage.h"
#include "GetNetworkParamsMessage.h"
#include "GetNicknamesParamsMessage.h"
#include "GetRevMessage.h"
#include "GetSensorRevMessage.h"
#include "GetStatisticsMessage.h"
#include "GetStatusMessage.h"
#include "GetUsersMessage.h"
#include "PasswordCheckMessage.h"
#include "ResetCipFieldbusParamsMessage.h"
#include "ValidationMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using namespace Corvane;
using nlohmann::json;

// The type error a "params" of `text` raises in the whole request, or 0 when it is taken.
template <class Message>
int typeErrorOf(const char *text)
{
    Message message;
    try {
        EXPECT_TRUE(message.parse(json{{"cmd", Message::kCommand}, {"params", json::parse(text)}}));
    } catch (const json::type_error &e) {
        return e.id;
    }
    return 0;
}

template <class Message>
void expectAnyParams()
{
    for (const char *text : {"null", "5", "\"x\"", "[1]", "{}", "{\"value\":[1]}"}) {
        EXPECT_EQ(typeErrorOf<Message>(text), 0) << Message::kCommand << " " << text;
    }
}

template <class Message>
void expectObjectParams()
{
    for (const char *text : {"{}", "{\"value\":[1]}"}) {
        EXPECT_EQ(typeErrorOf<Message>(text), 0) << Message::kCommand << " " << text;
    }
    for (const char *text : {"null", "5", "\"x\"", "[1]"}) {
        EXPECT_EQ(typeErrorOf<Message>(text), 302) << Message::kCommand << " " << text;
    }
}

TEST(NoParamsMessage, AnyParamsIsAcceptedAndIgnored)
{
    expectAnyParams<AlarmInfoMessage>();
    expectAnyParams<CipFieldbusResetOwnershipMessage>();
    expectAnyParams<CloseMessage>();
    expectAnyParams<DeviceDiscoveryMessage>();
    expectAnyParams<FormatLogMessage>();
    expectAnyParams<GetConfigurationMessage>();
    expectAnyParams<GetConfigurationsLogMessage>();
    expectAnyParams<GetCustomerCodeMessage>();
    expectAnyParams<GetNetworkParamsMessage>();
    expectAnyParams<GetStatisticsMessage>();
    expectAnyParams<GetStatusMessage>();
    expectAnyParams<PasswordCheckMessage>();
    expectAnyParams<ResetCipFieldbusParamsMessage>();
    expectAnyParams<ValidationMessage>();
}

TEST(NoParamsMessage, ParamsMustBeAnObjectWhoseMembersAreIgnored)
{
    expectObjectParams<AddSensorsAutomaticMessage>();
    expectObjectParams<GetCipFieldbusParamsMessage>();
    expectObjectParams<GetFieldbusParamsMessage>();
    expectObjectParams<GetModbusParamsMessage>();
    expectObjectParams<GetNicknamesParamsMessage>();
    expectObjectParams<GetRevMessage>();
    expectObjectParams<GetSensorRevMessage>();
    expectObjectParams<GetUsersMessage>();
}

} // namespace
