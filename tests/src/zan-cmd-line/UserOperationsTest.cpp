// Password, customer-code and user operations (codes 21, 22, 27, 28, 112 to 117): their order of device calls
// on a recording device, and their effect on the simulated controller.
#include "SimulatedControllerFixture.h"

#include "MockComManager.h"
#include "OperationCode.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using nlohmann::json;

// A device that records the calls of the password change and answers as told.
class RecordingDevice final : public MockComManager {
public:
    // The answer is whatever the test put in setPasswordResult. Only 4 counts as done and moves
    // the session on to the new password; with 3, 8 or 10 the session keeps its old one.
    int setPassword(const char *user, const char *newPassword) override
    {
        // Each call becomes one line of text that the tests compare whole, so a change to the
        // wording or spacing here breaks the expected lists.
        calls.push_back(std::string("setPassword ") + user + " " + newPassword);
        if (setPasswordResult == 4) {
            comSessionState.sessionPassword = newPassword;
        }
        return setPasswordResult;
    }
    int verifyPassword(const char *user, const char *password, u8 *lockedSeconds, ZANUserRecord *record) override
    {
        calls.push_back(std::string("verifyPassword ") + user + " " + password);
        *lockedSeconds = 0;
        // The record is filled whatever verifyResult says, and both pointers are written
        // unchecked, so the code under test has to pass real objects.
        record->accessLevel = 3;
        record->state = 3;
        return verifyResult;
    }
    bool setVariable(u8 first, u8 last, const u32 *values) override
    {
        // Only the first value is recorded, so the text tells all about a range of one variable,
        // such as "setVariable 38..38 = 0", but not about a wider one.
        calls.push_back("setVariable " + std::to_string(first) + ".." + std::to_string(last) + " = " +
                        std::to_string(values[0]));
        return setVariableOk;
    }
    bool commit(const char *pcName, u8 flag, std::string *) override
    {
        // std::to_string turns the one-byte flag into digits; appended as it is, it would become a
        // character. The unnamed string argument is left untouched.
        calls.push_back(std::string("commit ") + pcName + " " + std::to_string(flag));
        return commitOk;
    }
    bool setConfigSession(u8 value) override
    {
        calls.push_back("setConfigSession " + std::to_string(value));
        return sessionOk;
    }

    // Calls pile up in the order they arrive. A test that runs several operations clears the list
    // between them.
    std::vector<std::string> calls;
    // The defaults let every step succeed, so a test sets only the step it wants to fail: 4 is
    // success for setPassword, 0 for verifyPassword.
    int setPasswordResult = 4;
    int verifyResult = 0;
    bool setVariableOk = true;
    bool commitOk = true;
    bool sessionOk = true;
};

// Runs operations directly on the recording device, without a controller or link. The session
// state lives outside the fixture, so it is filled before and emptied after each test.
class PasswordChangeTest : public ::testing::Test {
protected:
    PasswordChangeTest()
    {
        comSessionState = {};
        comSessionState.sessionUser = "admin";
        comSessionState.sessionPassword = "Old-1";
    }
    // Without this reset the user, password and parameter version set here would carry over into
    // the next test of the same process.
    ~PasswordChangeTest() override { comSessionState = {}; }

    // Returns the reply as JSON and leaves the operation's return value in `result`. With no reply
    // the text stays empty and json::parse throws, so the test fails here and does not go on with
    // an empty object.
    json run(OperationCode code)
    {
        std::unique_ptr<OutputMessage> reply;
        result = runOperation(code, device, args, true, reply);
        std::string text;
        EXPECT_TRUE(reply && reply->toJson(text));
        return json::parse(text);
    }

    RecordingDevice device;
    // Kept between runs of one test, so a second run sees the earlier arguments unless the test
    // changes them.
    CommandLineArgs args;
    int result = 0;
};

// The first-start wizard ends with a commit under a fixed PC name and an open configuration session; before
// revision 32 the country variable signals it, from 32 the controller's own wizard state does.
TEST_F(PasswordChangeTest, TheFirstStartWizardByRevision)
{
    // text1 is the new password, and number1 = 1 asks for the wizard's steps. The 7 in number2
    // shows up in none of the expected calls: variable 38 is written with 0.
    std::strcpy(args.text1, "New-2");
    args.number1 = 1;
    args.number2 = 7;
    // 31 is the last revision that still writes the country variable; the same request at 32 makes
    // one call less.
    comSessionState.paramVers = 31;
    EXPECT_EQ(run(Op::PasswordChange), json::parse(R"({"success":true})"));
    EXPECT_EQ(device.calls, (std::vector<std::string>{"setPassword admin New-2", "verifyPassword admin New-2",
                                                      "setVariable 38..38 = 0", "commit first-start-wizard 1",
                                                      "setConfigSession 1"}));

    device.calls.clear();
    comSessionState.paramVers = 32;
    EXPECT_EQ(run(Op::PasswordChange), json::parse(R"({"success":true})"));
    EXPECT_EQ(device.calls, (std::vector<std::string>{"setPassword admin New-2", "verifyPassword admin New-2",
                                                      "commit first-start-wizard 1", "setConfigSession 1"}));

    // Without the wizard: the change and the login with the new password.
    device.calls.clear();
    // The revision is still 32 here, so the three calls beyond the password change and login
    // disappear because of number1 alone.
    args.number1 = 0;
    EXPECT_EQ(run(Op::PasswordChange), json::parse(R"({"success":true})"));
    EXPECT_EQ(device.calls.size(), 2u);
}

TEST_F(PasswordChangeTest, EachStepHasItsErrorWord)
{
    // One row makes one step fail; `calls` is the number of device calls up to and including that
    // step.
    struct Case {
        int setPasswordResult;
        int verifyResult;
        bool setVariableOk, commitOk, sessionOk;
        const char *errorCode;
        std::size_t calls;
    };
    // The full chain is setPassword, verifyPassword, setVariable, commit, setConfigSession. A
    // refused commit, for example, comes after three good calls and so counts 4, which also shows
    // that no configuration session is asked for afterwards.
    const Case cases[] = {
        {3, 0, true, true, true, "not-compliant-password", 1},
        {10, 0, true, true, true, "set-password-error", 1},
        {8, 0, true, true, true, "timeout-error", 1},
        {4, 1, true, true, true, "invalid-password", 2},
        {4, 5, true, true, true, "verify-password-error", 2},
        {4, 0, false, true, true, "set-wizard-state-error", 3},
        {4, 0, true, false, true, "set-configuration-error", 4},
        {4, 0, true, true, false, "enter-configuration-session-error", 5},
    };
    // Revision 31 keeps setVariable in the chain. From 32 on its row would not fail, and the
    // counts of the two rows after it would be one too high.
    comSessionState.paramVers = 31;
    std::strcpy(args.text1, "New-2");
    for (const Case &c : cases) {
        device.calls.clear();
        device.setPasswordResult = c.setPasswordResult;
        device.verifyResult = c.verifyResult;
        device.setVariableOk = c.setVariableOk;
        device.commitOk = c.commitOk;
        device.sessionOk = c.sessionOk;
        args.number1 = 1;
        const json reply = run(Op::PasswordChange);
        EXPECT_EQ(result, -1) << c.errorCode;
        EXPECT_EQ(reply, (json{{"error_code", c.errorCode}, {"success", false}}));
        EXPECT_EQ(device.calls.size(), c.calls) << c.errorCode;
    }
}

TEST_F(PasswordChangeTest, AnEmptyPasswordIsNotChecked)
{
    // The word is the same as for a verify result of 5 above, so only the empty call list shows
    // that the device was not asked.
    EXPECT_EQ(run(Op::PasswordCheck), json::parse(R"({"error_code":"verify-password-error","success":false})"));
    EXPECT_TRUE(device.calls.empty());
}

class UserOperationsTest : public SimulatedControllerFixture {
protected:
    UserOperationsTest()
    {
        // otto is added behind the simulator's own admin, so the tests below find admin at index 0
        // and otto at index 1.
        controller.configure([](SimulatedController::State &s) { s.users.push_back({"otto", "Otto-1234", 1, 3, 0}); });
    }

    // Asks through a real request with arguments of its own, so the test's `args` stay as they
    // are. It also logs in again if the session has ended, which the password tests rely on. A
    // failed request has no list and gives a size of 0.
    json users()
    {
        CommandLineArgs list;
        return run(Op::UsersGet, list).reply["params"]["users"];
    }

    CommandLineArgs args;
};

// A refused check must not leave the refused password as the one the session logs in again with.
TEST_F(UserOperationsTest, ACheckKeepsTheSessionsOwnPassword)
{
    ASSERT_TRUE(connect());
    std::strcpy(args.text1, "Wrong-1");
    Outcome outcome = run(Op::PasswordCheck, args);
    EXPECT_EQ(outcome.reply, json::parse(R"({"error_code":"invalid-password","params":{"user_access_level":"observer",)"
                                         R"("user_status":"inactive"},"success":false})"));
    EXPECT_EQ(comSessionState.sessionPassword, "Admin-1234");
    // The controller ended the session; the next request logs in again with the session's password.
    EXPECT_EQ(users().size(), 2u);

    std::strcpy(args.text1, "Admin-1234");
    outcome = run(Op::PasswordCheck, args);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.reply["params"], json::parse(R"({"user_access_level":"admin","user_status":"operative"})"));
}

// Setting another user's password leaves the session's own credentials; setting one's own replaces them.
TEST_F(UserOperationsTest, ResettingAPasswordChangesTheSessionOnlyForItsOwnUser)
{
    ASSERT_TRUE(connect());
    std::strcpy(args.text1, "otto");
    std::strcpy(args.text2, "Otto-5678");
    EXPECT_EQ(run(Op::UserReset, args).result, 0);
    EXPECT_EQ(comSessionState.sessionUser, "admin");
    EXPECT_EQ(comSessionState.sessionPassword, "Admin-1234");
    // Ending the session forces the next request to log in with the stored credentials, so the
    // user list proves that they match the controller's.
    controller.expireSession();
    EXPECT_EQ(users().size(), 2u); // the re-login still works

    std::strcpy(args.text1, "admin");
    std::strcpy(args.text2, "Admin-5678");
    EXPECT_EQ(run(Op::UserReset, args).result, 0);
    EXPECT_EQ(comSessionState.sessionPassword, "Admin-5678");
    controller.expireSession();
    // The controller now knows only the new password, so this login would be refused if the
    // session had kept the old one.
    EXPECT_EQ(users().size(), 2u);
}

TEST_F(UserOperationsTest, AUserNameThatDoesNotFitIsRefusedBeforeItIsSent)
{
    ASSERT_TRUE(connect());
    // Exactly 16 characters, so a name of that length is already too long.
    std::strcpy(args.text1, "sixteen-chars-16");
    std::strcpy(args.text2, "Pw-12345");
    args.number1 = 1;
    for (const OperationCode code : {Op::UserCreate, Op::UserSet, Op::UserDelete}) {
        const Outcome outcome = run(code, args);
        EXPECT_EQ(outcome.reply, json::parse(R"({"error_code":"user-identification-error","success":false})"));
        // The counts are unsigned, so a sum of zero means that none of the three commands was
        // sent, in this round or an earlier one.
        EXPECT_EQ(sent(ZAN_CMD_CREATE_USER) + sent(ZAN_CMD_UPDATE_USER_ACCESS_LEVEL) + sent(ZAN_CMD_DELETE_USER), 0u);
    }
}

// The access level travels as its low byte.
TEST_F(UserOperationsTest, TheAccessLevelIsItsLowByte)
{
    ASSERT_TRUE(connect());
    std::strcpy(args.text1, "otto");
    // 0x102 is 258, or 256 + 2: the low byte is 2, which reads back as "engineer".
    args.number1 = 0x102;
    EXPECT_EQ(run(Op::UserSet, args).result, 0);
    EXPECT_EQ(users()[1]["user_access_level"], "engineer");
}

TEST_F(UserOperationsTest, TheServiceUserIsReportedByItsOutcome)
{
    controller.configure([](SimulatedController::State &s) { s.users[0].password = "Wolk471!"; });
    ASSERT_TRUE(connect("admin", "Wolk471!"));
    // Drops the lines of the connection, so the search below covers what the operation itself and
    // the later list request log.
    log.clear();
    const Outcome outcome = run(Op::ServiceUserCreate, args);
    EXPECT_EQ(outcome.reply, json::parse(R"({"success":true})"));
    EXPECT_EQ(comSessionState.sessionUser, "service");
    EXPECT_EQ(users()[2],
              json::parse(R"({"user_access_level":"service","user_status":"operative","username":"service"})"));
    for (const std::string &line : log.texts()) {
        EXPECT_EQ(line.find("Wolk471!"), std::string::npos) << line;
    }

    // A controller that refuses the service password: every step still runs, and the request fails.
    controller.configure([](SimulatedController::State &s) { s.users.resize(2); });
    // The admin's password is changed under the open session, so it no longer matches the one the
    // session was opened with.
    controller.configure([](SimulatedController::State &s) { s.users[0].password = "Admin-1234"; });
    const Outcome refused = run(Op::ServiceUserCreate, args);
    EXPECT_EQ(refused.result, -1);
    EXPECT_FALSE(refused.reply["success"]);
}

// A list that cannot be read, whatever the reason (refused or unanswered, cut short, or never ended by the
// controller), fails bare, without an error word.
TEST_F(UserOperationsTest, AUserListThatCannotBeReadFailsWithoutAWord)
{
    ASSERT_TRUE(connect());
    struct Case {
        const char *what;
        std::function<void()> arrange;
    };
    // A deviation is used up by the answer it alters, but a changed state stays. The case that
    // adds users therefore has to come last, or the cases before it would run against its long
    // list.
    const Case cases[] = {
        {"refused",
         [this] {
             // One refusal for each attempt: with fewer, a later attempt would get the proper list
             // and the request would succeed.
             for (int i = 0; i < 3; ++i) {
                 controller.deviate(ZAN_CMD_GET_USER_LIST, SimDeviation::nack(4));
             }
         }},
        {"unanswered",
         [this] {
             for (int i = 0; i < 3; ++i) {
                 controller.deviate(ZAN_CMD_GET_USER_LIST, SimDeviation::silence());
             }
         }},
        {"short record",
         [this] {
             // One altered answer is enough: the request has to fail on the short record itself,
             // as a repeated request would be answered properly.
             controller.deviate(ZAN_CMD_GET_USER_LIST, SimDeviation::ack({4, 0, 0, 0}));
         }},
        {"never ended",
         [this] {
             // The limit is raised first to make room for 302 users, admin and otto included,
             // which is more than the program reads before it gives up.
             controller.configure([](SimulatedController::State &s) {
                 s.maxUsers = 400;
                 for (int i = 0; i < 300; ++i) {
                     s.users.push_back({"user" + std::to_string(i), "Pass-1234", 0, 3, 0});
                 }
             });
         }},
    };
    for (const Case &c : cases) {
        c.arrange();
        const Outcome outcome = run(Op::UsersGet, args);
        EXPECT_EQ(outcome.result, -1) << c.what;
        EXPECT_EQ(outcome.reply, json::parse(R"({"success":false})")) << c.what;
    }
}

TEST_F(UserOperationsTest, TheUserListInPlainModeIsLogged)
{
    ASSERT_TRUE(connect());
    log.clear();
    // The last argument turns JSON mode off: the reply shrinks to bare success and the list goes
    // to the log.
    const Outcome outcome = run(Op::UsersGet, args, false);
    EXPECT_EQ(outcome.reply, json::parse(R"({"success":true})"));
    const std::vector<std::string> lines = log.texts();
    // The access level is right-aligned to eight columns, so "admin" gets three spaces and
    // "expert" two.
    const std::vector<std::string> report = {"----------------------",      "User list",
                                             "----------------------",      "- admin\toperative\t   admin",
                                             "- otto\toperative\t  expert", "----------------------"};
    // Stops the test if the log is too short; otherwise the iterator below would point before the
    // first line. Only the tail is compared, since other lines may come before the report.
    ASSERT_GE(lines.size(), report.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(report.size()), lines.end()), report);
}

TEST_F(UserOperationsTest, TheCustomerCodeIsWrittenAndRead)
{
    ASSERT_TRUE(connect());
    std::strcpy(args.text1, "KF042");
    EXPECT_EQ(run(Op::CustomerCodeSet, args).reply, json::parse(R"({"success":true})"));
    // Without this, a line logged while writing the code could satisfy the check meant for reading
    // it.
    log.clear();
    const Outcome outcome = run(Op::CustomerCodeGet, args);
    EXPECT_EQ(outcome.reply, json::parse(R"({"params":{"customer_code":"KF042"},"success":true})"));
    EXPECT_TRUE(log.contains("Customer code is KF042"));

    controller.deviate(ZAN_CMD_GET_SERIAL_NUMBER_C, SimDeviation::nack(2));
    controller.deviate(ZAN_CMD_GET_SERIAL_NUMBER_C, SimDeviation::nack(2));
    controller.deviate(ZAN_CMD_GET_SERIAL_NUMBER_C, SimDeviation::nack(2));
    EXPECT_EQ(run(Op::CustomerCodeGet, args).reply, json::parse(R"({"success":false})"));
}

// The controller keeps a customer code as two 7-bit characters and a number of three digits, and its first two
// characters choose the edition: a code that would read back as another is refused before anything is sent.
TEST_F(UserOperationsTest, ACustomerCodeIsWrittenOnlyWhenItReadsBackAsGiven)
{
    ASSERT_TRUE(connect());
    // In turn: letters for digits, four digits, two digits, nothing, a letter at the end, a
    // non-ASCII character, an embedded zero byte and a trailing space. Two literals are split so
    // that "B123" does not extend the hex escape and "23" does not extend the octal one. The
    // explicit length 5 keeps what follows the zero byte.
    const std::string refused[] = {"xyabc",
                                   "AB1234",
                                   "AB12",
                                   "",
                                   "AB12x",
                                   "\xC3\xA9"
                                   "B123",
                                   std::string("AB\0"
                                               "23",
                                               5),
                                   "AB123 "};
    for (const std::string &code : refused) {
        // The request goes through the JSON intake, unlike the test above. dump() escapes the zero
        // byte, so the code arrives there whole.
        const json request = {{"cmd", "customer_code_set"}, {"params", {{"customer_code", code}}}};
        // The qualified name is needed because the local variable `request` hides the fixture's
        // method.
        EXPECT_EQ(SimulatedControllerFixture::request(request.dump(), args).result, kIntakeMalformed) << code;
        EXPECT_EQ(sent(ZAN_CMD_SET_SERIAL_NUMBER_C), 0u) << code;
    }
    // The list holds C strings, so each is copied into a std::string. The codes cover lower case,
    // a character that is not a letter, and leading zeros: "042" must not come back as "42".
    for (const std::string code : {"KF042", "jx999", "a-000"}) {
        const json request = {{"cmd", "customer_code_set"}, {"params", {{"customer_code", code}}}};
        EXPECT_EQ(SimulatedControllerFixture::request(request.dump(), args).reply, json::parse(R"({"success":true})"));
        const Outcome read = SimulatedControllerFixture::request(R"({"cmd":"customer_code_get"})", args);
        EXPECT_EQ(read.reply["params"]["customer_code"], code);
    }
}

} // namespace
