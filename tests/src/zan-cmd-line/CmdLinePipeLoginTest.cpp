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

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

    // A controller of revision 33 with the users "admin" (password "Admin-1234") and "otto" (an expert), no
    // session and no wrong password counted yet, on both links.
    void startController()
    {
        http.attach(nullptr);
        comSessionState = {}; // as a new process starts
        capabilityFlags = {};
        controller = std::make_unique<SimulatedController>(33);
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
         {R"({"success":false})", kUsers},
         {"Admin-1234"},
         "admin"},
        // Three wrong passwords in a row lock the controller's login: a single retry of a refused password,
        // also by the request without one, would have locked it before the right one came.
        {"refused ones and none, then the right one",
         {R"({"cmd":"users_get","password":"Wrong-1"})", R"({"cmd":"users_get","password":"Wrong-2"})",
          R"({"cmd":"users_get"})", R"({"cmd":"users_get","password":"Admin-1234"})"},
         {R"({"error_code":"invalid-password","success":false})",
          R"({"error_code":"invalid-password","success":false})", R"({"success":false})", kUsers},
         {"Wrong-1", "Wrong-2", "Admin-1234"},
         "admin"},
        // The check is of the session's user: the one the second request logged in as.
        {"none, then another user's right one",
         {R"({"cmd":"users_get"})", R"({"cmd":"customer_code_get","user":"otto","password":"Otto-1234"})",
          R"({"cmd":"password_check","password":"Otto-1234"})"},
         {R"({"success":false})", R"({"params":{"customer_code":"WW000"},"success":true})",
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

INSTANTIATE_TEST_SUITE_P(Links, CmdLinePipeLoginTest, ::testing::Values(Link::Http, Link::Cp2130),
                         [](const ::testing::TestParamInfo<Link> &info) {
                             return std::string(info.param == Link::Http ? "Http" : "Cp2130");
                         });

} // namespace
