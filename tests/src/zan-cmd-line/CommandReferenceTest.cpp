// The command reference (docs/commands.md) is held to the program: every "cmd" of the operation table and every
// option that the parser takes has its row there, an option with as many arguments as it takes, a command with
// the device need of its row. A command or option added without its row fails here, naming it.
#include "CommandLineArgs.h"
#include "CommandReferenceRows.h"
#include "OperationTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Corvane::OperationRow;
using Corvane::Testing::kReference;
using Corvane::Testing::readReference;
using Corvane::Testing::Reference;
using Corvane::Testing::ReferenceRow;
using Corvane::Testing::splitWords;

class CommandReferenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream in(ZAN_COMMAND_REFERENCE);
        ASSERT_TRUE(in) << "cannot read " << ZAN_COMMAND_REFERENCE;
        reference = readReference(in);
        for (const std::string &fault : reference.faults) {
            ADD_FAILURE() << fault;
        }
        // The reader is not blind: both kinds of table were found.
        ASSERT_FALSE(reference.commands.empty()) << kReference << " has no table whose header begins with \"cmd\"";
        ASSERT_FALSE(reference.options.empty()) << kReference << " has no table whose header begins with option";
    }

    // The rows whose first word is `name`.
    static std::vector<const ReferenceRow *> rowsNamed(const std::vector<ReferenceRow> &rows, const std::string &name)
    {
        std::vector<const ReferenceRow *> found;
        for (const ReferenceRow &row : rows) {
            if (!row.words.empty() && row.words[0] == name) {
                found.push_back(&row);
            }
        }
        return found;
    }

    Reference reference;
};

// Each "cmd" of the operation table has one row, whose device column says what its rows say (a command of
// several codes, such as "factory_reset", has one row for them all); each command row names a "cmd" the program
// takes.
TEST_F(CommandReferenceTest, NamesEveryCommandWithItsDeviceNeed)
{
    std::map<std::string, const OperationRow *> commands;
    for (const OperationRow &row : Corvane::operationTable()) {
        if (row.command != nullptr) {
            commands.emplace(row.command, &row);
        }
    }
    ASSERT_FALSE(commands.empty());
    for (const auto &[name, row] : commands) {
        const std::vector<const ReferenceRow *> found = rowsNamed(reference.commands, name);
        EXPECT_EQ(found.size(), 1u) << kReference << " has " << found.size() << " rows for the command \"" << name
                                    << "\" (operation " << row->code << "); it needs one, in the table of its family";
        if (found.empty()) {
            continue;
        }
        const std::string expected = row->needsDevice ? "yes" : "no";
        EXPECT_EQ(found[0]->cells.count("device") == 1 ? found[0]->cells.at("device") : "(no device column)", expected)
            << kReference << ":" << found[0]->line << ": the device column of \"" << name << "\"";
    }
    for (const ReferenceRow &row : reference.commands) {
        EXPECT_TRUE(row.words.size() == 1 && commands.count(row.words[0]) == 1)
            << kReference << ":" << row.line << ": the row names \"" << row.words[0]
            << "\", which is no \"cmd\" of the operation table (or has more than its name in its first cell)";
    }
}

// The command rows keep the order of the operation table, so each stands in the table of its family.
TEST_F(CommandReferenceTest, ListsTheCommandsInTheOrderOfTheOperationTable)
{
    std::map<std::string, std::size_t> position; // of a command's first row
    for (const OperationRow &row : Corvane::operationTable()) {
        if (row.command != nullptr) {
            position.emplace(row.command, position.size());
        }
    }
    const ReferenceRow *previous = nullptr;
    for (const ReferenceRow &row : reference.commands) {
        const auto found = position.find(row.words[0]);
        if (found == position.end()) {
            continue; // named by the test above
        }
        if (previous != nullptr) {
            EXPECT_LT(position.at(previous->words[0]), found->second)
                << kReference << ":" << row.line << ": \"" << row.words[0] << "\" comes after \"" << previous->words[0]
                << "\", which the operation table has after it; keep the rows in the table's order";
        }
        previous = &row;
    }
}

// Each option that the parser takes, and each option of the operation table, has one row, its first cell the
// option and a word for each argument it takes; each option row names an option the parser takes.
TEST_F(CommandReferenceTest, NamesEveryOptionWithItsArguments)
{
    std::map<std::string, int> options; // the number of values, -1 where only the table names it
    for (const Corvane::CommandLineOption &option : Corvane::commandLineOptions()) {
        options.emplace(std::string(option.name), option.values);
    }
    ASSERT_FALSE(options.empty());
    for (const OperationRow &row : Corvane::operationTable()) {
        for (const std::string &option : splitWords(row.options != nullptr ? row.options : "")) {
            options.emplace(option, -1);
        }
    }
    for (const auto &[name, values] : options) {
        const std::vector<const ReferenceRow *> found = rowsNamed(reference.options, name);
        EXPECT_EQ(found.size(), 1u) << kReference << " has " << found.size() << " rows for the option \"" << name
                                    << "\"; it needs one, its first cell the option and "
                                    << (values < 0 ? std::string("its arguments")
                                                   : std::to_string(values) + " argument(s)");
        if (found.size() == 1 && values >= 0) {
            EXPECT_EQ(found[0]->words.size() - 1, static_cast<std::size_t>(values))
                << kReference << ":" << found[0]->line << ": the arguments of \"" << name << "\"";
        }
    }
    for (const ReferenceRow &row : reference.options) {
        EXPECT_EQ(options.count(row.words[0]), 1u) << kReference << ":" << row.line << ": the row names \""
                                                   << row.words[0] << "\", which the program does not take";
    }
}

} // namespace
