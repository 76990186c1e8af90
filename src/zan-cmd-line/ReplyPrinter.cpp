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

} // namespace Corvane
