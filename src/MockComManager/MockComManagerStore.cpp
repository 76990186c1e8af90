// The device file: where it lives, how it is opened, read, written, kept when corrupt and normalised.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "AtomicFileWriter.h"
#include "BoundedRead.h"
#include "CapabilityFlags.h"
#include "CipFieldbusParams.h"
#include "ComSessionState.h"
#include "ConfigurationParams.h"
#include "DynamicConfigParam.h"
#include "FieldbusParams.h"
#include "JsonText.h"
#include "ModbusParams.h"
#include "NetworkParams.h"
#include "NicknamesParams.h"
#include "ProcessConstants.h"
#include "SensorModelDefaults.h"
#include "ZANPayload.h"

#include <Poco/File.h>
#include <Poco/Format.h>

#include "Clock.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvane {

using namespace MockDetail;

namespace {

constexpr int kMaxCorruptCopies = 9;
// Another process holds the device file only while it reads, merges and replaces it: well under a second even
// for the largest file. Waiting longer means it hangs; the request then fails rather than waits on.
constexpr std::chrono::milliseconds kLockWait{10000};
constexpr std::chrono::milliseconds kLockPause{20};

// An exclusive advisory lock of the system on the device file (or, while the file does not exist, on its
// folder). It goes with the process: one that dies never leaves the file locked, and no lock file is left.
class DeviceFileLock {
public:
    DeviceFileLock() = default;
    explicit DeviceFileLock(int fd) : _fd(fd) {}
    ~DeviceFileLock()
    {
        if (_fd >= 0) {
            ::close(_fd); // releases the lock
        }
    }
    DeviceFileLock(DeviceFileLock &&other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    DeviceFileLock &operator=(DeviceFileLock &&) = delete;
    DeviceFileLock(const DeviceFileLock &) = delete;
    DeviceFileLock &operator=(const DeviceFileLock &) = delete;

    explicit operator bool() const { return _fd >= 0; }

private:
    int _fd = -1;
};

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Whether `fd`, just locked, is still what `path` names: a file replaced meanwhile by another process's rename
// is no longer the device file, and a missing file (locked through its folder) may have been created.
bool lockStillHolds(int fd, const std::string &path, bool throughFolder)
{
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        return throughFolder && errno == ENOENT;
    }
    struct stat locked {};
    return !throughFolder && ::fstat(fd, &locked) == 0 && locked.st_dev == named.st_dev &&
           locked.st_ino == named.st_ino;
}

DeviceFileLock lockDeviceFile(const std::string &path)
{
    IClock &clock = processClock();
    const IClock::TimePoint deadline = clock.now() + kLockWait;
    while (true) {
        // Non-blocking: a FIFO named by mistake must not hold the open.
        bool throughFolder = false;
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            // The file is created under its folder's lock, so that two processes never both write the defaults.
            throughFolder = true;
            fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (fd < 0) {
            ZAN_LOG_ERROR("Cannot lock the mock device file %s: %s", path, std::string(std::strerror(errno)));
            return DeviceFileLock();
        }
        DeviceFileLock candidate(fd);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (lockStillHolds(fd, path, throughFolder)) {
                return candidate;
            }
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            ZAN_LOG_ERROR("Cannot lock the mock device file %s: %s", path, std::string(std::strerror(errno)));
            return DeviceFileLock();
        }
        if (clock.now() >= deadline) {
            ZAN_LOG_ERROR("The mock device file %s is in use by another process", path);
            return DeviceFileLock();
        }
        clock.sleepFor(kLockPause);
    }
}

bool sameMember(const nlohmann::json *a, const nlohmann::json *b)
{
    return a == nullptr ? b == nullptr : b != nullptr && *a == *b;
}

const nlohmann::json *memberOf(const nlohmann::json *object, const std::string &key)
{
    if (object == nullptr) {
        return nullptr;
    }
    const auto found = object->find(key);
    return found == object->end() ? nullptr : &*found;
}

// A member is null when absent. Objects are merged member by member, arrays of one length element by element;
// everything else is taken whole.
std::optional<nlohmann::json> mergedMember(const nlohmann::json *base, const nlohmann::json *ours,
                                           const nlohmann::json *theirs)
{
    if (sameMember(ours, base)) {
        return theirs == nullptr ? std::nullopt : std::optional<nlohmann::json>(*theirs);
    }
    if (sameMember(theirs, base) || sameMember(theirs, ours)) {
        return ours == nullptr ? std::nullopt : std::optional<nlohmann::json>(*ours);
    }
    if (base != nullptr && ours != nullptr && theirs != nullptr) {
        if (base->is_object() && ours->is_object() && theirs->is_object()) {
            std::set<std::string> keys;
            for (const nlohmann::json *side : {base, ours, theirs}) {
                for (auto it = side->begin(); it != side->end(); ++it) {
                    keys.insert(it.key());
                }
            }
            nlohmann::json result = nlohmann::json::object();
            for (const std::string &key : keys) {
                if (std::optional<nlohmann::json> member =
                        mergedMember(memberOf(base, key), memberOf(ours, key), memberOf(theirs, key))) {
                    result[key] = std::move(*member);
                }
            }
            return result;
        }
        if (base->is_array() && ours->is_array() && theirs->is_array() && base->size() == ours->size() &&
            base->size() == theirs->size()) {
            nlohmann::json result = nlohmann::json::array();
            for (std::size_t i = 0; i < base->size(); ++i) {
                // Present on all three sides, so never absent.
                result.push_back(*mergedMember(&(*base)[i], &(*ours)[i], &(*theirs)[i]));
            }
            return result;
        }
    }
    // Both changed the same member: the later write, this one, holds.
    return ours == nullptr ? std::nullopt : std::optional<nlohmann::json>(*ours);
}

std::string envOrEmpty(const char *name)
{
    const char *value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

} // namespace

Poco::Path MockComManager::defaultDeviceFilePath()
{
    std::string folder = envOrEmpty("TEMP");
    if (folder.empty()) {
        folder = envOrEmpty("TMPDIR");
    }
    if (folder.empty()) {
        folder = "/tmp";
    }
    Poco::Path path(folder);
    path.makeDirectory();
    path.setFileName(MockFilePath);
    path.makeAbsolute();
    return path;
}

nlohmann::json MockComManager::readDeviceFile() const
{
    std::ifstream in(deviceFilePath.toString(), std::ios::in | std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + deviceFilePath.toString());
    }
    bool tooLarge = false;
    const std::string text = readBounded(in, kMaxDeviceFileSize, tooLarge);
    if (tooLarge) {
        throw std::runtime_error("device file larger than " + std::to_string(kMaxDeviceFileSize) + " bytes");
    }
    if (in.bad()) {
        throw std::runtime_error("cannot read " + deviceFilePath.toString());
    }
    // Requests are held to the same bound: the bags walk a value recursively.
    if (nestedDeeperThan(text, kMaxJsonNesting)) {
        throw std::runtime_error("device file nested deeper than " + std::to_string(kMaxJsonNesting) + " levels");
    }
    return nlohmann::json::parse(text);
}

bool MockComManager::writeDeviceFile(const nlohmann::json &contents) const
{
    const std::string target = deviceFilePath.toString();
    std::string text;
    try {
        // Strictly: a text with invalid UTF-8 would be stored otherwise than the device holds it.
        text = contents.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception &e) {
        ZAN_LOG_ERROR("Cannot write the mock device file %s: %s", target, std::string(e.what()));
        return false;
    }
    // A file that readDeviceFile would refuse would lose the device at the next connection.
    if (text.size() > kMaxDeviceFileSize || nestedDeeperThan(text, kMaxJsonNesting)) {
        ZAN_LOG_ERROR("Cannot write the mock device file %s: its contents would be too large or too deep to load",
                      target);
        return false;
    }
    const AtomicWriteResult written = writeFileAtomically(target, {text}, 0644);
    if (!written) {
        ZAN_LOG_ERROR("Cannot write the mock device file %s: %s", target, written.reason());
        return false;
    }
    return true;
}

void MockComManager::keepCorruptDeviceFile() const
{
    // Behind a symbolic link the file it names is kept aside, so that the defaults are written through the link.
    std::string target = deviceFilePath.toString();
    std::error_code error;
    if (std::filesystem::is_symlink(target, error)) {
        const std::filesystem::path linked = std::filesystem::canonical(target, error);
        if (!error) {
            target = linked.string();
        }
    }
    // A copy kept by an earlier connect is not overwritten: the next free of ".corrupt", ".corrupt.1" ...
    std::string kept = target + ".corrupt";
    for (int n = 1; Poco::File(kept).exists(); ++n) {
        if (n > kMaxCorruptCopies) {
            refuse(Poco::format("The mock device file %s cannot be loaded and %?i copies are kept already", target,
                                kMaxCorruptCopies));
        }
        kept = target + ".corrupt." + std::to_string(n);
    }
    if (std::rename(target.c_str(), kept.c_str()) != 0) {
        refuse(Poco::format("The mock device file %s cannot be loaded nor kept as %s: %s", target, kept,
                            std::string(std::strerror(errno))));
    }
    ZAN_LOG_ERROR("The mock device file %s cannot be loaded; it is kept as %s and replaced by the defaults", target,
                  kept);
}

void MockComManager::openDeviceFile()
{
    const Poco::File deviceFile(deviceFilePath);
    if (deviceFile.exists() && !deviceFile.isFile()) {
        // A folder or a device named by mistake must not be moved aside and replaced by the defaults.
        refuse("The mock device file " + deviceFilePath.toString() + " is not a regular file");
    }
    if (!deviceFile.exists()) {
        // A device file named in a folder that is not there yet is made with its folder, as a fresh one is.
        std::error_code error;
        std::filesystem::create_directories(folderOf(deviceFilePath.toString()), error);
        if (error) {
            refuse("The folder of the mock device file " + deviceFilePath.toString() +
                   " cannot be made: " + error.message());
        }
    }
    // Another process may be creating, replacing or writing the same file.
    const DeviceFileLock held = lockDeviceFile(deviceFilePath.toString());
    if (!held) {
        throw std::runtime_error("The mock device file " + deviceFilePath.toString() + " cannot be locked");
    }
    if (!Poco::File(deviceFilePath).exists() && !createDefaultDeviceFile()) {
        throw std::runtime_error("The mock device file " + deviceFilePath.toString() + " cannot be created");
    }
    if (!loadDeviceFile()) {
        keepCorruptDeviceFile();
        if (!createDefaultDeviceFile() || !loadDeviceFile()) {
            throw std::runtime_error("The mock device file " + deviceFilePath.toString() +
                                     " cannot be replaced by the defaults");
        }
    }
}

bool MockComManager::loadDeviceFile()
{
    try {
        nlohmann::json contents = readDeviceFile();
        configuration = std::make_unique<ConfigurationParams>();
        if (!configuration->parse(&contents)) {
            return false;
        }
        storedContents = std::move(contents);
        return true;
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Exception loading Mock save: %s", std::string(e.what()));
        return false;
    }
}

bool MockComManager::createDefaultDeviceFile()
{
    ConfigurationParams defaults;
    fillDefaults(defaults, false);
    nlohmann::json contents = nlohmann::json::object();
    defaults.toJson(contents);
    return writeDeviceFile(contents);
}

bool MockComManager::saveDeviceFile(ConfigurationParams &config, bool withTopology, bool withSubObjects)
{
    if (!withTopology && !withSubObjects) {
        normaliseConfiguration(config);
        nlohmann::json contents = nlohmann::json::object();
        try {
            config.toJson(contents);
        } catch (const nlohmann::json::exception &e) {
            // A member of the wrong type cannot be written; the stored file stays as it is.
            ZAN_LOG_ERROR("Cannot write the mock device file %s: %s", deviceFilePath.toString(), std::string(e.what()));
            return false;
        }
        return writeOverStoredFile(contents, true);
    }
    nlohmann::json contents = nlohmann::json::object();
    try {
        // The parts are laid over the file as this process read it; what changed in the file since then is
        // kept by writeOverStoredFile.
        const nlohmann::json base = storedContents.is_object() ? storedContents : readDeviceFile();
        ConfigurationParams merged;
        if (!merged.parse(&base)) {
            throw std::runtime_error("the stored configuration is refused");
        }
        if (withTopology) {
            std::vector<SensorParam> sensors;
            if (!config.getSensors(sensors)) {
                throw std::runtime_error("the configuration has no sensors");
            }
            merged.setSensors(sensors);
            std::uint32_t numSensors = 0;
            if (config.getNumSensors(numSensors)) {
                merged.setNumSensors(numSensors);
            }
            std::vector<DynamicConfigParam> configs;
            if (config.getDynamicConfigs(configs)) {
                merged.setDynamicConfigs(configs);
            }
            NicknamesParams nicknames;
            if (config.getNicknamesParams(nicknames)) {
                merged.setNicknamesParams(nicknames);
            }
        }
        if (withSubObjects) {
            NetworkParams net;
            ModbusParams modbus;
            FieldbusParams fieldbus;
            CipFieldbusParams cip;
            NicknamesParams nicknames;
            if (!config.getNetworkParams(net) || !config.getModbusParams(modbus) ||
                !config.getFieldbusParams(fieldbus) || !config.getCipFieldbusParams(cip) ||
                !config.getNicknamesParams(nicknames)) {
                throw std::runtime_error("the configuration lacks one of net, modbus, fieldbus, cip_fieldbus, "
                                         "nicknames");
            }
            merged.setNetworkParams(net);
            merged.setModbusParams(modbus);
            merged.setFieldbusParams(fieldbus);
            merged.setCipFieldbusParams(cip);
            merged.setNicknamesParams(nicknames);
        }
        merged.toJson(contents);
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Exception loading Mock save: %s", std::string(e.what()));
        return false;
    }
    return writeOverStoredFile(contents, false);
}

bool MockComManager::writeOverStoredFile(const nlohmann::json &ours, bool plain)
{
    const DeviceFileLock held = lockDeviceFile(deviceFilePath.toString());
    if (!held) {
        return false;
    }
    nlohmann::json stored;
    try {
        stored = readDeviceFile();
        if (!stored.is_object()) {
            // The type error a configuration's parse raises, without a copy of a file that is one.
            (void)stored.get<nlohmann::json::object_t>();
        }
    } catch (const std::exception &e) {
        if (!plain) {
            ZAN_LOG_ERROR("Exception loading Mock save: %s", std::string(e.what()));
            return false;
        }
        // A plain save writes the whole device: a file that cannot be read is replaced, as it always was.
        stored = storedContents;
    }
    std::optional<nlohmann::json> result = mergedMember(&storedContents, &ours, &stored);
    if (!result || !writeDeviceFile(*result)) {
        return false;
    }
    if (configuration) {
        // What the other process changed reaches this one's memory too; changes kept in memory only stay.
        try {
            nlohmann::json memory = nlohmann::json::object();
            configuration->toJson(memory);
            if (std::optional<nlohmann::json> rebased = mergedMember(&storedContents, &memory, &*result)) {
                configuration->parse(std::move(*rebased));
            }
        } catch (const nlohmann::json::exception &e) {
            ZAN_LOG_ERROR("The mock device holds a member of the wrong type: %s", std::string(e.what()));
        }
    }
    storedContents = std::move(*result);
    return true;
}

void MockComManager::normaliseConfiguration(ConfigurationParams &config)
{
    config.setConfigHash(kDefaultConfigHash);

    std::vector<SensorParam> sensors;
    tolerant([&] {
        if (!config.getSensors(sensors)) {
            return false;
        }
        for (SensorParam &sensor : sensors) {
            std::uint32_t hwid = 0;
            if (!uint32Of(sensor, "hwid", hwid)) {
                continue;
            }
            const SensorModelDefaults *versions = findSensorModelDefaults(getSensorModelType(hwid));
            if (versions != nullptr && versions->setOnMockLoad) {
                sensor.setString("firmware_vers", versions->firmware);
                sensor.setString("hardware_vers", versions->hardware);
            }
        }
        config.setSensors(sensors);
        return true;
    });

    // Each sub-object is rewritten in its bag's own form; one that is absent, not an object, or holds a member
    // of the wrong type stays as it is.
    tolerant([&] {
        NetworkParams net;
        return config.getNetworkParams(net) && (config.setNetworkParams(net), true);
    });
    tolerant([&] {
        ModbusParams modbus;
        return config.getModbusParams(modbus) && (config.setModbusParams(modbus), true);
    });
    tolerant([&] {
        FieldbusParams fieldbus;
        return config.getFieldbusParams(fieldbus) && (config.setFieldbusParams(fieldbus), true);
    });
    tolerant([&] {
        CipFieldbusParams cip;
        return config.getCipFieldbusParams(cip) && (config.setCipFieldbusParams(cip), true);
    });
    tolerant([&] {
        NicknamesParams nicknames;
        if (!config.getNicknamesParams(nicknames)) {
            return false;
        }
        // A file that a sensor count of six once grew holds an empty seventh place: one per sensor is kept.
        std::vector<std::string> names = nicknames.getSensors();
        if (names.size() > ZAN_PAYLOAD_SENSORS) {
            while (names.size() > ZAN_PAYLOAD_SENSORS && names.back().empty()) {
                names.pop_back();
            }
            nicknames.setSensors(names);
        }
        config.setNicknamesParams(nicknames);
        return true;
    });
}

void MockComManager::updateCapabilityFlags()
{
    ComSessionState &session = comSessionState;
    CapabilityFlags &flags = capabilityFlags;
    const bool bootMode = session.bootMode;
    const CapabilityFlags previous = flags;

    refreshCapabilityFlags(session, flags);

    // The simulated controller's own rule: boot mode stays as connect left it, revision 0 is unsupported,
    // and what depends on a real link or firmware word keeps its previous value.
    const std::uint32_t r = session.paramVers;
    const std::uint32_t t = session.controllerModelType;
    session.bootMode = bootMode;
    session.protocolSupported = r >= kMinSupportedParamVers && r <= kMaxSupportedParamVers;
    flags.supportsParamRev34 = previous.supportsParamRev34;
    flags.supportsImprovedDiscovery = previous.supportsImprovedDiscovery;
    flags.supportsUserXunStatus = previous.supportsUserXunStatus;
    flags.fastTiming = previous.fastTiming;
    flags.fastPreSendDelayMs = previous.fastPreSendDelayMs;
    flags.fastPreReadDelayMs = previous.fastPreReadDelayMs;
    flags.fastRetryDelayMs = previous.fastRetryDelayMs;
    flags.useStreamedConfiguration = previous.useStreamedConfiguration;
    flags.commitFlag = previous.commitFlag;
    flags.sensorFieldsPerRequest = 2;
    flags.isProfinetModel = t == 1 || t == 2 || t == 6 || t == 7;
    flags.isFsoeModel = t == 3 || t == 8;
    flags.isCipModel = false;
    flags.fieldbusParamCount = flags.isProfinetModel ? 16u : (flags.isFsoeModel ? 1u : 0u);
}

bool MockComManager::parseSensorsModel(std::int32_t &family) const
{
    if (!configuration) {
        return false;
    }
    return parseSensorFamily(textOf(*configuration, "sensors_model"), &family);
}

bool MockComManager::configuredSensors(std::vector<SensorParam> &sensors) const
{
    if (!configuration) {
        return false;
    }
    return tolerant([&] { return configuration->getSensors(sensors); });
}

bool MockComManager::hasSensorWithId(u8 node) const
{
    std::vector<SensorParam> sensors;
    configuredSensors(sensors);
    return std::any_of(sensors.begin(), sensors.end(), [&](const SensorParam &sensor) {
        std::uint8_t id = 0;
        return sensorIdOf(sensor, id) && id == node;
    });
}

std::uint32_t MockComManager::cappedNumSensors() const
{
    std::uint32_t count = 0;
    if (configuration) {
        uint32Of(*configuration, "num_sensors", count);
    }
    return std::min<std::uint32_t>(count, ZAN_PAYLOAD_SENSORS);
}

} // namespace Corvane
