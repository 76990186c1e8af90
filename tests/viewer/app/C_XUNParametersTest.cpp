// The parameter link as a transcript: the lines the configuration application writes in, the lines the viewer
// writes out (unknown parameters at once, the four result lines at exit).
#include "C_RCSNormalization.h"
#include "C_XUNParameters.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using ns_XUNConnection::C_XUNParameters;

// Feeds the whole input to the parameters in the constructor and collects what they write. The
// line sink holds `this`, so an instance has to stay where it was built: a copied or moved one
// would still write into the old object's `out`.
struct Transcript {
    // Declared before `parameters` and so destroyed after it: the destructor of the parameters can
    // still write result lines through the sink into this vector.
    std::vector<std::string> out;
    C_XUNParameters parameters;

    explicit Transcript(const std::string &input)
    {
        // The sink is set before anything is read, because an unknown parameter is reported while
        // reading. Each view is copied into a string of its own, so `out` does not depend on how
        // long the writer keeps its buffer.
        parameters.setLineSink([this](std::string_view line) { out.emplace_back(line); });
        std::istringstream in(input);
        parameters.readIncomingData(in);
    }

    // What the viewer has written once it exits.
    std::vector<std::string> atExit()
    {
        // Appends the result behind whatever was reported during reading, so an expected output
        // lists unknown parameters first. The vector is returned as a copy.
        parameters.writeResult();
        return out;
    }
};

struct TranscriptCase {
    // Becomes the last part of the test's name, so it has to be unique in the list and made of
    // letters, digits and underscores only.
    const char *name;
    std::string input;
    std::vector<std::string> output;
};

class ParameterTranscript : public ::testing::TestWithParam<TranscriptCase> {};

TEST_P(ParameterTranscript, WritesTheExpectedLines)
{
    Transcript transcript(GetParam().input);
    EXPECT_EQ(transcript.atExit(), GetParam().output);
}

// A bad value sets errorCode 4 and leaves its number at 0, but reading goes on: "sensorId:abc"
// followed by "rcs:12" still gives rcs:12. A good line afterwards does not clear the error. A
// number has to fill its whole value, so "80x" fails, while "10:20" ends at the second colon and
// gives 10. In "rcs::20" that leaves an empty value, which is an error. Whether anything is
// written depends on a line having arrived: "" gives nothing, "\n" gives all four lines.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParameterTranscript,
    ::testing::Values(TranscriptCase{"CancelKeepsReceivedValues",
                                     "protocol:https\nipAddress:10.0.0.5\nsensorId:3\nrcs:25\n",
                                     {"dialogResult:cancel", "errorCode:0", "rcs:25", "sensorId:3"}},
                      TranscriptCase{"EmptyInputWritesNothing", "", {}},
                      TranscriptCase{"OnlyAnEmptyLineIsStillReceived",
                                     "\n",
                                     {"dialogResult:cancel", "errorCode:0", "rcs:0", "sensorId:0"}},
                      TranscriptCase{"UnknownKeyIsReportedAtOnceAndCaseMatters",
                                     "Protocol:https\nsensorId:2\n",
                                     {"parseIncomingData () unknown parameter: Protocol:https", "dialogResult:cancel",
                                      "errorCode:0", "rcs:0", "sensorId:2"}},
                      TranscriptCase{"BadNumberGivesZeroAndErrorCode4",
                                     "sensorId:abc\nrcs:12\n",
                                     {"dialogResult:cancel", "errorCode:4", "rcs:12", "sensorId:0"}},
                      TranscriptCase{"EmptyProtocolIsAnError",
                                     "protocol:\nsensorId:1\n",
                                     {"dialogResult:cancel", "errorCode:4", "rcs:0", "sensorId:1"}},
                      TranscriptCase{"LineWithoutColonIsIgnored",
                                     "garbage\nsensorId:4\n",
                                     {"dialogResult:cancel", "errorCode:0", "rcs:0", "sensorId:4"}},
                      TranscriptCase{"WindowsLineEndsAreNoPartOfTheValue",
                                     "sensorId:5\r\nrcs:30\r\n",
                                     {"dialogResult:cancel", "errorCode:0", "rcs:30", "sensorId:5"}},
                      TranscriptCase{"LastLineWithoutNewline",
                                     "sensorId:6",
                                     {"dialogResult:cancel", "errorCode:0", "rcs:0", "sensorId:6"}},
                      TranscriptCase{"BadPortGivesErrorCode4",
                                     "ipPort:80x\nsensorId:2\n",
                                     {"dialogResult:cancel", "errorCode:4", "rcs:0", "sensorId:2"}},
                      TranscriptCase{"BadRevisionGivesErrorCode4",
                                     "paramRev:\nsensorId:2\n",
                                     {"dialogResult:cancel", "errorCode:4", "rcs:0", "sensorId:2"}},
                      TranscriptCase{"NumberEndsAtASecondColon",
                                     "rcs:10:20\nsensorId:7:abc\n",
                                     {"dialogResult:cancel", "errorCode:0", "rcs:10", "sensorId:7"}},
                      TranscriptCase{"EmptyNumberBeforeASecondColonIsAnError",
                                     "rcs::20\nsensorId:7\n",
                                     {"dialogResult:cancel", "errorCode:4", "rcs:0", "sensorId:7"}}),
    [](const ::testing::TestParamInfo<TranscriptCase> &info) { return std::string(info.param.name); });

// The received rcs of 40 is only the starting value: setRcs() replaces it with 25, and that is
// what goes back, while sensorId returns as it came. Without setDialogResult() the first line
// would say cancel, as in the cases above.
TEST(ParameterLink, OkMakesTheChosenThresholdTheResult)
{
    Transcript transcript("protocol:usb\nsensorId:2\nrcs:40\n");
    transcript.parameters.setRcs(25);
    transcript.parameters.setDialogResult(C_XUNParameters::DialogOk);
    EXPECT_EQ(transcript.atExit(),
              (std::vector<std::string>{"dialogResult:ok", "errorCode:0", "rcs:25", "sensorId:2"}));
}

TEST(ParameterLink, ResultIsWrittenOnce)
{
    // Outside the inner block, since the sink refers to it until the parameters are destroyed. The
    // count is taken after that: a second writing by the destructor would make it 8 instead of 4.
    std::vector<std::string> out;
    {
        C_XUNParameters parameters;
        parameters.setLineSink([&out](std::string_view line) { out.emplace_back(line); });
        std::istringstream in("sensorId:1\n");
        parameters.readIncomingData(in);
        parameters.writeResult();
    } // the destructor would write them again
    EXPECT_EQ(out.size(), 4u);
}

TEST(ParameterLink, TextsKeepEverythingAfterTheFirstColonOtherValuesEndAtASecondOne)
{
    Transcript transcript("password:pa:ss:word\nusername:svc:1\nipAddress:192.168.1.7:8443\nprotocol:https:x\n"
                          "rcs:10:20\nsensorId:3:\nfield1_Distance:2000:9\nbrandId:morrik:1\npowerMode:2:1\n"
                          "paramRev:5:x\nipPort:8443:1\nsensorModel:R630A-WL:x\n");
    const C_XUNParameters &p = transcript.parameters;
    EXPECT_EQ(p.getPassword(), QStringLiteral("pa:ss:word"));
    EXPECT_EQ(p.getUsername(), QStringLiteral("svc:1"));
    EXPECT_EQ(p.getIpAddress(), QStringLiteral("192.168.1.7:8443"));
    EXPECT_EQ(p.protocol(), C_XUNParameters::ProtocolHttps);
    EXPECT_EQ(p.getRcs(), 10);
    EXPECT_EQ(p.getSensorId(), 3);
    // The distance ends at the second colon, 2000, and is kept as a tenth of that, 200.
    EXPECT_EQ(p.fieldAt(0).length, 200);
    EXPECT_EQ(p.brand(), 2);
    EXPECT_EQ(p.powerMode(), 2);
    // The model is a text: with its colon it is no model of the list.
    EXPECT_EQ(p.device(), 0);
    EXPECT_EQ(p.errorCode(), 0);
}

// Distances and corridor limits are divided by ten and cut towards zero: 1234 gives 123, -155
// gives -15 and -15 gives -1. The angles stay as they are. The second number of a field is the
// running sum of the lengths: 200, then 200 + 123 = 323, then 323 - 1 = 322.
TEST(ParameterLink, FieldsAreConvertedAndAccumulated)
{
    Transcript transcript("field1_Distance:2000\nfield2_Distance:1234\nfield1_FOVLeft:-45\nfield1_FOVRight:30\n"
                          "field2_CorridorLeft:-155\nfield2_CorridorRight:99\nfield3_Distance:-15\n"
                          "field5_Distance:100\n");
    const C_XUNParameters &p = transcript.parameters;
    EXPECT_EQ(p.fieldAt(0), (C_FieldGeometry{200, 200, -45, 30, 0, 0}));
    EXPECT_EQ(p.fieldAt(1), (C_FieldGeometry{123, 323, 0, 0, -15, 9}));
    EXPECT_EQ(p.fieldAt(2), (C_FieldGeometry{-1, 322, 0, 0, 0, 0}));
    // No line names the fourth field, so its length adds nothing and the sum stays at 322.
    EXPECT_EQ(p.fieldAt(3).cumulativeEnd, 322);
    // Past the last field the key is unknown and is reported, and the index gives an empty field
    // rather than the distance of 100.
    EXPECT_EQ(p.fieldAt(4), C_FieldGeometry{});
    EXPECT_EQ(transcript.out,
              (std::vector<std::string>{"parseIncomingData () unknown parameter: field5_Distance:100"}));
    EXPECT_TRUE(p.fieldSet().received);
}

TEST(ParameterLink, ListValuesAreExactAndCaseSensitive)
{
    // The expected numbers are the codes the texts are turned into. 0 stands both for a value that
    // was not sent and for one not in the list, such as "MORRIK" or power mode 4.
    struct Row {
        std::string input;
        int brand;
        int device;
        int powerMode;
        int protocol;
    };
    const Row rows[] = {
        {"brandId:morrik\n", 2, 0, 0, 0},
        {"brandId:teskel\n", 1, 0, 0, 0},
        {"brandId:aldane\n", 3, 0, 0, 0},
        {"brandId:MORRIK\n", 0, 0, 0, 0},
        {"sensorModel:R610A-WLT\npowerMode:2\n", 0, 1, 2, 0},
        {"sensorModel:R630A-WL\npowerMode:3\n", 0, 2, 3, 0},
        {"sensorModel:r630a-wl\npowerMode:4\n", 0, 0, 0, 0},
        {"protocol:http\n", 0, 0, 0, 2},
        {"protocol:usb\n", 0, 0, 0, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.input);
        Transcript transcript(row.input);
        EXPECT_EQ(transcript.parameters.brand(), row.brand);
        EXPECT_EQ(transcript.parameters.device(), row.device);
        EXPECT_EQ(transcript.parameters.powerMode(), row.powerMode);
        EXPECT_EQ(transcript.parameters.protocol(), row.protocol);
    }
}

// The normalisation is static and shared by the whole process: reading the second transcript
// replaces what the first one selected, so each pair of checks has to come before the next
// transcript is built.
TEST(ParameterLink, ModelAndPowerModeSelectTheNormalisation)
{
    Transcript r630("sensorModel:R630A-WLT\npowerMode:3\n");
    EXPECT_EQ(C_RCSNormalization::model(), C_RCSNormalization::Model::R630);
    EXPECT_EQ(C_RCSNormalization::powerMode(), C_RCSNormalization::PowerMode::WorldWide);
    Transcript r610("sensorModel:JUP-01-MLR\npowerMode:1\n");
    EXPECT_EQ(C_RCSNormalization::model(), C_RCSNormalization::Model::R610);
    EXPECT_EQ(C_RCSNormalization::powerMode(), C_RCSNormalization::PowerMode::Full);
}

TEST(ParameterLink, OnlyTheFirstFiftyLinesAreParsed)
{
    std::string input;
    // 49 empty lines leave one slot of the fifty: "sensorId:7" takes it, and the two lines after
    // it are past the limit.
    for (int i = 0; i < 49; ++i) {
        input += "\n"; // an empty line takes a slot
    }
    input += "sensorId:7\nsensorId:8\nbogus:1\n";
    Transcript transcript(input);
    EXPECT_TRUE(transcript.parameters.isReceived());
    EXPECT_EQ(transcript.parameters.getSensorId(), 7);
    // "bogus:1" would have been reported at once if it had been parsed, so an empty output shows
    // that reading stopped before it.
    EXPECT_TRUE(transcript.out.empty());
}

TEST(ParameterLink, AnOverLongLineIsCutAndItsRestSkipped)
{
    // "username:" and "password:" are nine characters each, so `cap - 9` is the longest value that
    // fits in a line with its key.
    constexpr std::size_t cap = C_XUNParameters::kMaxLineLength;
    const std::string whole = "username:" + std::string(cap - 9, 'u');          // exactly at the limit
    const std::string overLong = "password:" + std::string(3 * cap, 'p') + "X"; // the cut drops the end
    // The over-long line comes twice: once with a line after it, and once as the end of the input,
    // where no newline ends the skipping. Cutting a line is no error, so errorCode stays 0 below.
    Transcript transcript(whole + "\n" + overLong + "\nsensorId:3\n" + overLong);
    EXPECT_EQ(transcript.parameters.getUsername(), QString::fromStdString(whole.substr(9)));
    EXPECT_EQ(transcript.parameters.getPassword(), QString(static_cast<qsizetype>(cap - 9), QLatin1Char('p')));
    // The line after the over-long one is a line of its own.
    EXPECT_EQ(transcript.atExit(),
              (std::vector<std::string>{"dialogResult:cancel", "errorCode:0", "rcs:0", "sensorId:3"}));
}

TEST(ParameterLink, NothingIsReadBeforeReceivedIsPublished)
{
    C_XUNParameters parameters;
    EXPECT_FALSE(parameters.isReceived());
    EXPECT_FALSE(parameters.fieldSet().received);
    // A reader that sees `received` sees every value parsed before it.
    std::istringstream in("sensorId:9\nrcs:33\n");
    // The thread uses `parameters` and `in` by reference, so it has to be joined before they go
    // out of scope. That is why the checks up to the join are EXPECT: a failing ASSERT would leave
    // the test with the thread unjoined, which ends the process.
    std::thread writer([&] { parameters.readIncomingData(in); });
    while (!parameters.isReceived()) {
        std::this_thread::yield();
    }
    // Read before join() on purpose: joining would itself make the writer's values visible, and
    // the checks would then no longer depend on isReceived() alone.
    EXPECT_EQ(parameters.getSensorId(), 9);
    EXPECT_EQ(parameters.getRcs(), 33);
    writer.join();
}

} // namespace
