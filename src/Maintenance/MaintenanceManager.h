// The service procedures on sensors that the front end runs through the process's device manager: a sensor's
// gain compensation is saved once as its baseline and later scaled from that baseline by an amount in decibels.
// Each sensor has a plain-text log file in the working directory, named after its serial number; the file's
// existence records that a baseline was saved. It works through one process-wide manager, bound by Initialize
// when the front end creates it.
#pragma once

#include "ZANTypes.h"

#include <string>

namespace Corvane {

class IComManager;

class MaintenanceManager {
public:
    // Binds the process-wide maintenance service to `manager` (null unbinds it). The caller keeps the manager
    // alive while it is bound.
    static void Initialize(IComManager *manager);
    // The bound manager; null before Initialize.
    static IComManager *manager();
    // The process-wide service the front end runs the procedures on.
    static MaintenanceManager &instance();

    // Copies the live gains F, W, R of the sensor at `node` into its baseline variables and creates the sensor's
    // log file with them; refused when the file exists already.
    bool SaveGainCompensationBaseline(u8 node);
    // Writes the baseline gains scaled by 10^(dB / 20) as the live gains, restarts the sensors, waits for the
    // sensor to answer again and appends the new gains to the sensor's log file.
    bool AdjustGainCompensation(u8 node, float db);

    // "./Sensor_<serial>.zsl".
    static std::string GetFilePath(const std::string &serial);
    // The path opens for reading.
    static bool FileExists(const std::string &path);
    // Writes the file anew with its two first lines (serial number, baseline gains).
    static bool CreateLogFile(const std::string &path, const std::string &serial, u32 f, u32 w, u32 r);
    // Adds one adjustment line; the file is replaced whole, so a failed write leaves it as it was.
    static bool AppendToLogFile(const std::string &path, u32 f, u32 w, u32 r, float db);
    // The local time as "%Y/%m/%d %H:%M:%S".
    static std::string GetCurrentTimestamp();
    // Whether a serial-number text may name a log file: not empty, only letters, digits and '-'. Anything else
    // could name a file elsewhere, or one file for every sensor without a serial number.
    static bool IsFileNameSerial(const std::string &serial);
};

} // namespace Corvane
