// A connected simulated controller that takes requests mapped as the request loop maps them.
#pragma once

#include "SimulatedControllerFixture.h"

#include "CommandLineArgs.h"
#include "RequestIntake.h"
#include "RequestMapping.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Corvane::Testing {

class MappedRequestFixture : public SimulatedControllerFixture {
protected:
    void SetUp() override { ASSERT_TRUE(connect()); }

    // Maps the request as the request loop does and runs its operation; an intake refusal gives its status.
    Outcome request(const std::string &text)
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

    CommandLineArgs args;
};

} // namespace Corvane::Testing
