// Communication settings of the controller: the Ethernet configuration interface, the Modbus server, the
// fieldbus address table, the two MAC addresses, the CIP fieldbus module and the nicknames (codes 53 to 58 and
// 62 to 71).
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
int fillNetworkParamsGet(GetNetworkParamsMessage &message, CommandLineArgs &args);
int fillModbusParamsSet(SetModbusParamsMessage &message, CommandLineArgs &args);
int fillModbusParamsGet(GetModbusParamsMessage &message, CommandLineArgs &args);
int fillFieldbusParamsSet(SetFieldbusParamsMessage &message, CommandLineArgs &args);
int fillFieldbusParamsGet(GetFieldbusParamsMessage &message, CommandLineArgs &args);
// 68 for interface 1, 70 for interface 2; 69 and 71 for the reads.
int fillMacAddressSet(MacAddressSetMessage &message, CommandLineArgs &args);
int fillMacAddressGet(MacAddressGetMessage &message, CommandLineArgs &args);
int fillCipFieldbusParamsGet(GetCipFieldbusParamsMessage &message, CommandLineArgs &args);
int fillCipFieldbusParamsSet(SetCipFieldbusParamsMessage &message, CommandLineArgs &args);
int fillCipFieldbusParamsReset(ResetCipFieldbusParamsMessage &message, CommandLineArgs &args);
int fillCipFieldbusResetOwnership(CipFieldbusResetOwnershipMessage &message, CommandLineArgs &args);
int fillNicknamesParamsSet(SetNicknamesParamsMessage &message, CommandLineArgs &args);
int fillNicknamesParamsGet(GetNicknamesParamsMessage &message, CommandLineArgs &args);

void setNetworkParams(OperationContext &context);        // 53
void getNetworkParams(OperationContext &context);        // 54
void setModbusParams(OperationContext &context);         // 55
void getModbusParams(OperationContext &context);         // 56
void setFieldbusParams(OperationContext &context);       // 57
void getFieldbusParams(OperationContext &context);       // 58
void getCipFieldbusParams(OperationContext &context);    // 62
void setCipFieldbusParams(OperationContext &context);    // 63
void resetCipFieldbusParams(OperationContext &context);  // 64
void resetCipOwnership(OperationContext &context);       // 65
void setNicknames(OperationContext &context);            // 66
void getNicknames(OperationContext &context);            // 67
void setMacAddress(OperationContext &context);           // 68, 70
void getMacAddress(OperationContext &context);           // 69, 71

} // namespace Corvane
