#include "OperationTable.h"

#include "CommandLineArgs.h"
#include "ErrorWords.h"
#include "MockComManager.h"
#include "RequestIntake.h"
#include "RunOperation.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace {

using Corvane::OperationCode;
using Corvane::OperationRow;

std::vector<std::string> words(const char *text)
{
    std::vector<std::string> result;
    std::istringstream in(text != nullptr ? text : "");
    for (std::string word; in >> word;) {
        result.push_back(word);
    }
    return result;
}

// Each code has one row, found by its code and produced by its "cmd" or its options (an option yields one code);
// any other code finds no row.
TEST(OperationTableTest, EachCodeHasOneRowThatARequestProduces)
{
    std::set<OperationCode> codes;
    std::map<std::string, OperationCode> optionCodes;
    for (const OperationRow &row : Corvane::operationTable()) {
        EXPECT_GT(row.code, Corvane::Op::None);
        EXPECT_TRUE(codes.insert(row.code).second) << "two rows for " << row.code;
        EXPECT_EQ(Corvane::findOperation(row.code), &row) << row.code;
        EXPECT_NE(row.run, nullptr) << row.code;
        EXPECT_TRUE(row.command != nullptr || !words(row.options).empty()) << row.code << " has no producer";
        EXPECT_EQ(row.command != nullptr, row.create != nullptr) << row.code;
        for (const std::string &option : words(row.options)) {
            EXPECT_TRUE(optionCodes.emplace(option, row.code).second) << option << " in two rows";
        }
    }
    ASSERT_FALSE(codes.empty());
    for (OperationCode code = -1; code <= *codes.rbegin() + 1; ++code) {
        EXPECT_EQ(Corvane::findOperation(code) != nullptr, codes.count(code) == 1) << code;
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

// Each "cmd" of the table yields the class its rows name, a class of its own (the user requests share their
// reader by derivation, so a class made for two names would hide one of them), which reports the name it was made
// for; a command that yields several codes names one class in all its rows.
TEST(OperationTableTest, EachCommandYieldsAClassOfItsOwn)
{
    std::map<std::string, std::type_index> classOfCommand;
    std::set<std::type_index> classes;
    for (const OperationRow &row : Corvane::operationTable()) {
        if (row.command == nullptr) {
            continue;
        }
        const std::type_index made = typeid(*row.create());
        // Without "params" a reader is never called, so this request suits every command.
        const auto message = Corvane::createMessage(nlohmann::json{{"cmd", row.command}});
        ASSERT_NE(message, nullptr) << row.command;
        EXPECT_EQ(message->getCmd(), row.command);
        EXPECT_EQ(std::type_index(typeid(*message)), made) << row.command;
        const auto [known, first] = classOfCommand.emplace(row.command, made);
        if (first) {
            EXPECT_TRUE(classes.insert(made).second) << row.command;
            EXPECT_EQ(Corvane::findCommand(row.command), &row) << row.command;
        } else {
            EXPECT_EQ(known->second, made) << row.command;
        }
    }
    EXPECT_GT(classes.size(), 0u);
}

// A command whose object refuses an empty "params" has parameters it cannot do without: its row copies them
// into the record with a fill or its handler reads them from the command object. A row that does neither would
// run the operation without them.
TEST(OperationTableTest, CommandsThatNeedParametersHaveAWayToThem)
{
    int needParameters = 0;
    for (const OperationRow &row : Corvane::operationTable()) {
        if (row.command == nullptr) {
            EXPECT_EQ(row.fill, nullptr) << row.code;
            EXPECT_FALSE(row.readsMessage) << row.code;
            continue;
        }
        // A command either copies its parameters or logs that it was taken.
        EXPECT_TRUE(row.fill != nullptr || row.intakeLog != nullptr) << row.command;
        bool refused = false;
        try {
            refused = Corvane::createMessage({{"cmd", row.command}, {"params", nlohmann::json::object()}}) == nullptr;
        } catch (const nlohmann::json::exception &) {
            refused = true;
        }
        if (refused) {
            ++needParameters;
            EXPECT_TRUE(row.fill != nullptr || row.readsMessage)
                << row.command << " (" << row.code << ") needs parameters but neither fills nor reads them";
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
