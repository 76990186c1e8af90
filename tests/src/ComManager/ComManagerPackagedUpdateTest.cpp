// The packaged firmware update against the simulated controller's update interface over HTTP, in virtual time.
#include "ComManagerFixture.h"
#include "FakeBulkUsbDevice.h"
#include "UpdateComponent.h"
#include "ZipBuilder.h"

#include <Poco/TemporaryFile.h>

#include <fstream>
#include <functional>
#include <tuple>

namespace Corvane::Testing {
namespace {

constexpr u32 kControllerVersion = 0x02000040; // accepted by the simulated controller's hardware (0x20003)
// SetUp stores this in the controller's revision words and comManifest names the same number, so
// the communication module's component applies. If the two differ, the component is left out, as
// the one for model 9 is further down.
constexpr u32 kComModel = 5;

// One call of the progress callback. The defaulted comparison lets a test match a whole report,
// both byte counts included, in one expectation.
struct Report {
    std::string component;
    std::string phase;
    int transferred;
    int total;
    bool operator==(const Report &) const = default;
};
// The callback is a free function with no fixture to write into, so its reports gather at
// namespace scope. SetUp empties the list, otherwise the checks on the first entries would see
// those of an earlier test.
std::vector<Report> g_reports;
void recordProgress(std::string component, std::string phase, int transferred, int total)
{
    g_reports.push_back({std::move(component), std::move(phase), transferred, total});
}

// Byte i is (i * 7 + seed) modulo 256, so seed 1 starts 1, 8, 15. The content depends on the
// arguments alone: a test can build the expected bytes a second time, and another seed keeps the
// components of one package apart.
std::string bytesOf(std::size_t size, u8 seed)
{
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    }
    return out;
}

// The first argument comes back as the dst of the installed component: 1 for the controller, 0 for
// the communication module, 2 for the sensors. The fourth marks the component as signed, which the
// HTTP and bulk links need and the CP2130 link turns down.
std::string controllerManifest()
{
    return ManifestBuilder::component(1, 1, 1, true, "V2.0", kControllerVersion).bytes();
}
std::string comManifest()
{
    return ManifestBuilder::component(0, 2, kComModel, true, "C1").bytes();
}
// No version is passed, so the builder's default stands. The test that has to tell old sensor
// firmware from new builds its own manifest with kNewSensorVersion instead.
std::string sensorManifest()
{
    return ManifestBuilder::component(2, 3, 1, true, "S1").bytes();
}

// The simulator records what it received as u8 vectors, while the archives are built from strings.
// This conversion lets the two be compared directly.
std::vector<u8> asBytes(const std::string &text)
{
    return {text.begin(), text.end()};
}

// Each test gets its own simulated controller, HTTP link and package file. A test changes the
// controller's state first, then calls run() and looks at the result, the recorded requests, the
// installed components and the log.
class PackagedUpdateTest : public ::testing::Test, public ComManagerFixture {
protected:
    void SetUp() override
    {
        g_reports.clear();
        controller.configure([](SimulatedController::State &s) {
            s.revisionWords[14] = kComModel;
            // Small chunks make ordinary test data span several requests: 10,000 bytes go as 4096,
            // 4096 and 1808, and a manifest goes 16 bytes at a time.
            s.secureUpdate.fileChunkSize = 4096;
            s.secureUpdate.manifestChunkSize = 16;
        });
        ASSERT_TRUE(connectAndLogin(Link::Http));
        manager.setUpdateProgressCallback(&recordProgress);
    }

    // Opening the stream truncates the file, so a second run in the same test replaces the earlier
    // package. The stream is flushed and closed as the function returns, before the caller can
    // open the path.
    std::string write(const std::string &bytes)
    {
        std::ofstream out(file.path(), std::ios::binary);
        out << bytes;
        return file.path();
    }

    // The outputs are preset so that a value left by an earlier run cannot pass for this one's. No
    // test expects 99, so finding it means that the run never set the error. The default mask lets
    // the sensors of the manifest's 0x3 through.
    bool run(const std::string &package, u8 sensorMask = 0xFF)
    {
        restarted = false;
        error = 99;
        return manager.runPackagedUpdate(write(package), false, sensorMask, &restarted, &error);
    }

    std::vector<SimInstalledComponent> installed() { return controller.state().secureUpdate.installed; }
    // The update endpoints used here all have "Update" in their path, as in /startFileUpdate, so
    // this counts update traffic and ignores the login and other requests. The search is
    // case-sensitive.
    std::size_t updateRequests()
    {
        std::size_t n = 0;
        for (const auto &r : http.requests()) {
            n += r.path.find("Update") != std::string::npos ? 1 : 0;
        }
        return n;
    }

    // Poco deletes the file at this path when the object is destroyed, so it has to live as long
    // as the runs that read it.
    Poco::TemporaryFile file;
    bool restarted = false;
    int error = 0;
};

TEST_F(PackagedUpdateTest, MultiComponentPackageUpdatesSensorsControllerAndComModuleInThatOrder)
{
    const std::string ctrl = bytesOf(10'000, 1);
    const std::string com = bytesOf(3'000, 2);
    const std::string sensors = bytesOf(5'000, 3);
    ZipBuilder zip;
    // The archive order, communication module, controller, sensors, is the reverse of the order
    // expected in the installed list. The test would therefore fail if the manager simply followed
    // the order of the entries.
    zip.add("1-com.cfw", componentArchive("com.bin", com, comManifest()).bytes());
    zip.add("2-ctrl.cfw", componentArchive("ctrl.bin", ctrl, controllerManifest()).bytes());
    zip.add("3-sensor.cfw", componentArchive("sensor.bin", sensors, sensorManifest()).bytes());
    const auto start = clock.clock().now();

    ASSERT_TRUE(run(zip.bytes(), 0x01));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(restarted);

    const auto done = installed();
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(std::tie(done[0].dst, done[0].sensorMask), std::make_tuple(u8{2}, u32{1})); // mask 0x3 & caller's 0x1
    EXPECT_EQ(done[0].binary, asBytes(sensors));
    EXPECT_EQ(done[0].manifest, asBytes(sensorManifest()));
    EXPECT_EQ(std::tie(done[1].dst, done[1].sensorMask), std::make_tuple(u8{1}, u32{0}));
    EXPECT_EQ(done[1].binary, asBytes(ctrl));
    EXPECT_EQ(done[2].dst, 0);
    EXPECT_EQ(done[2].binary, asBytes(com));

    // The wire: chunk headers, JSON bodies and file names as the controller takes them.
    const auto chunks = http.requests("/chunkFileUpdate");
    // With chunks of 4096 bytes the sensors' 5,000 bytes take two requests, the controller's
    // 10,000 take three and the communication module's 3,000 take one.
    ASSERT_EQ(chunks.size(), 2u + 3u + 1u);
    EXPECT_EQ(chunks[0].header("X-Update-Filename"), "sensor.bin");
    // The range's end is inclusive, as HTTP defines it: 4096 to 4999 is 904 bytes, the rest of
    // 5,000 after one full chunk.
    EXPECT_EQ(chunks[1].header("Content-Range"), "bytes 4096-4999/5000");
    EXPECT_EQ(chunks[1].body.size(), 904u);
    const auto manifests = http.requests("/chunkManifestUpdate");
    ASSERT_FALSE(manifests.empty());
    EXPECT_EQ(manifests[0].header("X-Update-Filename"), "sensor.bin.mf");
    EXPECT_EQ(manifests[0].header("Content-Range"), "bytes 0-15/" + std::to_string(sensorManifest().size()));
    const auto processes = http.requests("/startProcessUpdate");
    ASSERT_EQ(processes.size(), 3u);
    EXPECT_EQ(processes[0].bodyText(), R"({"dst":2})");
    EXPECT_EQ(processes[2].bodyText(), R"({"dst":0})");
    EXPECT_EQ(http.requests("/startFileUpdate")[0].bodyText(), R"({"sensorMask":1})");
    // Only the sensor component has a mask to send. For the controller the request goes out with
    // no body, and so without a content type either.
    const auto ctrlStartFile = http.requests("/startFileUpdate")[1];
    EXPECT_EQ(ctrlStartFile.bodyText(), "");
    EXPECT_FALSE(ctrlStartFile.hasHeader("Content-Type"));
    EXPECT_EQ(http.requests("/stopProcessUpdate")[0].bodyText(), R"({"force":0})");

    // Three post-component waits of 6 s and the controller's own restart wait, all in virtual time.
    EXPECT_GE(clock.clock().now() - start, std::chrono::seconds(24));
    // Progress counts manifests as well as binaries, over all the components selected. The total
    // is already complete in the first send-fw report, before a byte has been transferred.
    const int total = static_cast<int>(ctrl.size() + com.size() + sensors.size() + controllerManifest().size() +
                                       comManifest().size() + sensorManifest().size());
    ASSERT_FALSE(g_reports.empty());
    EXPECT_EQ(g_reports.front(), (Report{"none", "open-file", 0, 0}));
    EXPECT_EQ(g_reports[1], (Report{"sensor", "send-fw", 0, total}));
    // When the controller restarts, the sensors and the controller are behind it and the
    // communication module is still to come, so the count holds just the first two components with
    // their manifests.
    EXPECT_NE(std::find(g_reports.begin(), g_reports.end(),
                        Report{"ctrl", "restart",
                               static_cast<int>(sensors.size() + sensorManifest().size() + ctrl.size() +
                                                controllerManifest().size()),
                               total}),
              g_reports.end());
    EXPECT_EQ(g_reports.back(), (Report{"eth", "restart", total, total}));
    EXPECT_TRUE(log.contains("Found 3 update files"));
}

TEST_F(PackagedUpdateTest, NothingThatAppliesAnswersNothingToUpdate)
{
    ZipBuilder zip;
    // Sensors outside the caller's mask, a communication module of another model, and one without security.
    zip.add("a.cfw", componentArchive("s.bin", "S", sensorManifest()).bytes());
    // Model 9 is not the kComModel of 5 that the controller reports, so this component is passed
    // over.
    zip.add("b.cfw", componentArchive("c.bin", "C", ManifestBuilder::component(0, 2, 9, true).bytes()).bytes());
    zip.add("c.cfw", componentArchive("u.bin", "U", ManifestBuilder::component(7, 0, 0, false).bytes()).bytes());
    // A package with nothing to install is no failure: the run returns true and -7 tells the
    // caller why nothing happened. The mask of 0x00 leaves none of the manifest's sensors, since
    // 0x3 & 0x00 is 0.
    EXPECT_TRUE(run(zip.bytes(), 0x00));
    EXPECT_EQ(error, -7);
    EXPECT_EQ(updateRequests(), 0u);
    EXPECT_TRUE(log.contains("Update not selected: No sensors matches with current update file."));
    EXPECT_TRUE(log.contains("Update not selected: wrong deviceFamily or deviceModel"));
    EXPECT_TRUE(log.contains("Update not selected: No match for interface and cfw security"));
}

TEST_F(PackagedUpdateTest, HostileOrIncompatiblePackagesFailBeforeAnyUpdateRequest)
{
    const std::vector<std::pair<const char *, std::string>> cases = {
        {"no descriptor", ZipBuilder().add("x.cfw", ZipBuilder().add("a.bin", "A").bytes()).bytes()},
        {"no manifest", ZipBuilder().add("package.json", descriptorFor("a.bin")).add("a.bin", "A").bytes()},
        {"binary over 1 MiB",
         componentArchive("a.bin", std::string(UpdateComponent::kBinaryCapacity + 1, 'x'), controllerManifest())
             .bytes()},
        {"parent folder", componentArchive("a.bin", "A", controllerManifest()).add("../a", "A").bytes()},
        {"truncated",
         [] {
             const std::string whole = componentArchive("a.bin", bytesOf(4000, 1), controllerManifest()).bytes();
             // A ZIP archive ends with its end-of-central-directory record, 22 bytes when it
             // carries no comment. Cutting 30 bytes takes that record away, and with it the way to
             // the list of entries.
             return whole.substr(0, whole.size() - 30);
         }()},
        {"not a package", "plain text"},
        {"wrong controller model",
         componentArchive("a.bin", "A", ManifestBuilder::component(1, 1, 1, true, "V1", 0x01000000).bytes()).bytes()},
    };
    for (const auto &[what, package] : cases) {
        // The records are emptied for each case, so the count of update requests below belongs to
        // this package alone. The log is kept, which is why the message of the last case can be
        // looked up after the loop.
        http.clearRecords();
        EXPECT_FALSE(run(package)) << what;
        EXPECT_EQ(error, -1) << what;
        EXPECT_EQ(updateRequests(), 0u) << what;
        EXPECT_TRUE(installed().empty()) << what;
    }
    EXPECT_TRUE(log.contains("Update process error: FW revisionV1is not compatabile with hw rev2.3of the controller"));
}

TEST_F(PackagedUpdateTest, RefusedChunksAreRetriedUpToFiveAttempts)
{
    const std::string package = componentArchive("s.bin", bytesOf(100, 4), sensorManifest()).bytes();
    // Four refusals, then the fifth attempt goes through: the component is sent once, counted once.
    for (int i = 0; i < 4; ++i) {
        // The HTTP exchange itself succeeds with status 200; the refusal is only in the error
        // field of the JSON body. The step is bound to the chunk endpoint, so other requests are
        // answered as usual.
        http.script(SimStep::httpStatus(200, "OK", "application/json", R"({"error":5})").on("/chunkFileUpdate"));
    }
    ASSERT_TRUE(run(package));
    // A retry starts the whole component again from /startProcessUpdate rather than sending the
    // refused chunk once more, so four refusals and one success give five starts.
    EXPECT_EQ(http.requests("/startProcessUpdate").size(), 5u);
    ASSERT_EQ(installed().size(), 1u);
    EXPECT_EQ(installed()[0].binary, asBytes(bytesOf(100, 4)));
    // Bytes of the abandoned attempts must not stay in the count, or the transferred figure would
    // end above the total.
    EXPECT_EQ(g_reports.back().transferred, g_reports.back().total);
    EXPECT_TRUE(log.contains("Error during component s.bin update: Cannot send binary chunk at 0"));
    EXPECT_TRUE(log.contains("Update error: 5"));

    // Five refusals: the run fails and nothing is installed.
    http.clearRecords();
    // The first run left its component in this list. Without emptying it, the check that the
    // failing run installs nothing could not hold.
    controller.configure([](SimulatedController::State &s) { s.secureUpdate.installed.clear(); });
    for (int i = 0; i < 5; ++i) {
        http.script(SimStep::httpStatus(200, "OK", "application/json", R"({"error":5})").on("/chunkFileUpdate"));
    }
    EXPECT_FALSE(run(package));
    EXPECT_EQ(error, -1);
    EXPECT_TRUE(installed().empty());
    EXPECT_TRUE(log.contains("Update process error: Failed component s.bin update"));
}

TEST_F(PackagedUpdateTest, FailedFinishErrorBodyAndOversizedReplyFailTheRun)
{
    const std::string package = componentArchive("s.bin", bytesOf(100, 4), sensorManifest()).bytes();
    // Each case holds a label, the scripted reply and the log text of the step that must fail. The
    // oversized reply is valid JSON with error 0 and a chunk size, so its length of more than
    // 1,100 characters is all that sets it apart from a good one.
    const std::vector<std::tuple<const char *, SimStep, const char *>> cases = {
        {"failed finish", SimStep::httpStatus(500, "Error", "text/plain", "flash failed").on("/stopFileUpdate"),
         "Cannot stop binary"},
        {"error body", SimStep::httpStatus(200, "OK", "application/json", R"({"error":3})").on("/startFileUpdate"),
         "Cannot start binary"},
        {"reply that is no object", SimStep::httpStatus(200, "OK", "application/json", "[0]").on("/startProcessUpdate"),
         "Cannot start process"},
        {"reply that is not JSON", SimStep::httpStatus(200, "OK", "application/json", "{").on("/stopManifestUpdate"),
         "Cannot stop manifest"},
        {"oversized reply",
         SimStep::httpStatus(200, "OK", "application/json",
                             R"({"error":0,"maxChunkSize":64,"pad":")" + std::string(1100, 'p') + "\"}")
             .on("/startManifestUpdate"),
         "Cannot start manifest"},
        {"no chunk size",
         SimStep::httpStatus(200, "OK", "application/json", R"({"error":0})").on("/startManifestUpdate"),
         "Missing Chunk size in start manifest"},
    };
    for (const auto &[what, step, text] : cases) {
        log.clear();
        // Every attempt uses up one scripted reply. Five are needed to fail the run; with four,
        // the last attempt would get the normal answer and succeed.
        for (int i = 0; i < 5; ++i) {
            http.script(step);
        }
        EXPECT_FALSE(run(package)) << what;
        EXPECT_EQ(error, -1) << what;
        EXPECT_TRUE(installed().empty()) << what;
        EXPECT_TRUE(log.contains(std::string("Error during component s.bin update: ") + text)) << what;
    }
}

TEST_F(PackagedUpdateTest, ComponentThatIsNotInstalledFailsTheRun)
{
    constexpr u32 kNewSensorVersion = 0x01030000;
    const std::string sensors =
        componentArchive("s.bin", bytesOf(100, 4),
                         ManifestBuilder::component(2, 3, 1, true, "S2", kNewSensorVersion).bytes())
            .bytes();
    const std::string ctrl = componentArchive("ctrl.bin", bytesOf(500, 9), controllerManifest()).bytes();
    // The change is applied to a freshly reset update state before the run, and each of the lines
    // must then appear in the log.
    struct Case {
        const char *what;
        std::function<void(SimSecureUpdate &)> change;
        std::string package;
        std::vector<std::string> lines;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"finishing step refused", [](SimSecureUpdate &u) { u.stopProcessRefusals = 5; }, sensors,
         {"Error during component s.bin update: Cannot stop process", "Update process error: Failed component s.bin update"}},
        {"sensor keeps its firmware", [](SimSecureUpdate &u) { u.keepsOldFirmware = true; }, sensors,
         {"Component s.bin: sensor 1 runs version 0x01020003, the package's is 0x01030000",
          "Update process error: Component s.bin not installed"}},
        {"controller keeps its firmware", [](SimSecureUpdate &u) { u.keepsOldFirmware = true; }, ctrl,
         {"Component ctrl.bin: the controller runs version 0x02000010, the package's is 0x02000040",
          "Update process error: Component ctrl.bin not installed"}},
    };
    // clang-format on
    for (const Case &c : cases) {
        log.clear();
        controller.configure([&](SimulatedController::State &s) {
            // Resetting comes first because the assignment overwrites the whole update state: it
            // clears the switches and installed components of the previous case, and would also
            // wipe the chunk size and this case's change if it came after them.
            s.secureUpdate = {};
            s.secureUpdate.fileChunkSize = 4096;
            c.change(s.secureUpdate);
        });
        EXPECT_FALSE(run(c.package, 0x01)) << c.what;
        EXPECT_EQ(error, -1) << c.what;
        for (const std::string &line : c.lines) {
            EXPECT_TRUE(log.contains(line)) << c.what << ": " << line;
        }
    }

    // Refused once, the finishing step succeeds on the next attempt, and the sensor runs the new version.
    controller.configure([](SimulatedController::State &s) {
        s.secureUpdate = {};
        // With one refusal the first attempt fails at its last step and the second goes through,
        // which gives the two process starts counted below.
        s.secureUpdate.stopProcessRefusals = 1;
    });
    http.clearRecords();
    EXPECT_TRUE(run(sensors, 0x01));
    EXPECT_EQ(http.requests("/startProcessUpdate").size(), 2u);
    EXPECT_EQ(controller.state().sensors[0].firmwareVersion, kNewSensorVersion);
    // The manifest covers both sensors with 0x3, but the caller's 0x01 leaves only the first, so
    // the second keeps the version it had.
    EXPECT_EQ(controller.state().sensors[1].firmwareVersion, 0x1010007u) << "outside the caller's mask";
}

TEST_F(PackagedUpdateTest, WrongGaInternalManifestStopsAfterOneAttempt)
{
    controller.configure([](SimulatedController::State &s) { s.secureUpdate.wrongGaInternal = true; });
    EXPECT_FALSE(run(componentArchive("s.bin", "S", sensorManifest()).bytes()));
    EXPECT_EQ(error, -8);
    // Unlike a refused chunk, this error is not retried: one process start, and a code of its own,
    // -8, instead of the general -1.
    EXPECT_EQ(http.requests("/startProcessUpdate").size(), 1u);
    EXPECT_TRUE(log.contains("Error during component s.bin update: FW update error: incorrect GA/Internal type used"));
}

TEST_F(PackagedUpdateTest, ControllerThatDoesNotComeBackFailsTheRunWithTheOldFirmware)
{
    controller.configure([](SimulatedController::State &s) { s.secureUpdate.staysDownAfterRestart = true; });
    const auto start = clock.clock().now();
    EXPECT_FALSE(run(componentArchive("ctrl.bin", bytesOf(500, 9), controllerManifest()).bytes()));
    EXPECT_EQ(error, -1);
    // The restart is reported even though the run fails, so a caller has to look at this flag
    // whatever the return value is.
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(log.contains("Cannot find controller after restart"));
    EXPECT_TRUE(log.contains("Update process error: Failed component ctrl.bin update"));
    EXPECT_FALSE(capabilityFlags.fastTiming);
    // The attempts waited for the controller in virtual time.
    EXPECT_GE(clock.clock().now() - start, std::chrono::seconds(36));
}

TEST_F(PackagedUpdateTest, MissingPackageFileAndMissingConnection)
{
    EXPECT_FALSE(manager.runPackagedUpdate("/nonexistent/package.zip", false, 0xFF, &restarted, &error));
    EXPECT_EQ(error, -3);
    EXPECT_TRUE(log.contains("Cannot open Update file: /nonexistent/package.zip"));
    manager.disconnect();
    // The path is the same missing file as before, yet the error is now -2 and not -3: the
    // connection is checked before the package is opened.
    EXPECT_FALSE(manager.runPackagedUpdate("/nonexistent/package.zip", false, 0xFF, &restarted, &error));
    EXPECT_EQ(error, -2);
    EXPECT_TRUE(log.contains("Ctrl interface unknown or not supporting secure update"));
}

} // namespace
} // namespace Corvane::Testing

namespace Corvane::Testing {
namespace {

// The same run over the USB bulk link: secure-update commands on endpoint 2, safety packets on endpoint 1.
TEST(PackagedUpdateBulkTest, ComponentsGoAsSecureUpdateCommands)
{
    ComManagerFixture fixture;
    // At 1,000 bytes a chunk, both binaries below need more than one: 2,500 bytes split into three
    // and 1,200 into two.
    fixture.controller.configure([](SimulatedController::State &s) { s.secureUpdate.fileChunkSize = 1000; });
    auto bulk = std::make_shared<FakeBulkUsbDevice>(0x0483, 0xA437, "ST-0042", "K420B-X1 ST-0042");
    // The responder holds the fixture by reference, so it may only be called while the fixture
    // lives. Both endpoints lead to the same simulated controller, so the login and the update act
    // on one state.
    bulk->setResponder([&fixture](const FakeBulkUsbDevice::Request &r) {
        return r.endpoint == 2 ? fixture.controller.answerUpdateCommand(r.payload)
                               : fixture.controller.answerEncoded(r.payload);
    });
    // The device has to be on the simulated bus before connect(), which looks for it by the serial
    // number ST-0042.
    fixture.usb.add(bulk);
    ASSERT_TRUE(fixture.manager.connect("usb", "ST-0042", "admin", "Admin-1234"));
    u8 seconds = 0;
    ZANUserRecord record{};
    ASSERT_EQ(fixture.manager.verifyPassword("admin", "Admin-1234", &seconds, &record), 0);

    const std::string sensors = bytesOf(2500, 5);
    const std::string ctrl = bytesOf(1200, 6);
    ZipBuilder zip;
    zip.add("a.cfw", componentArchive("ctrl.bin", ctrl, controllerManifest()).bytes());
    zip.add("b.cfw", componentArchive("sensor.bin", sensors, sensorManifest()).bytes());
    Poco::TemporaryFile file;
    {
        std::ofstream out(file.path(), std::ios::binary);
        out << zip.bytes();
    }
    bool restarted = false;
    int error = 99;
    // Mask 0x02 picks the second sensor only: the manifest's 0x3 & 0x02 gives the 2 expected in
    // the installed entry. The controller component is not subject to the mask.
    ASSERT_TRUE(fixture.manager.runPackagedUpdate(file.path(), false, 0x02, &restarted, &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(restarted);
    const auto done = fixture.controller.state().secureUpdate.installed;
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(std::tie(done[0].dst, done[0].sensorMask), std::make_tuple(u8{2}, u32{2}));
    EXPECT_EQ(done[0].binary, asBytes(sensors));
    EXPECT_EQ(done[1].dst, 1);
    EXPECT_EQ(done[1].binary, asBytes(ctrl));
    EXPECT_EQ(done[1].manifest, asBytes(controllerManifest()));
}

} // namespace
} // namespace Corvane::Testing

namespace Corvane::Testing {
namespace {

// Over the CP2130 bridge the not-secure manager takes unsigned components only and sends their binaries
// through the legacy boot-loader operations.
TEST(PackagedUpdateCp2130Test, UnsignedSensorComponentGoesThroughTheSensorBootLoaders)
{
    ComManagerFixture fixture;
    // The simulated boot loaders run only whole legacy images: the sensors report the package's version already.
    fixture.controller.configure([](SimulatedController::State &s) {
        s.sensors[0].firmwareVersion = 0x01020003;
        s.sensors[1].firmwareVersion = 0x01020003;
    });
    ASSERT_TRUE(fixture.connectAndLogin(Link::Cp2130));
    std::string binary(200, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i) {
        binary[i] = static_cast<char>(i * 5 + 1);
    }
    ZipBuilder zip;
    // The same signed manifest that the HTTP and bulk tests install is passed over here, and the
    // log line about cfw security checked at the end comes from it.
    zip.add("a.cfw", componentArchive("signed.bin", "S", sensorManifest()).bytes());
    zip.add("b.cfw",
            componentArchive("sensor.bin", binary, ManifestBuilder::component(2, 3, 1, false).bytes()).bytes());
    zip.add("c.cfw", componentArchive("com.bin", "C", ManifestBuilder::component(0, 2, 0, false).bytes()).bytes());
    Poco::TemporaryFile file;
    {
        std::ofstream out(file.path(), std::ios::binary);
        out << zip.bytes();
    }
    bool restarted = false;
    int error = 99;
    // The run returns false although the sensors were updated: a component that fails later does
    // not undo those already written, as the sensor flash checked below shows.
    EXPECT_FALSE(fixture.manager.runPackagedUpdate(file.path(), false, 0xFF, &restarted, &error));
    // The signed component is not for this link; the sensors are updated first, then the communication module,
    // which this link cannot carry, fails its five attempts.
    EXPECT_EQ(error, -1);
    const auto state = fixture.controller.state();
    EXPECT_EQ(state.firmware.sensorMasks, (std::vector<u32>{0x3, 0x3}));
    // The size is asserted first because std::equal gets no end for the flash and would read past
    // it if it were shorter. The flash may be longer than the 200 bytes sent, so only its
    // beginning is compared.
    ASSERT_GE(state.firmware.sensorFlash.size(), binary.size());
    const std::vector<u8> sent = asBytes(binary);
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), state.firmware.sensorFlash.begin()));
    EXPECT_TRUE(fixture.log.contains("Update not selected: No match for interface and cfw security"));
    EXPECT_TRUE(fixture.log.contains("Error during component com.bin update: Cannot start binary"));
    EXPECT_TRUE(fixture.log.contains("Update process error: Failed component com.bin update"));
}

} // namespace
} // namespace Corvane::Testing
