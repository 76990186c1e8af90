// "firmware_update": a firmware file or package ("file") for a target ("target": "controller", "jup",
// "secure", or any other text for the sensors of "sensorsMask"), with "force" for the secure update and
// "skip_return_cfg". The target decides which of the three update operations runs.
#pragma once

#include "InputMessage.h"

#include <cstdint>
#include <string>

namespace Corvane {

class FirmwareUpdateMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "firmware_update";
    static constexpr MemberOfKind kMemberKinds[] = {{"file", MemberKind::Text},
                                                    {"target", MemberKind::Text},
                                                    {"sensorsMask", MemberKind::Whole},
                                                    {"force", MemberKind::Truth},
                                                    {"skip_return_cfg", MemberKind::Truth}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~FirmwareUpdateMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    std::string getFile() const { return file; }
    std::string getTarget() const { return target; }
    // Exact comparisons: no case folding, no trimming.
    bool isTargetController() const { return target == "controller"; }
    bool isTargetJup() const { return target == "jup"; }
    bool isTargetSecure() const { return target == "secure"; }
    // 0 for the controller, "jup" and "secure" targets, which update no sensor by mask.
    std::uint32_t getSensorsMask() const;
    // Whether the mask as given fits its 32 bits, where the target uses it: beyond them its low bits would name
    // other sensors.
    bool sensorsMaskFits() const { return sensorsMaskInRange || !updatesSensors(); }
    // Only the secure update is forced.
    bool getSecureForce() const { return isTargetSecure() && force; }
    bool getSkipReturnCfg() const { return skipReturnCfg; }

private:
    bool updatesSensors() const { return !isTargetController() && !isTargetJup() && !isTargetSecure(); }

    std::string file;
    std::string target;
    std::uint32_t sensorsMask = 0;
    bool force = false;
    bool skipReturnCfg = false;
    bool sensorsMaskInRange = true;
};

} // namespace Corvane
