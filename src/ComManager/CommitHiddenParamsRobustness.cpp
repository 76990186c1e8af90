// The environmental-robustness fix of a configuration write: sensors that ask for the feature first get the
// RCS firmware fix from a firmware package when they run an old internal firmware, then get the feature
// switched to the requested state, both under the temporary service user.
#include "CommitHiddenParams.h"

#include "CapabilityFlags.h"
#include "ComManager.h"
#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "ErrorWords.h"
#include "Log.h"
#include "PackagedUpdateCodes.h"
#include "ParserAndFormatters.h"
#include "SensorInfo.h"
#include "ZANControllerVariables.h"
#include "ZANPayloadStatus.h"
#include "ZANSensorVariables.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace Corvane {

namespace {

constexpr u8 kCustomerCodeNode = 10;
constexpr int kFirmwareAttempts = 3;
constexpr int kSettingAttempts = 5;
// Waited in full after each update attempt, a failed one included, before the firmware words are
// read again. Three attempts that end without a break therefore spend 45 seconds here.
constexpr u32 kAfterUpdateWaitMs = 15'000;

// A sensor without an identity entry counts as not compatible.
u32 modelTypeOf(const std::vector<SensorInfo> &sensors, u32 i)
{
    // The 0 for a missing entry works as "not compatible" because robustnessCompatibleModel
    // accepts 4, 9 and 13. A sensor list shorter than the record's count is therefore harmless to
    // the callers.
    return i < sensors.size() ? getSensorModelType(sensors[i].getHwid()) : 0;
}

// Internal version 5.0.0 to 5.0.32; bits 24-31 are not looked at.
bool oldInternalFirmware(u32 word)
{
    // One byte each for major, minor and patch: 0x00050020 is 5.0.32 and counts as old, 0x00050021
    // is 5.0.33 and does not. A word of 0, from a sensor that gave none, has major 0 and so is not
    // old; callers must test for silence separately.
    return ((word >> 16) & 0xFF) == 5 && ((word >> 8) & 0xFF) == 0 && (word & 0xFF) <= 32;
}

// A skip (empty word) or a failure: leaves the run for its common exit.
struct RunExit {
    // Thrown by the helpers and caught in runEnvironmentalRobustness, so that the temporary user
    // is deleted in one place however deep the run stopped. Throw it only from code that runs
    // inside that try block.
    ErrCodeRetVal_t result;
};

[[noreturn]] void skip()
{
    throw RunExit{ErrCodeRetVal_t()};
}

[[noreturn]] void fail(const char *word)
{
    throw RunExit{ErrCodeRetVal_t(word)};
}

using SensorWords = std::array<u32, ZAN_PAYLOAD_SENSORS>;

// The service user the run works under: made before each firmware attempt and, where none was, before the
// settings; deleted at the end of the run.
struct ServiceUser {
    // References to the run's own copies of the session's login, which must outlive this object.
    // They are the credentials the user is made with and later deleted with.
    const std::string &user;
    const std::string &password;
    bool made = false;

    void make(ComManager &manager)
    {
        // Only a refused login ends the run here. A step that ended as Failed still sets `made`,
        // so the run goes on and the deletion at its end is still tried.
        if (CommitHiddenParams::makeTemporaryUser(manager, user, password) ==
            CommitHiddenParams::UserStep::LoginRefused) {
            fail(ErrorWord::RcsFixError); // the own user's login was refused: nothing more can be written
        }
        made = true;
    }
};

// The feature needs revision 32, JUP sensors and a customer code that enables it; otherwise the run skips.
void checkFeatureAvailable(ComManager &manager, const RawSystemConfiguration &record)
{
    if (!CommitHiddenParams::robustnessSupported(record)) {
        ZAN_LOG_ERROR("[EnvironmentalRobustness] Unsupported system configuration: skipping");
        skip();
    }
    u32 customerSerial = 0;
    std::string customerCode;
    // A code that cannot be read ends as a skip, not as a failure, so the configuration write is
    // not reported as failed over it. planEnvironmentalRobustness treats a null code the same way.
    if (!manager.getSerialNumber(kCustomerCodeNode, &customerSerial, &customerCode, false)) {
        ZAN_LOG_ERROR("[EnvironmentalRobustness] Cannot read customer code: skipping");
        skip();
    }
    if (!CommitHiddenParams::customerCodeEnablesRobustness(customerCode)) {
        ZAN_LOG_INFO("[EnvironmentalRobustness] Customer code does not enable the feature: skipping");
        skip();
    }
}

// The sensors that ask for the feature; one that does and gave no internal firmware word is not connected.
std::array<bool, ZAN_PAYLOAD_SENSORS> involvedSensors(const RawSystemConfiguration &record, u32 n,
                                                      const SensorWords &internalFirmware)
{
    // Has to run before the upgrade mask is worked out: a silent sensor reads 0, which does not
    // count as old firmware, and it would pass as needing no fix.
    if (const std::optional<u32> absent =
            CommitHiddenParams::robustnessSensorNotConnected(record, internalFirmware.data())) {
        ZAN_LOG_ERROR("[EnvironmentalRobustness] Sensor %?i is not connected and it cannot be checked", *absent + 1);
        fail(ErrorWord::SensorsDisconnectedError);
    }
    std::array<bool, ZAN_PAYLOAD_SENSORS> involved{};
    for (u32 i = 0; i < n; ++i) {
        involved[i] = CommitHiddenParams::robustnessAsked(record, i);
    }
    return involved;
}

// The RCS firmware fix of the sensors in `upgradeMask`, up to three attempts, each checked by reading the internal
// firmware again.
void upgradeOldFirmware(ComManager &manager, const RawSystemConfiguration &record, const std::string &firmwarePath,
                        const std::vector<SensorInfo> &sensors, const std::array<bool, ZAN_PAYLOAD_SENSORS> &involved,
                        SensorWords &internalFirmware, u8 upgradeMask, ServiceUser &serviceUser)
{
    const u32 n = CommitHiddenParams::sensorCount(record);
    // Tested before the first make(), so a run without a path ends with no temporary user to
    // delete.
    if (firmwarePath.empty()) {
        ZAN_LOG_ERROR("[EnvironmentalRobustness] ERROR - Missing FW upgrade file");
        fail(ErrorWord::RcsFixFwOpenError);
    }
    for (int attempt = 0; attempt < kFirmwareAttempts; ++attempt) {
        manager.sendProgress("rcs-fw-fix-optimization-started", 0, 0);
        ZAN_LOG_DEBUG("[EnvironmentalRobustness] Retry: %?i", attempt);
        serviceUser.make(manager);
        ZAN_LOG_DEBUG("[EnvironmentalRobustness] Start FW upgrade: %s", firmwarePath);
        // By now the temporary user is made; fail() still leads to its deletion, because the
        // common exit goes by `made`.
        if (!CommitHiddenParams::robustnessPackagePath(firmwarePath)) {
            ZAN_LOG_ERROR("[EnvironmentalRobustness] ERROR - Unrecognized FW upgrade format");
            fail(ErrorWord::RcsFixFwOpenError);
        }
        bool restarted = false;
        int errorCode = 0;
        const bool updated = manager.runPackagedUpdate(firmwarePath, false, upgradeMask, &restarted, &errorCode);
        ZAN_LOG_DEBUG("[EnvironmentalRobustness] FW upgrade completed with result: %b", updated);
        // A failed update does not end the attempt by itself. Unless the error is the mismatch
        // below, the firmware words read back afterwards decide whether the sensors are in order,
        // whatever the update returned.
        if (!updated) {
            ZAN_LOG_ERROR("[EnvironmentalRobustness] FW upgrade failed with errorCode: %?i", errorCode);
            // The one update error that ends the run at once, with a word of its own and without
            // using up the remaining attempts.
            if (errorCode == PackagedUpdateCode::WrongGaInternalType) {
                ZAN_LOG_ERROR("[EnvironmentalRobustness] FW upgrade failed because GA/internal is not correct");
                fail("rcsfix-fw-ga-internal-mismatch");
            }
        }
        ComManagerDetail::waitMs(kAfterUpdateWaitMs);
        manager.getSensorsInternalFw(n, internalFirmware.data());
        manager.sendProgress("rcs-fw-fix-check-if-completed", 0, 0);
        bool allAnswer = true;
        for (u32 j = 0; j < n; ++j) {
            // Silence is tested apart from the mask, since a word of 0 never sets a mask bit.
            // Without this test a sensor that did not come back after the update would count as
            // fixed.
            if (involved[j] && internalFirmware[j] == 0) {
                ZAN_LOG_ERROR("[EnvironmentalRobustness] Sensor %?i is not responding and it cannot be checked", j + 1);
                allAnswer = false;
            }
        }
        // Writes `upgradeMask` anew from the words just read, so a retry aims at the sensors that
        // are still old. With sensors 1 and 3 old the mask is 0x05; once sensor 1 reports a newer
        // version it becomes 0x04.
        const bool stillNeeded =
            CommitHiddenParams::getSensorUpgradeMask(record, internalFirmware.data(), sensors, upgradeMask);
        if (stillNeeded) {
            ZAN_LOG_ERROR("[EnvironmentalRobustness] ERROR - FW upgrade still needed");
        } else if (allAnswer) {
            break;
        }
        // Attempts count from 0, so attempt 2 is the last. The loop is left by the break above or
        // by this failure, which means that a return from this function tells the caller the
        // firmware is in order.
        if (attempt == kFirmwareAttempts - 1) {
            fail(ErrorWord::RcsFixError);
        }
    }
}

// Each compatible sensor's feature state into `current`; true when one differs from the requested state.
bool readFeatureStates(ComManager &manager, const RawSystemConfiguration &record,
                       const std::vector<SensorInfo> &sensors, SensorWords &current)
{
    const u32 n = CommitHiddenParams::sensorCount(record);
    bool changeNeeded = false;
    for (u32 i = 0; i < n; ++i) {
        const u32 type = modelTypeOf(sensors, i);
        const u32 requested = record.environmentalRobustness2[i];
        // Skipped sensors keep the 0 that `current` came in with and do not count as a change;
        // switchFeature repeats this test and passes them over too.
        if (!CommitHiddenParams::robustnessCompatibleModel(type)) {
            ZAN_LOG_ERROR("[EnvironmentalRobustness] Sensor %?i has not compatible type %s and will be skipped", i + 1,
                          formatSensorModelType(static_cast<std::int32_t>(type)));
            continue;
        }
        if (!manager.getVariableSensor(static_cast<u8>(i + 1), CORVANE_IDX_SENSOR_VAR_ENVIRONMENTAL_ROBUSTNESS,
                                       &current[i])) {
            // A failed read counts as state 0. If 0 is also what is requested, nothing is left to
            // change and the silent sensor is accepted; any other request cannot be met, and the
            // run fails.
            current[i] = 0;
            if (requested != 0) {
                ZAN_LOG_ERROR("[EnvironmentalRobustness] Sensor %?i is not connected and it cannot be checked", i + 1);
                fail(ErrorWord::SensorsDisconnectedError);
            }
        }
        // Compares the whole value, not just on against off. The request is taken from
        // environmentalRobustness2 alone, whereas the firmware part also counts the legacy flag.
        if (current[i] != requested) {
            ZAN_LOG_DEBUG("[EnvironmentalRobustness] Sensor %?i needs to change the feature from %?i to %?i", i + 1,
                          current[i], requested);
            changeNeeded = true;
        }
    }
    return changeNeeded;
}

// Sets the requested state on each compatible sensor whose state differs, up to five attempts.
void switchFeature(ComManager &manager, const RawSystemConfiguration &record, const std::vector<SensorInfo> &sensors,
                   const SensorWords &current, ServiceUser &serviceUser)
{
    const u32 n = CommitHiddenParams::sensorCount(record);
    for (int attempt = 0; attempt < kSettingAttempts; ++attempt) {
        ZAN_LOG_DEBUG("[EnvironmentalRobustness] Retry: %?i", attempt);
        // The user made for the firmware part is used again here, and one made in the first
        // attempt serves the later ones.
        if (!serviceUser.made) {
            serviceUser.make(manager);
        }
        bool allSet = true;
        for (u32 i = 0; i < n; ++i) {
            const u32 requested = record.environmentalRobustness2[i];
            // `current` is not read again between attempts, so a retry also repeats the writes
            // that succeeded before.
            if (!CommitHiddenParams::robustnessCompatibleModel(modelTypeOf(sensors, i)) || current[i] == requested) {
                continue;
            }
            ZAN_LOG_DEBUG("[EnvironmentalRobustness] Set value for sensor %?i to %?i", i + 1, requested);
            // The write must stay the first operand: it is sent for a request of 0 as well, and
            // the second operand merely keeps a failure to switch off from counting as an error.
            if (!manager.setVariableSensor(static_cast<u8>(i + 1), CORVANE_IDX_SENSOR_VAR_ENVIRONMENTAL_ROBUSTNESS,
                                           requested) &&
                requested != 0) {
                ZAN_LOG_ERROR("[EnvironmentalRobustness] Sensor %?i is not responding and it cannot be set", i + 1);
                allSet = false;
            }
        }
        if (allSet) {
            break;
        }
        if (attempt == kSettingAttempts - 1) {
            fail("er2-error");
        }
    }
}

} // namespace

bool CommitHiddenParams::robustnessSupported(const RawSystemConfiguration &record)
{
    // Takes the revision from the controller and the sensor family from the record, so the answer
    // depends on both.
    return controllerHas(kEnvironmentalRobustnessRevision) && jupSensors(record);
}

bool CommitHiddenParams::customerCodeEnablesRobustness(const std::string &customerCode)
{
    // Looks at the first two characters alone: "WW12" enables the feature, while "W", "AW12" and
    // an empty code do not.
    return customerCode.size() >= 2 && customerCode.compare(0, 2, "WW") == 0;
}

bool CommitHiddenParams::robustnessAsked(const RawSystemConfiguration &record, u32 i)
{
    // The range test comes first so that an index past the payload gives false before the array is
    // read.
    return i < ZAN_PAYLOAD_SENSORS && (legacyRobustnessAsked(record, i) || record.environmentalRobustness2[i] != 0);
}

bool CommitHiddenParams::robustnessCompatibleModel(u32 modelType)
{
    return modelType == 4 || modelType == 9 || modelType == 13;
}

std::optional<u32> CommitHiddenParams::robustnessSensorNotConnected(const RawSystemConfiguration &record,
                                                                    const u32 internalFirmware[])
{
    const u32 n = sensorCount(record);
    for (u32 i = 0; i < n; ++i) {
        // `internalFirmware` needs an entry for each sensor the record names. Sensors that do not
        // ask for the feature may be silent.
        if (robustnessAsked(record, i) && internalFirmware[i] == 0) {
            return i;
        }
    }
    return std::nullopt;
}

bool CommitHiddenParams::robustnessPackagePath(const std::string &firmwarePath)
{
    // The length test keeps size() - 4 from wrapping round on a shorter path, where compare would
    // throw out_of_range.
    return firmwarePath.size() >= 4 && firmwarePath.compare(firmwarePath.size() - 4, 4, ".cfw") == 0;
}

CommitHiddenParams::RobustnessPlan
CommitHiddenParams::planEnvironmentalRobustness(const RawSystemConfiguration &record, const std::string *customerCode,
                                                const std::vector<SensorInfo> &sensors, const u32 internalFirmware[],
                                                const std::string &firmwarePath)
{
    RobustnessPlan plan;
    // The same conditions, in effect, as checkFeatureAvailable; the two must change together, or
    // the plan and the real run would part ways.
    if (!robustnessSupported(record) || customerCode == nullptr || !customerCodeEnablesRobustness(*customerCode)) {
        return plan;
    }
    // Set ahead so that each early return below has just its word to fill in; Proceed replaces it
    // at the end.
    plan.outcome = RobustnessPlan::Outcome::Fail;
    if (robustnessSensorNotConnected(record, internalFirmware)) {
        plan.word = ErrorWord::SensorsDisconnectedError;
        return plan;
    }
    u8 mask = 0;
    if (getSensorUpgradeMask(record, internalFirmware, sensors, mask) && !robustnessPackagePath(firmwarePath)) {
        // No path, or one that names no package: the run stops before its first update.
        plan.word = ErrorWord::RcsFixFwOpenError;
        return plan;
    }
    plan.outcome = RobustnessPlan::Outcome::Proceed;
    plan.upgradeMask = mask;
    return plan;
}

bool CommitHiddenParams::getSensorUpgradeMask(const RawSystemConfiguration &record, const u32 internalFirmware[],
                                              std::vector<SensorInfo> sensorList, u8 &mask)
{
    mask = 0;
    bool any = false;
    const u32 n = sensorCount(record);
    for (u32 i = 0; i < n; ++i) {
        const bool requested = robustnessAsked(record, i);
        const bool supported = robustnessCompatibleModel(modelTypeOf(sensorList, i));
        const bool upgrade = requested && supported && oldInternalFirmware(internalFirmware[i]);
        if (upgrade) {
            // Bit 0 stands for sensor 1. Sensors 1 and 3 give 0x01 | 0x04 = 0x05. The u8 has room
            // for eight sensors.
            mask = static_cast<u8>(mask | (1u << i));
            any = true;
        }
        ZAN_LOG_DEBUG("[EnvironmentalRobustness] Sensor #%?i FW rev:0x%08x FeatureRequested:%?i TypeSupported:%?i "
                      "UpgradeNeeded:%?i UpgradeMask: 0x%02x",
                      i + 1, internalFirmware[i], static_cast<int>(requested), static_cast<int>(supported),
                      static_cast<int>(upgrade), static_cast<u32>(mask));
    }
    return any;
}

ErrCodeRetVal_t CommitHiddenParams::runEnvironmentalRobustness(ComManager &manager, RawSystemConfiguration &record,
                                                               const std::string &firmwarePath)
{
    // Copied before anything else, because making the temporary user puts that user into the
    // session, and the own login is still needed for further attempts and for the deletion.
    const std::string user = comSessionState.sessionUser;
    const std::string password = comSessionState.sessionPassword;
    ServiceUser serviceUser{user, password};
    ErrCodeRetVal_t result;
    try {
        checkFeatureAvailable(manager, record);

        const u32 n = sensorCount(record);
        manager.sendProgress("rcs-fw-fix-check-if-required", 0, 0);
        std::vector<SensorInfo> sensors;
        manager.getSensorsInfoRev(sensors, static_cast<u8>(n));
        // Starts at zero, the value that stands for a sensor without an answer.
        SensorWords internalFirmware{};
        manager.getSensorsInternalFw(n, internalFirmware.data());

        const std::array<bool, ZAN_PAYLOAD_SENSORS> involved = involvedSensors(record, n, internalFirmware);
        u8 upgradeMask = 0;
        const bool needed = getSensorUpgradeMask(record, internalFirmware.data(), sensors, upgradeMask);
        ZAN_LOG_DEBUG("[EnvironmentalRobustness] At least one is needed (FW) result: %?i", static_cast<int>(needed));
        if (needed) {
            upgradeOldFirmware(manager, record, firmwarePath, sensors, involved, internalFirmware, upgradeMask,
                               serviceUser);
        }
        ZAN_LOG_INFO("[EnvironmentalRobustness] FW checks completed");

        SensorWords current{};
        const bool changeNeeded = readFeatureStates(manager, record, sensors, current);
        ZAN_LOG_DEBUG("[EnvironmentalRobustness] At least one is needed (PARAM) result: %?i",
                      static_cast<int>(changeNeeded));
        if (changeNeeded) {
            switchFeature(manager, record, sensors, current, serviceUser);
        }
        ZAN_LOG_INFO("[EnvironmentalRobustness] PARAM checks completed");
        manager.sendProgress("rcs-fw-fix-completed", 0, 0);
    } catch (const RunExit &exit) {
        // Skips pass here as well, with an empty word and a successful result.
        ZAN_LOG_ERROR("[EnvironmentalRobustness] Setting error code: %s", exit.result.errorCode);
        result = exit.result;
    }
    // Nothing is deleted when no user was made. A refused login turns a success into an error, but
    // a word the run already failed with is kept, since it names the earlier cause.
    if (serviceUser.made && deleteTemporaryUser(manager, user, password) == UserStep::LoginRefused && result.ok) {
        result = ErrCodeRetVal_t(ErrorWord::RcsFixError);
    }
    return result;
}

} // namespace Corvane
