// User, password and customer-code operations (codes 21, 22, 27, 28, 112 to 117). Only the customer-code
// requests' fills are part of this build; their rows answer with notInThisBuild.
#pragma once

#include "CommandLineArgs.h"
#include "GetCustomerCodeMessage.h"
#include "SetCustomerCodeMessage.h"

namespace Corvane {

int fillCustomerCodeGet(GetCustomerCodeMessage &message, CommandLineArgs &args);
int fillCustomerCodeSet(SetCustomerCodeMessage &message, CommandLineArgs &args);

} // namespace Corvane
