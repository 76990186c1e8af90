// A connected simulated controller that takes requests mapped as the request loop maps them.
#pragma once

#include "SimulatedControllerFixture.h"

#include "CommandLineArgs.h"
#include "RequestIntake.h"

#include <nlohmann/json.hpp>

#include <span>
#include <string>

namespace Corvane::Testing {

class MappedRequestFixture : public SimulatedControllerFixture {
protected:
    void SetUp() override { ASSERT_TRUE(connect()); }

    Outcome request(const std::string &text) { return SimulatedControllerFixture::request(text, args); }

    // `set` makes the request that writes `text` as the address `key`: each address with a typing error after
    // its fourth number is refused, in each of `keys`, before anything is sent.
    template <class Set>
    void expectTailsRefused(std::span<const std::string> keys, Set set)
    {
        const std::string tails[] = {"192.168.0.1O",   "10.0.0.1.5",  "255.255.255.0 255",
                                     "192.168.0.254x", "10.0.0.1/24", std::string("10.0.0.1\0", 9)};
        controller.clearRequests();
        for (const std::string &key : keys) {
            for (const std::string &tail : tails) {
                EXPECT_EQ(set(key, tail).result, kIntakeMalformed) << key << " '" << tail << "'";
                EXPECT_TRUE(controller.requests().empty()) << key << " '" << tail << "'";
            }
        }
    }

    CommandLineArgs args;
};

} // namespace Corvane::Testing
