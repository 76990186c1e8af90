// Log verification and the operations the mock does not simulate.
#include "MockComManagerFixture.h"

#include "CapabilityFlags.h"
#include "CipFieldbusRecord.h"
#include "ComSessionState.h"
#include "ControllerStatus.h"
#include "DiscoveredSensorParam.h"
#include "ParserAndFormatters.h"
#include "SensorInfo.h"
#include "SensorStatus.h"
#include "SensorValidation.h"
#include "ZANPayload.h"
#include "ZanLog.h"

#include <Poco/Path.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

using namespace Corvane::Testing::MockTest;

TEST_F(MockComManagerTest, VerifyLogChecksTheReportSignature)
{
    auto mock = connected();
    const std::string body = "Event log\nline 1\n";
    const std::string report = folder + "/eventLog.txt";
    writeFile(report, "Auth Code: " + Corvane::ZanLog::computeAuthCode(body) + "\n" + body);
    EXPECT_TRUE(mock->verifyLog(report.c_str()));
    writeFile(report, "Auth Code: " + Corvane::ZanLog::computeAuthCode(body) + "\n" + body + "x");
    EXPECT_FALSE(mock->verifyLog(report.c_str()));
    EXPECT_FALSE(mock->verifyLog((folder + "/missing.txt").c_str()));
    EXPECT_FALSE(mock->verifyLog(nullptr));
}

// Validation, the event-log report and the configuration history are not simulated: each fails without
// output, and no report file is left behind.
TEST_F(MockComManagerTest, UnsimulatedOperationsFailCleanly)
{
    auto mock = connected();
    Corvane::Testing::LogCapture log;

    const std::string report = folder + "/eventLog.txt";
    EXPECT_EQ(mock->askEventLog(report.c_str()), -1);
    EXPECT_FALSE(exists(report));

    EXPECT_FALSE(mock->askConfigurationLog(nullptr));

    // Each failure says why, once.
    const auto entries = log.entries();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const auto &entry) { return entry.first == 3; }), 2);
}

} // namespace
