// The names a user gives to the controller and to its sensors.
#pragma once

#include "BaseJsonParam.h"

#include <string>
#include <vector>

namespace Corvane {

class NicknamesParams : public BaseJsonParam {
public:
    // Writes both keys always.
    bool toJson(nlohmann::json &object) const;

    std::string getController() const { return getString("controller"); }
    void setController(std::string text) { setString("controller", text); }
    // Empty when "sensors" is absent or not an array; a non-text element raises type error 302.
    std::vector<std::string> getSensors() const;
    void setSensors(std::vector<std::string> names);
};

} // namespace Corvane
