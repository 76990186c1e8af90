// One controller user as a parameter bag: name, role and state texts, and the password of a request.
#pragma once

#include "BaseJsonParam.h"

#include <string>

namespace Corvane {

class UserParam : public BaseJsonParam {
public:
    bool parse(const nlohmann::json *value) { return BaseJsonParam::parse(value); }
    // The password is never written.
    void toJson(nlohmann::json &object) const;

    std::string getUsername() const { return getString("username"); }
    std::string getPassword() const { return getString("password"); }
    std::string getUserAccessLevel() const { return getString("user_access_level"); }
    void setUsername(std::string text) { setString("username", text); }
    void setUserAccessLevel(std::string text) { setString("user_access_level", text); }
    void setUserStatus(std::string text) { setString("user_status", text); }
};

} // namespace Corvane
