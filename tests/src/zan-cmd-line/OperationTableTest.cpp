#include "OperationTable.h"

#include "CommandFactory.h"
#include "CommandLineArgs.h"
#include "ErrorWords.h"
#include "MockComManager.h"
#include "RequestIntake.h"
#include "RunOperation.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Corvane::OperationCode;
using Corvane::OperationRow;

// Every code that an option or a command produces, with the producers, written out independently of the
// table: a code without a row, or a row that names another producer, fails here.
struct Produced {
    OperationCode code;
    const char *command; // null: options only
    std::vector<std::string> options;
};

const std::vector<Produced> &producedCodes()
{
    static const std::vector<Produced> codes = {
        {1, nullptr, {"-set-safe-add"}},
        {3, "var_set", {}},
        {4, "var_get", {}},
        {7, "commit", {}},
        {8, "sensor_id_assign", {}},
        {9, "sensors_id_reset", {}},
        {10, "log_download", {}},
        {12, "log_verify", {}},
        {13, "configurations_log_get", {}},
        {14, "log_format", {}},
        {17, "factory_reset", {}},
        {18, nullptr, {"-sdc"}},
        {21, "customer_code_set", {}},
        {22, "customer_code_get", {}},
        {25, "controller_cfg_get", {}},
        {26, "controller_cfg_set", {}},
        {27, "password_change", {}},
        {28, "password_check", {}},
        {30, "sensor_var_get", {}},
        {31, "multiple_sensor_var_set", {}},
        {32, "multiple_sensor_var_get", {}},
        {37, "status_get", {}},
        {40, "blink_sensor", {}},
        {43, "sensor_factory_reset", {}},
        {44, "sensor_test", {}},
        {45, "system_validation", {}},
        {49, "sensors_debug_info_download", {}},
        {50, "alarminfo", {}},
        {51, "factory_reset", {}},
        {53, "network_params_set", {}},
        {54, "network_params_get", {}},
        {55, "modbus_params_set", {}},
        {56, "modbus_params_get", {}},
        {57, "fieldbus_params_set", {}},
        {58, "fieldbus_params_get", {}},
        {62, "cip_fieldbus_params_get", {}},
        {63, "cip_fieldbus_params_set", {}},
        {64, "cip_fieldbus_params_reset", {}},
        {65, "cip_fieldbus_reset_ownership", {}},
        {66, "nicknames_params_set", {}},
        {67, "nicknames_params_get", {}},
        {68, "mac_address_set", {}},
        {69, "mac_address_get", {}},
        {70, "mac_address_set", {}},
        {71, "mac_address_get", {}},
        {77, "sensors_model_set", {}},
        {78, "sensors_discovery", {}},
        {79, "sensors_id_assign_automatic", {}},
        {81, "firmware_update", {}},
        {82, "firmware_update", {}},
        {83, "firmware_update", {}},
        {87, "config_session_set", {}},
        {88, "device_discovery", {}},
        {94, "output_control", {}},
        {97, "controller_rev_get", {}},
        {98, "sensor_rev_get", {}},
        {101, "close", {}},
        {103, "statistics_get", {}},
        {111, nullptr, {"-json-check"}},
        {112, "users_get", {"-ulist"}},
        {113, "user_set", {"-uaccess"}},
        {114, "user_create", {"-umake"}},
        {115, "user_reset", {"-ureset"}},
        {116, nullptr, {"-umake-service"}},
        {117, "user_delete", {"-udel"}},
        {118, nullptr, {"-convert-sens-sn"}},
        {120, nullptr, {"-upgradeSensorV50", "-upgradeSensorV32MLR", "-upgradeSensorV32", "-upgradeSensorV32bin"}},
        {121, nullptr, {"-toWL", "-toW"}},
        {122, nullptr, {"-convertToF"}},
        {123, nullptr, {"-updateRCSWL"}},
        {125, "r620a_cfg_set", {}},
        {126, nullptr, {"-k4x0boxtest"}},
        {127, nullptr, {"-save-gain-compensation-baseline"}},
        {128, nullptr, {"-adjust-gain-compensation"}},
        {132, "sensors_add_automatic", {}},
        {133, "init_cli", {}},
        {134, nullptr, {"-fixbl"}},
    };
    return codes;
}

std::vector<std::string> words(const char *text)
{
    std::vector<std::string> result;
    std::istringstream in(text != nullptr ? text : "");
    for (std::string word; in >> word;) {
        result.push_back(word);
    }
    return result;
}

TEST(OperationTableTest, EveryProducedCodeHasExactlyOneRowWithItsProducers)
{
    std::set<OperationCode> seen;
    for (const OperationRow &row : Corvane::operationTable()) {
        EXPECT_TRUE(seen.insert(row.code).second) << "two rows for " << row.code;
        EXPECT_NE(row.run, nullptr) << row.code;
    }
    EXPECT_EQ(seen.size(), producedCodes().size());
    for (const Produced &produced : producedCodes()) {
        const OperationRow *row = Corvane::findOperation(produced.code);
        ASSERT_NE(row, nullptr) << "no row for " << produced.code;
        EXPECT_EQ(row->code, produced.code);
        EXPECT_STREQ(row->command, produced.command) << produced.code;
        EXPECT_EQ(words(row->options), produced.options) << produced.code;
    }
    for (const OperationCode code : {0, 2, 5, 135, 200, -1}) {
        EXPECT_EQ(Corvane::findOperation(code), nullptr) << code;
    }
}

// Each option of a row produces the row's code in the option parser.
TEST(OperationTableTest, OptionsOfARowProduceItsCode)
{
    Corvane::cmdPipeMode = false;
    for (const OperationRow &row : Corvane::operationTable()) {
        for (const std::string &option : words(row.options)) {
            bool accepted = false;
            // The option with as many values as it takes: "1" serves as a number, a name and a password.
            for (std::size_t values = 0; values <= 3 && !accepted; ++values) {
                std::vector<std::string> line{"zan-cmd-line", option};
                line.insert(line.end(), values, "1");
                Corvane::CommandLineArgs args;
                if (Corvane::parseCommandLine(line, args)) {
                    accepted = true;
                    EXPECT_EQ(args.operation, row.code) << option;
                }
            }
            EXPECT_TRUE(accepted) << option;
        }
    }
}

// Every command of the factory has a row, and every command the factory can build has a row that maps it, so
// no request that the message layer accepts falls through the mapping unanswered. A command whose object refuses
// an empty "params" has parameters it cannot do without, and a fill copies them into the record: a row with only
// an intake line would run the operation without them.
TEST(OperationTableTest, EveryCommandOfTheFactoryHasARow)
{
    std::set<std::string> rowCommands;
    for (const OperationRow &row : Corvane::operationTable()) {
        if (row.command != nullptr) {
            rowCommands.insert(row.command);
        }
    }
    std::set<std::string> factoryCommands;
    for (const Corvane::CommandEntry &entry : Corvane::commandTable()) {
        factoryCommands.insert(entry.name);
        const OperationRow *row = Corvane::findCommand(entry.name);
        ASSERT_NE(row, nullptr) << entry.name;
        // A command either copies its parameters or logs that it was taken.
        EXPECT_TRUE(row->fill != nullptr || row->intakeLog != nullptr) << entry.name;
    }
    EXPECT_EQ(rowCommands, factoryCommands);

    int needParameters = 0;
    for (const OperationRow &row : Corvane::operationTable()) {
        if (row.command == nullptr) {
            continue;
        }
        bool refused = false;
        try {
            refused = Corvane::createMessage({{"cmd", row.command}, {"params", nlohmann::json::object()}}) == nullptr;
        } catch (const nlohmann::json::exception &) {
            refused = true;
        }
        if (refused) {
            ++needParameters;
            EXPECT_NE(row.fill, nullptr) << row.command << " (" << row.code << ") needs parameters but has no fill";
        }
    }
    // The probe is not blind: some commands cannot do without their parameters.
    EXPECT_GT(needParameters, 0);
}

TEST(OperationTableTest, DevicesUnsupportedControllersAndHeldSignals)
{
    std::set<OperationCode> withoutDevice;
    std::set<OperationCode> unsupportedToo;
    std::set<OperationCode> holdingSignals;
    for (const OperationRow &row : Corvane::operationTable()) {
        if (row.holdsSignals) {
            holdingSignals.insert(row.code);
        }
        if (!row.needsDevice) {
            withoutDevice.insert(row.code);
        }
        if (row.runsOnUnsupportedController) {
            unsupportedToo.insert(row.code);
        }
    }
    EXPECT_EQ(withoutDevice, (std::set<OperationCode>{12, 88, 101, 133}));
    EXPECT_EQ(unsupportedToo, (std::set<OperationCode>{17, 51, 81, 83}));
    // The configuration write and its commit, the firmware updates and the sensor upgrade.
    EXPECT_EQ(holdingSignals, (std::set<OperationCode>{7, 26, 81, 82, 83, 120}));
    // Recovery codes that no request produces are accepted as well.
    for (const OperationCode code : {17, 23, 24, 39, 51, 81, 83, 84, 85, 89}) {
        EXPECT_TRUE(Corvane::runsOnUnsupportedController(code)) << code;
    }
    for (const OperationCode code : {0, 7, 25, 26, 82, 88, 101, 133}) {
        EXPECT_FALSE(Corvane::runsOnUnsupportedController(code)) << code;
    }
}

// Rows whose operation is not part of the build answer as a code without an operation does: a failed bare
// reply, and the device is not asked anything.
class UntouchedDevice final : public Corvane::MockComManager {
public:
    bool connect(std::string, std::string, std::string, std::string) override
    {
        ADD_FAILURE() << "device used";
        return false;
    }
    bool setConfigSession(u8) override
    {
        ADD_FAILURE() << "device used";
        return false;
    }
    bool getJsonSystemConfiguration(Corvane::ConfigurationParams *) override
    {
        ADD_FAILURE() << "device used";
        return false;
    }
};

TEST(OperationTableTest, RowWithoutAnOperationAnswersAFailedBareReply)
{
    UntouchedDevice device;
    int rows = 0;
    for (const OperationRow &row : Corvane::operationTable()) {
        if (row.run != &Corvane::noOperation) {
            continue;
        }
        ++rows;
        Corvane::CommandLineArgs args;
        std::unique_ptr<Corvane::OutputMessage> reply;
        EXPECT_EQ(Corvane::runOperation(row.code, device, args, true, reply), -1) << row.code;
        std::string text;
        ASSERT_TRUE(reply && reply->toJson(text));
        EXPECT_EQ(text, R"({"success":false})") << row.code;
    }
    EXPECT_GT(rows, 0);
}

// A row that needs a device is never run without one.
TEST(OperationTableTest, ServingWithoutADeviceRefusesRowsThatNeedOne)
{
    Corvane::CommandLineArgs args;
    std::unique_ptr<Corvane::OutputMessage> reply;
    int made = 0;
    const Corvane::DeviceManagerMaker maker = [&made](std::int32_t) -> std::unique_ptr<Corvane::IComManager> {
        ++made;
        return nullptr;
    };
    EXPECT_EQ(Corvane::serveWithoutDevice(Corvane::Op::ConfigurationGet, maker, args, true, reply), -1);
    std::string text;
    ASSERT_TRUE(reply && reply->toJson(text));
    EXPECT_EQ(text, R"({"success":false})");
    EXPECT_EQ(made, 0);

    // Log verification makes its own manager; without one the report is not verified.
    reply.reset();
    EXPECT_EQ(Corvane::serveWithoutDevice(Corvane::Op::LogVerify, maker, args, true, reply), -1);
    EXPECT_EQ(made, 1);
}

// The intake answers its failures with the words of the one header.
TEST(ErrorWordsTest, IntakeFailuresUseTheNamedWords)
{
    EXPECT_STREQ(Corvane::intakeErrorWord(Corvane::kIntakeTooLong), Corvane::ErrorWord::RequestTooLong);
    EXPECT_STREQ(Corvane::intakeErrorWord(Corvane::kIntakeUnknownCommand), Corvane::ErrorWord::UnknownCommand);
    EXPECT_STREQ(Corvane::intakeErrorWord(Corvane::kIntakePipeTimeout), Corvane::ErrorWord::TimeoutPipe);
    EXPECT_STREQ(Corvane::intakeErrorWord(Corvane::kIntakeMalformed), Corvane::ErrorWord::InputError);
    EXPECT_STREQ(Corvane::intakeErrorWord(Corvane::kIntakeInputFailed), Corvane::ErrorWord::InputError);
}

} // namespace
