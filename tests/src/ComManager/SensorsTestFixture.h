// The fixture of the tests of the sensor service actions, the RCS reading, and the CAN statistics and clock: two
// sensors present, logged in. The suite is instantiated once, in SensorsTestFixture.cpp.
#pragma once

#include "ComManagerFixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace Corvane::Testing {

class SensorsTest : public ComManagerLinkTest {
protected:
    void SetUp() override
    {
        controller.configure([](SimulatedController::State &s) {
            s.sensors[0].present = true;
            s.sensors[1].present = true;
        });
        ASSERT_TRUE(connectAndLogin());
        forget();
    }

    bool http() const { return link() == Link::Http; }

    // Every attempt of the engine gets `deviation`.
    void deviateAll(u8 msgId, const SimDeviation &deviation)
    {
        for (int i = 0; i < 3; ++i) {
            controller.deviate(msgId, deviation);
        }
    }

    std::vector<u8> sentPayload(std::size_t bytes) const
    {
        const ZANPacket request = controller.requests().back();
        return std::vector<u8>(request.payload, request.payload + bytes);
    }
};

} // namespace Corvane::Testing
