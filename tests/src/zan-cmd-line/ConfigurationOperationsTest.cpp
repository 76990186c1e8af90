// The configuration read, written back and committed on the simulated controller, requests mapped as the request
// loop maps them.
#include "MappedRequestFixture.h"

#include "ConfigurationOperations.h"
#include "ConfigurationValueSteps.h"
#include "ZANCommandCodes.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using nlohmann::json;

class ConfigurationOperationsTest : public MappedRequestFixture {
protected:
    // One dynamic configuration, past the first start: a configuration that is written back as it is read.
    Outcome readWritableConfiguration()
    {
        controller.configure([](SimulatedController::State &s) {
            s.parameters[17] = 1;
            s.parameters[158] = 100;
            s.parameters[212] = 8;
        });
        return request(R"({"cmd":"controller_cfg_get","password":"Admin-1234"})");
    }
};

TEST_F(ConfigurationOperationsTest, ConfigurationReadWrittenBackAndCommitted)
{
    Outcome read = readWritableConfiguration();
    ASSERT_EQ(read.reply["success"], true) << read.reply.dump();
    json params = read.reply["params"];
    params["cfg_pc_name"] = "BENCH-PC";
    const u32 commits = controller.state().config.commits;
    Outcome written =
        request(json{{"cmd", "controller_cfg_set"}, {"password", "Admin-1234"}, {"params", params}}.dump());
    ASSERT_EQ(written.reply["success"], true) << written.reply.dump();
    EXPECT_EQ(controller.state().config.commits, commits + 1);
    EXPECT_EQ(written.reply["params"]["cfg_pc_name"], "BENCH-PC");
    EXPECT_EQ(written.reply["params"]["num_sensors"], read.reply["params"]["num_sensors"]);

    // A refused configuration block: the controller keeps its configuration and the write's error word.
    controller.configure([](SimulatedController::State &s) { s.config.refuseWriteBlock = 0; });
    Outcome refused =
        request(json{{"cmd", "controller_cfg_set"}, {"password", "Admin-1234"}, {"params", params}}.dump());
    EXPECT_EQ(refused.reply["success"], false);
    EXPECT_EQ(refused.reply["error_code"], "set-configuration-error");
    EXPECT_EQ(controller.state().config.commits, commits + 1);

    // A commit the controller refuses in every attempt: nothing new becomes active.
    controller.configure([](SimulatedController::State &s) { s.config.refuseWriteBlock = -1; });
    for (int i = 0; i < 9; ++i) {
        controller.deviate(ZAN_CMD_COMMIT, SimDeviation::nack(4));
    }
    const auto hashBefore = controller.state().config.hash;
    Outcome uncommitted =
        request(json{{"cmd", "controller_cfg_set"}, {"password", "Admin-1234"}, {"params", params}}.dump());
    EXPECT_EQ(uncommitted.reply["error_code"], "commit-error");
    EXPECT_EQ(controller.state().config.commits, commits + 1);
    EXPECT_EQ(controller.state().config.hash, hashBefore);
}

// A configuration read back with one member that the controller's record cannot hold as given is refused before
// anything is sent: the configuration session is never entered, so it cannot be left open, and no attempt follows.
TEST_F(ConfigurationOperationsTest, ANumberTheRecordCannotHoldIsRefusedBeforeTheSession)
{
    Outcome read = readWritableConfiguration();
    ASSERT_EQ(read.reply["success"], true) << read.reply.dump();
    const json base = read.reply["params"];
    struct Case {
        const char *pointer;
        json value;
    };
    const Case cases[] = {
        {"/dynamic_configs/0/sensor_configs/0/fields/0/distance", 4294967296.0},
        {"/dynamic_configs/0/sensor_configs/0/fields/0/distance", -1},
        {"/dynamic_configs/0/sensor_configs/0/fields/0/distance", 1e12},
        {"/dynamic_configs/0/sensor_configs/0/fields/0/fov_left", 40000},
        {"/dynamic_configs/0/sensor_configs/0/fields/0/rcs_gain", 1e9},
        {"/area_size_x", -5},
        {"/area_size_x", 4294967296.0},
        {"/area_size_x", 65536},
        {"/num_sensors", 7},
        {"/num_sensors", 0},
        {"/num_dynamic_configs", 33},
        {"/num_dynamic_configs", 0},
        {"/num_dynamic_configs", 100},
        {"/sensors/0/id", 7},
        {"/sensors", json::array({base["sensors"][0], base["sensors"][0], base["sensors"][0], base["sensors"][0],
                                  base["sensors"][0], base["sensors"][0], base["sensors"][0]})},
        {"/dynamic_configs", json(std::vector<json>(33, base["dynamic_configs"][0]))},
        // Kept as given or refused: a fraction where a whole number belongs, a flag other than true, false, 0 or
        // 1, a text where a list or an object belongs, a name or a count the record cannot hold.
        {"/country", 1.9},
        {"/sensors/0/x", 1500.5},
        {"/dynamic_configs/0/sensor_configs/0/fields/0/restart_timeout", 1.5},
        {"/sensors/0/acc_enable", 2},
        {"/sensors/0/acc_enable_yaw", -1},
        {"/nicknames/sensors", "abc"},
        {"/nicknames", "abc"},
        {"/sensors", "abc"},
        {"/dynamic_configs", "abc"},
        {"/dynamic_configs/0/sensor_configs", "abc"},
        {"/dynamic_configs/0/sensor_configs/0/fields", "abc"},
        {"/input1", "restartt"},
        {"/input2", "not-used"},
        {"/output1", "ossd"},
        {"/num_sensors", 3},
        {"/dynamic_configs/0/sensor_configs/0/fields/0/fov_left", -1},
        // A boolean where an id belongs is the id 1 or 0: 0 names no sensor slot.
        {"/sensors/0/id", false},
        {"/sensors/1/id", false},
        // A negative left edge or corridor would read back positive; 65535 is -1 in 16 bits.
        {"/dynamic_configs/0/sensor_configs/0/fields/0/fov_left", -10},
        {"/dynamic_configs/0/sensor_configs/0/fields/1/fov_left", -45},
        {"/dynamic_configs/0/sensor_configs/0/fields/0/fov_left", 65535},
        {"/dynamic_configs/0/sensor_configs/0/fields/0/corridor_left", -100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pointer) + " " + c.value.dump());
        json params = base;
        params[json::json_pointer(c.pointer)] = c.value;
        Outcome refused =
            request(json{{"cmd", "controller_cfg_set"}, {"password", "Admin-1234"}, {"params", params}}.dump());
        EXPECT_EQ(refused.reply["success"], false);
        EXPECT_EQ(refused.reply["error_code"], "parse-params-error");
        EXPECT_EQ(sent(ZAN_CMD_SET_CONFIG_SESSION), 0u);
        EXPECT_EQ(controller.requests().size(), 0u) << "nothing is sent";
    }
    // The same configuration within the ranges is written.
    Outcome written = request(json{{"cmd", "controller_cfg_set"}, {"password", "Admin-1234"}, {"params", base}}.dump());
    EXPECT_EQ(written.reply["success"], true) << written.reply.dump();

    // A boolean in a number member is 1 or 0, a flag given as 1 or 0 is true or false, a whole number with a
    // point is taken: each reads back as given.
    struct Taken {
        const char *pointer;
        json value;
        json readBack;
    };
    const Taken taken[] = {
        {"/country", 2.0, 2},
        {"/country", true, 1},
        {"/sensors/0/acc_enable", 1, true},
        {"/sensors/0/acc_enable", true, true},
        {"/sensors/0/acc_enable", 0, false},
        {"/sensors/0/x", 1500.0, 1500},
        {"/dynamic_configs/0/sensor_configs/0/fields/0/working_mode", true, 1},
        {"/sensors/0/id", true, 1},
        {"/dynamic_configs/0/sensor_configs/0/fields/0/corridor_right", -100, -100},
    };
    for (const Taken &c : taken) {
        SCOPED_TRACE(std::string(c.pointer) + " " + c.value.dump());
        json params = base;
        params[json::json_pointer(c.pointer)] = c.value;
        written = request(json{{"cmd", "controller_cfg_set"}, {"password", "Admin-1234"}, {"params", params}}.dump());
        ASSERT_EQ(written.reply["success"], true) << written.reply.dump().substr(0, 200);
        EXPECT_EQ(written.reply["params"][json::json_pointer(c.pointer)], c.readBack);
    }
}

// What a controller of each revision is sent for the configuration as it reads it back with one member changed:
// refused members send nothing (a sensor id false reached the sensor's slot and output-group bits as the id 0 and
// crashed the program), and the members the revision keeps in coarser steps read back on the step.
class ConfigurationByRevisionTest : public SimulatedControllerFixture {
protected:
    json readAt(u32 revision)
    {
        controller.configure([revision](SimulatedController::State &s) {
            s.revision = revision;
            s.parameters[17] = 1;
            s.parameters[158] = 100;
            s.parameters[212] = 8;
        });
        EXPECT_TRUE(connect());
        const Outcome read = request(R"({"cmd":"controller_cfg_get","password":"Admin-1234"})", args);
        EXPECT_EQ(read.reply["success"], true) << read.reply.dump().substr(0, 300);
        return read.reply["params"];
    }

    Outcome write(const json &params)
    {
        return request(json{{"cmd", "controller_cfg_set"}, {"password", "Admin-1234"}, {"params", params}}.dump(),
                       args);
    }

    CommandLineArgs args;
};

TEST_F(ConfigurationByRevisionTest, AnIdOrEdgeTheRecordCannotHoldIsRefusedWithNothingSent)
{
    for (const u32 revision : {28u, 30u, 33u, 35u}) {
        SCOPED_TRACE(revision);
        const json base = readAt(revision);
        const char *const field = "/dynamic_configs/0/sensor_configs/0/fields/0";
        const std::pair<std::string, json> cases[] = {
            {"/sensors/0/id", false},
            {"/sensors/1/id", false},
            {"/sensors/0/id", 0.0},
            {std::string(field) + "/fov_left", -1},
            {std::string(field) + "/fov_left", -45},
            {std::string(field) + "/fov_left", 65535},
            {std::string(field) + "/corridor_left", -10},
        };
        for (const auto &[pointer, value] : cases) {
            SCOPED_TRACE(pointer + " " + value.dump());
            json params = base;
            params[json::json_pointer(pointer)] = value;
            const Outcome refused = write(params);
            EXPECT_EQ(refused.reply["error_code"], "parse-params-error") << refused.reply.dump().substr(0, 200);
            EXPECT_TRUE(controller.requests().empty()) << "nothing is sent";
        }
        manager.disconnect();
    }
}

// A field turned to one side is another area than the same width in the middle: where the record holds only the
// width (revision 30's stream), it is refused; from revision 32 on it is kept as given.
TEST_F(ConfigurationByRevisionTest, AFieldTurnedToOneSideIsKeptOrRefused)
{
    const char *const field = "/dynamic_configs/0/sensor_configs/0/fields/0";
    for (const u32 revision : {30u, 33u, 35u}) {
        SCOPED_TRACE(revision);
        json params = readAt(revision);
        params[json::json_pointer(std::string(field) + "/fov_left")] = 30;
        params[json::json_pointer(std::string(field) + "/fov_right")] = 40;
        const Outcome written = write(params);
        if (revision == 30) {
            EXPECT_EQ(written.reply["error_code"], "parse-params-error") << written.reply.dump().substr(0, 200);
            EXPECT_TRUE(controller.requests().empty()) << "nothing is sent";
        } else {
            ASSERT_EQ(written.reply["success"], true) << written.reply.dump().substr(0, 200);
            EXPECT_EQ(written.reply["params"][json::json_pointer(std::string(field) + "/fov_left")], 30);
            EXPECT_EQ(written.reply["params"][json::json_pointer(std::string(field) + "/fov_right")], 40);
        }
        // The same width in the middle is taken at every revision.
        params[json::json_pointer(std::string(field) + "/fov_left")] = 35;
        params[json::json_pointer(std::string(field) + "/fov_right")] = 35;
        const Outcome middle = write(params);
        ASSERT_EQ(middle.reply["success"], true) << middle.reply.dump().substr(0, 200);
        EXPECT_EQ(middle.reply["params"][json::json_pointer(std::string(field) + "/fov_left")], 35);
        manager.disconnect();
    }
}

// The members of the table of steps read back on their step, as the table computes it, at each revision.
TEST_F(ConfigurationByRevisionTest, MembersKeptInStepsReadBackAsTheTableOfStepsSays)
{
    const std::pair<std::string, json> cases[] = {
        {"/sensors/0/x", 2005},
        {"/sensors/1/y", 1999},
        {"/sensors/0/h", 1234},
        {"/dynamic_configs/0/sensor_configs/0/fields/0/distance", 2005},
        {"/dynamic_configs/0/sensor_configs/0/fields/0/corridor_left", 1505},
        {"/dynamic_configs/0/sensor_configs/0/fields/0/corridor_right", -1505},
        {"/dynamic_configs/0/sensor_configs/0/fields/0/rcs_gain", 0.285},
        {"/area_size_x", 12005},
        {"/time_muting_input_low_1", 1234},
        {"/time_muting_input_high_2", 12345},
        {"/sod_sensitivity_db", -26},
        {"/sod_sensitivity_db", -34},
    };
    for (const u32 revision : {33u, 35u}) {
        const json base = readAt(revision);
        for (const auto &[pointer, value] : cases) {
            SCOPED_TRACE(std::to_string(revision) + " " + pointer + " " + value.dump());
            const ValueSteps::ValueStep *step = ValueSteps::stepOf(pointer);
            ASSERT_NE(step, nullptr);
            const json expected = ValueSteps::keptAs(*step, value);
            EXPECT_NE(expected, value) << "a value off the step";
            json params = base;
            params[json::json_pointer(pointer)] = value;
            const Outcome written = write(params);
            ASSERT_EQ(written.reply["success"], true) << written.reply.dump().substr(0, 200);
            EXPECT_EQ(written.reply["params"][json::json_pointer(pointer)], expected);
            const Outcome read = request(R"({"cmd":"controller_cfg_get","password":"Admin-1234"})", args);
            EXPECT_EQ(read.reply["params"][json::json_pointer(pointer)], expected);
        }
        manager.disconnect();
    }
}

// Where a controller's record cannot hold a member as given, the write is refused and nothing is written: an empty
// list or element where the sensors, field sets, sensor parts or fields belong (an empty one was written as fields
// not in use), a corridor past the 16 bits of millimetres (32768 read back -32760), and at revision 30, whose
// stream carries no corridors, any corridor a centimetre or wider (32767 read back 0). The first environmental
// robustness switched on is refused from revision 32 before the configuration is written; the accelerometer's axes
// of a sensor whose accelerometer is off are ignored and read back as on.
TEST_F(ConfigurationByRevisionTest, AMemberTheRecordCannotHoldIsRefusedAndOneItIgnoresReadsBackAsItKeepsIt)
{
    const std::string field = "/dynamic_configs/0/sensor_configs/0/fields/0";
    struct Case {
        std::vector<u32> revisions;
        std::string pointer;
        json value;
        const char *word; // empty: taken
        json readBack;    // of a write that is taken
    };
    const Case cases[] = {
        {{30, 33, 35}, "/dynamic_configs/0/sensor_configs", json::array(), "parse-params-error", {}},
        {{30, 33, 35}, "/dynamic_configs/0/sensor_configs/0/fields", json::array(), "parse-params-error", {}},
        {{33, 35}, "/sensors/1", json::object(), "parse-params-error", {}},
        {{33, 35}, "/dynamic_configs/0", json::object(), "parse-params-error", {}},
        {{33, 35}, "/dynamic_configs/0/sensor_configs/1", json::object(), "parse-params-error", {}},
        {{33, 35}, field, json::object(), "parse-params-error", {}},
        {{33, 35}, field + "/corridor_right", 32768, "parse-params-error", {}},
        {{33, 35}, field + "/corridor_right", 65535, "parse-params-error", {}},
        {{33, 35}, field + "/corridor_left", 32768, "parse-params-error", {}},
        {{33, 35}, field + "/corridor_right", 32767, "", 32760},
        {{33, 35}, field + "/corridor_right", -32768, "", -32760},
        {{33, 35}, field + "/corridor_left", 32767, "", 32760},
        {{30}, field + "/corridor_left", 10, "parse-params-error", {}},
        {{30}, field + "/corridor_right", 32767, "parse-params-error", {}},
        {{30}, field + "/corridor_right", -10, "parse-params-error", {}},
        {{30}, field + "/corridor_right", 5, "", 0},
        {{33, 35}, "/sensors/1/environmental_robustness", true, "set-configuration-error", {}},
        {{33, 35}, "/sensors/0/environmental_robustness", 1, "set-configuration-error", {}},
        {{30, 33, 35}, "/sensors/1/acc_enable_pitch", false, "", true},
        {{30, 33, 35}, "/sensors/1/acc_enable_yaw", 0, "", true},
    };
    for (const u32 revision : {30u, 33u, 35u}) {
        const json base = readAt(revision);
        // The second sensor's accelerometer is off.
        ASSERT_EQ(base.value(json::json_pointer("/sensors/1/acc_enable"), json()), false) << base.dump().substr(0, 300);
        for (const Case &c : cases) {
            if (std::find(c.revisions.begin(), c.revisions.end(), revision) == c.revisions.end()) {
                continue;
            }
            SCOPED_TRACE(std::to_string(revision) + " " + c.pointer + " " + c.value.dump());
            const SimulatedController::State before = controller.state();
            json params = base;
            params[json::json_pointer(c.pointer)] = c.value;
            const Outcome written = write(params);
            if (*c.word == '\0') {
                ASSERT_EQ(written.reply.value("success", false), true) << written.reply.dump().substr(0, 200);
                EXPECT_EQ(written.reply.value(json::json_pointer("/params" + c.pointer), json()), c.readBack);
                continue;
            }
            EXPECT_EQ(written.reply.value("error_code", ""), c.word) << written.reply.dump().substr(0, 200);
            const SimulatedController::State after = controller.state();
            EXPECT_EQ(after.parameters, before.parameters) << "nothing is written";
            EXPECT_EQ(after.config.commits, before.config.commits);
            if (std::string_view(c.word) == "parse-params-error") {
                EXPECT_TRUE(controller.requests().empty()) << "nothing is sent";
            }
        }
        manager.disconnect();
    }
}

// Leaving the first-start wizard writes its state before the configuration: a programming tool without a status
// refuses the whole write before that state is written.
TEST_F(ConfigurationByRevisionTest, AWizardExitWithAToolWithoutAStatusWritesNothing)
{
    for (const u32 revision : {33u, 35u}) {
        SCOPED_TRACE(revision);
        json params = readAt(revision);
        params["exit_fsw"] = true;
        params["country_override"] = 7;
        params["user_programming_tool"] = "xyz";
        const Outcome refused = write(params);
        EXPECT_EQ(refused.reply["error_code"], "set-wizard-state-error") << refused.reply.dump().substr(0, 200);
        EXPECT_TRUE(controller.requests().empty()) << "nothing is sent";
        EXPECT_EQ(controller.state().parameters[158], 100u);
        manager.disconnect();
    }
}

} // namespace

namespace {

// A factory reset by revision, form and what the controller does with it. A refusal fails in every form; a
// reset left unanswered (a controller may restart before it answers) counts as made wherever the configuration
// is not read back, and the form without the check fails bare as any unanswered request.
class FactoryResetTest : public SimulatedControllerFixture {};

TEST_F(FactoryResetTest, ARefusalFailsInEveryFormAndALostAnswerWhereNothingIsReadBack)
{
    enum class Answer { Refused, EmptyAcknowledgement, None };
    struct Case {
        u32 revision;
        const char *params;
        Answer answer;
        const char *reply;
    };
    const char *const kFailed = R"({"error_code":"factory-reset-error","success":false})";
    const char *const kDone = R"({"success":true})";
    const Case cases[] = {
        {33, R"({"full":true})", Answer::Refused, kFailed},
        {33, R"({"full":true,"skip_return_cfg":true})", Answer::Refused, kFailed},
        {33, R"({"full":true,"no_check":true})", Answer::Refused, kFailed},
        {33, R"({"full":true})", Answer::EmptyAcknowledgement, kFailed},
        {30, R"({"full":true})", Answer::Refused, kFailed},
        {30, R"({"full":true,"skip_return_cfg":true})", Answer::Refused, kFailed},
        {30, R"({"full":true,"no_check":true})", Answer::Refused, kFailed},
        {33, R"({"full":true})", Answer::None, kDone},
        {33, R"({"full":true,"skip_return_cfg":true})", Answer::None, kDone},
        {33, R"({"full":true,"no_check":true})", Answer::None, R"({"success":false})"},
        {30, R"({"full":true})", Answer::None, kFailed},
        {30, R"({"full":true,"skip_return_cfg":true})", Answer::None, kDone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.revision) + " " + c.params);
        controller.configure([&c](SimulatedController::State &s) { s.revision = c.revision; });
        ASSERT_TRUE(connect());
        for (int i = 0; i < 3; ++i) {
            controller.deviate(ZAN_CMD_SET_DEFAULT_PARAM, c.answer == Answer::Refused ? SimDeviation::nack(4)
                                                          : c.answer == Answer::None  ? SimDeviation::silence()
                                                                                      : SimDeviation::ack({}));
        }
        CommandLineArgs args;
        const Outcome out = request(std::string(R"({"cmd":"factory_reset","params":)") + c.params + "}", args);
        EXPECT_EQ(out.reply, json::parse(c.reply));
        EXPECT_EQ(sent(ZAN_CMD_SET_DEFAULT_PARAM), 3u);
        manager.disconnect();
    }
}

// A reset whose session has ended and whose new login the controller refuses was not made: it fails with the
// login's word, never as a reset left unanswered.
TEST_F(FactoryResetTest, AResetWhoseNewLoginIsRefusedFails)
{
    ASSERT_TRUE(connect());
    controller.configure([](SimulatedController::State &s) {
        for (SimUser &user : s.users) {
            if (user.name == "admin") {
                user.password = "Admin-5678";
            }
        }
    });
    controller.expireSession();
    controller.deviate(ZAN_CMD_SET_DEFAULT_PARAM, SimDeviation::nack(ZAN_NACK_SESSION_EXPIRED));
    CommandLineArgs args;
    const Outcome out = request(R"({"cmd":"factory_reset","params":{"full":true,"skip_return_cfg":true}})", args);
    EXPECT_EQ(out.reply["success"], false) << out.reply.dump();
    EXPECT_EQ(out.reply, json::parse(R"({"error_code":"invalid-password","success":false})"));
}

} // namespace
