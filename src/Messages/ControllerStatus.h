// The live status of the control unit: status class and detail, stop and restart state, configuration mode,
// OSSD outputs, digital inputs, fieldset in use, temperature, teach-in feedback and sensor model-type errors.
#pragma once

#include "InputStatus.h"
#include "OssdStatus.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Corvane {

class ControllerStatus {
public:
    static constexpr std::size_t kOssdCount = 4;
    static constexpr std::size_t kInputCount = 2;

    // The sensors' running mask is accepted and not used.
    void setFromSystemStatus(std::uint8_t statusCode, std::uint16_t detail, std::uint8_t flags,
                             std::uint8_t runningMask, std::uint8_t ossdByte, std::uint8_t inputsByte,
                             std::uint8_t channelsByte, std::uint8_t dynamicConfigurationId);
    void setSystemHasError(bool systemHasError) { _systemHasError = systemHasError; }
    void setTemperature(std::uint32_t temperature) { _temperature = temperature; }
    void setTeachinFeedback(std::uint8_t feedback) { _teachinFeedback = feedback; }

    std::uint8_t getErrorCode() const { return _statusCode; }
    bool hasError() const { return _statusCode != 0; }
    bool isStopSignal() const { return _stopSignal; }
    bool isWaitingForManualRestart() const { return _waitingForManualRestart; }
    bool isConfiguring() const { return _configuring; }
    std::uint8_t getDynamicConfigurationId() const { return _dynamicConfigurationId; }
    std::uint32_t getTemperature() const { return _temperature; }
    std::uint8_t getTeachinFeedback() const { return _teachinFeedback; }
    bool hasModelTypeErrors() const { return _hasModelTypeErrors; }
    const std::vector<std::string> &getErrors() const { return _errors; }
    const std::vector<std::uint8_t> &getAffectedSensors() const { return _affectedSensors; }

    // An index outside the items reads false.
    bool getOssdStatus(std::size_t index) const;
    bool getInputStatus(std::size_t index) const;
    bool getInputErrorFlag(std::size_t index) const;
    bool getInputUsed(std::size_t index) const;
    bool getInputCh1(std::size_t index) const;
    bool getInputCh2(std::size_t index) const;
    // The two channel bytes of input item `index` (fourth and fifth byte of the item): non-zero = channel on.
    std::uint8_t getInputByte4(std::size_t index) const { return getInputCh1(index) ? 1 : 0; }
    std::uint8_t getInputByte5(std::size_t index) const { return getInputCh2(index) ? 1 : 0; }

    // Level: 0 running normally, 1 attention, 2 error.
    void getStatus(std::string &text, std::int32_t &level) const;
    std::string getStatusText() const;
    std::string getStatusDetail() const;
    std::string getStatusDetailCode() const;

    // Writes nothing and returns false until the record was filled from a status.
    bool toJson(nlohmann::json &object) const;

private:
    bool _valid = false;
    std::uint8_t _reportedStatusCode = 0; // before configuring clears the code: class 14 still wins
    std::uint8_t _statusCode = 0;
    std::uint16_t _detail = 0;
    bool _stopSignal = false;
    bool _waitingForManualRestart = false;
    bool _configuring = false;
    std::array<OssdStatus, kOssdCount> _ossds{};
    std::array<InputStatus, kInputCount> _inputs{};
    std::uint8_t _dynamicConfigurationId = 0;
    bool _systemHasError = false;
    std::uint32_t _temperature = 0;
    std::uint8_t _teachinFeedback = 0;
    bool _hasModelTypeErrors = false;
    std::vector<std::string> _errors;
    std::vector<std::uint8_t> _affectedSensors;
};

} // namespace Corvane
