// A device that tests send requests to as the program does: through the front end's request mapping and its
// operations. The session record is the process's own, so each device keeps its own copy and puts it in place for
// each of its requests; two devices (the mock and the simulated controller) can then be asked side by side.
#pragma once

#include "CapabilityFlags.h"
#include "ComManager.h"
#include "ComSessionState.h"
#include "CommandLineArgs.h"
#include "ControllerSimulator.h"
#include "RequestIntake.h"
#include "RequestMapping.h"
#include "RunOperation.h"
#include "SimulatedController.h"
#include "ZANControllerVariables.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace Corvane::Testing {

struct FrontEndAnswer {
    std::string word;      // "success", the error word, "bare" (a failure without one) or "no reply"
    nlohmann::json params; // the reply's "params"
};

class FrontEndDevice {
public:
    virtual ~FrontEndDevice() = default;
    virtual IComManager &manager() = 0;

    FrontEndAnswer request(const nlohmann::json &request)
    {
        comSessionState = session;
        capabilityFlags = flags;
        FrontEndAnswer answer = requestInPlace(request);
        session = comSessionState;
        flags = capabilityFlags;
        return answer;
    }

protected:
    // After connecting: the record as the connection left it.
    void takeRecord()
    {
        session = comSessionState;
        flags = capabilityFlags;
    }
    void putRecord()
    {
        comSessionState = session;
        capabilityFlags = flags;
    }

private:
    FrontEndAnswer requestInPlace(const nlohmann::json &request)
    {
        CommandLineArgs args;
        args.startRequest();
        if (const int intake = mapJsonRequest(request, args); intake != kIntakeReady) {
            return {intakeErrorWord(intake), {}};
        }
        std::unique_ptr<OutputMessage> reply;
        runOperation(args.operation, manager(), args, true, reply);
        std::string text;
        if (!reply || !reply->toJson(text)) {
            return {"no reply", {}};
        }
        const nlohmann::json answer = nlohmann::json::parse(text);
        if (answer.value("success", false)) {
            return {"success", answer.value("params", nlohmann::json())};
        }
        return {answer.value("error_code", std::string("bare")), answer.value("params", nlohmann::json())};
    }

    ComSessionState session;
    CapabilityFlags flags;
};

// The simulated controller over HTTP, past its first start and with one dynamic configuration (a configuration it
// writes back as it reads it), connected as "admin" with its session held. A device holds one and takes the session
// record after it.
struct HttpSimulator {
    explicit HttpSimulator(u32 revision, const std::function<void(SimulatedController::State &)> &setUp = {})
        : controller(revision)
    {
        controller.configure([&setUp](SimulatedController::State &s) {
            s.parameters[CORVANE_IDX_PARAM_NUM_FIELD_SET] = 1;
            s.parameters[CORVANE_IDX_PARAM_USER_WIZARD_STATUS] = 100;
            s.parameters[CORVANE_IDX_PARAM_ETH_CONFIG_MASK] = 8;
            if (setUp) {
                setUp(s);
            }
        });
        comSessionState = {};
        capabilityFlags = {};
        http.setDefaultKeepAlive("timeout=100000");
        http.attach(&controller);
        EXPECT_TRUE(comManager.connect("http", http.address(), "admin", "Admin-1234"));
        u8 seconds = 0;
        EXPECT_EQ(comManager.holdSession(&seconds), 0);
    }
    ~HttpSimulator()
    {
        comManager.disconnect();
        http.attach(nullptr);
    }
    HttpSimulator(const HttpSimulator &) = delete;
    HttpSimulator &operator=(const HttpSimulator &) = delete;

    SimulatedController controller;
    ControllerSimulator http;
    ComManager comManager;
};

} // namespace Corvane::Testing
