// A parameter bag: one JSON object kept as a map from member name to value, read and written by key through
// typed accessors that convert JSON numbers to the widths the device uses.
#pragma once

#include "JsonText.h"
#include "Log.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Corvane {

// Float-to-integer conversions of the bags: toward zero, saturating at the target's range, NaN gives 0.
namespace JsonNumber {
std::int32_t truncateToInt32(double value);
std::int64_t truncateToInt64(double value);
// Scaled read: the nudge of 1e-6 toward the sign keeps a value written by setScaled on its raw step.
std::uint16_t scaledToRaw(double value, std::uint16_t scale, std::uint16_t offset);
double rawToScaled(std::uint16_t raw, std::uint16_t scale, std::uint16_t offset);
} // namespace JsonNumber

class BaseJsonParam {
public:
    // Looks keys up by their text without building a string for each look-up; the hash is the one of
    // std::string, so members are kept in the same order as before.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    using Map = std::unordered_map<std::string, nlohmann::json, KeyHash, std::equal_to<>>;

    // Silent parse: false for no value; a non-object raises type error 302 and leaves the bag empty.
    bool parse(const nlohmann::json *value);

    const Map &getMap() const { return _params; }
    void assignMap(Map params) { _params = std::move(params); }
    bool has(const char *key) const { return find(key) != nullptr; }

    // Getters: false and the output untouched when the key is absent; a type they do not take raises the
    // JSON library's type error 302.
    bool getBool(const char *key, bool &value) const;
    bool getUInt8(const char *key, std::uint8_t &value) const;
    // One 16-bit getter for signed and unsigned keys alike.
    bool getInt16(const char *key, std::uint16_t &value) const;
    bool getInt16(const char *key, std::int16_t &value) const;
    bool getInt32(const char *key, std::int32_t &value) const;
    bool getUInt32(const char *key, std::uint32_t &value) const;
    bool getScaled(const char *key, std::uint16_t &value, std::uint16_t scale, std::uint16_t offset) const;
    // The empty text when absent.
    std::string getString(const char *key) const;

    void setBool(const char *key, bool value);
    void setUInt8(const char *key, std::uint8_t value);
    void setUInt16(const char *key, std::uint16_t value);
    void setUInt32(const char *key, std::uint32_t value);
    void setInt16(const char *key, std::int16_t value);
    void setInt32(const char *key, std::int32_t value);
    void setScaled(const char *key, std::uint16_t raw, std::uint16_t scale, std::uint16_t offset);
    // Stores the text up to its first NUL; a null text stores the empty text.
    void setString(const char *key, const char *text);
    void setString(const char *key, const std::string &text) { setString(key, text.c_str()); }

    // Child-array trace texts; a null text is not logged.
    struct ChildTexts {
        const char *scanning;
        const char *parsing;
        const char *adding;
    };

protected:
    // The getters' conversions on one stored value (null: absent), for callers that read JSON the bag has not
    // copied.
    static bool readStoredBool(const nlohmann::json *stored, bool &value);
    static bool readStoredUInt8(const nlohmann::json *stored, std::uint8_t &value);
    static bool readStoredInt16(const nlohmann::json *stored, std::uint16_t &value);
    static bool readStoredInt16(const nlohmann::json *stored, std::int16_t &value);
    static bool readStoredInt32(const nlohmann::json *stored, std::int32_t &value);
    static bool readStoredUInt32(const nlohmann::json *stored, std::uint32_t &value);
    static bool readStoredScaled(const nlohmann::json *stored, std::uint16_t &value, std::uint16_t scale,
                                 std::uint16_t offset);

    const nlohmann::json *find(const char *key) const;
    void setValue(const char *key, nlohmann::json value);
    // Parse that traces the input and its success under the bag's own source file.
    bool parseTraced(const nlohmann::json *value, const char *file, int line);

    // Appends the parsed elements; false (vector untouched) when the member is absent or not an array.
    template <class Child>
    bool readChildren(const char *key, std::vector<Child> &children, const ChildTexts &texts, const char *file,
                      int line) const
    {
        const nlohmann::json *array = find(key);
        if (array == nullptr || !array->is_array()) {
            return false;
        }
        trace(file, line, texts.scanning);
        std::vector<Child> parsed;
        parsed.reserve(array->size());
        for (const auto &element : *array) {
            Child child;
            trace(file, line, texts.parsing);
            // The child's parse copies what it keeps; the element itself needs no copy.
            const bool ok = child.parse(&element);
            trace(file, line, "Parsing done");
            if (ok) {
                parsed.push_back(std::move(child));
            }
        }
        children.insert(children.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
        return true;
    }

    template <class Child>
    void writeChildren(const char *key, const std::vector<Child> &children, const ChildTexts &texts, const char *file,
                       int line)
    {
        nlohmann::json array = nlohmann::json::array();
        for (const auto &child : children) {
            nlohmann::json object = nlohmann::json::object();
            child.toJson(object);
            if (texts.adding != nullptr && Log::passes(Poco::Message::PRIO_TRACE)) {
                Log::write(Poco::Message::PRIO_TRACE, file, line, texts.adding, toJsonText(object));
            }
            array.push_back(std::move(object));
        }
        setValue(key, std::move(array));
    }

    // The array of the children's own JSON forms, as a bag's toJson writes a child array.
    template <class Child>
    static nlohmann::json childrenToJson(const std::vector<Child> &children)
    {
        nlohmann::json array = nlohmann::json::array();
        for (const auto &child : children) {
            nlohmann::json object = nlohmann::json::object();
            child.toJson(object);
            array.push_back(std::move(object));
        }
        return array;
    }

    static void trace(const char *file, int line, const char *text)
    {
        if (text != nullptr) {
            Log::write(Poco::Message::PRIO_TRACE, file, line, text);
        }
    }

private:
    Map _params;
};

} // namespace Corvane
