// Logging through the root logger with the source file and line; formatting is skipped for messages that
// the root logger's level would drop. Placeholders are those of Poco::format ("%s", "%?i", "%b").
#pragma once

#include <Poco/Format.h>
#include <Poco/Logger.h>
#include <Poco/Message.h>

#include <string>
#include <utility>

namespace Corvane::Log {

inline bool passes(int priority)
{
    return Poco::Logger::root().getLevel() >= priority;
}

inline void emit(int priority, const char *file, int line, std::string text)
{
    Poco::Message message("", std::move(text), static_cast<Poco::Message::Priority>(priority), file, line);
    Poco::Logger::root().log(message);
}

// The format is a plain text so that a message the level drops costs no string.
template <typename... Args>
void write(int priority, const char *file, int line, const char *format, Args &&...args)
{
    if (!passes(priority)) {
        return;
    }
    if constexpr (sizeof...(Args) == 0) {
        emit(priority, file, line, format);
    } else {
        emit(priority, file, line, Poco::format(format, std::forward<Args>(args)...));
    }
}

template <typename... Args>
void write(int priority, const char *file, int line, const std::string &format, Args &&...args)
{
    write(priority, file, line, format.c_str(), std::forward<Args>(args)...);
}

// A session token as log lines show it: the token logs the session in, and logs go to support, so a line tells
// only whether there is one.
inline std::string maskedToken(unsigned token)
{
    return token == 0 ? "0x00000000" : "0x********";
}

} // namespace Corvane::Log

#define ZAN_LOG(priority, ...) ::Corvane::Log::write((priority), __FILE__, __LINE__, __VA_ARGS__)
#define ZAN_LOG_FATAL(...) ZAN_LOG(Poco::Message::PRIO_FATAL, __VA_ARGS__)
#define ZAN_LOG_CRITICAL(...) ZAN_LOG(Poco::Message::PRIO_CRITICAL, __VA_ARGS__)
#define ZAN_LOG_ERROR(...) ZAN_LOG(Poco::Message::PRIO_ERROR, __VA_ARGS__)
#define ZAN_LOG_WARNING(...) ZAN_LOG(Poco::Message::PRIO_WARNING, __VA_ARGS__)
#define ZAN_LOG_NOTICE(...) ZAN_LOG(Poco::Message::PRIO_NOTICE, __VA_ARGS__)
#define ZAN_LOG_INFO(...) ZAN_LOG(Poco::Message::PRIO_INFORMATION, __VA_ARGS__)
#define ZAN_LOG_DEBUG(...) ZAN_LOG(Poco::Message::PRIO_DEBUG, __VA_ARGS__)
#define ZAN_LOG_TRACE(...) ZAN_LOG(Poco::Message::PRIO_TRACE, __VA_ARGS__)
