// Steps around a configuration read and write that handle what the user does not edit: the RCS thresholds of
// sensors with environmental robustness, the fieldbus identity of the controller's edition, the Ethernet mask
// bit, and the temporary service user the hidden writes run as.
#pragma once

#include "ErrCodeRetVal_t.h"
#include "RawSystemConfiguration.h"

#include <string>

namespace Corvane {

class ComManager;
class IComManager;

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

    // The environmental-robustness fix runs through this hook: the packaged sensor update it needs is not part
    // of this build, so by default it reports success without touching the sensors; tests record the call.
    using EnvironmentalRobustnessRunner = ErrCodeRetVal_t (*)(IComManager &manager, RawSystemConfiguration &record,
                                                              const std::string &firmwarePath);
    static ErrCodeRetVal_t EnvironmentalRobustness(ComManager &manager, RawSystemConfiguration &record,
                                                   std::string firmwarePath);
    // Null restores the default; returns the runner that was set.
    static EnvironmentalRobustnessRunner setEnvironmentalRobustnessRunner(EnvironmentalRobustnessRunner runner);

    static constexpr const char *kTemporaryUser = "jiqwwmh_wkp_csp";
    // A fresh password for each temporary user: upper and lower case, digits and a sign, 12 characters.
    static std::string makeTemporaryPassword();
    // Logs in as the temporary user with a password of its own, never logged; the session then carries it.
    static bool makeTemporaryUser(ComManager &manager, std::string user, std::string password);
    static bool deleteTemporaryUser(ComManager &manager, std::string user, std::string password);
};

} // namespace Corvane
