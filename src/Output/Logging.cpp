/*
 * Builds the chain that log messages take: root logger, splitter, then a file sink, a console sink
 * or both. The file and console sinks pass through a formatting channel, while a callback sink
 * gets the bare text. The caller's LoggingChannels holds references to the parts until
 * teardownLogging or the next setupLogging drops them.
 */
#include "Logging.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/File.h>
#include <Poco/Logger.h>
#include <Poco/Path.h>
#include <Poco/Process.h>
#include <Poco/Timestamp.h>

namespace Corvane {

namespace {

constexpr Poco::Timestamp::TimeDiff kLogFileMaxAge = 604800000000LL; // 7 days in microseconds

// Deletes every regular file of the folder (no descent) that is at least 7 days old. The first error of the
// file system ends the clean-up quietly: old logs are a nuisance, not a reason to refuse logging.
void removeOldFiles(const std::string &folder)
{
    try {
        const Poco::Timestamp now;
        Poco::DirectoryIterator end;
        for (Poco::DirectoryIterator it(folder); it != end; ++it) {
            Poco::File entry(it->path());
            if (!entry.isFile()) {
                continue;
            }
            if (now - entry.getLastModified() >= kLogFileMaxAge) {
                entry.remove();
            }
        }
    } catch (const Poco::Exception &) {
    } catch (const std::exception &) {
    }
}

// Called once for the file sink and once for the console sink, so they share the line pattern but
// no formatter object. Times are printed in local time.
Poco::AutoPtr<Poco::PatternFormatter> makeFormatter()
{
    Poco::AutoPtr<Poco::PatternFormatter> formatter(new Poco::PatternFormatter);
    formatter->setProperty("pattern", kLogLinePattern);
    formatter->setProperty("times", "local");
    return formatter;
}

} // namespace

LoggingChannels &setupLogging(LoggingChannels &channels, bool console, Poco::JsonChannel::Callback callback,
                              const std::string &logFolder, const std::string &name, int level)
{
    channels = LoggingChannels{};
    channels.splitterChannel = new Poco::SplitterChannel;

    if (!logFolder.empty()) {
        // A folder that cannot be created throws here, while the root logger still has its
        // previous channel.
        Poco::File(logFolder).createDirectories();
        removeOldFiles(logFolder);

        Poco::Path path(logFolder);
        // Mark the last component as a folder; otherwise setFileName would replace it, and a
        // folder "logs/app" would put the file into "logs".
        path.makeDirectory();
        path.setFileName(name + "." + std::to_string(Poco::Process::id()) + ".log");

        channels.fileChannel = new Poco::SimpleFileChannel;
        channels.fileChannel->setProperty("path", path.toString());
        channels.fileChannel->setProperty("rotation", "10 M");
        channels.fileFormatter = makeFormatter();
        channels.fileFormattingChannel = new Poco::FormattingChannel(channels.fileFormatter, channels.fileChannel);
        channels.splitterChannel->addChannel(channels.fileFormattingChannel);
    }

    if (console) {
        // A callback takes the place of the console channel, so the two never write side by side.
        if (callback != nullptr) {
            channels.jsonChannel = new Poco::JsonChannel(callback);
            channels.splitterChannel->addChannel(channels.jsonChannel);
        } else {
            channels.consoleChannel = new Poco::ConsoleChannel;
            channels.consoleFormatter = makeFormatter();
            channels.consoleFormattingChannel =
                new Poco::FormattingChannel(channels.consoleFormatter, channels.consoleChannel);
            channels.splitterChannel->addChannel(channels.consoleFormattingChannel);
        }
    }

    Poco::Logger &root = Poco::Logger::root();
    // Done last, so the root logger first sees the splitter when its sinks are already attached.
    root.setChannel(channels.splitterChannel);
    root.setLevel(level);
    return channels;
}

void teardownLogging(LoggingChannels &channels)
{
    // Detach first, so the root logger gives up its own reference to the splitter before ours are
    // dropped below.
    Poco::Logger::root().setChannel(nullptr);
    channels.jsonChannel = nullptr;
    channels.consoleFormattingChannel = nullptr;
    channels.fileFormattingChannel = nullptr;
    channels.consoleFormatter = nullptr;
    channels.fileFormatter = nullptr;
    channels.consoleChannel = nullptr;
    channels.splitterChannel = nullptr;
    channels.fileChannel = nullptr;
}

} // namespace Corvane
