/*
 * Decodes the packed status of the control unit into fields and renders them as text and JSON.
 * setFromSystemStatus fills the record and marks it valid, and toJson refuses to write before
 * that. getStatus reduces the decoded state to one text and level, which toJson and getStatusText
 * both use. The system error flag is set separately and survives each new status.
 */
#include "ControllerStatus.h"

#include "StatusHelper.h"

namespace Corvane {

namespace {

constexpr std::uint8_t kSensorConfigurationErrorClass = 13;
constexpr std::uint8_t kClass14 = 14;

bool bit(std::uint32_t value, unsigned index)
{
    return ((value >> index) & 1u) != 0;
}

} // namespace

void ControllerStatus::setFromSystemStatus(std::uint8_t statusCode, std::uint16_t detail, std::uint8_t flags,
                                           std::uint8_t /*runningMask*/, std::uint8_t ossdByte, std::uint8_t inputsByte,
                                           std::uint8_t channelsByte, std::uint8_t dynamicConfigurationId)
{
    _valid = true;
    _reportedStatusCode = statusCode;
    _statusCode = statusCode;
    _detail = detail;
    // These three flag bits are active low: a cleared bit means the state holds. Flags of 0xB0
    // therefore mean no stop signal, no pending restart and no configuring.
    _stopSignal = !bit(flags, 5);
    _waitingForManualRestart = !bit(flags, 4);
    _configuring = !bit(flags, 7);

    // Both lists describe the latest status only, so they are emptied even when it carries no
    // sensor configuration error.
    _errors.clear();
    _affectedSensors.clear();
    // Bits 0 to 5 of the detail name sensors and the bits above them name the errors. A detail of
    // 0x0145 gives "unknown-sensor-model-type", "power-capability-not-supported" and sensors 1 and
    // 3.
    if (statusCode == kSensorConfigurationErrorClass && (detail & 0xFFC0u) != 0) {
        switch ((detail >> 6) & 0x3u) {
        case 1: _errors.emplace_back("unknown-sensor-model-type"); break;
        case 2: _errors.emplace_back("wrong-sensor-model-type"); break;
        default: break;
        }
        static const char *const kCapabilityErrors[] = {
            nullptr,
            "power-capability-not-supported",
            "static_objects_detection-capability-not-supported",
            "rcs_editable-capability-not-supported",
            "shape1_fields-capability-not-supported",
            "shape_fields-not-complinat-with-sensor-model-type",
        };
        const unsigned capability = (detail >> 8) & 0xFu;
        // The four-bit code can reach 15 while the table ends at 5. Code 0 and codes past the end
        // add no text.
        if (capability < std::size(kCapabilityErrors) && kCapabilityErrors[capability] != nullptr) {
            _errors.emplace_back(kCapabilityErrors[capability]);
        }
        for (unsigned i = 0; i < 6; ++i) {
            if (bit(detail, i)) {
                _affectedSensors.push_back(static_cast<std::uint8_t>(i + 1));
            }
        }
    }
    _hasModelTypeErrors = !_errors.empty();
    // Clearing comes after the error decoding, so the model-type errors stay reported while
    // configuring. hasError and getErrorCode then read as no error, and only _reportedStatusCode
    // still holds the received class.
    if (_configuring) {
        _statusCode = 0;
        _detail = 0;
    }
    _dynamicConfigurationId = dynamicConfigurationId;
    for (unsigned i = 0; i < kOssdCount; ++i) {
        // Each output takes one bit from the low half of the byte and one from the high half:
        // output 2 uses bits 1 and 5.
        _ossds[i].set(static_cast<std::uint8_t>(i + 1), bit(ossdByte, i), bit(ossdByte, i + 4));
    }
    // Input 1 uses the low half of the inputs byte and input 2 the high half. The top bit of each
    // half is inverted, and bits 2 and 6 are not read. The channels come in pairs, bits 0 and 1
    // for input 1, bits 2 and 3 for input 2.
    _inputs[0].set(1, bit(inputsByte, 0), bit(inputsByte, 1), !bit(inputsByte, 3), bit(channelsByte, 0),
                   bit(channelsByte, 1));
    _inputs[1].set(2, bit(inputsByte, 4), bit(inputsByte, 5), !bit(inputsByte, 7), bit(channelsByte, 2),
                   bit(channelsByte, 3));
}

bool ControllerStatus::getOssdStatus(std::size_t index) const
{
    // The range check must come first, as it keeps a bad index from reaching the array.
    return index < kOssdCount && _ossds[index].status;
}

bool ControllerStatus::getInputStatus(std::size_t index) const
{
    return index < kInputCount && _inputs[index].status;
}

bool ControllerStatus::getInputErrorFlag(std::size_t index) const
{
    return index < kInputCount && _inputs[index].error;
}

bool ControllerStatus::getInputUsed(std::size_t index) const
{
    return index < kInputCount && _inputs[index].used;
}

bool ControllerStatus::getInputCh1(std::size_t index) const
{
    return index < kInputCount && _inputs[index].ch1;
}

bool ControllerStatus::getInputCh2(std::size_t index) const
{
    return index < kInputCount && _inputs[index].ch2;
}

void ControllerStatus::getStatus(std::string &text, std::int32_t &level) const
{
    // The order of the branches is the priority of the states. Class 14 is tested on the received
    // code too, because configuring has already cleared the other one.
    if (_statusCode == kClass14 || _reportedStatusCode == kClass14) {
        StatusHelper::formatStatus(kClass14, text);
        level = 2;
    } else if (_configuring) {
        text = "Configuration/Booting";
        level = 1;
    } else if (_statusCode != 0) {
        StatusHelper::formatStatus(_statusCode, text);
        level = 2;
    } else if (_stopSignal) {
        text = "Stop signal";
        level = 1;
    } else if (_waitingForManualRestart) {
        text = "Waiting for manual restart";
        level = 1;
    } else {
        text = "Running";
        // A system error does not change the text here, it only raises the level from 0 to 1.
        level = _systemHasError ? 1 : 0;
    }
}

std::string ControllerStatus::getStatusText() const
{
    std::string text;
    std::int32_t level = 0;
    getStatus(text, level);
    return text;
}

std::string ControllerStatus::getStatusDetail() const
{
    std::string text;
    StatusHelper::formatStatusDetail(_statusCode, _detail, false, text);
    return text;
}

std::string ControllerStatus::getStatusDetailCode() const
{
    std::string text;
    StatusHelper::formatStatusCodeDetail(_statusCode, _detail, text);
    return text;
}

bool ControllerStatus::toJson(nlohmann::json &object) const
{
    if (!_valid) {
        return false;
    }
    nlohmann::json ossds = nlohmann::json::array();
    for (const auto &ossd : _ossds) {
        nlohmann::json item = nlohmann::json::object();
        ossd.toJson(item);
        ossds.push_back(std::move(item));
    }
    nlohmann::json inputs = nlohmann::json::array();
    for (const auto &input : _inputs) {
        nlohmann::json item = nlohmann::json::object();
        input.toJson(item);
        inputs.push_back(std::move(item));
    }
    std::string status;
    std::int32_t level = 0;
    getStatus(status, level);
    object["ossds"] = std::move(ossds);
    object["inputs"] = std::move(inputs);
    object["status"] = status;
    object["status_level"] = level;
    object["dynamic_configuration_id"] = _dynamicConfigurationId;
    object["sensor_model_type_errors"] = {
        {"has_errors", _hasModelTypeErrors},
        {"errors", _errors},
        {"affected_sensors", _affectedSensors},
    };
    // While configuring, the code and detail were zeroed, so both texts are left empty instead of
    // formatting zeros.
    object["status_detail"] = _configuring ? std::string() : getStatusDetail();
    object["status_detail_code"] = _configuring ? std::string() : getStatusDetailCode();
    return true;
}

} // namespace Corvane
