/*
 * Runs zan-cmd-line for a test on top of ChildProcess, which does the pipe work. readReply() and
 * remainingOutput() consume the same stream through readLine(), so a progress line skipped by one
 * is gone for the other. waitUntilReading() and cpuTicks() leave the pipes alone and read the
 * process's entries under /proc, so they need Linux.
 */
#include "CmdLineProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace Corvane::Testing {

namespace {

using Clock = std::chrono::steady_clock;

ChildSetup cmdLineSetup(const std::string &tempFolder,
                        const std::vector<std::pair<std::string, std::string>> &environment)
{
    // Files the program keeps in its working directory (sensor logs) land in the test's folder.
    ChildSetup setup{tempFolder, {{"TEMP", tempFolder}, {"ASAN_OPTIONS", "detect_leaks=1"}}};
    setup.environment.insert(setup.environment.end(), environment.begin(), environment.end());
    return setup;
}

} // namespace

CmdLineProcess::CmdLineProcess(const std::string &program, const std::vector<std::string> &arguments,
                               const std::string &tempFolder,
                               const std::vector<std::pair<std::string, std::string>> &environment)
    : _child(program, arguments, cmdLineSetup(tempFolder, environment))
{
}

nlohmann::json CmdLineProcess::readReply(std::chrono::milliseconds timeout)
{
    // The time-out starts anew for each line, so steady progress output can make the whole wait
    // longer than `timeout`. A line that is not JSON makes parse() throw.
    while (auto line = readLine(timeout)) {
        nlohmann::json value = nlohmann::json::parse(*line);
        if (!value.contains("cmd")) {
            return value; // progress and log lines name their kind in "cmd", replies do not
        }
    }
    // The failure does not end the test; the caller goes on with a null JSON value.
    ADD_FAILURE() << "no reply";
    return nlohmann::json();
}

std::string CmdLineProcess::remainingOutput()
{
    std::string all;
    // Five seconds without a line end the loop just as the end of the output does.
    while (auto line = readLine(std::chrono::seconds(5))) {
        all += *line + "\n";
    }
    return all + _child.pendingText();
}

bool CmdLineProcess::waitUntilReading(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        std::ifstream status("/proc/" + std::to_string(pid()) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            // For "Threads:\t2" the text after the eight characters is "\t2"; stoi skips the tab
            // and gives 2.
            if (line.rfind("Threads:", 0) == 0 && std::stoi(line.substr(8)) >= 2) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

long CmdLineProcess::cpuTicks() const
{
    std::ifstream stat("/proc/" + std::to_string(pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold blanks or ')', so fields are
    // counted from the last ')'. Two characters on begins field 3, hence the loop's start; utime
    // is field 14 and stime field 15.
    const std::size_t close = text.rfind(')');
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) {
            utime = std::stol(field);
        } else if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

} // namespace Corvane::Testing
