// Base of every JSON request: the members common to all requests and the readers of their parameters.
#pragma once

#include "RequestMembers.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <type_traits>

namespace Corvane {

class InputMessage {
public:
    InputMessage() = default;
    InputMessage(const InputMessage &) = delete;
    InputMessage &operator=(const InputMessage &) = delete;
    virtual ~InputMessage();

    // Reads the common members, then the parameters when the request has "params". A member of the wrong JSON
    // type raises the library's type error 302 to the caller.
    virtual bool parse(const nlohmann::json &request);
    // The same for a request the caller gives up: a message that keeps a large part of it may move it.
    virtual bool parse(nlohmann::json &&request) { return parse(static_cast<const nlohmann::json &>(request)); }
    // Reads the command's own parameters from the value of "params".
    virtual bool parseParams(const nlohmann::json &params) = 0;

    const std::string &getCmd() const { return cmd; }
    bool getComProgress() const { return comProgress; }
    bool getEnableDebugMode() const { return enableDebugMode; }
    const char *getPassword() const { return password.c_str(); }
    const char *getUser() const { return user.c_str(); }

    using ParamMap = std::map<std::string, nlohmann::json>;

    // A number as the JSON value gives it: its low 64 bits (two's complement) and its sign.
    struct Number {
        std::uint64_t bits = 0;
        bool negative = false;
    };
    // Accepts integers, unsigned integers, floating-point numbers (truncated toward zero) and booleans.
    // Any other type, NaN, or a value beyond 64 bits raises type error 302.
    static Number toNumber(const nlohmann::json &value);

    enum class Read { Missing, Ok, OutOfRange };

protected:
    // "params" as a flat map; a value that is not an object raises type error 302.
    static ParamMap toParamMap(const nlohmann::json &params);

    // A plain value: narrowed to the width of `out` by keeping its low bits. False when the key is missing.
    template <typename T>
    static bool readNumber(const ParamMap &params, const char *key, T &out)
    {
        static_assert(std::is_integral_v<T>);
        const auto it = params.find(key);
        if (it == params.end()) {
            return false;
        }
        out = static_cast<T>(toNumber(it->second).bits);
        return true;
    }

    // A number that names a target (variable, node, sensor, output or parameter id) is never wrapped onto
    // another target: a value that does not fit `out` is reported, and `out` keeps its value.
    template <typename T>
    static Read readTarget(const ParamMap &params, const char *key, T &out)
    {
        static_assert(std::is_integral_v<T>);
        const auto it = params.find(key);
        if (it == params.end()) {
            return Read::Missing;
        }
        const Number number = toNumber(it->second);
        if (number.negative) {
            if constexpr (std::is_signed_v<T>) {
                const auto value = static_cast<std::int64_t>(number.bits);
                if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
                    return Read::OutOfRange;
                }
                out = static_cast<T>(value);
                return Read::Ok;
            } else {
                return Read::OutOfRange;
            }
        }
        if (number.bits > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            return Read::OutOfRange;
        }
        out = static_cast<T>(number.bits);
        return Read::Ok;
    }

    static bool readBool(const ParamMap &params, const char *key, bool &out);
    static bool readString(const ParamMap &params, const char *key, std::string &out);

private:
    std::string cmd;
    std::string user;
    std::string password;
    bool comProgress = false;
    bool enableDebugMode = false;
};

} // namespace Corvane
