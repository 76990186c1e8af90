// The packaged firmware update: scan the package, select what applies to this installation, and send each
// selected component through the manager that fits the link, with progress reports, up to five attempts per
// component and a wait for the controller after each.
#include "ComManager.h"

#include "BinaryNotSecureUpdateManager.h"
#include "CapabilityFlags.h"
#include "Clock.h"
#include "ComHelper.h"
#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "FirmwarePackage.h"
#include "IPackagedUpdateManager.h"
#include "InterruptRequest.h"
#include "Log.h"
#include "PackagedUpdateCodes.h"
#include "ParserAndFormatters.h"
#include "SensorCount.h"
#include "SensorInfo.h"
#include "ZANControllerVariables.h"
#include "ZANIdCodes.h"
#include "ZANPayloadStatus.h"
#include "ZANSensorVariables.h"
#include "ZANUpdate.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace Corvane {

namespace {

constexpr int kAttempts = 5;
constexpr u32 kRestartWaitMs = 6000;
// This limit applies inside an attempt, where running out of it still leaves a retry. The longer
// one below applies after a successful attempt, where running out ends the whole run.
constexpr u32 kAttemptReconnectSeconds = 30;
constexpr u32 kComponentReconnectSeconds = 60;
// Sensor masks are eight bits wide: bit n-1 for node n.
constexpr u8 kMaxMaskNode = 8;
// A manifest without a version tag.
constexpr u32 kNoVersion = 0xFFFFFFFFu;

// A failure of the whole run, with the text that "Update process error" reports.
class RunFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The sensor destinations: the configured sensors, or those that fit the firmware flavour.
bool toSensors(u8 dst)
{
    return dst == ZAN_MANIFEST_DST_SENSORS || dst == ZAN_MANIFEST_DST_FLAVOURED_SENSORS;
}

// A termination signal held during the transfer: the run ends before the next step, never retried.
void stopIfInterrupted()
{
    // Inside an attempt this exception is caught by send() like any other failure. What stops the
    // retry is that send() tests pending() again in its handler.
    if (InterruptRequest::pending()) {
        throw RunFailure("Stopped by a termination signal");
    }
}

// The caches of one run: read on first need, read again while still unknown, never refreshed once known.
struct RunCaches {
    // Zero stands for "not yet known" in both revisions and in the sensor count, and an empty
    // vector does the same for the sensor records, so no separate valid flags are kept.
    u32 tiHwRev = 0;
    u32 ethHwRev = 0;
    u32 sensorCount = 0;
    std::vector<SensorInfo> sensors;
};

// The legacy boot-loader operations of this manager, for the manager of the CP2130 link.
class BootloaderOperations final : public IBootloaderUpdateOperations {
public:
    explicit BootloaderOperations(ComManager &manager) : manager(manager) {}

    int startBootloaderController(u32 *blockSize) override { return manager.startBootloaderController(blockSize); }
    int sendFlashController(const u8 *image, u32 offset, u32 end, u32 total) override
    {
        return manager.sendFlashController(image, offset, end, total);
    }
    int terminateUpdateController() override { return manager.terminateUpdateController(); }
    int startBootloaderSlaves(u32 sensorMask, u32 *blockSize) override
    {
        return manager.startBootloaderSlaves(sensorMask, blockSize);
    }
    int sendFlashSlaves(const u8 *image, u32 offset, u32 end, u32 total) override
    {
        return manager.sendFlashSlaves(image, offset, end, total);
    }
    int terminateUpdateSlaves() override { return manager.terminateUpdateSlaves(); }
    int startBootloaderUpload(u32 node) override { return manager.startBootloaderUpload(node); }
    int openSensorFwUpdateSession(u32 length, u32 *chunkSize) override
    {
        return manager.openSensorFwUpdateSession(length, chunkSize);
    }
    int sendFwData(const u8 *image, u32 offset, u32 end, u32 total) override
    {
        return manager.sendFwData(image, offset, end, total);
    }
    int closeSensorFwUpdateSession(u32 checksum) override { return manager.closeSensorFwUpdateSession(checksum); }

private:
    // Held by reference and not owned: the manager must outlive this adapter. runPackagedUpdate()
    // ensures it by keeping the run, and the adapter inside it, on its own stack.
    ComManager &manager;
};

// One instance serves one call of runPackagedUpdate(). The order is fixed: select() for the
// components of the package, computeTotal() over the chosen ones, then send() for one component
// after another. The hardware and sensor caches, the byte counters and the throttle are shared by
// all components; a failure leaves as an exception, except for a configuration that could not be
// kept.
class PackagedUpdateRun {
public:
    // The cast gives null for any other kind of update manager. The pointer therefore doubles as
    // the switch that decides which security fields select() accepts and whether attempt() has to
    // bind the boot-loader operations.
    PackagedUpdateRun(ComManager &manager, UpdateProgressCallback progress, IPackagedUpdateManager &updater,
                      u8 sensorMask, bool force, bool *restarted)
        : manager(manager), progress(progress), updater(updater), sensorMask(sensorMask), force(force),
          restarted(restarted), notSecure(dynamic_cast<BinaryNotSecureUpdateManager *>(&updater)), bootloader(manager)
    {
    }

    FirmwarePackage::Selection select(UpdateComponent &component);
    // False when the configuration could not be kept before a controller component: the run stops at once.
    bool send(UpdateComponent &component);
    // Must run before the first send(): sendChunks() divides by this total, and the progress
    // callback receives it as the full amount. Manifests count as well as binaries, because both
    // are sent in chunks that advance the progress.
    void computeTotal(const std::vector<std::unique_ptr<UpdateComponent>> &components)
    {
        for (const auto &c : components) {
            total += c->manifestSize + c->binarySize;
        }
    }

    // Public because runPackagedUpdate() reads it after the exception has unwound the run, to
    // answer with the specific error code instead of the general one.
    bool gaInternal = false;

private:
    void readHardwareRevisions();
    void attempt(UpdateComponent &component, const std::string &name, u32 &componentBytes);
    void sendChunks(UpdateComponent &component, const std::string &name, bool manifest, u32 chunkSize,
                    u32 &componentBytes);
    // A component counts as installed only once its target runs the package's version; the controller and the
    // sensors report theirs in the manifest's form, as their firmware revision word.
    void checkVersion(const UpdateComponent &component);
    void report(const std::string &component, const std::string &phase, u32 transferred);

    ComManager &manager;
    UpdateProgressCallback progress;
    IPackagedUpdateManager &updater;
    u8 sensorMask;
    bool force;
    bool *restarted;
    BinaryNotSecureUpdateManager *notSecure;
    BootloaderOperations bootloader;
    RunCaches caches;
    u32 total = 0;
    // Bytes of the components already finished. It grows only after a successful attempt, so bytes
    // sent by a failed attempt never enter it.
    u32 done = 0;
    ComManagerDetail::ReportThrottle throttle;
};

// The callback is optional. The count passed in spans the whole run, not the single component, so
// callers add the bytes of the current attempt to `done` themselves.
void PackagedUpdateRun::report(const std::string &component, const std::string &phase, u32 transferred)
{
    if (progress != nullptr) {
        progress(component, phase, static_cast<int>(transferred), static_cast<int>(total));
    }
}

void PackagedUpdateRun::readHardwareRevisions()
{
    // Both values are needed to skip the queries. If an earlier call learned just one of them, the
    // code below fetches the other and leaves the known one alone.
    if (caches.tiHwRev != 0 && caches.ethHwRev != 0) {
        return;
    }
    bool known = false;
    // In boot mode the boot revision is asked first, because it decides whether the two hardware
    // queries below can be used at all. A nonzero check result fills both caches with fixed values
    // and skips those queries.
    if (comSessionState.bootMode) {
        u32 bootRevision = 0;
        if (!manager.getBootVariable(0, 0, 255, &bootRevision)) {
            throw PackageError("Error checking boot revision");
        }
        if (ZANIdCodes_checkBootRevision(bootRevision) != 0) {
            // Old boot loaders cannot tell their hardware: they only ever ran on these revisions.
            caches.tiHwRev = 0x20001;
            caches.ethHwRev = 4;
            known = true;
        }
    }
    if (!known && caches.tiHwRev == 0) {
        u32 value = 0;
        if (!manager.getControllerFwHwRev(CORVANE_CTRL_REV_HARDWARE, CORVANE_CTRL_REV_HARDWARE, &value)) {
            throw PackageError("Error checking HW revision from boot");
        }
        // Only the low 24 bits are kept, so 0x05020001 would become 0x020001. The compatibility
        // check in select() works on this reduced form.
        caches.tiHwRev = value & 0xFFFFFF;
    }
    if (!known && caches.ethHwRev == 0) {
        u32 value = 0;
        if (!manager.getControllerFwHwRev(CORVANE_CTRL_REV_COM_HARDWARE, CORVANE_CTRL_REV_COM_HARDWARE, &value)) {
            throw PackageError("Error checking COM HW revision from boot");
        }
        caches.ethHwRev = value;
    }
    ZAN_LOG_DEBUG("tiHwRev: %?i", caches.tiHwRev);
    ZAN_LOG_DEBUG("ethHwRev: %?i", caches.ethHwRev);
}

// Decides whether one component applies, and prepares it for sending by filling its node mask. A
// mere mismatch answers NotSelected and the scan can go on; an unreadable device or an
// incompatible controller image throws instead.
FirmwarePackage::Selection PackagedUpdateRun::select(UpdateComponent &component)
{
    using Selection = FirmwarePackage::Selection;
    ZANManifestCtx &m = component.manifestCtx;
    bool securityMatches = false;
    // The link decides which packages fit: the non-secure manager takes a component whose three
    // security fields are all zero, any other manager one whose three fields are all nonzero. A
    // mixture, such as 0, 1, 1, is refused by both.
    if (notSecure != nullptr) {
        ZAN_LOG_DEBUG("BinaryNotSecureUpdateManager");
        securityMatches = m.securityC == 0 && m.securityB == 0 && m.securityA == 0;
    } else {
        ZAN_LOG_DEBUG("!BinaryNotSecureUpdateManager");
        securityMatches = m.securityC != 0 && m.securityB != 0 && m.securityA != 0;
    }
    ZAN_LOG_DEBUG("checkInterfaceAndCFWSecurity: %b", securityMatches);
    ZAN_LOG_DEBUG("manifestFileCtx.dst: %?i", m.dst);
    ZAN_LOG_DEBUG("manifestFileCtx.deviceFamily: %?i", m.deviceFamily);
    ZAN_LOG_DEBUG("manifestFileCtx.deviceModel: %?i", m.deviceModel);
    ZAN_LOG_DEBUG("manifestFileCtx.fwFlavor: %?i", static_cast<i32>(m.fwFlavor));
    if (!securityMatches) {
        ZAN_LOG_INFO("Update not selected: No match for interface and cfw security");
        return Selection::NotSelected;
    }

    component.nodeMask = 0;
    if (toSensors(m.dst)) {
        const bool flavoured = m.dst == ZAN_MANIFEST_DST_FLAVOURED_SENSORS;
        // A flavour of -1 is replaced by 0 before the compatibility check sees it. `m` refers to
        // the component's own manifest data, so the replacement stays with the component
        // afterwards.
        if (flavoured && m.deviceFamily == ZAN_MANIFEST_FAMILY_FLAVOURED_SENSORS &&
            static_cast<i32>(m.fwFlavor) == -1) {
            m.fwFlavor = 0;
        }
        u32 mask = 0;
        // The count and the records go in from the run's caches and are filled there, so a package
        // with several sensor components queries the sensors just once when the reads succeed.
        if (manager.getSensorMaskForUpdate(flavoured, m.deviceFamily, m.deviceModel, static_cast<i32>(m.fwFlavor),
                                           &mask, &caches.sensorCount, caches.sensors) != 0) {
            throw PackageError("Error checking node mask to use with " + component.f);
        }
        // The caller's mask can narrow the choice but not widen it. With matching sensors 0x07 and
        // a caller mask of 0x05, sensors 1 and 3 are updated; with 0x08 nothing is left and the
        // component is skipped.
        component.nodeMask = mask & sensorMask;
        if (component.nodeMask == 0) {
            ZAN_LOG_INFO("Update not selected: No sensors matches with current update file.");
            return Selection::NotSelected;
        }
        ZAN_LOG_INFO("Sensor nodeMask for current update file: %X", component.nodeMask);
    } else if (m.dst == ZAN_MANIFEST_DST_COMMUNICATION_MODULE || m.dst == ZAN_MANIFEST_DST_CONTROLLER) {
        // Has to precede both branches: the controller check needs tiHwRev and the communication
        // module check compares with ethHwRev.
        readHardwareRevisions();
        if (m.dst == ZAN_MANIFEST_DST_CONTROLLER) {
            const int r = ZANIdCodes_isUpdateCompatible(component.versionText().c_str(), m.version, caches.tiHwRev);
            ZAN_LOG_DEBUG("ZANIdCodes_isUpdateCompatible: %?i", r);
            // An incompatible controller image throws, unlike a communication module for other
            // hardware, which is just passed over further down. A package may thus carry several
            // module variants, but not a controller image that does not fit.
            if (r < 0) {
                ZAN_LOG_INFO("Update not selected: ZANIdCodes_isUpdateCompatible %?i", r);
                throw PackageError("FW revision" + component.versionText() + "is not compatabile with hw rev" +
                                   formatVersion(caches.tiHwRev, false) + "of the controller");
            }
        } else if (m.deviceFamily != ZAN_MANIFEST_FAMILY_COMMUNICATION_MODULE || m.deviceModel != caches.ethHwRev) {
            ZAN_LOG_INFO("Update not selected: wrong deviceFamily or deviceModel");
            return Selection::NotSelected;
        }
    }
    ZAN_LOG_DEBUG("Update selected: %s", component.f);
    return Selection::Selected;
}

// Serves both halves of a component, since manifest and binary differ only in buffer,
// update-manager call and messages. componentBytes belongs to the caller and carries on from the
// manifest into the binary.
void PackagedUpdateRun::sendChunks(UpdateComponent &component, const std::string &name, bool manifest, u32 chunkSize,
                                   u32 &componentBytes)
{
    const u32 size = manifest ? component.manifestSize : component.binarySize;
    const u8 *data = manifest ? component.manifest.data() : component.binary.data();
    // The ranges are half open and the last one is cut to the size: 1000 bytes in chunks of 256
    // end at 256, 512, 768 and 1000. An empty buffer sends nothing. The chunk size must not be
    // zero, or the offset would never advance.
    for (u32 offset = 0; offset < size;) {
        stopIfInterrupted();
        // Computed so that a chunk size of 0xFFFFFFFF takes the rest in one chunk without wrapping.
        const u32 end = chunkSize >= size - offset ? size : offset + chunkSize;
        const int r = manifest ? updater.sendChunkManifest(component.f + ".mf", data, offset, end, size)
                               : updater.sendChunkFile(component.f, data, offset, end, size);
        if (r != 0) {
            if (manifest) {
                ZAN_LOG_DEBUG("Send manifest error: %?i", r);
                throw RunFailure("Cannot send manifest chunk at " + std::to_string(offset));
            }
            throw RunFailure("Cannot send binary chunk at " + std::to_string(offset));
        }
        componentBytes += end - offset;
        // The bytes are counted for each chunk, but log and callback follow the throttle's pace.
        // With 300 bytes done, 200 of this component sent and 1000 in total, the figure is 50
        // percent. The division is done in double, so the multiplication by 100 cannot overflow.
        if (throttle.due()) {
            const int percent = static_cast<int>(static_cast<double>(done + componentBytes) * 100.0 / total);
            if (manifest) {
                ZAN_LOG_INFO("File %s send manifest: %?i%%", component.f, percent);
            } else {
                ZAN_LOG_INFO("File %s update progress: %?i%%", component.f, percent);
            }
            report(name, "send-fw", done + componentBytes);
        }
        offset = end;
    }
}

// Runs the whole sequence for one component once: session, process, manifest, binary, process end.
// Any step that fails throws, and send() then starts again from the first step, so nothing here
// resumes a partial transfer.
void PackagedUpdateRun::attempt(UpdateComponent &component, const std::string &name, u32 &componentBytes)
{
    const u8 dst = component.manifestCtx.dst;
    // Bound anew for each attempt and before startProcess(), since this manager works through the
    // legacy boot-loader operations and needs the size and checksum of the current image.
    if (notSecure != nullptr) {
        notSecure->bind(&bootloader, component.binarySize, component.imageCrc());
    }
    if (!manager.keepAliveSession(nullptr)) {
        throw RunFailure("Cannot authenticate");
    }
    if (updater.startProcess(dst) != 0) {
        throw RunFailure("Cannot start process");
    }
    u32 chunkSize = 0;
    if (updater.startManifest(&chunkSize) != 0) {
        throw RunFailure("Cannot start manifest");
    }
    // A zero left by startManifest() has to be caught here, because sendChunks() would loop on the
    // same offset forever.
    if (chunkSize == 0) {
        throw RunFailure("Missing Chunk size in start manifest");
    }
    sendChunks(component, name, true, chunkSize, componentBytes);
    const int stopped = updater.stopManifest();
    if (stopped != 0) {
        ZAN_LOG_DEBUG("Stop manifest error: %?i", stopped);
        // This answer is about the type of the package, so sending it again would not help. The
        // flag makes send() give up after this attempt.
        if (stopped == PackagedUpdateCode::WrongGaInternalType) {
            gaInternal = true;
            throw RunFailure("FW update error: incorrect GA/Internal type used");
        }
        throw RunFailure("Cannot stop manifest");
    }
    // Destinations other than sensors pass an empty mask, whatever the component's nodeMask holds.
    const u32 mask = toSensors(dst) ? component.nodeMask : 0;
    const i32 timeout = dst == ZAN_MANIFEST_DST_FLAVOURED_SENSORS ? 25'000 : -1;
    // Cleared so that a startFile() that reports no size is noticed, instead of the manifest's
    // chunk size being used for the binary.
    chunkSize = 0;
    if (updater.startFile(&chunkSize, mask, timeout) != 0) {
        throw RunFailure("Cannot start binary");
    }
    if (chunkSize == 0) {
        throw RunFailure("Missing Chunk size in start file");
    }
    // Set once startFile() has succeeded and before the first binary chunk, so the session state
    // already says boot mode while the controller's image is being sent.
    if (dst == ZAN_MANIFEST_DST_CONTROLLER) {
        comSessionState.bootMode = true;
    }
    sendChunks(component, name, false, chunkSize, componentBytes);
    // The binary becomes the target's firmware with the next step; until then the old one stays.
    stopIfInterrupted();
    if (updater.stopFile() != 0) {
        throw RunFailure("Cannot stop binary");
    }
    // A controller component restarts its target before the process is closed, so the link has to
    // be back before stopProcess() can be sent. A controller that is not found within this wait
    // fails the attempt, which may then be repeated.
    if (dst == ZAN_MANIFEST_DST_CONTROLLER) {
        report("ctrl", "restart", done + componentBytes);
        ZAN_LOG_INFO("Waiting for controller restart");
        ComManagerDetail::waitMs(kRestartWaitMs);
        *restarted = true;
        ZAN_LOG_DEBUG("Check controller running...");
        if (!manager.checkReconnection(kAttemptReconnectSeconds, true)) {
            ZAN_LOG_ERROR("Cannot find controller after restart");
            throw RunFailure("Cannot complete post-update checks");
        }
    }
    ZAN_LOG_INFO("Stop component %s update", component.f);
    // The controller installs the component in this step: when it fails, nothing new may be running.
    if (updater.stopProcess(force) != 0) {
        throw RunFailure("Cannot stop process");
    }
}

void PackagedUpdateRun::checkVersion(const UpdateComponent &component)
{
    const ZANManifestCtx &m = component.manifestCtx;
    // Without a version in the manifest there is nothing to compare with, so the component passes
    // unchecked.
    if (m.version == kNoVersion) {
        return;
    }
    // Never returns: it logs both versions and throws. The callers below rely on this and have no
    // code for continuing after a mismatch.
    const auto mismatch = [&](const std::string &target, u32 running) {
        ZAN_LOG_ERROR("Component %s: %s runs version 0x%08X, the package's is 0x%08X", component.f, target, running,
                      m.version);
        throw RunFailure("Component " + component.f + " not installed");
    };
    if (m.dst == ZAN_MANIFEST_DST_CONTROLLER) {
        u32 running = 0;
        if (!manager.getControllerFwHwRev(CORVANE_CTRL_REV_FIRMWARE, CORVANE_CTRL_REV_FIRMWARE, &running)) {
            throw RunFailure("Cannot read the version of component " + component.f);
        }
        if (running != m.version) {
            mismatch("the controller", running);
        }
    } else if (toSensors(m.dst)) {
        // Only the sensors that were sent the image are asked; for node 3 the tested bit is 0x04.
        // The first sensor with another version, or without an answer, ends the check and with it
        // the run.
        for (u8 node = 1; node <= kMaxMaskNode; ++node) {
            if ((component.nodeMask & (1u << (node - 1))) == 0) {
                continue;
            }
            u32 running = 0;
            if (!manager.getFwHwRevSensor(node, CORVANE_SENSOR_REV_FIRMWARE, &running, true)) {
                throw RunFailure("Cannot read the version of component " + component.f);
            }
            if (running != m.version) {
                mismatch("sensor " + std::to_string(node), running);
            }
        }
    }
}

// Repeats attempt() until it succeeds or retrying is pointless, then waits for the controller and
// checks the installed version. What happens after the loop is outside the try block, so a missing
// controller or a wrong version there ends the run without another attempt.
bool PackagedUpdateRun::send(UpdateComponent &component)
{
    stopIfInterrupted();
    const u8 dst = component.manifestCtx.dst;
    const std::string name = componentName(dst);
    if (dst == ZAN_MANIFEST_DST_CONTROLLER) {
        // Comes before anything is sent, and only once for all attempts, so that the configuration
        // is kept while the old firmware still runs. False leaves fastTiming and the retry loop
        // untouched.
        if (!manager.stashSystemConfiguration()) {
            return false;
        }
        capabilityFlags.fastTiming = true;
    }
    gaInternal = false;
    for (int attemptNumber = 1;; ++attemptNumber) {
        // Starts at zero for each attempt, so after a failure the reported progress falls back to
        // `done` instead of counting the repeated bytes twice.
        u32 componentBytes = 0;
        ZAN_LOG_INFO("Starting component %s update", component.f);
        report(name, "send-fw", done);
        try {
            attempt(component, name, componentBytes);
            capabilityFlags.fastTiming = false;
            done += componentBytes;
            break;
        } catch (const std::exception &e) {
            ZAN_LOG_ERROR("Error during component %s update: %s", component.f, std::string(e.what()));
            // The fast timing stays on between attempts and is switched off here when the
            // component is given up, or above when it succeeds, so it does not leak into later
            // traffic.
            if (attemptNumber == kAttempts || gaInternal || InterruptRequest::pending()) {
                capabilityFlags.fastTiming = false;
                throw RunFailure("Failed component " + component.f + " update");
            }
        }
    }
    ZAN_LOG_INFO("Completed component %s update", component.f);
    report(name, "restart", done);
    ComManagerDetail::waitMs(kRestartWaitMs);
    ZAN_LOG_INFO("Waiting for controller restart");
    ZAN_LOG_DEBUG("Check controller running...");
    if (!manager.checkReconnection(kComponentReconnectSeconds, true)) {
        ZAN_LOG_ERROR("Cannot find controller after restart");
        throw RunFailure("Cannot complete post-update checks");
    }
    checkVersion(component);
    manager.logParamVersAfterUpgrade();
    return true;
}

} // namespace

// Answers 0 with the mask, -1 when the sensor count cannot be read and -2 when the sensor records
// cannot. The count and the vector are in and out: values already present are used without asking
// the device. nodeMask must not be null.
int ComManager::getSensorMaskForUpdate(bool flavourMatch, u32 deviceFamily, u32 deviceModel, i32 fwFlavor,
                                       u32 *nodeMask, u32 *sensorCount, std::vector<SensorInfo> &sensors)
{
    *nodeMask = 0;
    if (*sensorCount == 0) {
        const std::optional<u32> places = readSensorCount(*this);
        if (!places) {
            ZAN_LOG_ERROR("Cannot determine the number of sensors configured!");
            return -1;
        }
        *sensorCount = *places;
    }
    // Without a flavour match every configured place gets its bit: three sensors give (1 << 3) - 1
    // = 0x07. The sensor records are not needed for that and are not read.
    if (!flavourMatch) {
        *nodeMask = (1u << *sensorCount) - 1u;
        return 0;
    }
    if (sensors.empty()) {
        const bool read = readSensorRecords(*this, sensors, *sensorCount);
        if (!read) {
            ZAN_LOG_ERROR("Cannot get sensor info!");
            return -2;
        }
    }
    for (const SensorInfo &sensor : sensors) {
        const u32 kind = getSensorModelType(sensor.getHwid());
        const int r = ZANIdCodes_isFlavorCompatible(deviceFamily, static_cast<u32>(fwFlavor), 0, kind);
        ZAN_LOG_INFO("updateFwFlavor: %?i hw id: %?i ret:  %?i", fwFlavor, kind, r);
        // The mask goes by the sensor's id, not by its position in the vector. The range test
        // comes before the shift, so an id of 0 or above 8 is left out instead of shifting by a
        // wrong amount.
        if (r >= 0 && sensor.getId() >= 1 && sensor.getId() <= kMaxMaskNode) {
            *nodeMask |= 1u << (sensor.getId() - 1);
        }
    }
    return 0;
}

bool ComManager::runPackagedUpdate(std::string packagePath, bool force, u8 sensorMask, bool *restarted, int *errorCode)
{
    bool restartedScratch = false;
    int errorScratch = 0;
    restarted = restarted != nullptr ? restarted : &restartedScratch;
    errorCode = errorCode != nullptr ? errorCode : &errorScratch;
    *errorCode = PackagedUpdateCode::Ok;

    // A missing connection and an interface without an update manager both end as a null updater
    // and get the same error code. The updater is declared before the run, which holds a reference
    // to it.
    std::unique_ptr<IPackagedUpdateManager> updater =
        connection ? createPackagedUpdateManager(connection->getCtrlInterface()) : nullptr;
    if (!updater) {
        ZAN_LOG_ERROR("Ctrl interface unknown or not supporting secure update");
        *errorCode = PackagedUpdateCode::NoUpdateManager;
        return false;
    }
    if (updateProgressCallback != nullptr) {
        updateProgressCallback("none", "open-file", 0, 0);
    }
    std::ifstream file(packagePath, std::ios::binary);
    if (!file) {
        ZAN_LOG_ERROR("Cannot open Update file: %s", packagePath);
        *errorCode = PackagedUpdateCode::PackageNotOpened;
        return false;
    }

    PackagedUpdateRun run(*this, updateProgressCallback, *updater, sensorMask, force, restarted);
    std::vector<std::unique_ptr<UpdateComponent>> components;
    bool scanned = false;
    bool result = false;
    try {
        // The selection runs during the scan, so the vector holds the chosen components only. If
        // the scan throws, `scanned` stays false and the empty vector is not mistaken for a
        // package with nothing to update.
        components = FirmwarePackage::scan(file, [&run](UpdateComponent &component) { return run.select(component); });
        scanned = true;
        ZAN_LOG_INFO("Found %?i update files", components.size());
        // Components go out by descending destination number. The stable sort keeps those with the
        // same destination in the order in which the package lists them.
        std::stable_sort(components.begin(), components.end(),
                         [](const auto &a, const auto &b) { return a->manifestCtx.dst > b->manifestCtx.dst; });
        run.computeTotal(components);
        for (auto &component : components) {
            if (!run.send(*component)) {
                // The configuration could not be kept: nothing of the controller is touched, no code is set.
                return false;
            }
        }
        // Also reached when nothing was selected, as the loop then has no rounds: the call returns
        // true while the error code says NothingSelected.
        result = true;
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Update process error: %s", std::string(e.what()));
        result = false;
    }
    // A package that could not be read is a failure, not a package without anything to update.
    if (scanned && components.empty()) {
        *errorCode = PackagedUpdateCode::NothingSelected;
    } else if (run.gaInternal) {
        *errorCode = PackagedUpdateCode::WrongGaInternalType;
    } else if (!result) {
        *errorCode = PackagedUpdateCode::Failed;
    }
    return result;
}

} // namespace Corvane
