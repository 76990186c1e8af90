// The rows of the command reference (docs/commands.md), read from its tables: CommandReferenceTest holds their
// names to the program, CommandCellsTest runs their cells, CommandShownByTest holds the runs each names,
// ValueStepsReferenceTest holds the table of steps to the code's.
#pragma once

#include "SplitWords.h"

#include <istream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Corvane::Testing {

inline constexpr const char *kReference = "docs/commands.md";

// One row of a reference table: the words of the code span that opens it (a command's name, or an option and
// its arguments) and its cells.
struct ReferenceRow {
    int line = 0;
    std::vector<std::string> words;
    std::map<std::string, std::string> cells; // by the header's cell
};

// The rows of the tables whose header opens with "cmd" (commands), with "option" (options) and with "member |
// step" (the steps that written values are kept in); other tables of the file are not rows of the reference.
struct Reference {
    std::vector<ReferenceRow> commands;
    std::vector<ReferenceRow> options;
    std::vector<ReferenceRow> steps;
    std::vector<std::string> faults; // rows whose first cell is no code span
};

// The rows a table of `header` belongs to; null for a table that is not of the reference.
inline std::vector<ReferenceRow> *rowsOf(Reference &reference, const std::vector<std::string> &header)
{
    if (header[0] == "\"cmd\"") {
        return &reference.commands;
    }
    if (header[0] == "option") {
        return &reference.options;
    }
    if (header[0] == "member" && header.size() > 1 && header[1] == "step") {
        return &reference.steps;
    }
    return nullptr;
}

inline std::string trimmed(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

inline std::vector<std::string> cellsOf(const std::string &line)
{
    std::vector<std::string> cells;
    std::string text = trimmed(line);
    if (text.size() < 2 || text.front() != '|' || text.back() != '|') {
        return cells;
    }
    std::istringstream in(text.substr(1, text.size() - 2));
    for (std::string cell; std::getline(in, cell, '|');) {
        cells.push_back(trimmed(cell));
    }
    return cells;
}

inline Reference readReference(std::istream &in)
{
    Reference reference;
    std::vector<std::string> header; // the header of the table being read; empty outside tables
    std::vector<ReferenceRow> *rows = nullptr;
    bool separatorSeen = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::vector<std::string> cells = cellsOf(line);
        if (cells.empty()) {
            header.clear();
            rows = nullptr;
            continue;
        }
        if (header.empty()) {
            header = cells;
            separatorSeen = false;
            rows = rowsOf(reference, header);
            continue;
        }
        if (!separatorSeen) {
            separatorSeen = true;
            continue;
        }
        if (rows == nullptr) {
            continue;
        }
        const std::string &first = cells[0];
        if (first.size() < 3 || first.front() != '`' || first.back() != '`') {
            reference.faults.push_back(std::string(kReference) + ":" + std::to_string(number) +
                                       ": the first cell is no code span: " + first);
            continue;
        }
        ReferenceRow row;
        row.line = number;
        row.words = splitWords(first.substr(1, first.size() - 2));
        if (row.words.empty()) {
            reference.faults.push_back(std::string(kReference) + ":" + std::to_string(number) +
                                       ": the first cell names nothing");
            continue;
        }
        for (std::size_t i = 0; i < cells.size() && i < header.size(); ++i) {
            row.cells[header[i]] = cells[i];
        }
        rows->push_back(std::move(row));
    }
    return reference;
}

} // namespace Corvane::Testing
