// The device manager against the simulated controller, over HTTP on 127.0.0.1 or over the CP2130 fake (fixed
// 22/48-byte packets, five variables per request, fast timing), in virtual time.
#pragma once

#include "CapabilityFlags.h"
#include "ComManager.h"
#include "ComSessionState.h"
#include "ControllerSimulator.h"
#include "FakeClock.h"
#include "FakeCp2130UsbDevice.h"
#include "FakeUsbBackend.h"
#include "LogCapture.h"
#include "SimulatedController.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Corvane::Testing {

enum class Link { Http, Cp2130 };

inline const char *linkText(Link link)
{
    return link == Link::Http ? "Http" : "Cp2130";
}

// The parameter as GoogleTest names the test and prints it beside the name.
inline std::string linkName(const ::testing::TestParamInfo<Link> &info)
{
    return linkText(info.param);
}
inline void PrintTo(Link link, std::ostream *out)
{
    *out << linkText(link);
}

class ComManagerFixture {
public:
    ComManagerFixture()
    {
        capabilityFlags = {};
        comSessionState = {};
        // A long idle period keeps the HTTP keep-alive task out of the exchanges under test.
        http.setDefaultKeepAlive("timeout=100000");
        http.attach(&controller);
        bridge->setResponder(controller.encodedResponder());
        usb.add(bridge);
    }

    ~ComManagerFixture()
    {
        manager.disconnect();
        http.attach(nullptr);
        capabilityFlags = {};
        comSessionState = {};
    }

    ComManagerFixture(const ComManagerFixture &) = delete;
    ComManagerFixture &operator=(const ComManagerFixture &) = delete;

    // Connects the manager over `link` as `user` with `password` (no login yet).
    bool connect(Link link, const std::string &user = "admin", const std::string &password = "Admin-1234")
    {
        if (link == Link::Http) {
            return manager.connect("http", http.address(), user, password);
        }
        return manager.connect("usb", "CP-0001", user, password);
    }

    // Connects and logs in with the session's user and password.
    bool connectAndLogin(Link link, const std::string &user = "admin", const std::string &password = "Admin-1234")
    {
        if (!connect(link, user, password)) {
            return false;
        }
        u8 seconds = 0;
        ZANUserRecord record{};
        return manager.verifyPassword(user.c_str(), password.c_str(), &seconds, &record) == 0;
    }

    void setRevision(u32 revision)
    {
        controller.configure([revision](SimulatedController::State &s) { s.revision = revision; });
    }

    // The requests of the last operation only.
    void forget() { controller.clearRequests(); }

    ScopedFakeClock clock;
    LogCapture log;
    SimulatedController controller{33};
    ControllerSimulator http;
    FakeUsbBackend usb;
    std::shared_ptr<FakeCp2130UsbDevice> bridge = std::make_shared<FakeCp2130UsbDevice>("CP-0001");
    ComManager manager;
};

// A fixture for tests that run over both links.
class ComManagerLinkTest : public ::testing::TestWithParam<Link>, public ComManagerFixture {
protected:
    Link link() const { return GetParam(); }
    bool connect(const std::string &user = "admin", const std::string &password = "Admin-1234")
    {
        return ComManagerFixture::connect(link(), user, password);
    }
    bool connectAndLogin(const std::string &user = "admin", const std::string &password = "Admin-1234")
    {
        return ComManagerFixture::connectAndLogin(link(), user, password);
    }
};

} // namespace Corvane::Testing
