/*
 * Drives mapPasswordResult through a table of result codes and checks its returned flag, the error
 * word and the log. A code equal to the expected one succeeds, empties the word and logs nothing.
 * Any other code in the table fails, logs one line and yields either a word of its own or the
 * caller's fallback.
 */
#include "LogCapture.h"
#include "PasswordResults.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Corvane;

TEST(PasswordResultsTest, EachCodeItsLogLineAndErrorWord)
{
    struct Case {
        int code;
        int expected;
        const char *fallback;
        bool ok;
        const char *word;
        const char *line; // null: nothing logged
    };
    // The expected code decides, not the code itself: 4 succeeds where 4 is expected and fails
    // with the fallback where 0 is. The codes 17 and -1 show the default, the line "Unknown" with
    // the fallback.
    const Case cases[] = {
        {4, 4, "x", true, "", nullptr},
        {0, 0, "authentication-error", true, "", nullptr},
        {4, 0, "authentication-error", false, "authentication-error", "Operation ok"},
        {0, 4, "set-password-error", false, "set-password-error", "Login ok"},
        {1, 0, "f", false, "invalid-password", "Wrong password"},
        {2, 0, "f", false, "undefined-password", "User not operative"},
        {3, 0, "f", false, "not-compliant-password", "Password not compliant"},
        {5, 0, "f", false, "f", "Operation reading error"},
        {6, 0, "f", false, "account-temporarely-locked", "Login is locked"},
        {7, 0, "f", false, "expired-password", "Password is expired"},
        {8, 0, "f", false, "timeout-error", "Operation timeout"},
        {9, 0, "f", false, "f", "Internal flash unlocking timeout"},
        {10, 0, "f", false, "f", "Operation writing error"},
        {11, 0, "f", false, "user-memory-full", "User memory is full"},
        {12, 0, "f", false, "user-inactive", "User is not active"},
        {13, 0, "f", false, "user-identification-error", "User identification error"},
        {14, 0, "f", false, "user-not-found", "User is not found"},
        {15, 0, "f", false, "user-already-exists", "User already exists"},
        {16, 0, "f", false, "user-not-authenticated", "User not auth"},
        {200, 0, "f", false, "f", "Operation running"},
        {17, 0, "f", false, "f", "Unknown"},
        {-1, 0, "f", false, "f", "Unknown"},
    };
    for (const Case &c : cases) {
        // Made anew for each case, so the entries counted below come from this one call.
        Testing::LogCapture capture;
        // A leftover word shows that success clears it instead of leaving it alone.
        std::string word = "stale";
        EXPECT_EQ(mapPasswordResult(c.code, c.expected, word, c.fallback), c.ok) << c.code;
        EXPECT_EQ(word, c.word) << c.code;
        const auto entries = capture.entries();
        if (c.line == nullptr) {
            EXPECT_TRUE(entries.empty()) << c.code;
        } else {
            // Stops the test before entries[0] is read from an empty list.
            ASSERT_EQ(entries.size(), 1u) << c.code;
            EXPECT_EQ(entries[0].first, 6);
            EXPECT_EQ(entries[0].second, c.line);
        }
    }
}

} // namespace
