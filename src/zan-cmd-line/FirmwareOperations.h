// Firmware updates from image files (the controller, the sensors, the fieldbus module, a sensor on the sensor
// bus) and the sensor upgrade procedure; the packaged ("secure") update is PackagedUpdateOperations.h's.
#pragma once

#include "CommandLineArgs.h"
#include "FirmwareUpdateMessage.h"
#include "OperationContext.h"

#include <chrono>
#include <cstdint>

namespace Corvane {

// Chooses the update by the target: 83 "secure", 82 "jup", 81 any other.
int fillFirmwareUpdate(FirmwareUpdateMessage &message, CommandLineArgs &args);

// Code 81: the controller (mask 0), its sensors through it (1 to 63) or the fieldbus module (255).
void updateFirmware(OperationContext &context);
// Code 82: a sensor on the sensor bus.
void updateFirmwareJup(OperationContext &context);
// Code 120: the service procedure that upgrades every sensor from one file and checks their versions.
void upgradeSensors(OperationContext &context);

// Shared by the sensor service procedures: logs in as the service user, creating it when the login fails.
struct ServiceLogin {
    bool created = false; // this call made the user: the caller removes it again
    // A login was refused, or had no password to go out with: the procedure ends, answering with its word.
    bool refused = false;
};
ServiceLogin ensureServiceLogin(IComManager &manager);
// Removes the service user that ensureServiceLogin created and logs in again as the session's user; false, the
// reason logged, when the user stays.
bool removeServiceUser(IComManager &manager);
// Deletes the service user as the session now is; one that `created` (or an earlier procedure of the run) made and
// that stays is named in the reply.
void deleteServiceUser(IComManager &manager, bool created);
// The sensor count as the controller reports it; 0, logged, when it cannot be read: the procedure goes on.
std::uint32_t serviceProcedureSensorCount(IComManager &manager);

// How long a controller takes to restart before it is asked anything.
inline constexpr std::chrono::seconds kControllerRestartPause{10};

// Waits until each of the first `count` sensors (at most 6) has answered a non-zero value of its variable 56,
// at most 20 seconds. A sensor counts once a pass starts with its value non-zero.
bool waitSensorsConnected(IComManager &manager, std::uint32_t count);
// Restarts the controller and waits for `count` sensors; the restart's result.
bool restartAndWaitSensors(IComManager &manager, std::uint32_t count);

} // namespace Corvane
