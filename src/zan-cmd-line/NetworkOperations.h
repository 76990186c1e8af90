// Communication settings of the controller: the Ethernet configuration interface, the Modbus server, the
// fieldbus address table, the two MAC addresses, the CIP fieldbus module and the nicknames.
#pragma once

#include "CipFieldbusRecord.h"
#include "CipFieldbusResetOwnershipMessage.h"
#include "CommandLineArgs.h"
#include "GetCipFieldbusParamsMessage.h"
#include "GetFieldbusParamsMessage.h"
#include "GetModbusParamsMessage.h"
#include "GetNetworkParamsMessage.h"
#include "GetNicknamesParamsMessage.h"
#include "MacAddressGetMessage.h"
#include "MacAddressSetMessage.h"
#include "OperationContext.h"
#include "ResetCipFieldbusParamsMessage.h"
#include "SetCipFieldbusParamsMessage.h"
#include "SetFieldbusParamsMessage.h"
#include "SetModbusParamsMessage.h"
#include "SetNetworkParamsMessage.h"
#include "SetNicknamesParamsMessage.h"

namespace Corvane {

// The CIP settings of the last "cip_fieldbus_params_set" request, in the device's form; every CIP operation
// replaces it with what the device reports when it reads them back.
extern CipFieldbusRecord pendingCipFieldbusParams;

// Nickname slots of text1: the controller's, then sensors 1 to 6, each 17 bytes and a terminating zero.
inline constexpr std::size_t kNicknameSlotSize = 18;
inline constexpr std::size_t kNicknameSlots = 7;

int fillNetworkParamsSet(SetNetworkParamsMessage &message, CommandLineArgs &args);
int fillModbusParamsSet(SetModbusParamsMessage &message, CommandLineArgs &args);
int fillFieldbusParamsSet(SetFieldbusParamsMessage &message, CommandLineArgs &args);
// The network interface's codes for interface 1, the fieldbus module's for interface 2.
int fillMacAddressSet(MacAddressSetMessage &message, CommandLineArgs &args);
int fillMacAddressGet(MacAddressGetMessage &message, CommandLineArgs &args);
int fillCipFieldbusParamsSet(SetCipFieldbusParamsMessage &message, CommandLineArgs &args);
int fillNicknamesParamsSet(SetNicknamesParamsMessage &message, CommandLineArgs &args);

void setNetworkParams(OperationContext &context);
void getNetworkParams(OperationContext &context);
void setModbusParams(OperationContext &context);
void getModbusParams(OperationContext &context);
void setFieldbusParams(OperationContext &context);
void getFieldbusParams(OperationContext &context);
void getCipFieldbusParams(OperationContext &context);
void setCipFieldbusParams(OperationContext &context);
void resetCipFieldbusParams(OperationContext &context);
void resetCipOwnership(OperationContext &context);
void setNicknames(OperationContext &context);
void getNicknames(OperationContext &context);
void setMacAddress(OperationContext &context);
void getMacAddress(OperationContext &context);

} // namespace Corvane
