// What the main window tells a screen reader: each slider's name and value, what each step button steps, what
// each picture and chart shows, a name for everything it reaches, and no break mark in any name.
#include "AppTestSupport.h"

#include "C_ChartNotice.h"
#include "C_DataRendererBubbles.h"
#include "C_DataRendererFilteredChart.h"
#include "C_DataRendererInstantRCS.h"
#include "TextBreaks.h"
#include "ViewerStartup.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTranslator>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using AppTest::WindowHarness;

const std::string kParameters = "protocol:usb\nsensorId:5\nrcs:12\n";

TEST(FormMainLayoutTest, SlidersTellAScreenReaderTheirNameAndPersistenceShowsItsValue)
{
    WindowHarness h;
    h.open(kParameters);
    const struct {
        const char *slider;
        const char *name;
    } sliders[] = {
        {"sliderMaxDistanceAccepted", "Distance accepted"},
        {"sliderMaxDistanceVisualized", "Distance shown"},
        {"sliderThresholdLow", "RCS Value for Xun App"},
        {"sliderPersistence", "Data persistence"},
    };
    for (const auto &slider : sliders) {
        SCOPED_TRACE(slider.slider);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(h.find<QSlider>(slider.slider));
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), QLatin1String(slider.name));
        ASSERT_NE(accessible->valueInterface(), nullptr);
        // The persistence slider's value is the number of samples it keeps, which counts down from its top.
        const int position = h.find<QSlider>(slider.slider)->value();
        EXPECT_EQ(accessible->valueInterface()->currentValue().toInt(),
                  std::string(slider.slider) == "sliderPersistence" ? 600 - position : position);
    }
    // The persistence slider shows how many samples the charts keep, and says so.
    auto *value = h.find<QLabel>("labelPersistenceValue");
    ASSERT_NE(value, nullptr);
    QAccessibleInterface *persistence = QAccessible::queryAccessibleInterface(h.find<QSlider>("sliderPersistence"));
    EXPECT_EQ(value->text(), QStringLiteral("600 samples"));
    h.find<QSlider>("sliderPersistence")->setValue(100);
    EXPECT_EQ(value->text(), QStringLiteral("500 samples"));
    EXPECT_EQ(persistence->text(QAccessible::Value), QStringLiteral("500 samples"));
    h.find<QSlider>("sliderPersistence")->setValue(600);
    EXPECT_EQ(value->text(), QStringLiteral("0 samples"));
    EXPECT_EQ(persistence->valueInterface()->currentValue().toInt(), 0);
}

TEST(FormMainLayoutTest, StepButtonsTellAScreenReaderWhatTheyStep)
{
    const struct {
        const char *button;
        const char *english;
        const char *german;
    } buttons[] = {
        {"buttonIncrementDistanceVisualized", "Increase the distance shown", "Angezeigte Entfernung vergrößern"},
        {"buttonDecrementDistanceVisualized", "Decrease the distance shown", "Angezeigte Entfernung verkleinern"},
        {"buttonIncrementThreshold", "Raise the RCS threshold", "RCS-Schwelle erhöhen"},
        {"buttonDecrementThreshold", "Lower the RCS threshold", "RCS-Schwelle senken"},
    };
    for (const char *code : {"en", "de"}) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(ns_Startup::translationPath(QLatin1String(code))));
        QApplication::installTranslator(&translator);
        {
            WindowHarness h;
            h.open(kParameters);
            for (const auto &button : buttons) {
                SCOPED_TRACE(std::string(code) + " " + button.button);
                auto *widget = h.find<QPushButton>(button.button);
                QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
                ASSERT_NE(accessible, nullptr);
                EXPECT_EQ(accessible->text(QAccessible::Name),
                          QString::fromUtf8(std::string(code) == "en" ? button.english : button.german));
                // The face keeps its sign.
                EXPECT_TRUE(widget->text() == QLatin1String("+") || widget->text() == QLatin1String("-"));
            }
        }
        QApplication::removeTranslator(&translator);
    }
}

// The objects of the accessible tree under `node` that a screen reader lands on without a name: what it can
// focus and what has nothing under it (a picture, a chart, a text), as long as it is shown. A label without text
// (a file name or a value not there yet) has nothing to read and is passed over.
void collectNameless(QAccessibleInterface *node, const QString &path, QStringList &nameless)
{
    if (node == nullptr || node->state().invisible) {
        return;
    }
    const QString here =
        path + QLatin1Char('/') +
        (node->object() != nullptr && !node->object()->objectName().isEmpty() ? node->object()->objectName()
                                                                              : QString::number(node->role(), 16));
    const int children = node->childCount();
    const bool reached = node->state().focusable || children == 0;
    const bool emptyText = node->role() == QAccessible::StaticText && node->text(QAccessible::Value).isEmpty() &&
                           node->text(QAccessible::Name).isEmpty();
    if (reached && !emptyText && node->text(QAccessible::Name).trimmed().isEmpty()) {
        nameless.push_back(here);
    }
    // Under a text field lie Qt's own parts of it, its viewport and scroll bars: read as the field itself and as
    // scroll bars by their role and value.
    if (node->role() == QAccessible::EditableText) {
        return;
    }
    for (int i = 0; i < children; ++i) {
        collectNameless(node->child(i), here, nameless);
    }
}

struct LanguageScope {
    explicit LanguageScope(const char *code)
    {
        EXPECT_TRUE(translator.load(ns_Startup::translationPath(QLatin1String(code))));
        QApplication::installTranslator(&translator);
    }
    ~LanguageScope() { QApplication::removeTranslator(&translator); }
    QTranslator translator;
};

TEST(FormMainLayoutTest, EverythingAScreenReaderReachesHasANameInEveryLanguage)
{
    for (const char *code : {"en", "fr", "es", "de", "it", "zh", "ja"}) {
        SCOPED_TRACE(code);
        LanguageScope language(code);
        for (const bool everyPane : {false, true}) {
            WindowHarness h;
            h.open(kParameters);
            h.window->show();
            if (everyPane) {
                h.find<QPushButton>("buttonShowLog")->click();
                h.find<QPushButton>("buttonShowAdvancedInfo")->click();
                h.window->appendLog(QStringLiteral("a line"));
            }
            QStringList nameless;
            collectNameless(QAccessible::queryAccessibleInterface(h.window.get()), QString(), nameless);
            EXPECT_TRUE(nameless.isEmpty())
                << (everyPane ? "every pane: " : "") << nameless.join(QLatin1String(", ")).toStdString();
        }
    }
}

// The texts of the objects of the accessible tree under `node`, hidden ones too, that hold a break mark.
void collectMarked(QAccessibleInterface *node, const QString &path, QStringList &marked)
{
    if (node == nullptr) {
        return;
    }
    const QString here =
        path + QLatin1Char('/') +
        (node->object() != nullptr && !node->object()->objectName().isEmpty() ? node->object()->objectName()
                                                                              : QString::number(node->role(), 16));
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value,
                                         QAccessible::Help, QAccessible::Accelerator}) {
        if (node->text(kind).contains(ns_TextBreaks::kBreakMark)) {
            marked.push_back(here + QLatin1Char(' ') + QString::number(kind) + QStringLiteral(": ") + node->text(kind));
        }
    }
    for (int i = 0; i < node->childCount(); ++i) {
        collectMarked(node->child(i), here, marked);
    }
}

// A screen reader gets no break mark, in any language: every control, shown or not, is named by its text as shown
// ("取得開始" finds the START button), and a caption reads as the slider named after it. Checked with every pane shown,
// during an acquisition, with the ranges filled and with each notice over the bubble chart.
TEST(FormMainLayoutTest, NoAccessibleNameHoldsABreakMarkInAnyLanguage)
{
    const std::map<std::string, const char *> startNames = {{"ja", "取得開始"}, {"zh", "开始采集"}};
    const char *const notices[] = {
        "The controller does not answer: waiting for it (STOP ends the acquisition)",
        "The controller does not answer: check the cable or the address, then press START again",
        "Login refused by the controller: check the user name and password, then press START again",
        "The controller's firmware is not supported by this viewer",
        "No usable connection type: the viewer reads the controller over USB or HTTPS",
    };
    for (const char *code : {"en", "fr", "es", "de", "it", "zh", "ja"}) {
        SCOPED_TRACE(code);
        LanguageScope language(code);
        WindowHarness h;
        h.open(kParameters);
        h.window->show();
        h.find<QPushButton>("buttonShowLog")->click();
        h.find<QPushButton>("buttonShowAdvancedInfo")->click();
        h.find<QPushButton>("buttonStartAcquiring")->click();
        h.statistics.widen(150, -10, 5000, 20);
        h.window->onStatisticsTimer();
        auto *notice = h.window->findChild<C_ChartNotice *>();
        ASSERT_NE(notice, nullptr);
        std::set<QString> markedTexts; // the texts with marks that the window's widgets held
        for (const char *source : notices) {
            SCOPED_TRACE(source);
            notice->showNotice(QCoreApplication::translate("FormMain", source));
            for (QWidget *widget : h.window->findChildren<QWidget *>()) {
                QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
                ASSERT_NE(accessible, nullptr);
                const QString name = accessible->text(QAccessible::Name);
                EXPECT_FALSE(name.contains(ns_TextBreaks::kBreakMark)) << widget->objectName().toStdString();
                QString text;
                if (const auto *label = qobject_cast<QLabel *>(widget)) {
                    text = label->text();
                } else if (const auto *button = qobject_cast<QAbstractButton *>(widget)) {
                    text = button->text();
                }
                if (text.contains(ns_TextBreaks::kBreakMark)) {
                    markedTexts.insert(text);
                    if (widget->accessibleName().isEmpty()) {
                        EXPECT_EQ(name, ns_TextBreaks::asOneLine(text)) << widget->objectName().toStdString();
                    }
                }
            }
            QStringList marked;
            collectMarked(QAccessible::queryAccessibleInterface(h.window.get()), QString(), marked);
            EXPECT_TRUE(marked.isEmpty()) << marked.join(QLatin1String(", ")).toStdString();
        }
        // Chinese and Japanese mark the breaks of the captions, buttons and notices: the check above met them.
        const auto start = startNames.find(code);
        if (start != startNames.end()) {
            EXPECT_GE(markedTexts.size(), 20u);
            EXPECT_EQ(QAccessible::queryAccessibleInterface(h.find<QPushButton>("buttonStartAcquiring"))
                          ->text(QAccessible::Name),
                      QString::fromUtf8(start->second));
        } else {
            EXPECT_TRUE(markedTexts.empty());
        }
        for (const auto &[caption, slider] :
             {std::pair{"label_3", "sliderMaxDistanceAccepted"}, std::pair{"label_2", "sliderMaxDistanceVisualized"},
              std::pair{"labelRCSCaption", "sliderThresholdLow"}, std::pair{"labelPersistence", "sliderPersistence"}}) {
            EXPECT_EQ(QAccessible::queryAccessibleInterface(h.find<QLabel>(caption))->text(QAccessible::Name),
                      QAccessible::queryAccessibleInterface(h.find<QSlider>(slider))->text(QAccessible::Name))
                << caption;
        }
        // The buttons are still pressed through their interface.
        QAccessibleInterface *stop = QAccessible::queryAccessibleInterface(h.find<QPushButton>("buttonStopAcquiring"));
        ASSERT_NE(stop->actionInterface(), nullptr);
        EXPECT_EQ(stop->role(), QAccessible::Button);
        EXPECT_TRUE(stop->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
}

TEST(FormMainLayoutTest, PicturesChartsAndTheLogSayWhatTheyShow)
{
    const struct {
        const char *code;
        const char *logo;
        const char *above;
        const char *below;
        const char *bubbles;
        const char *rcsChart;
        const char *filteredChart;
        const char *log;
    } languages[] = {
        {"en", "Corvane logo", "Samples above the threshold shown", "Samples below the threshold shown", "Bubble chart",
         "RCS chart", "Filtered chart", "Actions log"},
        {"de", "Corvane-Logo", "Werte über der Schwelle werden angezeigt", "Werte unter der Schwelle werden angezeigt",
         "Blasendiagramm", "RCS-Diagramm", "Gefiltertes Diagramm", "Aktionsprotokoll"},
        {"ja", "Corvane ロゴ", "しきい値以上のサンプルを表示中", "しきい値未満のサンプルを表示中", "バブルチャート",
         "RCS グラフ", "フィルタ済みグラフ", "操作ログ"},
    };
    const auto nameOf = [](QObject *object) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
        return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
    };
    const auto descriptionOf = [](QObject *object) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
        return accessible != nullptr ? accessible->text(QAccessible::Description) : QString();
    };
    for (const auto &l : languages) {
        SCOPED_TRACE(l.code);
        LanguageScope language(l.code);
        for (const char *protocol : {"usb", "https"}) {
            WindowHarness h;
            h.open(std::string("protocol:") + protocol + "\nsensorId:5\nrcs:12\n");
            EXPECT_EQ(nameOf(h.find<QLabel>("labelCommunicationChannel")),
                      std::string(protocol) == "usb" ? QStringLiteral("USB") : QStringLiteral("HTTPS"));
            // The caption is the picture's label, so the two read as one.
            EXPECT_EQ(h.find<QLabel>("label_4")->buddy(), h.find<QLabel>("labelCommunicationChannel"));
        }
        WindowHarness h;
        h.open(kParameters);
        EXPECT_EQ(nameOf(h.find<QLabel>("labelAppLogo")), QString::fromUtf8(l.logo));
        auto *mode = h.find<QLabel>("labelBubbleShowingMode");
        EXPECT_EQ(nameOf(mode), QString::fromUtf8(l.above));
        h.find<QPushButton>("buttonSamplesBelow")->click();
        EXPECT_EQ(nameOf(mode), QString::fromUtf8(l.below));
        h.find<QPushButton>("buttonSamplesAbove")->click();
        EXPECT_EQ(nameOf(mode), QString::fromUtf8(l.above));
        EXPECT_EQ(nameOf(h.find<QPlainTextEdit>("plainTextEditRawData")), QString::fromUtf8(l.log));

        auto *bubbles = h.window->findChild<C_DataRendererBubbles *>();
        auto *filtered = h.window->findChild<C_DataRendererFilteredChart *>();
        C_DataRendererInstantRCS *rcs = nullptr;
        for (auto *chart : h.window->findChildren<C_DataRendererInstantRCS *>()) {
            if (qobject_cast<C_DataRendererFilteredChart *>(chart) == nullptr) {
                rcs = chart;
            }
        }
        ASSERT_NE(bubbles, nullptr);
        ASSERT_NE(filtered, nullptr);
        ASSERT_NE(rcs, nullptr);
        EXPECT_EQ(nameOf(bubbles), QString::fromUtf8(l.bubbles));
        EXPECT_EQ(nameOf(rcs), QString::fromUtf8(l.rcsChart));
        EXPECT_EQ(nameOf(filtered), QString::fromUtf8(l.filteredChart));
        // Each chart also says what it shows, in the same language.
        for (QWidget *chart : std::initializer_list<QWidget *>{bubbles, rcs, filtered}) {
            EXPECT_FALSE(descriptionOf(chart).isEmpty()) << nameOf(chart).toStdString();
        }
        EXPECT_EQ(descriptionOf(bubbles),
                  QApplication::translate("C_DataRendererBubbles",
                                          "Samples by distance and angle, over the detection fields"));
        if (std::string(l.code) != "en") {
            EXPECT_NE(descriptionOf(bubbles),
                      QStringLiteral("Samples by distance and angle, over the detection fields"));
        }
    }
}

} // namespace
