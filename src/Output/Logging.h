// Sets up the root logger's sinks: an optional log file and a console sink (formatted or JSON callback).
#pragma once

#include "JsonChannel.h"

#include <Poco/AutoPtr.h>
#include <Poco/ConsoleChannel.h>
#include <Poco/FormattingChannel.h>
#include <Poco/PatternFormatter.h>
#include <Poco/SimpleFileChannel.h>
#include <Poco/SplitterChannel.h>

#include <string>

namespace Corvane {

inline constexpr const char *kLogLinePattern = "[%Y-%m-%d %H:%M:%S.%i %q] %t";

// Keeps the objects of one set-up alive; each reference is empty unless the set-up created it.
struct LoggingChannels {
    Poco::AutoPtr<Poco::SimpleFileChannel> fileChannel;
    Poco::AutoPtr<Poco::SplitterChannel> splitterChannel;
    Poco::AutoPtr<Poco::ConsoleChannel> consoleChannel;
    Poco::AutoPtr<Poco::PatternFormatter> fileFormatter;
    Poco::AutoPtr<Poco::PatternFormatter> consoleFormatter;
    Poco::AutoPtr<Poco::FormattingChannel> fileFormattingChannel;
    Poco::AutoPtr<Poco::FormattingChannel> consoleFormattingChannel;
    Poco::AutoPtr<Poco::JsonChannel> jsonChannel;
};

// Installs the sinks on the root logger and sets its level. An empty logFolder means no log file; the file
// is named "<name>.<pid>.log". Files in the folder that are 7 days old or older are deleted first.
LoggingChannels &setupLogging(LoggingChannels &channels, bool console, Poco::JsonChannel::Callback callback,
                              const std::string &logFolder, const std::string &name, int level);

// Detaches every sink from the root logger and releases what setupLogging created.
void teardownLogging(LoggingChannels &channels);

} // namespace Corvane
