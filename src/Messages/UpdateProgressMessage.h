// Firmware-transfer progress line: {"cmd":"firmware_update_progress","params":{...}}.
#pragma once

#include "OutputMessage.h"

#include <cstdint>
#include <string>

namespace Corvane {

// Holds the component, its phase and two counters; setProgress replaces the four together, and
// toJson and toText render them.
class UpdateProgressMessage : public OutputMessage {
public:
    ~UpdateProgressMessage() override;

    void setProgress(std::string component, std::string phase, std::uint32_t transferred, std::uint32_t total);

    bool toJson(std::string &text) override;
    bool toText(std::string &text) override;

private:
    std::string component;
    std::string phase;
    std::uint32_t transferred = 0;
    // Until setProgress is called, a report reads 0 of 100.
    std::uint32_t total = 100;
};

} // namespace Corvane
