/*
 * Carries log requests from intake to result. The fill functions check the file text of a request
 * and copy it into the arguments; the operations then run on those arguments and leave their
 * outcome in the context as ok, an error word or a reply. Except for verifyLog, which makes a
 * manager of its own, the operations work through the context's manager.
 */
#include "LogOperations.h"

#include "ConfigurationLogEntry.h"
#include "DeviceString.h"
#include "ErrorWords.h"
#include "GetConfigurationsLogReplyMessage.h"
#include "Log.h"
#include "MaintenanceManager.h"
#include "RequestMapping.h"
#include "SensorCount.h"
#include "ZANControllerVariables.h"

#include <algorithm>
#include <exception>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace Corvane {

namespace {

constexpr std::uint8_t kEventLog = 0;
constexpr std::uint32_t kFirstSensor = 1;

} // namespace

int fillLogDownload(DownloadLogMessage &message, CommandLineArgs &args)
{
    if (!copyRequestText(args.text1, message.getFile(), "file")) {
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("Downloading log at %s", std::string(args.text1));
    return kIntakeReady;
}

int fillLogVerify(VerifyLogMessage &message, CommandLineArgs &args)
{
    if (!copyRequestText(args.text1, message.getFile(), "file")) {
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("Verifying log at %s", std::string(args.text1));
    return kIntakeReady;
}

int fillSensorsDebugInfoDownload(DownloadSensorsDebugInfoMessage &message, CommandLineArgs &args)
{
    // The request names no sensors; downloadSensorsDebugInfo sets the range itself once it has
    // asked for the count.
    args.number1 = 0;
    if (!copyRequestText(args.text1, message.getFile(), "file")) {
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("Downloading log at %s", std::string(args.text1));
    return kIntakeReady;
}

void downloadLog(OperationContext &c)
{
    const int result = c.manager().askEventLog(c.args.text1);
    c.ok = result == 0;
    // Only -3 and -2 have a word of their own here; any other non-zero result fails with the error
    // word left as it was.
    if (result == -3) {
        c.errorWord = ErrorWord::FileSaveError;
    } else if (result == -2) {
        c.errorWord = ErrorWord::FilePathError;
    }
}

// The report named in text1 is checked by a manager of its own, which needs no connection. Making it binds the
// maintenance service to it; the service goes back to the manager it served before, so it never keeps the
// verifier once that is gone.
void verifyLog(OperationContext &c)
{
    IComManager *const maintained = MaintenanceManager::manager();
    std::unique_ptr<IComManager> verifier;
    bool verified = false;
    try {
        // Without a factory the verifier stays empty and the verification counts as failed.
        if (c.makeManager != nullptr) {
            verifier = (*c.makeManager)(TransportUsb);
        }
        verified = verifier && verifier->verifyLog(c.args.text1);
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Log verification failed: %s", std::string(e.what()));
    }
    // Reached after a caught exception too, so the earlier binding is restored either way. The
    // verifier still exists at this point and is destroyed only on return.
    MaintenanceManager::Initialize(maintained);
    c.ok = verified;
    ZAN_LOG_INFO("Log verification: %d", verified ? 0 : -1);
}

void readConfigurationsLog(OperationContext &c)
{
    std::list<ConfigurationLogEntry> entries;
    c.ok = c.manager().askConfigurationLog(&entries);
    // A failed read leaves no reply object, so a partly filled list is never sent on.
    if (!c.ok) {
        return;
    }
    auto reply = std::make_unique<GetConfigurationsLogReplyMessage>();
    reply->setConfigurations(entries);
    c.reply = std::move(reply);
}

void formatLog(OperationContext &c)
{
    c.ok = c.manager().formatLog(kEventLog);
}

void downloadSensorsDebugInfo(OperationContext &c)
{
    c.args.number1 = kFirstSensor;
    const std::optional<u32> reported = readReportedSensorCount(c.manager());
    c.ok = reported.has_value();
    if (!c.ok) {
        c.errorWord = ErrorWord::GetSensorNumError;
        return;
    }
    const std::uint32_t sensors = *reported;
    // The arguments keep the count as reported, while the call below gets a capped one. With 300
    // reported, number2 is 300 and last is 255; a bare cast to 8 bits would have given 44.
    c.args.number2 = sensors;
    // Sensor node ids end at 255; the manager archives those that answer.
    const std::uint8_t last = static_cast<std::uint8_t>(std::min<std::uint32_t>(sensors, 255));
    c.ok = c.manager().getSensorDebugInfo(static_cast<std::uint8_t>(kFirstSensor), last, c.args.text1);
    if (!c.ok) {
        c.errorWord = ErrorWord::GetJupInternalInfoError;
    }
}

} // namespace Corvane
