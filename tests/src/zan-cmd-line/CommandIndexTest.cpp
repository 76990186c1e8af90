// The index of the command reference (docs/commands.md, "Index by task") leads a reader to the row of each command
// and option: every link goes to a section of the file, each command or option it names has its row in the
// section it links to, and every command and option that has a row stands in the index. Beside it, every transcript
// that the reference or the README names, in its rows, notes, terms or prose, exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A heading's anchor as the repository's Markdown renderer makes it: lower case, punctuation dropped, blanks as
// hyphens.
std::string anchorOf(const std::string &heading)
{
    std::string anchor;
    for (const char c : heading) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
            anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (c == ' ') {
            anchor += '-';
        }
    }
    return anchor;
}

std::vector<std::string> codeSpans(const std::string &text)
{
    std::vector<std::string> spans;
    const std::regex span("`([^`]+)`");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), span); it != std::sregex_iterator(); ++it) {
        spans.push_back((*it)[1].str());
    }
    return spans;
}

std::vector<std::string> cellsOf(const std::string &row)
{
    std::vector<std::string> cells;
    std::stringstream in(row.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) {
        cells.push_back(cell);
    }
    return cells;
}

class CommandIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream in(ZAN_COMMAND_REFERENCE);
        ASSERT_TRUE(in.is_open()) << ZAN_COMMAND_REFERENCE;
        std::string section;
        bool inIndex = false;
        bool inRowTable = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0) {
                section = anchorOf(line.substr(line.find(' ') + 1));
                anchors.insert(section);
                inIndex = section == "index-by-task";
                continue;
            }
            if (inIndex && line.rfind("| ", 0) == 0 && line.find("](#") != std::string::npos) {
                indexRows.push_back(line);
                continue;
            }
            if (line.rfind("| \"cmd\" |", 0) == 0 || line.rfind("| option |", 0) == 0) {
                inRowTable = true;
                continue;
            }
            if (line.rfind("|", 0) != 0) {
                inRowTable = false;
            }
            if (!inRowTable || line.rfind("| `", 0) != 0) {
                continue;
            }
            // A row of a command or option table: its first cell names it, an option with its arguments.
            const std::vector<std::string> spans = codeSpans(cellsOf(line).front());
            if (!spans.empty()) {
                const std::string name = spans.front().substr(0, spans.front().find(' '));
                rowSection[name] = section;
            }
        }
        ASSERT_GT(rowSection.size(), 80u);
        ASSERT_FALSE(indexRows.empty());
    }

    // The row names that `name` stands for: itself, or with a closing "*" every row name it begins.
    std::vector<std::string> expand(const std::string &name) const
    {
        std::vector<std::string> names;
        if (!name.empty() && name.back() == '*') {
            const std::string stem = name.substr(0, name.size() - 1);
            for (const auto &[row, section] : rowSection) {
                if (row.rfind(stem, 0) == 0) {
                    names.push_back(row);
                }
            }
        } else {
            names.push_back(name);
        }
        return names;
    }

    std::set<std::string> anchors;
    std::map<std::string, std::string> rowSection;
    std::vector<std::string> indexRows;
};

// A link names the commands or options in its text, or after it behind a colon up to the next ";":
// "[`a`, `b`](#family)" and "[mode options](#mode-options): `-json-mode`, `-json-pipe`".
TEST_F(CommandIndexTest, EveryLinkLeadsToTheSectionOfTheRowsItNames)
{
    std::set<std::string> indexed;
    const std::regex link("\\[([^\\]]*)\\]\\(#([^)]*)\\)");
    for (const std::string &row : indexRows) {
        const std::vector<std::string> cells = cellsOf(row);
        ASSERT_GE(cells.size(), 3u) << row;
        for (std::size_t c = 1; c < 3; ++c) {
            const std::string &cell = cells[c];
            for (auto it = std::sregex_iterator(cell.begin(), cell.end(), link); it != std::sregex_iterator(); ++it) {
                const std::string anchor = (*it)[2].str();
                EXPECT_TRUE(anchors.count(anchor)) << "#" << anchor << " is no section: " << cells[0];
                std::vector<std::string> names = codeSpans((*it)[1].str());
                const std::size_t after = static_cast<std::size_t>(it->position() + it->length());
                if (cell.compare(after, 1, ":") == 0) {
                    const std::size_t end = cell.find_first_of(";[", after);
                    for (const std::string &name : codeSpans(cell.substr(after, end - after))) {
                        names.push_back(name);
                    }
                }
                for (const std::string &written : names) {
                    const std::vector<std::string> expanded = expand(written);
                    EXPECT_FALSE(expanded.empty() || (expanded.size() == 1 && !rowSection.count(expanded.front())))
                        << "the index names " << written << ", which has no row";
                    for (const std::string &name : expanded) {
                        if (!rowSection.count(name)) {
                            continue;
                        }
                        indexed.insert(name);
                        EXPECT_EQ("#" + rowSection.at(name), "#" + anchor)
                            << "the index links " << name << " to the section that does not hold its row";
                    }
                }
            }
        }
    }
    for (const auto &[name, section] : rowSection) {
        EXPECT_TRUE(indexed.count(name)) << name << " (#" << section << ") stands in no line of the index";
    }
}

TEST(CommandReferenceTranscripts, EveryTranscriptNamedExists)
{
    const std::filesystem::path reference = ZAN_COMMAND_REFERENCE;
    const std::regex named("`([A-Za-z0-9_./-]+\\.txt)`");
    int count = 0;
    for (const std::filesystem::path &doc : {reference, reference.parent_path().parent_path() / "README.md"}) {
        std::ifstream in(doc);
        ASSERT_TRUE(in.is_open()) << doc;
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        for (auto it = std::sregex_iterator(all.begin(), all.end(), named); it != std::sregex_iterator(); ++it) {
            std::string name = (*it)[1].str();
            if (name.rfind("tests/transcripts/", 0) == 0) {
                name = name.substr(std::string("tests/transcripts/").size());
            } else if (name.find('/') != std::string::npos || name == "name.txt") {
                continue; // a file of another folder, or the form of a name
            }
            ++count;
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(ZAN_TRANSCRIPT_DIR) / name))
                << doc.filename() << " names " << name << ", which is no transcript of tests/transcripts";
        }
    }
    EXPECT_GT(count, 100);
}

} // namespace
