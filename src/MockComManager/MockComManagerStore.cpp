// The device file: where it lives, how it is read, written, kept when corrupt and normalised; connection.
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

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Corvane {

using namespace MockDetail;

namespace {

constexpr int kMaxCorruptCopies = 9;

// A connection the mock cannot make: the error line, and the same text to the caller.
[[noreturn]] void refuse(const std::string &message)
{
    ZAN_LOG_ERROR(message);
    throw std::runtime_error(message);
}

std::string envOrEmpty(const char *name)
{
    const char *value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

} // namespace

MockComManager::MockComManager() = default;

MockComManager::~MockComManager() = default;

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

bool MockComManager::loadDeviceFile()
{
    try {
        const nlohmann::json contents = readDeviceFile();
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
            ZAN_LOG_ERROR("Cannot write the mock device file %s: %s", deviceFilePath.toString(),
                          std::string(e.what()));
            return false;
        }
        return writeDeviceFile(contents);
    }
    try {
        const nlohmann::json stored = readDeviceFile();
        ConfigurationParams merged;
        if (!merged.parse(&stored)) {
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
        nlohmann::json contents = nlohmann::json::object();
        merged.toJson(contents);
        return writeDeviceFile(contents);
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Exception loading Mock save: %s", std::string(e.what()));
        return false;
    }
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
        return config.getNicknamesParams(nicknames) && (config.setNicknamesParams(nicknames), true);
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
    return std::min(count, kMaxSensors);
}

bool MockComManager::disconnect()
{
    return true;
}

bool MockComManager::connect(std::string deviceType, std::string address, std::string user, std::string password)
{
    (void)deviceType;
    if (address.empty()) {
        deviceFilePath = defaultDeviceFilePath();
    } else {
        deviceFilePath = Poco::Path(address);
        deviceFilePath.makeAbsolute();
    }

    const Poco::File deviceFile(deviceFilePath);
    if (!deviceFile.exists()) {
        if (!createDefaultDeviceFile()) {
            throw std::runtime_error("The mock device file " + deviceFilePath.toString() + " cannot be created");
        }
    } else if (!deviceFile.isFile()) {
        // A folder or a device named by mistake must not be moved aside and replaced by the defaults.
        refuse("The mock device file " + deviceFilePath.toString() + " is not a regular file");
    }
    if (!loadDeviceFile()) {
        keepCorruptDeviceFile();
        if (!createDefaultDeviceFile() || !loadDeviceFile()) {
            throw std::runtime_error("The mock device file " + deviceFilePath.toString() + " cannot be replaced by the defaults");
        }
    }
    normaliseConfiguration(*configuration);

    ComSessionState &session = comSessionState;
    session.sessionUser = user.empty() ? std::string("admin") : user; // as the real device takes it
    session.sessionPassword = password;
    session.httpOrBulkUsb = false;
    session.bootMode = false;
    session.protocolSupported = true;
    capabilityFlags.supportsParamRev22 = true;

    ZANParamRev rev{};
    getParamRev(&rev, &session.controllerFirmwareVersion, &session.revisionWord11);
    session.paramVers = rev.paramRev;
    session.factoryState = rev.setFactoryState;
    session.controllerSerialNumber = parseShortSerialNumber(textOf(*configuration, "controller_id"));
    session.controllerCustomerCode = parseShortSerialNumber(textOf(*configuration, "controller_producer"));

    std::int32_t modelType = 0;
    if (!parseControllerModel(textOf(*configuration, "model"), &modelType)) {
        refuse("Unknown controller model in the mock device file: " + textOf(*configuration, "model"));
    }
    session.controllerModelType = static_cast<std::uint32_t>(modelType);
    updateCapabilityFlags();
    return true;
}

bool MockComManager::isProtocolSupported()
{
    return comSessionState.protocolSupported;
}

bool MockComManager::isHttpOrBulkUsb()
{
    return comSessionState.httpOrBulkUsb;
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

int MockComManager::lock()
{
    return 0;
}

int MockComManager::unlock()
{
    return 0;
}

} // namespace Corvane
