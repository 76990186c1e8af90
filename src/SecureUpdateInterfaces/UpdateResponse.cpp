/*
 * Turns the text of a controller reply into an error number and a chunk size. parse clears the old
 * numbers, has the JSON library read the text and passes both fields through numberOf, which fits
 * a JSON number or boolean into 32 bits. An error of 0 means success only when parse returned
 * true, because a reply without "error" leaves 0 as well.
 */
#include "UpdateResponse.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace Corvane {

namespace {

i32 numberOf(const nlohmann::json &value)
{
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    if (value.is_number_float()) {
        const double truncated = std::trunc(value.get<double>());
        // Beyond 32 bits a count means nothing usable; it reads as 0 (no chunk size, or an error below).
        if (!(truncated >= -2147483648.0 && truncated <= 2147483647.0)) {
            return truncated > 0 ? -1 : 0;
        }
        return static_cast<i32>(truncated);
    }
    if (value.is_number_unsigned()) {
        const u64 n = value.get<u64>();
        // 4294967295 does not fit and becomes -1, which has the same bits as 0xFFFFFFFF once it is
        // read as u32.
        return n > 0x7FFFFFFFull ? -1 : static_cast<i32>(n);
    }
    const auto n = value.get<std::int64_t>(); // booleans too; any other type throws
    return n < INT32_MIN || n > INT32_MAX ? -1 : static_cast<i32>(n);
}

} // namespace

bool UpdateResponse::parse(const char *text)
{
    if (text == nullptr) {
        return false;
    }
    message = text;
    // Reset before parsing, so that text the library throws on leaves zeros and not the numbers of
    // the previous reply.
    error = 0;
    maxChunkSize = 0;
    const nlohmann::json reply = nlohmann::json::parse(message);
    if (!reply.is_object() || !reply.contains("error")) {
        return false;
    }
    const auto &e = reply["error"];
    if (!e.is_null()) {
        error = numberOf(e);
    }
    const auto found = reply.find("maxChunkSize");
    if (found != reply.end() && !found->is_null()) {
        maxChunkSize = numberOf(*found);
    }
    return true;
}

} // namespace Corvane
