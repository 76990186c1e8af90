// The state of one digital input of the controller and of its two channels.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

namespace Corvane {

struct InputStatus {
    std::uint8_t id = 0;
    bool status = false;
    bool error = false;
    bool used = false;
    bool ch1 = false;
    bool ch2 = false;

    void set(std::uint8_t newId, bool newStatus, bool newError, bool newUsed, bool newCh1, bool newCh2)
    {
        id = newId;
        status = newStatus;
        error = newError;
        used = newUsed;
        ch1 = newCh1;
        ch2 = newCh2;
    }
    void toJson(nlohmann::json &object) const;
};

} // namespace Corvane
