/*
 * Drives an update over HTTP: each step is one POST-like exchange of a path, headers and a body
 * for a short JSON reply. The start, chunk and stop methods build their bodies and pass through
 * sendJson or sendBinary into sendRequest, which does the transport work and turns the outcome
 * into an int, 0 meaning success. The steps share the transport and its mutex, and the caller
 * drives their order.
 */
#include "HttpJSONSecureUpdateManager.h"

#include "ICtrlInterface.h"
#include "Log.h"

#include <nlohmann/json.hpp>

#include <array>
#include <mutex>

namespace Corvane {

namespace {

// A reply's maxChunkSize as the caller's chunk size: nothing usable below 1.
u32 chunkSizeOf(const UpdateResponse &response)
{
    // The sign is tested before the cast: -1 would otherwise become 4294967295.
    return response.getMaxChunkSize() > 0 ? static_cast<u32>(response.getMaxChunkSize()) : 0;
}

} // namespace

int HttpJSONSecureUpdateManager::sendRequest(std::string path, HeaderList headers, const u8 *body, u32 size,
                                             UpdateResponse &response, i32 timeoutMs)
{
    // Held from the write until the reply is parsed, so another thread using this mutex cannot
    // take the reply to this request.
    std::lock_guard<std::recursive_mutex> guard(transport->mutex());
    const int written = transport->writeTo(path.c_str(), 1, headers.empty() ? nullptr : &headers,
                                           static_cast<u32>(headers.size()), body, size, timeoutMs);
    if (written < 0) {
        return written;
    }
    // The count covers the body alone, so a request without a body must give 0 here. After a short
    // write no reply is read.
    if (written != static_cast<int>(size)) {
        return -1;
    }
    // One byte more than a reply may have tells an oversized reply from a full one.
    std::array<u8, kMaxReplySize + 2> reply{};
    // At most kMaxReplySize + 1 bytes arrive in a zeroed buffer one byte longer, so the text stays
    // zero-terminated even when the reply is oversized.
    const int received = transport->read(reply.data(), kMaxReplySize + 1, 0);
    if (received < 0) {
        ZAN_LOG_ERROR("Read bytes does not match");
        return received;
    }
    const char *text = reinterpret_cast<const char *>(reply.data());
    ZAN_LOG_TRACE("HTTP <== %s %s", path, std::string(text));
    // An empty reply counts as success and leaves the response as the caller built it.
    if (received == 0) {
        return 0;
    }
    if (received > static_cast<int>(kMaxReplySize)) {
        ZAN_LOG_ERROR("Cannot parse response");
        return -2;
    }
    bool understood = false;
    // The JSON library's exceptions end here and give the same -2 as a reply that parse refuses.
    try {
        understood = response.parse(text);
    } catch (const nlohmann::json::exception &) {
        understood = false;
    }
    if (!understood) {
        ZAN_LOG_ERROR("Cannot parse response");
        return -2;
    }
    // The device's own error number goes to the log only; the caller gets -2.
    if (response.getError() != 0) {
        ZAN_LOG_ERROR("Update error: %?i", response.getError());
        return -2;
    }
    return 0;
}

int HttpJSONSecureUpdateManager::sendJson(std::string path, HeaderList headers, const std::string &body,
                                          UpdateResponse &response, i32 timeoutMs)
{
    ZAN_LOG_TRACE("HTTP ==> %s: %s", path, body);
    return sendRequest(std::move(path), std::move(headers), reinterpret_cast<const u8 *>(body.data()),
                       static_cast<u32>(body.size()), response, timeoutMs);
}

int HttpJSONSecureUpdateManager::sendBinary(std::string path, HeaderList headers, const u8 *body, u32 size,
                                            UpdateResponse &response)
{
    ZAN_LOG_TRACE("HTTP ==> %s: %u bytes", path, size);
    return sendRequest(std::move(path), std::move(headers), body, size, response, -1);
}

// `data` is the start of the whole buffer, not of the chunk, and must hold at least `end` bytes.
// `end` is exclusive while Content-Range names the last byte: offset 4096, end 8192, total 10000
// sends 4096 bytes as "bytes 4096-8191/10000".
int HttpJSONSecureUpdateManager::sendChunk(std::string path, std::string fileName, const u8 *data, u32 offset, u32 end,
                                           u32 total)
{
    if (data == nullptr || end <= offset) {
        return -1;
    }
    HeaderList headers = {{"X-Update-Filename", std::move(fileName)},
                          {"Content-Range", "bytes " + std::to_string(offset) + "-" + std::to_string(end - 1) + "/" +
                                                std::to_string(total)}};
    UpdateResponse response;
    return sendBinary(std::move(path), std::move(headers), data + offset, end - offset, response);
}

int HttpJSONSecureUpdateManager::startProcess(u8 destination)
{
    // Set before the request goes out, and kept whatever its result.
    setRestartPending(destination != 0);
    UpdateResponse response;
    return sendJson("/startProcessUpdate", {}, R"({"dst":)" + std::to_string(destination) + "}", response, -1);
}

int HttpJSONSecureUpdateManager::startManifest(u32 *chunkSize)
{
    *chunkSize = 0;
    UpdateResponse response;
    const int result = sendJson("/startManifestUpdate", {}, "", response, -1);
    if (result == 0) {
        *chunkSize = chunkSizeOf(response);
    }
    return result;
}

int HttpJSONSecureUpdateManager::sendChunkManifest(std::string fileName, const u8 *data, u32 offset, u32 end, u32 total)
{
    return sendChunk("/chunkManifestUpdate", std::move(fileName), data, offset, end, total);
}

int HttpJSONSecureUpdateManager::stopManifest()
{
    UpdateResponse response;
    return sendJson("/stopManifestUpdate", {}, "", response, -1);
}

int HttpJSONSecureUpdateManager::startFile(u32 *chunkSize, u32 sensorMask, i32 timeoutMs)
{
    ZAN_LOG_INFO("HTTPJSONSecureUpdate ==> startFile {sensorMask: %u}", sensorMask);
    *chunkSize = 0;
    UpdateResponse response;
    // A zero mask sends an empty body rather than a zero value; a mask of 5 sends
    // {"sensorMask":5}.
    const std::string body = sensorMask != 0 ? R"({"sensorMask":)" + std::to_string(sensorMask) + "}" : "";
    const int result = sendJson("/startFileUpdate", {}, body, response, timeoutMs);
    if (result == 0) {
        *chunkSize = chunkSizeOf(response);
    }
    return result;
}

int HttpJSONSecureUpdateManager::sendChunkFile(std::string fileName, const u8 *data, u32 offset, u32 end, u32 total)
{
    ZAN_LOG_INFO("HTTPJSONSecureUpdate ==> sendChunkFile (%u / %u)", offset, total);
    return sendChunk("/chunkFileUpdate", std::move(fileName), data, offset, end, total);
}

int HttpJSONSecureUpdateManager::stopFile()
{
    UpdateResponse response;
    return sendJson("/stopFileUpdate", {}, "", response, -1);
}

int HttpJSONSecureUpdateManager::stopProcess(bool force)
{
    UpdateResponse response;
    const int result = sendJson("/stopProcessUpdate", {}, force ? R"({"force":1})" : R"({"force":0})", response, -1);
    // Reconnection is awaited only once the stop request has succeeded; its result then becomes
    // this method's.
    if (result != 0) {
        return result;
    }
    return waitForReconnection();
}

} // namespace Corvane
