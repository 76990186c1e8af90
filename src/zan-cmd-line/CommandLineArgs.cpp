/*
 * Turns the words of one command line into the shared CommandLineArgs record by looking them up in
 * tables. parseCommandLine resets the record, then alternates between the mode table and the
 * operation table; tryOptions matches the word at the cursor, checks that its values are present
 * and lets the row write into the record. The tables are built on first use and then kept, and
 * commandLineOptions lists the same rows, so a new row is parsed and listed at once. A refused
 * line can leave the record partly filled, so callers must look at the result before using it.
 */
#include "CommandLineArgs.h"

#include "LineWriter.h"
#include "ParserAndFormatters.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>

namespace Corvane {

// Parsing reads this switch but does not set it: a start-up line with "-cmd-pipe" is parsed while
// it is still false, so a "-device" on that line is kept.
bool cmdPipeMode = false;

namespace {

// Major in the top byte, minor in the next, patch in the low bits: 3.2.4 becomes 0x03020004.
constexpr std::uint32_t kVersion324 = (3u << 24) | (2u << 16) | 4u;

// atoi's reading (optional blanks and sign, leading digits, 0 without any) without its undefined overflow:
// values beyond int are held at its limits.
std::uint32_t readNumber(const std::string &word)
{
    errno = 0;
    // Beyond its own range strtoll returns its limits, so the clamping below also covers very long
    // digit strings.
    long long value = std::strtoll(word.c_str(), nullptr, 10);
    if (value > INT_MAX) {
        value = INT_MAX;
    } else if (value < INT_MIN) {
        value = INT_MIN;
    }
    // Negative values keep their two's complement bits: "-1" is stored as 4294967295.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

// An access level: the whole word is the decimal code of one of the roles. Any other word would be sent as a
// level the controller does not know, or, cut to its low byte, as another role.
bool readRole(const std::string &word, std::uint32_t &level)
{
    // strtoll sets errno on overflow but does not clear it; a value left by an earlier call would
    // refuse a good word.
    errno = 0;
    char *end = nullptr;
    const long long value = std::strtoll(word.c_str(), &end, 10);
    // An empty word needs its own test, since it reads as 0 with `end` already at the terminator.
    // The int range is tested before the narrowing cast: 4294967297 would otherwise be cut to 1.
    if (word.empty() || end == nullptr || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX ||
        !isUserRole(static_cast<std::int32_t>(value))) {
        return false;
    }
    level = static_cast<std::uint32_t>(value);
    return true;
}

// f x 1000 truncated toward zero, low 32 bits; what cannot be represented gives 0.
std::uint32_t readThousandths(const std::string &word)
{
    const float value = std::strtof(word.c_str(), nullptr);
    // "1.5" gives 1500; "-0.5" gives -500, stored as 4294966796.
    const double scaled = std::trunc(static_cast<double>(value) * 1000.0);
    // The bound lies just under 2^63, so the cast to int64 below is defined; infinities and NaN
    // fail the first test.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18) {
        return 0;
    }
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled));
}

bool hasCfwExtension(const char *fileName)
{
    // The last dot counts because firmware names contain version dots, as in "v3.2.4.cfw". The
    // comparison is case-sensitive, and a name without a dot gives false.
    const char *dot = std::strrchr(fileName, '.');
    return dot != nullptr && std::strcmp(dot + 1, "cfw") == 0;
}

// `p` is the index of the next unread word, moved by tryOptions alone. `deviceString` is either
// the record's own or a scratch string, so rows must write the device through it and not through
// `args`.
struct ParseState {
    const std::vector<std::string> &words;
    CommandLineArgs &args;
    std::string &deviceString;
    std::size_t p;
};

// No leaves the cursor in place so that the other table can try the same word; Refused ends the
// whole parse.
enum class Match { Yes, No, Refused };

struct OptionRow {
    const char *name;
    int values;
    // When set, the option is refused if an earlier word already chose an operation; when clear,
    // the row is applied even then, and an operation it sets replaces the earlier one.
    bool needsNoOperation;
    // Applies the option; false refuses the words (a value that does not fit the record).
    std::function<bool(ParseState &, std::size_t first)> apply;
};

// Tries the word at the cursor against one table. The cursor must be inside `words`; it moves past
// the option and its values only on Yes.
Match tryOptions(ParseState &state, const std::vector<OptionRow> &rows)
{
    const std::string &word = state.words[state.p];
    for (const OptionRow &row : rows) {
        if (word != row.name) {
            continue;
        }
        // Checked before `apply`, so that rows may index their values freely. "-umake" at index 1
        // needs words 2 to 4, so a line of four words is refused (1 + 1 + 3 > 4).
        if (state.p + 1 + static_cast<std::size_t>(row.values) > state.words.size()) {
            return Match::Refused;
        }
        if (row.needsNoOperation && state.args.operation != Op::None) {
            return Match::Refused;
        }
        if (!row.apply(state, state.p + 1)) {
            return Match::Refused;
        }
        state.p += 1 + static_cast<std::size_t>(row.values);
        return Match::Yes;
    }
    return Match::No;
}

bool setUpgrade(ParseState &s, const char *file, std::uint32_t version, bool serviceAddress)
{
    s.args.operation = Op::UpgradeSensors;
    if (serviceAddress) {
        // Replaces a device named earlier on the line; a "-device" that comes later wins in turn.
        s.deviceString = kServiceAddress;
    }
    copyArgText(s.args.text1, file);
    // 1 for the .cfw packages, 0 for the .bin image.
    s.args.flag = hasCfwExtension(s.args.text1) ? 1 : 0;
    s.args.number1 = version;
    return true;
}

// "-json-pipe" and "-cmd-pipe": one pipe mode, with requests read as JSON or as command lines.
bool setPipe(ParseState &s, const std::string &timeoutMs, bool commandPipe)
{
    s.args.settings.commandPipe = commandPipe;
    s.args.mode = kModePipe;
    s.args.number1 = readNumber(timeoutMs);
    // A later option on the same line may overwrite number1: "-json-pipe 500 -set-safe-add 7" ends
    // with number1 at 7 and the time-out still at 500.
    s.args.pipeTimeoutMs = s.args.number1;
    return true;
}

const std::vector<OptionRow> &modeOptions()
{
    static const std::vector<OptionRow> rows = {
        {"-set-safe-add", 1, true,
         [](ParseState &s, std::size_t v) {
             s.args.operation = Op::SetSafeAdd;
             s.args.number1 = readNumber(s.words[v]);
             return true;
         }},
        {"-json-mode", 0, false,
         [](ParseState &s, std::size_t) {
             s.args.mode = kModeJson;
             return true;
         }},
        {"-csv-mode", 0, false,
         [](ParseState &s, std::size_t) {
             s.args.settings.csvMode = true;
             return true;
         }},
        {"-json-pipe", 1, true, [](ParseState &s, std::size_t v) { return setPipe(s, s.words[v], false); }},
        {"-cmd-pipe", 1, true, [](ParseState &s, std::size_t v) { return setPipe(s, s.words[v], true); }},
        {"-device", 1, false,
         [](ParseState &s, std::size_t v) {
             s.deviceString = s.words[v];
             return true;
         }},
        {"-json-check", 0, false,
         [](ParseState &s, std::size_t) {
             s.args.mode = kModeCheck;
             s.args.operation = Op::JsonCheck;
             return true;
         }},
    };
    return rows;
}

// An option that names its operation and takes nothing more.
std::function<bool(ParseState &, std::size_t)> selects(OperationCode operation)
{
    // The operation is captured by value because the returned function lives on in a static table
    // after this call has ended.
    return [operation](ParseState &s, std::size_t) {
        s.args.operation = operation;
        return true;
    };
}

// Sensor firmware upgrades and the conversions installed as packages: sensor model, fieldbus, RCS parameters.
const std::vector<OptionRow> &upgradeOptions()
{
    static const std::vector<OptionRow> rows = {
        {"-convertToF", 0, false, selects(Op::ConvertToFieldbus)},
        {"-updateRCSWL", 0, false,
         [](ParseState &s, std::size_t) {
             s.args.operation = Op::UpdateRcsParameters;
             return copyArgText(s.args.text1, "rcs.par");
         }},
        {"-upgradeSensorV50", 0, true,
         [](ParseState &s, std::size_t) {
             s.args.operation = Op::UpgradeSensors;
             copyArgText(s.args.text1, "fws.cfw");
             s.args.flag = 1;
             s.args.number1 = 5;
             s.args.number2 = 0;
             return true;
         }},
        {"-toWL", 1, true,
         [](ParseState &s, std::size_t v) {
             s.args.operation = Op::ConvertSensorModel;
             // number1 is what tells the two conversions apart: 0 for "-toWL", 1 for "-toW".
             s.args.number1 = 0;
             return copyArgText(s.args.text1, s.words[v]);
         }},
        {"-toW", 1, true,
         [](ParseState &s, std::size_t v) {
             s.args.operation = Op::ConvertSensorModel;
             s.args.number1 = 1;
             return copyArgText(s.args.text1, s.words[v]);
         }},
        {"-upgradeSensorV32MLR", 0, true,
         [](ParseState &s, std::size_t) { return setUpgrade(s, "fmlr.cfw", kVersion324, false); }},
        {"-upgradeSensorV32", 0, true,
         [](ParseState &s, std::size_t) {
             return setUpgrade(s, "JUP-System-Bus_GA_S_R610A_v3.2.4.cfw", kVersion324, true);
         }},
        {"-upgradeSensorV32bin", 0, true,
         [](ParseState &s, std::size_t) { return setUpgrade(s, "JUP-01-HW-REV-2.1-3.2.4.bin", kVersion324, true); }},
    };
    return rows;
}

// Service procedures: the box test, gain compensation, the fieldbus identity, the dynamic defaults and the
// sensors' serial numbers.
const std::vector<OptionRow> &maintenanceOptions()
{
    static const std::vector<OptionRow> rows = {
        {"-k4x0boxtest", 0, true, selects(Op::BoxTest)},
        {"-fixbl", 0, true, selects(Op::FixFieldbusIdentity)},
        {"-save-gain-compensation-baseline", 1, true,
         [](ParseState &s, std::size_t v) {
             s.args.operation = Op::SaveGainBaseline;
             s.args.number1 = readNumber(s.words[v]);
             return true;
         }},
        {"-adjust-gain-compensation", 2, true,
         [](ParseState &s, std::size_t v) {
             s.args.operation = Op::AdjustGainCompensation;
             s.args.number1 = readNumber(s.words[v]);
             // The second value is a decimal fraction kept in thousandths: "2 1.5" gives number1 =
             // 2 and number2 = 1500.
             s.args.number2 = readThousandths(s.words[v + 1]);
             return true;
         }},
        {"-sdc", 0, true,
         [](ParseState &s, std::size_t) {
             s.args.operation = Op::SetDefaultsDynamic;
             s.args.smallNumber = 0;
             return true;
         }},
        {"-convert-sens-sn", 0, true, selects(Op::ConvertSensorSerials)},
    };
    return rows;
}

// The controller's users.
const std::vector<OptionRow> &userOptions()
{
    static const std::vector<OptionRow> rows = {
        {"-umake-service", 0, true, selects(Op::ServiceUserCreate)},
        {"-umake", 3, true,
         [](ParseState &s, std::size_t v) {
             s.args.operation = Op::UserCreate;
             // The role is the third value but is read first, so an unknown role leaves both texts
             // untouched. A text of 1024 bytes or more is refused rather than cut.
             return readRole(s.words[v + 2], s.args.number1) && copyArgText(s.args.text1, s.words[v]) &&
                    copyArgText(s.args.text2, s.words[v + 1]);
         }},
        {"-ureset", 2, true,
         [](ParseState &s, std::size_t v) {
             s.args.operation = Op::UserReset;
             return copyArgText(s.args.text1, s.words[v]) && copyArgText(s.args.text2, s.words[v + 1]);
         }},
        {"-udel", 1, true,
         [](ParseState &s, std::size_t v) {
             s.args.operation = Op::UserDelete;
             return copyArgText(s.args.text1, s.words[v]);
         }},
        {"-ulist", 0, true, selects(Op::UsersGet)},
        {"-uaccess", 2, true,
         [](ParseState &s, std::size_t v) {
             s.args.operation = Op::UserSet;
             return readRole(s.words[v + 1], s.args.number1) && copyArgText(s.args.text1, s.words[v]);
         }},
    };
    return rows;
}

// Every option that chooses the operation, in the order they are tried.
const std::vector<OptionRow> &operationOptions()
{
    // Joins copies of the three groups once, on the first call; rows must be in their group by
    // then.
    static const std::vector<OptionRow> rows = [] {
        std::vector<OptionRow> all;
        for (const std::vector<OptionRow> *group : {&upgradeOptions(), &maintenanceOptions(), &userOptions()}) {
            all.insert(all.end(), group->begin(), group->end());
        }
        return all;
    }();
    return rows;
}

} // namespace

void CommandLineArgs::startRequest()
{
    number2 = 0;
    number3 = 0;
    number4 = 0;
    smallNumber = 0;
    flag = 0;
    // Clears the whole arrays, whereas parseCommandLine zeroes just their first kArgResetBytes.
    std::memset(text1, 0, sizeof text1);
    std::memset(text2, 0, sizeof text2);
    std::memset(text3, 0, sizeof text3);
    text4.fill(0);
    // Destroys the command object, so pointers taken from it for the previous request must no
    // longer be used.
    message.reset();
    settings = RequestedSettings();
}

// Resets the record, then consumes words from index 1, trying modes before operations in each
// round. text3, text4, `message` and pipeTimeoutMs are not reset here; startRequest clears the
// first three.
bool parseCommandLine(const std::vector<std::string> &words, CommandLineArgs &args)
{
    args.number1 = 0;
    args.number2 = 0;
    args.number3 = 0;
    args.number4 = 0;
    args.smallNumber = 0;
    args.flag = 0;
    args.mode = kModePlain;
    args.operation = Op::None;
    std::memset(args.text1, 0, kArgResetBytes);
    std::memset(args.text2, 0, kArgResetBytes);
    args.settings = RequestedSettings();

    // The platform's argument words are UTF-8 already; there is no wide command line to re-read.
    std::string scratchDevice;
    // On a piped line the device goes to the scratch string, so neither the clear below nor a
    // "-device" changes the record's device string.
    std::string &deviceString = cmdPipeMode ? scratchDevice : args.deviceString;
    deviceString.clear();
    if (words.size() < 2) {
        return false;
    }
    ParseState state{words, args, deviceString, 1};
    // Both flags stay set across rounds. For "zan -ulist -json-mode", round one misses in the
    // modes and takes "-ulist"; round two takes "-json-mode" and reaches the end with only
    // modeMiss set, so the line is accepted.
    bool modeMiss = false;
    bool operationMiss = false;
    while (true) {
        Match mode = tryOptions(state, modeOptions());
        if (mode == Match::Refused) {
            return false;
        }
        if (mode == Match::No) {
            modeMiss = true;
        }
        // A mode option may have taken the last word, and tryOptions must not be called with the
        // cursor at the end.
        if (state.p < words.size()) {
            Match operation = tryOptions(state, operationOptions());
            if (operation == Match::Refused) {
                return false;
            }
            if (operation == Match::No) {
                operationMiss = true;
            }
        }
        // A word that neither table knows sets both flags in one round. This also bounds the loop,
        // since a round that goes on has moved the cursor.
        if (modeMiss && operationMiss) {
            return false;
        }
        // Success needs no operation: "zan -device host" returns true with Op::None.
        if (state.p >= words.size()) {
            return true;
        }
    }
}

std::vector<CommandLineOption> commandLineOptions()
{
    std::vector<CommandLineOption> options;
    for (const std::vector<OptionRow> *group : {&modeOptions(), &operationOptions()}) {
        for (const OptionRow &row : *group) {
            // The names are views of string literals in the tables, so they stay valid after the
            // returned vector is gone.
            options.push_back({row.name, row.values});
        }
    }
    return options;
}

void printCliDisabledBanner()
{
    LineWriter::writeLine(std::string("ZAN COMMAND LINE INTERFACE - VERSION ") + kCliVersion + " built at " +
                          kCliBuildDate + " " + kCliBuildTime);
    LineWriter::writeLine("\t CLI mode disabled.");
}

} // namespace Corvane
