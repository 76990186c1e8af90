/*
 * Checks the messages that report progress and debug output while work is going on. They carry a
 * "cmd" word of their own and no "success" member, unlike replies to a request. Setters fill a
 * message, then toJson and toText render the same state in two forms. Debug text and phase names
 * may hold arbitrary bytes, so both must still come out as valid JSON.
 */
#include "JsonDebugMessage.h"
#include "UpdateComProgressMessage.h"
#include "UpdateProgressMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using namespace Corvane;
using nlohmann::json;

// Fails if the text is not in the library's own compact form. Since the library's parser refuses
// invalid UTF-8, this also proves that bad bytes were repaired.
void expectCanonical(const std::string &text)
{
    EXPECT_EQ(json::parse(text).dump(), text);
}

TEST(ProgressMessages, FreshUpdateProgress)
{
    // Without a setProgress call the total is 100 and not 0, while the texts are empty and nothing
    // has been transferred.
    UpdateProgressMessage message;
    std::string text;
    ASSERT_TRUE(message.toJson(text));
    EXPECT_EQ(text,
              R"({"cmd":"firmware_update_progress","params":{"component":"","phase":"","total":100,"transferred":0}})");
    ASSERT_TRUE(message.toText(text));
    EXPECT_EQ(text, "Component:  - phase:  - Transferred: 0 Total: 100 \n");
}

TEST(ProgressMessages, FilledProgressLines)
{
    UpdateProgressMessage update;
    // 4294967295 is the largest unsigned 32-bit value, so a signed 32-bit step on the way to the
    // text would turn it into -1.
    update.setProgress("ctrl", "send-fw", 4096, 4294967295u);
    std::string text;
    ASSERT_TRUE(update.toJson(text));
    EXPECT_EQ(
        text,
        R"({"cmd":"firmware_update_progress","params":{"component":"ctrl","phase":"send-fw","total":4294967295,"transferred":4096}})");
    expectCanonical(text);
    ASSERT_TRUE(update.toText(text));
    EXPECT_EQ(text, "Component: ctrl - phase: send-fw - Transferred: 4096 Total: 4294967295 \n");

    UpdateComProgressMessage com;
    com.setProgress("system-params-get", 3, 7);
    ASSERT_TRUE(com.toJson(text));
    EXPECT_EQ(text, R"({"cmd":"com_progress","params":{"phase":"system-params-get","total":7,"transferred":3}})");
    expectCanonical(text);
    ASSERT_TRUE(com.toText(text));
    EXPECT_EQ(text, "Phase: system-params-get - Done: 3 Total: 7 \n");
}

TEST(ProgressMessages, DebugLevelWords)
{
    // Priorities 0 and 99 lie outside the known words and fall back to "info", which is also the
    // word for 2 and 6. The word therefore cannot be turned back into a priority.
    const std::pair<int, const char *> cases[] = {{1, "fatal"}, {2, "info"},  {3, "error"}, {4, "warn"}, {5, "notice"},
                                                  {6, "info"},  {7, "debug"}, {8, "trace"}, {0, "info"}, {99, "info"}};
    for (const auto &[priority, word] : cases) {
        JsonDebugMessage message;
        message.setLevel(priority);
        message.setMessage("m");
        EXPECT_EQ(message.levelText(), word) << priority;
        std::string text;
        ASSERT_TRUE(message.toJson(text));
        EXPECT_EQ(text, std::string(R"({"cmd":"debug_message","level":")") + word + R"(","message":"m"})");
        ASSERT_TRUE(message.toText(text));
        EXPECT_EQ(text, std::string("[") + word + "] m\n");
    }
}

TEST(ProgressMessages, DebugTextIsEscapedAndInvalidUtf8Replaced)
{
    struct Case {
        std::string message;
        std::string expectedMember;
    };
    // The expected members are fragments of the JSON text, so a newline appears as a backslash and
    // an n. Each of the two bad bytes FF and FE gets its own replacement character, so the pair
    // becomes two.
    const Case cases[] = {
        {"say \"hi\"\\", R"("message":"say \"hi\"\\")"},
        {"a\nb\x01", R"("message":"a\nb\u0001")"},
        {"caf\xC3\xA9", "\"message\":\"caf\xC3\xA9\""},
        {"bad \xFF\xFE end", "\"message\":\"bad \xEF\xBF\xBD\xEF\xBF\xBD end\""},
    };
    for (const Case &c : cases) {
        JsonDebugMessage message;
        message.setMessage(c.message);
        std::string text;
        ASSERT_TRUE(message.toJson(text));
        EXPECT_NE(text.find(c.expectedMember), std::string::npos) << text;
        // A debug message is not an answer to a request, so it must not carry the member that
        // marks one.
        EXPECT_EQ(text.find("success"), std::string::npos);
        expectCanonical(text);
    }
    UpdateComProgressMessage com;
    // The byte C0 never occurs in valid UTF-8, so this shows that the phase is repaired as well as
    // the debug text.
    com.setProgress("\xC0phase", 0, 0);
    std::string text;
    ASSERT_TRUE(com.toJson(text));
    expectCanonical(text);
}

} // namespace
