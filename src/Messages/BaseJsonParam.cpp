/*
 * Converts between JSON values and fixed-width numbers on top of a map from member names to
 * values. A boolean or numeric getter passes the pointer from find, null when the key is absent,
 * to the matching readStored function, so JSON outside the bag converts by the same rules. In the
 * plain integer getters integers keep their low bits, while floats are first truncated and
 * saturated. Setters widen the value and store it through setValue, which replaces a member of the
 * same name.
 */
#include "BaseJsonParam.h"

#include <cmath>
#include <limits>

namespace Corvane {

using nlohmann::json;

namespace JsonNumber {

std::int32_t truncateToInt32(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    const double whole = std::trunc(value);
    // Casting a double outside the target range is undefined, so the limits are tested first. Both
    // are exact as doubles: 2147483647.9 truncates to the maximum and is cast, 2147483648.0
    // saturates.
    if (whole < -2147483648.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (whole > 2147483647.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(whole);
}

std::int64_t truncateToInt64(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    const double whole = std::trunc(value);
    if (whole < -9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::min();
    }
    // The maximum, 2^63 - 1, has no exact double, so the test is against 2^63 and includes it. The
    // minimum, -2^63, is exact and may be cast.
    if (whole >= 9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(whole);
}

std::uint16_t scaledToRaw(double value, std::uint16_t scale, std::uint16_t offset)
{
    // With scale 100 and offset 0, 0.29 gives 28.999999999999996, which would truncate to 28; the
    // nudge below makes it 29.
    double sum = static_cast<double>(scale) * value + static_cast<double>(offset);
    if (std::isnan(sum)) {
        return 0;
    }
    // A gain written as (raw - offset) / scale lands a hair below its step for some raws; the nudge is far
    // below one step and far above the rounding error of the double arithmetic.
    sum += sum < 0.0 ? -1e-6 : 1e-6;
    // The result is not clamped to 16 bits but wraps: a sum of 65536 gives 0, and -1 gives 65535.
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(truncateToInt32(sum)) & 0xFFFFu);
}

double rawToScaled(std::uint16_t raw, std::uint16_t scale, std::uint16_t offset)
{
    // A zero scale counts as 1, which avoids the division by zero.
    const double divisor = scale == 0 ? 1.0 : static_cast<double>(scale);
    return (static_cast<double>(raw) - static_cast<double>(offset)) / divisor;
}

} // namespace JsonNumber

namespace {

// Raises the same error number as the library's own type mismatches, so callers handle both alike.
// It never returns, which lets value-returning readers end a branch with it.
[[noreturn]] void throwTypeError(const char *expected, const json &value)
{
    throw json::type_error::create(302, std::string("type must be ") + expected + ", but is " + value.type_name(),
                                   &value);
}

// The low 64 bits of a stored integer (two's complement for a negative one), or 0/1 for a boolean.
std::uint64_t integerBits(const json &value)
{
    if (value.is_boolean()) {
        return value.get<bool>() ? 1u : 0u;
    }
    // Tested before the signed read because values above 2^63 - 1 exist only in the unsigned form.
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>();
    }
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
}

bool isIntegerOrBool(const json &value)
{
    // is_number_integer is true for unsigned numbers as well.
    return value.is_boolean() || value.is_number_integer();
}

// Low 32 bits of an integer, boolean or float (truncated to a signed 32-bit integer first).
std::uint32_t narrowBits(const json &value)
{
    // The integer 4294967295 keeps all its bits, but the float 4294967295.0 saturates to
    // 2147483647. A getter of 8 or 16 bits then masks this result.
    if (isIntegerOrBool(value)) {
        return static_cast<std::uint32_t>(integerBits(value));
    }
    if (value.is_number_float()) {
        return static_cast<std::uint32_t>(JsonNumber::truncateToInt32(value.get<double>()));
    }
    throwTypeError("number", value);
}

} // namespace

const json *BaseJsonParam::find(const char *key) const
{
    if (key == nullptr) {
        return nullptr;
    }
    const auto it = _params.find(std::string_view(key));
    // The pointer leads into the map: adding other members leaves it valid, but parse and
    // assignMap end its life.
    return it == _params.end() ? nullptr : &it->second;
}

void BaseJsonParam::setValue(const char *key, json value)
{
    if (key == nullptr) {
        return;
    }
    const std::string_view name(key);
    // Looking up first means a key string is built only for a new member.
    const auto it = _params.find(name);
    if (it != _params.end()) {
        it->second = std::move(value);
    } else {
        _params.emplace(std::string(name), std::move(value));
    }
}

bool BaseJsonParam::parse(const json *value)
{
    if (value == nullptr) {
        return false;
    }
    // Cleared before the type check, so a wrong type cannot leave old members behind; a null
    // `value` returned earlier and keeps them.
    _params.clear();
    if (!value->is_object()) {
        throwTypeError("object", *value);
    }
    // Filled aside and moved in at the end, so an exception while copying leaves the bag empty,
    // not half filled.
    Map params;
    params.reserve(value->size());
    for (auto it = value->begin(); it != value->end(); ++it) {
        params.emplace(it.key(), it.value());
    }
    _params = std::move(params);
    return true;
}

bool BaseJsonParam::parseTraced(const json *value, const char *file, int line)
{
    if (value == nullptr) {
        return false;
    }
    // Asked first, so the JSON text is built only when it will be logged.
    if (Log::passes(Poco::Message::PRIO_TRACE)) {
        Log::write(Poco::Message::PRIO_TRACE, file, line, "Param to be parsed: %s", toJsonText(*value));
    }
    // The result needs no test: null was handled above, and a non-object throws before "Parse ok"
    // is traced.
    parse(value);
    trace(file, line, "Parse ok");
    return true;
}

bool BaseJsonParam::getBool(const char *key, bool &value) const
{
    return readStoredBool(find(key), value);
}

bool BaseJsonParam::readStoredBool(const json *stored, bool &value)
{
    if (stored == nullptr) {
        return false;
    }
    // Strict in this direction only: the numbers 0 and 1 are refused here, while the integer
    // readers accept booleans as 0 and 1.
    if (!stored->is_boolean()) {
        throwTypeError("boolean", *stored);
    }
    value = stored->get<bool>();
    return true;
}

bool BaseJsonParam::getUInt8(const char *key, std::uint8_t &value) const
{
    return readStoredUInt8(find(key), value);
}

bool BaseJsonParam::readStoredUInt8(const json *stored, std::uint8_t &value)
{
    if (stored == nullptr) {
        return false;
    }
    // Wraps to the low byte: 300 gives 44 and -1 gives 255.
    value = static_cast<std::uint8_t>(narrowBits(*stored) & 0xFFu);
    return true;
}

bool BaseJsonParam::getInt16(const char *key, std::uint16_t &value) const
{
    return readStoredInt16(find(key), value);
}

bool BaseJsonParam::getInt16(const char *key, std::int16_t &value) const
{
    return readStoredInt16(find(key), value);
}

bool BaseJsonParam::readStoredInt16(const json *stored, std::uint16_t &value)
{
    if (stored == nullptr) {
        return false;
    }
    value = static_cast<std::uint16_t>(narrowBits(*stored) & 0xFFFFu);
    return true;
}

bool BaseJsonParam::readStoredInt16(const json *stored, std::int16_t &value)
{
    std::uint16_t bits = 0;
    if (!readStoredInt16(stored, bits)) {
        return false;
    }
    // Reinterprets the same 16 bits as signed, so both 65535 and -1 are read as -1.
    value = static_cast<std::int16_t>(bits);
    return true;
}

bool BaseJsonParam::getInt32(const char *key, std::int32_t &value) const
{
    return readStoredInt32(find(key), value);
}

bool BaseJsonParam::readStoredInt32(const json *stored, std::int32_t &value)
{
    if (stored == nullptr) {
        return false;
    }
    value = static_cast<std::int32_t>(narrowBits(*stored));
    return true;
}

bool BaseJsonParam::getUInt32(const char *key, std::uint32_t &value) const
{
    return readStoredUInt32(find(key), value);
}

bool BaseJsonParam::readStoredUInt32(const json *stored, std::uint32_t &value)
{
    if (stored == nullptr) {
        return false;
    }
    if (isIntegerOrBool(*stored)) {
        value = static_cast<std::uint32_t>(integerBits(*stored));
    } else if (stored->is_number_float()) {
        // Goes through 64 bits because narrowBits would saturate at 2147483647: 4294967295.0 keeps
        // its value here, and -1.0 wraps to 4294967295.
        value =
            static_cast<std::uint32_t>(static_cast<std::uint64_t>(JsonNumber::truncateToInt64(stored->get<double>())));
    } else {
        throwTypeError("number", *stored);
    }
    return true;
}

bool BaseJsonParam::getScaled(const char *key, std::uint16_t &value, std::uint16_t scale, std::uint16_t offset) const
{
    return readStoredScaled(find(key), value, scale, offset);
}

bool BaseJsonParam::readStoredScaled(const json *stored, std::uint16_t &value, std::uint16_t scale,
                                     std::uint16_t offset)
{
    if (stored == nullptr) {
        return false;
    }
    double number = 0.0;
    // Unsigned comes first because the integer test below also matches it. Booleans are refused
    // here, unlike in the integer readers.
    if (stored->is_number_unsigned()) {
        number = static_cast<double>(stored->get<std::uint64_t>());
    } else if (stored->is_number_integer()) {
        number = static_cast<double>(stored->get<std::int64_t>());
    } else if (stored->is_number_float()) {
        number = stored->get<double>();
    } else {
        throwTypeError("number", *stored);
    }
    value = JsonNumber::scaledToRaw(number, scale, offset);
    return true;
}

std::string BaseJsonParam::getString(const char *key) const
{
    const json *stored = find(key);
    if (stored == nullptr) {
        // An absent key and a stored empty text look the same to the caller; has() tells them
        // apart.
        return {};
    }
    if (!stored->is_string()) {
        throwTypeError("string", *stored);
    }
    return stored->get<std::string>();
}

void BaseJsonParam::setBool(const char *key, bool value)
{
    setValue(key, json(value));
}

void BaseJsonParam::setUInt8(const char *key, std::uint8_t value)
{
    setValue(key, json(static_cast<std::uint64_t>(value)));
}

void BaseJsonParam::setUInt16(const char *key, std::uint16_t value)
{
    setValue(key, json(static_cast<std::uint64_t>(value)));
}

void BaseJsonParam::setUInt32(const char *key, std::uint32_t value)
{
    setValue(key, json(static_cast<std::uint64_t>(value)));
}

void BaseJsonParam::setInt16(const char *key, std::int16_t value)
{
    // Stored signed, so -1 appears in the JSON as -1 and not as 65535.
    setValue(key, json(static_cast<std::int64_t>(value)));
}

void BaseJsonParam::setInt32(const char *key, std::int32_t value)
{
    setValue(key, json(static_cast<std::int64_t>(value)));
}

void BaseJsonParam::setScaled(const char *key, std::uint16_t raw, std::uint16_t scale, std::uint16_t offset)
{
    // Reading back needs the same nonzero scale and the same offset: raw 150 with scale 100 and
    // offset 50 is stored as 1.0 and returns as 150.
    setValue(key, json(JsonNumber::rawToScaled(raw, scale, offset)));
}

void BaseJsonParam::setString(const char *key, const char *text)
{
    setValue(key, json(std::string(text == nullptr ? "" : text)));
}

} // namespace Corvane
