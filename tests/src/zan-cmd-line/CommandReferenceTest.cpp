// The command reference (docs/commands.md) is held to the program: every "cmd" of the operation table and every
// option that the parser takes has its row there, an option with as many arguments as it takes, a command with
// the device need of its row, in the table of its family and in the table's order. A command or option added
// without its row, or a row out of its place, fails here, naming it.
#include "CommandLineArgs.h"
#include "CommandReferenceRows.h"
#include "OperationTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Corvane::OperationRow;
using Corvane::Testing::cellsOf;
using Corvane::Testing::kReference;
using Corvane::Testing::readReference;
using Corvane::Testing::Reference;
using Corvane::Testing::ReferenceRow;
using Corvane::Testing::splitWords;
using Corvane::Testing::trimmed;

// The command tables of the reference, in order: the heading above each and, for each line of a table, which
// table it belongs to.
struct CommandTables {
    std::vector<std::string> headings;
    std::map<int, std::size_t> tableOfLine;
};

CommandTables readCommandTables(std::istream &in)
{
    CommandTables tables;
    std::string heading;
    bool inTable = false;
    bool inCommandTable = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind("#", 0) == 0) {
            heading = line;
        }
        const std::vector<std::string> cells = cellsOf(line);
        if (cells.empty()) {
            inTable = false;
            inCommandTable = false;
            continue;
        }
        if (!inTable) {
            inTable = true;
            inCommandTable = cells[0] == "\"cmd\"";
            if (inCommandTable) {
                tables.headings.push_back(heading);
            }
        }
        if (inCommandTable) {
            tables.tableOfLine[number] = tables.headings.size() - 1;
        }
    }
    return tables;
}

// The groups of the operation table as its source lays them out: a comment inside the table opens a group (it
// names the headers of the group's handlers), and each row after it names its code once, as "Op::".
struct OperationGroups {
    std::vector<std::string> comments;
    std::vector<std::size_t> groupOfRow; // by the row's place in operationTable()
};

OperationGroups readOperationGroups(std::istream &in)
{
    OperationGroups groups;
    bool inTable = false;
    bool previousWasComment = false;
    for (std::string line; std::getline(in, line);) {
        const std::string text = trimmed(line);
        if (!inTable) {
            inTable = text.find("kOperations[] = {") != std::string::npos;
            continue;
        }
        if (text == "};") {
            break;
        }
        const bool comment = text.rfind("//", 0) == 0;
        if (comment && !previousWasComment) {
            groups.comments.push_back(text);
        }
        previousWasComment = comment;
        if (comment || groups.comments.empty()) {
            continue;
        }
        for (std::size_t at = text.find("Op::"); at != std::string::npos; at = text.find("Op::", at + 4)) {
            groups.groupOfRow.push_back(groups.comments.size() - 1);
        }
    }
    return groups;
}

// The operation table's source beside the reference: <root>/docs/commands.md, <root>/src/zan-cmd-line/.
std::string operationTableSource()
{
    const std::string reference = ZAN_COMMAND_REFERENCE;
    return reference.substr(0, reference.size() - std::string(kReference).size()) +
           "src/zan-cmd-line/OperationTable.cpp";
}

// The places in `positions` that keep the longest rising run of them: moving one row elsewhere leaves every other
// row in it, so the rows outside it are the ones out of place.
std::vector<bool> inLongestRisingRun(const std::vector<std::size_t> &positions)
{
    const std::size_t n = positions.size();
    std::vector<std::size_t> length(n, 1);
    std::vector<std::size_t> before(n, n);
    std::size_t last = n;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (positions[j] < positions[i] && length[j] + 1 > length[i]) {
                length[i] = length[j] + 1;
                before[i] = j;
            }
        }
        if (last == n || length[i] > length[last]) {
            last = i;
        }
    }
    std::vector<bool> kept(n, false);
    for (std::size_t i = last; i < n; i = before[i]) {
        kept[i] = true;
    }
    return kept;
}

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

// The command rows keep the order of the operation table. A row out of it is named by its own line: the rows
// outside the longest run that keeps the order.
TEST_F(CommandReferenceTest, ListsTheCommandsInTheOrderOfTheOperationTable)
{
    std::map<std::string, std::size_t> position; // of a command's first row
    std::vector<std::string> inTableOrder;
    for (const OperationRow &row : Corvane::operationTable()) {
        if (row.command != nullptr && position.emplace(row.command, position.size()).second) {
            inTableOrder.push_back(row.command);
        }
    }
    std::vector<const ReferenceRow *> rows;
    std::vector<std::size_t> positions;
    for (const ReferenceRow &row : reference.commands) {
        const auto found = position.find(row.words[0]);
        if (found != position.end()) { // the others are named by the test above
            rows.push_back(&row);
            positions.push_back(found->second);
        }
    }
    const std::vector<bool> kept = inLongestRisingRun(positions);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t at = positions[i];
        if (!kept[i]) {
            ADD_FAILURE() << kReference << ":" << rows[i]->line << ": \"" << rows[i]->words[0]
                          << "\" is out of the operation table's order; there it comes "
                          << (at == 0 ? std::string("first") : "after \"" + inTableOrder[at - 1] + "\"");
        }
    }
}

// Each command row stands in the table of its family: the command tables follow the groups of the operation
// table that hold a "cmd", one table a group, in order. A row moved to the edge of the next family's table keeps
// the order but fails here, on its own line.
TEST_F(CommandReferenceTest, PutsEachCommandInTheTableOfItsFamily)
{
    std::ifstream source(operationTableSource());
    ASSERT_TRUE(source) << "cannot read " << operationTableSource();
    const OperationGroups groups = readOperationGroups(source);
    const std::span<const OperationRow> table = Corvane::operationTable();
    ASSERT_EQ(groups.groupOfRow.size(), table.size())
        << "OperationTable.cpp: the rows counted by their \"Op::\" under the groups' comments differ from the table's";

    std::map<std::string, std::size_t> groupOfCommand;
    std::map<std::size_t, std::size_t> tableOfGroup; // the groups that hold a "cmd", numbered in order
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].command != nullptr) {
            groupOfCommand.emplace(table[i].command, groups.groupOfRow[i]);
            tableOfGroup.emplace(groups.groupOfRow[i], tableOfGroup.size());
        }
    }
    std::ifstream in(ZAN_COMMAND_REFERENCE);
    const CommandTables tables = readCommandTables(in);
    EXPECT_EQ(tables.headings.size(), tableOfGroup.size())
        << kReference << " has " << tables.headings.size() << " command tables; the operation table has "
        << tableOfGroup.size() << " groups that hold a \"cmd\", one table each";

    for (const ReferenceRow &row : reference.commands) {
        const auto group = groupOfCommand.find(row.words[0]);
        if (group == groupOfCommand.end() || tables.tableOfLine.count(row.line) == 0) {
            continue; // named by the test above
        }
        const std::size_t expected = tableOfGroup.at(group->second);
        const std::size_t actual = tables.tableOfLine.at(row.line);
        if (actual == expected) {
            continue;
        }
        ADD_FAILURE() << kReference << ":" << row.line << ": \"" << row.words[0] << "\" stands in the table under \""
                      << tables.headings[actual] << "\"; its group in OperationTable.cpp ("
                      << groups.comments[group->second] << ") has the table under \""
                      << (expected < tables.headings.size() ? tables.headings[expected] : "(none)") << "\"";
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
