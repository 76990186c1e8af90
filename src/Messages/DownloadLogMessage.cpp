/*
 * Reads the name of the file to write; parsing succeeds only if readString does.
 */
#include "DownloadLogMessage.h"

namespace Corvane {

DownloadLogMessage::~DownloadLogMessage() = default;

bool DownloadLogMessage::parseParams(const nlohmann::json &params)
{
    return readString(toParamMap(params), "file", file);
}

} // namespace Corvane
