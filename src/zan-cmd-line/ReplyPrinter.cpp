#include "ReplyPrinter.h"

#include "ErrorWords.h"
#include "JsonDebugMessage.h"
#include "LineWriter.h"
#include "Log.h"
#include "UpdateComProgressMessage.h"
#include "UpdateProgressMessage.h"

#include <atomic>
#include <exception>

namespace Corvane {

namespace {

std::atomic<bool> csvModeFlag{false};

const std::string kJsonOutputError =
    std::string(R"({"error_code":")") + ErrorWord::JsonOutputError + R"(","success":false})";

// An interim line (log or progress). Its writer replaces invalid UTF-8, so forming it does not fail; should
// it fail all the same, the line is dropped: logging the failure here would re-enter the logging channel.
void printInterimLine(OutputMessage &message)
{
    std::string text;
    if (!csvModeFlag.load()) {
        try {
            if (!message.toJson(text)) {
                return;
            }
        } catch (const std::exception &) {
            return;
        }
    }
    LineWriter::writeLine(text);
}

} // namespace

void setCsvMode(bool enabled)
{
    csvModeFlag.store(enabled);
}

bool csvMode()
{
    return csvModeFlag.load();
}

void printReply(OutputMessage &message, bool json)
{
    std::string text;
    if (!csvModeFlag.load()) {
        try {
            // A reply that refuses to form itself still answers its request with one line.
            const bool formed = json ? message.toJson(text) : message.toText(text);
            if (!formed) {
                text = json ? kJsonOutputError : "Format Text Error";
            }
        } catch (const std::exception &e) {
            ZAN_LOG_ERROR(std::string(e.what()));
            text = json ? kJsonOutputError : "Format Text Error";
        }
    }
    LineWriter::writeLine(text);
}

void onLogLine(int priority, std::string text)
{
    JsonDebugMessage message;
    message.setLevel(priority);
    message.setMessage(std::move(text));
    printInterimLine(message);
}

void onComProgress(std::string phase, int transferred, int total)
{
    UpdateComProgressMessage message;
    message.setProgress(std::move(phase), static_cast<std::uint32_t>(transferred), static_cast<std::uint32_t>(total));
    printInterimLine(message);
}

void onUpdateProgress(std::string component, std::string phase, int transferred, int total)
{
    UpdateProgressMessage message;
    message.setProgress(std::move(component), std::move(phase), static_cast<std::uint32_t>(transferred),
                        static_cast<std::uint32_t>(total));
    printInterimLine(message);
}

namespace {

struct PasswordResult {
    int code;
    const char *line;
    const char *word; // null: the caller's fallback
};

constexpr PasswordResult kPasswordResults[] = {
    {0, "Login ok", nullptr},
    {1, "Wrong password", ErrorWord::InvalidPassword},
    {2, "User not operative", ErrorWord::UndefinedPassword},
    {3, "Password not compliant", ErrorWord::NotCompliantPassword},
    {4, "Operation ok", nullptr},
    {5, "Operation reading error", nullptr},
    {6, "Login is locked", ErrorWord::AccountLocked},
    {7, "Password is expired", ErrorWord::ExpiredPassword},
    {8, "Operation timeout", ErrorWord::TimeoutError},
    {9, "Internal flash unlocking timeout", nullptr},
    {10, "Operation writing error", nullptr},
    {11, "User memory is full", ErrorWord::UserMemoryFull},
    {12, "User is not active", ErrorWord::UserInactive},
    {13, "User identification error", ErrorWord::UserIdentificationError},
    {14, "User is not found", ErrorWord::UserNotFound},
    {15, "User already exists", ErrorWord::UserAlreadyExists},
    {16, "User not auth", ErrorWord::UserNotAuthenticated},
    {200, "Operation running", nullptr},
};

} // namespace

bool mapPasswordResult(int code, int expected, std::string &word, const char *fallback)
{
    if (code == expected) {
        word.clear();
        return true;
    }
    const char *line = "Unknown";
    const char *chosen = nullptr;
    for (const PasswordResult &result : kPasswordResults) {
        if (result.code == code) {
            line = result.line;
            chosen = result.word;
            break;
        }
    }
    ZAN_LOG_INFO(std::string(line));
    if (chosen == nullptr) {
        chosen = fallback != nullptr ? fallback : "";
    }
    word = chosen;
    return false;
}

} // namespace Corvane
