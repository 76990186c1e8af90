/*
 * Boils the reported state of a sensor down to one status text and level, and adds the error
 * detail and configuration-error texts. The setters only store their input; getStatus applies a
 * fixed priority when asked, so the order of the setter calls does not matter. The controller's
 * configuration error is kept apart from the sensor's own error code and affects just the
 * description. toJson leaves out the field statuses, which are read through getFieldStatuses.
 */
#include "SensorStatus.h"

#include "ParserAndFormatters.h"
#include "StatusHelper.h"

namespace Corvane {

namespace {
constexpr std::uint8_t kSensorConfigurationErrorClass = 13;
constexpr std::uint8_t kSensorClass8 = 136;
} // namespace

void SensorStatus::setError(std::uint8_t code, std::uint16_t detail, std::uint8_t configurationClass,
                            std::uint16_t configurationDetail)
{
    _errorCode = code;
    _errorDetail = detail;
    _configurationErrorClass = configurationClass;
    _configurationErrorDetail = configurationDetail;
}

void SensorStatus::setLevelAndConfiguring(bool systemHasError, bool configuring)
{
    _systemHasError = systemHasError;
    _configuring = configuring;
}

// Replaces the earlier statuses rather than adding to them; an empty vector leaves an empty array.
void SensorStatus::addFieldStatus(const std::vector<FieldStatusParam> &fields)
{
    nlohmann::json array = nlohmann::json::array();
    for (const auto &field : fields) {
        nlohmann::json object = nlohmann::json::object();
        field.toJson(object);
        array.push_back(std::move(object));
    }
    _fieldStatuses = std::move(array);
}

// The first matching state wins, so an error code is hidden while the sensor boots or configures.
// A system error matters only in the last case: the text stays "Running" and the level rises from
// 0 to 1.
void SensorStatus::getStatus(std::string &text, std::int32_t &level) const
{
    if (_inBoot) {
        text = "Sensor in boot";
        level = 2;
    } else if (_configuring) {
        text = "Configuration/Booting";
        level = 1;
    } else if (_errorCode != 0) {
        text.clear();
        StatusHelper::formatError(static_cast<SensorFamily>(_family), _errorCode, text);
        level = 2;
    } else if (!_running) {
        text = "Muted";
        level = 1;
    } else {
        text = "Running";
        level = _systemHasError ? 1 : 0;
    }
}

std::string SensorStatus::getStatusText() const
{
    std::string text;
    std::int32_t level = 0;
    getStatus(text, level);
    return text;
}

std::string SensorStatus::getStatusDetail() const
{
    std::string text;
    // Code 136 with detail 1 or 2 gets no detail text, though getStatusDetailCode still formats
    // it; detail 3 goes on to the formatter.
    if (_errorCode == kSensorClass8 && (_errorDetail == 1 || _errorDetail == 2)) {
        return text;
    }
    if (_errorCode != 0) {
        StatusHelper::formatStatusDetail(static_cast<SensorFamily>(_family), std::uint32_t{_errorCode}, _errorDetail,
                                         false, text);
    }
    return text;
}

std::string SensorStatus::getStatusDetailCode() const
{
    if (_errorCode == 0) {
        return "0x0000";
    }
    std::string text;
    StatusHelper::formatStatusCodeDetail(static_cast<SensorFamily>(_family), _errorCode, _errorDetail, text);
    return text;
}

// The detail is tested as one bit per sensor, bit id - 1, so sensor 3 is named by 0x0004. Its 16
// bits limit the ids to 1 to 16, and testing the id first avoids a negative shift for id 0.
std::string SensorStatus::getConfigurationErrorDescription() const
{
    // Only a sensor that the controller's configuration error names has a description.
    if (_configurationErrorClass != kSensorConfigurationErrorClass || _id == 0 || _id > 16 ||
        ((_configurationErrorDetail >> (_id - 1)) & 1u) == 0) {
        return {};
    }
    std::string text;
    bool first = true;
    for (const auto &name : StatusHelper::getSensorConfigurationErrors(_configurationErrorDetail)) {
        if (!first) {
            text += ", ";
        }
        text += name;
        first = false;
    }
    return text;
}

bool SensorStatus::toJson(nlohmann::json &object) const
{
    std::string status;
    std::int32_t level = 0;
    getStatus(status, level);
    object["id"] = _id;
    object["status"] = status;
    object["status_detail"] = getStatusDetail();
    object["status_detail_code"] = getStatusDetailCode();
    object["status_level"] = level;
    object["configuration_err_description"] = getConfigurationErrorDescription();
    return true;
}

} // namespace Corvane
