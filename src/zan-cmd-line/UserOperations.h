// User, password and customer-code operations (codes 21, 22, 27, 28, 112 to 117).
#pragma once

#include "CommandLineArgs.h"
#include "CreateUserMessage.h"
#include "DeleteUserMessage.h"
#include "GetCustomerCodeMessage.h"
#include "GetUsersMessage.h"
#include "OperationContext.h"
#include "PasswordCheckMessage.h"
#include "PasswordSetMessage.h"
#include "ResetUserMessage.h"
#include "SetCustomerCodeMessage.h"
#include "SetUserMessage.h"

namespace Corvane {

int fillCustomerCodeGet(GetCustomerCodeMessage &message, CommandLineArgs &args);
int fillCustomerCodeSet(SetCustomerCodeMessage &message, CommandLineArgs &args);
int fillPasswordCheck(PasswordCheckMessage &message, CommandLineArgs &args);
int fillPasswordChange(PasswordSetMessage &message, CommandLineArgs &args);
int fillUsersGet(GetUsersMessage &message, CommandLineArgs &args);
int fillUserSet(SetUserMessage &message, CommandLineArgs &args);
int fillUserCreate(CreateUserMessage &message, CommandLineArgs &args);
int fillUserDelete(DeleteUserMessage &message, CommandLineArgs &args);
int fillUserReset(ResetUserMessage &message, CommandLineArgs &args);

void setCustomerCode(OperationContext &context);   // 21
void getCustomerCode(OperationContext &context);   // 22
void changePassword(OperationContext &context);    // 27
void checkPassword(OperationContext &context);     // 28
void listUsers(OperationContext &context);         // 112
void setUserAccessLevel(OperationContext &context); // 113
void createUser(OperationContext &context);        // 114
void resetUserPassword(OperationContext &context); // 115
void createServiceUser(OperationContext &context); // 116
void deleteUser(OperationContext &context);        // 117

} // namespace Corvane
