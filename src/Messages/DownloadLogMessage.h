// "log_download": the event log as a signed report into "file". Its "file" reader is shared by the other two
// commands that name a file ("sensors_debug_info_download", "log_verify").
#pragma once

#include "InputMessage.h"

#include <string>

namespace Corvane {

class DownloadLogMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "log_download";
    static constexpr RequestMembers kRequest = kReads;
    ~DownloadLogMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    const char *getFile() const { return file.c_str(); }

private:
    std::string file;
};

} // namespace Corvane
