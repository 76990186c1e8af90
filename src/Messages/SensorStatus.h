// The live status of one sensor: its status code and detail, the controller's configuration error as it
// concerns the sensor, and its boot and running state.
#pragma once

#include "FieldStatusParam.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Corvane {

// A fresh object reports "Muted" at level 1, since _running starts false and no other state is
// set.
class SensorStatus {
public:
    void setId(std::uint8_t id) { _id = id; }
    // The formatters receive this family along with the error code, so set it before asking for
    // error texts.
    void setErrorContext(std::int32_t family) { _family = family; }
    void setRunning(bool running) { _running = running; }
    void setError(std::uint8_t code, std::uint16_t detail, std::uint8_t configurationClass,
                  std::uint16_t configurationDetail);
    void setInBoot(bool inBoot) { _inBoot = inBoot; }
    void setLevelAndConfiguring(bool systemHasError, bool configuring);
    void addFieldStatus(const std::vector<FieldStatusParam> &fields);

    std::uint8_t getId() const { return _id; }
    std::uint8_t getErrorCode() const { return _errorCode; }
    // Looks at the sensor's own code only, so it can be true while getStatus still reports boot or
    // configuring.
    bool hasError() const { return _errorCode != 0; }
    // Refers to the member itself: the next addFieldStatus changes what the caller sees.
    const nlohmann::json &getFieldStatuses() const { return _fieldStatuses; }

    // Level: 0 running normally, 1 attention, 2 error.
    void getStatus(std::string &text, std::int32_t &level) const;
    std::string getStatusText() const;
    std::string getStatusDetail() const;
    std::string getStatusDetailCode() const;
    std::string getConfigurationErrorDescription() const;

    bool toJson(nlohmann::json &object) const;

private:
    std::uint8_t _errorCode = 0;
    std::uint16_t _errorDetail = 0;
    std::uint8_t _configurationErrorClass = 0;
    // Tested as a mask of sensors, bit 0 for id 1, when _configurationErrorClass is 13.
    std::uint16_t _configurationErrorDetail = 0;
    std::uint8_t _id = 0;
    bool _inBoot = false;
    std::int32_t _family = 0;
    bool _running = false;
    bool _systemHasError = false;
    bool _configuring = false;
    // An array from the start, so readers get an empty array and not null before addFieldStatus
    // runs.
    nlohmann::json _fieldStatuses = nlohmann::json::array();
};

} // namespace Corvane
