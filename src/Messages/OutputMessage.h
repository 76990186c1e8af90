// Base of everything written as a JSON line: replies, progress, log and device-list lines.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Corvane {

class OutputMessage {
public:
    OutputMessage() = default;
    OutputMessage(const OutputMessage &) = delete;
    OutputMessage &operator=(const OutputMessage &) = delete;
    virtual ~OutputMessage();

    // The reply as one compact JSON text, members in key order. False, with `text` untouched, when the
    // reply's own members cannot be written. Text that is not valid UTF-8 raises type error 316.
    virtual bool toJson(std::string &text);
    virtual bool toText(std::string &text);
    // Reply-specific top-level members and parameters; the base adds none. "params" is written when
    // fillParams leaves it other than empty.
    virtual bool addTopLevel(nlohmann::json &root);
    virtual bool fillParams(nlohmann::json &params);

    void setSuccess(bool value) { success = value; }
    bool getSuccess() const { return success; }
    void setClick(bool value)
    {
        click = value;
        hasClick = true;
    }
    void setErrorCode(const char *text);
    const std::string &getErrorCode() const { return errorCode; }

    // Compact JSON; strict about UTF-8 (replies).
    static std::string writeCompact(const nlohmann::json &value);
    // Compact JSON with invalid UTF-8 replaced (progress and log lines, which must never fail).
    static std::string writeCompactReplacing(const nlohmann::json &value);

private:
    bool success = false;
    bool click = false;
    bool hasClick = false;
    std::string errorCode;
};

} // namespace Corvane
