/*
 * Checks the update managers behind their common sequence: start the process, send the manifest,
 * send the file, stop the process. The HTTP and bulk USB managers talk over their real link
 * classes to a simulated controller, whose recorded requests and installed components are then
 * compared. The third manager drives boot-loader operations instead, and a recorder stands in for
 * them. Scripted replies replace the simulated ones where a test needs an answer the controller
 * would not give.
 */
#include "BinaryNotSecureUpdateManager.h"
#include "BinarySecureUpdateManager.h"
#include "ControllerSimulator.h"
#include "CtrlBulkUsbInterface.h"
#include "CtrlHttpInterface.h"
#include "CtrlUsbInterface.h"
#include "FakeBulkUsbDevice.h"
#include "FakeClock.h"
#include "FakeUsbBackend.h"
#include "HttpJSONSecureUpdateManager.h"
#include "LogCapture.h"
#include "SimulatedController.h"
#include "UpdateResponse.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace Corvane::Testing {
namespace {

// Gives 5, 18, 31 and so on, repeating only after 256 bytes, so a chunk sent twice or from the
// wrong offset changes the result.
std::vector<u8> bytesOf(std::size_t size)
{
    std::vector<u8> out(size);
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<u8>(i * 13 + 5);
    }
    return out;
}

// A transport of none of the known kinds.
class OtherTransport : public ICtrlInterface {
public:
    bool supportsReadPolling() override { return false; }
    int write(const u8 *, u32) override { return -1; }
    int read(u8 *, u32, u32) override { return -1; }
    int waitForReconnection() override { return 0; }
    bool supportsSecureUpdate() override { return false; }
    int writeTo(const void *, u8, const void *, u32, const u8 *, u32, int) override { return -1; }
    int readFrom(const void *, u8 *, u32, u32) override { return -1; }
};

TEST(PackagedUpdateManagerFactoryTest, PicksTheManagerByTransportKind)
{
    // None of the transports is connected or opened: the factory decides by the kind of object
    // alone.
    CtrlHttpInterface http;
    CtrlBulkUsbInterface bulk("", 500, CtrlBulkUsbInterface::kStVendorId, CtrlBulkUsbInterface::kStProductId);
    CtrlUsbInterface bridge("", 500);
    OtherTransport other;
    // The manager is a temporary that lives until the end of the statement, so the raw pointer may
    // be compared here but not kept.
    EXPECT_NE(dynamic_cast<HttpJSONSecureUpdateManager *>(createPackagedUpdateManager(&http).get()), nullptr);
    EXPECT_NE(dynamic_cast<BinarySecureUpdateManager *>(createPackagedUpdateManager(&bulk).get()), nullptr);
    EXPECT_NE(dynamic_cast<BinaryNotSecureUpdateManager *>(createPackagedUpdateManager(&bridge).get()), nullptr);
    // An unknown transport and a null one both give a null manager, which callers must check for.
    EXPECT_EQ(createPackagedUpdateManager(&other), nullptr);
    EXPECT_EQ(createPackagedUpdateManager(nullptr), nullptr);
}

TEST(UpdateResponseTest, ReadsErrorAndChunkSize)
{
    UpdateResponse r;
    EXPECT_TRUE(r.parse(R"({"error":0,"maxChunkSize":1024})"));
    EXPECT_EQ(r.getError(), 0);
    EXPECT_EQ(r.getMaxChunkSize(), 1024);
    EXPECT_TRUE(r.parse(R"({"error":true,"maxChunkSize":12.9})"));
    // true counts as 1, and 12.9 is cut to 12.
    EXPECT_EQ(r.getError(), 1);
    EXPECT_EQ(r.getMaxChunkSize(), 12);
    EXPECT_TRUE(r.parse(R"({"error":null})"));
    // The reply has no maxChunkSize, and the 12 of the reply before must not survive; a null error
    // still counts as present and parses.
    EXPECT_EQ(r.getMaxChunkSize(), 0);
    // error is the required member: a chunk size alone does not make a valid reply.
    EXPECT_FALSE(r.parse(R"({"maxChunkSize":4})"));
    EXPECT_FALSE(r.parse("[1]"));
    EXPECT_FALSE(r.parse(nullptr));
    EXPECT_THROW(r.parse("{"), nlohmann::json::parse_error);
    EXPECT_THROW(r.parse(R"({"error":"0"})"), nlohmann::json::type_error);
    EXPECT_TRUE(r.parse(R"({"error":1e20,"maxChunkSize":-5})"));
    // 1e20 fits no int, so no exact number is asked for; what matters is that it does not turn
    // into 0 and pass for success.
    EXPECT_NE(r.getError(), 0);
}

// Connects a real HTTP link to a simulator in the same process, which passes requests on to the
// simulated controller. Members are destroyed in reverse order, so the manager goes before the
// link it points to and the simulator before the controller.
class HttpManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.attach(&controller);
        ASSERT_TRUE(link.connect("127.0.0.1", sim.port()));
        // Cleared after connecting, so the requests a test looks up by index are its own.
        sim.clearRecords();
    }
    void TearDown() override { sim.attach(nullptr); }

    SimulatedController controller;
    ControllerSimulator sim;
    CtrlHttpInterface link;
    HttpJSONSecureUpdateManager manager{&link};
    LogCapture log;
};

TEST_F(HttpManagerTest, OneComponentOverTheKeepAliveSession)
{
    const std::vector<u8> binary = bytesOf(5000);
    u32 chunk = 0;
    ASSERT_EQ(manager.startProcess(3), 0);
    ASSERT_EQ(manager.startManifest(&chunk), 0);
    EXPECT_EQ(chunk, 1024u);
    // The numbers are the start, the end and the total size, with the end not included; the later
    // chunk calls use the same order.
    ASSERT_EQ(manager.sendChunkManifest("f.bin.mf", binary.data(), 0, 10, 10), 0);
    ASSERT_EQ(manager.stopManifest(), 0);
    ASSERT_EQ(manager.startFile(&chunk, 0x5, 25000), 0);
    // The step is the chunk size the controller gave. For 5000 bytes the chunks start at 0, 1024,
    // 2048, 3072 and 4096, and the minimum cuts the last one short.
    for (u32 offset = 0; offset < binary.size(); offset += chunk) {
        ASSERT_EQ(manager.sendChunkFile("f.bin", binary.data(), offset,
                                        std::min<u32>(offset + chunk, static_cast<u32>(binary.size())),
                                        static_cast<u32>(binary.size())),
                  0);
    }
    ASSERT_EQ(manager.stopFile(), 0);
    ASSERT_EQ(manager.stopProcess(true), 0);
    EXPECT_FALSE(manager.isRestartPending());

    const auto installed = controller.state().secureUpdate.installed;
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].binary, binary);
    EXPECT_EQ(installed[0].sensorMask, 5u);
    const auto last = sim.requests("/chunkFileUpdate").back();
    EXPECT_EQ(last.method, "PUT");
    // The header's last position is inclusive, so an end of 5000 is written as 4999, and the body
    // holds 5000 - 4096 = 904 bytes.
    EXPECT_EQ(last.header("Content-Range"), "bytes 4096-4999/5000");
    EXPECT_EQ(last.body.size(), 904u);
    // Only the mask goes into the body; the 25000 passed to startFile does not appear in it.
    EXPECT_EQ(sim.requests("/startFileUpdate")[0].bodyText(), R"({"sensorMask":5})");
    EXPECT_EQ(sim.requests("/stopProcessUpdate")[0].bodyText(), R"({"force":1})");
    EXPECT_EQ(sim.connectionCount(), 1u); // everything on the one keep-alive session
}

TEST_F(HttpManagerTest, RepliesThatFailTheRequest)
{
    struct Case {
        // One scripted reply with the code it must lead to; a null log means that no particular
        // text is asked for.
        const char *what;
        SimStep step;
        int result;
        const char *log;
    };
    // A reply with status 200 but an unusable or failing body gives -2. With status 500 the result
    // depends on the body: the JSON error 1119 gives -8, plain text gives -3.
    const std::vector<Case> cases = {
        {"error number", SimStep::httpStatus(200, "OK", "application/json", R"({"error":3})"), -2, "Update error: 3"},
        {"no error member", SimStep::httpStatus(200, "OK", "application/json", R"({"maxChunkSize":3})"), -2,
         "Cannot parse response"},
        {"not JSON", SimStep::httpStatus(200, "OK", "application/json", "<html>"), -2, "Cannot parse response"},
        {"over 1023 bytes",
         SimStep::httpStatus(200, "OK", "application/json", R"({"error":0,"x":")" + std::string(1100, 'x') + "\"}"), -2,
         "Cannot parse response"},
        {"GA/Internal", SimStep::httpStatus(500, "Error", "application/json", R"({"error": 1119})"), -8, nullptr},
        {"server error", SimStep::httpStatus(500, "Error", "text/plain", "boom"), -3, nullptr},
    };
    for (const Case &c : cases) {
        log.clear();
        // The reply is bound to one path, so it can only answer the stopManifest call that
        // follows.
        sim.script(SimStep(c.step).on("/stopManifestUpdate"));
        EXPECT_EQ(manager.stopManifest(), c.result) << c.what;
        if (c.log != nullptr) {
            EXPECT_TRUE(log.contains(c.log)) << c.what;
        }
    }
    // An empty reply to a start request succeeds without a chunk size.
    sim.script(SimStep::httpStatus(200, "OK", "application/json", "").on("/startManifestUpdate"));
    // Starting at 7 makes the 0 below meaningful: the call itself must have written it.
    u32 chunk = 7;
    EXPECT_EQ(manager.startManifest(&chunk), 0);
    EXPECT_EQ(chunk, 0u);
    // A mask of 0 sends no body at all.
    EXPECT_EQ(manager.startFile(&chunk, 0, -1), -2); // the simulated controller wants a manifest first
    const auto startFile = sim.requests("/startFileUpdate").back();
    EXPECT_TRUE(startFile.body.empty());
    // The length is still sent as 0, while a Content-Type would describe a body that is not there.
    EXPECT_EQ(startFile.header("Content-Length"), "0");
    EXPECT_FALSE(startFile.hasHeader("Content-Type"));
}

// Puts the manager and its real bulk link on a fake USB device. Scripted replies are used up
// first, in the order they were added; after that the simulated controller answers from the
// request's payload.
class BulkManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        usb.add(device);
        device->setResponder([this](const FakeBulkUsbDevice::Request &r) -> std::vector<u8> {
            if (!scripted.empty()) {
                // The reply is copied out before erase, which would otherwise destroy the bytes
                // about to be returned.
                auto reply = scripted.front();
                scripted.erase(scripted.begin());
                return reply;
            }
            return controller.answerUpdateCommand(r.payload);
        });
        ASSERT_TRUE(link.open());
    }
    // Closed here while every member still exists, since the responder uses scripted, which is
    // destroyed before the link.
    void TearDown() override { link.close(); }

    // at() throws for an index with no request, so a command that was not sent fails the test
    // instead of reading past the list.
    std::vector<u8> sent(std::size_t index) const { return device->requests.at(index).payload; }

    ScopedFakeClock clock;
    LogCapture log;
    FakeUsbBackend usb;
    // Shared with the fake backend, so a test can read the recorded requests while the link uses
    // the device.
    std::shared_ptr<FakeBulkUsbDevice> device =
        std::make_shared<FakeBulkUsbDevice>(0x0483, 0xA437, "ST-0042", "K420B-X1 ST-0042");
    // The two ids must equal those of the fake device above, or open finds nothing to match.
    CtrlBulkUsbInterface link{"", 500, 0x0483, 0xA437};
    SimulatedController controller;
    BinarySecureUpdateManager manager{&link};
    std::vector<std::vector<u8>> scripted;
};

TEST_F(BulkManagerTest, CommandsOnEndpointTwoWithTheirExactBytes)
{
    ASSERT_EQ(manager.startProcess(1), 0);
    // A command is a run of records: one tag byte, a length of four bytes with the lowest first,
    // then the value. Here these are tag 1 with 0, tag 2 with 1 and a closing tag 0 with 0, six
    // bytes each.
    const std::vector<u8> start = {1, 1, 0, 0, 0, 0, 2, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(sent(0), start);
    EXPECT_EQ(device->requests[0].endpoint, 2);
    EXPECT_EQ(device->requests[0].kind, 1);

    const std::vector<u8> manifest = bytesOf(40);
    const std::vector<u8> binary = bytesOf(3000);
    u32 chunk = 0;
    ASSERT_EQ(manager.startManifest(&chunk), 0);
    ASSERT_EQ(manager.sendChunkManifest("c.bin.mf", manifest.data(), 0, 40, 40), 0);
    ASSERT_EQ(manager.stopManifest(), 0);
    ASSERT_EQ(manager.startFile(&chunk, 0, -1), 0);
    EXPECT_EQ(chunk, 1024u);
    // Tag 255 carries the mask even when it is 0.
    const std::vector<u8> startFile = {1, 1, 0, 0, 0, 4, 255, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    // Index 4 holds because each earlier call sent exactly one request: process start, manifest
    // start, one manifest chunk and manifest stop.
    EXPECT_EQ(sent(4), startFile);
    // The 3000 bytes go out in three chunks, the last holding 3000 - 2048 = 952 bytes.
    for (u32 offset = 0; offset < binary.size(); offset += chunk) {
        ASSERT_EQ(manager.sendChunkFile("c.bin", binary.data(), offset, std::min<u32>(offset + chunk, 3000), 3000), 0);
    }
    ASSERT_EQ(manager.stopFile(), 0);
    ASSERT_EQ(manager.stopProcess(false), 0);
    const auto installed = controller.state().secureUpdate.installed;
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].binary, binary);
    EXPECT_EQ(installed[0].manifest, manifest);
    EXPECT_EQ(controller.state().secureUpdate.fileNames.back(), "c.bin");
}

TEST_F(BulkManagerTest, RepliesAndCommandsThatFail)
{
    u32 chunk = 0;
    // Result tag 8 only, no chunk size: -1.
    scripted.push_back({8, 4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(manager.startManifest(&chunk), -1);
    // No result tag: -3.
    scripted.push_back({9, 4, 0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0});
    // The reply does carry the chunk size, 0 4 0 0 for 1024 under tag 9, but without a result it
    // still counts as failed.
    EXPECT_EQ(manager.startManifest(&chunk), -3);
    // The controller's own result is passed on.
    scripted.push_back({8, 4, 0, 0, 0, 7, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    // A positive code is thus the controller's and a negative one the manager's own, so callers
    // must test for non-zero rather than below zero.
    EXPECT_EQ(manager.stopFile(), 7);
    EXPECT_TRUE(log.contains("BinarySecureUpdateManager <== responseError: 7"));
    // An unknown tag does not decode.
    scripted.push_back({77, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    // Tag 77 has a well-formed length and value, so the tag alone causes the failure; the exact
    // code is left open.
    EXPECT_LT(manager.stopFile(), 0);
    // A chunk and a name that do not fit the command buffer fail before anything is sent.
    const std::size_t before = device->requests.size();
    const std::vector<u8> data = bytesOf(1400);
    EXPECT_EQ(manager.sendChunkFile(std::string(50, 'n'), data.data(), 0, 1400, 1400), -1);
    // An unchanged count shows that the manager refused the chunk itself, without sending part of
    // it.
    EXPECT_EQ(device->requests.size(), before);
}

// Records what the not-secure manager asks of the boot-loader operations.
class RecordingBootloader : public IBootloaderUpdateOperations {
public:
    // The comma operator runs note first, then writes the chunk size, and finally yields 0 as the
    // result. size must therefore not be null.
    int startBootloaderController(u32 *size) override { return note("startBootloaderController", 0, 0), *size = 32, 0; }
    int sendFlashController(const u8 *, u32 o, u32 e, u32) override { return note("sendFlashController", o, e); }
    int terminateUpdateController() override { return note("terminateUpdateController", 0, 0); }
    int startBootloaderSlaves(u32 mask, u32 *size) override
    {
        return note("startBootloaderSlaves", mask, 0), *size = 32, 0;
    }
    int sendFlashSlaves(const u8 *, u32 o, u32 e, u32) override { return note("sendFlashSlaves", o, e); }
    int terminateUpdateSlaves() override { return note("terminateUpdateSlaves", 0, 0); }
    int startBootloaderUpload(u32 node) override { return note("startBootloaderUpload", node, 0); }
    // Offers 200 bytes where the two start calls above offer 32, so a test can tell which call a
    // chunk size came from.
    int openSensorFwUpdateSession(u32 length, u32 *size) override
    {
        return note("openSensorFwUpdateSession", length, 0), *size = 200, 0;
    }
    int sendFwData(const u8 *, u32 o, u32 e, u32) override { return note("sendFwData", o, e); }
    int closeSensorFwUpdateSession(u32 crc) override { return note("closeSensorFwUpdateSession", crc, 0); }

    // Holds the calls in order, each with its name and two numbers; a number the operation does
    // not have is recorded as 0. The data pointers are not recorded, which lets tests pass null
    // for them.
    std::vector<std::tuple<std::string, u32, u32>> calls;

private:
    // Returns 0 so that every operation succeeds and the manager goes on to its next step.
    int note(const char *what, u32 a, u32 b)
    {
        calls.emplace_back(what, a, b);
        return 0;
    }
};

TEST(BinaryNotSecureUpdateManagerTest, MapsEachDestinationOnItsBootLoaderOperations)
{
    CtrlUsbInterface bridge("", 500);
    BinaryNotSecureUpdateManager manager(&bridge);
    RecordingBootloader boot;
    // The length and the checksum are handed over in advance, since startFile and stopFile have no
    // parameters for them; they come back in the open and close calls below.
    manager.bind(&boot, 1000, 0xCAFE);
    u32 chunk = 0;
    ASSERT_EQ(manager.startProcess(3), 0);
    ASSERT_EQ(manager.startManifest(&chunk), 0);
    // The largest u32 lets a manifest go in one chunk. The manager accepts it, but no boot-loader
    // call results, as the list below shows.
    EXPECT_EQ(chunk, 0xFFFFFFFFu);
    EXPECT_EQ(manager.sendChunkManifest("x.mf", nullptr, 0, 10, 10), 0);
    EXPECT_EQ(manager.stopManifest(), 0);
    // For destination 3 this makes two calls: the upload start gets the 0x4 as its node, then the
    // session is opened, which supplies the chunk size of 200.
    ASSERT_EQ(manager.startFile(&chunk, 0x4, 25000), 0);
    EXPECT_EQ(chunk, 200u);
    EXPECT_EQ(manager.sendChunkFile("x", nullptr, 0, 200, 1000), 0);
    EXPECT_EQ(manager.stopFile(), 0);
    EXPECT_EQ(manager.stopProcess(true), 0);
    using Call = std::tuple<std::string, u32, u32>;
    // The list is compared as a whole, so it also proves that the manifest steps and stopProcess
    // called nothing.
    EXPECT_EQ(boot.calls, (std::vector<Call>{{"startBootloaderUpload", 4, 0},
                                             {"openSensorFwUpdateSession", 1000, 0},
                                             {"sendFwData", 0, 200},
                                             {"closeSensorFwUpdateSession", 0xCAFE, 0}}));
    boot.calls.clear();
    // Return values are ignored here because the recorded list covers the outcome. Destination 1
    // leads to the controller's calls and destination 2 to the slaves', with the mask 3 passed on;
    // no manifest is needed before the file.
    manager.startProcess(1);
    manager.startFile(&chunk, 0, -1);
    manager.sendChunkFile("x", nullptr, 32, 64, 1000);
    manager.stopFile();
    manager.startProcess(2);
    manager.startFile(&chunk, 0x3, -1);
    manager.sendChunkFile("x", nullptr, 0, 32, 1000);
    manager.stopFile();
    EXPECT_EQ(boot.calls, (std::vector<Call>{{"startBootloaderController", 0, 0},
                                             {"sendFlashController", 32, 64},
                                             {"terminateUpdateController", 0, 0},
                                             {"startBootloaderSlaves", 3, 0},
                                             {"sendFlashSlaves", 0, 32},
                                             {"terminateUpdateSlaves", 0, 0}}));
    // Nothing of a component for the communication module goes over this link.
    boot.calls.clear();
    manager.startProcess(0);
    // Each file step fails with -1 by itself, so even a caller that ignores the first failure
    // sends nothing.
    EXPECT_EQ(manager.startFile(&chunk, 0, -1), -1);
    EXPECT_EQ(manager.sendChunkFile("x", nullptr, 0, 32, 1000), -1);
    EXPECT_EQ(manager.stopFile(), -1);
    EXPECT_TRUE(boot.calls.empty());
}

} // namespace
} // namespace Corvane::Testing
