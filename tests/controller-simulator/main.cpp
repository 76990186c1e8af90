// controller-simulator: serves the simulated controller over HTTP (or HTTPS with a test certificate authority)
// on 127.0.0.1 and prints the port on its first output line. It runs until standard input ends or it is told
// to stop (SIGINT, SIGTERM), so that a test or script that started it with a pipe on its input stops it by
// closing the pipe, and a simulator whose starter died does not linger. Started from a terminal it serves until
// Ctrl+C or Ctrl+D; in the background of a script (whose input is /dev/null) it ends at once, so keep its input
// open there with a coproc or a FIFO held open. An option it does not take (--help too) prints the usage and ends
// with exit code 2.
//
//   controller-simulator [--port N] [--https] [--ca-file PATH] [--revision N] [--boot] [--boot-hold-ms N]
//                        [--sensors N] [--admin-password TEXT] [--user NAME:PASSWORD:ROLE]... [--session USER]
//                        [--no-login] [--silent] [--parameter N=VALUE]... [--revision-word N=VALUE]...
//                        [--sensor-variable S:N=VALUE]...
//                        [--alarm-status VALUE] [--event-records N] [--diagnostic-records N]
//                        [--history-records N] [--sensor-debug-info S=BYTES]...
//                        [--bus-sensor P=SERIAL]...
//                        [--input-script M,M,...]
//                        [--rcs-detection SEQUENCE:DISTANCE:AZIMUTH:RAW]...
//                        [--corrupt-reply CMD]... [--cut-reply CMD]... [--reply CMD=HEX]... [--nack
//                        CMD=DETAIL[:COUNT]]...
//                        [--no-answer CMD]... [--fee-bytes P:ADDRESS=HEX]... [--update-chunk-kib N]
//                        [--request-log PATH]
//
// --port serves on port N (0, the default: a free port). --https serves HTTPS with a certificate of a test
// authority made at start, which --ca-file writes to PATH. --revision sets the parameter revision (33 otherwise);
// --boot starts in the boot loader. --boot-hold-ms makes reboots and restarts take no time and an armed boot
// loader start the application after N ms (0-600000); otherwise a reboot is silent for 1.5 s, a restart for 4 s,
// and the boot loader waits 3 s. --sensors sets how many sensors are configured (0-6; 2 otherwise).
// --admin-password replaces the password "Admin-1234" of the user "admin"; --no-login serves requests without a
// login.
// --user adds a user in the active state; ROLE is a number: 0 observer, 1 expert, 2 engineer, 3 admin, 4 service.
// --session starts with a session of USER open, as another client's login leaves it: its token is none a client
// of this simulator was given.
// --silent answers every safety packet with an empty body: a controller that never answers.
// --input-script M,M,... gives the input channels 1 to 4 (bits 0 to 3 of M, 0-15) that successive status reads
// report, one mask per read; the last one stays.
// --parameter, --revision-word and --sensor-variable set one controller parameter (0-249), one revision word
// (0-15) or one variable of sensor S (1-6; variable 0-255); values are decimal or 0x-prefixed hexadecimal.
// --alarm-status is what every sensor's alarm status reads. --event-records and --diagnostic-records fill the
// logs with N varied records (at most 100000), --history-records the configuration history with N entries of
// the PC names "PC-1", "PC-2", ... (at most 512), and --sensor-debug-info gives sensor S (1-6) BYTES bytes of
// debug information (a multiple of 6, at most 600000).
// --bus-sensor puts a sensor with this serial number and no node id at place P (1-6) of the sensor bus
// (serial 0 empties the place); places 1 and 2 otherwise hold the two configured sensors at nodes 1 and 2.
// --fee-bytes puts the bytes HEX at ADDRESS (0-65535) of non-volatile page P (0-255), the page zero-filled up
// to them; the CIP settings are page 9.
// --update-chunk-kib sets the largest chunk (N KiB, 1-16384) that the firmware-update interface takes of a
// package's files; 1 KiB otherwise.
// --request-log writes, when the simulator ends, every request that came whole, one line each: the method, the path
// and the body's length; a run on a slow link counts its attempts there.
// --rcs-detection adds one detection that every RCS read answers (azimuth: the sensor's byte, 0-255).
// --corrupt-reply, --reply, --nack and --no-answer change the answer to the next request of command CMD (its name,
// such as GET_STATUS, or its number); given again, they change the request after it, in order.
// --corrupt-reply carries the command out and breaks its answer's CRC; --cut-reply carries it out and closes the
// connection before its answer leaves; --reply acknowledges it with the payload
// HEX (hexadecimal bytes, "-" for none) and does nothing else; --nack refuses it with DETAIL (COUNT requests in a
// row with ":COUNT", at most 100000); --no-answer leaves it unanswered.
#include "ControllerSimulator.h"
#include "EventLogBlocks.h"
#include "ZANCommandCodes.h"
#include "ZANControllerVariables.h"
#include "ZANUtils.h"
#include "LineWriter.h"
#include "SimulatedController.h"
#include "TestCertificates.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Corvane::Testing::ControllerSimulator;
using Corvane::Testing::SimDeviation;
using Corvane::Testing::SimRcsDetection;
using Corvane::Testing::SimulatedController;
using Corvane::Testing::SimUser;

std::atomic<bool> g_stop{false};

void onSignal(int)
{
    g_stop = true;
}

struct Options {
    unsigned port = 0;
    bool https = false;
    std::string caFile;
    unsigned revision = 33;
    bool boot = false;
    std::optional<unsigned> sensors;
    std::optional<std::string> adminPassword;
    std::vector<SimUser> users;
    std::optional<std::string> sessionUser;
    bool requireLogin = true;
    bool silent = false;
    std::optional<unsigned> bootHoldMs;
    std::vector<std::pair<unsigned, u32>> parameters;
    std::vector<std::pair<unsigned, u32>> revisionWords;
    struct SensorVariable {
        unsigned sensor;
        unsigned variable;
        u32 value;
    };
    std::vector<SensorVariable> sensorVariables;
    std::optional<u32> alarmStatus;
    unsigned eventRecords = 0;
    unsigned diagnosticRecords = 0;
    unsigned historyRecords = 0;
    std::vector<std::pair<unsigned, u32>> sensorDebugInfo;
    std::vector<std::pair<unsigned, u32>> busSensors;
    std::vector<u8> inputScript;
    std::vector<SimRcsDetection> rcsDetections;
    std::vector<std::pair<u8, SimDeviation>> deviations; // in the order given
    struct FeeBytes {
        unsigned page;
        unsigned address;
        std::vector<u8> bytes;
    };
    std::vector<FeeBytes> feeBytes;
    unsigned updateChunkKib = 0;
    std::string requestLog;
};

void usage()
{
    std::cerr
        << "usage: controller-simulator [--port N] [--https] [--ca-file PATH] [--revision N] [--boot]\n"
           "                            [--boot-hold-ms N] [--sensors N] [--admin-password TEXT]\n"
           "                            [--user NAME:PASSWORD:ROLE]... [--session USER]\n"
           "                            [--no-login] [--silent] [--parameter N=VALUE]...\n"
           "                            [--revision-word N=VALUE]... [--sensor-variable S:N=VALUE]...\n"
           "                            [--alarm-status VALUE] [--event-records N] [--diagnostic-records N]\n"
           "                            [--history-records N] [--sensor-debug-info S=BYTES]...\n"
           "                            [--bus-sensor P=SERIAL]...\n"
           "                            [--input-script M,M,...]\n"
           "                            [--rcs-detection SEQUENCE:DISTANCE:AZIMUTH:RAW]...\n"
           "                            [--corrupt-reply CMD]... [--cut-reply CMD]... [--reply CMD=HEX]... [--nack "
           "CMD=DETAIL[:COUNT]]...\n"
           "                            [--no-answer CMD]... [--fee-bytes P:ADDRESS=HEX]... [--update-chunk-kib N]\n"
           "                            [--request-log PATH]\n"
           "--user's ROLE is a number: 0 observer, 1 expert, 2 engineer, 3 admin, 4 service.\n"
           "It prints its port, then serves until standard input ends, SIGINT or SIGTERM.\n";
}

bool readNumber(const std::string &text, unsigned limit, unsigned &out)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const unsigned long value = std::stoul(text);
    if (value > limit) {
        return false;
    }
    out = static_cast<unsigned>(value);
    return true;
}

// A 32-bit value, decimal or with a 0x prefix hexadecimal.
bool readValue(const std::string &text, u32 &out)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    const char *allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.empty() || digits.size() > (hex ? 8u : 10u) || digits.find_first_not_of(allowed) != std::string::npos) {
        return false;
    }
    const unsigned long long value = std::stoull(digits, nullptr, hex ? 16 : 10);
    if (value > 0xFFFFFFFFull) {
        return false;
    }
    out = static_cast<u32>(value);
    return true;
}

// "N=VALUE" with N at most `limit`.
bool parseAssignment(const std::string &text, unsigned limit, std::pair<unsigned, u32> &out)
{
    const std::size_t equals = text.find('=');
    return equals != std::string::npos && readNumber(text.substr(0, equals), limit, out.first) &&
           readValue(text.substr(equals + 1), out.second);
}

bool parseUser(const std::string &text, SimUser &user)
{
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
    unsigned role = 0;
    if (second == std::string::npos || !readNumber(text.substr(second + 1), 4, role)) {
        return false;
    }
    user.name = text.substr(0, first);
    user.password = text.substr(first + 1, second - first - 1);
    user.role = static_cast<u8>(role);
    user.state = 3;
    return !user.name.empty() && user.name.size() <= 15;
}

bool parseSensorVariable(const std::string &text, Options &options)
{
    const std::size_t colon = text.find(':');
    unsigned sensor = 0;
    std::pair<unsigned, u32> assignment;
    if (colon == std::string::npos || !readNumber(text.substr(0, colon), 6, sensor) || sensor == 0 ||
        !parseAssignment(text.substr(colon + 1), 255, assignment)) {
        return false;
    }
    options.sensorVariables.push_back({sensor, assignment.first, assignment.second});
    return true;
}

bool parseInputScript(const std::string &text, Options &options)
{
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        unsigned mask = 0;
        if (!readNumber(text.substr(start, comma - start), 15, mask)) {
            return false;
        }
        options.inputScript.push_back(static_cast<u8>(mask));
        start = comma + 1;
    }
    return true;
}

bool parseRcsDetection(const std::string &text, Options &options)
{
    std::size_t start = 0;
    u32 values[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const std::size_t colon = k < 3 ? text.find(':', start) : text.size();
        if (colon == std::string::npos || !readValue(text.substr(start, colon - start), values[k])) {
            return false;
        }
        start = colon + 1;
    }
    if (values[1] > 0xFFFF || values[2] > 0xFF) {
        return false;
    }
    SimRcsDetection detection;
    detection.sequence = values[0];
    detection.distance = static_cast<u16>(values[1]);
    detection.azimuth = static_cast<u8>(values[2]);
    detection.rawRcs = values[3];
    options.rcsDetections.push_back(detection);
    return true;
}

// A command by its name or its number.
bool readCommand(const std::string &text, u8 &out)
{
    for (unsigned id = 0; id <= 0xFF; ++id) {
        if (text == ZANCommand_name(static_cast<u8>(id))) {
            out = static_cast<u8>(id);
            return true;
        }
    }
    unsigned number = 0;
    if (!readNumber(text, 255, number)) {
        return false;
    }
    out = static_cast<u8>(number);
    return true;
}

// Hexadecimal bytes, "-" for none.
bool readHexBytes(const std::string &text, std::vector<u8> &out)
{
    out.clear();
    if (text == "-") {
        return true;
    }
    if (text.empty() || text.size() % 2 != 0 || text.size() > 2 * 1024 ||
        text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); i += 2) {
        out.push_back(static_cast<u8>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return true;
}

// "CMD" or "CMD=ARGUMENT" of the deviation options.
bool splitCommand(const std::string &text, bool withArgument, u8 &command, std::string &argument)
{
    const std::size_t equals = text.find('=');
    if (withArgument != (equals != std::string::npos)) {
        return false;
    }
    argument = withArgument ? text.substr(equals + 1) : std::string();
    return readCommand(text.substr(0, equals), command);
}

bool parseDeviation(const std::string &text, Options &options, SimDeviation::Kind kind)
{
    const bool withArgument = kind == SimDeviation::Kind::Ack || kind == SimDeviation::Kind::Nack;
    u8 command = 0;
    std::string argument;
    if (!splitCommand(text, withArgument, command, argument)) {
        return false;
    }
    SimDeviation deviation;
    switch (kind) {
    case SimDeviation::Kind::Ack: {
        std::vector<u8> payload;
        if (!readHexBytes(argument, payload)) {
            return false;
        }
        deviation = SimDeviation::ack(std::move(payload));
        break;
    }
    case SimDeviation::Kind::Nack: {
        // DETAIL, or DETAIL:COUNT for that many requests in a row.
        const std::size_t colon = argument.find(':');
        unsigned detail = 0;
        unsigned count = 1;
        if (!readNumber(argument.substr(0, colon), 255, detail) ||
            (colon != std::string::npos && (!readNumber(argument.substr(colon + 1), 100000, count) || count == 0))) {
            return false;
        }
        for (unsigned i = 1; i < count; ++i) {
            options.deviations.emplace_back(command, SimDeviation::nack(static_cast<u8>(detail)));
        }
        deviation = SimDeviation::nack(static_cast<u8>(detail));
        break;
    }
    case SimDeviation::Kind::Silence: deviation = SimDeviation::silence(); break;
    case SimDeviation::Kind::CutReply: deviation = SimDeviation::cutReply(); break;
    default: deviation = SimDeviation::corruptedReply(); break;
    }
    options.deviations.emplace_back(command, std::move(deviation));
    return true;
}

// "P:ADDRESS=HEX": bytes of a non-volatile page, within its 16-bit addresses.
bool parseFeeBytes(const std::string &text, Options &options)
{
    const std::size_t colon = text.find(':');
    const std::size_t equals = text.find('=');
    Options::FeeBytes entry;
    if (colon == std::string::npos || equals == std::string::npos || equals < colon ||
        !readNumber(text.substr(0, colon), 255, entry.page) ||
        !readNumber(text.substr(colon + 1, equals - colon - 1), 65535, entry.address) ||
        !readHexBytes(text.substr(equals + 1), entry.bytes) || entry.address + entry.bytes.size() > 0x10000) {
        return false;
    }
    options.feeBytes.push_back(std::move(entry));
    return true;
}

// "N=VALUE" options that collect their assignments, N at most `limit`.
bool appendAssignment(const std::string &text, unsigned limit, std::vector<std::pair<unsigned, u32>> &list)
{
    std::pair<unsigned, u32> assignment;
    if (!parseAssignment(text, limit, assignment)) {
        return false;
    }
    list.push_back(assignment);
    return true;
}

// One row an option: a flag (no value) or an option with the value that follows it.
struct OptionRow {
    const char *name;
    void (*flag)(Options &);
    bool (*withValue)(const std::string &, Options &);
};

const OptionRow kOptionRows[] = {
    {"--https", [](Options &o) { o.https = true; }, nullptr},
    {"--boot", [](Options &o) { o.boot = true; }, nullptr},
    {"--no-login", [](Options &o) { o.requireLogin = false; }, nullptr},
    {"--silent", [](Options &o) { o.silent = true; }, nullptr},
    // Reboots and restarts take no time; an armed boot loader starts the application after this long.
    {"--boot-hold-ms", nullptr,
     [](const std::string &v, Options &o) {
         unsigned ms = 0;
         if (!readNumber(v, 600000, ms)) {
             return false;
         }
         o.bootHoldMs = ms;
         return true;
     }},
    {"--port", nullptr, [](const std::string &v, Options &o) { return readNumber(v, 65535, o.port); }},
    {"--revision", nullptr, [](const std::string &v, Options &o) { return readNumber(v, 255, o.revision); }},
    {"--sensors", nullptr,
     [](const std::string &v, Options &o) {
         unsigned sensors = 0;
         if (!readNumber(v, 6, sensors)) {
             return false;
         }
         o.sensors = sensors;
         return true;
     }},
    {"--ca-file", nullptr,
     [](const std::string &v, Options &o) {
         o.caFile = v;
         return true;
     }},
    {"--request-log", nullptr,
     [](const std::string &v, Options &o) {
         o.requestLog = v;
         return true;
     }},
    {"--admin-password", nullptr,
     [](const std::string &v, Options &o) {
         o.adminPassword = v;
         return true;
     }},
    {"--session", nullptr,
     [](const std::string &v, Options &o) {
         o.sessionUser = v;
         return !v.empty();
     }},
    {"--parameter", nullptr,
     [](const std::string &v, Options &o) { return appendAssignment(v, CORVANE_IDX_PARAM_HIGHEST, o.parameters); }},
    {"--revision-word", nullptr,
     [](const std::string &v, Options &o) { return appendAssignment(v, 15, o.revisionWords); }},
    {"--sensor-variable", nullptr, parseSensorVariable},
    {"--alarm-status", nullptr,
     [](const std::string &v, Options &o) {
         u32 value = 0;
         if (!readValue(v, value)) {
             return false;
         }
         o.alarmStatus = value;
         return true;
     }},
    {"--update-chunk-kib", nullptr,
     [](const std::string &v, Options &o) { return readNumber(v, 16384, o.updateChunkKib) && o.updateChunkKib > 0; }},
    {"--event-records", nullptr,
     [](const std::string &v, Options &o) { return readNumber(v, 100000, o.eventRecords); }},
    {"--diagnostic-records", nullptr,
     [](const std::string &v, Options &o) { return readNumber(v, 100000, o.diagnosticRecords); }},
    {"--history-records", nullptr,
     [](const std::string &v, Options &o) { return readNumber(v, 512, o.historyRecords); }},
    {"--sensor-debug-info", nullptr,
     [](const std::string &v, Options &o) {
         std::pair<unsigned, u32> a;
         if (!parseAssignment(v, 6, a) || a.first == 0 || a.second % 6 != 0 || a.second > 600000) {
             return false;
         }
         o.sensorDebugInfo.push_back(a);
         return true;
     }},
    {"--bus-sensor", nullptr,
     [](const std::string &v, Options &o) {
         std::pair<unsigned, u32> a;
         if (!parseAssignment(v, 6, a) || a.first == 0) {
             return false;
         }
         o.busSensors.push_back(a);
         return true;
     }},
    {"--input-script", nullptr, parseInputScript},
    {"--fee-bytes", nullptr, parseFeeBytes},
    {"--rcs-detection", nullptr, parseRcsDetection},
    {"--corrupt-reply", nullptr,
     [](const std::string &v, Options &o) { return parseDeviation(v, o, SimDeviation::Kind::CorruptedReply); }},
    {"--cut-reply", nullptr,
     [](const std::string &v, Options &o) { return parseDeviation(v, o, SimDeviation::Kind::CutReply); }},
    {"--reply", nullptr,
     [](const std::string &v, Options &o) { return parseDeviation(v, o, SimDeviation::Kind::Ack); }},
    {"--nack", nullptr,
     [](const std::string &v, Options &o) { return parseDeviation(v, o, SimDeviation::Kind::Nack); }},
    {"--no-answer", nullptr,
     [](const std::string &v, Options &o) { return parseDeviation(v, o, SimDeviation::Kind::Silence); }},
    {"--user", nullptr,
     [](const std::string &v, Options &o) {
         SimUser user;
         if (!parseUser(v, user)) {
             return false;
         }
         o.users.push_back(user);
         return true;
     }},
};

bool parse(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto row = std::find_if(std::begin(kOptionRows), std::end(kOptionRows),
                                      [&arg](const OptionRow &r) { return arg == r.name; });
        if (row == std::end(kOptionRows)) {
            return false;
        }
        if (row->flag != nullptr) {
            row->flag(options);
        } else if (i + 1 >= argc || !row->withValue(argv[++i], options)) {
            return false;
        }
    }
    return true;
}

// Records as the controller keeps them: relative time, source, code and parameter, big-endian.
std::vector<std::array<u8, 8>> rawRecords(const std::vector<Corvane::EventLogRecord> &records)
{
    std::vector<std::array<u8, 8>> out;
    out.reserve(records.size());
    for (const Corvane::EventLogRecord &r : records) {
        std::array<u8, 8> raw{};
        ZANUtils_writeU32BE(r.relTime, raw.data());
        raw[4] = r.source;
        raw[5] = r.code;
        ZANUtils_writeU16BE(r.param, raw.data() + 6);
        out.push_back(raw);
    }
    return out;
}

// History entries a day apart from 2023-11-14, each with its own hash and PC name, in read order.
std::vector<std::array<u8, 64>> historyRecords(unsigned count)
{
    std::vector<std::array<u8, 64>> out;
    for (unsigned i = 1; i <= count; ++i) {
        std::array<u8, 64> r{};
        ZANUtils_writeU64BE(1700000000ull + 86400ull * i, r.data());
        std::fill_n(r.begin() + 8, 16, static_cast<u8>(i));
        const std::string name = "PC-" + std::to_string(i);
        std::copy(name.begin(), name.end(), r.begin() + 24);
        out.push_back(r);
    }
    return out;
}

// Debug bytes of a sensor: a fixed pattern that tells the sensors apart.
std::vector<u8> debugInfo(unsigned sensor, u32 size)
{
    std::vector<u8> bytes(size);
    for (u32 i = 0; i < size; ++i) {
        bytes[i] = static_cast<u8>(sensor * 31 + i * 7);
    }
    return bytes;
}

void configure(SimulatedController &controller, const Options &options)
{
    controller.configure([&options](SimulatedController::State &s) {
        s.bootMode = options.boot;
        s.requireLogin = options.requireLogin;
        s.silent = options.silent;
        if (options.adminPassword) {
            s.users[0].password = *options.adminPassword;
        }
        for (const SimUser &user : options.users) {
            s.users.push_back(user);
        }
        if (options.sessionUser) {
            s.sessionActive = true;
            s.sessionUser = *options.sessionUser;
            if (s.revision >= 30) {
                s.sessionToken = s.nextToken++;
            }
        }
        if (options.sensors) {
            for (unsigned i = 0; i < s.sensors.size(); ++i) {
                if (i >= *options.sensors) {
                    s.sensors[i].present = false;
                } else if (!s.sensors[i].present) {
                    s.sensors[i] = s.sensors[1];
                    s.sensors[i].serialNumber += i;
                }
            }
            s.parameters[CORVANE_IDX_PARAM_NUM_SENSORS] = *options.sensors;
        }
        for (const auto &[index, value] : options.parameters) {
            s.parameters[index] = value;
        }
        for (const auto &[index, value] : options.revisionWords) {
            s.revisionWords[index] = value;
        }
        for (const Options::FeeBytes &entry : options.feeBytes) {
            std::vector<u8> &page = s.config.feePages[static_cast<u8>(entry.page)];
            page.resize(std::max<std::size_t>(page.size(), entry.address + entry.bytes.size()), 0);
            std::copy(entry.bytes.begin(), entry.bytes.end(), page.begin() + entry.address);
        }
        s.inputScript.assign(options.inputScript.begin(), options.inputScript.end());
        if (options.bootHoldMs) {
            s.firmware.rebootMs = 0;
            s.firmware.restartMs = 0;
            s.firmware.bootHoldMs = *options.bootHoldMs;
        }
        for (const Options::SensorVariable &variable : options.sensorVariables) {
            s.sensors[variable.sensor - 1].variables[static_cast<u8>(variable.variable)] = variable.value;
        }
        if (options.alarmStatus) {
            s.alarmBits = *options.alarmStatus;
        }
        if (options.eventRecords > 0 || options.diagnosticRecords > 0) {
            s.eventRecords = rawRecords(Corvane::Testing::makeEventRecords(options.eventRecords, 900000, 1));
            s.diagnosticRecords = rawRecords(Corvane::Testing::makeEventRecords(options.diagnosticRecords, 900000, 2));
            s.eventLogTime = 900100;
        }
        s.historyRecords = historyRecords(options.historyRecords);
        if (options.updateChunkKib > 0) {
            s.secureUpdate.fileChunkSize = options.updateChunkKib * 1024u;
        }
        for (const auto &[sensor, size] : options.sensorDebugInfo) {
            s.sensorDebugInfo[static_cast<u8>(sensor)] = debugInfo(sensor, size);
        }
        for (const auto &[place, serial] : options.busSensors) {
            s.bus[place - 1] = {serial, 0, false};
        }
        if (!options.rcsDetections.empty()) {
            s.rcsDetections = options.rcsDetections;
        }
    });
}

bool writeRequestLog(const std::string &path, const ControllerSimulator &server)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const Corvane::Testing::ReceivedRequest &request : server.requests()) {
        out << request.method << ' ' << request.path << ' ' << request.body.size() << '\n';
    }
    return out.good();
}

// Waits until standard input ends or a stop signal arrives.
void waitForEnd()
{
    char buffer[256];
    while (!g_stop) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, 200);
        if (ready > 0) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                return;
            }
        } else if (ready < 0 && errno != EINTR) {
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        usage();
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    SimulatedController controller(options.revision);
    configure(controller, options);
    for (const auto &[command, deviation] : options.deviations) {
        controller.deviate(command, deviation);
    }

    std::unique_ptr<ControllerSimulator> server;
    try {
        if (options.https) {
            const Corvane::Testing::PemIdentity authority =
                Corvane::Testing::makeCertificateAuthority("Controller Simulator Test CA");
            const Corvane::Testing::PemIdentity identity =
                Corvane::Testing::makeServerCertificate(authority, "127.0.0.1");
            if (!options.caFile.empty()) {
                std::ofstream out(options.caFile, std::ios::binary | std::ios::trunc);
                out << authority.certificatePem;
                if (!out.good()) {
                    std::cerr << "controller-simulator: cannot write " << options.caFile << "\n";
                    return 1;
                }
            }
            server = std::make_unique<ControllerSimulator>(
                ControllerSimulator::Tls{identity.certificatePem, identity.privateKeyPem, 0, 0}, options.port);
        } else {
            server = std::make_unique<ControllerSimulator>(options.port);
        }
    } catch (const std::exception &e) {
        std::cerr << "controller-simulator: " << e.what() << "\n";
        return 1;
    }
    server->attach(&controller);
    Corvane::LineWriter::writeLine(std::to_string(server->port()));
    waitForEnd();
    server->attach(nullptr);
    if (!options.requestLog.empty() && !writeRequestLog(options.requestLog, *server)) {
        std::cerr << "controller-simulator: cannot write " << options.requestLog << "\n";
        return 1;
    }
    return 0;
}
