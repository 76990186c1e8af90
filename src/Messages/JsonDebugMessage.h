// One log line as JSON: {"cmd":"debug_message","level":...,"message":...}.
#pragma once

#include "OutputMessage.h"

#include <string>

namespace Corvane {

class JsonDebugMessage : public OutputMessage {
public:
    ~JsonDebugMessage() override;

    void setLevel(int priority) { level = priority; }
    void setMessage(std::string text) { message = std::move(text); }
    // The priority as a word; 2 (critical) and 6 (information) both read "info".
    std::string levelText() const;

    bool toJson(std::string &text) override;
    bool toText(std::string &text) override;

private:
    int level = 6;
    std::string message;
};

} // namespace Corvane
