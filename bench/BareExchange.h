// The reference of the device-manager benches: one safety packet PUT to the controller's raw-command path on a
// kept-alive session and its whole reply read, with nothing of the device manager around it.
#pragma once

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>

#include <cstddef>
#include <cstdint>
#include <sstream>

namespace Corvane::Bench {

// Returns the size of the reply's body.
inline std::size_t bareExchange(Poco::Net::HTTPClientSession &session, const std::uint8_t *bytes, std::uint16_t length)
{
    Poco::Net::HTTPRequest put(Poco::Net::HTTPRequest::HTTP_PUT, "/singleRawCommand", Poco::Net::HTTPMessage::HTTP_1_1);
    put.setContentLength(length);
    put.setContentType("application/octet-stream");
    session.sendRequest(put).write(reinterpret_cast<const char *>(bytes), length).flush();
    Poco::Net::HTTPResponse reply;
    std::istream &body = session.receiveResponse(reply);
    std::ostringstream sink;
    Poco::StreamCopier::copyStream(body, sink);
    return sink.str().size();
}

} // namespace Corvane::Bench
