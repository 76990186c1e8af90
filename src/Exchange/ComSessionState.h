// The process-wide record of the current controller and session, shared by every device manager.
#pragma once

#include <cstdint>
#include <string>

namespace Corvane {

struct ComSessionState {
    std::string sessionUser;     // "admin" when none is given
    std::string sessionPassword; // empty after a failed password change and after a refused login
    // The controller accepted sessionPassword for sessionUser in a login; until then they were only given.
    bool passwordAccepted = false;
    // The controller's result code of a re-authentication's login that it refused, until a login succeeds; 0
    // when none. The command that asked for it ended at once; its caller may answer with the login's word.
    int reloginRefusal = 0;
    std::uint32_t sessionToken = 0;
    std::uint32_t paramVers = 0; // 0 while the controller runs its boot loader
    bool httpOrBulkUsb = false;  // false for the CP2130 bridge
    bool bootMode = false;
    bool protocolSupported = false;
    std::uint32_t factoryState = 0; // 0 blank, 1 admin set
    std::uint32_t controllerCustomerCode = 0;
    std::uint32_t controllerSerialNumber = 0;
    std::uint32_t controllerModelType = 0;
    std::uint32_t controllerFirmwareVersion = 0; // 0x2000000 is version 2.0.0
    std::uint32_t revisionWord11 = 0;
};

// One instance for the whole process; it outlives every manager object. Written while an operation runs and
// read by every request header, all on the thread that runs the operation.
inline ComSessionState comSessionState;

} // namespace Corvane
