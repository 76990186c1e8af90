/*
 * Turns a device type and an address into an opened transport, or null. The public open sends
 * "usb" to openUsb and the two HTTP types to openHttp; each builds its transport, opens it and
 * passes ownership on only when that worked, so a failed transport is destroyed on the way out.
 * Port 0 is the mark between splitHostPort and openHttp for an address without a colon.
 */
#include "CtrlInterfaceFactory.h"

#include "CtrlHttpInterface.h"
#include "CtrlHttpsInterface.h"
#include "CtrlUsbDetector.h"
#include "Log.h"

#include <algorithm>

namespace CtrlInterfaceFactory {

namespace {

std::unique_ptr<ICtrlInterface> openUsb(const std::string &address)
{
    if (address.empty()) {
        ZAN_LOG_INFO("Opening USB channel from first available device");
    } else {
        ZAN_LOG_INFO("Opening USB channel to device #%s", address);
    }
    // The detector's own search is over when it returns, so a bridge transport walks the bus again
    // in open() and can still fail if the device was unplugged in between.
    std::unique_ptr<ICtrlUsbInterface> transport = CtrlUsbDetector::createInterface(address);
    if (!transport) {
        ZAN_LOG_ERROR("No USB device found");
        return nullptr;
    }
    if (!transport->open()) {
        ZAN_LOG_ERROR("Cannot open USB channel");
        return nullptr;
    }
    return transport;
}

std::unique_ptr<ICtrlInterface> openHttp(const std::string &deviceType, const std::string &address)
{
    ZAN_LOG_INFO("Opening %s connection", deviceType);
    std::string host;
    u16 port = 0;
    if (!splitHostPort(address, host, port)) {
        ZAN_LOG_ERROR("Cannot parse connection address");
        return nullptr;
    }
    std::unique_ptr<CtrlHttpInterface> transport;
    if (deviceType == "http") {
        transport = std::make_unique<CtrlHttpInterface>();
    } else {
        transport = std::make_unique<CtrlHttpsInterface>();
    }
    const bool connected = port != 0 ? transport->connect(host, port) : transport->connect(host);
    if (!connected) {
        ZAN_LOG_ERROR("Cannot open %s connection", deviceType);
        return nullptr;
    }
    return transport;
}

} // namespace

std::unique_ptr<ICtrlInterface> open(const std::string &deviceType, const std::string &address)
{
    if (deviceType == "usb") {
        return openUsb(address);
    }
    if (deviceType == "http" || deviceType == "https") {
        return openHttp(deviceType, address);
    }
    ZAN_LOG_ERROR("Cannot recognize device type");
    return nullptr;
}

bool splitHostPort(const std::string &address, std::string &host, u16 &port)
{
    const std::size_t colon = address.find(':');
    if (colon == std::string::npos) {
        host = address;
        port = 0;
        return true;
    }
    host = address.substr(0, colon);
    u64 value = 0;
    for (std::size_t i = colon + 1; i < address.size(); ++i) {
        const char c = address[i];
        // Reading ends at the first character that is not a digit: "host:8080/x" gives 8080, while
        // "host:" and "host:x" leave the value 0 and fail below.
        if (c < '0' || c > '9') {
            break;
        }
        // The cap keeps a long run of digits from overflowing; once reached, the value stays at
        // 1,000,000 and is still refused below.
        value = std::min<u64>(value * 10 + static_cast<u64>(c - '0'), 1'000'000);
    }
    // Above 65535 the number names no port; cutting it to 16 bits would reach a wrong one.
    if (value == 0 || value >= 65535) {
        port = 0;
        return false;
    }
    port = static_cast<u16>(value);
    return true;
}

} // namespace CtrlInterfaceFactory
