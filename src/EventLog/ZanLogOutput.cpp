// The report as a file: its body section by section, signed, and written in place of the old file (or, for the
// default name, in the home folder when the working folder takes no file).
#include "ZanLog.h"

#include "ZanLogInternal.h"
#include "AtomicFileWriter.h"
#include "Log.h"
#include "ModelDisplayNames.h"
#include "ParserAndFormatters.h"

#include <Poco/Path.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Corvane {

using namespace ZanLogDetail;

namespace {

// Builds the signed text report from the parsed records and the caller's system, sensor and
// statistics data, and puts it on disk. writeReport drives the steps: buildBody assembles the
// sections in the shared report text and hands the string out, computeAuthCode signs exactly those
// bytes, and writeFile stores the code line followed by the body. Failures travel as exceptions up
// to writeReport, which logs them and returns -1. Building the body empties both record lists, so
// another report needs its records parsed or added again.
constexpr std::size_t kLabelWidth = 38;
constexpr std::size_t kMaxDynamicConfigurations = 32;
// What a report body takes beside its record lines (sections, statistics), and about what one line takes.
constexpr std::size_t kReportHeadroom = 16 * 1024;
// Used only to reserve room: 5000 records give 16384 + 560000 = 576384 bytes. A longer body still
// fits, at the price of a reallocation.
constexpr std::size_t kReportBytesPerRecord = 112;

// "Model:" has 6 characters and gets 32 blanks at width 38. A text as long as the width or longer
// comes back unchanged, with no blank after it.
std::string padRight(std::string text, std::size_t width)
{
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

// "~" as a shell expands it: the HOME variable first, then the account's home folder.
std::filesystem::path homeFolder()
{
    const char *home = std::getenv("HOME");
    // An empty HOME counts as unset; otherwise the fallback path would be a bare file name, which
    // points back into the working folder.
    if (home != nullptr && *home != '\0') {
        return home;
    }
    return Poco::Path::home();
}

// The failure texts of the report's steps, as the caller reports them.
const char *failureText(const AtomicWriteResult &result)
{
    switch (result.failed) {
    case AtomicWriteResult::Step::Open: return "Cannot open file for writing";
    case AtomicWriteResult::Step::Close: return "Cannot close file";
    default: return "Cannot write data to file";
    }
}

} // namespace

// Members whose text comes back empty are left out of section 0 by buildBody instead of being
// shown with a blank value.
ZanLog::SystemInfo ZanLog::systemInfoFrom(const std::function<std::string(const char *key)> &textOf)
{
    SystemInfo info;
    info.model = textOf("model");
    info.hardwareVers = textOf("hardware_vers");
    info.firmwareVers = textOf("firmware_vers");
    info.bootVers = textOf("boot_vers");
    info.secureEthVers = textOf("secure_eth_vers");
    info.fieldbusStackVariant = textOf("fieldbus_stack_variant");
    info.fieldbusStackVers = textOf("fieldbus_stack_vers");
    info.sensorsModel = textOf("sensors_model");
    return info;
}

std::string ZanLog::buildBody(std::int32_t sensorCount, std::span<const std::uint32_t> sensorWords,
                              std::span<const std::uint32_t> statistics, std::uint8_t statisticsPages,
                              const SystemInfo &system, const std::string &configurationHash,
                              std::uint32_t dynamicConfigurationCount,
                              std::span<const std::uint32_t> dynamicConfigurationChecksums,
                              const std::vector<SensorEntry> &sensors)
{
    // Must come first: it also resets the line state that an earlier report or a direct call of a
    // line writer left behind.
    clearReport();
    // Room for the whole body from the start: growing a string of some hundred kilobytes step by step copies
    // it again and again, each time into fresh pages.
    _report.text().reserve(kReportHeadroom + (_events.size() + _diagnostics.size()) * kReportBytesPerRecord);
    _report << "Event logs of NID " << _nidText << " updated "
            << formatLocalTime(static_cast<std::time_t>(systemSecondsNow())) << "\n";
    _report << "\n[Section 0 - System information]\n";
    if (!system.model.empty()) {
        _report << padRight("Model:", kLabelWidth) << getControllerDisplayName(_customerCode, system.model) << "\n";
    }
    const std::pair<const char *, const std::string *> versions[] = {
        {"HW Version:", &system.hardwareVers},
        {"FW Version:", &system.firmwareVers},
        {"Boot Version:", &system.bootVers},
        {"ETH Version:", &system.secureEthVers},
    };
    for (const auto &[label, value] : versions) {
        if (!value->empty()) {
            _report << padRight(label, kLabelWidth) << *value << "\n";
        }
    }
    // The line joins both values as variant@version, so it appears only when both are present.
    if (!system.fieldbusStackVariant.empty() && !system.fieldbusStackVers.empty()) {
        _report << padRight("Fieldbus stack:", kLabelWidth) << system.fieldbusStackVariant << "@"
                << system.fieldbusStackVers << "\n";
    }
    _report << "\n";

    // The sensors' model decides for the whole list whether a line ends with the hardware version
    // text or with the hardware id in hexadecimal.
    const bool ulvar = system.sensorsModel == "ULVAR(V1)" || system.sensorsModel == "ULVAR(V2)";
    for (const SensorEntry &sensor : sensors) {
        _report << padRight("Sensor #" + std::to_string(sensor.id) + ":", kLabelWidth)
                << getSensorDisplayName(_customerCode, system.sensorsModel, sensor.modelTypeText) << "; SID "
                << sensor.serialNumber << "; FW " << sensor.firmwareVersText;
        if (ulvar) {
            _report << "; HW V" << sensor.hardwareVersText;
        } else {
            _report << "; HW ID 0x" << toHexLower(sensor.hwid);
        }
        _report << "\n";
    }
    _report << "\n";

    if (!configurationHash.empty()) {
        _report << padRight("Configuration report hash:", kLabelWidth) << configurationHash << "\n";
        // The smallest of the three bounds wins: a count of 40 with 10 checksums prints 10 lines,
        // and a count of 40 with 40 checksums prints 32.
        const std::size_t count = std::min<std::size_t>(
            {dynamicConfigurationCount, dynamicConfigurationChecksums.size(), kMaxDynamicConfigurations});
        // This depends on the reported count, so the blank line appears even when no checksum was
        // read.
        if (dynamicConfigurationCount != 0) {
            _report << "\n";
        }
        for (std::size_t i = 0; i < count; ++i) {
            char buffer[64];
            // The literal text and the two-digit number fill 38 characters, the same as
            // kLabelWidth, so the checksum starts in the column of the other values. Change both
            // together.
            std::snprintf(buffer, sizeof(buffer), "Dynamic Configuration %02u checksum:    0x%08X\n",
                          static_cast<unsigned>(i + 1), dynamicConfigurationChecksums[i]);
            _report << buffer;
        }
    }

    _report << "\n[Section 1 - Events log]\n";
    writeRecords(_events);
    _report << "\n[Section 2 - Diagnostic events log]\n";
    writeRecords(_diagnostics);
    // The records are now in the text. They are gone even if signing or writing fails later, so a
    // repeated writeReport would have empty log sections.
    _events.clear();
    _diagnostics.clear();

    if (statisticsPages != 0 && !statistics.empty()) {
        _report << "\n[Section 3 - " << toLowerCase(getUnitKindName(_customerCode)) << " statistics]\n";
        writeStatistics(statistics, statisticsPages);
    }
    // A negative count is no sensor.
    if (sensorCount > 0 && !sensorWords.empty()) {
        _report << "\n[Section 4 - sensor statistics]\n\n";
        writeSensorStatistics(sensorCount, sensorWords);
    }
    // The body leaves without a copy; the report text is empty afterwards.
    std::string body = std::move(_report.text());
    // A moved-from string is valid but its content is unspecified; the clear makes it certainly
    // empty.
    _report.text().clear();
    return body;
}

void ZanLog::writeFile(const std::string &fileName, const std::string &path, const std::string &authCode,
                       const std::string &body)
{
    // The code covers only the body, not this line. verifyAuthCode reads up to the line break and
    // checks everything after it, so the break must stay the last character here.
    const std::string firstLine = std::string(kAuthPrefix) + authCode + "\n";
    std::filesystem::path target(path);
    AtomicWriteResult written = writeFileAtomically(target.string(), {firstLine, body});
    if (written) {
        return;
    }
    // A failure to open is logged here, before the fallback is decided; other failures are logged
    // further down, and only when the fallback is tried.
    if (written.failed == AtomicWriteResult::Step::Open) {
        ZAN_LOG_ERROR("Cannot open file for writing: %s", path);
    }
    // The default report name has a second place, the home folder, whatever kept it from the first.
    if (!target.has_filename() || fileName != "eventLog.txt") {
        throw std::runtime_error(failureText(written));
    }
    if (written.failed != AtomicWriteResult::Step::Open) {
        ZAN_LOG_ERROR("Cannot write data to file: %s", path);
    }
    // Only the file name is kept, so the report lands directly in the home folder.
    target = homeFolder() / target.filename();
    ZAN_LOG_INFO("Writing data to: %s", target.string());
    written = writeFileAtomically(target.string(), {firstLine, body});
    // There is no third place: this failure reaches the catch in writeReport and becomes -1.
    if (!written) {
        throw std::runtime_error(failureText(written));
    }
}

std::int32_t ZanLog::writeReport(const std::string &fileName, std::int32_t sensorCount,
                                 std::span<const std::uint32_t> sensorWords, std::span<const std::uint32_t> statistics,
                                 std::uint8_t statisticsPages, SystemInfo system, std::string configurationHash,
                                 std::uint32_t dynamicConfigurationCount,
                                 std::span<const std::uint32_t> dynamicConfigurationChecksums,
                                 std::vector<SensorEntry> sensors)
{
    try {
        std::string body = buildBody(sensorCount, sensorWords, statistics, statisticsPages, system, configurationHash,
                                     dynamicConfigurationCount, dynamicConfigurationChecksums, sensors);
        const std::string authCode = computeAuthCode(body);
        // A relative name is resolved against the current working folder, so the log shows the
        // full place of the file.
        const std::string path = Poco::Path(fileName).makeAbsolute().toString();
        ZAN_LOG_INFO("Writing data to: %s", path);
        writeFile(fileName, path, authCode, body);
        // Runs only after writeFile has returned normally, so a failed write is not remembered.
        // The body is moved because this is its last use; a later verifyAuthCode can then compare
        // bytes with it.
        rememberWrittenReport(authCode, std::move(body));
        return 0;
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Error during log file generation: %s", std::string(e.what()));
        return -1;
    } catch (...) {
        ZAN_LOG_ERROR("Error during log file generation: %s", std::string("unknown error"));
        return -1;
    }
}

} // namespace Corvane
