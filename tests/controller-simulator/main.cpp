// controller-simulator: serves the simulated controller over HTTP (or HTTPS with a test certificate authority)
// on 127.0.0.1 and prints the port on its first output line. It runs until standard input closes or it is told
// to stop (SIGINT, SIGTERM).
//
//   controller-simulator [--port N] [--https] [--ca-file PATH] [--revision N] [--boot] [--sensors N]
//                        [--admin-password TEXT] [--user NAME:PASSWORD:ROLE]... [--no-login] [--silent]
//                        [--parameter N=VALUE]... [--revision-word N=VALUE]... [--sensor-variable S:N=VALUE]...
//
// --silent answers every safety packet with an empty body: a controller that never answers.
// --parameter, --revision-word and --sensor-variable set one controller parameter (0-249), one revision word
// (0-15) or one variable of sensor S (1-6; variable 0-255); values are decimal or 0x-prefixed hexadecimal.
#include "ControllerSimulator.h"
#include "LineWriter.h"
#include "SimulatedController.h"
#include "TestCertificates.h"

#include <poll.h>
#include <unistd.h>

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
};

void usage()
{
    std::cerr << "usage: controller-simulator [--port N] [--https] [--ca-file PATH] [--revision N] [--boot]\n"
                 "                            [--sensors N] [--admin-password TEXT] [--user NAME:PASSWORD:ROLE]...\n"
                 "                            [--no-login] [--silent] [--parameter N=VALUE]...\n"
                 "                            [--revision-word N=VALUE]... [--sensor-variable S:N=VALUE]...\n";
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

bool parse(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--https") {
            options.https = true;
        } else if (arg == "--boot") {
            options.boot = true;
        } else if (arg == "--no-login") {
            options.requireLogin = false;
        } else if (arg == "--silent") {
            options.silent = true;
        } else if (arg == "--boot-hold-ms" && hasValue) {
            // Reboots and restarts take no time; an armed boot loader starts the application after this long.
            unsigned ms = 0;
            if (!readNumber(argv[++i], 600000, ms)) {
                return false;
            }
            options.bootHoldMs = ms;
        } else if (arg == "--port" && hasValue) {
            if (!readNumber(argv[++i], 65535, options.port)) {
                return false;
            }
        } else if (arg == "--revision" && hasValue) {
            if (!readNumber(argv[++i], 255, options.revision)) {
                return false;
            }
        } else if (arg == "--sensors" && hasValue) {
            unsigned sensors = 0;
            if (!readNumber(argv[++i], 6, sensors)) {
                return false;
            }
            options.sensors = sensors;
        } else if (arg == "--ca-file" && hasValue) {
            options.caFile = argv[++i];
        } else if (arg == "--admin-password" && hasValue) {
            options.adminPassword = argv[++i];
        } else if (arg == "--parameter" && hasValue) {
            std::pair<unsigned, u32> assignment;
            if (!parseAssignment(argv[++i], 249, assignment)) {
                return false;
            }
            options.parameters.push_back(assignment);
        } else if (arg == "--revision-word" && hasValue) {
            std::pair<unsigned, u32> assignment;
            if (!parseAssignment(argv[++i], 15, assignment)) {
                return false;
            }
            options.revisionWords.push_back(assignment);
        } else if (arg == "--sensor-variable" && hasValue) {
            const std::string text = argv[++i];
            const std::size_t colon = text.find(':');
            unsigned sensor = 0;
            std::pair<unsigned, u32> assignment;
            if (colon == std::string::npos || !readNumber(text.substr(0, colon), 6, sensor) || sensor == 0 ||
                !parseAssignment(text.substr(colon + 1), 255, assignment)) {
                return false;
            }
            options.sensorVariables.push_back({sensor, assignment.first, assignment.second});
        } else if (arg == "--user" && hasValue) {
            SimUser user;
            if (!parseUser(argv[++i], user)) {
                return false;
            }
            options.users.push_back(user);
        } else {
            return false;
        }
    }
    return true;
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
        if (options.sensors) {
            for (unsigned i = 0; i < s.sensors.size(); ++i) {
                if (i >= *options.sensors) {
                    s.sensors[i].present = false;
                } else if (!s.sensors[i].present) {
                    s.sensors[i] = s.sensors[1];
                    s.sensors[i].serialNumber += i;
                }
            }
            s.parameters[16] = *options.sensors;
        }
        for (const auto &[index, value] : options.parameters) {
            s.parameters[index] = value;
        }
        for (const auto &[index, value] : options.revisionWords) {
            s.revisionWords[index] = value;
        }
        if (options.bootHoldMs) {
            s.firmware.rebootMs = 0;
            s.firmware.restartMs = 0;
            s.firmware.bootHoldMs = *options.bootHoldMs;
        }
        for (const Options::SensorVariable &variable : options.sensorVariables) {
            s.sensors[variable.sensor - 1].variables[static_cast<u8>(variable.variable)] = variable.value;
        }
    });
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
    return 0;
}
