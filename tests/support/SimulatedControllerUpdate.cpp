// The controller's firmware-update interface: the eight operations of a packaged update, over HTTP (PUT on
// one path each, JSON replies) and over the USB bulk link (tagged command records).
#include "SimulatedController.h"

#include "ZANUpdate.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Corvane::Testing {

namespace {

// Runs one update state machine behind two transports. answerUpdateHttp and answerUpdateCommand
// each decode their own request form, take the mutex and pass plain numbers and bytes to
// updateOperation, then encode its error code and chunk size for their side. The expected order is
// start process, manifest (start, chunks, stop), file (start, chunks, stop), stop process.
// Progress lives in the secureUpdate state, where a negative dst means that no process is running.
// New firmware versions become visible when the process stops, not when the file does.
constexpr int kErrorOutOfOrder = 2;
constexpr int kErrorBadChunk = 3;
constexpr int kErrorIncomplete = 4;
constexpr int kErrorGaInternal = 1119;

// The operations by their command number on the bulk link.
enum Operation : u8 {
    // The values are the command numbers 0 to 7 of the bulk link, which are passed on without
    // conversion, so the order must stay.
    kStartProcess,
    kStartManifest,
    kChunkManifest,
    kStopManifest,
    kStartFile,
    kChunkFile,
    kStopFile,
    kStopProcess,
};

// An operation over HTTP: its path, the JSON number its body carries (if any) and whether its body is a chunk
// with a Content-Range.
struct HttpEndpoint {
    Operation operation;
    const char *path;
    // Null when the operation takes no number; the body is then not parsed as JSON.
    const char *numberKey;
    bool chunk;
};

constexpr HttpEndpoint kHttpEndpoints[] = {
    {kStartProcess, "/startProcessUpdate", "dst", false},    {kStartManifest, "/startManifestUpdate", nullptr, false},
    {kChunkManifest, "/chunkManifestUpdate", nullptr, true}, {kStopManifest, "/stopManifestUpdate", nullptr, false},
    {kStartFile, "/startFileUpdate", "sensorMask", false},   {kChunkFile, "/chunkFileUpdate", nullptr, true},
    {kStopFile, "/stopFileUpdate", nullptr, false},          {kStopProcess, "/stopProcessUpdate", "force", false},
};

// The operations that answer the chunk size the controller takes.
bool answersChunkSize(u8 operation)
{
    return operation == kStartManifest || operation == kStartFile;
}

// "bytes first-last/total"
bool parseRange(const std::string &text, u32 &first, u32 &last, u32 &total)
{
    unsigned long a = 0;
    unsigned long b = 0;
    unsigned long t = 0;
    // All three numbers are required: "bytes 0-99/250" gives 0, 99 and 250, while a range without
    // a numeric total is refused.
    if (std::sscanf(text.c_str(), "bytes %lu-%lu/%lu", &a, &b, &t) != 3) {
        return false;
    }
    first = static_cast<u32>(a);
    last = static_cast<u32>(b);
    total = static_cast<u32>(t);
    return true;
}

u32 jsonNumber(const std::vector<u8> &body, const char *key, bool &ok)
{
    ok = true;
    // An empty body counts as the number 0, not as an error. Malformed JSON, a missing key or a
    // value that is not a number clears ok instead.
    if (body.empty()) {
        return 0;
    }
    try {
        const auto json = nlohmann::json::parse(body.begin(), body.end());
        return json.at(key).get<u32>();
    } catch (const nlohmann::json::exception &) {
        ok = false;
        return 0;
    }
}

} // namespace

// Reads the version out of the collected manifest and stores it where dst points: 1 is the
// controller's own revision word, 2 and 3 are the sensors chosen by the mask. A manifest that does
// not parse, or a version of 0xFFFFFFFF, leaves the old versions in place.
void SimulatedController::installManifestVersion(const SimSecureUpdate &u)
{
    ZANManifestCtx manifest{};
    ZANUpdate_initManifestCtx(&manifest);
    u32 position = 0;
    if (ZANUpdate_parseManifest(&manifest, u.manifest.data(), static_cast<u32>(u.manifest.size()), &position) != 0 ||
        manifest.version == 0xFFFFFFFFu) {
        return;
    }
    if (u.dst == 1) {
        _state.revisionWords[1] = manifest.version;
    } else if (u.dst == 2 || u.dst == 3) {
        for (std::size_t i = 0; i < _state.sensors.size(); ++i) {
            // Bit 0 is the first sensor: mask 5 selects the sensors at index 0 and 2.
            if ((u.sensorMask & (1u << i)) != 0) {
                _state.sensors[i].firmwareVersion = manifest.version;
            }
        }
    }
}

// Callers must hold the mutex, as this changes the shared state. The result is 0 or one of the
// error codes above, and chunkSize is written just by the two start operations that answer one.
int SimulatedController::updateOperation(u8 operation, u32 number, u32 offset, u32 last, u32 total,
                                         const std::string &fileName, const u8 *data, u32 size, u32 *chunkSize)
{
    SimSecureUpdate &u = _state.secureUpdate;
    // Accepted at any time, even in the middle of another update, whose collected data is dropped.
    // The list of installed updates is kept.
    if (operation == kStartProcess) {
        u.dst = static_cast<int>(number);
        u.manifest.clear();
        u.binary.clear();
        u.fileNames.clear();
        u.manifestStopped = false;
        u.sensorMask = 0;
        return 0;
    }
    if (u.dst < 0) {
        return kErrorOutOfOrder;
    }
    const bool manifestChunk = operation == kChunkManifest;
    if (manifestChunk || operation == kChunkFile) {
        std::vector<u8> &target = manifestChunk ? u.manifest : u.binary;
        const u32 limit = manifestChunk ? u.manifestChunkSize : u.fileChunkSize;
        // The first test refuses a manifest chunk after the manifest was stopped and a file chunk
        // before it. Chunks must join without gaps: with 100 bytes collected, 50 more need offset
        // 100, last 149 and a total of at least 150. The empty size is ruled out before offset +
        // size - 1 could wrap.
        if ((manifestChunk == u.manifestStopped) || offset != target.size() || size == 0 || size > limit ||
            last != offset + size - 1 || total <= last) {
            return kErrorBadChunk;
        }
        target.insert(target.end(), data, data + size);
        // One name is kept per accepted chunk, for manifest and file alike.
        u.fileNames.push_back(fileName);
        return 0;
    }
    if (operation == kStartManifest) {
        *chunkSize = u.manifestChunkSize;
        return 0;
    }
    if (operation == kStopManifest) {
        if (u.manifest.empty()) {
            return kErrorIncomplete;
        }
        // The manifest stays open after this error, so a file cannot be started.
        if (u.wrongGaInternal) {
            return kErrorGaInternal;
        }
        u.manifestStopped = true;
        return 0;
    }
    if (operation == kStartFile) {
        if (!u.manifestStopped) {
            return kErrorOutOfOrder;
        }
        u.sensorMask = number;
        *chunkSize = u.fileChunkSize;
        return 0;
    }
    if (operation == kStopFile) {
        if (u.binary.empty()) {
            return kErrorIncomplete;
        }
        // Stores copies of what was received, because the next start process clears the originals.
        u.installed.push_back({static_cast<u8>(u.dst), u.sensorMask, u.manifest, u.binary});
        if ((u.dst == 2 || u.dst == 3) && u.sensorInternalFirmwareAfterUpdate != 0) {
            for (std::size_t i = 0; i < _state.sensors.size(); ++i) {
                if ((u.sensorMask & (1u << i)) != 0) {
                    _state.sensors[i].variables[56] = u.sensorInternalFirmwareAfterUpdate;
                }
            }
        }
        // From the next request on, both transports treat the controller as down, so stop process
        // can no longer reach it through them.
        if (u.dst == 1 && u.staysDownAfterRestart) {
            _state.silent = true;
        }
        return 0;
    }
    if (operation == kStopProcess) {
        // A refused stop still ends the process and installs no version, so the host has to begin
        // again with start process. The counter lets a test refuse a set number of times.
        if (u.stopProcessRefusals > 0) {
            --u.stopProcessRefusals;
            u.dst = -1;
            return kErrorIncomplete;
        }
        // The component's firmware runs from here on.
        if (!u.keepsOldFirmware && !u.binary.empty()) {
            installManifestVersion(u);
        }
        u.dst = -1;
        return 0;
    }
    return kErrorOutOfOrder;
}

// Returns false, with the reply untouched, when the path is none of the table's. Any other outcome
// returns true, including errors, which travel in the JSON body.
bool SimulatedController::answerUpdateHttp(const std::string &path, const std::string &contentRange,
                                           const std::string &fileName, const std::vector<u8> &body,
                                           UpdateHttpReply &reply)
{
    const auto endpoint = std::find_if(std::begin(kHttpEndpoints), std::end(kHttpEndpoints),
                                       [&path](const HttpEndpoint &e) { return path == e.path; });
    if (endpoint == std::end(kHttpEndpoints)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    // Checked under the lock, since an update that ends with the controller down sets this flag
    // from the same state machine.
    if (_state.silent) {
        reply.status = 503;
        reply.contentType = "text/plain";
        reply.body = "down";
        return true;
    }
    const Operation op = endpoint->operation;
    bool ok = true;
    u32 number = 0;
    u32 first = 0;
    u32 last = 0;
    u32 total = 0;
    if (endpoint->numberKey != nullptr) {
        number = jsonNumber(body, endpoint->numberKey, ok);
    } else if (endpoint->chunk) {
        ok = parseRange(contentRange, first, last, total);
    }
    u32 chunkSize = 0;
    // A body or range that could not be read is reported as a bad chunk and leaves the update
    // state unchanged.
    const int error = ok ? updateOperation(op, number, first, last, total, fileName, body.data(),
                                           static_cast<u32>(body.size()), &chunkSize)
                         : kErrorBadChunk;
    // This error alone changes the HTTP status; the others keep the status the reply came with.
    if (error == kErrorGaInternal) {
        reply.status = 500;
        reply.body = R"({"error": 1119})";
        return true;
    }
    nlohmann::json answer = {{"error", error}};
    if (error == 0 && answersChunkSize(op)) {
        answer["maxChunkSize"] = chunkSize;
    }
    reply.body = answer.dump();
    return true;
}

std::vector<u8> SimulatedController::answerUpdateCommand(const std::vector<u8> &command)
{
    // The sensor mask travels in tag 255, which the protocol library reads only through an extension: take it
    // out here and decode the rest.
    std::vector<u8> plain;
    // Without the tag, a start file command selects all sensors.
    u32 sensorMask = 0xFFFFFFFFu;
    std::size_t pos = 0;
    // A record is a tag byte, a little-endian 32-bit length and the data, so a 4-byte value takes
    // 9 bytes.
    while (pos + 5 <= command.size()) {
        const u8 tag = command[pos];
        const u32 length = static_cast<u32>(command[pos + 1]) | static_cast<u32>(command[pos + 2]) << 8 |
                           static_cast<u32>(command[pos + 3]) << 16 | static_cast<u32>(command[pos + 4]) << 24;
        // The loop condition guarantees that the subtraction cannot go below zero; adding the
        // length to the position instead could overflow for a huge length.
        if (length > command.size() - pos - 5) {
            return {};
        }
        if (tag == 255 && length == 4) {
            sensorMask = static_cast<u32>(command[pos + 5]) | static_cast<u32>(command[pos + 6]) << 8 |
                         static_cast<u32>(command[pos + 7]) << 16 | static_cast<u32>(command[pos + 8]) << 24;
        } else {
            plain.insert(plain.end(), command.begin() + static_cast<long>(pos),
                         command.begin() + static_cast<long>(pos + 5 + length));
        }
        pos += 5 + length;
    }
    ZANSecureUpdateCmd record{};
    ZANUpdate_initCommand(&record);
    if (plain.empty() || ZANUpdate_decodeCommand(&record, plain.data(), static_cast<u32>(plain.size())) != 0 ||
        record.command > 7) {
        return {};
    }
    std::lock_guard<std::mutex> lock(_mutex);
    if (_state.silent) {
        return {};
    }
    const u8 op = record.command;
    // Start process carries its destination in param2 and start file uses the mask taken out
    // above, matching the JSON numbers of the HTTP form.
    const u32 number = op == kStartProcess ? record.param2 : op == kStartFile ? sensorMask : 0;
    std::string fileName;
    // A null pointer or a length of 0xFFFFFFFF is treated as no name; the chunk data below follows
    // the same rule and gets size 0.
    if (record.data != nullptr && record.dataLength != 0xFFFFFFFFu) {
        fileName.assign(reinterpret_cast<const char *>(record.data), record.dataLength);
    }
    const u32 size = record.data2 != nullptr && record.data2Length != 0xFFFFFFFFu ? record.data2Length : 0;
    u32 chunkSize = 0;
    const int error = updateOperation(op, number, record.param4, record.param5, record.param6, fileName, record.data2,
                                      size, &chunkSize);
    ZANSecureUpdateCmd answer{};
    ZANUpdate_initCommand(&answer);
    answer.command = record.command;
    // The bulk link reports this error as -8 in an unsigned field, 0xFFFFFFF8; the other codes are
    // the same as over HTTP.
    answer.param8 = error == kErrorGaInternal ? static_cast<u32>(-8) : static_cast<u32>(error);
    if (error == 0 && answersChunkSize(op)) {
        answer.param9 = chunkSize;
    }
    std::vector<u8> out(64);
    u32 written = 0;
    if (ZANUpdate_encodeCommand(&answer, out.data(), static_cast<u32>(out.size()), &written) != 0) {
        return {};
    }
    // The buffer was allocated larger than the answer and is cut to the bytes encoded. An empty
    // result is kept for commands that get no answer.
    out.resize(written);
    return out;
}

} // namespace Corvane::Testing
