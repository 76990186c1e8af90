// The process-wide record of the current controller and session, shared by every device manager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Corvane {

struct ComSessionState {
    std::string sessionUser;     // "admin" when none is given
    std::string sessionPassword; // empty after a failed password change and after a refused login
    // The controller accepted sessionPassword for sessionUser in a login; until then they were only given.
    bool passwordAccepted = false;
    // The result of the last login that the controller refused, or that was not sent for want of a password or
    // because the controller had refused it before, until a login succeeds; 0 when none. The command or procedure
    // that asked for it ended at once; its caller answers with the login's word.
    int reloginRefusal = 0;
    // Passwords the controller refused as wrong in this run: none goes out again (each refused one counts toward
    // the account's lock). The account is the user, or empty below the revision of user accounts, where the
    // controller has one password.
    struct RefusedLogin {
        std::string account;
        std::string password;
        int result = 0;
    };
    std::vector<RefusedLogin> refusedLogins;
    // The credentials that a request brought while the session was held with others: when the controller
    // refuses the held ones in a re-authentication, the request's own log in instead. Kept for one request.
    std::string standbyUser;
    std::string standbyPassword;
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
