// Communication progress line: {"cmd":"com_progress","params":{...}}.
#pragma once

#include "OutputMessage.h"

#include <cstdint>
#include <string>

namespace Corvane {

// Holds one phase text with its two counters; setProgress replaces the three together, and toJson
// and toText render them.
class UpdateComProgressMessage : public OutputMessage {
public:
    ~UpdateComProgressMessage() override;

    void setProgress(std::string phase, std::uint32_t transferred, std::uint32_t total);

    bool toJson(std::string &text) override;
    bool toText(std::string &text) override;

private:
    std::string phase;
    std::uint32_t transferred = 0;
    // Until setProgress is called, a report reads 0 of 100.
    std::uint32_t total = 100;
};

} // namespace Corvane
