// Firmware components over the controller's HTTP(S) update interface: one PUT per operation on the
// connection's keep-alive session, each answered with a small JSON object.
#pragma once

#include "IPackagedUpdateManager.h"
#include "UpdateResponse.h"

#include <string>
#include <utility>
#include <vector>

namespace Corvane {

class HttpJSONSecureUpdateManager : public IPackagedUpdateManager {
public:
    using HeaderList = std::vector<std::pair<std::string, std::string>>;
    // A reply body longer than this is refused.
    static constexpr u32 kMaxReplySize = 1023;

    explicit HttpJSONSecureUpdateManager(ICtrlInterface *transport) : IPackagedUpdateManager(transport) {}

    int startProcess(u8 destination) override;
    int startManifest(u32 *chunkSize) override;
    int sendChunkManifest(std::string fileName, const u8 *data, u32 offset, u32 end, u32 total) override;
    int stopManifest() override;
    int startFile(u32 *chunkSize, u32 sensorMask, i32 timeoutMs) override;
    int sendChunkFile(std::string fileName, const u8 *data, u32 offset, u32 end, u32 total) override;
    int stopFile() override;
    int stopProcess(bool force) override;

    // 0 ok; the transport's negative result; -1 body not fully written; -2 reply not understood, too long or
    // reporting an error.
    int sendRequest(std::string path, HeaderList headers, const u8 *body, u32 size, UpdateResponse &response,
                    i32 timeoutMs);
    int sendJson(std::string path, HeaderList headers, const std::string &body, UpdateResponse &response,
                 i32 timeoutMs);
    int sendBinary(std::string path, HeaderList headers, const u8 *body, u32 size, UpdateResponse &response);
    int sendChunk(std::string path, std::string fileName, const u8 *data, u32 offset, u32 end, u32 total);
};

} // namespace Corvane
