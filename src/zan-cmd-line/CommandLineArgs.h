// The one argument record of zan-cmd-line, filled by the option parser and the request mapping, read by the
// request loop and runOperation.
#pragma once

#include "InputMessage.h"
#include "OperationCode.h"
#include "ProcessSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Corvane {

inline constexpr std::size_t kArgTextCapacity = 1024; // text1, text2, terminating zero included
inline constexpr std::size_t kArgText3Capacity = 80;
inline constexpr std::size_t kArgValueCount = 250; // text4 seen as 32-bit values
inline constexpr std::size_t kArgResetBytes = 128; // bytes of text1/text2 zeroed by every parse

// Modes of the record.
inline constexpr std::int32_t kModePlain = 0;
inline constexpr std::int32_t kModeJson = 1;
inline constexpr std::int32_t kModePipe = 2;
inline constexpr std::int32_t kModeCheck = 3;

struct CommandLineArgs {
    std::string user;
    std::string password;
    std::int32_t mode = kModePlain;
    std::string deviceString;
    OperationCode operation = Op::None;
    std::uint32_t number1 = 0;
    std::uint32_t number2 = 0;
    std::uint32_t number3 = 0;
    std::uint32_t number4 = 0;
    std::uint16_t smallNumber = 0;
    std::uint8_t flag = 0;
    char text1[kArgTextCapacity] = {};
    char text2[kArgTextCapacity] = {};
    char text3[kArgText3Capacity] = {};
    std::array<std::uint32_t, kArgValueCount> text4{};
    bool comProgress = false;
    // The idle time-out of the pipe options, kept apart from number1 so that a request's parameters do not
    // change how long the pipe waits.
    std::uint32_t pipeTimeoutMs = 0;
    // The command object of the current JSON request, held until its reply is printed; operations that read
    // their command itself ("controller_cfg_set") reach it here, typed (OperationContext::message).
    std::unique_ptr<InputMessage> message;
    // Process-wide switches the current request asks for; the request loop applies them.
    RequestedSettings settings;

    // Empties what one request fills (the numbers, the texts, the value table, the command object and the
    // requested settings), so that nothing of an earlier request reaches the next one. The connection fields
    // (user, password, mode, device string, pipe time-out) stay, and so does number1: "commit" sets no number
    // and takes its flag from the number1 an earlier request of the session left (the pipe option's value,
    // or "config_session_set"), which the configuration application relies on.
    void startRequest();
};

// The command pipe is active: every line of standard input is a command line. Set by applyRequestedSettings
// from "-cmd-pipe" and "-json-pipe"; "-csv-mode" is kept by the reply printer (setCsvMode, csvMode).
extern bool cmdPipeMode;

// Copies `text` with its terminating zero into `dest`; false (dest untouched) when it does not fit.
template <std::size_t N>
bool copyArgText(char (&dest)[N], std::string_view text)
{
    if (text.size() >= N) {
        return false;
    }
    text.copy(dest, text.size());
    dest[text.size()] = '\0';
    return true;
}

// Fills `args` from the words (word 0 is the program name, or "c" for a piped line). Returns false when the
// words form no valid request. With cmdPipeMode set, a "-device" value is read but discarded. The pipe and CSV
// options are noted in `args.settings` (applied by the caller, applyRequestedSettings), even when a later word
// refuses the request.
bool parseCommandLine(const std::vector<std::string> &words, CommandLineArgs &args);

// An option that parseCommandLine takes: its word and the number of value words that follow it.
struct CommandLineOption {
    std::string_view name;
    int values;
};

// Every option that parseCommandLine takes, the mode options first, each group in the order it is tried; the
// command reference is held to this list.
std::vector<CommandLineOption> commandLineOptions();

// The two lines printed when the start-up options are refused.
void printCliDisabledBanner();

inline constexpr const char *kCliVersion = "2.32.3-xun";
inline constexpr const char *kCliBuildDate = "May 30 2025";
inline constexpr const char *kCliBuildTime = "09:35:11";
// Address of a controller on its service network; written without a scheme so it is reached over HTTPS.
inline constexpr const char *kServiceAddress = "192.168.0.1";

} // namespace Corvane
