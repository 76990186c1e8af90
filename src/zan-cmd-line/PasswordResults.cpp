/*
 * Turns a numeric result code into a log line and an error word by a linear search of one constant
 * table. The caller says which code means success, so the table itself does not separate good
 * codes from bad ones.
 */
#include "PasswordResults.h"

#include "ComSessionState.h"
#include "ErrorWords.h"
#include "IComManager.h"
#include "Log.h"

namespace Corvane {

namespace {

struct PasswordResult {
    int code;
    const char *line;
    const char *word; // null: the caller's fallback
};

// Codes must stay unique, since the search stops at the first match.
constexpr PasswordResult kPasswordResults[] = {
    {0, "Login ok", nullptr},
    {1, "Wrong password", ErrorWord::InvalidPassword},
    {2, "User not operative", ErrorWord::UndefinedPassword},
    {3, "Password not compliant", ErrorWord::NotCompliantPassword},
    {4, "Operation ok", nullptr},
    {5, "Operation reading error", nullptr},
    {6, "Login is locked", ErrorWord::AccountLocked},
    {7, "Password is expired", ErrorWord::ExpiredPassword},
    {8, "Operation timeout", ErrorWord::TimeoutError},
    {9, "Internal flash unlocking timeout", nullptr},
    {10, "Operation writing error", nullptr},
    {11, "User memory is full", ErrorWord::UserMemoryFull},
    {12, "User is not active", ErrorWord::UserInactive},
    {13, "User identification error", ErrorWord::UserIdentificationError},
    {14, "User is not found", ErrorWord::UserNotFound},
    {15, "User already exists", ErrorWord::UserAlreadyExists},
    {16, "User not auth", ErrorWord::UserNotAuthenticated},
    {200, "Operation running", nullptr},
    {kLoginWithoutPassword, "No password given", ErrorWord::UndefinedPassword},
    {kLoginVerdictLost, "Login verdict lost", ErrorWord::AuthenticationError},
};

} // namespace

bool mapPasswordResult(int code, int expected, std::string &word, const char *fallback)
{
    // Compared before the table is read, so success logs nothing. Code 0 where 4 is expected is a
    // failure: it logs "Login ok" and yields the fallback.
    if (code == expected) {
        word.clear();
        return true;
    }
    // These defaults stand for a code without a row, such as 17: "Unknown" is logged and the
    // fallback used.
    const char *line = "Unknown";
    const char *chosen = nullptr;
    for (const PasswordResult &result : kPasswordResults) {
        if (result.code == code) {
            line = result.line;
            chosen = result.word;
            break;
        }
    }
    ZAN_LOG_INFO(std::string(line));
    if (chosen == nullptr) {
        // A std::string must not be assigned a null pointer, so a null fallback becomes an empty
        // word.
        chosen = fallback != nullptr ? fallback : "";
    }
    word = chosen;
    return false;
}

} // namespace Corvane
