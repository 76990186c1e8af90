// The environmental-robustness fix of a configuration write, as a controller in the device's state runs it: the
// same rules decide (CommitHiddenParams), the device's customer code, sensors and their internal firmware answer.
// A package that updates the sensors that need it leaves them on a fixed internal firmware, kept per sensor in the
// device file as the configuration read shows it ("firmware_vers_internal"). A write with the fix skipped leaves
// every sensor's state of the feature as it was.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "CapabilityFlags.h"
#include "CommitHiddenParams.h"
#include "ConfigurationParams.h"
#include "ErrorWords.h"
#include "FirmwarePackage.h"
#include "RawSystemConfiguration.h"
#include "SensorInfo.h"
#include "ZANControllerVariables.h"
#include "ZANIdCodes.h"
#include "ZANPayloadStatus.h"
#include "ZANUpdate.h"

#include <array>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace Corvane {

using namespace MockDetail;

namespace {

// What a sensor runs once a package has fixed it: the first internal firmware past those that need the fix.
constexpr u32 kFixedInternalFirmware = 0x50021; // 5.0.33

// What the fix reads of the configuration being written, as a controller's conversion puts it in the record: the
// sensor count, the family and, from revision 32, each sensor's two switches (a flag is on when it reads as 1).
RawSystemConfiguration robustnessRecordOf(const ConfigurationParams &config)
{
    RawSystemConfiguration record{};
    std::uint32_t count = 0;
    uint32Of(config, "num_sensors", count);
    record.params[CORVANE_IDX_PARAM_NUM_SENSORS] = count;
    std::int32_t family = 0;
    if (parseSensorFamily(textOf(config, "sensors_model"), &family)) {
        record.params[CORVANE_IDX_PARAM_SENSOR_MODEL] = static_cast<u32>(family);
    }
    std::vector<SensorParam> sensors;
    if (!controllerHas(kEnvironmentalRobustnessRevision) || !tolerant([&] { return config.getSensors(sensors); })) {
        return record;
    }
    for (const SensorParam &sensor : sensors) {
        std::uint8_t id = 0;
        if (!sensorIdOf(sensor, id) || id < 1 || id > ZAN_PAYLOAD_SENSORS) {
            continue;
        }
        std::uint32_t flag = 0;
        if (uint32Of(sensor, "environmental_robustness", flag) && flag == 1) {
            record.params[CORVANE_IDX_PARAM_USER_WIZARD_STATUS] |= 1u << (7 + id);
        }
        flag = 0;
        uint32Of(sensor, "environmental_robustness_2", flag);
        record.environmentalRobustness2[id - 1] = flag == 1 ? 1 : 0;
    }
    return record;
}

// The sensors of `mask` that the package at `path` updates, as a controller selects its components: every sensor
// component, a flavoured one for the sensors whose kind fits its flavour. None when the package cannot be opened or
// read: a controller's update then fails, and its sensors keep their firmware.
std::optional<u8> sensorsThePackageUpdates(const std::string &path, const std::vector<SensorInfo> &sensors, u8 mask)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ZAN_LOG_ERROR("Cannot open Update file: %s", path);
        return std::nullopt;
    }
    u8 updated = 0;
    try {
        FirmwarePackage::scan(file, [&](UpdateComponent &component) {
            const ZANManifestCtx &m = component.manifestCtx;
            const bool flavoured = m.dst == ZAN_MANIFEST_DST_FLAVOURED_SENSORS;
            if (m.dst != ZAN_MANIFEST_DST_SENSORS && !flavoured) {
                return FirmwarePackage::Selection::NotSelected;
            }
            u32 flavour = m.fwFlavor;
            if (flavoured && m.deviceFamily == ZAN_MANIFEST_FAMILY_FLAVOURED_SENSORS &&
                static_cast<i32>(flavour) == -1) {
                flavour = 0;
            }
            for (std::size_t i = 0; i < sensors.size() && i < ZAN_PAYLOAD_SENSORS; ++i) {
                const u32 kind = getSensorModelType(sensors[i].getHwid());
                if ((mask & (1u << i)) != 0 &&
                    (!flavoured || ZANIdCodes_isFlavorCompatible(m.deviceFamily, flavour, 0, kind) >= 0)) {
                    updated = static_cast<u8>(updated | (1u << i));
                }
            }
            return FirmwarePackage::Selection::Selected;
        });
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Update process error: %s", std::string(e.what()));
        return std::nullopt;
    }
    return updated;
}

// A flag as a controller reads it: on when it is 1, off when it is anything else or not there.
std::uint32_t flagAsRead(const SensorParam &sensor, const char *key)
{
    std::uint32_t value = 0;
    return uint32Of(sensor, key, value) && value == 1 ? 1 : 0;
}

} // namespace

void MockDetail::robustnessAsAControllerReadsIt(std::vector<SensorParam> &sensors, bool featureRevision,
                                                bool jupSensors)
{
    for (SensorParam &sensor : sensors) {
        if (featureRevision) {
            sensor.setUInt32("environmental_robustness", flagAsRead(sensor, "environmental_robustness"));
            sensor.setUInt32("environmental_robustness_2",
                             jupSensors ? flagAsRead(sensor, "environmental_robustness_2") : 0);
            continue;
        }
        BaseJsonParam::Map members = sensor.getMap();
        for (const char *key : {"environmental_robustness", "environmental_robustness_2"}) {
            if (const auto found = members.find(std::string_view(key)); found != members.end()) {
                members.erase(found);
            }
        }
        sensor.assignMap(std::move(members));
    }
}

ErrCodeRetVal_t MockComManager::environmentalRobustness(ConfigurationParams &merged, const std::string &firmwarePath,
                                                        bool skip)
{
    std::vector<SensorParam> held;
    configuredSensors(held);
    std::vector<SensorParam> sensors;
    if (!tolerant([&] { return merged.getSensors(sensors); })) {
        return {};
    }
    // A sensor's internal firmware is its own: a write does not change it.
    for (SensorParam &sensor : sensors) {
        std::uint8_t id = 0;
        const SensorParam *before = sensorIdOf(sensor, id) ? sensorWithId(held, id) : nullptr;
        sensor.setFirmwareVersInternal(before != nullptr ? textOf(*before, "firmware_vers_internal") : std::string());
    }
    // The members as a controller has them: none below the feature's revision, the state off with another family.
    const RawSystemConfiguration record = robustnessRecordOf(merged);
    const bool supported = CommitHiddenParams::robustnessSupported(record);
    robustnessAsAControllerReadsIt(sensors, controllerHas(kEnvironmentalRobustnessRevision),
                                   CommitHiddenParams::jupSensors(record));
    // Each sensor's state of the feature is the sensor's own where a controller reads it from the sensor (off where
    // the device holds none): a write changes it only where the fix switches it, on compatible sensors.
    const auto keepState = [&](SensorParam &sensor, std::uint8_t id) {
        const SensorParam *before = sensorWithId(held, id);
        sensor.setUInt32("environmental_robustness_2",
                         before != nullptr ? flagAsRead(*before, "environmental_robustness_2") : 0);
    };
    const auto keepEveryState = [&] {
        if (!supported) {
            return;
        }
        for (SensorParam &sensor : sensors) {
            std::uint8_t id = 0;
            if (sensorIdOf(sensor, id)) {
                keepState(sensor, id);
            }
        }
    };
    if (skip) {
        // Without the fix no sensor's state is written.
        keepEveryState();
        merged.setSensors(sensors);
        return {};
    }
    merged.setSensors(sensors);
    ZAN_LOG_INFO("RCS FW PATH: %s", firmwarePath);

    const u32 n = CommitHiddenParams::sensorCount(record);
    std::string customerCode;
    getSerialNumber(10, nullptr, &customerCode, false);
    std::vector<SensorInfo> infos;
    getSensorsInfoRev(infos, static_cast<u8>(n));
    std::array<u32, ZAN_PAYLOAD_SENSORS> internalFirmware{};
    getSensorsInternalFw(n, internalFirmware.data());
    const CommitHiddenParams::RobustnessPlan plan = CommitHiddenParams::planEnvironmentalRobustness(
        record, &customerCode, infos, internalFirmware.data(), firmwarePath);
    if (plan.outcome == CommitHiddenParams::RobustnessPlan::Outcome::Skip) {
        keepEveryState();
        merged.setSensors(sensors);
        return {};
    }
    if (plan.outcome == CommitHiddenParams::RobustnessPlan::Outcome::Fail) {
        ZAN_LOG_ERROR("Cannot apply RCS FIX: %s", plan.word);
        return ErrCodeRetVal_t(plan.word);
    }
    if (plan.upgradeMask != 0) {
        const std::optional<u8> updated = sensorsThePackageUpdates(firmwarePath, infos, plan.upgradeMask);
        if (!updated || (plan.upgradeMask & ~*updated) != 0) {
            // A controller tries three times and finds the firmware still old.
            ZAN_LOG_ERROR("Cannot apply RCS FIX: %s", std::string(ErrorWord::RcsFixError));
            return ErrCodeRetVal_t(ErrorWord::RcsFixError);
        }
    }
    for (SensorParam &sensor : sensors) {
        std::uint8_t id = 0;
        if (!sensorIdOf(sensor, id) || id < 1 || id > n) {
            continue;
        }
        if ((plan.upgradeMask & (1u << (id - 1))) != 0) {
            sensor.setFirmwareVersInternal(internalFirmwareText(kFixedInternalFirmware));
        }
        const u32 type = id <= infos.size() ? getSensorModelType(infos[id - 1].getHwid()) : 0;
        if (!CommitHiddenParams::robustnessCompatibleModel(type)) {
            keepState(sensor, id);
        }
    }
    merged.setSensors(sensors);
    return {};
}

} // namespace Corvane
