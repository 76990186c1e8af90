/*
 * Exercises MockComManager, a simulated controller whose state lives in a JSON device file,
 * through googletest. The fixture gives each test its own temporary folder and points TEMP at it,
 * so a connect without an address creates or loads the file there. A typical test shapes that
 * file, connects a mock that loads it into memory, calls the mock, and then compares the
 * configuration in memory with the file on disk. The order matters: a mock keeps what it loaded at
 * connect, so an edit to the file shows up only in mocks connected afterwards. Connecting also
 * changes the process-wide session state and capability flags, which the fixture saves and
 * restores.
 */
#include "MockComManager.h"

#include "CapabilityFlags.h"
#include "CipFieldbusRecord.h"
#include "ComSessionState.h"
#include "ConfigurationParams.h"
#include "ControllerStatus.h"
#include "DiscoveredSensorParam.h"
#include "LogCapture.h"
#include "ParserAndFormatters.h"
#include "ProcessConstants.h"
#include "SensorInfo.h"
#include "SensorStatus.h"
#include "SensorValidation.h"
#include "ZANPayload.h"
#include "ZanLog.h"

#include <Poco/File.h>
#include <Poco/Path.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using Corvane::MockComManager;
using json = nlohmann::json;

std::string readFile(const std::string &path)
{
    // Binary mode keeps the bytes exact for the before-and-after comparisons. A file that cannot
    // be opened reads as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::string &text)
{
    // An existing file is replaced whole. The stream closes when it leaves scope, so the text is
    // on disk before the caller connects a mock to it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Matches a part of a line, so tests can check the stable words of a message without knowing the
// paths or details around them.
bool logged(const Corvane::Testing::LogCapture &log, const std::string &part)
{
    for (const std::string &line : log.texts()) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool exists(const std::string &path)
{
    return Poco::File(path).exists();
}

// Sets or clears an environment variable for the life of the object.
class EnvGuard {
public:
    // Keeps the name pointer without copying the text, so the name must outlive the guard; the
    // callers pass string literals.
    EnvGuard(const char *name, const char *value) : _name(name)
    {
        // The old value is copied before the variable changes, because the pointer from getenv may
        // become invalid once setenv or unsetenv runs.
        if (const char *old = std::getenv(name)) {
            _old = old;
        }
        set(value);
    }
    // A variable that was unset before is unset again, not left behind as an empty one; the
    // optional is what keeps these two cases apart.
    ~EnvGuard()
    {
        set(_old ? _old->c_str() : nullptr);
    }
    // A copy would restore the variable a second time, possibly after another guard had changed
    // it.
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;

private:
    void set(const char *value)
    {
        // nullptr means that the variable must not exist at all, which is a different test case
        // from an empty value.
        if (value == nullptr) {
            unsetenv(_name);
        } else {
            setenv(_name, value, 1);
        }
    }
    const char *_name;
    std::optional<std::string> _old;
};

// Isolates each test: a private folder for device files, TEMP pointing to it, and cleared
// process-wide state that is put back at the end. The helpers below cover the two views a test
// compares, the mock's memory and the file.
class MockComManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/zan-mock-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // Must come before the first connect, since the default device file path is derived from
        // TEMP.
        temp.emplace("TEMP", folder.c_str());
        devicePath = folder + "/" + Corvane::MockFilePath;
        // The globals are saved first and cleared afterwards; in the other order TearDown would
        // restore the cleared state.
        savedSession = Corvane::comSessionState;
        savedFlags = Corvane::capabilityFlags;
        Corvane::comSessionState = {};
        Corvane::capabilityFlags = {};
    }

    // A connect sets the process-wide session and flags; later tests in this program expect them unset.
    void TearDown() override
    {
        Corvane::comSessionState = savedSession;
        Corvane::capabilityFlags = savedFlags;
        // Ends the guard by hand so that TEMP no longer names the folder when it is deleted.
        // Otherwise the guard would last until the fixture is destroyed, after the removal.
        temp.reset();
        // The argument makes the removal recursive, which is needed because tests leave device
        // files, corrupt copies and subfolders here.
        Poco::File(folder).remove(true);
    }

    Corvane::ComSessionState savedSession;
    Corvane::CapabilityFlags savedFlags;

    // Connects a fresh mock to the default location and returns it.
    std::unique_ptr<MockComManager> connected()
    {
        auto mock = std::make_unique<MockComManager>();
        // EXPECT is used because an ASSERT contains a plain return, which does not compile in a
        // function that returns a value. A failed connect therefore marks the test as failed but
        // still hands the mock back.
        EXPECT_TRUE(mock->connect("mock", "", "admin", "secret"));
        return mock;
    }

    // The stored device file after `edit`, for a test that needs a device other than the default one.
    void editDeviceFile(const std::function<void(json &)> &edit)
    {
        // With no file yet, a throwaway mock connects once so that the default device is written,
        // and the edit then starts from a complete file. Later edits in the same test build on the
        // earlier ones. That connect also sets the process-wide session and flags.
        if (!exists(devicePath)) {
            MockComManager creator;
            creator.connect("mock", "", "", "");
        }
        json contents = json::parse(readFile(devicePath));
        edit(contents);
        writeFile(devicePath, contents.dump());
    }

    // The view on disk. A missing or malformed file makes the parse throw, which googletest
    // reports as a failure of the running test.
    json stored() const
    {
        return json::parse(readFile(devicePath));
    }

    // The view in memory, which can differ from stored(): some changes wait for a later save and
    // some normalisation is never written back.
    json current(MockComManager &mock) const
    {
        json out = json::object();
        mock.getConfiguration()->toJson(out);
        return out;
    }

    std::string folder;
    std::string devicePath;
    // An optional, so the guard can start once the folder name is known and end before the folder
    // is removed.
    std::optional<EnvGuard> temp;
};

// Pins the full set of defaults for a device created from nothing: the file format, the
// configuration read back through the interface, and the session and flags that the connect
// derives from it.
TEST_F(MockComManagerTest, FreshDeviceIsCreatedWithDefaultsAndReadBack)
{
    auto mock = connected();
    EXPECT_EQ(mock->getDeviceFilePath().toString(), devicePath);
    ASSERT_TRUE(exists(devicePath));

    // Compact, one line, members in key order: the text is its own canonical dump.
    const std::string text = readFile(devicePath);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(json::parse(text).dump(), text);

    Corvane::ConfigurationParams configuration;
    ASSERT_TRUE(mock->getJsonSystemConfiguration(&configuration));
    json out = json::object();
    configuration.toJson(out);

    EXPECT_EQ(out["controller_id"], "XM000");
    EXPECT_EQ(out["controller_producer"], "WW000");
    EXPECT_EQ(out["model"], "K410A-PNS");
    EXPECT_EQ(out["sensors_model"], "JUP");
    EXPECT_EQ(out["expected_sensors_model_type"], "R610A-W+R630A-W");
    EXPECT_EQ(out["param_vers"], 35);
    EXPECT_EQ(out["config_hash"], "010200");
    EXPECT_EQ(out["firmware_vers"], "2.0.0");
    EXPECT_EQ(out["fieldbus_stack_variant"], "PNS1");
    EXPECT_EQ(out["num_sensors"], 2);
    EXPECT_EQ(out["num_dynamic_configs"], 4);
    EXPECT_EQ(out["net"]["ip_address"], "192.168.0.20");
    EXPECT_EQ(out["net"]["netmask"], "255.255.255.0");
    EXPECT_EQ(out["net"]["gateway"], "192.168.0.1");
    EXPECT_EQ(out["net"]["port"], 80);
    EXPECT_EQ(out["modbus"]["enable"], true);
    EXPECT_EQ(out["modbus"]["port"], 502);
    ASSERT_EQ(out["fieldbus"]["f_addresses"].size(), 16u);
    // The sixteen addresses run upwards from 145, so index 15 holds 145 + 15 = 160.
    EXPECT_EQ(out["fieldbus"]["f_addresses"][0]["value"], 145);
    EXPECT_EQ(out["fieldbus"]["f_addresses"][15]["value"], 160);
    EXPECT_EQ(out["nicknames"]["sensors"], json::array({"", "", "", "", "", ""}));
    const json settings = {{"access_sensitivity", "normal"},
                           {"restart_sensitivity", "normal"},
                           {"interference_robustness_level", "normal"},
                           {"output1", "not-configured"},
                           {"output4", "not-configured"},
                           {"input2", "not-configured"},
                           {"input2ch2", "not-configured"},
                           {"field1_restart_mode", "automatic"},
                           {"field4_restart_mode", "automatic"},
                           {"ossd_pulse_width", "short"},
                           {"area_size_x", 10000},
                           {"area_size_y", 7000},
                           {"country", 1},
                           {"country_override", 0},
                           {"sod_sensitivity_db", 102},
                           {"password_set", false},
                           {"time_muting_input_high_2", 0},
                           {"firmware_date", "21.12.2022"},
                           {"hardware_vers", "2.4"},
                           {"secure_eth_vers", "1.0.10"},
                           {"cfg_timestamp", "01.01.2020 00:00:00"}};
    for (const auto &[key, value] : settings.items()) {
        // If a key is missing, the non-const operator[] adds it as null, which differs from each
        // value in the table, so absence shows up as a failed comparison with the key printed.
        EXPECT_EQ(out[key], value) << key;
    }
    // contains() is needed here, because indexing would create the member whose absence is being
    // checked.
    EXPECT_FALSE(out.contains("time_muting_input_low_3"));
    EXPECT_EQ(out["cip_fieldbus"]["endianness"], 0);

    const json &sensors = out["sensors"];
    ASSERT_EQ(sensors.size(), 2u);
    const int xs[] = {2000, 5000};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sensors[i]["id"], i + 1);
        // The digit is built from the index: i = 0 gives XM001 and i = 1 gives XM002, next to the
        // controller's own XM000.
        EXPECT_EQ(sensors[i]["serial_number"], std::string("XM00") + char('1' + i));
        EXPECT_EQ(sensors[i]["x"], xs[i]);
        EXPECT_EQ(sensors[i]["y"], 3000);
        EXPECT_EQ(sensors[i]["firmware_vers"], "5.0");
        EXPECT_EQ(sensors[i]["hardware_vers"], "2.1");
        EXPECT_EQ(sensors[i]["hwid"], 0x130005);
        EXPECT_EQ(sensors[i]["extcap"], 0x73);
    }
    const json &configs = out["dynamic_configs"];
    ASSERT_EQ(configs.size(), 4u);
    for (const json &config : configs) {
        ASSERT_EQ(config["sensor_configs"].size(), 2u);
        for (const json &part : config["sensor_configs"]) {
            ASSERT_EQ(part["fields"].size(), 4u);
            EXPECT_EQ(part["fields"][0]["distance"], 1000);
            EXPECT_EQ(part["fields"][0]["fov_left"], 45);
            EXPECT_EQ(part["fields"][0]["restart_timeout"], 4000);
            EXPECT_EQ(part["fields"][3]["distance"], 0);
        }
    }

    const auto &session = Corvane::comSessionState;
    EXPECT_EQ(session.sessionUser, "admin");
    EXPECT_EQ(session.paramVers, 35u);
    EXPECT_EQ(session.controllerModelType, 1u);
    // The session holds the serial as a number, so the expected value comes from the same parser
    // that turns the short text into it.
    EXPECT_EQ(session.controllerSerialNumber, Corvane::parseShortSerialNumber("XM000"));
    EXPECT_TRUE(mock->isProtocolSupported());
    EXPECT_FALSE(mock->isHttpOrBulkUsb());
    EXPECT_TRUE(Corvane::capabilityFlags.isProfinetModel);
    EXPECT_EQ(Corvane::capabilityFlags.sensorFieldsPerRequest, 2u);
}

// Covers where the device file goes: the default path taken from the environment, a relative
// address, and an address in a folder that does not exist.
TEST_F(MockComManagerTest, DeviceFileLocation)
{
    struct Case {
        const char *temp;
        const char *tmpdir;
        std::string folder;
    };
    // TEMP wins over TMPDIR, and /tmp/ is the last resort when neither gives a folder. The
    // expected folders end in a slash although the inputs do not.
    const Case cases[] = {
        {"/var/tmp/a", "/var/tmp/b", "/var/tmp/a/"},
        {"", "/var/tmp/b", "/var/tmp/b/"},
        {nullptr, "/var/tmp/b", "/var/tmp/b/"},
        {nullptr, nullptr, "/tmp/"},
        {"", "", "/tmp/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        // These guards shadow the fixture's TEMP for one pass only. They are destroyed at the end
        // of each pass, so the fixture's folder is in force again for the connects below.
        EnvGuard t("TEMP", c.temp);
        EnvGuard d("TMPDIR", c.tmpdir);
        EXPECT_EQ(MockComManager::defaultDeviceFilePath().toString(), c.folder + "zan-mock-(35U)-0.json");
    }

    // A given address is made absolute against the current directory.
    const std::string previous = Poco::Path::current();
    ASSERT_EQ(chdir(folder.c_str()), 0);
    MockComManager mock;
    // The result is kept and checked later, because the working directory belongs to the whole
    // process and must be restored before anything can end the test.
    const bool ok = mock.connect("mock", "own.json", "", "");
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(mock.getDeviceFilePath().toString(), folder + "/own.json");
    EXPECT_TRUE(exists(folder + "/own.json"));
    // An explicit address replaces the default location, so nothing may appear at the default
    // path.
    EXPECT_FALSE(exists(devicePath));

    // A folder that does not exist: no file can be created there.
    MockComManager nowhere;
    EXPECT_THROW(nowhere.connect("mock", folder + "/missing/device.json", "", ""), std::exception);
}

// An address that names a folder must make connect throw without renaming the folder or touching
// what is in it. This differs from a broken regular file, which is moved aside and replaced.
TEST_F(MockComManagerTest, AddressThatIsNoRegularFileIsRefusedAndLeftAlone)
{
    const std::string inner = folder + "/project";
    Poco::File(inner).createDirectory();
    writeFile(inner + "/notes.txt", "keep me");
    Corvane::Testing::LogCapture log;

    MockComManager mock;
    EXPECT_THROW(mock.connect("mock", inner, "", ""), std::exception);
    EXPECT_TRUE(Poco::File(inner).isDirectory());
    EXPECT_EQ(readFile(inner + "/notes.txt"), "keep me");
    EXPECT_FALSE(exists(inner + ".corrupt"));
    EXPECT_TRUE(logged(log, "is not a regular file"));
}

TEST_F(MockComManagerTest, UnreadableDeviceFileIsKeptAsCorruptAndReplaced)
{
    // Two ways to be unusable: text that breaks off in the middle of an object, and valid JSON
    // whose top level is an array instead of an object.
    for (const std::string &bad : {std::string("{\"model\": \"K410A-PNS\", "), std::string("[1, 2]")}) {
        SCOPED_TRACE(bad);
        // Clears the copy left by the previous pass. Without this the second copy would take the
        // next free name and the check on the .corrupt file would read the old text.
        std::remove((devicePath + ".corrupt").c_str());
        writeFile(devicePath, bad);
        Corvane::Testing::LogCapture log;
        auto mock = connected();
        EXPECT_EQ(readFile(devicePath + ".corrupt"), bad);
        EXPECT_EQ(stored()["controller_id"], "XM000");
        int loadErrors = 0;
        for (const std::string &line : log.texts()) {
            // rfind with position 0 matches only at the start of the line, so this counts messages
            // that begin with the prefix. Exactly one is expected for each load.
            loadErrors += line.rfind("Exception loading Mock save: ", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(loadErrors, 1);
        EXPECT_TRUE(logged(log, "it is kept as " + devicePath + ".corrupt"));
    }

    // A copy kept earlier stays; the next one takes the next free name.
    writeFile(devicePath, "second");
    connected();
    // The last pass of the loop left "[1, 2]" under the plain .corrupt name. That copy must
    // survive, so "second" goes to .corrupt.1.
    EXPECT_EQ(readFile(devicePath + ".corrupt"), "[1, 2]");
    EXPECT_EQ(readFile(devicePath + ".corrupt.1"), "second");
}

TEST_F(MockComManagerTest, LargeDeviceFileLoadsWhole)
{
    // One and a half times the chunk size: with a chunk of 1000 bytes this would be 1500
    // characters. The file therefore cannot fit in a single chunk, and a load that stopped after
    // the first would lose part of it.
    const std::string padding(3 * MockComManager::kReadChunkSize / 2, 'p');
    editDeviceFile([&](json &contents) { contents["padding"] = padding; });
    auto mock = connected();
    EXPECT_EQ(mock->getConfiguration()->getString("padding").size(), padding.size());
}

TEST_F(MockComManagerTest, LoadNormalisesHashAndSensorVersions)
{
    // The first sensor gets a known hardware id with wrong versions, the second an id that has no
    // rule. The load should correct the former to 5.0 and 1.0 and leave the latter at 9.9.
    editDeviceFile([](json &contents) {
        contents["config_hash"] = "abcdef";
        contents["sensors"][0]["hwid"] = 0x141005; // R630A-W
        contents["sensors"][0]["firmware_vers"] = "0.1";
        contents["sensors"][0]["hardware_vers"] = "0.1";
        contents["sensors"][1]["hwid"] = 0x500005; // a model without a rule
        contents["sensors"][1]["firmware_vers"] = "9.9";
    });
    auto mock = connected();
    const json out = current(*mock);
    EXPECT_EQ(out["config_hash"], "010200");
    EXPECT_EQ(out["sensors"][0]["firmware_vers"], "5.0");
    EXPECT_EQ(out["sensors"][0]["hardware_vers"], "1.0");
    EXPECT_EQ(out["sensors"][1]["firmware_vers"], "9.9");
    // In memory only.
    EXPECT_EQ(stored()["config_hash"], "abcdef");
}

// Each connect recomputes the global session and flags from the model and parameter version in the
// file. The inner blocks keep one mock alive at a time, so the values checked belong to the latest
// connect.
TEST_F(MockComManagerTest, ModelAndRevisionSetTheCapabilities)
{
    editDeviceFile([](json &contents) { contents["model"] = "K410B-C"; });
    {
        auto mock = connected();
        const auto &flags = Corvane::capabilityFlags;
        EXPECT_EQ(Corvane::comSessionState.controllerModelType, 7u);
        EXPECT_TRUE(flags.isProfinetModel);
        EXPECT_EQ(flags.fieldbusParamCount, 16u);
        EXPECT_FALSE(flags.isCipModel);
        EXPECT_TRUE(flags.hasFieldbusModule);
    }

    editDeviceFile([](json &contents) {
        contents["model"] = "K410A-PNS";
        contents["param_vers"] = 0;
    });
    {
        auto mock = connected();
        // A parameter version of 0 does not make the connect fail; the mock connects and reports
        // the protocol as unsupported.
        EXPECT_FALSE(mock->isProtocolSupported());
        EXPECT_FALSE(Corvane::comSessionState.bootMode);
    }

    // A model that cannot be recognised is refused outright: connect throws instead of returning
    // false.
    for (const char *model : {"ZAN-B01", ""}) {
        SCOPED_TRACE(model);
        editDeviceFile([&](json &contents) { contents["model"] = model; });
        MockComManager mock;
        EXPECT_THROW(mock.connect("mock", "", "", ""), std::exception);
    }
}

TEST_F(MockComManagerTest, FailedSaveLeavesThePreviousFile)
{
    // The connect must come before the blocking folder is made, because creating the default file
    // is itself a save that has to succeed.
    auto mock = connected();
    const std::string before = readFile(devicePath);
    // The temporary file cannot be created: its name is taken by a folder.
    Poco::File(devicePath + "." + std::to_string(getpid()) + ".tmp").createDirectory();
    Corvane::Testing::LogCapture log;

    // 10 is the result when the save fails; the password reset test expects 4 for a change that
    // was stored. The calls after it report the same failure as false.
    EXPECT_EQ(mock->setPassword("admin", "new"), 10);
    std::string hash;
    EXPECT_FALSE(mock->commit("pc", 0, &hash));
    EXPECT_FALSE(mock->setNonSafeString(1, "name"));
    EXPECT_EQ(readFile(devicePath), before);
    EXPECT_TRUE(logged(log, "Cannot write the mock device file " + devicePath));
}

TEST_F(MockComManagerTest, MergeSaveNeedsAllSubObjects)
{
    // The edit precedes the connect, so the mock's memory lacks the sub-object as well; loading
    // does not fill it in. A merge save needs all five named sub-objects and refuses before the
    // file is touched.
    editDeviceFile([](json &contents) { contents.erase("cip_fieldbus"); });
    auto mock = connected();
    const std::string before = readFile(devicePath);
    Corvane::Testing::LogCapture log;
    // Works on a copy, so the save is given a configuration object separate from the one the mock
    // holds.
    Corvane::ConfigurationParams copy = *mock->getConfiguration();
    EXPECT_FALSE(mock->saveDeviceFile(copy, false, true));
    EXPECT_EQ(readFile(devicePath), before);
    EXPECT_TRUE(log.contains("Exception loading Mock save: the configuration lacks one of net, modbus, fieldbus, "
                             "cip_fieldbus, nicknames"));
}

TEST_F(MockComManagerTest, MergeSaveKeepsTheStoredIdentity)
{
    auto mock = connected();
    // Edited after the connect on purpose: the mock still holds XM000 while the file says XM777.
    // Setting the port must write the new net data and keep the controller id found on disk, so
    // neither side simply overwrites the other.
    editDeviceFile([](json &contents) { contents["controller_id"] = "XM777"; });
    const std::uint32_t values[] = {8080};
    ASSERT_TRUE(mock->setVariable(211, 211, values));
    const json file = stored();
    EXPECT_EQ(file["controller_id"], "XM777");
    EXPECT_EQ(file["net"]["port"], 8080);
}

// Variables are addressed by a first and last id with one value for each id. The sensor count
// changes memory only, while network, Modbus and fieldbus address values are also merged into the
// file at once.
TEST_F(MockComManagerTest, SetVariable)
{
    auto mock = connected();
    const std::string before = readFile(devicePath);

    const std::uint32_t three[] = {3};
    ASSERT_TRUE(mock->setVariable(16, 16, three));
    json out = current(*mock);
    EXPECT_EQ(out["num_sensors"], 3);
    for (const json &config : out["dynamic_configs"]) {
        // Raising the count from 2 to 3 must add a third entry with id 3 and four fields to every
        // dynamic configuration, or the count and the lists would disagree.
        ASSERT_EQ(config["sensor_configs"].size(), 3u);
        EXPECT_EQ(config["sensor_configs"][2]["sensor_id"], 3);
        EXPECT_EQ(config["sensor_configs"][2]["fields"].size(), 4u);
    }
    EXPECT_EQ(out["nicknames"]["sensors"].size(), 6u);
    EXPECT_EQ(readFile(devicePath), before);

    const std::uint32_t seven[] = {7};
    // The controller has six sensors at most, so 7 is refused and the earlier count of 3 stays.
    EXPECT_FALSE(mock->setVariable(16, 16, seven));
    EXPECT_EQ(current(*mock)["num_sensors"], 3);

    std::uint32_t ip = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    Corvane::parseIpAddress("192.168.1.10", &ip);
    Corvane::parseIpAddress("255.255.0.0", &mask);
    Corvane::parseIpAddress("192.168.1.1", &gateway);
    // The order follows the ids 208 to 211: address, netmask, gateway, port.
    const std::uint32_t net[] = {ip, mask, gateway, 8080};
    ASSERT_TRUE(mock->setVariable(208, 211, net));
    const json file = stored();
    EXPECT_EQ(file["net"]["ip_address"], "192.168.1.10");
    EXPECT_EQ(file["net"]["netmask"], "255.255.0.0");
    EXPECT_EQ(file["net"]["gateway"], "192.168.1.1");
    EXPECT_EQ(file["net"]["port"], 8080);
    // Controller keys wait for the next plain save.
    EXPECT_EQ(file["num_sensors"], 2);

    const std::uint32_t modbus[] = {0};
    ASSERT_TRUE(mock->setVariable(44, 44, modbus));
    EXPECT_EQ(stored()["modbus"]["enable"], false);

    const std::uint32_t address[] = {7};
    // Id 230 is the last fieldbus address. The ids start at 215, so the index is 230 - 215 = 15.
    ASSERT_TRUE(mock->setVariable(230, 230, address));
    EXPECT_EQ(stored()["fieldbus"]["f_addresses"][15]["value"], 7);

    // A range whose first id is greater than its last is refused.
    EXPECT_FALSE(mock->setVariable(17, 16, address));
}

TEST_F(MockComManagerTest, SetVariableFieldbusAddressBeyondTheList)
{
    // With an empty list even the first address id, 215, has no element to write to. The call must
    // fail and not extend the list.
    editDeviceFile([](json &contents) { contents["fieldbus"]["f_addresses"] = json::array(); });
    auto mock = connected();
    const std::string before = readFile(devicePath);
    const std::uint32_t values[] = {7};
    EXPECT_FALSE(mock->setVariable(215, 215, values));
    EXPECT_EQ(readFile(devicePath), before);
}

TEST_F(MockComManagerTest, GetVariable)
{
    auto mock = connected();
    struct Case {
        std::uint8_t id;
        std::uint32_t value;
    };
    // Id 99 stands for an id without a value: the call still succeeds and gives 0.
    const Case cases[] = {
        {16, 2}, {200, Corvane::parseShortSerialNumber("XM000")}, {202, 2}, {236, 0}, {99, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.id));
        // A marker that matches none of the expected values, so a call that returned true without
        // writing the output would be caught, above all where 0 is expected.
        std::uint32_t value = 0xDEADBEEF;
        EXPECT_TRUE(mock->getVariable(c.id, c.id, &value));
        EXPECT_EQ(value, c.value);
    }
    // The count in the file is beyond what the controller supports. The new mock reports it capped
    // at kMaxSensors.
    editDeviceFile([](json &contents) { contents["num_sensors"] = 40; });
    auto many = connected();
    std::uint32_t capped = 0;
    EXPECT_TRUE(many->getVariable(16, 16, &capped));
    EXPECT_EQ(capped, MockComManager::kMaxSensors);

    std::uint32_t range[3] = {1, 1, 1};
    // This is the first mock again. It loaded its configuration before the edit, so it still
    // reports 2 sensors. The ids on either side give 0, which overwrites the 1 placed there.
    EXPECT_TRUE(mock->getVariable(15, 17, range));
    EXPECT_EQ(range[0], 0u);
    EXPECT_EQ(range[1], 2u);
    EXPECT_EQ(range[2], 0u);
}

TEST_F(MockComManagerTest, VerifyPassword)
{
    struct Case {
        std::optional<int> passwordSet; // none: key absent
        const char *user;
        int result;
        std::uint8_t level;
    };
    // The outcome depends on the user name and on password_set, not on the password text. For a
    // set password, known names give 0 with their level and an unknown one gives 14. A password
    // that is not set gives 2, and a missing key gives 5.
    const Case cases[] = {
        {1, "service", 0, 4}, {1, "admin", 0, 3}, {1, "expert", 0, 1}, {1, "engineer", 0, 2},
        {1, "observer", 0, 0}, {1, "guest", 14, 0}, {0, "admin", 2, 0}, {0, "service", 2, 0},
        {std::nullopt, "admin", 5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + std::to_string(c.passwordSet.value_or(-1)));
        // The file outlives each pass, so every case sets or erases the key itself instead of
        // relying on what the previous one left.
        editDeviceFile([&](json &contents) {
            if (c.passwordSet) {
                contents["password_set"] = *c.passwordSet;
            } else {
                contents.erase("password_set");
            }
        });
        auto mock = connected();
        std::uint8_t locked = 9;
        ZANUserRecord record{};
        // Starts at a level no user has, so a record that is not filled in or cleared is noticed.
        record.accessLevel = 99;
        EXPECT_EQ(mock->verifyPassword(c.user, "anything", &locked, &record), c.result);
        EXPECT_EQ(locked, 0);
        if (c.result == 0) {
            EXPECT_STREQ(reinterpret_cast<const char *>(record.name), c.user);
            EXPECT_EQ(record.accessLevel, c.level);
            EXPECT_EQ(record.state, 3);
            EXPECT_NE(record.timestamp, 0u);
        } else if (c.result == 14) {
            EXPECT_EQ(record.accessLevel, 0);
            EXPECT_EQ(record.name[0], 0);
        }
    }
}

TEST_F(MockComManagerTest, PasswordAndFactoryReset)
{
    // Each value differs from its default, so the checks below can tell what the reset keeps from
    // what it replaces. Only controller_id and model are expected to survive; teachin_offset is
    // not among the defaults and must vanish.
    editDeviceFile([](json &contents) {
        contents["controller_id"] = "AB123";
        contents["model"] = "K420B";
        contents["param_vers"] = 30;
        contents["teachin_offset"] = 5;
        contents["sensors"] = json::array();
        contents["nicknames"]["controller"] = "line 4";
    });
    auto mock = connected();
    ASSERT_EQ(mock->setPassword("admin", "new"), 4);
    EXPECT_EQ(stored()["password_set"], true);

    ASSERT_TRUE(mock->setDefaultParams(0));
    const json file = stored();
    EXPECT_EQ(file["controller_id"], "AB123");
    EXPECT_EQ(file["model"], "K420B");
    EXPECT_EQ(file["controller_producer"], "WW000");
    EXPECT_EQ(file["param_vers"], 35);
    EXPECT_EQ(file["password_set"], false);
    EXPECT_FALSE(file.contains("teachin_offset"));
    EXPECT_EQ(file["sensors"].size(), 2u);
    EXPECT_EQ(file["dynamic_configs"].size(), 4u);
    EXPECT_EQ(file["nicknames"]["controller"], "");
}

// The default sensors and fields depend on the sensor family and on the expected sensor count, not
// on a fixed table of two. A fourth sensor is placed at 2000, 6000, and this family has its own
// versions, angles and timeouts.
TEST_F(MockComManagerTest, DefaultsFollowTheSensorFamilyAndCount)
{
    editDeviceFile([](json &contents) {
        contents["sensors_model"] = "ULVAR(V1)";
        contents["num_sensors"] = 4;
    });
    auto mock = connected();
    ASSERT_TRUE(mock->setDefaultParamsDynamic());
    const json file = stored();
    ASSERT_EQ(file["sensors"].size(), 4u);
    EXPECT_EQ(file["sensors"][0]["firmware_vers"], "1.80");
    EXPECT_EQ(file["sensors"][0]["hwid"], 0);
    EXPECT_EQ(file["sensors"][0]["model"], "ULVAR(V1)");
    EXPECT_EQ(file["sensors"][3]["x"], 2000);
    EXPECT_EQ(file["sensors"][3]["y"], 6000);
    const json &field = file["dynamic_configs"][0]["sensor_configs"][0]["fields"][0];
    EXPECT_EQ(field["fov_left"], 55);
    EXPECT_EQ(field["restart_timeout"], 10000);

    // A family without defaults still connects, but operations that need those defaults return
    // false and leave the file as it was.
    editDeviceFile([](json &contents) { contents["sensors_model"] = "nothing"; });
    auto other = connected();
    const std::string before = readFile(devicePath);
    EXPECT_FALSE(other->setDefaultParamsDynamic());
    EXPECT_FALSE(other->resetNodeId());
    Corvane::ControllerStatus status;
    std::vector<Corvane::SensorStatus> sensors;
    EXPECT_FALSE(other->getSystemStatus(&status, sensors, 2));
    EXPECT_EQ(readFile(devicePath), before);
}

TEST_F(MockComManagerTest, NonSafeStrings)
{
    auto mock = connected();
    // Room for 17 bytes of text and the terminator, the longest name the mock hands out.
    char text[18];

    ASSERT_TRUE(mock->setNonSafeString(1, "controller"));
    // Id 1 is the controller and ids 2 to 7 are the sensors, so a sensor's index is its id minus
    // 2: id 7 goes to index 5.
    ASSERT_TRUE(mock->setNonSafeString(7, "sixth"));
    // 16 ASCII bytes and a two-byte character: cut before the character.
    ASSERT_TRUE(mock->setNonSafeString(2, "0123456789abcdef\xc3\xa9"));
    const json file = stored();
    EXPECT_EQ(file["nicknames"]["controller"], "controller");
    EXPECT_EQ(file["nicknames"]["sensors"][5], "sixth");
    EXPECT_EQ(file["nicknames"]["sensors"][0], "0123456789abcdef");

    struct Case {
        std::uint8_t id;
        const char *text;
    };
    const Case cases[] = {{1, "controller"}, {7, "sixth"}, {2, "0123456789abcdef"}, {3, ""}, {8, ""}, {0, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.id));
        // Fills the buffer with no terminator in it, so the call must write one itself, even for
        // ids 0 and 8, which have no name.
        std::memset(text, 'x', sizeof text);
        EXPECT_TRUE(mock->getNonSafeString(c.id, text));
        EXPECT_STREQ(text, c.text);
    }

    // A long stored name is handed out cut to the caller's buffer.
    editDeviceFile([](json &contents) { contents["nicknames"]["controller"] = std::string(40, 'n'); });
    auto other = connected();
    std::memset(text, 'x', sizeof text);
    EXPECT_TRUE(other->getNonSafeString(1, text));
    EXPECT_EQ(std::string(text), std::string(17, 'n'));
}

TEST_F(MockComManagerTest, NodeIdsAndDiscovery)
{
    auto mock = connected();
    std::uint8_t count = 0;
    std::uint32_t last = 0;
    // Both configured sensors already have ids, so none is assigned: count is 0 and last is 2.
    EXPECT_TRUE(mock->setNodeIdsAutomatic(6, &count, &last));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(last, 2u);

    // Two configured sensors, four expected: the other two are found unassigned and get ids 3 and 4.
    editDeviceFile([](json &contents) { contents["num_sensors"] = 4; });
    auto four = connected();
    std::vector<Corvane::DiscoveredSensorParam> found;
    ASSERT_TRUE(four->getSensorsDiscovery(found));
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[2].getSerialNumber(), "XM003");
    std::uint8_t id = 9;
    // The start value of 9 shows that the id is really written: an unassigned sensor reports id 0.
    EXPECT_TRUE(found[2].getId(id));
    EXPECT_EQ(id, 0);
    // The two sensors found without ids become 3 and 4, so count is 2 and last is 4. The result is
    // also saved, unlike a change of the sensor count.
    EXPECT_TRUE(four->setNodeIdsAutomatic(6, &count, &last));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(last, 4u);
    EXPECT_EQ(stored()["sensors"].size(), 4u);
    EXPECT_EQ(stored()["sensors"][3]["id"], 4);

    // An id or serial in use is refused, and so is an id the controller does not have.
    EXPECT_FALSE(four->setNodeId(0, Corvane::parseShortSerialNumber("XM098"), false));
    EXPECT_FALSE(four->setNodeId(7, Corvane::parseShortSerialNumber("XM098"), false));
    EXPECT_FALSE(four->setNodeId(1, Corvane::parseShortSerialNumber("XM099"), false));
    EXPECT_FALSE(four->setNodeId(5, Corvane::parseShortSerialNumber("XM001"), false));

    ASSERT_TRUE(four->resetNodeId());
    const json sensor = stored()["sensors"][0];
    EXPECT_EQ(sensor["firmware_vers"], "n.a.");
    EXPECT_EQ(sensor["serial_number"], "");
    EXPECT_EQ(sensor["status"], "Configuration/Booting");
}

TEST_F(MockComManagerTest, IdentityStatusAndUsers)
{
    auto mock = connected();

    std::string text = "untouched";
    std::uint32_t serial = 1;
    // An unsupported selector succeeds without touching the text. Selector 0 gives the controller
    // id and 10 the producer.
    EXPECT_TRUE(mock->getSerialNumber(3, &serial, &text, true));
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(mock->getSerialNumber(0, &serial, &text, true));
    EXPECT_EQ(text, "XM000");
    EXPECT_TRUE(mock->getSerialNumber(10, &serial, &text, true));
    EXPECT_EQ(text, "WW000");

    // Nineteen characters and the terminator.
    char timestamp[20];
    std::uint64_t seconds = 0;
    EXPECT_TRUE(mock->getTimestamp(timestamp, &seconds));
    EXPECT_EQ(std::strlen(timestamp), 19u);
    EXPECT_NE(seconds, 0u);

    std::vector<Corvane::SensorInfo> infos;
    EXPECT_TRUE(mock->getSensorsList(infos, 2));
    // The list is filled up to the controller's six places although two sensors are configured;
    // the spare places read "n.a." and are not connected.
    ASSERT_EQ(infos.size(), 6u);
    EXPECT_EQ(infos[0].getSerialNumber(), "XM001");
    EXPECT_TRUE(infos[1].isConnected());
    EXPECT_EQ(infos[2].getSerialNumber(), "n.a.");
    EXPECT_FALSE(infos[5].isConnected());

    Corvane::ControllerStatus status;
    std::vector<Corvane::SensorStatus> sensors;
    // A requested count of 9 is limited to six entries.
    EXPECT_TRUE(mock->getSystemStatus(&status, sensors, 9));
    ASSERT_EQ(sensors.size(), 6u);
    EXPECT_EQ(sensors[5].getId(), 6);
    EXPECT_FALSE(status.hasError());
    EXPECT_EQ(status.getDynamicConfigurationId(), 1);

    std::vector<Corvane::UserListEntry> users;
    EXPECT_EQ(mock->getUserList(&users), 4);
    ASSERT_EQ(users.size(), 4u);
    EXPECT_STREQ(users[0].name, "admin");
    EXPECT_EQ(users[1].role, 0);
    EXPECT_STREQ(users[3].name, "expert");

    EXPECT_TRUE(mock->blinkLed(2));
    // Only configured sensors can blink, and the default device has two.
    EXPECT_FALSE(mock->blinkLed(3));
    std::uint32_t alarm = 5;
    EXPECT_TRUE(mock->getNodeAlarmStatus(1, &alarm));
    EXPECT_EQ(alarm, 0u);

    std::uint32_t internal[3] = {};
    mock->getSensorsInternalFw(3, internal);
    EXPECT_EQ(internal[2], 0x5001Au);

    // A sensor count beyond the controller's six writes the six sensors' words only.
    std::uint32_t diagnostics[25];
    std::fill(std::begin(diagnostics), std::end(diagnostics), 7u);
    EXPECT_TRUE(mock->getSensorTestResults(9, diagnostics));
    EXPECT_EQ(std::count(std::begin(diagnostics), std::end(diagnostics), 0u), 24);
    EXPECT_EQ(diagnostics[24], 7u);
}

TEST_F(MockComManagerTest, CommitAndConfigurationWrite)
{
    auto mock = connected();
    std::string hash;
    ASSERT_TRUE(mock->commit("pc", 0, &hash));
    // Base64 of 16 bytes has this shape: five groups of three bytes give 20 characters, and the
    // byte left over gives two more and "==", 24 in all.
    EXPECT_EQ(hash.size(), 24u);
    EXPECT_EQ(hash.substr(22), "==");

    Corvane::ConfigurationParams received;
    // The request names only two members. The write merges them into the device's configuration,
    // as the hash still present in the stored file shows.
    json request = {{"model", "K430B"}, {"num_sensors", 2}};
    ASSERT_TRUE(received.parse(&request));
    Corvane::Testing::LogCapture log;
    const Corvane::ErrCodeRetVal_t result = mock->setJsonSystemConfiguration(&received, "fw.bin", &hash, false, false);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(log.contains("RCS FW PATH: fw.bin"));
    EXPECT_EQ(stored()["model"], "K430B");
    EXPECT_EQ(stored()["config_hash"], "010200");
}

// The write must be all or nothing: a merge that stops halfway may leave neither the memory nor
// the file partly changed.
TEST_F(MockComManagerTest, ConfigurationWriteThatCannotMergeChangesNothing)
{
    auto mock = connected();
    const json memoryBefore = current(*mock);
    const std::string fileBefore = readFile(devicePath);
    const bool bootState = memoryBefore.value("boot_state", false);

    // "boot_state" merges before the number under "model" stops the merge.
    Corvane::ConfigurationParams received;
    // The inverted flag makes a partial merge visible: had it been kept, the comparison with the
    // earlier memory would fail.
    json request = {{"boot_state", !bootState}, {"model", 5}};
    ASSERT_TRUE(received.parse(&request));
    std::string hash;
    Corvane::Testing::LogCapture log;
    const Corvane::ErrCodeRetVal_t failed = mock->setJsonSystemConfiguration(&received, "", &hash, false, false);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.errorCode, "set-configuration-error");
    EXPECT_TRUE(logged(log, "Cannot merge the configuration"));
    EXPECT_EQ(current(*mock), memoryBefore);
    EXPECT_EQ(readFile(devicePath), fileBefore);

    // The same device takes a good configuration afterwards, in memory and in its file.
    request = {{"boot_state", !bootState}, {"model", "K430B"}};
    ASSERT_TRUE(received.parse(&request));
    ASSERT_TRUE(mock->setJsonSystemConfiguration(&received, "", &hash, false, false).ok);
    const json memoryAfter = current(*mock);
    EXPECT_EQ(memoryAfter["boot_state"], !bootState);
    EXPECT_EQ(memoryAfter["model"], "K430B");
    EXPECT_EQ(stored()["model"], "K430B");
}

TEST_F(MockComManagerTest, ProgressCallbacks)
{
    // Static, because the callback below captures nothing and can reach only variables with static
    // storage. It is cleared first, since its contents would survive into a repeated run of this
    // test.
    static std::vector<std::string> reports;
    reports.clear();
    auto mock = connected();
    EXPECT_FALSE(mock->setUpdateProgressCallback(nullptr));
    EXPECT_TRUE(mock->setUpdateProgressCallback([](std::string component, std::string phase, int value, int total) {
        reports.push_back(component + "/" + phase + "/" + std::to_string(value) + "/" + std::to_string(total));
    }));
    EXPECT_TRUE(mock->runFwUpdateSensor(0, "image"));
    EXPECT_TRUE(mock->runFwUpdateNetx("image"));
    bool restarted = true;
    int error = -1;
    EXPECT_TRUE(mock->runPackagedUpdate("package", false, 1, &restarted, &error));
    EXPECT_EQ(error, 0);
    // Three updates run but exactly two reports are expected, both for a sensor restart at 100 of
    // 100.
    EXPECT_EQ(reports, (std::vector<std::string>{"sensor/restart/100/100", "sensor/restart/100/100"}));
}

} // namespace

namespace {

TEST_F(MockComManagerTest, VerifyLogChecksTheReportSignature)
{
    auto mock = connected();
    const std::string body = "Event log\nline 1\n";
    const std::string report = folder + "/eventLog.txt";
    // The code in the first line is computed over the text that follows that line. Adding a single
    // character to the body must therefore make the same code fail.
    writeFile(report, "Auth Code: " + Corvane::ZanLog::computeAuthCode(body) + "\n" + body);
    EXPECT_TRUE(mock->verifyLog(report.c_str()));
    writeFile(report, "Auth Code: " + Corvane::ZanLog::computeAuthCode(body) + "\n" + body + "x");
    EXPECT_FALSE(mock->verifyLog(report.c_str()));
    EXPECT_FALSE(mock->verifyLog((folder + "/missing.txt").c_str()));
    EXPECT_FALSE(mock->verifyLog(nullptr));
}

TEST_F(MockComManagerTest, WrongTypedMembersCountAsAbsent)
{
    // Members of the wrong type are treated as missing, so the sensor list shows empty places and
    // no sensor can blink. Setting the port replaces the text under net with a proper object.
    editDeviceFile([](json &contents) {
        contents["net"] = "not an object";
        contents["sensors"] = 5;
    });
    auto mock = connected();
    std::vector<Corvane::SensorInfo> infos;
    EXPECT_TRUE(mock->getSensorsList(infos, 0));
    EXPECT_EQ(infos[0].getSerialNumber(), "n.a.");
    EXPECT_FALSE(mock->blinkLed(1));
    const std::uint32_t port[] = {81};
    EXPECT_TRUE(mock->setVariable(211, 211, port));
    EXPECT_EQ(stored()["net"]["port"], 81);

    editDeviceFile([](json &contents) { contents["num_sensors"] = "two"; });
    auto other = connected();
    std::uint32_t count = 7;
    // A sensor count stored as text fails the read and sets the output to 0, replacing the 7.
    // Discovery still succeeds but finds nothing.
    EXPECT_FALSE(other->getVariable(16, 16, &count));
    EXPECT_EQ(count, 0u);
    std::vector<Corvane::DiscoveredSensorParam> found;
    EXPECT_TRUE(other->getSensorsDiscovery(found));
    EXPECT_TRUE(found.empty());
    // The stored member cannot be written back in its own form: the save fails and the file stays.
    const std::string before = readFile(devicePath);
    EXPECT_FALSE(other->commit("pc", 0, nullptr));
    EXPECT_EQ(readFile(devicePath), before);

    // A member of the wrong type inside a sub-object fails the read instead of escaping it.
    editDeviceFile([](json &contents) { contents["cip_fieldbus"]["configuration_method"] = "static"; });
    auto cip = connected();
    // The connect accepts the bad member; the mismatch surfaces only when the settings are read,
    // as a false result instead of an exception.
    Corvane::CipFieldbusRecord record;
    EXPECT_FALSE(cip->getCipFieldbusParams(record));
}

TEST_F(MockComManagerTest, CipSettingsStayInMemory)
{
    auto mock = connected();
    const std::string before = readFile(devicePath);
    Corvane::CipFieldbusRecord sent;
    sent.configurationControl = 0x12; // method 2, DNS on
    sent.endianness = 1;
    // The address is packed with its first part in the highest byte: C0, A8, 01, 0A is
    // 192.168.1.10.
    sent.ipAddress = 0xC0A8010Au;
    std::strcpy(sent.hostName, "cell-7");
    ASSERT_TRUE(mock->setCipFieldbusParams(sent));
    // The settings are not saved, so the round trip below has to use the same mock; one connected
    // afresh would load the old file.
    EXPECT_EQ(readFile(devicePath), before);

    Corvane::CipFieldbusRecord read;
    ASSERT_TRUE(mock->getCipFieldbusParams(read));
    EXPECT_EQ(read.configurationControl, 0x12);
    EXPECT_EQ(read.endianness, 1);
    EXPECT_EQ(read.ipAddress, 0xC0A8010Au);
    EXPECT_STREQ(read.hostName, "cell-7");
}

// Validation, the event-log report and the configuration history are not simulated: each fails without
// output, and no report file is left behind.
TEST_F(MockComManagerTest, UnsimulatedOperationsFailCleanly)
{
    auto mock = connected();
    // Capturing starts after the connect, so the count at the end covers only the three failing
    // calls.
    Corvane::Testing::LogCapture log;

    std::vector<Corvane::SensorValidation> validation;
    std::vector<Corvane::SensorStatus> sensors;
    Corvane::ControllerStatus controller;
    EXPECT_FALSE(mock->startValidation(&validation, &sensors, &controller, 2));
    EXPECT_TRUE(validation.empty());
    EXPECT_TRUE(sensors.empty());

    const std::string report = folder + "/eventLog.txt";
    EXPECT_EQ(mock->askEventLog(report.c_str()), -1);
    EXPECT_FALSE(exists(report));

    EXPECT_FALSE(mock->askConfigurationLog(nullptr));

    // Each failure says why, once.
    const auto entries = log.entries();
    // Counts the entries whose first member is 3. One for each of the three calls means that none
    // fails silently or reports twice.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const auto &entry) { return entry.first == 3; }), 3);
}

TEST_F(MockComManagerTest, ShortSerialTextsGiveZero)
{
    // Texts shorter than the five characters of a serial such as XM000 do not make the connect
    // fail; their numeric form becomes 0.
    editDeviceFile([](json &contents) {
        contents["controller_id"] = "XM1";
        contents["controller_producer"] = "";
    });
    auto mock = connected();
    EXPECT_EQ(Corvane::comSessionState.controllerSerialNumber, 0u);
    EXPECT_EQ(Corvane::comSessionState.controllerCustomerCode, 0u);
    std::uint32_t value = 7;
    EXPECT_TRUE(mock->getVariable(200, 200, &value));
    EXPECT_EQ(value, 0u);
    std::uint32_t serial = 7;
    std::string text;
    EXPECT_TRUE(mock->getSerialNumber(0, &serial, &text, false));
    // The text is still handed out as stored; only the number falls back to 0, replacing the 7 set
    // beforehand.
    EXPECT_EQ(text, "XM1");
    EXPECT_EQ(serial, 0u);
}

} // namespace
