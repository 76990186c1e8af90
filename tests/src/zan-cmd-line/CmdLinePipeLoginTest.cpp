// A pipe's login, in process with the real device manager against the simulated controller, over HTTP and over
// the CP2130 bridge, in virtual time: which passwords reach the controller, as whom the session ends up, and what
// each request is answered.
#include "CmdLineApp.h"

#include "CapabilityFlags.h"
#include "ChildProcess.h"
#include "ComSessionState.h"
#include "CommandLineArgs.h"
#include "ControllerSimulator.h"
#include "FakeClock.h"
#include "FakeCp2130UsbDevice.h"
#include "FakeUsbBackend.h"
#include "LineWriter.h"
#include "ReplyPrinter.h"
#include "ScopedSessionRecord.h"
#include "ScriptedInput.h"
#include "SimulatedController.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using nlohmann::json;

enum class Link { Http, Cp2130 };

class CmdLinePipeLoginTest : public ::testing::TestWithParam<Link> {
protected:
    void SetUp() override
    {
        cmdPipeMode = false;
        setCsvMode(false);
        LineWriter::setOutput(&output);
        // A long idle period keeps the keep-alive task's own logins out of the counts.
        http.setDefaultKeepAlive("timeout=100000");
        usb.add(bridge);
    }
    void TearDown() override
    {
        LineWriter::setOutput(nullptr);
        http.attach(nullptr);
        cmdPipeMode = false;
        setCsvMode(false);
    }

    std::string device() const
    {
        return GetParam() == Link::Http ? "http://" + http.address() : std::string("usb://CP-0001");
    }

    // A controller of `revision` (33: the default) with the users "admin" (password "Admin-1234") and "otto" (an
    // expert), no session and no wrong password counted yet, on both links.
    void startController(u32 revision = 33)
    {
        http.attach(nullptr);
        comSessionState = {}; // as a new process starts
        capabilityFlags = {};
        controller = std::make_unique<SimulatedController>(revision);
        controller->configure([](SimulatedController::State &s) { s.users.push_back({"otto", "Otto-1234", 1}); });
        http.attach(controller.get());
        bridge->setResponder(controller->encodedResponder());
    }

    // The replies to a pipe session of `requests` (one JSON object a line), less the reply to the "close" that
    // ends it.
    std::vector<json> runPipe(const std::vector<std::string> &requests)
    {
        output.str("");
        ScriptedInput input;
        for (const std::string &request : requests) {
            input.queued += request + "\n";
        }
        input.queued += R"({"cmd":"close"})"
                        "\n";
        input.onPoll = [](unsigned long) { return ScriptedInput::Event::End; };
        CmdLineApp app(input);
        runInProcess(app, {"-json-pipe", "0", "-device", device()});
        std::vector<json> replies = repliesIn(output.str());
        EXPECT_FALSE(replies.empty() || replies.back() != json::parse(R"({"success":true})"))
            << "the pipe went on to its close";
        if (!replies.empty()) {
            replies.pop_back();
        }
        return replies;
    }

    // The replies to a session of `steps` in the mode `words` (a JSON pipe unless told), less the reply to the
    // "close" that ends it, and the passwords of the logins that each step's request made.
    std::vector<json> runSteps(std::vector<StepInput::Step> steps, std::vector<std::vector<std::string>> &perRequest,
                               const std::vector<std::string> &words = {"-json-pipe", "0"})
    {
        output.str("");
        perRequest.clear();
        StepInput input;
        for (StepInput::Step &step : steps) {
            input.steps.push_back({step.line, [this, &perRequest, before = step.before] {
                                       closeRequest(perRequest);
                                       if (before) {
                                           before();
                                       }
                                       perRequest.emplace_back();
                                       _loginsBefore = passwordsSent().size();
                                   }});
        }
        input.steps.push_back({R"({"cmd":"close"})", [this, &perRequest] { closeRequest(perRequest); }});
        CmdLineApp app(input);
        std::vector<std::string> all = words;
        all.insert(all.end(), {"-device", device()});
        runInProcess(app, all);
        std::vector<json> replies = repliesIn(output.str());
        EXPECT_FALSE(replies.empty() || replies.back() != json::parse(R"({"success":true})"))
            << "the session went on to its close";
        if (!replies.empty()) {
            replies.pop_back();
        }
        return replies;
    }

    // The passwords of the login requests the controller received, in order.
    std::vector<std::string> passwordsSent() const
    {
        std::vector<std::string> passwords;
        for (const ZANPacket &request : controller->requests(ZAN_CMD_VERIFY_SECURE_PASSWORD)) {
            const std::size_t length = request.payload[0];
            passwords.emplace_back(reinterpret_cast<const char *>(request.payload + 1), length);
        }
        return passwords;
    }

    // The logins of the request that just ended go to its list.
    void closeRequest(std::vector<std::vector<std::string>> &perRequest) const
    {
        if (!perRequest.empty()) {
            const std::vector<std::string> all = passwordsSent();
            perRequest.back().assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(_loginsBefore, all.size())),
                                     all.end());
        }
    }

    std::size_t _loginsBefore = 0;
    ScopedSessionRecord session{ScopedSessionRecord::Start::Clear};
    ScopedFakeClock clock;
    std::ostringstream output;
    ControllerSimulator http;
    std::unique_ptr<SimulatedController> controller;
    FakeUsbBackend usb;
    std::shared_ptr<FakeCp2130UsbDevice> bridge = std::make_shared<FakeCp2130UsbDevice>("CP-0001");
};

const char *const kUsers =
    R"({"params":{"users":[{"user_access_level":"admin","user_status":"operative","username":"admin"},)"
    R"({"user_access_level":"expert","user_status":"operative","username":"otto"}]},"success":true})";

TEST_P(CmdLinePipeLoginTest, UntilALoginSucceedsEachRequestLogsInAsItselfThenTheSessionIsHeld)
{
    struct Case {
        const char *name;
        std::vector<std::string> requests;
        std::vector<std::string> replies;
        std::vector<std::string> passwordsSent; // what the controller was asked to log in with, in order
        const char *sessionUser;                // whose session the controller holds at the end
        std::function<void(SimulatedController &)> prepare = nullptr;
    };
    const std::vector<Case> cases = {
        {"none, then the right one",
         {R"({"cmd":"users_get"})", R"({"cmd":"users_get","password":"Admin-1234"})"},
         {R"({"error_code":"undefined-password","success":false})", kUsers},
         {"Admin-1234"},
         "admin"},
        // Three wrong passwords in a row lock the controller's login: a single retry of a refused password,
        // also by the request without one, would have locked it before the right one came.
        {"refused ones and none, then the right one",
         {R"({"cmd":"users_get","password":"Wrong-1"})", R"({"cmd":"users_get","password":"Wrong-2"})",
          R"({"cmd":"users_get"})", R"({"cmd":"users_get","password":"Admin-1234"})"},
         {R"({"error_code":"invalid-password","success":false})",
          R"({"error_code":"invalid-password","success":false})",
          R"({"error_code":"undefined-password","success":false})", kUsers},
         {"Wrong-1", "Wrong-2", "Admin-1234"},
         "admin"},
        // The check is of the session's user: the one the second request logged in as.
        {"none, then another user's right one",
         {R"({"cmd":"users_get"})", R"({"cmd":"customer_code_get","user":"otto","password":"Otto-1234"})",
          R"({"cmd":"password_check","password":"Otto-1234"})"},
         {R"({"error_code":"undefined-password","success":false})",
          R"({"params":{"customer_code":"WW000"},"success":true})",
          R"({"params":{"user_access_level":"expert","user_status":"operative"},"success":true})"},
         {"Otto-1234", "Otto-1234"},
         "otto"},
        // Once logged in, a later request's password and user are not used for a login.
        {"the right one, then a wrong one and another user",
         {R"({"cmd":"users_get","password":"Admin-1234"})", R"({"cmd":"users_get","password":"Wrong-1"})",
          R"({"cmd":"users_get","user":"otto","password":"Otto-1234"})"},
         {kUsers, kUsers, kUsers},
         {"Admin-1234"},
         "admin"},
        // A password the check accepted logged in: the session that then ends is renewed with it, not with the
        // wrong one the next request brings.
        {"a right check, then a wrong one when the session has ended",
         {R"({"cmd":"password_check","password":"Admin-1234"})", R"({"cmd":"users_get","password":"Wrong-1"})"},
         {R"({"params":{"user_access_level":"admin","user_status":"operative"},"success":true})", kUsers},
         {"Admin-1234", "Admin-1234"},
         "admin",
         [](SimulatedController &controller) {
             controller.deviate(ZAN_CMD_GET_SESSION_STATE, SimDeviation::ack({})); // a state without a value: none
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startController();
        if (c.prepare) {
            c.prepare(*controller);
        }
        std::vector<json> expected;
        for (const std::string &reply : c.replies) {
            expected.push_back(json::parse(reply));
        }
        EXPECT_EQ(runPipe(c.requests), expected);
        EXPECT_EQ(passwordsSent(), c.passwordsSent);
        EXPECT_EQ(controller->state().sessionUser, c.sessionUser);
    }
}

// Every refused login counts toward the account's lock (the third wrong password in a row locks it): the program
// sends a password at most once a request, and never one the controller refused, unless a request brings it.
TEST_P(CmdLinePipeLoginTest, APasswordTheControllerRefusedIsNotSentAgainByTheProgram)
{
    // Another client logs in and changes the admin's password: the pipe's token is no longer the session's.
    const auto otherClientChangesThePassword = [this] {
        controller->configure([](SimulatedController::State &s) {
            s.users[0].password = "Admin-5678";
            s.sessionActive = true;
            s.sessionToken = s.nextToken++;
        });
    };
    // Another client's session is open when the pipe starts.
    const auto otherClientsSession = [this] {
        controller->configure([](SimulatedController::State &s) {
            s.sessionActive = true;
            s.sessionUser = "admin";
            s.sessionToken = s.nextToken++;
        });
    };
    const char *const failed = R"({"success":false})";
    const char *const refused = R"({"error_code":"invalid-password","success":false})";
    const char *const undefined = R"({"error_code":"undefined-password","success":false})";
    const char *const checkedAdmin =
        R"({"params":{"user_access_level":"admin","user_status":"operative"},"success":true})";
    struct Case {
        const char *name;
        u32 revision;
        std::vector<StepInput::Step> steps;
        std::vector<std::string> replies;
        std::vector<std::vector<std::string>> passwordsSent; // by request, in order
        std::vector<std::string> words = {"-json-pipe", "0"};
    };
    const std::vector<Case> cases = {
        // The re-authentication of the held session is refused: it ends the list with the login's word, and
        // the session's password is forgotten, so a request without one makes no login and the next one's own
        // password logs in.
        {"the held password changed by another client, then none and the new one",
         33,
         {{R"({"cmd":"users_get","password":"Admin-1234"})"},
          {R"({"cmd":"users_get"})", otherClientChangesThePassword},
          {R"({"cmd":"users_get"})"},
          {R"({"cmd":"users_get","password":"Admin-5678"})"},
          {R"({"cmd":"users_get"})"}},
         {kUsers, refused, undefined, kUsers, kUsers},
         {{"Admin-1234"}, {"Admin-1234"}, {}, {"Admin-5678"}, {}}},
        // Any accepted login of a user clears what was refused of that user: a password refused before that another
        // client has made right since logs in.
        {"a refused password made right by another client after an accepted login",
         33,
         {{R"({"cmd":"users_get","password":"Admin-5678"})"},
          {R"({"cmd":"users_get","password":"Admin-1234"})"},
          {R"({"cmd":"users_get","password":"Admin-5678"})", otherClientChangesThePassword}},
         {refused, kUsers, kUsers},
         {{"Admin-5678"}, {"Admin-1234"}, {"Admin-1234", "Admin-5678"}}},
        // The held session's login is refused before the list: the request's own password logs in instead,
        // unless it is the refused one.
        {"the held password changed by another client, then the new one",
         33,
         {{R"({"cmd":"users_get","password":"Admin-1234"})"},
          {R"({"cmd":"users_get","password":"Admin-5678"})", otherClientChangesThePassword},
          {R"({"cmd":"users_get","password":"Admin-5678"})"}},
         {kUsers, kUsers, kUsers},
         {{"Admin-1234"}, {"Admin-1234", "Admin-5678"}, {}}},
        {"the held password changed by another client, then the old one",
         33,
         {{R"({"cmd":"users_get","password":"Admin-1234"})"},
          {R"({"cmd":"users_get","password":"Admin-1234"})", otherClientChangesThePassword},
          {R"({"cmd":"users_get","user":"otto","password":"Otto-1234"})"}},
         {kUsers, refused, R"({"success":false})"},
         {{"Admin-1234"}, {"Admin-1234"}, {"Otto-1234"}}},
        // Revision 30 tells no session from another client's: the pipe finds one open and does not log in, so
        // its password is the request's only, sent once when the list is refused for its token.
        {"another client's session open at revision 30",
         30,
         {{R"({"cmd":"users_get","password":"Wrong-1"})", otherClientsSession},
          {R"({"cmd":"users_get","password":"Admin-1234"})"},
          {R"({"cmd":"users_get","password":"Admin-1234"})"}},
         {refused, kUsers, kUsers},
         {{"Wrong-1"}, {"Admin-1234"}, {}}},
        // The service password is not the admin's: one login as the admin with it ends the procedure with the
        // login's word, and it is not sent again, also where the controller has one password.
        {"the service user made where the admin's password is another",
         33,
         {{"-umake-service"}, {"-umake-service"}, {"-json-pipe 0"}, {R"({"cmd":"users_get","password":"Admin-1234"})"}},
         {refused, refused, R"({"error_code":"unknown-command","success":false})", kUsers},
         {{"Wolk471!"}, {}, {}, {"Admin-1234"}},
         {"-cmd-pipe", "0"}},
        {"the service user made at revision 29, whose one password is another",
         29,
         {{"-umake-service"}, {"-umake-service"}, {"-json-pipe 0"}, {R"({"cmd":"users_get","password":"Admin-1234"})"}},
         {refused, refused, R"({"error_code":"unknown-command","success":false})", failed},
         {{"Wolk471!"}, {}, {}, {"Admin-1234"}},
         {"-cmd-pipe", "0"}},
        // Revision 30 tells no session from another client's: the held session's password is refused only when
        // the list is, and the request's own password then logs in, as at the other revisions.
        {"the held password changed by another client at revision 30, then the new one",
         30,
         {{R"({"cmd":"users_get","password":"Admin-1234"})"},
          {R"({"cmd":"users_get","password":"Admin-5678"})", otherClientChangesThePassword},
          {R"({"cmd":"users_get","user":"admin","password":"Admin-5678"})"}},
         {kUsers, kUsers, kUsers},
         {{"Admin-1234"}, {"Admin-1234", "Admin-5678"}, {}}},
        // Before a login has succeeded the check is of the request's own user, not of an earlier refused one's.
        {"a check as the admin after another user's refused login",
         33,
         {{R"({"cmd":"users_get","user":"otto","password":"Wrong-9"})"},
          {R"({"cmd":"password_check","user":"admin","password":"Admin-1234"})"}},
         {refused, checkedAdmin},
         {{"Wrong-9"}, {"Admin-1234"}}},
        {"a check without a user after another user's refused login",
         33,
         {{R"({"cmd":"users_get","user":"otto","password":"Wrong-9"})"},
          {R"({"cmd":"password_check","password":"Admin-1234"})"}},
         {refused, checkedAdmin},
         {{"Wrong-9"}, {"Admin-1234"}}},
        // A session that simply ended is opened again with the password that opened it, also after a check
        // of a wrong one.
        {"the held session expired",
         33,
         {{R"({"cmd":"users_get","password":"Admin-1234"})"},
          {R"({"cmd":"users_get"})", [this] { controller->expireSession(); }}},
         {kUsers, kUsers},
         {{"Admin-1234"}, {"Admin-1234"}}},
        {"a refused check, then the held session expired",
         33,
         {{R"({"cmd":"users_get","password":"Admin-1234"})"},
          {R"({"cmd":"password_check","password":"Wrong-1"})"},
          {R"({"cmd":"users_get"})", [this] { controller->expireSession(); }}},
         {kUsers,
          R"({"error_code":"invalid-password","params":{"user_access_level":"observer","user_status":"inactive"},)"
          R"("success":false})",
          kUsers},
         {{"Admin-1234"}, {"Wrong-1"}, {"Admin-1234"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startController(c.revision);
        std::vector<std::vector<std::string>> perRequest;
        std::vector<json> expected;
        for (const std::string &reply : c.replies) {
            expected.push_back(json::parse(reply));
        }
        EXPECT_EQ(runSteps(c.steps, perRequest, c.words), expected);
        EXPECT_EQ(perRequest, c.passwordsSent);
    }
}

// The memory of refused passwords guards a request, not the pipe: a later request that brings a refused password
// itself has it judged once in that request (another client may have made it right, or the user tries it again,
// which counts toward the lock as the user's own try). A request without one never falls back to it.
TEST_P(CmdLinePipeLoginTest, ARefusedPasswordThatALaterRequestBringsIsJudgedOnceInThatRequest)
{
    const auto otherClientSets = [this](const char *user, const char *password) {
        return [this, user, password] {
            controller->configure([user, password](SimulatedController::State &s) {
                for (SimUser &u : s.users) {
                    if (u.name == user) {
                        u.password = password;
                    }
                }
                s.sessionActive = true; // the other client's session, not the pipe's
                s.sessionToken = s.nextToken++;
            });
        };
    };
    const char *const refused = R"({"error_code":"invalid-password","success":false})";
    const char *const undefined = R"({"error_code":"undefined-password","success":false})";
    const char *const code = R"({"params":{"customer_code":"WW000"},"success":true})";
    const char *const checkedAdmin =
        R"({"params":{"user_access_level":"admin","user_status":"operative"},"success":true})";
    struct Case {
        const char *name;
        std::vector<StepInput::Step> steps;
        std::vector<std::string> replies;
        std::vector<std::vector<std::string>> passwordsSent; // by request, in order
    };
    const std::vector<Case> cases = {
        {"refused, then made right by another client",
         {{R"({"cmd":"users_get","password":"Admin-5678"})"},
          {R"({"cmd":"users_get","password":"Admin-5678"})", otherClientSets("admin", "Admin-5678")},
          {R"({"cmd":"users_get"})"}},
         {refused, kUsers, kUsers},
         {{"Admin-5678"}, {"Admin-5678"}, {}}},
        // Each request's try is one on the controller's count; a request without a password sends none of them.
        {"refused, given again still wrong, then none and the right one",
         {{R"({"cmd":"customer_code_get","password":"Wrong-1"})"},
          {R"({"cmd":"customer_code_get","password":"Wrong-1"})"},
          {R"({"cmd":"users_get"})"},
          {R"({"cmd":"customer_code_get","password":"Admin-1234"})"}},
         {refused, refused, undefined, code},
         {{"Wrong-1"}, {"Wrong-1"}, {}, {"Admin-1234"}}},
        {"a check refused, then made right by another client",
         {{R"({"cmd":"password_check","password":"Admin-5678"})"},
          {R"({"cmd":"password_check","password":"Admin-5678"})", otherClientSets("admin", "Admin-5678")}},
         {R"({"error_code":"invalid-password","params":{"user_access_level":"observer","user_status":"inactive"},)"
          R"("success":false})",
          checkedAdmin},
         {{"Admin-5678"}, {"Admin-5678"}}},
        // The held session's password is refused when the request comes: the request's own, refused in an earlier
        // request and made right since, logs in instead.
        {"another user's refused password made right while the session was held",
         {{R"({"cmd":"customer_code_get","user":"otto","password":"Otto-5678"})"},
          {R"({"cmd":"customer_code_get","password":"Admin-1234"})"},
          {R"({"cmd":"customer_code_get","user":"otto","password":"Otto-5678"})",
           [this, set = otherClientSets("otto", "Otto-5678")] {
               set();
               controller->configure([](SimulatedController::State &s) { s.users[0].password = "Admin-9999"; });
           }}},
         {refused, code, code},
         {{"Otto-5678"}, {"Admin-1234"}, {"Admin-1234", "Otto-5678"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startController();
        std::vector<std::vector<std::string>> perRequest;
        std::vector<json> expected;
        for (const std::string &reply : c.replies) {
            expected.push_back(json::parse(reply));
        }
        EXPECT_EQ(runSteps(c.steps, perRequest), expected);
        EXPECT_EQ(perRequest, c.passwordsSent);
        EXPECT_EQ(controller->lockOuts(), 0U);
    }
}

// A wrong password whose login replies are lost may have been judged each time it went out: it goes out once a
// request, which ends without a verdict, and the account does not lock, so the right password logs in afterwards.
TEST_P(CmdLinePipeLoginTest, AWrongPasswordWhoseLoginRepliesAreLostIsJudgedOncePerRequest)
{
    startController();
    for (int i = 0; i < 2; ++i) {
        controller->deviate(ZAN_CMD_VERIFY_SECURE_PASSWORD, SimDeviation::corruptedReply());
    }
    const char *const lost = R"({"error_code":"authentication-error","success":false})";
    std::vector<std::vector<std::string>> perRequest;
    const std::vector<json> replies = runSteps({{R"({"cmd":"customer_code_get","password":"Wrong-4711"})"},
                                                {R"({"cmd":"customer_code_get","password":"Wrong-4711"})"},
                                                {R"({"cmd":"customer_code_get","password":"Admin-1234"})"}},
                                               perRequest);
    ASSERT_EQ(replies.size(), 3U);
    EXPECT_EQ(replies[0], json::parse(lost));
    EXPECT_EQ(replies[1], json::parse(lost));
    EXPECT_EQ(replies[2].value("success", false), true) << replies[2].dump();
    EXPECT_EQ(perRequest, (std::vector<std::vector<std::string>>{{"Wrong-4711"}, {"Wrong-4711"}, {"Admin-1234"}}));
    EXPECT_EQ(controller->lockOuts(), 0U);
}

// A request that needs a login and carries no password answers that one is wanted, and sends no login.
TEST_P(CmdLinePipeLoginTest, ARequestThatNeedsALoginWithoutAPasswordAnswersUndefinedPassword)
{
    startController();
    const char *const undefined = R"({"error_code":"undefined-password","success":false})";
    std::vector<std::vector<std::string>> perRequest;
    const std::vector<json> replies =
        runSteps({{R"({"cmd":"users_get"})"},
                  {R"({"cmd":"password_change","params":{"new_password":"Admin-5678"}})"},
                  {R"({"cmd":"user_create","params":{"username":"anna","password":"Anna-1234",)"
                   R"("user_access_level":"expert"}})"},
                  {R"({"cmd":"user_delete","params":{"username":"otto"}})"}},
                 perRequest);
    EXPECT_EQ(replies, std::vector<json>(4, json::parse(undefined)));
    EXPECT_EQ(perRequest, std::vector<std::vector<std::string>>(4));
    const auto users = controller->state().users;
    ASSERT_EQ(users.size(), 2U);
    EXPECT_EQ(users[0].password, "Admin-1234");
    EXPECT_EQ(users[1].name, "otto");
}

// An option carries no password. A procedure that fails on a controller that asks for a login says that one is
// needed, also when it ends before any step reaches the controller (a missing file); on one that needs no login its
// own failure stands. Nothing logs in either way.
TEST_P(CmdLinePipeLoginTest, AProcedureWithoutAPasswordSaysSoWhereTheControllerAsksForALogin)
{
    TestFolder scratch{"zan-procedure-without-password"};
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path()); // a folder without packages or gain baselines
    // The fieldbus conversion restarts the controller into its boot loader: it comes last.
    const std::vector<std::string> lines = {"-toW pkg.zip", "-adjust-gain-compensation 1 1.5", "-convertToF"};
    for (const bool requireLogin : {true, false}) {
        SCOPED_TRACE(requireLogin ? "asks for a login" : "needs no login");
        startController();
        controller->configure([requireLogin](SimulatedController::State &s) { s.requireLogin = requireLogin; });
        std::vector<StepInput::Step> steps;
        for (const std::string &line : lines) {
            steps.push_back({line});
        }
        steps.push_back({"-json-pipe 0"}); // the close that ends the session is a JSON line
        std::vector<std::vector<std::string>> perRequest;
        std::vector<json> replies = runSteps(steps, perRequest, {"-cmd-pipe", "0"});
        ASSERT_EQ(replies.size(), lines.size() + 1);
        replies.pop_back();
        const json expected = json::parse(requireLogin ? R"({"error_code":"undefined-password","success":false})"
                                                       : R"({"success":false})");
        EXPECT_EQ(replies, std::vector<json>(lines.size(), expected));
        EXPECT_EQ(perRequest, std::vector<std::vector<std::string>>(lines.size() + 1));
    }
    std::filesystem::current_path(previous);
}

// A zero character would end a user name or password at the controller: the request is refused whole, before
// anything is sent or changed.
TEST_P(CmdLinePipeLoginTest, AZeroCharacterInAUserNameOrPasswordIsAnInputError)
{
    const char *const inputError = R"({"error_code":"input-error","success":false})";
    const std::vector<std::string> refusedRequests = {
        R"({"cmd":"users_get","password":"Admin-1234\u0000x"})",
        R"({"cmd":"users_get","user":"admin\u0000x","password":"Admin-1234"})",
        R"({"cmd":"password_change","params":{"new_password":"Admin-1234\u0000zz"}})",
        R"({"cmd":"user_create","params":{"username":"anna\u0000x","password":"Anna-1234",)"
        R"("user_access_level":"expert"}})",
        R"({"cmd":"user_reset","params":{"username":"otto","password":"Otto-5678\u0000x"}})",
        R"({"cmd":"user_delete","params":{"username":"otto\u0000x"}})",
    };
    startController();
    std::vector<std::string> requests = {R"({"cmd":"users_get","password":"Admin-1234"})"};
    requests.insert(requests.end(), refusedRequests.begin(), refusedRequests.end());
    std::vector<json> expected = {json::parse(kUsers)};
    for (std::size_t i = 0; i < refusedRequests.size(); ++i) {
        expected.push_back(json::parse(inputError));
    }
    EXPECT_EQ(runPipe(requests), expected);
    EXPECT_EQ(passwordsSent(), std::vector<std::string>{"Admin-1234"});
    EXPECT_EQ(controller->requests(ZAN_CMD_SET_SECURE_PASSWORD).size(), 0U);
    EXPECT_EQ(controller->requests(ZAN_CMD_CREATE_USER).size(), 0U);
    EXPECT_EQ(controller->requests(ZAN_CMD_DELETE_USER).size(), 0U);
    const auto users = controller->state().users;
    ASSERT_EQ(users.size(), 2U);
    EXPECT_EQ(users[0].password, "Admin-1234");
    EXPECT_EQ(users[1].password, "Otto-1234");
}

// The sensor service procedures log in as the service user, and make it as the session's user when that fails.
// Without a password given, nothing logs in but the service user's fixed password, once a run however often it is
// refused; at revision 30 and later not even that, as the controller has no such user.
TEST_P(CmdLinePipeLoginTest, ServiceProceduresSendNoPasswordNobodyGaveAndTheServicePasswordOnce)
{
    struct Case {
        u32 revision;
        std::vector<int> logins; // login requests by line
    };
    const std::vector<Case> cases = {{27, {1, 0, 0}}, {29, {1, 0, 0}}, {30, {0, 0, 0}}, {33, {0, 0, 0}}};
    for (const Case &c : cases) {
        SCOPED_TRACE("revision " + std::to_string(c.revision));
        startController(c.revision);
        // The login requests the controller has received when each line is taken, and at the close.
        std::vector<std::size_t> marks;
        const auto mark = [this, &marks] {
            marks.push_back(controller->requests(ZAN_CMD_VERIFY_PASSWORD).size() +
                            controller->requests(ZAN_CMD_VERIFY_SECURE_PASSWORD).size());
        };
        std::vector<StepInput::Step> steps;
        for (const char *line : {"-upgradeSensorV50", "-upgradeSensorV50", "-updateRCSWL", "-json-pipe 0"}) {
            steps.push_back({line, mark});
        }
        std::vector<std::vector<std::string>> perRequest;
        const std::vector<json> replies = runSteps(steps, perRequest, {"-cmd-pipe", "0"});
        ASSERT_EQ(replies.size(), 4U);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(replies[i].value("success", true), false) << "line " << i + 1;
        }
        ASSERT_EQ(marks.size(), 4U);
        std::vector<int> logins;
        for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
            logins.push_back(static_cast<int>(marks[i + 1] - marks[i]));
        }
        EXPECT_EQ(logins, c.logins);
        for (const std::vector<std::string> &sent : perRequest) {
            for (const std::string &password : sent) {
                EXPECT_EQ(password, "Wolk471!");
            }
        }
    }
}

// A check of a wrong password leaves the held session without a controller session, so the password change that
// follows is refused for its token and the session logs in again. That login's verify step uses up the controller's
// user selection: the change must select its user again before it is repeated, and logs in once with the held
// password for it, then once with the new one.
TEST_P(CmdLinePipeLoginTest, APasswordChangeSelectsItsUserAgainAfterTheSessionLoggedInAgain)
{
    struct Case {
        const char *name;
        std::vector<std::string> requests;
        const char *user;
        const char *newPassword;
        std::vector<std::vector<std::string>> passwordsSent; // by request, in order
    };
    const std::vector<Case> cases = {
        {"the admin",
         {R"({"cmd":"users_get","password":"Admin-1234"})", R"({"cmd":"password_check","password":"wrong"})",
          R"({"cmd":"password_change","params":{"new_password":"Admin-5678"}})"},
         "admin",
         "Admin-5678",
         {{"Admin-1234"}, {"wrong"}, {"Admin-1234", "Admin-5678"}}},
        {"an expert given in every request",
         {R"({"cmd":"customer_code_get","user":"otto","password":"Otto-1234"})",
          R"({"cmd":"password_check","user":"otto","password":"wrong"})",
          R"({"cmd":"password_change","user":"otto","params":{"new_password":"Otto-5678"}})"},
         "otto",
         "Otto-5678",
         {{"Otto-1234"}, {"wrong"}, {"Otto-1234", "Otto-5678"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startController();
        std::vector<StepInput::Step> steps;
        for (const std::string &request : c.requests) {
            steps.push_back({request});
        }
        std::vector<std::vector<std::string>> perRequest;
        const std::vector<json> replies = runSteps(steps, perRequest);
        ASSERT_EQ(replies.size(), 3U);
        EXPECT_EQ(replies[0].value("success", false), true);
        EXPECT_EQ(replies[1].value("error_code", ""), "invalid-password");
        EXPECT_EQ(replies[2], json::parse(R"({"success":true})"));
        EXPECT_EQ(perRequest, c.passwordsSent);

        // Every password change the controller received came right after the selection of its user.
        const std::vector<ZANPacket> received = controller->requests();
        int changes = 0;
        for (std::size_t i = 0; i < received.size(); ++i) {
            if (received[i].msgId != ZAN_CMD_SET_SECURE_PASSWORD) {
                continue;
            }
            ++changes;
            if (i == 0 || received[i - 1].msgId != ZAN_CMD_SELECT_USER) {
                ADD_FAILURE() << "change " << changes << " without its user selected right before it";
                continue;
            }
            ZANUserRecord selected{};
            ZANPayload_unpackUser(&received[i - 1], &selected);
            const std::size_t length = std::min<std::size_t>(selected.nameLength, sizeof selected.name);
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(selected.name), length), c.user)
                << "change " << changes;
        }
        EXPECT_EQ(changes, 2) << "the refused one and its repetition";
        const auto &users = controller->state().users;
        const auto user = std::find_if(users.begin(), users.end(), [&c](const SimUser &u) { return u.name == c.user; });
        ASSERT_NE(user, users.end());
        EXPECT_EQ(user->password, c.newPassword);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, CmdLinePipeLoginTest, ::testing::Values(Link::Http, Link::Cp2130),
                         [](const ::testing::TestParamInfo<Link> &info) {
                             return std::string(info.param == Link::Http ? "Http" : "Cp2130");
                         });

} // namespace
