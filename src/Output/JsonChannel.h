// Log channel that hands each message's priority and text to a callback instead of printing it.
#pragma once

#include <Poco/Channel.h>
#include <Poco/Message.h>

#include <string>

namespace Poco {

class JsonChannel : public Channel {
public:
    // Receives the message priority and its own copy of the text.
    using Callback = void (*)(int priority, std::string text);

    explicit JsonChannel(Callback callback);

    // Runs the callback on the logging thread; callers that write output serialise it themselves.
    void log(const Message &msg) override;

protected:
    ~JsonChannel() override;

private:
    Callback _callback;
};

} // namespace Poco
