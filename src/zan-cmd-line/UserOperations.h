// User, password and customer-code operations: the customer code, the password change and check, the user list,
// a user's access level, creation, password and deletion, and the service user.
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
int fillUserSet(SetUserMessage &message, CommandLineArgs &args);
int fillUserCreate(CreateUserMessage &message, CommandLineArgs &args);
int fillUserDelete(DeleteUserMessage &message, CommandLineArgs &args);
int fillUserReset(ResetUserMessage &message, CommandLineArgs &args);

void setCustomerCode(OperationContext &context);
void getCustomerCode(OperationContext &context);
void changePassword(OperationContext &context);
void checkPassword(OperationContext &context);
void listUsers(OperationContext &context);
void setUserAccessLevel(OperationContext &context);
void createUser(OperationContext &context);
void resetUserPassword(OperationContext &context);
void createServiceUser(OperationContext &context);
void deleteUser(OperationContext &context);

} // namespace Corvane
