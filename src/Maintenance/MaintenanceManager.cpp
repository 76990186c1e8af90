/*
 * Runs two procedures on a sensor: one copies its live gains into the baseline variables, the
 * other scales that baseline into new live gains. Both take the bound manager once, read the
 * serial number and derive the log file's path from it. The file links them: saving the baseline
 * requires that it is absent and creates it last, while adjusting requires that it is present and
 * appends to it last. The helpers report failure as false after logging it, and each procedure
 * stops at the first failure, except for a refused restart, which is reported only at the end.
 */
#include "MaintenanceManager.h"

#include "AtomicFileWriter.h"
#include "BoundedRead.h"
#include "Clock.h"
#include "IComManager.h"
#include "Log.h"
#include "ZANSensorVariables.h"

#include <Poco/Logger.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>

namespace Corvane {

namespace {

// The pointer is not owned. Being atomic, it may be bound on one thread and read on another, but a
// procedure loads it once and keeps that value to its end, so unbinding does not stop a procedure
// already running.
std::atomic<IComManager *> g_manager{nullptr};

// Pause after each gain write; three writes therefore add at least 4.5 seconds to either
// procedure.
constexpr std::chrono::milliseconds kWriteWait{1500};
constexpr std::chrono::seconds kReconnectTimeout{20};
// Between reads of a sensor that is not back yet: a read answered at once would otherwise spin.
constexpr std::chrono::milliseconds kPollPause{100};
// A log file grows by one line per adjustment; anything far larger is not one of ours.
constexpr std::size_t kMaxLogFileSize = 16u * 1024u * 1024u;
constexpr const char *kLineBreak = "\n";

// The root logger's level, restored however the scope is left.
class SilentRootLogger {
public:
    // Level 0 lies below the most severe Poco priority, so the root logger passes nothing,
    // whichever thread logs through it. The member initializer reads the old level before the body
    // changes it.
    SilentRootLogger() : _level(Poco::Logger::root().getLevel()) { Poco::Logger::root().setLevel(0); }
    ~SilentRootLogger() { Poco::Logger::root().setLevel(_level); }
    SilentRootLogger(const SilentRootLogger &) = delete;
    SilentRootLogger &operator=(const SilentRootLogger &) = delete;

private:
    int _level;
};

// The serial number of `node` as a text that may name its log file; false (logged) also without a manager.
bool readSerial(IComManager *manager, u8 node, std::string &serial)
{
    // This is the null check for both procedures: once readSerial has returned true, they use the
    // manager without testing it again.
    if (manager == nullptr) {
        ZAN_LOG_ERROR("Failed to fetch serial number for node ID %?u", static_cast<unsigned>(node));
        return false;
    }
    ZAN_LOG_INFO("Fetching serial number for node ID %?u", static_cast<unsigned>(node));
    // Only the text form of the serial number is used; the numeric word is read because the call
    // delivers both.
    u32 word = 0;
    if (!manager->getSerialNumber(node, &word, &serial, true)) {
        ZAN_LOG_ERROR("Failed to fetch serial number for node ID %?u", static_cast<unsigned>(node));
        return false;
    }
    ZAN_LOG_INFO("Serial number obtained: %s", serial);
    // A text that was read may still be refused here, so `serial` can be filled although the
    // result is false. Callers build a path from it only after true.
    if (!MaintenanceManager::IsFileNameSerial(serial)) {
        ZAN_LOG_ERROR("Serial number of node ID %?u cannot name a log file", static_cast<unsigned>(node));
        return false;
    }
    return true;
}

// The stored baseline gains F, W, R of `node`; false (logged) when none was stored or a read failed.
bool readBaselineGains(IComManager *device, u8 node, u32 (&gains)[3])
{
    ZAN_LOG_INFO("Get baseline gains...");
    // The && chain skips the remaining reads after a failure, and the skipped gains keep the zeros
    // the caller put in.
    bool ok = device->getVariableSensor(node, CORVANE_IDX_SENSOR_VAR_BASELINE_GAIN_F, &gains[0]);
    ok = ok && device->getVariableSensor(node, CORVANE_IDX_SENSOR_VAR_BASELINE_GAIN_W, &gains[1]);
    ok = ok && device->getVariableSensor(node, CORVANE_IDX_SENSOR_VAR_BASELINE_GAIN_R, &gains[2]);
    ZAN_LOG_INFO("Baseline gains - F: %?u, W: %?u, R: %?u", gains[0], gains[1], gains[2]);
    // Only three zeros together count as no stored baseline; a single zero gain is accepted. The
    // test comes before the one for failed reads, so three zeros are reported as a missing
    // baseline even when a read failed.
    if (gains[0] == 0 && gains[1] == 0 && gains[2] == 0) {
        ZAN_LOG_ERROR("Baseline was not previously stored");
        return false;
    }
    if (!ok) {
        ZAN_LOG_ERROR("Failed to set gain parameters");
        return false;
    }
    return true;
}

// Scales each gain by `db` decibels; false (logged) when a result would not fit a sensor variable.
bool scaleGains(u32 (&gains)[3], float db)
{
    if (!std::isfinite(db)) {
        ZAN_LOG_ERROR("Adjusted gains out of range for %s dB", std::to_string(db));
        return false;
    }
    // Decibels of an amplitude, hence the divisor 20. For 6 dB the factor is 10^0.3, about 1.9953,
    // so a gain of 1000 becomes 1995 after truncation; 0 dB gives factor 1 and leaves the gains as
    // they are.
    const double factor = std::pow(10.0, static_cast<double>(db) / 20.0);
    // The gains are replaced one by one, so after false the array may hold scaled and unscaled
    // values side by side and must not be written to the sensor. The finite test also covers a
    // very large `db`: the factor becomes infinite, and infinity times a zero gain is NaN. The
    // limit 4294967296 is 2^32, the first value that does not fit in a u32.
    for (u32 &gain : gains) {
        const double scaled = std::trunc(factor * static_cast<double>(gain));
        // A gain that a sensor variable cannot hold would be written wrapped: nothing is written then.
        if (!std::isfinite(scaled) || scaled >= 4294967296.0) {
            ZAN_LOG_ERROR("Adjusted gains out of range for %s dB", std::to_string(db));
            return false;
        }
        gain = static_cast<u32>(scaled);
    }
    return true;
}

// Writes the gains F, W, R, waiting after each write even when one was refused; false (logged) on any refusal.
bool writeGains(IComManager *device, u8 node, const u32 (&gains)[3])
{
    // Each result has its own variable, so a refused write does not keep the later ones from being
    // tried. Gains that were accepted stay written when another is refused.
    const bool wroteF = device->setVariableSensor(node, CORVANE_IDX_SENSOR_VAR_GAIN_F, gains[0]);
    processClock().sleepFor(kWriteWait);
    const bool wroteW = device->setVariableSensor(node, CORVANE_IDX_SENSOR_VAR_GAIN_W, gains[1]);
    processClock().sleepFor(kWriteWait);
    const bool wroteR = device->setVariableSensor(node, CORVANE_IDX_SENSOR_VAR_GAIN_R, gains[2]);
    processClock().sleepFor(kWriteWait);
    ZAN_LOG_INFO("Op results - F: %?u, W: %?u, R: %?u", static_cast<unsigned>(wroteF), static_cast<unsigned>(wroteW),
                 static_cast<unsigned>(wroteR));
    if (!wroteF || !wroteW || !wroteR) {
        ZAN_LOG_ERROR("Failed to set gain parameters");
        return false;
    }
    return true;
}

// Polls the sensor's firmware word until it answers or the reconnect time-out passes, with logging silenced.
void waitForReconnect(IComManager *device, u8 node)
{
    // Restores the log level on return, before the caller logs its next line.
    const SilentRootLogger silent;
    const auto start = processClock().now();
    u32 firmware = 0;
    // The time-out is tested after a read, so the sensor is asked at least once and the last read
    // may end past the limit. With reads that fail at once, the 100 ms pauses allow about 200
    // attempts in the 20 seconds.
    while (firmware == 0) {
        if (!device->getVariableSensor(node, CORVANE_IDX_SENSOR_VAR_INTERNAL_FIRMWARE, &firmware)) {
            // A failed read counts as no answer, whatever it may have left in the variable.
            firmware = 0;
        }
        if (firmware != 0 || processClock().now() - start >= kReconnectTimeout) {
            break;
        }
        processClock().sleepFor(kPollPause);
    }
}

// Logs its text when the scope ends, so every return path of a procedure writes the closing line.
// Declared first in the procedure, it is destroyed after the other locals.
struct EndLine {
    const char *text;
    ~EndLine() { ZAN_LOG_INFO(text); }
};

} // namespace

void MaintenanceManager::Initialize(IComManager *manager)
{
    g_manager.store(manager);
}

IComManager *MaintenanceManager::manager()
{
    return g_manager.load();
}

MaintenanceManager &MaintenanceManager::instance()
{
    // Constructed on the first call, which C++ makes safe between threads. The object holds no
    // data; the bound manager lives in g_manager.
    static MaintenanceManager service;
    return service;
}

bool MaintenanceManager::IsFileNameSerial(const std::string &serial)
{
    if (serial.empty()) {
        return false;
    }
    for (const char c : serial) {
        // The ASCII ranges do not depend on the locale, and the bytes of a multi-byte UTF-8
        // character fall outside them. '/' and '.' are refused too, so the text cannot change the
        // directory part of the path.
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

// The order is serial number, absent file, live gains, baseline variables, log file. Nothing is
// written to the sensor until the file is known to be absent and all three gains have been read.
bool MaintenanceManager::SaveGainCompensationBaseline(u8 node)
{
    const EndLine end{"Ending SaveGainCompensationBaseline function"};
    ZAN_LOG_INFO("Starting SaveGainCompensationBaseline function");
    IComManager *const device = manager();
    std::string serial;
    if (!readSerial(device, node, serial)) {
        return false;
    }
    const std::string path = GetFilePath(serial);
    // The existing file protects the first baseline: a second save after an adjustment would
    // otherwise store the adjusted gains as the new baseline.
    if (FileExists(path)) {
        ZAN_LOG_ERROR("File already exists for serial number: %s", serial);
        return false;
    }

    ZAN_LOG_INFO("Fetching gain parameters for node ID %?u", static_cast<unsigned>(node));
    u32 f = 0;
    u32 w = 0;
    u32 r = 0;
    // After a failed read the later gains are not requested and are logged as 0.
    bool ok = device->getVariableSensor(node, CORVANE_IDX_SENSOR_VAR_GAIN_F, &f);
    ZAN_LOG_INFO("gainF: %?u", f);
    ok = ok && device->getVariableSensor(node, CORVANE_IDX_SENSOR_VAR_GAIN_W, &w);
    ZAN_LOG_INFO("gainW: %?u", w);
    ok = ok && device->getVariableSensor(node, CORVANE_IDX_SENSOR_VAR_GAIN_R, &r);
    ZAN_LOG_INFO("gainR: %?u", r);
    if (!ok) {
        ZAN_LOG_ERROR("Failed to fetch gain parameters for node ID %?u", static_cast<unsigned>(node));
        return false;
    }

    ZAN_LOG_INFO("Setting gain parameters for node ID %?u", static_cast<unsigned>(node));
    // The sensor takes its time to store each value: the waits stay even after a refused write.
    ok = device->setVariableSensor(node, CORVANE_IDX_SENSOR_VAR_BASELINE_GAIN_F, f);
    processClock().sleepFor(kWriteWait);
    // Here a refused write skips the ones after it, whereas writeGains tries all three.
    ok = ok && device->setVariableSensor(node, CORVANE_IDX_SENSOR_VAR_BASELINE_GAIN_W, w);
    processClock().sleepFor(kWriteWait);
    ok = ok && device->setVariableSensor(node, CORVANE_IDX_SENSOR_VAR_BASELINE_GAIN_R, r);
    processClock().sleepFor(kWriteWait);
    if (!ok) {
        ZAN_LOG_ERROR("Failed to set gain parameters for node ID %?u", static_cast<unsigned>(node));
        return false;
    }

    ZAN_LOG_INFO("Creating log file for serial number: %s", serial);
    // Created last, so any earlier failure leaves no file and the save can be repeated. If only
    // this step fails, the baseline variables are already set, but an adjustment is still refused
    // until a repeated save creates the file.
    if (!CreateLogFile(path, serial, f, w, r)) {
        return false;
    }
    ZAN_LOG_INFO("Log file created successfully");
    return true;
}

// Everything that can be checked is checked before the first write: serial number, log file,
// baseline and the range of the scaled gains. From writeGains on, false no longer means that the
// sensor is unchanged.
bool MaintenanceManager::AdjustGainCompensation(u8 node, float db)
{
    const EndLine end{"Ending AdjustGainCompensation function"};
    ZAN_LOG_INFO("Starting AdjustGainCompensation function");
    IComManager *const device = manager();
    std::string serial;
    if (!readSerial(device, node, serial)) {
        return false;
    }
    const std::string path = GetFilePath(serial);
    if (!FileExists(path)) {
        ZAN_LOG_ERROR("File does not exist for serial number: %s", serial);
        return false;
    }

    u32 gains[3] = {0, 0, 0};
    if (!readBaselineGains(device, node, gains)) {
        return false;
    }
    ZAN_LOG_INFO("Adjusting gain compensation...");
    // Repeated adjustments always start from the baseline, never from the gains of the last one.
    if (!scaleGains(gains, db)) {
        return false;
    }
    ZAN_LOG_INFO("Adjusted gains - F: %?u, W: %?u, R: %?u", gains[0], gains[1], gains[2]);
    if (!writeGains(device, node, gains)) {
        return false;
    }

    ZAN_LOG_INFO("Adjustment successful. New gains - F: %?u, W: %?u, R: %?u", gains[0], gains[1], gains[2]);
    ZAN_LOG_INFO("Reboot sensor");
    // The result is kept for the return value instead of being tested here: after a refused
    // restart the new gains are already written, so the wait and the log line still follow.
    const bool restarted = device->rebootSensor(0, true);
    ZAN_LOG_INFO("Wait for sensor connection");
    waitForReconnect(device, node);
    ZAN_LOG_INFO("The sensors is reconnected");

    if (!AppendToLogFile(path, gains[0], gains[1], gains[2], db)) {
        ZAN_LOG_ERROR("Failed to append new parameters to log file");
        return false;
    }
    ZAN_LOG_INFO("Appended new parameters to log file");
    return restarted;
}

std::string MaintenanceManager::GetFilePath(const std::string &serial)
{
    ZAN_LOG_INFO("Getting file path for sensor serial number...");
    // The path is relative to the working directory, so both procedures must run from the same one
    // to find the same file. The serial must have passed IsFileNameSerial; "A12-7" gives
    // "./Sensor_A12-7.zsl".
    return "./Sensor_" + serial + ".zsl";
}

bool MaintenanceManager::FileExists(const std::string &path)
{
    ZAN_LOG_INFO("Checking if file exists...");
    std::ifstream file(path);
    return file.is_open();
}

std::string MaintenanceManager::GetCurrentTimestamp()
{
    ZAN_LOG_INFO("Getting current timestamp...");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own structure, so concurrent calls do not share the static
    // buffer of localtime.
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

bool MaintenanceManager::CreateLogFile(const std::string &path, const std::string &serial, u32 f, u32 w, u32 r)
{
    ZAN_LOG_INFO("Creating log file...");
    const std::string stamp = GetCurrentTimestamp();
    std::ostringstream lines;
    // A new stream takes the global locale, which may group digits; the classic one writes 12345
    // without a separator.
    lines.imbue(std::locale::classic());
    lines << stamp << " Log file for sensor S/N: " << serial << kLineBreak;
    lines << stamp << " Baseline gains - F: " << f << ", W: " << w << ", R: " << r << kLineBreak;
    // Both lines share one time stamp and are written in one operation, so the file does not
    // appear with only its heading.
    const AtomicWriteResult written = writeFileAtomically(path, {lines.str()});
    if (!written) {
        ZAN_LOG_ERROR("Failed to create log file");
        ZAN_LOG_ERROR("%s: %s", path, written.reason());
        return false;
    }
    ZAN_LOG_INFO("Log file created successfully");
    return true;
}

bool MaintenanceManager::AppendToLogFile(const std::string &path, u32 f, u32 w, u32 r, float db)
{
    ZAN_LOG_INFO("Appending to log file...");
    // The file is rewritten whole with the new line, so an interrupted append never leaves a torn file.
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        ZAN_LOG_ERROR("Failed to open log file for appending");
        ZAN_LOG_ERROR("%s: %s", path, std::string(std::strerror(errno)));
        return false;
    }
    bool tooLarge = false;
    std::string contents = readBounded(in, kMaxLogFileSize, tooLarge);
    if (tooLarge) {
        ZAN_LOG_ERROR("Failed to open log file for appending");
        ZAN_LOG_ERROR("%s: the file is too large for a sensor log", path);
        return false;
    }
    if (in.bad()) {
        ZAN_LOG_ERROR("Failed to open log file for appending");
        ZAN_LOG_ERROR("%s: the file cannot be read", path);
        return false;
    }
    // Closed before the file at the same path is replaced; by now its contents are all in memory.
    in.close();
    if (!contents.empty() && contents.back() != '\n') {
        contents += kLineBreak; // a line cut short before keeps the new one on a line of its own
    }
    std::ostringstream line;
    // The classic locale also fixes the decimal point of `db`: 2.5 is written as "2.5", not "2,5".
    line.imbue(std::locale::classic());
    line << GetCurrentTimestamp() << " New parameters - F: " << f << ", W: " << w << ", R: " << r << ", dB: " << db
         << kLineBreak;
    const AtomicWriteResult written = writeFileAtomically(path, {contents, line.str()});
    if (!written) {
        ZAN_LOG_ERROR("Failed to open log file for appending");
        ZAN_LOG_ERROR("%s: %s", path, written.reason());
        return false;
    }
    ZAN_LOG_INFO("Appended new parameters to log file");
    return true;
}

} // namespace Corvane
