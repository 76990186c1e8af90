// Statistics sections of the event-log report: the controller's counters and each sensor's registers.
#include "ZanLogTestFixture.h"

#include "CommaNumpunct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <locale>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing::ZanLogTests;
using Corvane::Testing::CommaNumpunct;

// Pins headings, tabs and row order with every figure at 0, so that a difference can only come
// from the fixed text. No init call is needed for this section.
TEST_P(ZanLogTest, StatisticsAllZero)
{
    ZanLog log;
    std::vector<std::uint32_t> words(ZanLog::kStatisticsWordCount, 0);
    log.writeStatistics(words, 19);
    const std::string text = log.getReportText();
    EXPECT_TRUE(text.starts_with("\nMain loop duration\n\n> 10ms\t\t0\n> 9ms\t\t0\n"));
    EXPECT_NE(text.find("> 0ms\t\t0\n\nMax duration functions\n\nHigh diag.      \t\t0\n"), std::string::npos);
    EXPECT_NE(text.find("Update sys st.  \t\t0\n\nSensor interrogation period\n\n"
                        "Sensor 1\tMax:0\tMin:0\tAve:0\tCount:0\n"),
              std::string::npos);
    // The first row of the CAN table ends with a space before the line end and the rows after it
    // do not. Reports carry this space, so the expected text keeps it.
    EXPECT_NE(text.find("\nCAN msg\t\t\t\tRDY\t\tTX\t\tRX\n\nCORVANE_CAN_OK          \t\t0\t0\t0 \n"
                        "CORVANE_CAN_TIMEOUT_ERROR   \t\t0\t0\t0\n"),
              std::string::npos);
    EXPECT_NE(text.find("CORVANE_CAN_COMMUNICATION_LOST\t0\t0\t0\n"), std::string::npos);
    EXPECT_NE(text.find("\nSensor statistics\n\n1st msg error\t0\t0\t0\t0\t0\t0\n2nd msg error\t0\t0\t0\t0\t0\t0\n"
                        "\nmax level msg error\t0\t0\t0\t0\t0\t0\n\nCAN max reply in us\t"),
              std::string::npos);
    EXPECT_NE(text.find("S min main loop ms\t0\t0\t0\t0\t0\t0\nS ave main loop ms\t"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\nFrame rate (Controller side)\n\n>= 80 fpm\t\t0\t0\t0\t0\t0\t0\n"
                               ">= 70 fpm\t\t0\t0\t0\t0\t0\t0\n>= 60 fpm\t\t0\t0\t0\t0\t0\t0\n"
                               ">= 45 fpm\t\t0\t0\t0\t0\t0\t0\n>= 25 fpm\t\t0\t0\t0\t0\t0\t0\n"
                               ">= 0 fpm\t\t0\t0\t0\t0\t0\t0\n"));
}

// Shows the way from a word's index to its cell. The words come in pages of 12, and 19 pages end
// at index 227.
TEST_P(ZanLogTest, StatisticsWordPlacement)
{
    // Every word holds its own index, so each cell shows which word it read.
    std::vector<std::uint32_t> words(ZanLog::kStatisticsWordCount);
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<std::uint32_t>(i);
    }
    ZanLog log;
    log.writeStatistics(words, 19);
    const std::string text = log.getReportText();
    // The CAN table reads across three pages: row 0 takes words 0, 12 and 24. Loop durations are
    // words 36 to 46. Pages 4 to 9 belong to one sensor each, so a row steps by 12 from 48 to 108.
    // The interrogation figures hold six sensors side by side, with the count at 132 stored before
    // the average at 138, though the average is printed first. From 156 on, each sensor has a page
    // again, the first half for the sensor side and the second for the controller side.
    const char *expected[] = {
        "> 10ms\t\t36\n",
        "> 0ms\t\t46\n",
        "High diag.      \t\t144\n",
        "Update sys st.  \t\t155\n",
        "Sensor 1\tMax:120\tMin:126\tAve:138\tCount:132\n",
        "Sensor 6\tMax:125\tMin:131\tAve:143\tCount:137\n",
        "CORVANE_CAN_OK          \t\t0\t12\t24 \n",
        "UNKNOWN                       \t\t11\t23\t35\n",
        "1st msg error\t48\t60\t72\t84\t96\t108\n",
        "ZAN min frame rate\t59\t71\t83\t95\t107\t119\n",
        "Frame rate (Sensor side)\n\n>= 80 fpm\t\t156\t168\t180\t192\t204\t216\n",
        ">= 0 fpm\t\t161\t173\t185\t197\t209\t221\n\nFrame rate (Controller side)\n\n>= 80 fpm\t\t162\t174",
        ">= 0 fpm\t\t167\t179\t191\t203\t215\t227\n",
    };
    for (const char *e : expected) {
        EXPECT_NE(text.find(e), std::string::npos) << e;
    }
    EXPECT_EQ(text.find("\t54\t"), std::string::npos); // figure 6 is not shown

    // An older controller gives pages 0 to 4 only: the words after them read 0, nothing is read past the span.
    ZanLog old;
    old.writeStatistics(std::span(words).first(60), 5);
    const std::string oldText = old.getReportText();
    // Word 48 opens page 4, the last one given, so sensor 1 keeps its figure, while sensors 2 to 6
    // would start at word 60 and beyond and show 0.
    for (const char *e : {"> 10ms\t\t36\n", "1st msg error\t48\t0\t0\t0\t0\t0\n", "High diag.      \t\t0\n",
                          "Sensor 6\tMax:0\tMin:0\tAve:0\tCount:0\n", ">= 0 fpm\t\t0\t0\t0\t0\t0\t0\n"}) {
        EXPECT_NE(oldText.find(e), std::string::npos) << e;
    }

    // The receive count decides the form of the whole row. At 1000000 all three cells are written
    // in full, even 2500000. One more, and all three turn into whole millions, cut and not
    // rounded: 3999999 becomes "3 M".
    const struct {
        std::uint32_t rx;
        const char *line;
    } millions[] = {
        {1000000, "CORVANE_CAN_OK          \t\t2500000\t3999999\t1000000 \n"},
        {1000001, "CORVANE_CAN_OK          \t\t2 M\t3 M\t1 M\n"},
    };
    for (const auto &m : millions) {
        words[0] = 2500000;
        words[12] = 3999999;
        words[24] = m.rx;
        ZanLog big;
        big.writeStatistics(words, 19);
        EXPECT_NE(big.getReportText().find(m.line), std::string::npos) << m.rx;
    }
}

// Checks how the four words of a sensor are split into bit fields: two words with angles, then two
// with accelerations, each pair with the "L.Fault" word before the "Current" one.
TEST_P(ZanLogTest, SensorStatisticsFields)
{
    const struct {
        // In the first word the angles take 5 bits each, and 16 and 31 both show as 15. In the
        // second they take 9 bits: pitch and roll are signed, so 0x1FF is -1 and 0x100 is -256,
        // while azimuth is not, so 0x1FF is 511. Accelerations take 10 bits in hundredths: 1023 is
        // 10.23, and 100 in the top field is 1.00.
        std::uint32_t words[4];
        const char *expected[3];
    } cases[] = {
        {{14 | (15 << 5) | (31 << 10), 0x1FF | (0x100 << 9) | (0x1FFu << 18), 1023 | (5 << 10), 0},
         {"L.Fault Register =   0x7dee\nAntitamper:\t\tL.Fault Pitch =      14\n"
          "Antitamper:\t\tL.Fault Roll =       15\nAntitamper:\t\tL.Fault Azimuth =    15\n",
          "Current Register =   0x7fe01ff\nAntitamper:\t\tCurrent Pitch =      -1\n"
          "Antitamper:\t\tCurrent Roll =       -256\nAntitamper:\t\tCurrent Azimuth =    511\n",
          "L.Fault Register =   0x17ff\nAntitamper:\t\tL.Fault ACC-X =      10.23\n"
          "Antitamper:\t\tL.Fault ACC-Y =      0.05\nAntitamper:\t\tL.Fault ACC-Z =      0.00\n"}},
        {{16, 255 | (1 << 9), 0, 100u << 20},
         {"L.Fault Pitch =      15\n", "Current Pitch =      255\nAntitamper:\t\tCurrent Roll =       1\n",
          "Current Register =   0x6400000\nAntitamper:\t\tCurrent ACC-X =      0.00\n"
          "Antitamper:\t\tCurrent ACC-Y =      0.00\nAntitamper:\t\tCurrent ACC-Z =      1.00\n"}},
    };
    for (const auto &c : cases) {
        ZanLog log;
        log.writeSensorStatistics(1, c.words);
        const std::string text = log.getReportText();
        EXPECT_TRUE(text.starts_with("Sensor #1\n\nAntitamper:\t\tL.Fault Register =   0x"));
        for (const char *e : c.expected) {
            EXPECT_NE(text.find(e), std::string::npos) << e << "\n---\n" << text;
        }
    }

    // Counts: 0 and negative write nothing; a count past the words is bounded by them.
    std::vector<std::uint32_t> words(24, 0);
    // A sensor takes 18 lines: its title, a blank line and four registers of four lines. With 10
    // words there are two whole sensors, so 36 lines, and the two words left over are not shown.
    const struct {
        std::int32_t count;
        std::size_t words;
        std::size_t lines;
    } counts[] = {{0, 24, 0}, {-3, 24, 0}, {2, 24, 36}, {6, 24, 108}, {9, 24, 108}, {9, 10, 36}};
    for (const auto &c : counts) {
        ZanLog log;
        log.writeSensorStatistics(c.count, std::span(words).first(c.words));
        const std::string text = log.getReportText();
        EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), c.lines) << c.count;
    }
    ZanLog two;
    two.writeSensorStatistics(2, words);
    // The next sensor's title follows directly, with no blank line between the blocks.
    EXPECT_NE(two.getReportText().find("ACC-Z =      0.00\nSensor #2\n\n"), std::string::npos);
}

// A user's comma-decimal locale must not change one byte of a signed report.
TEST_P(ZanLogTest, ReportTextIgnoresTheProcessLocale)
{
    // Builds the same content in a new object on each call, so the process locale is the one thing
    // that differs between the two texts.
    auto texts = [] {
        ZanLog log;
        log.init("1", 0, false, "WW00");
        std::vector<std::uint32_t> words(ZanLog::kStatisticsWordCount, 1234567);
        log.writeStatistics(words, 19);
        // The third word gives 10.23 and 2.50, figures with a fraction in which a decimal comma
        // would show.
        const std::uint32_t sensorWords[4] = {0, 0x1FF, 1023 | (250u << 10), 5};
        log.writeSensorStatistics(1, sensorWords);
        // writeEventLine writes the record chosen here. 1234567 seconds are 14 days, 6 hours, 56
        // minutes and 7 seconds.
        log.selectRecord(rec(1234567, 0, 35, 54321));
        log.writeEventLine();
        return log.getReportText();
    };
    const std::string plain = texts();
    EXPECT_NE(plain.find("ACC-X =      10.23\n"), std::string::npos);
    EXPECT_NE(plain.find("ACC-Y =      2.50\n"), std::string::npos);
    EXPECT_NE(plain.find("> 10ms\t\t1234567\n"), std::string::npos);
    EXPECT_NE(plain.find("   1234567\tRel.  14 d 06:56:07\t[INFO]\tCONTROL UNIT\tDynamic configuration #54321\n"),
              std::string::npos);

    const std::locale previous;
    // Copied into a string, because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // If the locale is missing, the test fails instead of passing without having tried a comma.
    // The check does not end the test, so the restoring lines below still run.
    EXPECT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "no comma-decimal C locale is installed";
    // C functions and C++ streams take their locale from different places, so both are set. A
    // locale built with its own facet has no name, and making it global leaves the C locale from
    // the line above in force.
    std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
    const std::string comma = texts();
    std::locale::global(previous);
    // Comes after the C++ locale, since making a named locale global also sets the C one.
    std::setlocale(LC_ALL, previousC.c_str());
    EXPECT_EQ(comma, plain);
}

} // namespace
