// Every login the program sends, whatever request, option or procedure sends it: each JSON command of the operation
// table and each option of it, in process against the simulated controller over HTTP at the revisions of the three
// login schemes, in virtual time. The cases come from the table, so a row added later is swept without a test of
// its own; a row whose default request does not reach its operation fails until it has an entry in kOverrides.
#include "CmdLineApp.h"

#include "CapabilityFlags.h"
#include "ChildProcess.h"
#include "ComSessionState.h"
#include "CommandLineArgs.h"
#include "ControllerSimulator.h"
#include "FakeClock.h"
#include "LegacyImages.h"
#include "LineWriter.h"
#include "OperationTable.h"
#include "ReplyPrinter.h"
#include "RequestMapping.h"
#include "ScopedSessionRecord.h"
#include "ScriptedInput.h"
#include "ServiceUser.h"
#include "SimulatedController.h"
#include "SplitWords.h"
#include "ZANControllerVariables.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using nlohmann::json;

const std::string kRight = "Admin-1234";
const std::string kChanged = "Admin-5678";

// What a request gives the program to log in with.
enum class LoginState {
    Right,   // the admin's right password
    Changed, // the right password, which another client changes right after the request's first login
    None,    // no password
};

const char *nameOf(LoginState state)
{
    switch (state) {
    case LoginState::Right: return "right password";
    case LoginState::Changed: return "password changed by another client after the first login";
    case LoginState::None: return "no password";
    }
    return "";
}

// A request of one row: a JSON command (its "params") or an option (its words).
struct Entry {
    std::string name; // the "cmd", or the option
    OperationCode code;
    bool option = false;
    json params;                    // JSON commands
    std::vector<std::string> words; // options: the option and its values
    std::string readFirst;          // JSON commands: the read whose reply's "params" are this one's
    std::function<void(SimulatedController::State &)> setUp = nullptr;
    std::function<void()> files = nullptr; // writes the files the request names, in the working folder
};

// What a row needs beyond the default request: the default is a JSON command without "params" (or, for a "..._set",
// the "params" that its "..._get" answers on the same controller), an option with "1" for each of its values.
struct Override {
    const char *name;
    OperationCode code;
    json params = nullptr;
    std::vector<std::string> words = {};
    std::function<void(SimulatedController::State &)> setUp = nullptr;
    std::function<void()> files = nullptr;
};

// A controller whose fieldbus identity the tools force (model and customer code of the edition), at the sweep's
// revision: the configuration write and "-fixbl" make their temporary user there.
void jxEdition(SimulatedController::State &s)
{
    const u32 revision = s.revision;
    makeJxEditionProfinet(s);
    s.revision = revision;
}

// A configuration that reads back whole (one field set, the wizard done, the network's settings in use), as the
// configuration application writes it after reading it; on the edition whose identity the write forces.
void writableConfiguration(SimulatedController::State &s)
{
    jxEdition(s);
    s.parameters[CORVANE_IDX_PARAM_NUM_FIELD_SET] = 1;
    s.parameters[CORVANE_IDX_PARAM_USER_WIZARD_STATUS] = 100;
    s.parameters[CORVANE_IDX_PARAM_ETH_CONFIG_MASK] = 8;
}

// A controller that restarts at once after an update, so the update's waits pass in a few virtual seconds.
void quickRestarts(SimulatedController::State &s)
{
    s.firmware.rebootMs = 0;
    s.firmware.restartMs = 0;
    s.firmware.bootHoldMs = 1000;
}

const std::vector<Override> &overrides()
{
    static const std::vector<Override> rows = {
        {"controller_cfg_set", Op::ConfigurationSet, nullptr, {}, writableConfiguration},
        {"-fixbl", Op::FixFieldbusIdentity, nullptr, {}, jxEdition},
        {"commit", Op::Commit, {{"cfg_pc_name", "PC"}}},
        {"factory_reset", Op::FactoryResetNoCheck, {{"full", true}, {"no_check", true}}},
        {"sensor_factory_reset", Op::SensorFactoryReset, {{"sensor_id", 1}, {"param_id", 0}}},
        {"var_set", Op::VarSet, {{"id", 16}, {"value", 2}}},
        {"var_get", Op::VarGet, {{"id", 16}}},
        {"sensor_var_get", Op::SensorVarGet, {{"node_id", 1}, {"var_id", 56}}},
        {"multiple_sensor_var_set",
         Op::MultipleSensorVarSet,
         {{"var_id", 56},
          {"values", json::array({{{"sensor_id", 1}, {"value", 1}}, {{"sensor_id", 2}, {"value", 1}}})}}},
        {"multiple_sensor_var_get", Op::MultipleSensorVarGet, {{"var_id", 56}}},
        {"sensor_id_assign", Op::SensorIdAssign, {{"new_node_id", 3}, {"serial_number", "1"}, {"sensors_num", 2}}},
        {"sensors_id_assign_automatic", Op::SensorsIdAssignAutomatic, {{"sensors_num", 2}}},
        {"sensors_model_set", Op::SensorsModelSet, {{"sensors_model", "JUP"}, {"sensors_num", 2}}},
        {"r620a_cfg_set", Op::R620AConfigurationSet,
         json::parse(R"({"fieldset_id":0,"sensor_id":1,"shape_type":"cone","fov_type":"classic","fields":[{"id":1,)"
                     R"("working_mode":1,"restart_timeout":5,"static_objects_detection":false,"rcs_gain":0,)"
                     R"("min_range_cm":100,"max_range_cm":300,"az_fov_min":-45,"az_fov_max":40,"corridor_left":0,)"
                     R"("corridor_right":0}]})")},
        {"password_change", Op::PasswordChange, {{"new_password", "Admin-9999"}}},
        {"user_set", Op::UserSet, {{"username", "otto"}, {"user_access_level", "engineer"}}},
        {"user_create",
         Op::UserCreate,
         {{"username", "anna"}, {"password", "Anna-1234"}, {"user_access_level", "expert"}}},
        {"user_reset", Op::UserReset, {{"username", "otto"}, {"password", "Otto-5678"}}},
        {"user_delete", Op::UserDelete, {{"username", "otto"}}},
        {"-umake", Op::UserCreate, nullptr, {"-umake", "anna", "Anna-1234", "expert"}},
        {"-ureset", Op::UserReset, nullptr, {"-ureset", "otto", "Otto-5678"}},
        {"-udel", Op::UserDelete, nullptr, {"-udel", "otto"}},
        {"-uaccess", Op::UserSet, nullptr, {"-uaccess", "otto", "engineer"}},
        {"mac_address_set", Op::NetworkMacSet, {{"interface_id", 1}, {"mac_address", "00:11:22:33:44:55"}}},
        {"mac_address_get", Op::NetworkMacGet, {{"interface_id", 1}}},
        {"mac_address_set", Op::FieldbusMacSet, {{"interface_id", 2}, {"mac_address", "00:11:22:33:44:56"}}},
        {"mac_address_get", Op::FieldbusMacGet, {{"interface_id", 2}}},
        {"network_params_set",
         Op::NetworkParamsSet,
         {{"ip_address", "10.1.2.3"},
          {"netmask", "255.255.0.0"},
          {"gateway", "10.1.0.1"},
          {"port", 80},
          {"save", false}}},
        {"firmware_update",
         Op::FirmwareUpdate,
         {{"file", "controller.fw"}, {"target", "controller"}},
         {},
         quickRestarts,
         [] { writeBytes("controller.fw", makeLegacyImage(300, 0x02030004)); }},
        {"firmware_update", Op::FirmwareUpdateJup, {{"file", "sensor.cfw"}, {"target", "jup"}}},
        {"firmware_update", Op::FirmwareUpdateSecure, {{"file", "package.zip"}, {"target", "secure"}}},
        {"config_session_set", Op::ConfigSessionSet, {{"value", 1}}},
        {"output_control", Op::OutputControl, {{"id", 1}, {"value", true}}},
        {"blink_sensor", Op::BlinkSensor, {{"sensor_id", 1}}},
        {"sensor_test", Op::SensorTest, {{"sensor_id", 1}, {"timeout", 10}}},
        {"log_download", Op::LogDownload, {{"file", "log.txt"}}},
        {"sensors_debug_info_download", Op::SensorsDebugInfoDownload, {{"file", "debug.txt"}}},
        {"customer_code_set", Op::CustomerCodeSet, {{"customer_code", "WW001"}}},
    };
    return rows;
}

const Override *overrideOf(const std::string &name, OperationCode code)
{
    for (const Override &row : overrides()) {
        if (name == row.name && code == row.code) {
            return &row;
        }
    }
    return nullptr;
}

// The number of values of each option, as the option parser takes them.
std::map<std::string, int> optionValues()
{
    std::map<std::string, int> values;
    for (const CommandLineOption &option : commandLineOptions()) {
        values[std::string(option.name)] = option.values;
    }
    return values;
}

// Every JSON command that needs a device and every option, one entry per row and producer.
std::vector<Entry> entries()
{
    std::vector<Entry> all;
    const std::map<std::string, int> values = optionValues();
    for (const OperationRow &row : operationTable()) {
        if (row.command != nullptr && row.needsDevice) {
            Entry entry{row.command, row.code, false, nullptr, {}, {}, nullptr, nullptr};
            const Override *change = overrideOf(row.command, row.code);
            if (change != nullptr && !change->params.is_null()) {
                entry.params = change->params;
            } else {
                const std::string name = row.command;
                const std::string get = name.size() > 4 && name.ends_with("_set")
                                            ? name.substr(0, name.size() - 4) + "_get"
                                            : std::string();
                if (!get.empty() && findCommand(get) != nullptr) {
                    entry.readFirst = get;
                }
            }
            if (change != nullptr) {
                entry.setUp = change->setUp;
                entry.files = change->files;
            }
            all.push_back(entry);
        }
        for (const std::string &option : splitWords(row.options != nullptr ? row.options : "")) {
            Entry entry{option, row.code, true, nullptr, {}, {}, nullptr, nullptr};
            const Override *change = overrideOf(option, row.code);
            if (change != nullptr && !change->words.empty()) {
                entry.words = change->words;
            } else {
                entry.words = {option};
                const auto found = values.find(option);
                const int count = found != values.end() ? found->second : 0;
                entry.words.insert(entry.words.end(), static_cast<std::size_t>(count), std::string("1"));
            }
            if (change != nullptr) {
                entry.setUp = change->setUp;
                entry.files = change->files;
            }
            all.push_back(entry);
        }
    }
    return all;
}

// One login as the controller saw it, with a digest's password found among those the case knows.
struct Login {
    std::string user;
    std::string password;
    bool known = true; // false: a digest of no password the case knows (or of a challenge already used)
    SimLogin::Result result;
};

std::string digestOf(const std::string &password, u64 challenge)
{
    std::vector<u8> input(password.begin(), password.end());
    input.resize(input.size() + 8);
    ZANUtils_writeU64BE(challenge, input.data() + password.size());
    std::string digest(SHA256_DIGEST_LENGTH, '\0');
    SHA256(input.data(), input.size(), reinterpret_cast<u8 *>(digest.data()));
    return digest;
}

std::string describe(const std::vector<Login> &logins)
{
    std::ostringstream text;
    for (std::size_t i = 0; i < logins.size();) {
        const Login &login = logins[i];
        std::size_t same = 1;
        while (i + same < logins.size() && logins[i + same].user == login.user &&
               logins[i + same].password == login.password && logins[i + same].known == login.known &&
               logins[i + same].result == login.result) {
            ++same;
        }
        text << " " << login.user << ":" << (login.known ? "\"" + login.password + "\"" : "<unknown digest>") << "=";
        switch (login.result) {
        case SimLogin::Result::Accepted: text << "accepted"; break;
        case SimLogin::Result::Refused: text << "refused"; break;
        case SimLogin::Result::Locked: text << "locked"; break;
        case SimLogin::Result::NotJudged: text << "not-judged"; break;
        }
        if (same > 1) {
            text << " x" << same;
        }
        i += same;
    }
    return logins.empty() ? " none" : text.str();
}

// Every string a request carries: what the user gave the program.
void collectStrings(const json &value, std::set<std::string> &into)
{
    if (value.is_string()) {
        into.insert(value.get<std::string>());
    }
    if (value.is_structured()) {
        for (const json &member : value) {
            collectStrings(member, into);
        }
    }
}

class LoginSweepTest : public ::testing::TestWithParam<u32> {
protected:
    void SetUp() override
    {
        cmdPipeMode = false;
        setCsvMode(false);
        LineWriter::setOutput(&output);
        http.setDefaultKeepAlive("timeout=100000");
        _previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder.path()); // files an operation writes stay in the test's folder
    }
    void TearDown() override
    {
        std::filesystem::current_path(_previousFolder);
        LineWriter::setOutput(nullptr);
        http.attach(nullptr);
        cmdPipeMode = false;
        setCsvMode(false);
        comSessionState = {};
        capabilityFlags = {};
    }

    // A new process's record, and a controller of the sweep's revision with the users "admin" and (from 30, where
    // a controller has users) "otto", set up for the entry.
    std::unique_ptr<SimulatedController> controllerFor(const Entry &entry)
    {
        comSessionState = {};
        capabilityFlags = {};
        cmdPipeMode = false;
        if (entry.files) {
            entry.files();
        }
        auto controller = std::make_unique<SimulatedController>(GetParam());
        controller->configure([&entry](SimulatedController::State &s) {
            if (s.revision >= 30) {
                s.users.push_back({"otto", "Otto-1234", 1});
            }
            if (entry.setUp) {
                entry.setUp(s);
            }
        });
        return controller;
    }

    // The replies of a JSON pipe of `request` and its close, against `controller`.
    std::vector<json> runRequest(SimulatedController &controller, const json &request)
    {
        http.attach(&controller);
        output.str("");
        ScriptedInput input;
        input.queued = request.dump() + "\n" + R"({"cmd":"close"})" + "\n";
        input.onPoll = [](unsigned long) { return ScriptedInput::Event::End; };
        CmdLineApp app(input);
        runInProcess(app, {"-json-pipe", "0", "-device", "http://" + http.address()});
        http.attach(nullptr);
        return repliesIn(output.str());
    }

    void runOption(SimulatedController &controller, const std::vector<std::string> &words)
    {
        http.attach(&controller);
        output.str("");
        ScriptedInput input;
        input.onPoll = [](unsigned long) { return ScriptedInput::Event::End; };
        CmdLineApp app(input);
        // The device last: an option that names a device of its own (a sensor upgrade's service address) must
        // not send the sweep elsewhere.
        std::vector<std::string> all = words;
        all.insert(all.end(), {"-device", "http://" + http.address()});
        runInProcess(app, all);
        http.attach(nullptr);
    }

    // The "params" of a JSON command: its own, or those its read answers on a controller set up alike.
    json paramsOf(const Entry &entry)
    {
        if (entry.readFirst.empty()) {
            return entry.params;
        }
        std::unique_ptr<SimulatedController> reader = controllerFor(entry);
        const std::vector<json> replies = runRequest(*reader, {{"cmd", entry.readFirst}, {"password", kRight}});
        if (replies.empty() || !replies.front().contains("params")) {
            return nullptr;
        }
        json params = replies.front()["params"];
        for (const auto &[key, value] : replies.front().items()) {
            if (key != "params" && key != "success" && key != "error_code") {
                params[key] = value; // a member the read answers beside its "params", as a configuration's hash
            }
        }
        return params;
    }

    // The request of an entry in a state, and whether the request mapping takes it for the entry's row.
    json requestOf(const Entry &entry, LoginState state, const json &params, std::string &fault) const
    {
        json request{{"cmd", entry.name}};
        if (!params.is_null()) {
            request["params"] = params;
        }
        if (state != LoginState::None) {
            request["password"] = kRight;
        }
        CommandLineArgs args;
        int status = -1;
        try {
            status = mapJsonRequest(request, args);
        } catch (const std::exception &e) {
            fault = e.what();
        }
        if (status != kIntakeReady || args.operation != entry.code) {
            fault = "the request " + request.dump() + " does not reach operation " + std::to_string(entry.code) +
                    " (intake " + std::to_string(status) + "): it needs an entry in the overrides";
        }
        return request;
    }

    // The logins of the run, their passwords found for a digest among those the case knows.
    std::vector<Login> loginsOf(const SimulatedController &controller, const std::set<std::string> &candidates) const
    {
        std::vector<Login> logins;
        for (const SimLogin &sent : controller.logins()) {
            Login login{sent.user, sent.password, true, sent.result};
            if (!sent.digest.empty()) {
                login.known = false;
                const std::string digest(sent.digest.begin(), sent.digest.end());
                for (const std::string &password : candidates) {
                    if (sent.challenge && digestOf(password, *sent.challenge) == digest) {
                        login.password = password;
                        login.known = true;
                    }
                }
            }
            logins.push_back(login);
        }
        return logins;
    }

    // What the rules find wrong with the logins of one case; empty when nothing.
    static std::string faultsOf(const std::vector<Login> &logins, const std::set<std::string> &given,
                                const std::vector<std::pair<std::string, std::string>> &set, u32 lockOuts)
    {
        std::set<std::string> faults;
        std::map<std::pair<std::string, std::string>, int> refusals;
        for (const Login &login : logins) {
            const std::pair<std::string, std::string> key{login.user, login.password};
            const bool setForUser = std::find(set.begin(), set.end(), key) != set.end();
            if (!login.known || login.password.empty() || (given.count(login.password) == 0 && !setForUser)) {
                faults.insert("a password nobody gave (" + login.user + ")");
            }
            if (refusals[key] > 0) {
                faults.insert(login.user + "'s password sent again after the controller refused it");
            }
            if (login.result == SimLogin::Result::Refused || login.result == SimLogin::Result::Locked) {
                ++refusals[key];
            }
        }
        for (const auto &[key, count] : refusals) {
            if (count > 1) {
                faults.insert(std::to_string(count) + " refused logins of " + key.first + " with one password");
            }
        }
        if (lockOuts > 0) {
            faults.insert("the login was locked");
        }
        std::string text;
        for (const std::string &fault : faults) {
            text += " " + fault + ";";
        }
        return text;
    }

    ScopedSessionRecord session{ScopedSessionRecord::Start::Clear};
    ScopedFakeClock clock;
    std::ostringstream output;
    ControllerSimulator http;
    TestFolder folder{"login-sweep"};

private:
    std::filesystem::path _previousFolder;
};

// Each request of the table, as the configuration application sends it with the right password, with one that
// another client changes after the request's first login, and without one (an option never carries one): no
// login with a password that nobody gave the program (the request's strings, the service password, a password
// the run itself set for that user), none with a password after the controller refused it, and no lock-out.
TEST_P(LoginSweepTest, NoRequestSendsARefusedOrUngivenPasswordOrLocksTheAccount)
{
    std::vector<std::string> failures;
    int swept = 0;
    for (const Entry &entry : entries()) {
        // An option carries no password: its one state is the one without.
        const std::vector<LoginState> states =
            entry.option ? std::vector<LoginState>{LoginState::None}
                         : std::vector<LoginState>{LoginState::Right, LoginState::Changed, LoginState::None};
        const json params = entry.option ? json() : paramsOf(entry);
        for (const LoginState state : states) {
            const std::string caseName = entry.name + " (" + std::to_string(entry.code) + "), revision " +
                                         std::to_string(GetParam()) + ", " + nameOf(state);
            SCOPED_TRACE(caseName);
            std::set<std::string> given = {kServicePassword};
            std::unique_ptr<SimulatedController> controller = controllerFor(entry);
            if (state == LoginState::Changed) {
                controller->afterNextAcceptedLogin([](SimulatedController::State &s) {
                    for (SimUser &user : s.users) {
                        if (user.name == "admin") {
                            user.password = kChanged;
                        }
                    }
                });
            }
            std::vector<json> replies;
            if (entry.option) {
                given.insert(entry.words.begin(), entry.words.end());
                runOption(*controller, entry.words);
            } else {
                std::string fault;
                const json request = requestOf(entry, state, params, fault);
                if (!fault.empty()) {
                    ADD_FAILURE() << fault;
                    break;
                }
                collectStrings(request, given);
                replies = runRequest(*controller, request);
            }
            ++swept;
            given.erase("");
            std::set<std::string> candidates = given;
            candidates.insert({"", kChanged});
            const std::vector<std::pair<std::string, std::string>> set = controller->passwordsSet();
            for (const auto &[user, password] : set) {
                candidates.insert(password);
            }
            const std::vector<Login> logins = loginsOf(*controller, candidates);
            std::string faults = faultsOf(logins, given, set, controller->lockOuts());
            if (state == LoginState::Right && logins.empty()) {
                faults += " no login: the request never got as far as one;"; // the sweep would be blind to it
            }
            if (!faults.empty()) {
                failures.push_back(caseName + ":" + faults + " sent:" + describe(logins) +
                                   (replies.empty() ? std::string() : "; reply " + replies.front().dump()));
            }
        }
    }
    std::ostringstream list;
    for (const std::string &failure : failures) {
        list << "\n  " << failure;
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << swept << " cases:" << list.str();
    EXPECT_GT(swept, 0);
}

INSTANTIATE_TEST_SUITE_P(Revisions, LoginSweepTest, ::testing::Values(27u, 29u, 30u, 33u),
                         [](const ::testing::TestParamInfo<u32> &info) {
                             return "Revision" + std::to_string(info.param);
                         });

} // namespace
