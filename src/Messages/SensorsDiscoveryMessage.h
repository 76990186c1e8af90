// "sensors_discovery": lists the sensors that answer on the controller's bus, with the number to expect.
#pragma once

#include "InputMessage.h"

#include <cstdint>

namespace Corvane {

class SensorsDiscoveryMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "sensors_discovery";
    ~SensorsDiscoveryMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    std::int32_t getSensorsNum() const { return sensorsNum; }
    // Whether "sensors_num" as given fits the 32 bits of the variable it is written to.
    bool sensorsNumFits() const { return sensorsNumInRange; }

    // The reader that "sensors_id_assign_automatic" shares: "sensors_num", 0 when missing, and whether it fits.
    static bool readSensorsNum(const nlohmann::json &params, std::int32_t &sensorsNum, bool &fits);

private:
    std::int32_t sensorsNum = 0;
    bool sensorsNumInRange = true;
};

} // namespace Corvane
