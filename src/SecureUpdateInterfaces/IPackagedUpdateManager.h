// Sends one firmware component to the controller whatever the link: a process opened for a destination, the
// manifest and then the binary each as a start, chunks and a stop, and the process closed.
#pragma once

#include "ZANTypes.h"

#include <memory>
#include <string>

class ICtrlInterface;

namespace Corvane {

class IPackagedUpdateManager {
public:
    explicit IPackagedUpdateManager(ICtrlInterface *transport) : transport(transport) {}
    virtual ~IPackagedUpdateManager() = default;
    IPackagedUpdateManager(const IPackagedUpdateManager &) = delete;
    IPackagedUpdateManager &operator=(const IPackagedUpdateManager &) = delete;

    // 0, or the transport's result when a restart is pending.
    virtual int waitForReconnection();
    // Given the destination: only a process for the communication module (0) restarts the link.
    virtual void setRestartPending(bool value);

    // All results: 0 ok. A chunk size of 0 means none was given; 0xFFFFFFFF takes everything in one chunk.
    virtual int startProcess(u8 destination) = 0;
    virtual int startManifest(u32 *chunkSize) = 0;
    virtual int sendChunkManifest(std::string fileName, const u8 *data, u32 offset, u32 end, u32 total) = 0;
    // -8: the manifest is of the wrong GA/Internal type.
    virtual int stopManifest() = 0;
    // timeoutMs -1: the manager's default.
    virtual int startFile(u32 *chunkSize, u32 sensorMask, i32 timeoutMs) = 0;
    virtual int sendChunkFile(std::string fileName, const u8 *data, u32 offset, u32 end, u32 total) = 0;
    virtual int stopFile() = 0;
    virtual int stopProcess(bool force) = 0;

    bool isRestartPending() const { return restartPending; }

protected:
    bool restartPending = false;
    // Borrowed from the connection for the life of the manager; never opened, closed or deleted here.
    ICtrlInterface *transport;
};

// The manager that fits the run-time type of `transport`, or none.
std::unique_ptr<IPackagedUpdateManager> createPackagedUpdateManager(ICtrlInterface *transport);

} // namespace Corvane
