// The process-wide record of the current controller and session, shared by every device manager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Corvane {

// A login result of the program's own, beside those of IComManager.h: the password was sent and its verdict lost
// (a broken reply, a cut connection) where the program cannot learn it. The controller may have judged it, so it
// does not go out again in this request, which ends with this result (loginRefused holds for it).
inline constexpr int kLoginVerdictLost = 257;

struct ComSessionState {
    std::string sessionUser;     // "admin" when none is given
    std::string sessionPassword; // empty after a failed password change and after a refused login
    // The controller accepted sessionPassword for sessionUser in a login; until then they were only given.
    bool passwordAccepted = false;
    // The result of the last login that the controller refused, or that was not sent for want of a password or
    // because the controller had refused it before, until a login succeeds; 0 when none. The command or procedure
    // that asked for it ended at once; its caller answers with the login's word.
    int reloginRefusal = 0;
    // Passwords the controller refused as wrong in this run: none goes out again on the program's own account (a
    // held session's re-authentication, a fixed service password), as each refused one counts toward the account's
    // lock; only a later request that brings one itself has it judged once more (requestPassword). The account is
    // the user, or empty below the revision of user accounts, where the controller has one password.
    struct RefusedLogin {
        std::string account;
        std::string password;
        int result = 0;
    };
    std::vector<RefusedLogin> refusedLogins;
    // Passwords the controller accepted in this run: one of them may go out again after its reply was lost.
    struct AccountPassword {
        std::string account;
        std::string password;
    };
    std::vector<AccountPassword> acceptedLogins;
    // Passwords sent in this request whose verdict was lost (a broken reply, a cut connection): the controller may
    // have judged them, so none goes out again before the next request.
    std::vector<AccountPassword> verdictsLost;
    // Users a procedure of this request made and could not remove: the reply names each with the word of what kept
    // it (the user can delete it with user_delete): the result of the login that failed, or of the delete.
    struct UserLeft {
        std::string name;
        int result = 0;
    };
    std::vector<UserLeft> usersLeft;
    void noteUserLeft(const std::string &name, int result)
    {
        for (UserLeft &left : usersLeft) {
            if (left.name == name) {
                left.result = result;
                return;
            }
        }
        usersLeft.push_back({name, result});
    }
    // The temporary and the service user that a procedure of this run left on the controller: a later procedure of
    // the run that can log in removes them.
    bool temporaryUserLeft = false;
    bool serviceUserLeft = false;
    // The user ("admin" when it named none) and password that the request in progress brought itself, until the
    // first login with them in it: that one goes out even where an earlier request had the password refused (the
    // user tries it again, or another client has made it right since), and uses it up, so that the request sends
    // it at most once more. Empty between requests and for a request without a password.
    std::string requestUser;
    std::string requestPassword;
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
