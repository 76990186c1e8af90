// The state of one safety output (OSSD) as the controller reports it.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

namespace Corvane {

struct OssdStatus {
    std::uint8_t id = 0;
    bool status = false;
    bool error = false;

    void set(std::uint8_t newId, bool newStatus, bool newError)
    {
        id = newId;
        status = newStatus;
        error = newError;
    }
    void toJson(nlohmann::json &object) const;
};

} // namespace Corvane
