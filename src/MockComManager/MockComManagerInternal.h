// What the operation groups of the mock device share: its fixed texts, the tolerant readers of the
// user-editable device file, and what more than one group reports (a refused connection, a restart, a user).
// Only the files of this folder include it.
#pragma once

#include "BaseJsonParam.h"
#include "IComManager.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "SensorParam.h"

#include <nlohmann/json.hpp>

#include "SensorInfo.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvane::MockDetail {

constexpr const char *kDefaultConfigHash = "010200";
constexpr const char *kNotAvailable = "n.a.";

// The simulated controller's configuration history, in the order it is read: the configuration-history log
// returns it and commit draws its new hash from it.
struct MockHistoryEntry {
    std::uint64_t timestamp;
    std::array<std::uint8_t, 16> hash;
};
const std::array<MockHistoryEntry, 24> &mockConfigurationHistory();

// What a firmware update of the simulated device reports: its restart, done at once.
inline void reportRestart(UpdateProgressCallback callback)
{
    if (callback != nullptr) {
        callback("sensor", "restart", 100, 100);
    }
}

// A user of the simulated controller and its access level; every user the device lists is in operation.
struct UserLevel {
    const char *name;
    std::uint8_t level;
};
constexpr std::uint8_t kUserOperative = 3;

// A member of the wrong JSON type counts as absent: the device file is user-editable.
template <class Read>
bool tolerant(Read read)
{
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
    try {
        return operation();
    } catch (const nlohmann::json::exception &e) {
        ZAN_LOG_ERROR("The mock device holds a member of the wrong type: %s", std::string(e.what()));
        return false;
    }
}

// A connection the mock cannot make: the error line, and the same text to the caller.
[[noreturn]] inline void refuse(const std::string &message)
{
    ZAN_LOG_ERROR(message);
    throw std::runtime_error(message);
}

inline std::string textOf(const BaseJsonParam &bag, const char *key)
{
    std::string text;
    tolerant([&] {
        text = bag.getString(key);
        return true;
    });
    return text;
}

inline bool uint32Of(const BaseJsonParam &bag, const char *key, std::uint32_t &value)
{
    return tolerant([&] { return bag.getUInt32(key, value); });
}

inline std::string serialTextOf(const SensorParam &sensor)
{
    return textOf(sensor, "serial_number");
}

inline bool sensorIdOf(const SensorParam &sensor, std::uint8_t &id)
{
    return tolerant([&] { return sensor.getUInt8("id", id); });
}

// What the sensors of the JUP family run when the device file does not name it (the configuration read's
// "firmware_vers_internal" of a sensor): an internal firmware that needs the RCS firmware fix, 5.0.26.
constexpr std::uint32_t kDefaultJupInternalFirmware = 0x5001A;

// An internal firmware word from its text, "a.b.c" with each part below 256 as the configuration read writes it;
// none for anything else.
inline std::optional<std::uint32_t> internalFirmwareWord(const std::string &text)
{
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u%c", &a, &b, &c, &tail) != 3 || a > 255 || b > 255 || c > 255) {
        return std::nullopt;
    }
    return (a << 16) | (b << 8) | c;
}

// An internal firmware word as the configuration read writes it.
inline std::string internalFirmwareText(std::uint32_t word)
{
    SensorInfo info;
    info.setFirmwareVersInternal(word);
    return info.getFirmwareVersInternal();
}

// The sensor of `sensors` with the id `node`; null when none has it.
inline const SensorParam *sensorWithId(const std::vector<SensorParam> &sensors, std::uint32_t node)
{
    for (const SensorParam &sensor : sensors) {
        std::uint8_t id = 0;
        if (sensorIdOf(sensor, id) && id == node) {
            return &sensor;
        }
    }
    return nullptr;
}

// Each sensor's "environmental_robustness" and "environmental_robustness_2" as a controller reads them
// (MockComManagerRobustness.cpp): none below the feature's revision; from it both, each off where none is held, and
// the second, which is the sensor's own state, off with sensors of another family than JUP, which a controller does
// not ask for it.
void robustnessAsAControllerReadsIt(std::vector<SensorParam> &sensors, bool featureRevision, bool jupSensors);

} // namespace Corvane::MockDetail
