// "r620a_cfg_set": the complete field set of one R620A sensor, translated into an R620ASensorConfig.
#pragma once

#include "BaseJsonParam.h"
#include "InputMessage.h"
#include "R620ASensorConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Corvane {

class SetR620ASensorConfigurationMessage : public InputMessage, public BaseJsonParam {
public:
    static constexpr const char kCommand[] = "r620a_cfg_set";
    static constexpr MemberOfKind kMemberKinds[] = {{"fieldset_id", MemberKind::Whole},
                                                    {"sensor_id", MemberKind::Whole}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~SetR620ASensorConfigurationMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    R620ASensorConfig getSensorConfig() const { return config; }
    std::uint8_t getFieldsetId() const { return fieldsetId; }
    std::uint8_t getSensorId() const { return sensorId; }
    // The first value the device could not hold as given ("fields[1].working_mode 300", or a near end beyond
    // the far end); empty when every value fits. The request is taken either way: the operation refuses it.
    const std::string &getOutOfRange() const { return outOfRange; }

private:
    void noteOutOfRange(const std::string &where, const std::string &what);
    // The steps of parseParams: the target ids, a 3-D sensor's placement and view, then each field.
    bool readIds(const ParamMap &map);
    bool readCone3dPlacement(const ParamMap &map, const std::string &fov);
    bool readField(const nlohmann::json &element, std::size_t index, bool cone3d, bool cone);

    std::uint8_t fieldsetId = 0;
    std::uint8_t sensorId = 0;
    R620ASensorConfig config;
    std::string outOfRange;
};

} // namespace Corvane
