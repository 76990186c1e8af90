// The front end's operations on a real device manager connected over HTTP to the simulated controller on
// 127.0.0.1, in virtual time: runs one operation code with an argument record and returns its reply as JSON.
#pragma once

#include "CapabilityFlags.h"
#include "ComManager.h"
#include "ComSessionState.h"
#include "CommandLineArgs.h"
#include "ControllerSimulator.h"
#include "FakeClock.h"
#include "LogCapture.h"
#include "RequestIntake.h"
#include "RequestMapping.h"
#include "RunOperation.h"
#include "SimulatedController.h"

#include <Poco/Logger.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace Corvane::Testing {

class SimulatedControllerFixture : public ::testing::Test {
protected:
    SimulatedControllerFixture()
    {
        capabilityFlags = {};
        comSessionState = {};
        Poco::Logger::root().setLevel(Poco::Message::PRIO_DEBUG);
        // A long idle period keeps the keep-alive task out of the exchanges under test.
        http.setDefaultKeepAlive("timeout=100000");
        http.attach(&controller);
    }

    ~SimulatedControllerFixture() override
    {
        manager.disconnect();
        http.attach(nullptr);
        capabilityFlags = {};
        comSessionState = {};
    }

    // Connects as `user`; with a password it logs in as the request loop does.
    bool connect(const std::string &user = "admin", const std::string &password = "Admin-1234")
    {
        if (!manager.connect("http", http.address(), user, password)) {
            return false;
        }
        if (password.empty()) {
            return true;
        }
        u8 seconds = 0;
        return manager.holdSession(&seconds) == 0;
    }

    struct Outcome {
        int result = -1;
        nlohmann::json reply;
    };

    Outcome run(OperationCode code, CommandLineArgs &args, bool json = true)
    {
        controller.clearRequests();
        std::unique_ptr<OutputMessage> reply;
        Outcome outcome;
        outcome.result = runOperation(code, manager, args, json, reply);
        std::string text;
        EXPECT_TRUE(reply && reply->toJson(text));
        outcome.reply = nlohmann::json::parse(text);
        return outcome;
    }

    // Maps the request into `args` as the request loop does and runs its operation; an intake refusal gives its
    // status.
    Outcome request(const std::string &text, CommandLineArgs &args)
    {
        args.startRequest();
        const int intake = mapJsonRequest(nlohmann::json::parse(text), args);
        if (intake != kIntakeReady) {
            Outcome refused;
            refused.result = intake;
            return refused;
        }
        return run(args.operation, args);
    }

    // The device manager repeats a refused request twice: the controller refuses all three.
    void refuse(u8 msgId)
    {
        for (int i = 0; i < 3; ++i) {
            controller.deviate(msgId, SimDeviation::nack(3));
        }
    }

    // How many requests of a command the last operation sent.
    std::size_t sent(u8 msgId) const { return controller.requests(msgId).size(); }

    ScopedFakeClock clock;
    LogCapture log;
    SimulatedController controller{33};
    ControllerSimulator http;
    ComManager manager;
};

} // namespace Corvane::Testing
