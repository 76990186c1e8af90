// The controller's firmware-update interface as the simulated controller keeps it: the process under way,
// the manifest and binary received so far, and what each completed component installed.
#pragma once

#include "ZANTypes.h"

#include <map>
#include <string>
#include <vector>

namespace Corvane::Testing {

struct SimInstalledComponent {
    u8 dst = 0;
    u32 sensorMask = 0;
    std::vector<u8> manifest;
    std::vector<u8> binary;
};

struct SimSecureUpdate {
    u32 manifestChunkSize = 1024;
    u32 fileChunkSize = 1024;
    // The controller stays silent after restarting from a controller component.
    bool staysDownAfterRestart = false;
    // A sensor component, once installed, sets the internal firmware (sensor variable 56) of the sensors of its
    // mask to this value; 0 leaves them.
    u32 sensorInternalFirmwareAfterUpdate = 0;
    // stopManifest refuses the manifest as being of the wrong GA/Internal type.
    bool wrongGaInternal = false;
    // A completed controller or sensor component leaves its target on the firmware it ran (otherwise the target
    // runs the manifest's version: the controller's revision word 1, the sensors' firmware revision).
    bool keepsOldFirmware = false;
    // The next this many stopProcess requests are answered with an error (the component is not installed).
    int stopProcessRefusals = 0;

    // The process under way (-1: none) and what it received.
    int dst = -1;
    u32 sensorMask = 0;
    std::vector<u8> manifest;
    std::vector<u8> binary;
    bool manifestStopped = false;
    std::vector<std::string> fileNames; // names of the chunks, in order

    std::vector<SimInstalledComponent> installed; // completed components, in order
};

} // namespace Corvane::Testing
