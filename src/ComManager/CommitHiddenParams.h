// Steps around a configuration read and write that handle what the user does not edit: the RCS thresholds of
// sensors with environmental robustness, the fieldbus identity of the controller's edition, the Ethernet mask
// bit, and the temporary service user the hidden writes run as.
#pragma once

#include "ErrCodeRetVal_t.h"
#include "RawSystemConfiguration.h"
#include "ZANPayloadStatus.h"

#include <optional>
#include <string>
#include <vector>

namespace Corvane {

class ComManager;
class IComManager;
class SensorInfo;

class CommitHiddenParams {
public:
    CommitHiddenParams() = delete;

    static bool customizeConfigurationAfterGet(ComManager &manager, RawSystemConfiguration &record);
    static bool customizeConfigurationBeforeSet(RawSystemConfiguration &record);
    static ErrCodeRetVal_t prepareFieldbusParams(ComManager &manager, const RawSystemConfiguration &record,
                                                 bool &restartNeeded);

    static ErrCodeRetVal_t forceIdentity(ComManager &manager, bool &restartNeeded);
    static ErrCodeRetVal_t forceProfinetIdentity(ComManager &manager, bool &restartNeeded);
    static ErrCodeRetVal_t forceFsoeIdentity(ComManager &manager, bool &restartNeeded);
    static ErrCodeRetVal_t forceCipIdentity(ComManager &manager, bool &restartNeeded);

    // The environmental-robustness fix runs through this hook, by default runEnvironmentalRobustness; a caller
    // may put another runner in its place.
    using EnvironmentalRobustnessRunner = ErrCodeRetVal_t (*)(IComManager &manager, RawSystemConfiguration &record,
                                                              const std::string &firmwarePath);
    static ErrCodeRetVal_t EnvironmentalRobustness(ComManager &manager, RawSystemConfiguration &record,
                                                   std::string firmwarePath);
    // Null restores the default; returns the runner that was set.
    static EnvironmentalRobustnessRunner setEnvironmentalRobustnessRunner(EnvironmentalRobustnessRunner runner);
    // The fix itself (CommitHiddenParamsRobustness.cpp): the RCS firmware fix of old sensors, then the state.
    static ErrCodeRetVal_t runEnvironmentalRobustness(ComManager &manager, RawSystemConfiguration &record,
                                                      const std::string &firmwarePath);
    // Bit i: sensor i + 1 asks for the feature, is of a compatible model and runs internal firmware 5.0.0 to
    // 5.0.32. True when any bit is set.
    static bool getSensorUpgradeMask(const RawSystemConfiguration &record, const u32 internalFirmware[],
                                     std::vector<SensorInfo> sensorList, u8 &mask);

    // The rules of the fix, without a device: the run above decides by them, and the mock device answers a write
    // by them as a controller would.
    // The fix applies on this controller's revision (32 and later) to JUP sensors only.
    static bool robustnessSupported(const RawSystemConfiguration &record);
    // A customer code (the serial number of node 10, as text) of the default edition enables the feature.
    static bool customerCodeEnablesRobustness(const std::string &customerCode);
    // Sensor i (from 0) asks for the feature.
    static bool robustnessAsked(const RawSystemConfiguration &record, u32 i);
    // Model types whose sensors can switch the feature.
    static bool robustnessCompatibleModel(u32 modelType);
    // The first sensor (from 0) that asks for the feature and gave no internal firmware word; none when all did.
    static std::optional<u32> robustnessSensorNotConnected(const RawSystemConfiguration &record,
                                                           const u32 internalFirmware[]);
    // A firmware path that names a package the fix can run (it ends in ".cfw").
    static bool robustnessPackagePath(const std::string &firmwarePath);

    // How a run ends before it writes anything to a sensor, given what the controller answers: skipped (success,
    // nothing touched), failed with a word, or going on with the firmware update of `upgradeMask` (when not 0)
    // and then the feature's state.
    struct RobustnessPlan {
        enum class Outcome { Skip, Fail, Proceed };
        Outcome outcome = Outcome::Skip;
        std::string word;
        u8 upgradeMask = 0;
    };
    // `customerCode` null: the code could not be read.
    static RobustnessPlan planEnvironmentalRobustness(const RawSystemConfiguration &record,
                                                      const std::string *customerCode,
                                                      const std::vector<SensorInfo> &sensors,
                                                      const u32 internalFirmware[], const std::string &firmwarePath);

    // What the hidden steps and the robustness fix read of a record alike: the sensors it names (at most
    // ZAN_PAYLOAD_SENSORS), whether sensor i (from 0) asks for the feature in the legacy flag word, and whether its
    // sensors are of the JUP family.
    static u32 sensorCount(const RawSystemConfiguration &record);
    static bool legacyRobustnessAsked(const RawSystemConfiguration &record, u32 i);
    static bool jupSensors(const RawSystemConfiguration &record);

    static constexpr const char *kTemporaryUser = "jiqwwmh_wkp_csp";
    // A fresh password for each temporary user: upper and lower case, digits and a sign, 12 characters.
    static std::string makeTemporaryPassword();
    // How a step of the temporary user ended. The controller refused the own user's login, or there was no
    // password to log in with: the procedure that asked for the step ends there (each refused login counts toward
    // the account's lock), with the login's word.
    enum class UserStep { Done, Failed, LoginRefused };
    // Logs in as the temporary user with a password of its own, never logged; the session then carries it.
    static UserStep makeTemporaryUser(ComManager &manager, std::string user, std::string password);
    static UserStep deleteTemporaryUser(ComManager &manager, std::string user, std::string password);
    // The error line of a temporary user made that could not be deleted, as the controller refused the login of
    // `user` that deletes it.
    static void logTemporaryUserStays(const std::string &user);
};

} // namespace Corvane
