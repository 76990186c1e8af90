/*
 * Root logger messages go to a channel that stores them under a mutex, until the destructor puts
 * the earlier channel and level back. Readers get copies, so a test can walk through them while
 * other threads log. Nested captures must end in reverse order, since each restores what it found.
 */
#include "LogCapture.h"

#include <Poco/Logger.h>
#include <Poco/Message.h>

#include <algorithm>

namespace Corvane::Testing {

class LogCapture::Channel : public Poco::Channel {
public:
    void log(const Poco::Message &msg) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.emplace_back(static_cast<int>(msg.getPriority()), msg.getText());
    }

    mutable std::mutex mutex;
    std::vector<std::pair<int, std::string>> entries;
};

// The `true` takes a reference of its own, so the earlier channel outlives its replacement in the
// root logger.
LogCapture::LogCapture(int level)
    : _channel(new Channel), _previousChannel(Poco::Logger::root().getChannel(), true),
      _previousLevel(Poco::Logger::root().getLevel())
{
    Poco::Logger::root().setChannel(_channel);
    Poco::Logger::root().setLevel(level);
}

LogCapture::~LogCapture()
{
    Poco::Logger::root().setChannel(_previousChannel);
    Poco::Logger::root().setLevel(_previousLevel);
}

std::vector<std::pair<int, std::string>> LogCapture::entries() const
{
    std::lock_guard<std::mutex> lock(_channel->mutex);
    return _channel->entries;
}

std::vector<std::string> LogCapture::texts() const
{
    std::vector<std::string> result;
    for (const auto &entry : entries()) {
        result.push_back(entry.second);
    }
    return result;
}

bool LogCapture::contains(const std::string &text) const
{
    const auto all = texts();
    // Compares whole texts; a part of a message does not match.
    return std::find(all.begin(), all.end(), text) != all.end();
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(_channel->mutex);
    _channel->entries.clear();
}

} // namespace Corvane::Testing
