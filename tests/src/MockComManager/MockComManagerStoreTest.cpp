// The device file: creation, location, loading, corrupt files, normalisation, saves and connection.
#include "MockComManagerFixture.h"

#include "CapabilityFlags.h"
#include "CipFieldbusRecord.h"
#include "ComSessionState.h"
#include "DiscoveredSensorParam.h"
#include "ParserAndFormatters.h"
#include "ScopedFileSizeLimit.h"
#include "SensorInfo.h"

#include <Poco/Path.h>

#include <algorithm>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace Corvane::Testing::MockTest;

// Drives a mock controller whose configuration is kept in a JSON device file, and compares what
// the connected mock reports with what the file holds afterwards. Most tests first write or edit
// the file, then connect, call the mock, and read both sides through current() for the mock and
// stored() for the file. Connecting creates a missing file, replaces an unreadable one and sets
// the globals comSessionState and capabilityFlags, so those are read right after it. Edits build
// up within a test because each one works on the same file.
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
    // The defaults are sixteen addresses; the first is 145 and the last, at index 15, is 145 + 15
    // = 160.
    ASSERT_EQ(out["fieldbus"]["f_addresses"].size(), 16u);
    EXPECT_EQ(out["fieldbus"]["f_addresses"][0]["value"], 145);
    EXPECT_EQ(out["fieldbus"]["f_addresses"][15]["value"], 160);
    // There are six nickname places although num_sensors is 2: the list follows the sensors a
    // device can have, not those it has.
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
    // On a non-const json, operator[] adds a null for a missing key, so a setting that got lost
    // compares unequal and its name is printed. That is also why absence is tested with contains()
    // below.
    for (const auto &[key, value] : settings.items()) {
        EXPECT_EQ(out[key], value) << key;
    }
    EXPECT_FALSE(out.contains("time_muting_input_low_3"));
    EXPECT_EQ(out["cip_fieldbus"]["endianness"], 0);

    const json &sensors = out["sensors"];
    ASSERT_EQ(sensors.size(), 2u);
    const int xs[] = {2000, 5000};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sensors[i]["id"], i + 1);
        // '1' + i is an int, so the cast is needed to append a digit: i = 0 gives XM001 and i = 1
        // gives XM002.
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
            // Each sensor part has four fields, but the last has distance 0, unlike the first with
            // 1000.
            EXPECT_EQ(part["fields"][3]["distance"], 0);
        }
    }

    const auto &session = Corvane::comSessionState;
    EXPECT_EQ(session.sessionUser, "admin");
    EXPECT_EQ(session.paramVers, 35u);
    EXPECT_EQ(session.controllerModelType, 1u);
    EXPECT_EQ(session.controllerSerialNumber, Corvane::parseShortSerialNumber("XM000"));
    EXPECT_TRUE(mock->isProtocolSupported());
    EXPECT_FALSE(mock->isHttpOrBulkUsb());
    EXPECT_TRUE(Corvane::capabilityFlags.isProfinetModel);
    EXPECT_EQ(Corvane::capabilityFlags.sensorFieldsPerRequest, 2u);
}

TEST_F(MockComManagerTest, DeviceFileLocation)
{
    struct Case {
        const char *temp;
        const char *tmpdir;
        std::string folder;
    };
    // TEMP wins over TMPDIR, an empty value is passed over just like a null one, and /tmp/ is used
    // when neither gives a folder.
    const Case cases[] = {
        {"/var/tmp/a", "/var/tmp/b", "/var/tmp/a/"},
        {"", "/var/tmp/b", "/var/tmp/b/"},
        {nullptr, "/var/tmp/b", "/var/tmp/b/"},
        {nullptr, nullptr, "/tmp/"},
        {"", "", "/tmp/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        EnvGuard t("TEMP", c.temp);
        EnvGuard d("TMPDIR", c.tmpdir);
        EXPECT_EQ(MockComManager::defaultDeviceFilePath().toString(), c.folder + "zan-mock-(35U)-0.json");
    }

    // A given address is made absolute against the current directory.
    const std::string previous = Poco::Path::current();
    // The working directory belongs to the whole process, so it is changed only around the
    // connection. The result is held in ok and checked after the old directory is back.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    MockComManager mock;
    const bool ok = mock.connect("mock", "own.json", "", "");
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(mock.getDeviceFilePath().toString(), folder + "/own.json");
    EXPECT_TRUE(exists(folder + "/own.json"));
    // An address given by the caller takes the place of the default one, so nothing may appear at
    // the default path.
    EXPECT_FALSE(exists(devicePath));

    // Folders that do not exist yet are made with the file; one that cannot be made (a file stands in its way)
    // refuses the connection, saying so, and leaves the file alone.
    MockComManager nested;
    EXPECT_TRUE(nested.connect("mock", folder + "/missing/twice/device.json", "", ""));
    EXPECT_TRUE(exists(folder + "/missing/twice/device.json"));
    writeFile(folder + "/plain", "keep me");
    Corvane::Testing::LogCapture log;
    MockComManager blocked;
    EXPECT_THROW(blocked.connect("mock", folder + "/plain/device.json", "", ""), std::exception);
    EXPECT_TRUE(logged(log, "The folder of the mock device file " + folder + "/plain/device.json cannot be made"));
    EXPECT_EQ(readFile(folder + "/plain"), "keep me");
}

TEST_F(MockComManagerTest, AddressThatIsNoRegularFileIsRefusedAndLeftAlone)
{
    const std::string inner = folder + "/project";
    Poco::File(inner).createDirectory();
    // The note makes the folder non-empty, so moving it aside or replacing it, as happens to an
    // unreadable file, would show in the checks below.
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
    // The first text is JSON that breaks off, the second is valid JSON but an array where an
    // object is needed. Both count as unreadable.
    for (const std::string &bad : {std::string("{\"model\": \"K410A-PNS\", "), std::string("[1, 2]")}) {
        SCOPED_TRACE(bad);
        // The copy from the previous pass has to go, or this pass would find the plain .corrupt
        // name taken and keep its file under a numbered one.
        std::remove((devicePath + ".corrupt").c_str());
        writeFile(devicePath, bad);
        Corvane::Testing::LogCapture log;
        auto mock = connected();
        EXPECT_EQ(readFile(devicePath + ".corrupt"), bad);
        EXPECT_EQ(stored()["controller_id"], "XM000");
        int loadErrors = 0;
        for (const std::string &line : log.texts()) {
            // rfind with position 0 can match only at the start, so this counts the lines that
            // begin with the prefix. The load error must be logged once, not again when the
            // defaults are written.
            loadErrors += line.rfind("Exception loading Mock save: ", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(loadErrors, 1);
        EXPECT_TRUE(logged(log, "it is kept as " + devicePath + ".corrupt"));
    }

    // A copy kept earlier stays; the next one takes the next free name.
    writeFile(devicePath, "second");
    // The last pass of the loop left "[1, 2]" in the .corrupt file, so that name is taken. Only
    // the effect of connecting matters here, and the mock is dropped at once.
    connected();
    EXPECT_EQ(readFile(devicePath + ".corrupt"), "[1, 2]");
    EXPECT_EQ(readFile(devicePath + ".corrupt.1"), "second");
}

// A device file that is a symbolic link stays one: saves, and the defaults that replace an unreadable file, go
// to the file it names, which keeps its permissions.
TEST_F(MockComManagerTest, DeviceFileBehindASymbolicLink)
{
    const std::string real = folder + "/devices/cell-7.json";
    const std::string link = folder + "/device.json";
    Poco::File(folder + "/devices").createDirectory();
    // A relative link target is resolved from the folder of the link, not from the working
    // directory. The target does not exist yet, so the link dangles until the first connection
    // creates the file behind it.
    ASSERT_EQ(symlink("devices/cell-7.json", link.c_str()), 0);
    const auto isLink = [](const std::string &path) {
        struct stat info {};
        // lstat looks at the link itself, where stat would follow it and report the regular file
        // behind it.
        return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    };
    {
        MockComManager mock;
        ASSERT_TRUE(mock.connect("mock", link, "", ""));
        EXPECT_TRUE(isLink(link));
        // The mode is narrowed after the file exists and before the next save. A save that swapped
        // in a new file without copying the mode would be caught by the check below.
        ASSERT_EQ(chmod(real.c_str(), 0600), 0);
        // The result is 4 when the password is saved; the same call gives 10 in the test where the
        // save fails.
        ASSERT_EQ(mock.setPassword("admin", "new"), 4);
        EXPECT_TRUE(isLink(link));
        EXPECT_EQ(json::parse(readFile(real))["password_set"], true);
        struct stat info {};
        ASSERT_EQ(stat(real.c_str(), &info), 0);
        // st_mode also carries the file type, so the mask keeps just the permission bits for the
        // comparison.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }

    writeFile(real, "not JSON");
    MockComManager mock;
    ASSERT_TRUE(mock.connect("mock", link, "", ""));
    EXPECT_TRUE(isLink(link));
    // The kept copy lies beside the file that the link names, not beside the link.
    EXPECT_EQ(readFile(real + ".corrupt"), "not JSON");
    EXPECT_EQ(json::parse(readFile(real))["controller_id"], "XM000");
}

TEST_F(MockComManagerTest, LargeDeviceFileLoadsWhole)
{
    // One and a half times the chunk size, so a single read of one chunk would cut the string off
    // and leave broken JSON. The file must be put together from several reads.
    const std::string padding(3 * MockComManager::kReadChunkSize / 2, 'p');
    editDeviceFile([&](json &contents) { contents["padding"] = padding; });
    auto mock = connected();
    EXPECT_EQ(mock->getConfiguration()->getString("padding").size(), padding.size());
}

TEST_F(MockComManagerTest, LoadNormalisesHashAndSensorVersions)
{
    editDeviceFile([](json &contents) {
        contents["config_hash"] = "abcdef";
        contents["sensors"][0]["hwid"] = 0x141005; // R630A-W
        contents["sensors"][0]["firmware_vers"] = "0.1";
        contents["sensors"][0]["hardware_vers"] = "0.1";
        contents["sensors"][1]["hwid"] = 0x500005; // a model without a rule
        contents["sensors"][1]["firmware_vers"] = "9.9";
        // The empty seventh nickname place that an older sensor count wrote.
        contents["nicknames"]["sensors"] = {"left", "", "", "", "", "", ""};
    });
    auto mock = connected();
    const json out = current(*mock);
    // The hash stored in the file is not taken over: abcdef gives way to 010200, the value a fresh
    // device has.
    EXPECT_EQ(out["config_hash"], "010200");
    // The list is cut from seven places to six and the name in the first place survives.
    EXPECT_EQ(out["nicknames"]["sensors"], json({"left", "", "", "", "", ""}));
    // Both versions written as 0.1 are replaced by those of the model that the hwid names.
    EXPECT_EQ(out["sensors"][0]["firmware_vers"], "5.0");
    EXPECT_EQ(out["sensors"][0]["hardware_vers"], "1.0");
    // Without a rule for its model, the second sensor keeps the version from the file.
    EXPECT_EQ(out["sensors"][1]["firmware_vers"], "9.9");
    // In memory only.
    EXPECT_EQ(stored()["config_hash"], "abcdef");
}

TEST_F(MockComManagerTest, ModelAndRevisionSetTheCapabilities)
{
    editDeviceFile([](json &contents) { contents["model"] = "K410B-C"; });
    {
        auto mock = connected();
        // This refers to the global itself and is no copy, so the flags must be read before
        // another connection sets them anew.
        const auto &flags = Corvane::capabilityFlags;
        EXPECT_EQ(Corvane::comSessionState.controllerModelType, 7u);
        EXPECT_TRUE(flags.isProfinetModel);
        EXPECT_EQ(flags.fieldbusParamCount, 16u);
        EXPECT_FALSE(flags.isCipModel);
        EXPECT_TRUE(flags.hasFieldbusModule);
    }

    editDeviceFile([](json &contents) {
        // The model from the edit above is still in the file and has to be set back, so that only
        // the revision differs from the defaults.
        contents["model"] = "K410A-PNS";
        contents["param_vers"] = 0;
    });
    {
        auto mock = connected();
        // Revision 0 does not stop the connection; it is only reported as unsupported, and boot
        // mode stays off.
        EXPECT_FALSE(mock->isProtocolSupported());
        EXPECT_FALSE(Corvane::comSessionState.bootMode);
    }

    // An unknown model and an empty one both make the connection throw, unlike an unsupported
    // revision.
    for (const char *model : {"ZAN-B01", ""}) {
        SCOPED_TRACE(model);
        editDeviceFile([&](json &contents) { contents["model"] = model; });
        MockComManager mock;
        EXPECT_THROW(mock.connect("mock", "", "", ""), std::exception);
    }
}

TEST_F(MockComManagerTest, FailedSaveLeavesThePreviousFile)
{
    auto mock = connected();
    const std::string before = readFile(devicePath);
    Corvane::Testing::LogCapture log;
    {
        // The new contents cannot be written whole: the file size limit lies below them.
        Corvane::Testing::ScopedFileSizeLimit limit(100);
        ASSERT_TRUE(limit.active());
        // Three calls that save are tried in turn, and each must report the failure in its own
        // way: 10 from the password change, false from the other two.
        EXPECT_EQ(mock->setPassword("admin", "new"), 10);
        std::string hash;
        EXPECT_FALSE(mock->commit("pc", 0, &hash));
        EXPECT_FALSE(mock->setNonSafeString(1, "name"));
    }
    EXPECT_EQ(readFile(devicePath), before);
    EXPECT_TRUE(logged(log, "Cannot write the mock device file " + devicePath));
    // No temporary file stays beside it.
    std::vector<std::string> names;
    // The folder must list exactly one name, that of the device file; a leftover from any of the
    // three saves would be a second one.
    Poco::File(folder).list(names);
    EXPECT_EQ(names, std::vector<std::string>{Corvane::MockFilePath});
}

TEST_F(MockComManagerTest, MergeSaveNeedsAllSubObjects)
{
    editDeviceFile([](json &contents) { contents.erase("cip_fieldbus"); });
    // A file without cip_fieldbus still loads. It is the merging save below that needs all five
    // sub-objects and writes nothing when one is absent.
    auto mock = connected();
    const std::string before = readFile(devicePath);
    Corvane::Testing::LogCapture log;
    Corvane::ConfigurationParams copy = *mock->getConfiguration();
    EXPECT_FALSE(mock->saveDeviceFile(copy, false, true));
    EXPECT_EQ(readFile(devicePath), before);
    EXPECT_TRUE(log.contains("Exception loading Mock save: the configuration lacks one of net, modbus, fieldbus, "
                             "cip_fieldbus, nicknames"));
}

TEST_F(MockComManagerTest, MergeSaveKeepsTheStoredIdentity)
{
    auto mock = connected();
    // The file changes behind the back of the connected mock, which still holds XM000 in memory.
    editDeviceFile([](json &contents) { contents["controller_id"] = "XM777"; });
    const std::uint32_t values[] = {8080};
    // Variable 211 is the network port. Saving it must update net in the file and leave the
    // controller_id found there, not write back the one in memory.
    ASSERT_TRUE(mock->setVariable(211, 211, values));
    const json file = stored();
    EXPECT_EQ(file["controller_id"], "XM777");
    EXPECT_EQ(file["net"]["port"], 8080);
}

TEST_F(MockComManagerTest, WrongTypedMembersCountAsAbsent)
{
    editDeviceFile([](json &contents) {
        contents["net"] = "not an object";
        contents["sensors"] = 5;
    });
    auto mock = connected();
    std::vector<Corvane::SensorInfo> infos;
    // The sensor list is still delivered when sensors is a number, with n.a. as serial number, but
    // there is no sensor whose LED could blink.
    EXPECT_TRUE(mock->getSensorsList(infos, 0));
    EXPECT_EQ(infos[0].getSerialNumber(), "n.a.");
    EXPECT_FALSE(mock->blinkLed(1));
    const std::uint32_t port[] = {81};
    // The write puts a proper object in place of the text that stood under net.
    EXPECT_TRUE(mock->setVariable(211, 211, port));
    EXPECT_EQ(stored()["net"]["port"], 81);

    editDeviceFile([](json &contents) { contents["num_sensors"] = "two"; });
    auto other = connected();
    // The start value 7 shows that the failed read still sets the output, to 0.
    std::uint32_t count = 7;
    EXPECT_FALSE(other->getVariable(16, 16, &count));
    EXPECT_EQ(count, 0u);
    std::vector<Corvane::DiscoveredSensorParam> found;
    // An unusable sensor count makes discovery succeed with an empty list, while reading the same
    // count as a variable fails.
    EXPECT_TRUE(other->getSensorsDiscovery(found));
    EXPECT_TRUE(found.empty());
    // The stored member cannot be written back in its own form: the save fails and the file stays.
    const std::string before = readFile(devicePath);
    EXPECT_FALSE(other->commit("pc", 0, nullptr));
    EXPECT_EQ(readFile(devicePath), before);

    // A member of the wrong type inside a sub-object fails the read instead of escaping it.
    editDeviceFile([](json &contents) { contents["cip_fieldbus"]["configuration_method"] = "static"; });
    auto cip = connected();
    Corvane::CipFieldbusRecord record;
    EXPECT_FALSE(cip->getCipFieldbusParams(record));
}

} // namespace
