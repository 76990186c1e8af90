/*
 * Splits a device string at its first "://" into transport, scheme and address; a string without
 * that separator is matched as a keyword, else taken as an HTTPS host.
 */
#include "DeviceString.h"

#include <cctype>

namespace Corvane {

namespace {

std::string lowerCase(std::string text)
{
    for (char &c : text) {
        // A negative char other than EOF passed to std::tolower is undefined behaviour, hence the
        // unsigned cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

bool parseDeviceString(std::string deviceString, DeviceTarget &target)
{
    target = DeviceTarget{};
    const std::size_t separator = deviceString.size() >= 3 ? deviceString.find("://") : std::string::npos;
    if (separator == std::string::npos) {
        const std::string word = lowerCase(deviceString);
        if (word.empty() || word == "usb") {
            target.kind = TransportUsb;
            target.scheme = "usb";
        } else if (word == "mock" || word == "mock_zan") {
            target.kind = TransportMock;
            target.scheme = "mock";
        } else {
            // "Ctrl:8080" ends here as https with address "ctrl:8080".
            target.kind = TransportHttp;
            target.scheme = "https";
            target.address = word;
        }
        return true;
    }

    const std::string scheme = lowerCase(deviceString.substr(0, separator));
    target.address = deviceString.substr(separator + 3);
    if (scheme == "usb") {
        target.kind = TransportUsb;
        target.scheme = scheme;
    } else if (scheme == "http" || scheme == "https") {
        target.kind = TransportHttp;
        target.scheme = scheme;
    } else if (scheme == "mock" || scheme == "mock_zan") {
        target.kind = TransportMock;
        target.scheme = "mock";
    } else {
        // The address is already filled in, so a refused scheme resets the target to
        // TransportNone.
        target = DeviceTarget{};
        return false;
    }
    return true;
}

} // namespace Corvane
