// Reply to "users_get": {"params":{"users":[{"user_access_level":...,"user_status":...,"username":...}]}}.
#pragma once

#include "OutputMessage.h"
#include "ParserAndFormatters.h"

#include <vector>

namespace Corvane {

class GetUsersReplyMessage : public OutputMessage {
public:
    ~GetUsersReplyMessage() override;

    // Copies the list, so the caller's vector need not outlive the reply; a second call replaces
    // the first list instead of adding to it.
    void setUsers(const std::vector<UserListEntry> &list) { users = list; }
    bool fillParams(nlohmann::json &params) override;

private:
    std::vector<UserListEntry> users;
};

} // namespace Corvane
