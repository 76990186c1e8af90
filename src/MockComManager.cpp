/*
 * Simulates a controller without hardware: a JSON file plays the device, and its contents are held
 * in memory as the configuration. connect has to come first, because it settles the file path,
 * loads the configuration and fills the session state and capability flags; calls that need the
 * configuration fail without it. Changes are made in memory, and saveDeviceFile then writes the
 * whole configuration or merges selected parts into the stored file. Operations with nothing to
 * simulate return a fixed result.
 */
#include "MockComManager.h"

#include "CapabilityFlags.h"
#include "CipFieldbusParams.h"
#include "CipFieldbusRecord.h"
#include "ComSessionState.h"
#include "ConfigurationParams.h"
#include "ControllerStatus.h"
#include "DiscoveredSensorParam.h"
#include "DynamicConfigParam.h"
#include "FieldbusParams.h"
#include "GenericParam.h"
#include "JsonText.h"
#include "Log.h"
#include "ModbusParams.h"
#include "NetworkParams.h"
#include "NicknamesParams.h"
#include "ParserAndFormatters.h"
#include "ProcessConstants.h"
#include "SensorDynamicConfigParam.h"
#include "SensorFieldV0Param.h"
#include "SensorInfo.h"
#include "SensorParam.h"
#include "SensorStatus.h"
#include "StatusHelper.h"
#include "ZanLog.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"

#include <Poco/Base64Encoder.h>
#include <Poco/File.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace Corvane {

namespace {

// setVariable lowers both ends of its id range to this value, so ids above it have no effect.
constexpr std::uint32_t kMaxVariableId = 249;
// Used twice by fillDefaults: formatted as the text of a new device, and as the starting number
// before that text is parsed back.
constexpr std::int32_t kDefaultExpectedType = 0x0504; // "R610A-W+R630A-W"
// Written by fillDefaults and again by each normalisation, so the file holds this hash and not the
// one commit hands out.
constexpr const char *kDefaultConfigHash = "010200";
constexpr const char *kMockPcName = "ZAN-MOCK-PC";
// Text for something unknown: the model type of a sensor without a hardware id, the serial number
// of an empty place in the sensor list, and the versions after resetNodeId.
constexpr const char *kNotAvailable = "n.a.";
// Highest number a kept copy may carry. With ".corrupt" itself and ".corrupt.1" to ".corrupt.9",
// ten files can lie beside the device file.
constexpr int kMaxCorruptCopies = 9;

// Configuration history of the simulated controller: commit draws its new hash from it.
struct MockHistoryEntry {
    std::uint64_t timestamp;
    // Raw bytes; commit hands them out as 24 Base64 characters, the last two of them padding.
    std::array<std::uint8_t, 16> hash;
};

// Matched to the history entries by index, so the two arrays must keep the same length. The values
// are not in time order.
constexpr std::array<std::uint64_t, 24> kHistoryTimestamps = {
    1666165081, 1680419643, 1654822944, 1646698285, 1660960101, 1674419551, 1684497515, 1656057730,
    1653449371, 1649862354, 1673252656, 1671260276, 1692103419, 1689371577, 1648071861, 1646065207,
    1661951300, 1659669773, 1673991288, 1674717878, 1689206345, 1668159799, 1680635243, 1641091347,
};

// Builds the table on first use and returns the same one afterwards. C++ runs the initialisation
// of a local static once, even when several threads arrive together.
const std::array<MockHistoryEntry, 24> &mockConfigurationHistory()
{
    static const std::array<MockHistoryEntry, 24> history = [] {
        std::array<MockHistoryEntry, 24> entries{};
        for (std::size_t i = 0; i < entries.size(); ++i) {
            entries[i].timestamp = kHistoryTimestamps[i];
            // Fixed and distinct: the first byte alone differs between entries.
            for (std::size_t j = 0; j < 16; ++j) {
                // For j = 0 the sum is i * 37 + 90, and since 37 is odd the low byte differs for
                // each i below 256: entry 0 starts with 90, entry 1 with 127. For i = 1 and j = 2
                // the sum is 37 + 118 + 26 + 90 = 271, which is stored as 15.
                entries[i].hash[j] = static_cast<std::uint8_t>((i * 37 + j * 59 + (i * j) * 13 + 0x5A) & 0xFF);
            }
        }
        return entries;
    }();
    return history;
}

// Encodes the bytes into one unbroken line of Base64 text.
std::string base64(const std::uint8_t *bytes, std::size_t size)
{
    std::ostringstream out;
    Poco::Base64Encoder encoder(out);
    // A length of zero turns line breaking off.
    encoder.rdbuf()->setLineLength(0);
    encoder.write(reinterpret_cast<const char *>(bytes), static_cast<std::streamsize>(size));
    // Writes the last incomplete group with its padding; without this call the end of the text
    // would be missing.
    encoder.close();
    return out.str();
}

// A member of the wrong JSON type counts as absent: the device file is user-editable.
template <class Read>
bool tolerant(Read read)
{
    // Catches type_error alone. Other exceptions, those from parsing included, go on to the
    // caller.
    try {
        return read();
    } catch (const nlohmann::json::type_error &) {
        return false;
    }
}

// Operations that rewrite part of the configuration fail cleanly on a member of the wrong type.
template <class Operation>
bool guarded(Operation operation)
{
    // Catches the JSON library's common base class, so more than tolerant does, and logs the
    // reason. Exceptions of other origins still reach the caller.
    try {
        return operation();
    } catch (const nlohmann::json::exception &e) {
        ZAN_LOG_ERROR("The mock device holds a member of the wrong type: %s", std::string(e.what()));
        return false;
    }
}

// A member of the wrong type gives an empty text, so callers test for empty and need no handler of
// their own.
std::string textOf(const BaseJsonParam &bag, const char *key)
{
    std::string text;
    tolerant([&] {
        text = bag.getString(key);
        return true;
    });
    return text;
}

// Callers give value a start before the call and, where absence matters, test the result.
bool uint32Of(const BaseJsonParam &bag, const char *key, std::uint32_t &value)
{
    return tolerant([&] { return bag.getUInt32(key, value); });
}

// getenv returns null for an unset variable, and a std::string must not be built from null, so
// null becomes an empty text. An unset and an empty variable look the same to the caller.
std::string envOrEmpty(const char *name)
{
    const char *value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Cuts a text to at most `limit` bytes without splitting a UTF-8 character.
std::string cutAtCharacter(std::string text, std::size_t limit)
{
    if (text.size() <= limit) {
        return text;
    }
    // UTF-8 continuation bytes have the form 10xxxxxx, so the cut moves back to the start of the
    // character it would split. Take "abc" followed by a two-byte character, five bytes in all,
    // and a limit of 4: byte 4 is a continuation byte, end becomes 3, and "abc" remains. text[end]
    // exists because the text is longer than the limit.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
    return text;
}

std::string serialTextOf(const SensorParam &sensor)
{
    return textOf(sensor, "serial_number");
}

// Callers test the result before they compare the id, so a sensor without a readable id matches no
// node.
bool sensorIdOf(const SensorParam &sensor, std::uint8_t &id)
{
    return tolerant([&] { return sensor.getUInt8("id", id); });
}

// Model type text of the model index in the sensor's hardware id, "n.a." without one.
std::string sensorModelTypeOf(const SensorParam &sensor)
{
    std::uint32_t hwid = 0;
    if (!uint32Of(sensor, "hwid", hwid)) {
        return kNotAvailable;
    }
    // The type is derived from the hardware id and not from the sensor's "model" member, which
    // holds the family.
    return formatSensorModelType(getSensorModelType(hwid));
}

// A user name with its access level, as used by both tables below.
struct UserLevel {
    const char *name;
    std::uint8_t level;
};

// Names that verifyPassword accepts. "service" can log in but is not among the listed users.
constexpr std::array<UserLevel, 5> kLoginUsers = {{
    {"admin", 3},
    {"expert", 1},
    {"engineer", 2},
    {"observer", 0},
    {"service", 4},
}};

// What getUserList returns, in this order. The levels repeat those of kLoginUsers, so a change to
// one table belongs in the other too.
constexpr std::array<UserLevel, 4> kListedUsers = {{
    {"admin", 3},
    {"observer", 0},
    {"engineer", 2},
    {"expert", 1},
}};

// State reported for each listed user and for a user whose login succeeded.
constexpr std::uint8_t kUserOperative = 3;

} // namespace

MockComManager::MockComManager() = default;

MockComManager::~MockComManager() = default;

// ---- Store ---------------------------------------------------------------------------------------------------

Poco::Path MockComManager::defaultDeviceFilePath()
{
    // Tries TEMP, then TMPDIR, then a fixed folder; a variable set to an empty text is passed over
    // like an unset one.
    std::string folder = envOrEmpty("TEMP");
    if (folder.empty()) {
        folder = envOrEmpty("TMPDIR");
    }
    if (folder.empty()) {
        folder = "/tmp";
    }
    Poco::Path path(folder);
    // Turns the last part of the path into a directory. Without it "/tmp" would count as a file
    // name, and setFileName would replace "tmp" instead of adding to it.
    path.makeDirectory();
    path.setFileName(MockFilePath);
    // Fixes a relative folder to the present working directory, so a later change of directory
    // does not move the device file.
    path.makeAbsolute();
    return path;
}

// Throws on failure: runtime_error when the file cannot be opened or read or is too large, and the
// JSON library's parse error for malformed text. loadDeviceFile and saveDeviceFile turn these into
// a false result.
nlohmann::json MockComManager::readDeviceFile() const
{
    std::ifstream in(deviceFilePath.toString(), std::ios::in | std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + deviceFilePath.toString());
    }
    std::string text;
    std::vector<char> chunk(kReadChunkSize);
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // A short last block sets the fail state although its bytes are good, so the count decides
        // what is kept, not the stream state.
        const std::streamsize got = in.gcount();
        if (got <= 0) {
            break;
        }
        // Tested before the append, so the text cannot grow past the limit; a file of exactly the
        // limit is accepted.
        if (text.size() + static_cast<std::size_t>(got) > kMaxDeviceFileSize) {
            throw std::runtime_error("device file larger than " + std::to_string(kMaxDeviceFileSize) + " bytes");
        }
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    // Tells a real read error from the end of the file, which sets eof and fail but not bad.
    if (in.bad()) {
        throw std::runtime_error("cannot read " + deviceFilePath.toString());
    }
    return nlohmann::json::parse(text);
}

// Writes a temporary file beside the target, syncs it and renames it over the target. The rename
// swaps the name in one step, so a reader finds either the old contents or the new ones, and a
// failure before it leaves the old file in place.
bool MockComManager::writeDeviceFile(const nlohmann::json &contents) const
{
    const std::string text = toJsonText(contents);
    const std::string target = deviceFilePath.toString();
    // The process id keeps two processes from writing to the same temporary file. It lies in the
    // target's folder because rename works within one file system.
    const std::string temporary = target + "." + std::to_string(::getpid()) + ".tmp";

    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ZAN_LOG_ERROR("Cannot write the mock device file %s: %s", target, std::string(std::strerror(errno)));
        return false;
    }
    bool ok = true;
    std::size_t written = 0;
    // write may take fewer bytes than offered, so each round continues after the last byte
    // written.
    while (ok && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // A signal interrupted the call before anything was written; the same bytes are offered
        // again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as a failure as well, or the loop could run without progress.
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // The contents must reach the disk before the rename; otherwise a crash could leave the
    // target's name on incomplete data. It is skipped when a write has failed.
    ok = ok && ::fsync(fd) == 0;
    const int savedErrno = errno;
    // close stands on the left so that it runs, and frees the descriptor, even after an earlier
    // failure.
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
    }
    if (!ok) {
        const int error = errno != 0 ? errno : savedErrno;
        // A failed attempt leaves no temporary file to pile up beside the device file.
        std::remove(temporary.c_str());
        ZAN_LOG_ERROR("Cannot write the mock device file %s: %s", target, std::string(std::strerror(error)));
    }
    return ok;
}

// Moves a device file that cannot be loaded out of the way, so that connect can write the defaults
// under its name. It throws when no name is free or the rename fails, and connect then stops
// before it replaces the file.
void MockComManager::keepCorruptDeviceFile() const
{
    const std::string target = deviceFilePath.toString();
    // A copy kept by an earlier connect is not overwritten: the next free of ".corrupt", ".corrupt.1" ...
    std::string kept = target + ".corrupt";
    // Tests the present name and then builds the next. If ".corrupt" and ".corrupt.1" exist, the
    // loop ends with ".corrupt.2".
    for (int n = 1; Poco::File(kept).exists(); ++n) {
        if (n > kMaxCorruptCopies) {
            ZAN_LOG_ERROR("The mock device file %s cannot be loaded and %?i copies are kept already", target,
                          kMaxCorruptCopies);
            throw std::exception();
        }
        kept = target + ".corrupt." + std::to_string(n);
    }
    if (std::rename(target.c_str(), kept.c_str()) != 0) {
        ZAN_LOG_ERROR("The mock device file %s cannot be loaded nor kept as %s: %s", target, kept,
                      std::string(std::strerror(errno)));
        throw std::exception();
    }
    ZAN_LOG_ERROR("The mock device file %s cannot be loaded; it is kept as %s and replaced by the defaults", target,
                  kept);
}

// Replaces the configuration in memory by the contents of the file. Exceptions and a refused parse
// both give false, which connect answers by keeping the file aside and writing the defaults.
bool MockComManager::loadDeviceFile()
{
    try {
        const nlohmann::json contents = readDeviceFile();
        // Created after the read, so a file that cannot be read leaves the earlier configuration
        // in place; a refused parse does not, as the new object is already installed by then.
        configuration = std::make_unique<ConfigurationParams>();
        if (!configuration->parse(&contents)) {
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Exception loading Mock save: %s", std::string(e.what()));
        return false;
    }
}

// Builds the defaults in a local object and writes them; the configuration in memory is not
// replaced, so the caller loads the file afterwards.
bool MockComManager::createDefaultDeviceFile()
{
    ConfigurationParams defaults;
    fillDefaults(defaults, false);
    nlohmann::json contents = nlohmann::json::object();
    defaults.toJson(contents);
    return writeDeviceFile(contents);
}

// With both flags false the configuration is normalised and written whole. With either flag set,
// the stored file is read again and just the chosen parts are replaced, so other changes in memory
// stay out of the file. setNodeId and resetNodeId save the topology; setVariable and
// setNonSafeString save the sub-objects.
bool MockComManager::saveDeviceFile(ConfigurationParams &config, bool withTopology, bool withSubObjects)
{
    if (!withTopology && !withSubObjects) {
        // Works on the caller's object, so memory and file hold the same normalised values
        // afterwards.
        normaliseConfiguration(config);
        nlohmann::json contents = nlohmann::json::object();
        try {
            config.toJson(contents);
        } catch (const nlohmann::json::exception &e) {
            // A member of the wrong type cannot be written; the stored file stays as it is.
            ZAN_LOG_ERROR("Cannot write the mock device file %s: %s", deviceFilePath.toString(),
                          std::string(e.what()));
            return false;
        }
        return writeDeviceFile(contents);
    }
    try {
        // The merge starts from the file as it is now; if it cannot be read, the save fails and
        // nothing is written.
        const nlohmann::json stored = readDeviceFile();
        ConfigurationParams merged;
        if (!merged.parse(&stored)) {
            throw std::runtime_error("the stored configuration is refused");
        }
        if (withTopology) {
            std::vector<SensorParam> sensors;
            // The sensor list is the one part of the topology that must be present. The count, the
            // dynamic configurations and the nicknames are copied when they can be read and
            // otherwise keep their stored values.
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
            // All five must be readable, even if the caller changed just one. The exception leaves
            // the function before anything is written.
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
        nlohmann::json contents = nlohmann::json::object();
        merged.toJson(contents);
        return writeDeviceFile(contents);
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Exception loading Mock save: %s", std::string(e.what()));
        return false;
    }
}

// Brings a configuration into the form in which the simulated device keeps it: the default hash,
// versions that match each sensor's model type, and sub-objects rewritten by their own bags.
// connect applies it after loading, and a whole-file save applies it before writing.
void MockComManager::normaliseConfiguration(ConfigurationParams &config)
{
    config.setConfigHash(kDefaultConfigHash);

    std::vector<SensorParam> sensors;
    // The sensors are changed in a local list and set back at the end, so a member of the wrong
    // type leaves the stored list as it was.
    tolerant([&] {
        if (!config.getSensors(sensors)) {
            return false;
        }
        for (SensorParam &sensor : sensors) {
            const std::string type = sensorModelTypeOf(sensor);
            const char *firmware = nullptr;
            const char *hardware = nullptr;
            if (type == "JUP-01" || type == "JUP-01-MLR") {
                firmware = "3.0";
                hardware = "2.1";
            } else if (type == "R610A-W" || type == "R610A-WL") {
                firmware = "5.0";
                hardware = "2.1";
            } else if (type == "R630A-W" || type == "R630A-WL") {
                firmware = "5.0";
                hardware = "1.0";
            }
            // Other types, "n.a." included, keep the versions they have.
            if (firmware != nullptr) {
                sensor.setString("firmware_vers", firmware);
                sensor.setString("hardware_vers", hardware);
            }
        }
        config.setSensors(sensors);
        return true;
    });

    // Each sub-object is rewritten in its bag's own form; one that is absent, not an object, or holds a member
    // of the wrong type stays as it is.
    tolerant([&] {
        NetworkParams net;
        // The comma expression calls the setter after a successful read and then yields true; a
        // failed read skips the setter. The four blocks below work the same way.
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
        return config.getNicknamesParams(nicknames) && (config.setNicknamesParams(nicknames), true);
    });
}

// Runs the shared refresh and then replaces those results that the simulation decides for itself.
// It needs the session's parameter revision and controller model type, so connect calls it after
// setting both. session and flags are references, so the changes land in the members.
void MockComManager::updateCapabilityFlags()
{
    ComSessionState &session = comSessionState;
    CapabilityFlags &flags = capabilityFlags;
    const bool bootMode = session.bootMode;
    // A real copy, because the refresh changes flags in place and some old values are put back
    // below.
    const CapabilityFlags previous = flags;

    refreshCapabilityFlags(session, flags);

    // The simulated controller's own rule: boot mode stays as connect left it, revision 0 is unsupported,
    // and what depends on a real link or firmware word keeps its previous value.
    const std::uint32_t r = session.paramVers;
    const std::uint32_t t = session.controllerModelType;
    session.bootMode = bootMode;
    // Both limits belong to the supported range. This replaces the provisional true that connect
    // sets.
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
    // Follows from the two model tests above: type 6 gives 16, type 8 gives 1, and type 4 gives 0.
    flags.fieldbusParamCount = flags.isProfinetModel ? 16u : (flags.isFsoeModel ? 1u : 0u);
}

// ---- Default contents ----------------------------------------------------------------------------------------

bool MockComManager::fillDefaults(ConfigurationParams &target, bool keepIdentity)
{
    // Read what is kept before the target (which may be the current configuration itself) is cleared.
    const ConfigurationParams *current = configuration.get();
    // Read even when the identity is not kept, because the fieldbus stack further down is chosen
    // by it.
    const std::string currentModel = current != nullptr ? textOf(*current, "model") : std::string();
    std::string controllerId = "XM000";
    std::string producer = "WW000";
    std::string model = "K410A-PNS";
    std::string sensorsModel = "JUP";
    std::string expected = formatExpectedSensorModelType(kDefaultExpectedType);
    // Without this the texts above stand, as for a new device file.
    if (keepIdentity && current != nullptr) {
        const auto keep = [&](const char *key, std::string &value) {
            // An empty or unreadable text leaves the default in place.
            const std::string text = textOf(*current, key);
            if (!text.empty()) {
                value = text;
            }
        };
        keep("controller_id", controllerId);
        keep("controller_producer", producer);
        keep("model", model);
        const std::string currentSensorsModel = textOf(*current, "sensors_model");
        // The expected type is kept only together with the sensors model, so an old type is not
        // combined with the default family.
        if (!currentSensorsModel.empty()) {
            sensorsModel = currentSensorsModel;
            keep("expected_sensors_model_type", expected);
        }
    }

    // Empties the target. It may be the same object that current points to, so nothing may be read
    // from current after this line.
    target.assignMap({});
    target.setBootState(false);
    target.setControllerId(controllerId.c_str());
    target.setControllerProducer(producer.c_str());
    target.setModel(model.c_str());
    target.setSensorsModel(sensorsModel.c_str());
    target.setExpectedSensorsModelType(expected.c_str());

    target.setParamVers(35);
    target.setFirmwareVers("2.0.0");
    target.setFirmwareDate("21.12.2022");
    target.setHardwareVers("2.4", false);
    target.setBootVers("1.0.0");
    target.setSecureEthVers("1.0.10");
    target.setFieldbusFwVers("2.0.0");
    target.setConfigHash(kDefaultConfigHash);
    target.setConfigPcName(kMockPcName);
    target.setConfigTimestamp("01.01.2020 00:00:00");

    // Decided by the model before the reset, which can differ from the one just written.
    if (currentModel == "K410B") {
        target.setFieldbusStackVariant("ETC1");
        target.setFieldbusStackVers("4.9.1");
    } else {
        target.setFieldbusStackVariant("PNS1");
        target.setFieldbusStackVers("4.5.6");
    }

    NetworkParams net;
    net.setIpAddress(formatIpAddress(0xC0A80014u));
    net.setNetmask(formatIpAddress(0xFFFFFF00u));
    net.setGateway(formatIpAddress(0xC0A80001u));
    net.setPort(80);
    net.setConfigMask(8);
    target.setNetworkParams(net);

    target.setControllerChannel(0);
    target.setLogLevel(0);
    target.setFieldsManagement(0);
    target.setApplicationType(0);
    target.setInputDebouncing(0);

    FieldbusParams fieldbus;
    std::vector<GenericParam> addresses;
    // Ids 1 to 16 get the values 145 to 160. setVariable reaches these entries through variables
    // 215 to 230.
    for (std::uint32_t i = 1; i <= 16; ++i) {
        GenericParam address;
        address.setId(i);
        address.setValue(static_cast<std::uint16_t>(144 + i));
        addresses.push_back(address);
    }
    fieldbus.setFAddresses(addresses);
    fieldbus.setEndianness(0);
    target.setFieldbusParams(fieldbus);

    CipFieldbusParams cip;
    cip.setUInt32("endianness", 0);
    target.setCipFieldbusParams(cip);

    ModbusParams modbus;
    modbus.setEnable(true);
    modbus.setPort(502);
    target.setModbusParams(modbus);

    target.setInterferenceRobustnessLevel(formatInterferenceRobustnessLevel(0).c_str());
    target.setExtBackup(false);
    target.setExtRestore(false);
    target.setExtBackupUsersData(false);
    target.setAccessSensitivity(formatAccessSensitivity(102).c_str());
    target.setRestartSensitivity(formatRestartSensitivity(2).c_str());
    const std::string output = formatOutputFunction(0);
    target.setOutput1(output.c_str());
    target.setOutput2(output.c_str());
    target.setOutput3(output.c_str());
    target.setOutput4(output.c_str());
    const std::string input = formatInputFunction(0);
    target.setInput1(input.c_str());
    target.setInput2(input.c_str());
    const std::string channel = formatInputChannelFunction(0);
    target.setInput1Ch1(channel.c_str());
    target.setInput2Ch1(channel.c_str());
    target.setInput1Ch2(channel.c_str());
    target.setInput2Ch2(channel.c_str());
    const std::string restart = formatFieldRestartMode(0);
    target.setField1RestartMode(restart.c_str());
    target.setField2RestartMode(restart.c_str());
    target.setField3RestartMode(restart.c_str());
    target.setField4RestartMode(restart.c_str());
    target.setOssdPulseWidth(formatOssdPulseWidth(290).c_str());
    target.setAreaSizeX(10000);
    target.setAreaSizeY(7000);
    target.setCountry(1);
    target.setCountryOverride(0);
    // Inputs 1 and 2 only: the keys of a third input are not written.
    for (std::uint32_t kind = 1; kind <= 3; ++kind) {
        for (std::uint32_t index = 1; index <= 2; ++index) {
            target.setTimeMutingInput(0, kind, index);
        }
    }
    target.setDigitalInputLogic(0);
    target.setInt32("sod_sensitivity_db", 102);
    target.setPasswordSet(false);
    // Both counts must be set before the two fill helpers run, as they read them back from the
    // target: here two sensors and four dynamic configurations.
    target.setNumSensors(2);
    target.setNumDynamicConfigs(4);

    // Starting values for a kept text that cannot be parsed; the results of the two parses are not
    // tested.
    std::int32_t family = SensorFamilyJup;
    std::int32_t expectedType = kDefaultExpectedType;
    parseSensorFamily(target.getSensorsModel(), &family);
    parseExpectedSensorModelType(target.getExpectedSensorsModelType(), &expectedType);
    // Comes after the identity and the counts, on which the generated sensors depend.
    fillDefaultSensors(target, family, expectedType);
    fillDefaultDynamicConfigs(target, family);

    NicknamesParams nicknames;
    nicknames.setController("");
    // One empty name for each possible sensor, not just for the two that are present.
    nicknames.setSensors(std::vector<std::string>(kMaxSensors));
    target.setNicknamesParams(nicknames);
    return true;
}

// Replaces the whole sensor list by new default sensors with the ids 1, 2 and so on, up to the
// count stored in the target.
void MockComManager::fillDefaultSensors(ConfigurationParams &target, std::int32_t family, std::int32_t expectedType)
{
    std::uint32_t count = 0;
    uint32Of(target, "num_sensors", count);
    // The count may come from a hand-edited file. The cap also keeps the ids within a byte and
    // within the single digit of the serial number.
    count = std::min(count, kMaxSensors);
    std::vector<SensorParam> sensors;
    for (std::uint32_t id = 1; id <= count; ++id) {
        SensorParam sensor;
        fillDefaultSensor(sensor, static_cast<std::uint8_t>(id), family, expectedType);
        sensors.push_back(sensor);
    }
    target.setSensors(sensors);
}

// Fills one sensor from its id, family and expected type: the id sets position and serial number,
// the other two set versions and hardware words. setNodeId uses it too, so a sensor added later
// looks like one of the defaults.
void MockComManager::fillDefaultSensor(SensorParam &sensor, std::uint8_t id, std::int32_t family,
                                       std::int32_t expectedType)
{
    sensor.setUInt8("id", id);
    sensor.setString("model", formatSensorFamily(family));
    sensor.setUInt32("connected", 1);

    // The values that go with a sensor model. sensorModelTypeOf later derives the model type from
    // hwid, so hwid has to agree with the versions beside it.
    struct Identity {
        const char *firmware;
        const char *hardware;
        std::uint32_t hwid;
        std::uint32_t extcap;
    };
    // Stands for a family that neither branch below handles.
    Identity identity{"2.10", "1.2", 0, 0};
    if (family == SensorFamilyJup) {
        switch (expectedType) {
        case 3: identity = {"3.0", "2.1", 0xF0003, 6}; break;
        // A combined value takes the identity of its low byte: 0x0504 that of 4, and 0x0706 that
        // of 6.
        case 4:
        case 0x0504: identity = {"5.0", "2.1", 0x130005, 0x73}; break;
        case 5: identity = {"5.0", "1.0", 0x141005, 0x73}; break;
        case 6:
        case 0x0706: identity = {"5.0", "2.1", 0x1B0005, 0x77}; break;
        case 7: identity = {"5.0", "1.0", 0x1C1005, 0x77}; break;
        // Takes the remaining types, 0 included, which is where setNodeId starts before it parses
        // the expected type.
        default: identity = {"3.0", "2.1", 0xB0005, 3}; break;
        }
    } else if (family == SensorFamilyUlvarV1) {
        identity = {"1.80", "1.2", 0, 0};
    }
    sensor.setString("firmware_vers", identity.firmware);
    sensor.setString("hardware_vers", identity.hardware);
    sensor.setUInt32("hwid", identity.hwid);
    sensor.setUInt32("extcap", identity.extcap);

    std::string status;
    // Formats status code 0 for this family, so the family must be known before the text is made.
    StatusHelper::formatStatus(static_cast<SensorFamily>(family), 0, status);
    sensor.setString("status", status);
    sensor.setUInt32("status_level", 0);
    sensor.setUInt32("group", 1);

    // Id 0 would wrap to a huge unsigned index, so it shares the place of id 1.
    const std::uint32_t index = id > 0 ? id - 1u : 0u;
    sensor.setUInt16("h", 0);
    sensor.setInt16("pitch", -180);
    sensor.setInt16("roll", -180);
    sensor.setUInt16("yaw", 180);
    // Places three sensors in a row. Ids 1 to 3 get x 2000, 5000 and 8000 with y 3000; id 4 has
    // index 3 and starts the next row at x 2000 and y 6000.
    sensor.setUInt16("x", static_cast<std::uint16_t>((index % 3) * 3000 + 2000));
    sensor.setUInt16("y", static_cast<std::uint16_t>((index / 3) * 3000 + 3000));

    // Appends one character, so the id must not exceed 9; id 2 gives "XM002".
    sensor.setString("serial_number", std::string("XM00") + static_cast<char>('0' + id));

    sensor.setString("masking_sensitivity", "high");
    sensor.setUInt32("masking_distance", 1000);
    sensor.setUInt32("acc_enable", 0);
    sensor.setUInt32("acc_enable_pitch", 0);
    sensor.setUInt32("acc_enable_roll", 0);
    sensor.setUInt32("acc_enable_yaw", 0);
    sensor.setUInt32("environmental_robustness", 0);
    sensor.setUInt32("environmental_robustness_2", 0);
    sensor.setUInt32("field1_output_group", 0);
    sensor.setUInt32("field2_output_group", 0);
    sensor.setUInt32("field3_output_group", 0);
    sensor.setUInt32("field4_output_group", 0);
}

// Makes field k of a sensor. Fields 1 and 2 are in use; a higher k gets zero distance, angles and
// restart timeout. For the JUP family field 1 has distance 1000, 45 on both sides and timeout
// 4000, while other families get 55 and 10000.
SensorFieldV0Param MockComManager::makeDefaultField(std::uint8_t k, std::int32_t family)
{
    const bool used = k <= 2;
    const bool jup = family == SensorFamilyJup;
    SensorFieldV0Param field;
    field.setId(k);
    field.setDistance(used ? 1000 : 0);
    const std::int16_t fov = used ? (jup ? 45 : 55) : 0;
    field.setFovLeft(fov);
    field.setFovRight(fov);
    field.setRestartTimeout(used ? (jup ? 4000 : 10000) : 0);
    field.setWorkingMode(0);
    field.setCorridorLeft(0);
    field.setCorridorRight(0);
    field.setStaticObjectsDetection(false);
    field.setRcsGain(2000);
    return field;
}

// Gives each dynamic configuration one part per sensor, and each part the same four default
// fields. Both counts are read from the target and must be set before the call. With the defaults,
// four configurations of two sensors hold 4 * 2 * 4 = 32 fields.
void MockComManager::fillDefaultDynamicConfigs(ConfigurationParams &target, std::int32_t family)
{
    std::uint32_t configCount = 0;
    std::uint32_t sensorCount = 0;
    uint32Of(target, "num_dynamic_configs", configCount);
    uint32Of(target, "num_sensors", sensorCount);
    configCount = std::min(configCount, kMaxDynamicConfigs);
    sensorCount = std::min(sensorCount, kMaxSensors);

    // The fields depend on the family alone, so one list made here serves every part.
    std::vector<SensorFieldV0Param> fields;
    for (std::uint8_t k = 1; k <= 4; ++k) {
        fields.push_back(makeDefaultField(k, family));
    }
    std::vector<DynamicConfigParam> configs;
    for (std::uint32_t d = 1; d <= configCount; ++d) {
        DynamicConfigParam config;
        config.setId(static_cast<std::uint8_t>(d));
        config.setChecksum(1234);
        std::vector<SensorDynamicConfigParam> parts;
        for (std::uint32_t s = 1; s <= sensorCount; ++s) {
            SensorDynamicConfigParam part;
            part.setSensorId(static_cast<std::uint8_t>(s));
            part.setSensorsFields(fields);
            parts.push_back(part);
        }
        config.setSensorDynamicConfigs(parts);
        configs.push_back(config);
    }
    target.setDynamicConfigs(configs);
}

// ---- Helpers over the current configuration ----------------------------------------------------------------

bool MockComManager::parseSensorsModel(std::int32_t &family) const
{
    // Gives false without a configuration and for a text that names no known family. A caller that
    // goes on regardless, such as getSensorsInternalFw, sets a starting family first.
    if (!configuration) {
        return false;
    }
    return parseSensorFamily(textOf(*configuration, "sensors_model"), &family);
}

// Several callers ignore the result and go on with the list they passed, so they pass an empty
// one; without a configuration it stays empty.
bool MockComManager::configuredSensors(std::vector<SensorParam> &sensors) const
{
    if (!configuration) {
        return false;
    }
    return tolerant([&] { return configuration->getSensors(sensors); });
}

// Compares the stored ids, not the positions in the list. blinkLed and getNodeAlarmStatus use it
// to refuse a node that is not configured.
bool MockComManager::hasSensorWithId(u8 node) const
{
    std::vector<SensorParam> sensors;
    configuredSensors(sensors);
    return std::any_of(sensors.begin(), sensors.end(), [&](const SensorParam &sensor) {
        std::uint8_t id = 0;
        return sensorIdOf(sensor, id) && id == node;
    });
}

// The file can be edited by hand, so the stored count is held to kMaxSensors before it drives a
// loop. Without a configuration the count is 0.
std::uint32_t MockComManager::cappedNumSensors() const
{
    std::uint32_t count = 0;
    if (configuration) {
        uint32Of(*configuration, "num_sensors", count);
    }
    return std::min(count, kMaxSensors);
}

// ---- Connection and session ----------------------------------------------------------------------------------

bool MockComManager::disconnect()
{
    // There is nothing to close: the file is open just while it is read or written, and the
    // configuration stays in memory.
    return true;
}

// Settles the file path, makes sure that a loadable file exists, and fills the session state from
// it. Failures are thrown, and false is not returned.
bool MockComManager::connect(std::string deviceType, std::string address, std::string user, std::string password)
{
    (void)deviceType;
    if (address.empty()) {
        deviceFilePath = defaultDeviceFilePath();
    } else {
        // A given address is taken as the path of the device file.
        deviceFilePath = Poco::Path(address);
        deviceFilePath.makeAbsolute();
    }

    const Poco::File deviceFile(deviceFilePath);
    if (!deviceFile.exists()) {
        // A missing file means a new device: the defaults are written here and then loaded below
        // like an existing file.
        if (!createDefaultDeviceFile()) {
            throw std::exception();
        }
    } else if (!deviceFile.isFile()) {
        // A folder or a device named by mistake must not be moved aside and replaced by the defaults.
        ZAN_LOG_ERROR("The mock device file %s is not a regular file", deviceFilePath.toString());
        throw std::exception();
    }
    if (!loadDeviceFile()) {
        // The file is moved aside before the defaults are written, so its contents are kept. If
        // the new file does not load either, the connect fails.
        keepCorruptDeviceFile();
        if (!createDefaultDeviceFile() || !loadDeviceFile()) {
            throw std::exception();
        }
    }
    // Changes the configuration in memory; the file follows with the next whole-file save.
    normaliseConfiguration(*configuration);

    ComSessionState &session = comSessionState;
    session.sessionUser = user;
    session.sessionPassword = password;
    session.httpOrBulkUsb = false;
    // Set before updateCapabilityFlags, which preserves this value across its refresh.
    session.bootMode = false;
    session.protocolSupported = true;
    capabilityFlags.supportsParamRev22 = true;

    // Takes the revision and the password state from the same code that answers getParamRev; the
    // configuration is loaded by now, so rev is filled.
    ZANParamRev rev{};
    getParamRev(&rev, nullptr, nullptr);
    session.paramVers = rev.paramRev;
    session.factoryState = rev.setFactoryState;
    session.controllerSerialNumber = parseShortSerialNumber(textOf(*configuration, "controller_id"));
    session.controllerCustomerCode = parseShortSerialNumber(textOf(*configuration, "controller_producer"));

    // An unknown model ends the connect, because the capability flags are derived from its number.
    std::int32_t modelType = 0;
    if (!parseControllerModel(textOf(*configuration, "model"), &modelType)) {
        ZAN_LOG_ERROR("Unknown controller model in the mock device file: %s", textOf(*configuration, "model"));
        throw std::exception();
    }
    session.controllerModelType = static_cast<std::uint32_t>(modelType);
    // Comes last because it reads paramVers and controllerModelType from the session.
    updateCapabilityFlags();
    return true;
}

// Reports what updateCapabilityFlags derived from "param_vers" during connect.
bool MockComManager::isProtocolSupported()
{
    return comSessionState.protocolSupported;
}

bool MockComManager::isHttpOrBulkUsb()
{
    return comSessionState.httpOrBulkUsb;
}

// Succeeds with no lock time, since the simulated session has no lock to wait for.
int MockComManager::holdSession(u8 *lockedSeconds)
{
    if (lockedSeconds != nullptr) {
        *lockedSeconds = 0;
    }
    return 0;
}

bool MockComManager::setUpdateProgressCallback(UpdateProgressCallback fn)
{
    return IComManager::setUpdateProgressCallback(fn);
}

bool MockComManager::setComProgressCallback(ComProgressCallback fn)
{
    return IComManager::setComProgressCallback(fn);
}

void MockComManager::sendProgress(std::string phase, u32 done, u32 total)
{
    IComManager::sendProgress(std::move(phase), done, total);
}

// ---- Configuration ------------------------------------------------------------------------------------------

bool MockComManager::getSystemInfo(ConfigurationParams *result)
{
    // The caller gets a copy, so changing the result does not change the device.
    if (result == nullptr || !configuration) {
        return false;
    }
    *result = *configuration;
    return true;
}

// Returns a copy of the configuration with the controller status added to that copy; the device's
// own configuration stays without it.
bool MockComManager::getJsonSystemConfiguration(ConfigurationParams *result)
{
    if (result == nullptr || !configuration) {
        return false;
    }
    *result = *configuration;
    ControllerStatus status;
    std::vector<SensorStatus> sensors;
    // The result is ignored because the controller status is filled before the sensors model is
    // examined, so it is usable even when that model is unknown. The sensor statuses are dropped.
    getSystemStatus(&status, sensors, cappedNumSensors());
    result->setControllerStatus(status);
    return true;
}

// Merges the received members into the configuration and then commits it, which saves the file and
// supplies the hash. A default-constructed return value means success; a missing argument, a
// failed merge and a failed save share one error code.
ErrCodeRetVal_t MockComManager::setJsonSystemConfiguration(ConfigurationParams *received,
                                                           std::string rcsFwUpdatePath, std::string *hash,
                                                           bool unused, bool skipRcsFix)
{
    (void)unused;
    (void)skipRcsFix;
    if (received == nullptr || !configuration) {
        return ErrCodeRetVal_t("set-configuration-error");
    }
    // Merged into a copy, so a member of the wrong type leaves the device as it was.
    ConfigurationParams merged = *configuration;
    try {
        merged.update(*received);
    } catch (const nlohmann::json::exception &e) {
        ZAN_LOG_ERROR("Cannot merge the configuration: %s", std::string(e.what()));
        return ErrCodeRetVal_t("set-configuration-error");
    }
    *configuration = std::move(merged);
    ZAN_LOG_INFO("RCS FW PATH: %s", rcsFwUpdatePath);
    std::string newHash;
    // commit saves the configuration member, so the merged values must be in place before this
    // call. A local text takes the hash when the caller wants none.
    if (!commit("", 0, hash != nullptr ? hash : &newHash)) {
        return ErrCodeRetVal_t("set-configuration-error");
    }
    return ErrCodeRetVal_t();
}

bool MockComManager::getSystemConfiguration(RawSystemConfiguration &record, u32 mode)
{
    (void)record;
    (void)mode;
    // The raw record form has no counterpart here: the record stays untouched and the caller gets
    // a refusal. setSystemConfiguration answers the same way.
    return false;
}

bool MockComManager::setSystemConfiguration(RawSystemConfiguration &record, std::string *hash, std::string pcName)
{
    (void)record;
    (void)hash;
    (void)pcName;
    return false;
}

// Reads as zero for each variable; getVariable is the call that looks into the configuration.
bool MockComManager::getVariableLegacy(u8 variable, int attempts, u32 *value)
{
    (void)variable;
    (void)attempts;
    if (value != nullptr) {
        *value = 0;
    }
    return true;
}

// Fills values[0] to values[last - first], so the array needs last - first + 1 words. An id
// without a case reads as 0 and counts as success. A failed id makes the result false, but the ids
// after it are still read.
bool MockComManager::getVariable(u8 first, u8 last, u32 *values)
{
    if (values == nullptr || last < first || !configuration) {
        return false;
    }
    const ConfigurationParams &config = *configuration;
    bool ok = true;
    // The counter is wider than a byte: with a byte and last = 255 the condition would hold
    // forever.
    for (std::uint32_t id = first; id <= last; ++id) {
        u32 &value = values[id - first];
        value = 0;
        switch (id) {
        case 16:
            // The read stands to the left of &&, so it also runs after an earlier id has failed.
            ok = uint32Of(config, "num_sensors", value) && ok;
            value = std::min(value, kMaxSensors);
            break;
        case 200:
            value = parseShortSerialNumber(textOf(config, "controller_id"));
            break;
        case 202: {
            std::int32_t family = 0;
            // An unknown family gives 0 and makes the whole call report failure.
            const bool parsed = parseSensorsModel(family);
            value = parsed ? static_cast<u32>(family) : 0;
            ok = parsed && ok;
            break;
        }
        case 236: {
            std::uint32_t passwordSet = 0;
            const bool present = uint32Of(config, "password_set", passwordSet);
            // Any stored number other than 0 reads as 1.
            value = passwordSet != 0 ? 1 : 0;
            ok = present && ok;
            break;
        }
        default:
            break;
        }
    }
    return ok;
}

bool MockComManager::resetNext(u8 value)
{
    (void)value;
    return true;
}

// Clears both ends of the range included, so ids 3 to 5 clear three words, and reports a checksum
// of 0.
bool MockComManager::getConfigurationCrc(u8 first, u8 last, u32 *values, u32 *crc)
{
    if (values != nullptr && last >= first) {
        std::fill(values, values + (last - first + 1), 0u);
    }
    if (crc != nullptr) {
        *crc = 0;
    }
    return true;
}

// Reports success but leaves the hash as it was; a hash is handed out by commit.
bool MockComManager::getConfigurationHash(std::string *hash)
{
    (void)hash;
    return true;
}

bool MockComManager::getVariableSensor(u8 node, u8 variable, u32 *value)
{
    (void)node;
    (void)variable;
    if (value != nullptr) {
        *value = 0;
    }
    return true;
}

bool MockComManager::getMutingTime()
{
    return true;
}

// Gives the host's clock, as local time in text and as seconds since the epoch. Either pointer may
// be null.
bool MockComManager::getTimestamp(char *text, u64 *seconds)
{
    const std::time_t now = std::time(nullptr);
    if (seconds != nullptr) {
        *seconds = static_cast<u64>(now);
    }
    if (text != nullptr) {
        std::tm local{};
        // Fills the local structure; plain localtime would use one shared by the whole process.
        localtime_r(&now, &local);
        // The format gives 19 characters for a four-digit year, so text needs 20 bytes with the
        // terminator. strftime returns 0 when the result does not fit and leaves the buffer
        // undefined, so it is made an empty text.
        if (std::strftime(text, 20, "%Y/%m/%d %H:%M:%S", &local) == 0) {
            text[0] = '\0';
        }
    }
    return true;
}

bool MockComManager::setTimestamp()
{
    return true;
}

bool MockComManager::changeSensorSerialFormat(u8 node, u8 modelType, u8 flags)
{
    (void)node;
    (void)modelType;
    (void)flags;
    return true;
}

// Applies the values in id order to a copy, which replaces the configuration once all are
// accepted. Network, Modbus and fieldbus values are saved at once. The sensor count (16), the
// expected type (56) and the sensors model (202) change memory and wait for a whole-file save such
// as the one in commit.
bool MockComManager::setVariable(u8 first, u8 last, const u32 *values)
{
    return guarded([&]() -> bool {
        if (values == nullptr || last < first || !configuration) {
            return false;
        }
        // A range of 248 to 255 is worked through as 248 and 249. A range wholly above the cap
        // shrinks to 249, which no branch below handles.
        const std::uint32_t firstId = std::min<std::uint32_t>(first, kMaxVariableId);
        const std::uint32_t lastId = std::min<std::uint32_t>(last, kMaxVariableId);

        // Worked on a copy: a refused value leaves the device as it was.
        ConfigurationParams working = *configuration;
        NetworkParams net;
        ModbusParams modbus;
        FieldbusParams fieldbus;
        // Read once before the loop, so variables 208 and 209 in one call build on the same bag. A
        // sub-object that is absent does not stop the call; its bag is used as declared.
        tolerant([&] { return working.getNetworkParams(net); });
        tolerant([&] { return working.getModbusParams(modbus); });
        tolerant([&] { return working.getFieldbusParams(fieldbus); });

        bool subObjectWritten = false;
        for (std::uint32_t id = firstId; id <= lastId; ++id) {
            const u32 v = values[id - firstId];
            if (id == 16) {
                // The limit keeps the loops below short and the sensor ids within a byte.
                // Returning here drops the copy, so values already applied in this call are lost
                // with it.
                if (v > kMaxSensors) {
                    ZAN_LOG_ERROR("Number of sensors %?i above %?i refused", v, kMaxSensors);
                    return false;
                }
                working.setNumSensors(v);
                // Needed for the default fields added below; the starting value covers a sensors
                // model that cannot be parsed.
                std::int32_t family = SensorFamilyUlvarV2;
                parseSensorFamily(textOf(working, "sensors_model"), &family);
                std::vector<DynamicConfigParam> configs;
                // Extends each dynamic configuration so that sensors 1 to v have a part with at
                // least four fields. Parts above v are not removed: lowering the count from 4 to 2
                // leaves parts 3 and 4 in place.
                if (tolerant([&] { return working.getDynamicConfigs(configs); })) {
                    for (DynamicConfigParam &config : configs) {
                        std::vector<SensorDynamicConfigParam> parts;
                        tolerant([&] { return config.getSensorDynamicConfigs(parts); });
                        while (parts.size() < v) {
                            parts.emplace_back();
                        }
                        for (std::uint32_t k = 1; k <= v; ++k) {
                            SensorDynamicConfigParam &part = parts[k - 1];
                            // Parts are numbered by position, so a different stored id is
                            // overwritten.
                            part.setSensorId(static_cast<std::uint8_t>(k));
                            std::vector<SensorFieldV0Param> fields;
                            tolerant([&] { return part.getSensorsFields(fields); });
                            while (fields.size() < 4) {
                                // Continues after the fields already there: with two stored
                                // fields, defaults with the ids 3 and 4 are added.
                                const auto fieldId = static_cast<std::uint8_t>(fields.size() + 1);
                                fields.push_back(makeDefaultField(fieldId, family));
                            }
                            part.setSensorsFields(fields);
                        }
                        config.setSensorDynamicConfigs(parts);
                    }
                    working.setDynamicConfigs(configs);
                }
                NicknamesParams nicknames;
                tolerant([&] { return working.getNicknamesParams(nicknames); });
                std::vector<std::string> names;
                tolerant([&] {
                    names = nicknames.getSensors();
                    return true;
                });
                // The list must be longer than v: with v = 6, six names grow to seven, and with v
                // = 2 the same six stay unchanged.
                if (names.size() <= v) {
                    names.resize(v + 1);
                    nicknames.setSensors(names);
                    working.setNicknamesParams(nicknames);
                }
            } else if (id == 44) {
                // Exactly 1 switches Modbus on; other values switch it off.
                modbus.setEnable(v == 1);
                working.setModbusParams(modbus);
                subObjectWritten = true;
            } else if (id == 48) {
                modbus.setPort(v);
                working.setModbusParams(modbus);
                subObjectWritten = true;
            } else if (id == 56) {
                const std::string expected = formatExpectedSensorModelType(static_cast<std::int32_t>(v));
                working.setExpectedSensorsModelType(expected.c_str());
            } else if (id == 202) {
                working.setSensorsModel(formatSensorFamily(static_cast<std::int32_t>(v)).c_str());
            } else if (id >= 208 && id <= 210) {
                const std::string address = formatIpAddress(v);
                if (id == 208) {
                    net.setIpAddress(address);
                } else if (id == 209) {
                    net.setNetmask(address);
                } else {
                    net.setGateway(address);
                }
                working.setNetworkParams(net);
                subObjectWritten = true;
            } else if (id == 211) {
                net.setPort(v);
                working.setNetworkParams(net);
                subObjectWritten = true;
            } else if (id >= 215 && id <= 230) {
                std::vector<GenericParam> addresses;
                tolerant([&] { return fieldbus.getFAddresses(addresses); });
                // Variable 215 is entry 0 and 230 is entry 15. The list is not extended here, so a
                // shorter one refuses the write and the device stays as it was.
                const std::size_t index = id - 215;
                if (index >= addresses.size()) {
                    ZAN_LOG_ERROR("No fieldbus address %?i on the mock device", static_cast<std::uint32_t>(index + 1));
                    return false;
                }
                addresses[index].setValue(static_cast<std::uint16_t>(v));
                fieldbus.setFAddresses(addresses);
                working.setFieldbusParams(fieldbus);
                subObjectWritten = true;
            } else if (id == 235) {
                fieldbus.setEndianness(v);
                working.setFieldbusParams(fieldbus);
                subObjectWritten = true;
            }
        }
        *configuration = working;
        // A call that changed no network, Modbus or fieldbus value ends here without touching the
        // file.
        if (!subObjectWritten) {
            return true;
        }
        return saveDeviceFile(*configuration, false, true);
    });
}

bool MockComManager::setVariableSensor(u8 node, u8 variable, u32 value)
{
    (void)node;
    (void)variable;
    (void)value;
    return true;
}

bool MockComManager::setFieldV0(u8 node, u8 fieldSet, u8 firstField, u8 fieldCount, const ZANFieldV0 *fields)
{
    (void)node;
    (void)fieldSet;
    (void)firstField;
    (void)fieldCount;
    (void)fields;
    return true;
}

bool MockComManager::getFieldV0(u8 node, u8 fieldSet, u8 firstField, ZANFieldV0 *fields)
{
    (void)node;
    (void)fieldSet;
    (void)firstField;
    if (fields != nullptr) {
        // Clears four entries whatever firstField is, so the caller's array must have room for
        // four.
        std::fill(fields, fields + 4, ZANFieldV0{});
    }
    return true;
}

// ---- External flash: nothing to transfer on the simulated device ---------------------------------------------

bool MockComManager::extFlashEncode(u8 *image, u32 *length, u8 recordType, u8 m, u8 n, u8 tag, const u32 *values)
{
    (void)image;
    (void)length;
    (void)recordType;
    (void)m;
    (void)n;
    (void)tag;
    (void)values;
    return true;
}

bool MockComManager::extFlashDecode(const u8 *image, u32 *length, u8 recordType, u8 m, u8 n, u8 tag, u32 *values)
{
    (void)image;
    (void)length;
    (void)recordType;
    (void)m;
    (void)n;
    (void)tag;
    (void)values;
    return true;
}

bool MockComManager::extFlashOpen(u32 sectorA, u32 sectorB, u32 sectorC, bool write)
{
    (void)sectorA;
    (void)sectorB;
    (void)sectorC;
    (void)write;
    return true;
}

bool MockComManager::extFlashClose()
{
    return true;
}

int MockComManager::extFlashWrite(u8 *data, u32 length)
{
    (void)data;
    (void)length;
    return 0;
}

// Refused, while extFlashReadProfiles reports success without reading anything.
bool MockComManager::extFlashWriteProfiles()
{
    return false;
}

bool MockComManager::extFlashReadProfiles()
{
    return true;
}

bool MockComManager::extFlashTest()
{
    return false;
}

// Succeeds with a length of 0 and leaves the buffer untouched, so the length tells the caller that
// there is no data.
int MockComManager::extFlashRead(u8 *buffer, u32 *length, u32 bufferSize)
{
    (void)buffer;
    (void)bufferSize;
    if (length != nullptr) {
        *length = 0;
    }
    return 0;
}

bool MockComManager::setFieldsetId(u8 id)
{
    (void)id;
    return true;
}

bool MockComManager::setOssd(u8 ossdId, u8 value)
{
    (void)ossdId;
    (void)value;
    return true;
}

bool MockComManager::debugGetStatus()
{
    return true;
}

// ---- Non-safe strings: the nicknames ------------------------------------------------------------------------

bool MockComManager::setNonSafeString(u8 id, const char *text)
{
    // Id 1 names the controller, and ids 2 to 7 name the sensors by position.
    return guarded([&]() -> bool {
        if (!configuration) {
            return false;
        }
        // A null text counts as empty and so clears the name. The cut keeps whole characters, so a
        // valid UTF-8 name stays valid.
        const std::string value = cutAtCharacter(text != nullptr ? std::string(text) : std::string(),
                                                 kMaxNonSafeStringLength);
        NicknamesParams nicknames;
        tolerant([&] { return configuration->getNicknamesParams(nicknames); });
        if (id == 1) {
            nicknames.setController(value);
            configuration->setNicknamesParams(nicknames);
        } else if (id >= 2 && id <= 7) {
            std::vector<std::string> names;
            tolerant([&] {
                names = nicknames.getSensors();
                return true;
            });
            // Id 2 is index 0 and id 7 is index 5. A shorter list grows to fit, with empty names
            // in between.
            const std::size_t index = id - 2u;
            if (names.size() <= index) {
                names.resize(index + 1);
            }
            names[index] = value;
            nicknames.setSensors(names);
            configuration->setNicknamesParams(nicknames);
        }
        // Other ids change nothing, but the save still runs and its result is returned.
        return saveDeviceFile(*configuration, false, true);
    });
}

// The buffer must hold kMaxNonSafeStringLength + 1 bytes. An unknown id, a missing name and a
// missing configuration give an empty text and still count as success.
bool MockComManager::getNonSafeString(u8 id, char *text)
{
    if (text == nullptr) {
        return false;
    }
    std::string value;
    if (configuration) {
        NicknamesParams nicknames;
        if (tolerant([&] { return configuration->getNicknamesParams(nicknames); })) {
            if (id == 1) {
                value = textOf(nicknames, "controller");
            } else if (id >= 2 && id <= 7) {
                std::vector<std::string> names;
                tolerant([&] {
                    names = nicknames.getSensors();
                    return true;
                });
                // The list may be shorter than the id suggests; the name is then empty.
                if (id - 2u < names.size()) {
                    value = names[id - 2u];
                }
            }
        }
    }
    // Cut again on reading, because a name from a hand-edited file has not passed through
    // setNonSafeString. The copy below relies on this limit.
    value = cutAtCharacter(value, kMaxNonSafeStringLength);
    std::memcpy(text, value.c_str(), value.size() + 1);
    return true;
}

// ---- Logs ---------------------------------------------------------------------------------------------------

int MockComManager::askEventLogRaw(const char *filePath)
{
    (void)filePath;
    return 0;
}

// Fails with a log entry and writes no report file.
int MockComManager::askEventLog(const char *reportFilePath)
{
    (void)reportFilePath;
    ZAN_LOG_ERROR("The event log is not available on the mock device");
    return -1;
}

bool MockComManager::getSensorTestResults(u8 sensorCount, u32 *diagnostics)
{
    // Four words per sensor, for at most the six sensors a controller has: the caller's table ends there.
    if (diagnostics != nullptr) {
        // Three sensors clear 12 words; a count of 10 is treated as 6 and clears 24.
        std::fill(diagnostics, diagnostics + 4u * std::min<std::uint32_t>(sensorCount, kMaxSensors), 0u);
    }
    return true;
}

// Does real work even here, since the report is a local file and needs no device. A result of 0
// from the check becomes true.
bool MockComManager::verifyLog(const char *reportFilePath)
{
    if (reportFilePath == nullptr) {
        return false;
    }
    return ZanLog::verifyAuthCode(reportFilePath) == 0;
}

// Leaves the list untouched and fails, since the built-in history serves commit alone.
bool MockComManager::askConfigurationLog(std::list<ConfigurationLogEntry> *entries)
{
    (void)entries;
    ZAN_LOG_ERROR("The configuration history is not available on the mock device");
    return false;
}

// Hands out the hash of a randomly chosen history entry and then normalises and saves the whole
// configuration, which also stores changes that were so far held in memory. The hash is set even
// if the save then fails.
bool MockComManager::commit(const char *pcName, u8 flag, std::string *hash)
{
    (void)pcName;
    (void)flag;
    if (!configuration) {
        return false;
    }
    const auto &history = mockConfigurationHistory();
    // rand gives no negative numbers, so the remainder is a valid index from 0 to 23.
    const MockHistoryEntry &entry = history[static_cast<std::size_t>(std::rand()) % history.size()];
    if (hash != nullptr) {
        *hash = base64(entry.hash.data(), entry.hash.size());
    }
    return saveDeviceFile(*configuration, false, false);
}

bool MockComManager::setConfigSession(u8 value)
{
    (void)value;
    return true;
}

bool MockComManager::getConfigState(u32 *value)
{
    if (value != nullptr) {
        *value = 0;
    }
    return true;
}

bool MockComManager::checkReadyState(u32 count, u32 waitMs)
{
    (void)count;
    (void)waitMs;
    return true;
}

bool MockComManager::checkReconnection(u32 timeoutSeconds, bool acceptAnyLoginResult)
{
    (void)timeoutSeconds;
    (void)acceptAnyLoginResult;
    return true;
}

bool MockComManager::checkSensorsState(u8 firstNode, u8 lastNode, u32 timeoutSeconds)
{
    (void)firstNode;
    (void)lastNode;
    (void)timeoutSeconds;
    return true;
}

bool MockComManager::getBootVariable(u8 variable, u8 value, u8 attempts, u32 *result)
{
    (void)variable;
    (void)value;
    (void)attempts;
    if (result != nullptr) {
        *result = 0;
    }
    return true;
}

bool MockComManager::setBootVariable(u8 variable, u32 value)
{
    (void)variable;
    (void)value;
    return true;
}

bool MockComManager::formatLog(u8 log)
{
    (void)log;
    return true;
}

bool MockComManager::getLogParameters(u8 first, u8 last, u32 *values)
{
    if (values != nullptr && last >= first) {
        std::fill(values, values + (last - first + 1), 0u);
    }
    return true;
}

bool MockComManager::resetCanStatistics()
{
    return true;
}

bool MockComManager::getCanStatistics(u32 *values)
{
    // 19 rows of 12 words.
    if (values != nullptr) {
        // Clears 228 words, so the caller's table must have that size.
        std::fill(values, values + 19 * 12, 0u);
    }
    return true;
}

bool MockComManager::getCanStatisticsNodes(u8 firstRow, u8 endRow, u32 *values)
{
    if (values != nullptr && endRow > firstRow) {
        // endRow is not included: rows 2 to 5 clear three rows, which is 36 words, starting at
        // values itself.
        std::fill(values, values + 12u * (endRow - firstRow), 0u);
    }
    return true;
}

// ---- Defaults and users -------------------------------------------------------------------------------------

bool MockComManager::setDefaultParams(u8 value)
{
    (void)value;
    if (!configuration) {
        return false;
    }
    // Works directly on the current configuration and keeps the controller's ids, its model and
    // the sensors model. The password flag goes back to false with the rest, so verifyPassword
    // answers 2 afterwards.
    fillDefaults(*configuration, true);
    return saveDeviceFile(*configuration, false, false);
}

// Rebuilds the sensors and the dynamic configurations with the stored counts, and leaves the
// network, Modbus and fieldbus settings alone.
bool MockComManager::setDefaultParamsDynamic()
{
    return guarded([&]() -> bool {
        if (!configuration) {
            return false;
        }
        std::int32_t family = 0;
        std::int32_t expectedType = 0;
        // Both texts must parse before anything is changed, because the new sensors depend on
        // them.
        if (!parseSensorFamily(textOf(*configuration, "sensors_model"), &family) ||
            !parseExpectedSensorModelType(textOf(*configuration, "expected_sensors_model_type"), &expectedType)) {
            return false;
        }
        fillDefaultSensors(*configuration, family, expectedType);
        fillDefaultDynamicConfigs(*configuration, family);
        return saveDeviceFile(*configuration, false, false);
    });
}

bool MockComManager::setDefaultSensor(u8 node, u8 variable, u32 *hardReset)
{
    (void)node;
    (void)variable;
    (void)hardReset;
    return true;
}

// Keeps neither the user nor the password; it records that a password is set, which verifyPassword
// requires. The result is 4 when the file was saved and 10 otherwise.
int MockComManager::setPassword(const char *user, const char *newPassword)
{
    (void)user;
    (void)newPassword;
    if (!configuration) {
        return 10;
    }
    configuration->setPasswordSet(true);
    return saveDeviceFile(*configuration, false, false) ? 4 : 10;
}

// Decides by the password flag and the user name: 5 without a readable flag, 2 when no password is
// set, 14 for an unknown name and 0 on success. The session state is not changed.
int MockComManager::verifyPassword(const char *user, const char *password, u8 *lockedSeconds,
                                   ZANUserRecord *userRecord)
{
    (void)password; // the simulated controller accepts any password
    if (lockedSeconds != nullptr) {
        *lockedSeconds = 0;
    }
    std::uint32_t passwordSet = 0;
    if (!configuration || !uint32Of(*configuration, "password_set", passwordSet)) {
        return 5;
    }
    if (passwordSet == 0) {
        return 2;
    }
    // A null user counts as "admin".
    const std::string name = user != nullptr ? std::string(user) : std::string("admin");
    const auto found = std::find_if(kLoginUsers.begin(), kLoginUsers.end(),
                                    [&](const UserLevel &entry) { return name == entry.name; });
    // Cleared before the name is judged, so an unknown user gives an empty record and not old
    // contents. The earlier returns leave the record untouched.
    if (userRecord != nullptr) {
        std::memset(userRecord->name, 0, sizeof userRecord->name);
        userRecord->nameLength = 0;
        userRecord->state = 0;
        userRecord->accessLevel = 0;
        userRecord->timestamp = 0;
    }
    if (found == kLoginUsers.end()) {
        return 14;
    }
    if (userRecord != nullptr) {
        // Leaves the last byte alone, so the zero written by memset above ends the name even when
        // it is cut.
        const std::size_t length = std::min(name.size(), sizeof userRecord->name - 1);
        std::memcpy(userRecord->name, name.data(), length);
        userRecord->nameLength = static_cast<u8>(length);
        userRecord->state = kUserOperative;
        userRecord->accessLevel = found->level;
        userRecord->timestamp = static_cast<u32>(std::time(nullptr));
    }
    return 0;
}

bool MockComManager::getSessionState(u8 *state, u32 token)
{
    (void)token;
    if (state != nullptr) {
        *state = 1;
    }
    return true;
}

bool MockComManager::keepAliveSession(ZANPacket *pending)
{
    (void)pending;
    return true;
}

bool MockComManager::injectFaultExtended(u8 testId, u32 value)
{
    (void)testId;
    (void)value;
    return true;
}

bool MockComManager::injectFault(u8 testId, u32 value)
{
    (void)testId;
    (void)value;
    return true;
}

// ---- Node ids and discovery ---------------------------------------------------------------------------------

bool MockComManager::setNodeId(u8 nodeId, u32 serialNumber, bool skipHolderReset)
{
    return guarded([&]() -> bool {
        (void)skipHolderReset;
        // Node ids start at 1; 0 marks a sensor without an id in the discovery.
        if (!configuration || nodeId < 1 || nodeId > kMaxSensors) {
            return false;
        }
        // Sensors store their serial number as text, so the number is formatted before it is
        // compared.
        const std::string serialText = formatSerialNumber(serialNumber);
        std::uint32_t numSensors = 0;
        std::vector<SensorParam> sensors;
        // The count is read just to make sure that it is present; its value is not used.
        if (!uint32Of(*configuration, "num_sensors", numSensors) || !configuredSensors(sensors)) {
            return false;
        }
        // Tested before the search for duplicates, so a full list reports success without a
        // change, even for an id already in use.
        if (sensors.size() >= kMaxSensors) {
            return true;
        }
        for (const SensorParam &sensor : sensors) {
            std::uint8_t id = 0;
            // A node id or a serial number already present refuses the call, so neither appears
            // twice through this path.
            if ((sensorIdOf(sensor, id) && id == nodeId) || serialTextOf(sensor) == serialText) {
                return false;
            }
        }
        // Starting values for a sensors model or expected type that cannot be parsed.
        std::int32_t family = SensorFamilyUlvarV2;
        std::int32_t expectedType = 0;
        parseSensorFamily(textOf(*configuration, "sensors_model"), &family);
        parseExpectedSensorModelType(textOf(*configuration, "expected_sensors_model_type"), &expectedType);
        SensorParam sensor;
        fillDefaultSensor(sensor, nodeId, family, expectedType);
        sensors.push_back(sensor);
        configuration->setSensors(sensors);
        // Saves the topology alone, so other changes held in memory stay out of the file.
        return saveDeviceFile(*configuration, true, false);
    });
}

// Puts the version, serial number and status texts of each configured sensor into their reset form
// and saves the topology. An unknown sensors model ends the call before anything changes.
bool MockComManager::resetNodeId()
{
    return guarded([&]() -> bool {
        std::int32_t family = 0;
        if (!parseSensorsModel(family)) {
            return false;
        }
        std::vector<SensorParam> sensors;
        configuredSensors(sensors);
        for (SensorParam &sensor : sensors) {
            sensor.setString("firmware_vers", kNotAvailable);
            sensor.setString("hardware_vers", kNotAvailable);
            sensor.setString("serial_number", "");
            sensor.setString("status_detail", "");
            sensor.setString("status", "Configuration/Booting");
        }
        configuration->setSensors(sensors);
        return saveDeviceFile(*configuration, true, false);
    });
}

// Gives each discovered sensor without an id the lowest free one, through setNodeId. With sensors
// 1 and 2 configured and a count of 3, the discovery adds one entry with id 0; it becomes node 3,
// the count rises by one, and the highest id is 3.
bool MockComManager::setNodeIdsAutomatic(u8 maxNodeId, u8 *assignedCount, u32 *highestNodeId)
{
    (void)maxNodeId;
    std::vector<DiscoveredSensorParam> discovered;
    if (!getSensorsDiscovery(discovered)) {
        return false;
    }
    // One place more than there are sensors, so an id is its own index and place 0 stays unused.
    std::array<bool, kMaxSensors + 1> used{};
    std::vector<SensorParam> sensors;
    configuredSensors(sensors);
    for (const SensorParam &sensor : sensors) {
        std::uint8_t id = 0;
        // The range test protects the array, since a stored id may be any byte.
        if (sensorIdOf(sensor, id) && id >= 1 && id <= kMaxSensors) {
            used[id] = true;
        }
    }
    bool ok = true;
    for (const DiscoveredSensorParam &entry : discovered) {
        std::uint8_t id = 0;
        // An entry that already has an id is left alone; one whose id cannot be read is treated as
        // having none.
        if (tolerant([&] { return entry.getId(id); }) && id != 0) {
            continue;
        }
        std::uint32_t freeId = 0;
        for (std::uint32_t candidate = 1; candidate <= kMaxSensors; ++candidate) {
            if (!used[candidate]) {
                freeId = candidate;
                break;
            }
        }
        // When no id is free the sensor is passed over, and that does not count as a failure.
        if (freeId == 0) {
            continue;
        }
        used[freeId] = true;
        const std::uint32_t serial = parseSerialNumber(entry.getSerialNumber().c_str(), false);
        // The first refusal ends the loop. Sensors added before it stay, as setNodeId has saved
        // them already.
        if (!setNodeId(static_cast<u8>(freeId), serial, false)) {
            ok = false;
            break;
        }
        if (assignedCount != nullptr) {
            // Adds to the number passed in, so the caller supplies the start.
            ++*assignedCount;
        }
    }
    if (highestNodeId != nullptr) {
        *highestNodeId = 0;
        // Searches downwards, so the first hit is the highest; 0 remains when no id is in use.
        for (std::uint32_t candidate = kMaxSensors; candidate >= 1; --candidate) {
            if (used[candidate]) {
                *highestNodeId = candidate;
                break;
            }
        }
    }
    return ok;
}

bool MockComManager::setSerialNumber(u8 node, const char *serial)
{
    (void)node;
    (void)serial;
    return true;
}

// Node 0 gives the controller's id and node 10 its producer code. For other nodes the number is 0
// and the text stays as it was, yet the call succeeds.
bool MockComManager::getSerialNumber(u8 node, u32 *serial, std::string *text, bool unused)
{
    (void)unused;
    std::string value;
    bool known = false;
    if (configuration && node == 0) {
        value = textOf(*configuration, "controller_id");
        known = true;
    } else if (configuration && node == 10) {
        value = textOf(*configuration, "controller_producer");
        known = true;
    }
    if (serial != nullptr) {
        *serial = known ? parseShortSerialNumber(value) : 0;
    }
    if (known && text != nullptr) {
        *text = value;
    }
    return true;
}

bool MockComManager::writeFeePage(u8 page, const u8 *data, u32 address, u32 length)
{
    (void)page;
    (void)data;
    (void)address;
    (void)length;
    return true;
}

bool MockComManager::readFeePage(u8 page, u8 *data, u32 address, u32 length)
{
    (void)page;
    (void)address;
    if (data != nullptr) {
        std::fill(data, data + length, u8{0});
    }
    return true;
}

// Appends kMaxSensors entries, and places without a sensor get placeholders. The list is not
// cleared first, which getSensorsInfoRev allows for.
bool MockComManager::getSensorsList(std::vector<SensorInfo> &result, u32 configuredSensorCount)
{
    (void)configuredSensorCount;
    std::vector<SensorParam> sensors;
    configuredSensors(sensors);
    for (std::uint32_t node = 1; node <= kMaxSensors; ++node) {
        SensorInfo info;
        info.setId(static_cast<std::uint8_t>(node));
        // Sensors are taken by position: node 3 shows the third configured sensor, whatever id it
        // stores.
        if (node <= sensors.size()) {
            const SensorParam &sensor = sensors[node - 1];
            const std::string serial = serialTextOf(sensor);
            info.setSerialNumber(serial, parseSerialNumber(serial.c_str(), true));
            info.setFirmwareVers(parseVersion(textOf(sensor, "firmware_vers"), false));
            info.setHardwareVers(parseVersion(textOf(sensor, "hardware_vers"), false));
            std::uint32_t word = 0;
            // A missing word leaves the entry's own default, as do extcap and its test below.
            if (uint32Of(sensor, "hwid", word)) {
                info.setHwid(word);
            }
            if (uint32Of(sensor, "extcap", word)) {
                info.setExtcap(word);
            }
        } else {
            info.setSerialNumber(kNotAvailable, 0);
            info.setFirmwareVers(0);
            info.setHardwareVers(0);
        }
        result.push_back(info);
    }
    return true;
}

// Takes the list from getSensorsList and adds the family for ids up to sensorCount. Entries with
// higher ids stay in the result without one.
bool MockComManager::getSensorsInfoRev(std::vector<SensorInfo> &result, u8 sensorCount)
{
    // Remembers where the new entries begin, so those the caller already had are not changed.
    const std::size_t start = result.size();
    getSensorsList(result, sensorCount);
    std::vector<SensorParam> sensors;
    configuredSensors(sensors);
    for (std::size_t i = start; i < result.size(); ++i) {
        SensorInfo &info = result[i];
        if (info.getId() > sensorCount) {
            continue;
        }
        for (const SensorParam &sensor : sensors) {
            std::uint8_t id = 0;
            std::int32_t family = 0;
            // Unlike getSensorsList this goes by the stored id. A sensor whose model names no
            // known family is passed over.
            if (sensorIdOf(sensor, id) && id == info.getId() && parseSensorFamily(textOf(sensor, "model"), &family)) {
                info.setFamily(family);
                break;
            }
        }
    }
    return true;
}

bool MockComManager::getFwHwRevSensor(u8 node, u8 variable, u32 *value, bool retry)
{
    (void)node;
    (void)variable;
    (void)retry;
    if (value != nullptr) {
        *value = 0;
    }
    return true;
}

bool MockComManager::getControllerFwHwRev(u8 first, u8 last, u32 *values)
{
    if (values != nullptr && last >= first) {
        std::fill(values, values + (last - first + 1), 0u);
    }
    return true;
}

// Gives the same value to each of the count words: one fixed version for the JUP family and 0 for
// the others.
void MockComManager::getSensorsInternalFw(u32 count, u32 *values)
{
    if (values == nullptr) {
        return;
    }
    // Stands when the sensors model cannot be parsed, and then leads to 0.
    std::int32_t family = SensorFamilyUlvarV2;
    parseSensorsModel(family);
    const u32 value = family == SensorFamilyJup ? 0x5001Au : 0u;
    std::fill(values, values + count, value);
}

// Fills the controller status first and then appends one idle status per sensor. A false result
// for an unknown sensors model therefore comes with a usable controller status, on which
// getJsonSystemConfiguration relies.
bool MockComManager::getSystemStatus(ControllerStatus *controller, std::vector<SensorStatus> &sensors,
                                     u32 sensorCount)
{
    if (controller == nullptr) {
        return false;
    }
    // Running, no error, no OSSD or input set, dynamic configuration 1.
    ControllerStatus status;
    status.setFromSystemStatus(0, 0, 0xF0, 0, 0, 0, 0, 1);
    status.setTeachinFeedback(0);
    *controller = status;

    std::int32_t family = 0;
    if (!parseSensorsModel(family)) {
        return false;
    }
    // The number asked for decides, not the number configured, but it is held to kMaxSensors.
    const u32 count = std::min<u32>(sensorCount, kMaxSensors);
    for (u32 node = 1; node <= count; ++node) {
        SensorStatus sensor;
        sensor.setId(static_cast<std::uint8_t>(node));
        sensor.setErrorContext(family);
        sensor.setRunning(true);
        sensor.setError(0, 0, 0, 0);
        sensor.setInBoot(false);
        sensor.setLevelAndConfiguring(false, false);
        sensor.addFieldStatus({});
        sensors.push_back(sensor);
    }
    return true;
}

bool MockComManager::getDetectedSensors(ControllerStatus *controller, std::vector<SensorStatus> &sensors,
                                        u32 sensorCount, u32 sensorsModel)
{
    (void)sensorsModel;
    // The simulated bus shows the same sensors whichever model is asked for.
    return getSystemStatus(controller, sensors, sensorCount);
}

// Lists the configured sensors with their ids and then makes up entries with id 0 until
// num_sensors is reached. setNodeIdsAutomatic takes id 0 as a sensor still to be numbered.
bool MockComManager::getSensorsDiscovery(std::vector<DiscoveredSensorParam> &result)
{
    std::vector<SensorParam> sensors;
    configuredSensors(sensors);
    for (const SensorParam &sensor : sensors) {
        std::uint8_t id = 0;
        // A sensor without a readable id is left out, and an invented entry may take its place in
        // the count.
        if (!sensorIdOf(sensor, id)) {
            continue;
        }
        DiscoveredSensorParam entry;
        entry.setId(id);
        const std::string serial = serialTextOf(sensor);
        entry.setSerialNumber(serial);
        entry.setModel(parseSerialNumber(serial.c_str(), false));
        result.push_back(entry);
    }
    const std::uint32_t numSensors = cappedNumSensors();
    // Starts after the entries already in the list. With an empty list at the call, one configured
    // sensor and a count of 3, the texts "XM002" and "XM003" are made. The capped count keeps i to
    // a single digit.
    for (std::size_t i = result.size() + 1; i <= numSensors; ++i) {
        const std::string raw = std::string("XM00") + static_cast<char>('0' + i);
        const std::uint32_t value = parseShortSerialNumber(raw);
        DiscoveredSensorParam entry;
        entry.setId(0);
        entry.setSerialNumber(formatSerialNumber(value));
        entry.setModel(value);
        result.push_back(entry);
    }
    return true;
}

// Describes the device from the configuration; connect takes the revision and the password state
// for the session from here. The two optional words are cleared first, so they are defined even
// when the call fails.
bool MockComManager::getParamRev(ZANParamRev *rev, u32 *controllerFirmwareVersion, u32 *revisionWord11)
{
    if (controllerFirmwareVersion != nullptr) {
        *controllerFirmwareVersion = 0;
    }
    if (revisionWord11 != nullptr) {
        *revisionWord11 = 0;
    }
    if (rev == nullptr || !configuration) {
        return false;
    }
    const ConfigurationParams &config = *configuration;
    std::uint32_t paramVers = 0;
    std::uint32_t passwordSet = 0;
    uint32Of(config, "param_vers", paramVers);
    uint32Of(config, "password_set", passwordSet);
    rev->paramRev = paramVers;
    rev->setFactoryState = static_cast<u8>(passwordSet);
    rev->customerCode = parseShortSerialNumber(textOf(config, "controller_producer"));
    rev->serialNumber = parseShortSerialNumber(textOf(config, "controller_id"));
    std::int32_t modelType = 0;
    // An unknown model becomes 0 here without an error. connect parses the model again because it
    // has to refuse that case.
    rev->controllerModelType = parseControllerModel(textOf(config, "model"), &modelType)
                                   ? static_cast<u32>(modelType)
                                   : 0u;
    return true;
}

int MockComManager::lock()
{
    return 0;
}

int MockComManager::unlock()
{
    return 0;
}

// Fails with a log entry; the three outputs stay as the caller passed them.
bool MockComManager::startValidation(std::vector<SensorValidation> *validation, std::vector<SensorStatus> *sensors,
                                     ControllerStatus *controller, u32 sensorCount)
{
    (void)validation;
    (void)sensors;
    (void)controller;
    (void)sensorCount;
    ZAN_LOG_ERROR("Validation is not available on the mock device");
    return false;
}

// ---- RCS, debug information, alarms and CIP ------------------------------------------------------------------

bool MockComManager::getTargetRcs(u8 node)
{
    (void)node;
    return true;
}

bool MockComManager::getHeatmap(u8 node)
{
    (void)node;
    return true;
}

bool MockComManager::startRcsAcquisition(u8 node)
{
    (void)node;
    return true;
}

bool MockComManager::getTargetRcsValues(u8 node, RcsValueEntry *entries)
{
    // The simulated sensor reports no values: every entry stays as it was.
    (void)node;
    (void)entries;
    return true;
}

bool MockComManager::getSensorDebugInfo(u8 firstSensor, u8 lastSensor, const char *zipFilePath)
{
    (void)firstSensor;
    (void)lastSensor;
    (void)zipFilePath;
    return true;
}

bool MockComManager::getSingleSensorDebugInfo(u8 node, Poco::Buffer<char> *buffer)
{
    (void)node;
    (void)buffer;
    return true;
}

bool MockComManager::snapshotAlarmInfo(std::vector<SensorValidation> *validation, u8 *dynamicConfigId)
{
    (void)validation;
    if (dynamicConfigId != nullptr) {
        *dynamicConfigId = 0;
    }
    return true;
}

bool MockComManager::doCipSafetyAction(u8 action)
{
    (void)action;
    return true;
}

// Changes the configuration in memory alone; the file follows with a later save of the sub-objects
// or of the whole.
bool MockComManager::setCipFieldbusParams(const CipFieldbusRecord &record)
{
    if (!configuration) {
        return false;
    }
    configuration->setCipFieldbusParams(CipFieldbusParams::setFromDevice(record));
    return true;
}

bool MockComManager::getCipFieldbusParams(CipFieldbusRecord &record)
{
    return guarded([&]() -> bool {
        if (!configuration) {
            return false;
        }
        CipFieldbusParams cip;
        // Absent parameters do not fail here: the bag is used as declared, and the conversion to
        // the record decides the result.
        tolerant([&] { return configuration->getCipFieldbusParams(cip); });
        return cip.getToDevice(record);
    });
}

// Succeeds exactly when the node is among the configured sensors.
bool MockComManager::blinkLed(u8 node)
{
    return hasSensorWithId(node);
}

// A node that is not configured fails and leaves the status untouched; a configured one has status
// 0.
bool MockComManager::getNodeAlarmStatus(u8 node, u32 *status)
{
    if (!hasSensorWithId(node)) {
        return false;
    }
    if (status != nullptr) {
        *status = 0;
    }
    return true;
}

bool MockComManager::fixAngle()
{
    return true;
}

// ---- Firmware updates: one completion report ---------------------------------------------------------------

namespace {

// One report of 100 out of 100 stands for the whole transfer. The callback is optional, so null is
// passed over. The controller, sensor and packaged updates share it.
void reportRestart(UpdateProgressCallback callback)
{
    if (callback != nullptr) {
        callback("sensor", "restart", 100, 100);
    }
}

} // namespace

bool MockComManager::runFwUpdateController(std::string imagePath)
{
    (void)imagePath;
    reportRestart(updateProgressCallback);
    return true;
}

// Succeeds without a progress report, unlike the other updates here.
bool MockComManager::runFwUpdateNetx(std::string firmwarePath)
{
    (void)firmwarePath;
    return true;
}

bool MockComManager::runFwUpdateControllerSlaves(u32 sensorMask, std::string imagePath)
{
    (void)sensorMask;
    (void)imagePath;
    reportRestart(updateProgressCallback);
    return true;
}

// Succeeds without opening the package: it sends the one report and tells the caller that nothing
// was restarted and no error occurred.
bool MockComManager::runPackagedUpdate(std::string packagePath, bool force, u8 sensorMask, bool *restarted,
                                       int *errorCode)
{
    (void)packagePath;
    (void)force;
    (void)sensorMask;
    reportRestart(updateProgressCallback);
    if (restarted != nullptr) {
        *restarted = false;
    }
    if (errorCode != nullptr) {
        *errorCode = 0;
    }
    return true;
}

bool MockComManager::runFwUpdateSensor(u8 node, std::string imagePath)
{
    (void)node;
    (void)imagePath;
    reportRestart(updateProgressCallback);
    return true;
}

bool MockComManager::programSensorsModel()
{
    return true;
}

// The session's boot mode is not changed, so later calls find the device as before.
bool MockComManager::enterBootMode()
{
    return true;
}

bool MockComManager::enterBootModeSelect(u8 selector, bool reboot)
{
    (void)selector;
    (void)reboot;
    return true;
}

bool MockComManager::rebootSensor(u8 node, bool bootMode)
{
    (void)node;
    (void)bootMode;
    return true;
}

// Refuses the call and leaves both outputs untouched.
bool MockComManager::getVariableWithStatus(u8 variable, u32 *value, u32 *status)
{
    (void)variable;
    (void)value;
    (void)status;
    return false;
}

// ---- User management -----------------------------------------------------------------------------------------

int MockComManager::formatUser()
{
    // The user calls below return the same 4, which is also what setPassword gives after a
    // successful save.
    return 4;
}

// Appends the fixed users to the list without clearing it. makeUser, deleteUser and
// setUserAccessLevel store nothing, so their calls do not show here.
int MockComManager::getUserList(std::vector<UserListEntry> *users)
{
    if (users == nullptr) {
        return 5;
    }
    for (const UserLevel &user : kListedUsers) {
        UserListEntry entry{};
        // The entry starts zeroed and its last byte is not written, so the name is terminated even
        // if it had to be cut.
        std::strncpy(entry.name, user.name, sizeof entry.name - 1);
        entry.state = kUserOperative;
        entry.role = user.level;
        users->push_back(entry);
    }
    return 4;
}

int MockComManager::makeUser(const char *user, const char *password, u8 accessLevel)
{
    (void)user;
    (void)password;
    (void)accessLevel;
    return 4;
}

int MockComManager::deleteUser(const char *user)
{
    (void)user;
    return 4;
}

int MockComManager::setUserAccessLevel(const char *user, u8 accessLevel)
{
    (void)user;
    (void)accessLevel;
    return 4;
}

int MockComManager::selectUser(const char *user)
{
    (void)user;
    return 4;
}

} // namespace Corvane
