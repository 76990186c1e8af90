// Captures what reaches the root logger, as (priority, text) pairs, for the lifetime of the object.
#pragma once

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Corvane::Testing {

class LogCapture {
public:
    explicit LogCapture(int level = 8);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<std::pair<int, std::string>> entries() const;
    std::vector<std::string> texts() const;
    bool contains(const std::string &text) const;
    void clear();

private:
    class Channel;
    Poco::AutoPtr<Channel> _channel;
    Poco::AutoPtr<Poco::Channel> _previousChannel;
    int _previousLevel;
};

} // namespace Corvane::Testing
