// Network settings of the controller: the Ethernet interface, the Modbus server, both MAC addresses, nicknames.
#pragma once

#include "CommandLineArgs.h"
#include "GetModbusParamsMessage.h"
#include "GetNetworkParamsMessage.h"
#include "GetNicknamesParamsMessage.h"
#include "MacAddressGetMessage.h"
#include "MacAddressSetMessage.h"
#include "OperationContext.h"
#include "SetModbusParamsMessage.h"
#include "SetNetworkParamsMessage.h"
#include "SetNicknamesParamsMessage.h"

#include <cstddef>

namespace Corvane {

// Nickname slots of text1: the controller's, then sensors 1 to 6, each 17 bytes and a terminating zero.
inline constexpr std::size_t kNicknameSlotSize = 18;
inline constexpr std::size_t kNicknameSlots = 7;

int fillNetworkParamsSet(SetNetworkParamsMessage &message, CommandLineArgs &args);
int fillModbusParamsSet(SetModbusParamsMessage &message, CommandLineArgs &args);
// The network interface's codes for interface 1, the fieldbus module's for interface 2.
int fillMacAddressSet(MacAddressSetMessage &message, CommandLineArgs &args);
int fillMacAddressGet(MacAddressGetMessage &message, CommandLineArgs &args);
int fillNicknamesParamsSet(SetNicknamesParamsMessage &message, CommandLineArgs &args);

void setNetworkParams(OperationContext &context);
void getNetworkParams(OperationContext &context);
void setModbusParams(OperationContext &context);
void getModbusParams(OperationContext &context);
void setNicknames(OperationContext &context);
void getNicknames(OperationContext &context);
void setMacAddress(OperationContext &context);
void getMacAddress(OperationContext &context);

} // namespace Corvane
