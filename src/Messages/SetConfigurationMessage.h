// "controller_cfg_set": the whole configuration to write as "params", and at top level the optional path of
// the sensor firmware that the RCS fix step of the write uses.
#pragma once

#include "ConfigurationParams.h"
#include "InputMessage.h"

#include <string>

namespace Corvane {

class SetConfigurationMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "controller_cfg_set";
    // Its members are judged whole by the configuration's own conversion.
    static constexpr RequestMembers kRequest = writes();
    ~SetConfigurationMessage() override;

    bool parse(const nlohmann::json &request) override;
    // A configuration can be hundreds of kilobytes: it is moved into the bag, not copied.
    bool parse(nlohmann::json &&request) override;
    // Replaces the held bag's content with the object's members; a non-object raises type error 302.
    bool parseParams(const nlohmann::json &params) override;

    // The held bag stays owned by the message.
    ConfigurationParams *getParams() { return &params; }
    std::string getRcsFwUpdatePath() const { return rcsFwUpdatePath; }

private:
    ConfigurationParams params;
    std::string rcsFwUpdatePath;
};

} // namespace Corvane
