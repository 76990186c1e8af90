// "commit": makes the written configuration active under the name of the PC that wrote it.
#pragma once

#include "InputMessage.h"

#include <string>

namespace Corvane {

class CommitMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "commit";
    static constexpr MemberOfKind kMemberKinds[] = {{"cfg_pc_name", MemberKind::Text},
                                                    {"skip_return_cfg", MemberKind::Truth}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~CommitMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    const char *getCfgPcName() const { return cfgPcName.c_str(); }
    bool getSkipReturnCfg() const { return skipReturnCfg; }

private:
    std::string cfgPcName;
    bool skipReturnCfg = false;
};

} // namespace Corvane
