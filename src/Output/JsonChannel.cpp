/*
 * Forwards log messages to a plain function pointer; with a null pointer they are dropped without
 * error.
 */
#include "JsonChannel.h"

namespace Poco {

JsonChannel::JsonChannel(Callback callback) : _callback(callback) {}

JsonChannel::~JsonChannel() = default;

void JsonChannel::log(const Message &msg)
{
    if (_callback != nullptr) {
        _callback(static_cast<int>(msg.getPriority()), msg.getText());
    }
}

} // namespace Poco
