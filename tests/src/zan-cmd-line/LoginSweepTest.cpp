// Every login the program sends, whatever request, option or procedure sends it: each JSON command of the operation
// table that needs a device and each option of it, in process against the simulated controller over HTTP at the
// revisions of the three login schemes and the two newest, in virtual time. JSON commands: with the password right,
// changed by another client after each of the request's logins in turn (with the next login's reply broken too),
// wrong with its login replies broken or lost with the connection (below the session tokens also with another
// client's session read as its login's, so that the request goes on past the lost verdict), and missing, also on a
// controller that needs no login. Options, as command-pipe lines: without a login where none is needed, on a
// controller that asks for one, and on one being serviced, whose users hold the fixed service password (changed by
// another client after each login in turn, or another one with the first login's reply broken, or lost with
// another client's session read as its). Then the fieldbus editions whose identity the tools force, and held pipes
// of several requests. Each case's logins are counted by request, user and password, and the users left on the
// controller and the reply's word are checked. The cases come from the table,
// so a row added later is swept without a test of its own; a row whose request does not reach its operation (a
// JSON command the mapping refuses, an option the parser refuses) fails until it has an entry in the overrides. A
// row of a single login has each state at one revision, in turn, so that the revisions together cover them all.
// LOGIN_SWEEP_OUTPUT=1 in the environment adds each failed case's output, log lines included.
#include "CmdLineApp.h"

#include "CapabilityFlags.h"
#include "ConsoleReader.h"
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
#include "ZANSensorVariables.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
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
const std::string kWrong = "Wrong-4711";
// The logins of one procedure that the changed password is put before, one case each; more are not looked for.
constexpr u32 kMostChangePoints = 10;

// A password the controller holds for the service user where an earlier run left it with another, and one that
// another client sets for a user it finds logged in: no request gives either.
const std::string kStale = "Stale-0000";
const std::string kOther = "Other-9876";

// What a request gives the program to log in with, and what the controller meets it with.
enum class LoginState {
    Right,         // the admin's right password
    Changed,       // the right password, which another client changes right after the n-th accepted login
    ChangedBroken, // the same, and the reply to the login after the change is broken
    Wrong,         // a wrong password whose first two login replies are broken
    WrongLost,     // a wrong password whose first login reply is lost: the connection is cut after the answer
    // A wrong password whose first login reply is lost (point 0: with the connection; 1: broken), and the session
    // query that follows it, below the session tokens, reads another client's session as this login's: the
    // request goes on, and the command the controller then refuses for want of a login must not send it again.
    WrongOtherSession,
    None,        // no password
    NoneNoLogin, // no password, on a controller that needs no login
    // Options, which carry no password: the admin's password and the service user's are the fixed service
    // password (as on a controller being serviced); another client changes the password of the user of the n-th
    // accepted login (Changed, ChangedBroken); the controller holds another password for them, and the first
    // login's reply is broken (ServiceStale).
    ServiceThere,
    ServiceStale,
    // The same, the first login's reply lost (point 0: with the connection; 1: broken) and another client's session
    // read as that login's, as for WrongOtherSession.
    ServiceStaleOtherSession,
};

std::string nameOf(LoginState state, u32 point)
{
    switch (state) {
    case LoginState::Right: return "right password";
    case LoginState::Changed: return "password changed by another client after accepted login " + std::to_string(point);
    case LoginState::ChangedBroken:
        return "password changed by another client after accepted login " + std::to_string(point) +
               ", the next login's reply broken";
    case LoginState::Wrong: return "wrong password, two login replies broken";
    case LoginState::WrongLost: return "wrong password, its login reply lost with the connection";
    case LoginState::WrongOtherSession:
        return std::string("wrong password, its login reply ") + (point == 0 ? "lost with the connection" : "broken") +
               ", another client's session read as its";
    case LoginState::None: return "no password";
    case LoginState::NoneNoLogin: return "no password, a controller that needs no login";
    case LoginState::ServiceThere: return "the service user there with the service password";
    case LoginState::ServiceStale:
        return "the service user there with another password, the first login's reply broken";
    case LoginState::ServiceStaleOtherSession:
        return std::string("the service user there with another password, the first login's reply ") +
               (point == 0 ? "lost with the connection" : "broken") + ", another client's session read as its";
    }
    return "";
}

// The words a reply may end with when the controller refused its login, or its verdict was lost.
const std::set<std::string> &loginWords()
{
    static const std::set<std::string> words = {
        "invalid-password", "account-temporarely-locked", "user-inactive",      "authentication-error",
        "expired-password", "user-not-authenticated",     "undefined-password",
    };
    return words;
}

// A controller the tools treat by its edition: the sweep's revision is kept.
using Edition = void (*)(SimulatedController::State &);

template <Edition make>
void atRevision(SimulatedController::State &s)
{
    const u32 revision = s.revision;
    make(s);
    s.revision = revision;
}

// A configuration that reads back whole (one field set, the wizard done, the network's settings in use), as the
// configuration application writes it after reading it; on the edition whose identity the write forces.
template <Edition make>
void writableConfiguration(SimulatedController::State &s)
{
    atRevision<make>(s);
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

// Sensor 2 is an "R610A-W": its internal version reads as the model's after the upgrade from a plain image.
void upgradableSensors(SimulatedController::State &s)
{
    quickRestarts(s);
    s.sensors[1].variables[56] = 0x02050019;
}

// Sensor 1 has a gain compensation baseline (and, in the entry's files, its log file), so an adjustment runs through.
void baselineSaved(SimulatedController::State &s)
{
    s.sensors[0].variables[CORVANE_IDX_SENSOR_VAR_BASELINE_GAIN_F] = 1000;
    s.sensors[0].variables[CORVANE_IDX_SENSOR_VAR_BASELINE_GAIN_W] = 2000;
    s.sensors[0].variables[CORVANE_IDX_SENSOR_VAR_BASELINE_GAIN_R] = 3000;
}

// Another client logs in as admin and changes its password: the program's session ends with that login.
void changeAdminPassword(SimulatedController::State &s)
{
    for (SimUser &user : s.users) {
        if (user.name == "admin") {
            user.password = kChanged;
        }
    }
    s.sessionActive = false;
}

// Another client changes the password of the user it finds logged in (admin before revision 30).
void changeLoggedInUsersPassword(SimulatedController::State &s)
{
    for (SimUser &user : s.users) {
        if (user.name == s.sessionUser) {
            user.password = kOther;
        }
    }
    s.sessionActive = false;
}

// A controller being serviced: the admin's password is the fixed service password, and from revision 30 the service
// user is there with it too; or, where `password` is another, both hold that one.
void serviceUserThere(SimulatedController::State &s, const std::string &password)
{
    for (SimUser &user : s.users) {
        if (user.name == "admin") {
            user.password = password;
        }
    }
    if (s.revision >= 30) {
        s.users.push_back({kServiceUser, password, kServiceRole});
    }
}

// The first login's reply lost (`point` 0: with the connection; 1: broken), and the session query that a lost verdict
// leads to below the session tokens answers a session open: another client's, which logged in meanwhile.
void otherSessionAfterLostLogin(SimulatedController &controller, u32 point)
{
    controller.configure([point](SimulatedController::State &s) {
        s.lostLoginReplies = point == 0 ? 1 : 0;
        s.brokenLoginReplies = point == 0 ? 0 : 1;
        s.otherSessionAfterLostLogins = 1;
    });
}

// The revisions from which an option succeeds without a password where no login is needed: none, all, those whose
// controller has users.
constexpr u32 kNever = 0;
constexpr u32 kEverywhere = 1;
constexpr u32 kWithUsers = 30;

// A request of one row: a JSON command (its "params") or an option (its words).
struct Entry {
    std::string name; // the "cmd", or the option
    OperationCode code = Op::None;
    bool option = false;
    json params;                    // JSON commands
    std::vector<std::string> words; // options: the option and its values
    std::string readFirst;          // JSON commands: the read whose reply's "params" are this one's
    std::function<void(SimulatedController::State &)> setUp = nullptr;
    std::function<void()> files = nullptr; // writes the files the request names, in the working folder
    std::vector<std::string> makes;        // users the row makes on purpose, with names the request does not carry
    u32 runsWithoutLogin = kNever;         // an option that succeeds without a password where no login is needed
    std::string edition;                   // a fieldbus edition the row is swept on besides the general one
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
    std::vector<std::string> makes = {};
    u32 runsWithoutLogin = kNever;
};

const std::vector<Override> &overrides()
{
    static const std::vector<Override> rows = {
        {"controller_cfg_set", Op::ConfigurationSet, nullptr, {}, writableConfiguration<makeJxEditionProfinet>},
        {"-fixbl", Op::FixFieldbusIdentity, nullptr, {}, atRevision<makeJxEditionProfinet>, nullptr, {}, kEverywhere},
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
        // An option's role is a number: 1 expert, 2 engineer.
        {"-umake", Op::UserCreate, nullptr, {"-umake", "anna", "Anna-1234", "1"}, nullptr, nullptr, {}, kWithUsers},
        {"-ureset", Op::UserReset, nullptr, {"-ureset", "otto", "Otto-5678"}, nullptr, nullptr, {}, kWithUsers},
        {"-udel", Op::UserDelete, nullptr, {"-udel", "otto"}, nullptr, nullptr, {}, kWithUsers},
        {"-uaccess", Op::UserSet, nullptr, {"-uaccess", "otto", "2"}, nullptr, nullptr, {}, kWithUsers},
        {"-ulist", Op::UsersGet, nullptr, {}, nullptr, nullptr, {}, kWithUsers},
        {"-umake-service", Op::ServiceUserCreate, nullptr, {}, nullptr, nullptr, {kServiceUser}},
        {"-sdc", Op::SetDefaultsDynamic, nullptr, {}, nullptr, nullptr, {}, kEverywhere},
        {"-convert-sens-sn", Op::ConvertSensorSerials, nullptr, {}, nullptr, nullptr, {}, kEverywhere},
        {"-save-gain-compensation-baseline", Op::SaveGainBaseline, nullptr, {}, nullptr, nullptr, {}, kEverywhere},
        {"-adjust-gain-compensation",
         Op::AdjustGainCompensation,
         nullptr,
         {"-adjust-gain-compensation", "1", "1.5"},
         baselineSaved,
         [] { writeBytes("Sensor_0201-12345.zsl", std::vector<u8>{'\n'}); },
         {},
         kEverywhere},
        {"-upgradeSensorV32bin",
         Op::UpgradeSensors,
         nullptr,
         {},
         upgradableSensors,
         [] { writeBytes("JUP-01-HW-REV-2.1-3.2.4.bin", std::vector<u8>(1500, 0x5A)); },
         {},
         kEverywhere},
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

// The editions besides the general controller (JX Profinet) that force their identity: the rows that force it
// are swept on each.
struct EditionCase {
    const char *name;
    std::function<void(SimulatedController::State &)> configuration; // for the configuration write
    std::function<void(SimulatedController::State &)> controller;    // for the option
};

const std::vector<EditionCase> &otherEditions()
{
    static const std::vector<EditionCase> editions = {
        {"JX FSoE", writableConfiguration<makeJxEditionFsoe>, atRevision<makeJxEditionFsoe>},
        {"YQ CIP", writableConfiguration<makeYqEditionCip>, atRevision<makeYqEditionCip>},
    };
    return editions;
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

void applyOverride(Entry &entry, const Override *change)
{
    if (change != nullptr) {
        entry.setUp = change->setUp;
        entry.files = change->files;
        entry.makes = change->makes;
        entry.runsWithoutLogin = change->runsWithoutLogin;
    }
}

// Every JSON command that needs a device and every option, one entry per row and producer.
std::vector<Entry> entries()
{
    std::vector<Entry> all;
    const std::map<std::string, int> values = optionValues();
    for (const OperationRow &row : operationTable()) {
        if (row.command != nullptr && row.needsDevice) {
            Entry entry;
            entry.name = row.command;
            entry.code = row.code;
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
            applyOverride(entry, change);
            all.push_back(entry);
        }
        for (const std::string &option : splitWords(row.options != nullptr ? row.options : "")) {
            Entry entry;
            entry.name = option;
            entry.code = row.code;
            entry.option = true;
            const Override *change = overrideOf(option, row.code);
            if (change != nullptr && !change->words.empty()) {
                entry.words = change->words;
            } else {
                entry.words = {option};
                const auto found = values.find(option);
                const int count = found != values.end() ? found->second : 0;
                entry.words.insert(entry.words.end(), static_cast<std::size_t>(count), std::string("1"));
            }
            applyOverride(entry, change);
            all.push_back(entry);
        }
    }
    return all;
}

// The rows that force the fieldbus identity, on the other editions.
std::vector<Entry> editionEntries()
{
    std::vector<Entry> all;
    for (const Entry &entry : entries()) {
        if (entry.code != Op::ConfigurationSet && entry.code != Op::FixFieldbusIdentity) {
            continue;
        }
        for (const EditionCase &edition : otherEditions()) {
            Entry copy = entry;
            copy.edition = edition.name;
            copy.setUp = entry.option ? edition.controller : edition.configuration;
            all.push_back(copy);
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
    std::size_t request = 0; // the request of a pipe it belongs to
    bool replyLost = false;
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
               logins[i + same].result == login.result && logins[i + same].request == login.request) {
            ++same;
        }
        text << " " << (login.request > 0 ? "[" + std::to_string(login.request + 1) + "] " : std::string())
             << login.user << ":" << (login.known ? "\"" + login.password + "\"" : "<unknown digest>") << "=";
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

std::set<std::string> userNames(const SimulatedController &controller)
{
    std::set<std::string> names;
    for (const SimUser &user : controller.state().users) {
        names.insert(user.name);
    }
    return names;
}

// One request of a held pipe (a JSON request, or an option line of a command pipe), and another client's change to
// the controller right before it.
struct PipeStep {
    json request;
    std::function<void(SimulatedController::State &)> before = nullptr;
    std::vector<std::string> words = {}; // an option line
};

// What a case left: the logins by request, the replies, the output, the users before and after.
struct Outcome {
    std::vector<SimLogin> sent;
    std::vector<std::size_t> starts; // the first login of each request
    std::vector<json> replies;
    std::string output;
    int exitCode = 0;
    std::set<std::string> usersBefore;
    std::set<std::string> usersAfter;
    // By request: the strings it carries and the service password; and with them those of the requests before it,
    // whose session a held pipe may still log in with.
    std::vector<std::set<std::string>> own;
    std::vector<std::set<std::string>> given;
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<SimulatedController::AccountChange> accountChanges;
    u32 lockOuts = 0;
};

bool succeeded(const json &reply)
{
    return reply.is_object() && reply.value("success", false);
}

std::string wordOf(const json &reply)
{
    return reply.is_object() && reply.contains("error_code") && reply["error_code"].is_string()
               ? reply["error_code"].get<std::string>()
               : std::string();
}

// The revisions swept: the three login schemes (a password alone, with a challenge, users with a session token)
// and the two newest.
const std::vector<u32> &sweptRevisions()
{
    static const std::vector<u32> revisions = {27, 29, 30, 33, 34};
    return revisions;
}

// One case of ctest per revision, so that they run side by side: a test program starts slowly enough that more,
// smaller ones would cost more than they save.
struct SweepParam {
    u32 revision;
};

class LoginSweepTest : public ::testing::TestWithParam<SweepParam> {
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

    u32 revision() const { return GetParam().revision; }

    // A new process's record, an empty working folder with the entry's files, and a controller of the sweep's
    // revision with the users "admin" and (from 30, where a controller has users) "otto", set up for the entry. A
    // file an earlier case left (a sensor's gain log) would decide this one before it reaches the controller.
    std::unique_ptr<SimulatedController> controllerFor(const std::function<void(SimulatedController::State &)> &setUp,
                                                       const std::function<void()> &files = nullptr)
    {
        comSessionState = {};
        capabilityFlags = {};
        cmdPipeMode = false;
        for (const std::filesystem::directory_entry &left : std::filesystem::directory_iterator(folder.path())) {
            std::filesystem::remove_all(left.path());
        }
        if (files) {
            files();
        }
        auto controller = std::make_unique<SimulatedController>(revision());
        controller->configure([&setUp](SimulatedController::State &s) {
            if (s.revision >= 30) {
                s.users.push_back({"otto", "Otto-1234", 1});
            }
            if (setUp) {
                setUp(s);
            }
        });
        return controller;
    }

    // A held JSON pipe of `steps` and its close, or a command pipe of option lines, against `controller`.
    Outcome runPipe(SimulatedController &controller, const std::vector<PipeStep> &steps, bool options = false)
    {
        Outcome outcome;
        outcome.usersBefore = userNames(controller);
        http.attach(&controller);
        output.str("");
        StepInput input;
        for (const PipeStep &step : steps) {
            // What the request gives: its own strings (an option's values); what it may log in with: those, the
            // service password, and what the requests before it gave, whose session a held pipe may still use.
            std::set<std::string> strings;
            std::string line;
            if (options) {
                strings.insert(step.words.begin() + (step.words.empty() ? 0 : 1), step.words.end());
                for (const std::string &word : step.words) {
                    line += (line.empty() ? "" : " ") + word;
                }
            } else {
                collectStrings(step.request, strings);
                json request = step.request;
                if (std::getenv("LOGIN_SWEEP_OUTPUT") != nullptr) {
                    request["enable_debug_mode"] = true;
                }
                line = request.dump();
            }
            strings.erase("");
            outcome.own.push_back(strings);
            std::set<std::string> given = outcome.given.empty() ? std::set<std::string>() : outcome.given.back();
            given.insert(strings.begin(), strings.end());
            given.insert(kServicePassword);
            outcome.given.push_back(given);
            input.steps.push_back({line, [&controller, &outcome, before = step.before] {
                                       if (before) {
                                           controller.configure(before);
                                       }
                                       outcome.starts.push_back(controller.logins().size());
                                   }});
        }
        if (!options) {
            input.steps.push_back({R"({"cmd":"close"})"});
        }
        CmdLineApp app(input);
        outcome.exitCode =
            runInProcess(app, {options ? "-cmd-pipe" : "-json-pipe", "0", "-device", "http://" + http.address()});
        http.attach(nullptr);
        finish(controller, outcome, true);
        if (!options && !outcome.replies.empty()) {
            outcome.replies.pop_back(); // the close's
        }
        return outcome;
    }

    // One option, as a line of a command pipe, so that it answers with its word.
    Outcome runOption(SimulatedController &controller, const std::vector<std::string> &words)
    {
        return runPipe(controller, {PipeStep{nullptr, nullptr, words}}, true);
    }

    void finish(const SimulatedController &controller, Outcome &outcome, bool jsonReplies)
    {
        outcome.output = output.str();
        if (jsonReplies) {
            outcome.replies = repliesIn(outcome.output);
        }
        outcome.sent = controller.logins();
        outcome.usersAfter = userNames(controller);
        outcome.set = controller.passwordsSet();
        outcome.accountChanges = controller.accountChanges();
        outcome.lockOuts = controller.lockOuts();
    }

    // The "params" of a JSON command: its own, or those its read answers on a controller set up alike.
    json paramsOf(const Entry &entry)
    {
        if (entry.readFirst.empty()) {
            return entry.params;
        }
        std::unique_ptr<SimulatedController> reader = controllerFor(entry.setUp, entry.files);
        const Outcome read = runPipe(*reader, {PipeStep{json{{"cmd", entry.readFirst}, {"password", kRight}}}});
        if (read.replies.empty() || !read.replies.front().contains("params")) {
            return nullptr;
        }
        json params = read.replies.front()["params"];
        for (const auto &[key, value] : read.replies.front().items()) {
            if (key != "params" && key != "success" && key != "error_code") {
                params[key] = value; // a member the read answers beside its "params", as a configuration's hash
            }
        }
        return params;
    }

    // Whether the request mapping takes a JSON command for its row; the fault when it does not.
    static std::string mappingFault(const Entry &entry, const json &request)
    {
        CommandLineArgs args;
        int status = -1;
        try {
            status = mapJsonRequest(request, args);
        } catch (const std::exception &e) {
            return e.what();
        }
        if (status != kIntakeReady || args.operation != entry.code) {
            return "the request " + request.dump() + " does not reach operation " + std::to_string(entry.code) +
                   " (intake " + std::to_string(status) + "): it needs an entry in the overrides";
        }
        return {};
    }

    // Whether the option parser takes an option's words for its row; the fault when it does not.
    static std::string parserFault(const Entry &entry)
    {
        std::vector<std::string> words = {"zan-cmd-line"};
        words.insert(words.end(), entry.words.begin(), entry.words.end());
        words.insert(words.end(), {"-device", "http://127.0.0.1:1"});
        CommandLineArgs args;
        if (!parseCommandLine(words, args) || args.operation != entry.code) {
            std::string text;
            for (const std::string &word : entry.words) {
                text += " " + word;
            }
            return "the option parser refuses" + text +
                   " or takes it for another operation: it needs valid words "
                   "in the overrides";
        }
        return {};
    }

    // The logins of a case, their passwords found for a digest among those the case knows, each with its request.
    static std::vector<Login> loginsOf(const Outcome &outcome)
    {
        std::set<std::string> candidates = {"", kRight, kChanged, kWrong, kStale, kOther, kServicePassword};
        for (const std::set<std::string> &given : outcome.given) {
            candidates.insert(given.begin(), given.end());
        }
        for (const auto &[user, password] : outcome.set) {
            candidates.insert(password);
        }
        std::vector<Login> logins;
        for (std::size_t i = 0; i < outcome.sent.size(); ++i) {
            const SimLogin &sent = outcome.sent[i];
            Login login{sent.user, sent.password, true, sent.result, 0, sent.replyLost};
            for (std::size_t r = 0; r < outcome.starts.size(); ++r) {
                if (outcome.starts[r] <= i) {
                    login.request = r;
                }
            }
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

    // What the rules find wrong with the logins of a case; empty when nothing. A password is one the request gave
    // (its strings, those of the requests before it in a held pipe), the service password, or one the run itself
    // set for that user. Within a request, none that the controller has not accepted in the run is judged twice,
    // and none is sent after the controller refused it; a later request sends a refused password again only when it
    // gives that password itself (never the program's own: the service password, a stored one). A refusal holds no more
    // once the program made, deleted or set the password of that user, or (for a later request) once a login of that
    // user was accepted; nor is a refusal whose reply was lost of a password accepted before one the program knows of.
    static std::set<std::string> loginFaults(const std::vector<Login> &logins, const Outcome &outcome)
    {
        std::set<std::string> faults;
        using Key = std::pair<std::string, std::string>;
        struct Refusal {
            std::size_t request;
            std::size_t at;
            bool unknownToTheProgram; // its reply was lost, and the password had been accepted before
        };
        const auto changedBetween = [&outcome](const std::string &user, std::size_t after, std::size_t before) {
            return std::any_of(outcome.accountChanges.begin(), outcome.accountChanges.end(),
                               [&](const SimulatedController::AccountChange &change) {
                                   return change.user == user && change.loginsBefore > after &&
                                          change.loginsBefore <= before;
                               });
        };
        std::set<Key> accepted;
        std::map<Key, Refusal> refusals;
        std::map<std::pair<std::size_t, Key>, int> judged;
        for (std::size_t i = 0; i < logins.size(); ++i) {
            const Login &login = logins[i];
            const Key key{login.user, login.password};
            const std::size_t r = std::min(login.request, outcome.given.size() - 1);
            const std::set<std::string> &given = outcome.given[r];
            const std::set<std::string> &own = outcome.own[r];
            const bool setForUser = std::find(outcome.set.begin(), outcome.set.end(), key) != outcome.set.end();
            if (!login.known || login.password.empty() || (given.count(login.password) == 0 && !setForUser)) {
                faults.insert("a password nobody gave (" + login.user + ")");
            }
            const auto refusal = refusals.find(key);
            if (refusal != refusals.end() && !refusal->second.unknownToTheProgram &&
                !changedBetween(login.user, refusal->second.at, i) &&
                (refusal->second.request == login.request || own.count(login.password) == 0)) {
                faults.insert(login.user + "'s password sent again after the controller refused it");
            }
            const bool notAccepted =
                login.result == SimLogin::Result::Refused || login.result == SimLogin::Result::Locked;
            if (notAccepted && accepted.count(key) == 0 && ++judged[{login.request, key}] > 1) {
                faults.insert(login.user + "'s password, not accepted before, judged more than once in a request");
            }
            if (notAccepted) {
                refusals[key] = {login.request, i, login.replyLost && accepted.count(key) != 0};
            }
            if (login.result == SimLogin::Result::Accepted) {
                accepted.insert(key);
                // An accepted login clears the controller's count of that user's failures, and the program's
                // memory of them for the requests that follow.
                for (auto it = refusals.begin(); it != refusals.end();) {
                    it = it->first.first == login.user && it->second.request != login.request ? refusals.erase(it)
                                                                                              : std::next(it);
                }
            }
        }
        if (outcome.lockOuts > 0) {
            faults.insert("the login was locked");
        }
        return faults;
    }

    // A user the run made and left, whom neither a request names nor a reply: the user cannot know it is there.
    static void leftUserFaults(const Entry *entry, const Outcome &outcome, std::set<std::string> &faults)
    {
        std::string said;
        for (const json &reply : outcome.replies) {
            said += reply.dump();
        }
        for (const std::string &name : outcome.usersAfter) {
            if (outcome.usersBefore.count(name) != 0) {
                continue;
            }
            bool given = false;
            for (const std::set<std::string> &strings : outcome.given) {
                given = given || strings.count(name) != 0;
            }
            if (entry != nullptr && std::find(entry->makes.begin(), entry->makes.end(), name) != entry->makes.end()) {
                given = true;
            }
            if (!given && said.find(name) == std::string::npos) {
                faults.insert("the user " + name + " is left on the controller and the reply does not name it");
            }
        }
    }

    // A request that failed after the controller refused one of its logins, or lost its verdict, ends with a
    // login's word: the step that failed for want of that login is not what the user needs to hear.
    static void refusedLoginWordFaults(const std::vector<Login> &logins, const json &reply,
                                       std::set<std::string> &faults)
    {
        const bool refused = std::any_of(logins.begin(), logins.end(), [](const Login &login) {
            return login.result == SimLogin::Result::Refused || login.result == SimLogin::Result::Locked;
        });
        if (refused && !succeeded(reply) && loginWords().count(wordOf(reply)) == 0) {
            faults.insert("a login was refused and the request failed, yet its word is \"" + wordOf(reply) + "\"");
        }
    }

    // A request whose password the controller refused, or whose verdict was lost, ends with a login's word.
    static void wrongPasswordWordFaults(const json &reply, std::set<std::string> &faults)
    {
        if (succeeded(reply)) {
            faults.insert("the request's login was refused or its verdict lost, yet the reply is a success");
        } else if (loginWords().count(wordOf(reply)) == 0) {
            faults.insert("the request's login was refused or its verdict lost, yet the reply's word is \"" +
                          wordOf(reply) + "\"");
        }
    }

    static std::string joined(const std::set<std::string> &faults)
    {
        std::string text;
        for (const std::string &fault : faults) {
            text += " " + fault + ";";
        }
        return text;
    }

    static std::string failureOf(const std::string &caseName, const std::set<std::string> &faults,
                                 const std::vector<Login> &logins, const Outcome &outcome)
    {
        std::string replies;
        for (const json &reply : outcome.replies) {
            replies += " " + reply.dump();
        }
        std::string text = caseName + ":" + joined(faults) + " sent:" + describe(logins) +
                           (replies.empty() ? "; exit " + std::to_string(outcome.exitCode) : "; replies" + replies);
        if (std::getenv("LOGIN_SWEEP_OUTPUT") != nullptr) {
            text += "\n" + outcome.output; // the whole output, log lines included
        }
        return text;
    }

    // One JSON command of a row in one state.
    Outcome runCommand(const Entry &entry, const json &request, LoginState state, u32 point)
    {
        std::function<void(SimulatedController::State &)> setUp = entry.setUp;
        if (state == LoginState::NoneNoLogin) {
            setUp = [&entry](SimulatedController::State &s) {
                if (entry.setUp) {
                    entry.setUp(s);
                }
                s.requireLogin = false;
            };
        }
        std::unique_ptr<SimulatedController> controller = controllerFor(setUp, entry.files);
        changeAfter(*controller, state, point, changeAdminPassword);
        controller->configure([state](SimulatedController::State &s) {
            s.brokenLoginReplies += state == LoginState::Wrong ? 2 : 0;
            s.lostLoginReplies += state == LoginState::WrongLost ? 1 : 0;
        });
        if (state == LoginState::WrongOtherSession) {
            otherSessionAfterLostLogin(*controller, point);
        }
        json sent = request;
        sent.erase("password");
        if (state == LoginState::Wrong || state == LoginState::WrongLost || state == LoginState::WrongOtherSession) {
            sent["password"] = kWrong;
        } else if (state != LoginState::None && state != LoginState::NoneNoLogin) {
            sent["password"] = kRight;
        }
        return runPipe(*controller, {PipeStep{sent}});
    }

    // Another client's change after the `point`-th accepted login, for the states that have one.
    static void changeAfter(SimulatedController &controller, LoginState state, u32 point,
                            void (*change)(SimulatedController::State &))
    {
        if (state == LoginState::Changed || state == LoginState::ChangedBroken) {
            const bool broken = state == LoginState::ChangedBroken;
            controller.afterAcceptedLogin(point, [broken, change](SimulatedController::State &s) {
                change(s);
                s.brokenLoginReplies = broken ? 1 : 0;
            });
        }
    }

    // The states that follow a run with every login accepted: the change of password after each of its accepted
    // logins, then `others`. A row of one login has each of its states (that login's change included) at one
    // revision of the sweep, in turn by the row's place (`row`), so that the revisions together cover them all. A
    // procedure of several logins has the change after each at every revision, since its logins differ by the
    // revision's scheme, and the change with the next login's reply broken after each at one revision in turn. An
    // option's states (`row` none) all run at every revision: they are few.
    std::vector<std::pair<LoginState, u32>> statesAfter(u32 accepted, std::optional<std::size_t> row,
                                                        const std::vector<LoginState> &others) const
    {
        const std::vector<u32> &all = sweptRevisions();
        const std::size_t place = static_cast<std::size_t>(std::find(all.begin(), all.end(), revision()) - all.begin());
        const auto here = [&](std::size_t turn) { return !row || (*row + turn) % all.size() == place; };
        std::vector<std::pair<LoginState, u32>> states;
        const u32 points = std::min(accepted, kMostChangePoints);
        std::size_t turn = 0;
        for (u32 n = 1; n <= points; ++n) {
            if (points > 1 || here(turn++)) {
                states.emplace_back(LoginState::Changed, n);
            }
            if (points > 1 && here(n)) {
                states.emplace_back(LoginState::ChangedBroken, n);
            }
        }
        for (const LoginState state : others) {
            if (here(turn++)) {
                states.emplace_back(state, 0);
            }
        }
        return states;
    }

    // Below the session tokens the program asks the controller's session after a lost verdict: a row is swept once
    // there with another client's session read as its login's (`state`), at one of those revisions in turn by its
    // place (`row`), and with the reply lost with the connection or broken in turn. An option (`row` none) is swept
    // so at each of those revisions, with the reply lost with the connection at the first and broken at the next.
    std::vector<std::pair<LoginState, u32>> lostVerdictStates(LoginState state, std::optional<std::size_t> row) const
    {
        std::vector<u32> asking;
        std::copy_if(sweptRevisions().begin(), sweptRevisions().end(), std::back_inserter(asking),
                     [](u32 r) { return r < 30; });
        const std::size_t place =
            static_cast<std::size_t>(std::find(asking.begin(), asking.end(), revision()) - asking.begin());
        if (place == asking.size() || (row && *row % asking.size() != place)) {
            return {};
        }
        const std::size_t turn = row ? *row / asking.size() : place;
        return {{state, static_cast<u32>(turn % 2)}};
    }

    // Whether a request that needs a login, given no password, answers as it should where it fails but succeeds
    // with one (or, for an option, where no login is needed): with "undefined-password" when it sent no login,
    // else with a login's word.
    void missingPasswordFaults(const Entry &entry, const json &reply, const json &withLogin,
                               const std::vector<Login> &logins, std::set<std::string> &faults) const
    {
        // The password that password_check is given is what it checks, not a login: without one it answers its
        // own word.
        if (entry.name == "password_check" || !succeeded(withLogin) || succeeded(reply)) {
            return;
        }
        if (logins.empty() && wordOf(reply) != "undefined-password") {
            faults.insert("without a password the request failed with \"" + wordOf(reply) +
                          "\", not \"undefined-password\"");
        } else if (!logins.empty() && loginWords().count(wordOf(reply)) == 0) {
            faults.insert("without a password the request's logins were not accepted, yet its word is \"" +
                          wordOf(reply) + "\"");
        }
    }

    // The states of one JSON command; the failures found.
    void sweepCommand(const Entry &entry, std::size_t row, std::vector<std::string> &failures, int &swept)
    {
        const std::string label = entry.name + " (" + std::to_string(entry.code) + ")" +
                                  (entry.edition.empty() ? "" : ", " + entry.edition) + ", revision " +
                                  std::to_string(revision());
        const json params = paramsOf(entry);
        json request{{"cmd", entry.name}, {"password", kRight}};
        if (!params.is_null()) {
            request["params"] = params;
        }
        if (const std::string fault = mappingFault(entry, request); !fault.empty()) {
            failures.push_back(label + ": " + fault);
            return;
        }
        std::vector<std::pair<LoginState, u32>> states = {{LoginState::Right, 0}};
        json rightReply;
        for (std::size_t i = 0; i < states.size(); ++i) {
            const auto [state, point] = states[i];
            const std::string caseName = label + ", " + nameOf(state, point);
            const Outcome outcome = runCommand(entry, request, state, point);
            ++swept;
            const std::vector<Login> logins = loginsOf(outcome);
            std::set<std::string> faults = loginFaults(logins, outcome);
            const json reply = outcome.replies.empty() ? json() : outcome.replies.front();
            leftUserFaults(&entry, outcome, faults);
            if (state == LoginState::Wrong || state == LoginState::WrongLost) {
                wrongPasswordWordFaults(reply, faults);
            }
            if (state == LoginState::Right) {
                rightReply = reply;
                if (logins.empty()) {
                    faults.insert("no login: the request never got as far as one"); // the sweep would be blind
                }
                const std::vector<std::pair<LoginState, u32>> more =
                    statesAfter(acceptedIn(logins), row,
                                {LoginState::Wrong, LoginState::WrongLost, LoginState::None, LoginState::NoneNoLogin});
                states.insert(states.end(), more.begin(), more.end());
                const std::vector<std::pair<LoginState, u32>> lost =
                    lostVerdictStates(LoginState::WrongOtherSession, row);
                states.insert(states.end(), lost.begin(), lost.end());
            }
            if (state == LoginState::None) {
                missingPasswordFaults(entry, reply, rightReply, logins, faults);
            }
            // With another client's session read as its login's, the request may fail for another reason before
            // anything needs that login: its word is a login's where it succeeds with every login accepted.
            if (state == LoginState::Changed || state == LoginState::ChangedBroken ||
                (state == LoginState::WrongOtherSession && succeeded(rightReply))) {
                refusedLoginWordFaults(logins, reply, faults);
            }
            if (!faults.empty()) {
                failures.push_back(failureOf(caseName, faults, logins, outcome));
            }
        }
    }

    static u32 acceptedIn(const std::vector<Login> &logins)
    {
        return static_cast<u32>(std::count_if(logins.begin(), logins.end(), [](const Login &login) {
            return login.result == SimLogin::Result::Accepted;
        }));
    }

    // An option, which carries no password: on a controller that needs no login, on one that asks for a login, on
    // one being serviced (with every login's password changed in turn by another client) and on one that holds
    // other passwords than the program's own.
    void sweepOption(const Entry &entry, std::vector<std::string> &failures, int &swept)
    {
        const std::string label = entry.name + " (" + std::to_string(entry.code) + ")" +
                                  (entry.edition.empty() ? "" : ", " + entry.edition) + ", revision " +
                                  std::to_string(revision());
        if (const std::string fault = parserFault(entry); !fault.empty()) {
            failures.push_back(label + ": " + fault);
            return;
        }
        std::vector<std::pair<LoginState, u32>> states = {{LoginState::NoneNoLogin, 0}, {LoginState::ServiceThere, 0}};
        json noLoginReply;
        json serviceReply;
        for (std::size_t i = 0; i < states.size(); ++i) {
            const auto [state, point] = states[i];
            if (state == LoginState::NoneNoLogin && entry.code == Op::BoxTest) {
                continue; // the box test runs on in real time where the controller lets it: not swept there
            }
            const std::string caseName = label + ", " + nameOf(state, point);
            std::unique_ptr<SimulatedController> controller = controllerFor(
                [&entry, state](SimulatedController::State &s) {
                    if (entry.setUp) {
                        entry.setUp(s);
                    }
                    s.requireLogin = state != LoginState::NoneNoLogin;
                    if (state != LoginState::None && state != LoginState::NoneNoLogin) {
                        const bool stale =
                            state == LoginState::ServiceStale || state == LoginState::ServiceStaleOtherSession;
                        serviceUserThere(s, stale ? kStale : kServicePassword);
                    }
                    s.brokenLoginReplies = state == LoginState::ServiceStale ? 1 : 0;
                },
                entry.files);
            changeAfter(*controller, state, point, changeLoggedInUsersPassword);
            if (state == LoginState::ServiceStaleOtherSession) {
                otherSessionAfterLostLogin(*controller, point);
            }
            const Outcome outcome = runOption(*controller, entry.words);
            ++swept;
            const std::vector<Login> logins = loginsOf(outcome);
            std::set<std::string> faults = loginFaults(logins, outcome);
            const json reply = outcome.replies.empty() ? json() : outcome.replies.front();
            leftUserFaults(&entry, outcome, faults);
            if (outcome.replies.size() != 1) {
                faults.insert("not one reply");
            }
            switch (state) {
            case LoginState::NoneNoLogin:
                noLoginReply = reply;
                if (entry.runsWithoutLogin != kNever && revision() >= entry.runsWithoutLogin && !succeeded(reply)) {
                    faults.insert("it failed on a controller that needs no login");
                }
                break;
            case LoginState::None: missingPasswordFaults(entry, reply, noLoginReply, logins, faults); break;
            case LoginState::ServiceThere: {
                serviceReply = reply;
                const u32 accepted = acceptedIn(logins);
                const std::vector<std::pair<LoginState, u32>> more = statesAfter(accepted, std::nullopt, {});
                states.insert(states.end(), more.begin(), more.end());
                if (logins.empty()) {
                    // Nothing logged in, so the passwords the controller holds made no difference: this was the
                    // run without a password.
                    missingPasswordFaults(entry, reply, noLoginReply, logins, faults);
                } else {
                    states.emplace_back(LoginState::None, 0);
                    states.emplace_back(LoginState::ServiceStale, 0);
                    const std::vector<std::pair<LoginState, u32>> lost =
                        lostVerdictStates(LoginState::ServiceStaleOtherSession, std::nullopt);
                    states.insert(states.end(), lost.begin(), lost.end());
                }
                break;
            }
            case LoginState::ServiceStale: wrongPasswordWordFaults(reply, faults); break;
            case LoginState::ServiceStaleOtherSession:
                // As for a JSON command's: where it succeeds with the service password.
                if (succeeded(serviceReply)) {
                    refusedLoginWordFaults(logins, reply, faults);
                }
                break;
            case LoginState::Changed:
            case LoginState::ChangedBroken: refusedLoginWordFaults(logins, reply, faults); break;
            default: break;
            }
            if (!faults.empty()) {
                failures.push_back(failureOf(caseName, faults, logins, outcome));
            }
        }
    }

    // A held pipe: the rules over all its requests, and what its replies must say.
    void
    sweepPipe(const std::string &caseName, SimulatedController &controller, const std::vector<PipeStep> &steps,
              const std::function<void(const std::vector<Login> &, const Outcome &, std::set<std::string> &)> &expect,
              std::vector<std::string> &failures, int &swept, bool options = false)
    {
        const Outcome outcome = runPipe(controller, steps, options);
        ++swept;
        const std::vector<Login> logins = loginsOf(outcome);
        std::set<std::string> faults = loginFaults(logins, outcome);
        leftUserFaults(nullptr, outcome, faults);
        if (outcome.replies.size() < steps.size()) {
            faults.insert("fewer replies than requests");
        } else {
            expect(logins, outcome, faults);
        }
        if (!faults.empty()) {
            failures.push_back(failureOf(caseName, faults, logins, outcome));
        }
    }

    void sweepPipes(std::vector<std::string> &failures, int &swept);

    static void report(const std::vector<std::string> &failures, int swept)
    {
        std::ostringstream list;
        for (const std::string &failure : failures) {
            list << "\n  " << failure;
        }
        EXPECT_TRUE(failures.empty()) << failures.size() << " of " << swept << " cases:" << list.str();
        EXPECT_GT(swept, 0);
    }

    ScopedSessionRecord session{ScopedSessionRecord::Start::Clear};
    ScopedFakeClock clock;
    std::ostringstream output;
    ControllerSimulator http;
    TestFolder folder{"login-sweep"};

private:
    std::filesystem::path _previousFolder;
};

json withPassword(json request, const std::string &password)
{
    request["password"] = password;
    return request;
}

// The logins of one request of a pipe.
std::vector<Login> ofRequest(const std::vector<Login> &logins, std::size_t request)
{
    std::vector<Login> out;
    std::copy_if(logins.begin(), logins.end(), std::back_inserter(out),
                 [request](const Login &login) { return login.request == request; });
    return out;
}

bool hasAccepted(const std::vector<Login> &logins, const std::string &password)
{
    return std::any_of(logins.begin(), logins.end(), [&password](const Login &login) {
        return login.password == password && login.result == SimLogin::Result::Accepted;
    });
}

void LoginSweepTest::sweepPipes(std::vector<std::string> &failures, int &swept)
{
    const std::string at = ", revision " + std::to_string(revision());
    const json write{{"cmd", "var_set"}, {"params", {{"id", 16}, {"value", 2}}}};
    const json read{{"cmd", "customer_code_get"}};

    // A password refused, then made right by another client: the next request that gives it logs in.
    {
        std::unique_ptr<SimulatedController> controller = controllerFor(nullptr);
        sweepPipe(
            "a refused password that becomes right" + at, *controller,
            {PipeStep{withPassword(write, kChanged)}, PipeStep{withPassword(write, kChanged), changeAdminPassword}},
            [](const std::vector<Login> &logins, const Outcome &outcome, std::set<std::string> &faults) {
                if (!hasAccepted(ofRequest(logins, 1), kChanged) || !succeeded(outcome.replies[1])) {
                    faults.insert("the password that became right did not log in");
                }
            },
            failures, swept);
    }
    // A wrong password whose login replies are broken or lost, given again, then the right one: each request has
    // it judged once at most, the request whose verdict was lost keeps nothing as refused, and nothing locks.
    for (const auto &[name, broken, lost] :
         {std::tuple{"two broken login replies", 2, 0}, std::tuple{"three broken login replies", 3, 0},
          std::tuple{"a login reply lost with the connection", 0, 1}}) {
        // Only the first request's replies are broken or lost.
        const auto spoil = [broken = broken, lost = lost](SimulatedController::State &s) {
            s.brokenLoginReplies = broken;
            s.lostLoginReplies = lost;
        };
        const auto mend = [](SimulatedController::State &s) {
            s.brokenLoginReplies = 0;
            s.lostLoginReplies = 0;
        };
        std::unique_ptr<SimulatedController> controller = controllerFor(nullptr);
        sweepPipe(
            std::string("a wrong password with ") + name + ", again, then the right one" + at, *controller,
            {PipeStep{withPassword(read, kWrong), spoil}, PipeStep{withPassword(read, kWrong), mend},
             PipeStep{withPassword(read, kRight)}},
            [](const std::vector<Login> &logins, const Outcome &outcome, std::set<std::string> &faults) {
                if (succeeded(outcome.replies[0]) || loginWords().count(wordOf(outcome.replies[0])) == 0) {
                    faults.insert("the request whose verdict was lost does not end with a login's word");
                }
                if (ofRequest(logins, 1).empty()) {
                    faults.insert("the second request did not send its password: the lost verdict was kept "
                                  "as a refusal");
                }
                if (!hasAccepted(ofRequest(logins, 2), kRight) || !succeeded(outcome.replies[2])) {
                    faults.insert("the right password did not log in after the wrong one");
                }
            },
            failures, swept);
    }
    // The right password, its login reply broken: the request after it may send it again.
    {
        std::unique_ptr<SimulatedController> controller =
            controllerFor([](SimulatedController::State &s) { s.brokenLoginReplies = 1; });
        sweepPipe(
            "the right password with a broken login reply, then again" + at, *controller,
            {PipeStep{withPassword(read, kRight)}, PipeStep{withPassword(write, kRight)}},
            [](const std::vector<Login> &, const Outcome &outcome, std::set<std::string> &faults) {
                if (!succeeded(outcome.replies[1])) {
                    faults.insert("the request after the broken reply failed");
                }
            },
            failures, swept);
    }
    // A held session whose password another client changes between two requests: the next request's login is
    // refused once and ends with its word; one with the new password logs in.
    {
        std::unique_ptr<SimulatedController> controller = controllerFor(nullptr);
        sweepPipe(
            "a held session whose password another client changes" + at, *controller,
            {PipeStep{withPassword(read, kRight)}, PipeStep{withPassword(write, kRight), changeAdminPassword},
             PipeStep{withPassword(write, kRight)}, PipeStep{withPassword(write, kChanged)}},
            [](const std::vector<Login> &logins, const Outcome &outcome, std::set<std::string> &faults) {
                for (const std::size_t r : {1u, 2u}) {
                    if (succeeded(outcome.replies[r]) || loginWords().count(wordOf(outcome.replies[r])) == 0) {
                        faults.insert("request " + std::to_string(r + 1) +
                                      " with the changed-away password does not end with a login's word");
                    }
                }
                if (!hasAccepted(ofRequest(logins, 3), kChanged) || !succeeded(outcome.replies[3])) {
                    faults.insert("the new password did not log in");
                }
            },
            failures, swept);
    }
    // The configuration write on each edition whose identity it forces, with the password changed after each of
    // its logins in turn, then written again with the new password: no user stays without a word.
    std::vector<EditionCase> editions = otherEditions();
    editions.insert(editions.begin(),
                    EditionCase{"JX Profinet", writableConfiguration<makeJxEditionProfinet>, nullptr});
    for (const EditionCase &edition : editions) {
        Entry entry;
        entry.name = "controller_cfg_set";
        entry.code = Op::ConfigurationSet;
        entry.readFirst = "controller_cfg_get";
        entry.setUp = edition.configuration;
        const json params = paramsOf(entry);
        const json request{{"cmd", "controller_cfg_set"}, {"params", params}};
        std::unique_ptr<SimulatedController> probe = controllerFor(entry.setUp);
        const Outcome right = runPipe(*probe, {PipeStep{withPassword(request, kRight)}});
        u32 accepted = 0;
        for (const SimLogin &login : right.sent) {
            accepted += login.result == SimLogin::Result::Accepted ? 1 : 0;
        }
        for (u32 n = 1; n <= std::min(accepted, kMostChangePoints); ++n) {
            std::unique_ptr<SimulatedController> controller = controllerFor(entry.setUp);
            controller->afterAcceptedLogin(n, changeAdminPassword);
            sweepPipe(
                std::string("the configuration written on ") + edition.name +
                    ", the password changed after accepted login " + std::to_string(n) +
                    ", then written with the new one" + at,
                *controller, {PipeStep{withPassword(request, kRight)}, PipeStep{withPassword(request, kChanged)}},
                [](const std::vector<Login> &, const Outcome &outcome, std::set<std::string> &faults) {
                    if (!succeeded(outcome.replies[1])) {
                        faults.insert("the write with the new password failed");
                    }
                    for (const std::string &name : outcome.usersAfter) {
                        if (outcome.usersBefore.count(name) == 0) {
                            faults.insert("the user " + name + " stays after the write with the new password");
                        }
                    }
                },
                failures, swept);
        }
    }
    // Service procedures in a command pipe, their fixed password changed by another client after the first: the
    // second has it refused once, and no later one sends it again on the program's own account.
    for (const auto &[option, setUp, files] :
         {std::tuple<const char *, std::function<void(SimulatedController::State &)>, std::function<void()>>{
              "-umake-service", nullptr, nullptr},
          std::tuple<const char *, std::function<void(SimulatedController::State &)>, std::function<void()>>{
              "-upgradeSensorV32bin", upgradableSensors,
              [] { writeBytes("JUP-01-HW-REV-2.1-3.2.4.bin", std::vector<u8>(1500, 0x5A)); }}}) {
        std::unique_ptr<SimulatedController> controller = controllerFor(
            [setUp = setUp](SimulatedController::State &s) {
                if (setUp) {
                    setUp(s);
                }
                serviceUserThere(s, kServicePassword);
            },
            files);
        const auto changeAll = [](SimulatedController::State &s) {
            for (SimUser &user : s.users) {
                user.password = kOther;
            }
            s.sessionActive = false;
        };
        const std::vector<std::string> words = {option};
        sweepPipe(
            std::string(option) + " three times, the service password changed by another client after the first" + at,
            *controller,
            {PipeStep{nullptr, nullptr, words}, PipeStep{nullptr, changeAll, words}, PipeStep{nullptr, nullptr, words}},
            [](const std::vector<Login> &logins, const Outcome &outcome, std::set<std::string> &faults) {
                if (!succeeded(outcome.replies[0])) {
                    faults.insert("the first failed");
                }
                for (const std::size_t r : {1u, 2u}) {
                    if (succeeded(outcome.replies[r]) || loginWords().count(wordOf(outcome.replies[r])) == 0) {
                        faults.insert("request " + std::to_string(r + 1) + " does not end with a login's word");
                    }
                }
                if (ofRequest(logins, 1).empty()) {
                    faults.insert("the second sent no login");
                }
            },
            failures, swept, true);
    }
}

TEST_P(LoginSweepTest, NoRequestSendsARefusedOrUngivenPasswordOrLocksTheAccount)
{
    std::vector<std::string> failures;
    int swept = 0;
    std::size_t row = 0;
    for (const Entry &entry : entries()) {
        if (!entry.option) {
            sweepCommand(entry, row++, failures, swept);
        }
    }
    for (const Entry &entry : entries()) {
        if (entry.option) {
            sweepOption(entry, failures, swept);
        }
    }
    for (const Entry &entry : editionEntries()) {
        if (entry.option) {
            sweepOption(entry, failures, swept);
        } else {
            sweepCommand(entry, row++, failures, swept);
        }
    }
    sweepPipes(failures, swept);
    report(failures, swept);
}

std::vector<SweepParam> sweepParams()
{
    std::vector<SweepParam> params;
    for (const u32 revision : sweptRevisions()) {
        params.push_back({revision});
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(Revisions, LoginSweepTest, ::testing::ValuesIn(sweepParams()),
                         [](const ::testing::TestParamInfo<SweepParam> &info) {
                             return "Revision" + std::to_string(info.param.revision);
                         });

} // namespace
