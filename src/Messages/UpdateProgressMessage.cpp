/*
 * Keeps the latest firmware-transfer report from setProgress and renders it on request as a JSON
 * line or as plain text.
 */
#include "UpdateProgressMessage.h"

#include <utility>

namespace Corvane {

UpdateProgressMessage::~UpdateProgressMessage() = default;

void UpdateProgressMessage::setProgress(std::string componentText, std::string phaseText,
                                        std::uint32_t transferredCount, std::uint32_t totalCount)
{
    // Both texts are taken by value and moved in, so a temporary argument needs no further copy.
    component = std::move(componentText);
    phase = std::move(phaseText);
    transferred = transferredCount;
    total = totalCount;
}

bool UpdateProgressMessage::toJson(std::string &text)
{
    nlohmann::json root = {
        {"cmd", "firmware_update_progress"},
        {"params", {{"component", component}, {"phase", phase}, {"total", total}, {"transferred", transferred}}}};
    text = writeCompactReplacing(root);
    return true;
}

// Overwrites whatever the text held; the closing newline is part of the result.
bool UpdateProgressMessage::toText(std::string &text)
{
    text = "Component: " + component + " - phase: " + phase + " - Transferred: " + std::to_string(transferred) +
           " Total: " + std::to_string(total) + " \n";
    return true;
}

} // namespace Corvane
