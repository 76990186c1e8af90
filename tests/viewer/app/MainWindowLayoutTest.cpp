// The main window as a customer sees it: offscreen at its stored default size, at its creation size, on 1024 x 768
// and 1366 x 768 screens and at its minimum size, in each of the seven languages, before and after an Open, with the
// advanced charts and with the log pane. Every chart keeps its minimum width, every control at least its usable
// size, no text is wider or taller than the widget that shows it nor broken inside a word, what the charts draw stays
// readable, and the window keeps the size it was given. Also the threshold's large font under the brand style sheet
// and a start without binding warnings.
#include "AppTestSupport.h"

#include "C_BrandTheme.h"
#include "C_ChartNotice.h"
#include "C_DataRendererBubbles.h"
#include "C_DataRendererFilteredChart.h"
#include "C_DataRendererInstantRCS.h"
#include "C_ElidingLabel.h"
#include "C_RcsFile.h"
#include "C_Settings.h"
#include "C_WrappingButton.h"
#include "C_WrappingLabel.h"
#include "ChartPainting.h"
#include "TextBreaks.h"
#include "ViewerStartup.h"

#include <QFontInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using AppTest::WindowHarness;

constexpr int kChartMinimumWidth = 200;
const char *const kLanguages[] = {"en", "fr", "es", "de", "it", "zh", "ja"};
// The default and creation sizes, and the room a 1024 x 768 and a 1366 x 768 screen (with a panel) leave inside the
// window's frame.
const QSize kSizes[] = {QSize(1200, 1000), QSize(1416, 1025), QSize(1016, 732), QSize(1358, 692)};

// What a text needs inside its widget, against the room the widget gives it; one line per text that does not fit.
std::vector<std::string> clippedTexts(const QWidget &window)
{
    std::vector<std::string> faults;
    const auto report = [&faults](const QWidget *widget, const QString &text, QSize needed, QSize room) {
        faults.push_back(widget->objectName().toStdString() + " \"" + text.toStdString() + "\" needs " +
                         std::to_string(needed.width()) + "x" + std::to_string(needed.height()) + ", has " +
                         std::to_string(room.width()) + "x" + std::to_string(room.height()));
    };
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        if (!label->isVisibleTo(&window) || label->text().isEmpty()) {
            continue; // pictures have no text
        }
        const QSize room = label->contentsRect().size();
        const QFontMetrics metrics = label->fontMetrics();
        // The width from the font's metrics; the height as the label lays its lines out.
        QSize needed;
        if (const auto *eliding = qobject_cast<const C_ElidingLabel *>(label)) {
            needed = QSize(metrics.horizontalAdvance(eliding->shownText()), label->minimumSizeHint().height());
        } else if (const auto *wrapping = qobject_cast<const C_WrappingLabel *>(label)) {
            needed = QSize(ns_TextBreaks::widestLine(wrapping->shownText().split(QLatin1Char('\n')), metrics),
                           label->heightForWidth(label->width()));
        } else if (label->wordWrap()) {
            needed = QSize(metrics
                               .boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                             Qt::TextWordWrap | static_cast<int>(label->alignment()), label->text())
                               .width(),
                           label->heightForWidth(label->width()));
        } else {
            needed = QSize(metrics.size(0, label->text()).width(), label->minimumSizeHint().height());
        }
        needed.rheight() -= label->height() - room.height(); // the hints count the label's margins
        if (needed.width() > room.width() || needed.height() > room.height()) {
            report(label, label->text(), needed, room);
        }
    }
    for (const QPushButton *button : window.findChildren<QPushButton *>()) {
        if (!button->isVisibleTo(&window)) {
            continue;
        }
        const auto *wrapping = qobject_cast<const C_WrappingButton *>(button);
        if (wrapping == nullptr) {
            faults.push_back(button->objectName().toStdString() + " cannot wrap its text");
            continue;
        }
        const QSize needed = button->fontMetrics().size(Qt::TextShowMnemonic, wrapping->shownText());
        const QSize room(wrapping->textRoom(), button->height());
        if (needed.width() > room.width() || needed.height() > room.height()) {
            report(button, wrapping->shownText(), needed, room);
        }
    }
    return faults;
}

// Where a caption, a button or the notice breaks its text inside a word; one line per such break. A word is what the
// translation marks as one: a run between blanks (a line may also end after a hyphen or a slash), and inside a run
// of Chinese or Japanese characters the part between two of the translation's break marks.
std::vector<std::string> wordsCut(const QWidget &window)
{
    std::vector<std::string> faults;
    const auto check = [&faults](const QWidget *widget, const QString &marked, const QString &shown) {
        if (shown.contains(ns_TextBreaks::kBreakMark)) {
            faults.push_back(widget->objectName().toStdString() + " shows a break mark");
        }
        // The text as shown, and where the translation marked a break in it.
        QString text;
        QList<qsizetype> marks;
        for (const QChar c : marked) {
            if (c == ns_TextBreaks::kBreakMark) {
                marks.append(text.size());
            } else {
                text.append(c);
            }
        }
        // Chinese and Japanese punctuation that ends a phrase ends a word too: "最大距离 [cm]：" stands before its
        // value as "Max distance [cm]: " does.
        static const QString kClosingPunctuation = QStringLiteral("、。，：；！？）」』】");
        const auto wordEnds = [&](qsizetype at) {
            const QChar before = text[at - 1];
            return before.isSpace() || text[at].isSpace() || marks.contains(at) ||
                   kClosingPunctuation.contains(before) ||
                   ((before == QLatin1Char('-') || before == QLatin1Char('/')) && !ns_TextBreaks::isCjk(text[at]));
        };
        qsizetype from = 0;
        for (const QString &line : shown.split(QLatin1Char('\n'))) {
            const qsizetype start = text.indexOf(line, from);
            if (start < 0) {
                faults.push_back(widget->objectName().toStdString() + " shows \"" + line.toStdString() +
                                 "\", not in \"" + text.toStdString() + "\"");
                return;
            }
            if (start > 0 && !wordEnds(start)) {
                faults.push_back(widget->objectName().toStdString() + " breaks \"" + text.toStdString() +
                                 "\" inside a word, before \"" + line.toStdString() + "\"");
            }
            from = start + line.size();
        }
    };
    for (const C_WrappingLabel *label : window.findChildren<C_WrappingLabel *>()) {
        if (label->isVisibleTo(&window)) {
            check(label, label->text(), label->shownText());
        }
    }
    for (const C_WrappingButton *button : window.findChildren<C_WrappingButton *>()) {
        if (button->isVisibleTo(&window)) {
            check(button, button->text(), button->shownText());
        }
    }
    return faults;
}

// The notices the window lays over the bubble chart: the silent controller and the failures of a Start.
const char *const kNoticeTexts[] = {
    "The controller does not answer: waiting for it (STOP ends the acquisition)",
    "The controller does not answer: check the cable or the address, then press START again",
    "Login refused by the controller: check the user name and password, then press START again",
    "The controller's firmware is not supported by this viewer",
    "No usable connection type: the viewer reads the controller over USB or HTTPS",
};

// A recording whose ranges fill the statistics labels with their longest values.
QString writeRecording(const QTemporaryDir &dir)
{
    C_SampleImage image;
    image.writeIndex = 600;
    for (int s = 0; s < C_SampleImage::kSlots; ++s) {
        image.records[0][static_cast<std::size_t>(s)] =
            C_SampleRecord{100 + s, s % 91 - 45, 1 + s % 39, 100000u + static_cast<std::uint64_t>(s) * 40, 7000 + s};
    }
    const QString path =
        dir.filePath(QStringLiteral("walk_around_the_north_gate_after_the_second_maintenance_visit.rcs"));
    EXPECT_TRUE(C_RcsFile(path).write(image));
    return path;
}

// What every control needs at any size the window takes, whichever panes are shown: each widget a layout places is
// at least its own minimum, each slider a usable length, each chart's title whole and legible and the bubble
// chart's legend inside it, and the log (when shown) a few lines.
void expectUsableSizes(WindowHarness &h)
{
    for (QLayout *layout : h.window->findChildren<QLayout *>()) {
        for (int i = 0; i < layout->count(); ++i) {
            const QWidget *widget = layout->itemAt(i)->widget();
            if (widget == nullptr || !widget->isVisibleTo(h.window.get())) {
                continue;
            }
            // The least the layout promises it: its minimum size where one is set, its minimum size hint otherwise.
            const QSize least = layout->itemAt(i)->minimumSize();
            EXPECT_GE(widget->width(), least.width()) << widget->objectName().toStdString();
            EXPECT_GE(widget->height(), least.height()) << widget->objectName().toStdString();
        }
    }
    for (const char *name :
         {"sliderMaxDistanceAccepted", "sliderMaxDistanceVisualized", "sliderThresholdLow", "sliderPersistence"}) {
        EXPECT_GE(h.find<QWidget>(name)->height(), 100) << name;
    }
    const auto *log = h.find<QPlainTextEdit>("plainTextEditRawData");
    if (log->isVisibleTo(h.window.get())) {
        EXPECT_GE(log->viewport()->height(), 6 * log->fontMetrics().lineSpacing());
    }
    const auto *bubbles = h.window->findChild<C_DataRendererBubbles *>();
    ASSERT_NE(bubbles, nullptr);
    const QSize bubbleSize = ns_Charts::fillSize(*bubbles);
    EXPECT_TRUE(QRect(QPoint(0, 0), bubbleSize)
                    .adjusted(1, 1, -1, -1)
                    .contains(C_DataRendererBubbles::legend(bubbleSize.width(), bubbleSize.height()).letters));
    for (const C_DataRendererInstantRCS *chart : h.window->findChildren<C_DataRendererInstantRCS *>()) {
        const C_DataRendererInstantRCS::TitlePlace title = chart->currentTitlePlace();
        const QSize size = ns_Charts::fillSize(*chart);
        EXPECT_EQ(title.text, chart->title());
        EXPECT_GE(QFontInfo(title.font).pixelSize(), C_DataRendererInstantRCS::kSmallestTitlePixels);
        EXPECT_TRUE(QRect(QPoint(0, 0), size).adjusted(1, 1, -1, -1).contains(title.letters))
            << chart->title().toStdString() << " in " << size.width() << "x" << size.height();
    }
}

void expectLaidOut(WindowHarness &h, QSize size, const char *step)
{
    SCOPED_TRACE(step);
    QApplication::processEvents();
    FormMain &w = *h.window;
    EXPECT_EQ(w.size(), size);
    for (const char *name : {"framePlaceHolderLeft", "framePlaceHolderRightTop", "framePlaceHolderRightBottom"}) {
        const auto *frame = h.find<QFrame>(name);
        EXPECT_GE(frame->width(), kChartMinimumWidth) << name;
        EXPECT_GT(frame->height(), 100) << name;
        // The chart fills its frame (the bubble chart's frame also holds the notice laid over it).
        const QWidget *chart = nullptr;
        for (const QWidget *child : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            chart = qobject_cast<const QLabel *>(child) == nullptr ? child : chart;
        }
        ASSERT_NE(chart, nullptr) << name;
        EXPECT_EQ(chart->size(), frame->size()) << name;
    }
    for (const std::string &fault : clippedTexts(w)) {
        ADD_FAILURE() << fault;
    }
    for (const std::string &fault : wordsCut(w)) {
        ADD_FAILURE() << fault;
    }
    expectUsableSizes(h);
}

// With every pane shown, what the charts draw is readable too: the threshold slider keeps a usable length, the log
// shows a few lines, each chart's title is whole, the bubble chart's legend lies inside it, and every mark of the
// filtered chart shows its percentage at a legible size inside it.
void expectEveryPaneReadable(WindowHarness &h, const char *step)
{
    SCOPED_TRACE(step);
    QApplication::processEvents();
    EXPECT_GE(h.find<QWidget>("sliderThresholdLow")->height(), 100);
    const auto *log = h.find<QPlainTextEdit>("plainTextEditRawData");
    EXPECT_GE(log->viewport()->height(), 6 * log->fontMetrics().lineSpacing());

    const auto *bubbles = h.window->findChild<C_DataRendererBubbles *>();
    ASSERT_NE(bubbles, nullptr);
    EXPECT_TRUE(bubbles->rect()
                    .adjusted(1, 1, -1, -1)
                    .contains(C_DataRendererBubbles::legend(bubbles->width(), bubbles->height()).letters));

    for (const C_DataRendererInstantRCS *chart : h.window->findChildren<C_DataRendererInstantRCS *>()) {
        const C_DataRendererInstantRCS::TitlePlace title = chart->currentTitlePlace();
        EXPECT_EQ(title.text, chart->title());
        EXPECT_GE(QFontInfo(title.font).pixelSize(), 9);
        EXPECT_TRUE(chart->rect().adjusted(1, 1, -1, -1).contains(title.letters)) << chart->title().toStdString();
    }

    auto *filtered = h.window->findChild<C_DataRendererFilteredChart *>();
    ASSERT_NE(filtered, nullptr);
    const int w = filtered->width();
    const int barW = w / C_DataRendererFilteredChart::kWindows;
    const auto layout = C_DataRendererFilteredChart::confidenceLayout(w, filtered->height());
    EXPECT_GE(QFontInfo(layout.font).pixelSize(), 9);
    if (!layout.across) {
        // Upright in the label font, with room between the marks.
        EXPECT_EQ(QFontInfo(layout.font).pixelSize(), QFontInfo(ns_Charts::labelFont()).pixelSize());
        EXPECT_LE(layout.mark.width() + C_DataRendererFilteredChart::kMarkGap, layout.group * barW);
    } else {
        EXPECT_LE(layout.mark.width(), barW - 2);
    }
    QImage painted(filtered->size(), QImage::Format_ARGB32_Premultiplied);
    filtered->render(&painted);
    int shown = 0;
    for (int j = 0; j < layout.marks(); ++j) {
        const QRect mark = layout.markOf(j, barW);
        EXPECT_TRUE(filtered->rect().contains(mark)) << j;
        bool agreeing = false;
        for (int window = j * layout.group; window < (j + 1) * layout.group; ++window) {
            agreeing |=
                filtered->confidence()[static_cast<std::size_t>(window * C_DataRendererFilteredChart::kWindowSize)] !=
                0;
        }
        if (!agreeing) {
            continue;
        }
        // The text's blue inside the mark's outline.
        bool ink = false;
        const QRect inside = mark.adjusted(3, 3, -3, -3);
        for (int y = inside.top(); y <= inside.bottom() && !ink; ++y) {
            for (int x = inside.left(); x <= inside.right() && !ink; ++x) {
                const QColor c = painted.pixelColor(x, y);
                ink = c.blue() - c.red() > 60;
            }
        }
        EXPECT_TRUE(ink) << "mark " << j;
        ++shown;
    }
    EXPECT_GT(shown, 0);
}

// Runs `body` in each of the seven languages, under the program's own application-wide sheet (the window's brand
// sheet goes over it), with the name of a recording whose ranges fill the statistics labels with their longest values.
void inEveryLanguage(const std::function<void(const char *code, const QString &recording)> &body)
{
    AppTest::ensureApplication();
    qApp->setStyleSheet(C_BrandTheme::applicationStyleSheet());
    QTemporaryDir files;
    const QString recording = writeRecording(files);
    for (const char *code : kLanguages) {
        QTranslator translator;
        if (!translator.load(ns_Startup::translationPath(QLatin1String(code)))) {
            ADD_FAILURE() << "no translation " << code;
            continue;
        }
        QApplication::installTranslator(&translator);
        body(code, recording);
        QApplication::removeTranslator(&translator);
    }
    qApp->setStyleSheet(QString());
}

TEST(MainWindowLayout, EveryLanguageAtBothSizesKeepsChartsWholeAndTextsInside)
{
    inEveryLanguage([](const char *code, const QString &recording) {
        for (const QSize size : kSizes) {
            SCOPED_TRACE(std::string(code) + " " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
            WindowHarness h;
            FormMain &w = h.open("sensorId:1\nfield1_Distance:4000\n");
            w.setGeometry(QRect(QPoint(10, 10), size));
            w.show();
            expectLaidOut(h, size, "at start");
            // Each notice over the bubble chart, in the window's language.
            auto *notice = h.window->findChild<C_ChartNotice *>();
            ASSERT_NE(notice, nullptr);
            for (const char *source : kNoticeTexts) {
                notice->showNotice(QCoreApplication::translate("FormMain", source));
                SCOPED_TRACE(source);
                expectLaidOut(h, size, "notice shown");
            }
            notice->hideNotice();

            // The columns keep the order of their stretch factors: the bubble chart is the widest, each slider
            // column (as wide as its caption) narrower than either chart.
            const int bubbles = h.find<QFrame>("framePlaceHolderLeft")->width();
            const int times = h.find<QFrame>("framePlaceHolderRightTop")->width();
            EXPECT_GT(bubbles, times);
            if (size.width() >= 1200) {
                EXPECT_NEAR(static_cast<double>(bubbles) / times, 10.0 / 8.0, 0.15);
            }
            // The threshold slider keeps a usable length, and the window's minimum fits the smallest screen.
            EXPECT_GE(h.find<QWidget>("sliderThresholdLow")->height(), 150);
            EXPECT_LE(w.minimumSizeHint().width(), 1016);
            EXPECT_LE(w.minimumSizeHint().height(), 732);
            // The dialog buttons keep air between their text and their border (a Japanese "Cancel" fills the style's
            // minimum width).
            for (const char *name : {"buttonCancel", "buttonOk"}) {
                const auto *button = h.find<C_WrappingButton>(name);
                const int text = button->fontMetrics().size(Qt::TextShowMnemonic, button->shownText()).width();
                EXPECT_GE(button->width() - text, 2 * (2 + 4)) << name; // the border and some air on each side
            }
            for (const char *caption : {"label_3", "label_2", "labelPersistence"}) {
                EXPECT_LT(h.find<QLabel>(caption)->width(), times) << caption;
            }

            h.openNames.push_back(recording);
            h.find<QPushButton>("buttonOpenFile")->click();
            // The file's ranges, empty records counted: the longest values the labels show.
            EXPECT_TRUE(h.find<QLabel>("labelMaxDistance")->text().endsWith(QStringLiteral("699")));
            expectLaidOut(h, size, "after Open");

            h.find<QPushButton>("buttonShowAdvancedInfo")->click();
            w.onStatisticsTimer();
            expectLaidOut(h, size, "advanced charts");
            // A third of the window where the other columns leave room for it.
            if (size.width() >= 1200) {
                EXPECT_GE(h.find<QFrame>("framePlaceHolderRightTop")->width(), size.width() / 3);
            }

            h.find<QPushButton>("buttonShowLog")->click();
            expectLaidOut(h, size, "log shown");
            expectEveryPaneReadable(h, "every pane shown");

            h.find<QPushButton>("buttonShowAdvancedInfo")->click();
            h.find<QPushButton>("buttonStartAcquiring")->click();
            expectLaidOut(h, size, "advanced charts hidden, acquiring");
        }
    });
}

// The smallest window, in every language and with every combination of panes: the window cannot be made smaller than
// its minimum size, that size fits a 1024 x 768 screen, and at it every control keeps a usable size: each widget at
// least its own minimum, every text inside its widget and whole, each slider a usable length, each chart its
// minimum width and a height at which its title is whole and what it draws is readable, and the log a few lines.
TEST(MainWindowLayout, AtItsMinimumSizeEveryControlKeepsAUsableSize)
{
    inEveryLanguage([](const char *code, const QString &recording) {
        for (const bool advanced : {false, true}) {
            for (const bool log : {false, true}) {
                const std::string panes = std::string(advanced ? "advanced charts" : "") + (log ? " log" : "");
                SCOPED_TRACE(std::string(code) + " " + panes);
                WindowHarness h;
                FormMain &w = h.open("sensorId:1\nfield1_Distance:4000\n");
                w.setGeometry(QRect(QPoint(10, 10), QSize(1016, 732)));
                w.show();
                h.openNames.push_back(recording);
                h.find<QPushButton>("buttonOpenFile")->click(); // the ranges' longest values
                if (advanced) {
                    h.find<QPushButton>("buttonShowAdvancedInfo")->click();
                    w.onStatisticsTimer();
                }
                if (log) {
                    h.find<QPushButton>("buttonShowLog")->click();
                }
                // As small as it gets: the narrower the window, the higher its minimum, so a second try may find
                // a lower one at the width the first reached.
                QSize smallest;
                for (int tries = 0; tries < 3 && w.size() != smallest; ++tries) {
                    smallest = w.size();
                    w.resize(1, 1);
                    QApplication::processEvents();
                }
                smallest = w.size();
                EXPECT_EQ(smallest, w.minimumSize());
                EXPECT_LE(smallest.width(), 1016);
                EXPECT_LE(smallest.height(), 732);
                expectLaidOut(h, smallest, "at the minimum size");
            }
        }
    });
}

// The window fits the screens customers have: a first start or a stored place too large for the screen is moved and
// shrunk into its available area, with room for the title bar above it; a place that fits stays.
TEST(MainWindowLayout, TheWindowIsFittedIntoItsScreen)
{
    const struct {
        const char *name;
        QRect area;   // the screen's available area
        QRect stored; // the place in the settings
        QRect shown;
    } cases[] = {
        {"first start on 1366x768 with a panel", {0, 0, 1366, 728}, {10, 10, 1200, 1000}, {10, 32, 1200, 692}},
        {"1920x1080 at 125 %", {0, 0, 1536, 824}, {10, 10, 1200, 1000}, {10, 32, 1200, 788}},
        {"from a larger screen onto 1024x768", {0, 0, 1024, 768}, {700, 400, 1416, 1025}, {4, 32, 1016, 732}},
        {"fits", {0, 0, 2540, 1400}, {100, 120, 1000, 700}, {100, 120, 1000, 700}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WindowHarness h;
        {
            C_Settings stored(h.dir.filePath(QStringLiteral("Corvane Vistrel")));
            stored.formMainLeft = c.stored.x();
            stored.formMainTop = c.stored.y();
            stored.formMainWidth = c.stored.width();
            stored.formMainHeight = c.stored.height();
        } // saved
        h.screenArea = c.area;
        FormMain &w = h.open("sensorId:1\n");
        w.show();
        QApplication::processEvents();
        EXPECT_EQ(w.geometry(), c.shown) << w.geometry().x() << "," << w.geometry().y() << " " << w.width() << "x"
                                         << w.height();
    }
}

TEST(MainWindowLayout, ThresholdValueKeepsItsLargeFontUnderEveryBrand)
{
    for (const char *brand : {"corvane", "teskel", "morrik", "aldane"}) {
        SCOPED_TRACE(brand);
        WindowHarness h;
        FormMain &w = h.open(std::string("sensorId:1\nrcs:25\nbrandId:") + brand + "\n");
        w.show();
        QApplication::processEvents();
        const auto *threshold = h.find<QLabel>("labelRCSThreshold");
        EXPECT_EQ(threshold->text(), QStringLiteral("25"));
        EXPECT_EQ(QFontInfo(threshold->font()).pointSize(), 18);
        // The other labels keep the brand's size.
        EXPECT_EQ(QFontInfo(h.find<QLabel>("labelSuggestedRange")->font()).pointSize(), 12);
    }
}

std::vector<std::string> *g_warnings = nullptr;

void collectWarning(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (g_warnings != nullptr) {
        g_warnings->push_back(message.toStdString());
    }
}

TEST(MainWindowLayout, StartsWithoutBindingWarnings)
{
    std::vector<std::string> warnings;
    g_warnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(collectWarning);
    {
        WindowHarness h;
        h.open("sensorId:1\n");
    }
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
    for (const std::string &warning : warnings) {
        EXPECT_EQ(warning.find("connectSlotsByName"), std::string::npos) << warning;
    }
}

} // namespace
