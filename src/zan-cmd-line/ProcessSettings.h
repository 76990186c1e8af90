// The process-wide switches that a request may ask for: the CSV reply format, the command pipe and the debug
// log. The option parser and the request mapping only note them in the request's record; they take effect in
// applyRequestedSettings, the one place where a request changes the process.
#pragma once

#include <functional>
#include <optional>

namespace Corvane {

struct RequestedSettings {
    bool csvMode = false;            // "-csv-mode": every reply becomes an empty line
    std::optional<bool> commandPipe; // "-cmd-pipe" (true) or "-json-pipe" (false)
    bool debugLog = false;           // "enable_debug_mode": log lines reach standard output from now on

    bool empty() const { return !csvMode && !commandPipe && !debugLog; }
};

// Applies what `settings` asks for and empties it, so that a setting takes effect once.
void applyRequestedSettings(RequestedSettings &settings);

// How the request mapping has a noted setting applied at once (the debug log must open before the mapping's
// own log lines). Empty: the setting stays noted for the request loop.
using SettingsApplier = std::function<void(RequestedSettings &)>;

} // namespace Corvane
