// "factory_reset": restores the controller's factory settings. "full" is required (true without "params");
// "no_check" chooses the reset without the check, "skip_return_cfg" a reply without the configuration.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class FactoryResetMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "factory_reset";
    static constexpr MemberOfKind kMemberKinds[] = {
        {"full", MemberKind::Truth}, {"no_check", MemberKind::Truth}, {"skip_return_cfg", MemberKind::Truth}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~FactoryResetMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    bool getFull() const { return full; }
    bool getNoCheck() const { return noCheck; }
    bool getSkipReturnCfg() const { return skipReturnCfg; }

private:
    bool full = true;
    bool noCheck = false;
    bool skipReturnCfg = false;
};

} // namespace Corvane
