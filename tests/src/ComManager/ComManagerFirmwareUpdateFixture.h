// The fixture of the firmware-update tests: the manager against the simulated controller over both links, with
// the boot-loader requests it sent, image files in a folder of the test's own and the progress events.
#pragma once

#include "ComManagerFixture.h"

#include "LegacyImages.h"
#include "ZANCommandCodes.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Corvane::Testing {

constexpr u32 kMagic = 0xFEAABDBC;

// (command, variable, value) of every boot-loader request, in order.
struct BootRequest {
    u8 command;
    u8 variable;
    u32 value;
    bool operator==(const BootRequest &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const BootRequest &r)
{
    return out << "{" << int(r.command) << "," << int(r.variable) << "," << std::hex << r.value << std::dec << "}";
}

class FirmwareUpdateTest : public ComManagerLinkTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(connectAndLogin());
        forget();
    }

    std::vector<BootRequest> bootRequests() const
    {
        std::vector<BootRequest> out;
        for (const ZANPacket &p : controller.requests()) {
            if (p.msgId == ZAN_CMD_SET_BOOTLOADER || p.msgId == ZAN_CMD_GET_BOOT) {
                out.push_back({p.msgId, p.payload[0], ZANUtils_readU32BE(p.payload + 1)});
            }
        }
        return out;
    }

    void deviateTimes(u8 msgId, const SimDeviation &deviation, int times)
    {
        for (int i = 0; i < times; ++i) {
            controller.deviate(msgId, deviation);
        }
    }

    void TearDown() override
    {
        manager.setUpdateProgressCallback(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Writes `bytes` to a file of the test's folder and returns its path.
    std::string file(const std::string &name, const std::vector<u8> &bytes)
    {
        std::filesystem::create_directories(folder);
        const std::string path = (folder / name).string();
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zan-fw-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

using Progress = std::tuple<std::string, std::string, int, int>;
inline std::vector<Progress> g_progress;

inline void recordProgress(std::string component, std::string phase, int done, int total)
{
    g_progress.emplace_back(std::move(component), std::move(phase), done, total);
}

} // namespace Corvane::Testing
