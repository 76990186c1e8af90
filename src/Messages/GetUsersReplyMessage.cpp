/*
 * Turns each stored user entry into a JSON object by way of UserParam, which receives the role and
 * state as formatted texts. The objects keep the order of the stored list.
 */
#include "GetUsersReplyMessage.h"

#include "UserParam.h"

#include <cstring>
#include <string>

namespace Corvane {

GetUsersReplyMessage::~GetUsersReplyMessage() = default;

bool GetUsersReplyMessage::fillParams(nlohmann::json &params)
{
    // With no users the reply still carries "users" as [], not null.
    nlohmann::json list = nlohmann::json::array();
    for (const UserListEntry &entry : users) {
        // The device's name field may fill all 16 bytes without a terminator.
        UserParam user;
        user.setUsername(std::string(entry.name, strnlen(entry.name, sizeof entry.name)));
        user.setUserAccessLevel(formatUserRole(entry.role));
        user.setUserStatus(formatUserState(entry.state));
        nlohmann::json object = nlohmann::json::object();
        user.toJson(object);
        list.push_back(std::move(object));
    }
    params["users"] = std::move(list);
    return true;
}

} // namespace Corvane
