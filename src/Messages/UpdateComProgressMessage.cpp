/*
 * Keeps the latest progress report from setProgress and renders it on request as a JSON line or as
 * plain text.
 */
#include "UpdateComProgressMessage.h"

#include <utility>

namespace Corvane {

UpdateComProgressMessage::~UpdateComProgressMessage() = default;

void UpdateComProgressMessage::setProgress(std::string phaseText, std::uint32_t transferredCount,
                                           std::uint32_t totalCount)
{
    phase = std::move(phaseText);
    transferred = transferredCount;
    total = totalCount;
}

// Builds the root object itself, command name included, and reports success in every case.
bool UpdateComProgressMessage::toJson(std::string &text)
{
    nlohmann::json root = {{"cmd", "com_progress"},
                           {"params", {{"phase", phase}, {"total", total}, {"transferred", transferred}}}};
    text = writeCompactReplacing(root);
    return true;
}

bool UpdateComProgressMessage::toText(std::string &text)
{
    // The text puts the transferred count before the total.
    text = "Phase: " + phase + " - Done: " + std::to_string(transferred) + " Total: " + std::to_string(total) + " \n";
    return true;
}

} // namespace Corvane
