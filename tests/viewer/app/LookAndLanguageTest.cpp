// The look of the main window per edition and mode, probed at pixels of an offscreen screenshot (the focused control's
// frame too), and the seven translations in the resource tree: the words they use, the font of their digits and the
// family Chinese and Japanese are shown in.
#include "AppTestSupport.h"
#include "HangGuard.h"

#include "C_BrandTheme.h"
#include "C_DataRendererFilteredChart.h"
#include "C_DataRendererInstantRCS.h"
#include "TextBreaks.h"
#include "ViewerStartup.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QSet>
#include <QTest>
#include <QTextLayout>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using AppTest::WindowHarness;

::testing::AssertionResult near(const QImage &image, QPoint at, QColor expected, int tolerance = 8)
{
    const QColor actual = image.pixelColor(at);
    const int difference =
        std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                  std::abs(actual.blue() - expected.blue())});
    if (difference <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << at.x() << ", " << at.y() << ") is "
                                         << actual.name().toStdString() << ", expected "
                                         << expected.name().toStdString();
}

struct Look {
    const char *brand; // the "brandId" value
    QRgb frame;        // frames and the window
    QRgb button;       // push button face
    QRgb buttonBorder;
    QRgb logoBackground;
    const char *icon;
};

class BrandLook : public ::testing::TestWithParam<Look> {};

TEST_P(BrandLook, ScreenshotShowsTheEdition)
{
    const Look &look = GetParam();
    for (const bool parameterMode : {true, false}) {
        SCOPED_TRACE(parameterMode ? "parameter mode" : "without parameters");
        WindowHarness h;
        FormMain &w = h.open(parameterMode ? std::string("sensorId:1\nbrandId:") + look.brand + "\n" : std::string());
        w.setGeometry(10, 10, 1416, 1025);
        w.show();
        QApplication::processEvents();
        const QImage shot = w.grab().toImage();

        auto at = [&](const char *name, QPoint inside) {
            const QWidget *widget = w.findChild<QWidget *>(QLatin1String(name));
            return widget->mapTo(&w, inside);
        };
        const QColor frame = parameterMode ? QColor(look.frame) : QColor(0xF5F5F5);
        EXPECT_TRUE(near(shot, at("frameToolbar", QPoint(2, 2)), frame));
        const auto *open = h.find<QPushButton>("buttonOpenFile");
        EXPECT_TRUE(near(shot, at("buttonOpenFile", QPoint(14, open->height() / 2)),
                         parameterMode ? QColor(look.button) : QColor(Qt::white)));
        EXPECT_TRUE(near(shot, at("buttonOpenFile", QPoint(0, open->height() / 2)),
                         parameterMode ? QColor(look.buttonBorder) : QColor(0x4682B4), 40));
        EXPECT_TRUE(near(shot, at("labelAppLogo", QPoint(1, 1)),
                         parameterMode ? QColor(look.logoBackground) : QColor(0xF5F5F5)));
        // The red button of the mode: Cancel on the dialog bar, or Close under the log pane (shown for the probe).
        if (parameterMode) {
            const auto *cancel = h.find<QPushButton>("buttonCancel");
            EXPECT_TRUE(near(shot, at("buttonCancel", QPoint(14, cancel->height() / 2)), QColor(Qt::red)));
        } else {
            h.find<QPushButton>("buttonShowLog")->click(); // hidden bar: the log frame is shown directly
            h.find<QFrame>("frameLogArea")->show();
            QApplication::processEvents();
            const QImage withLog = w.grab().toImage();
            const auto *close = h.find<QPushButton>("buttonClose");
            EXPECT_TRUE(near(withLog, at("buttonClose", QPoint(14, close->height() / 2)), QColor(Qt::red)));
            EXPECT_FALSE(h.find<QFrame>("frameDialogButtons")->isVisible());
        }
        const QString expectedIcon =
            parameterMode ? QString::fromLatin1(look.icon) : QStringLiteral(":/Res/Res/icon.ico");
        EXPECT_FALSE(w.windowIcon().isNull());
        EXPECT_EQ(C_BrandTheme::current().windowIconPath(), expectedIcon);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Editions, BrandLook,
    ::testing::Values(Look{"corvane", 0xF5F5F5, 0xFFFFFF, 0x4682B4, 0xF5F5F5, ":/Res/Res/icon.ico"},
                      Look{"teskel", 0xF1F3F5, 0xFFFFFF, 0x4682B4, 0xF1F3F5, ":/Res/TESKEL/icon.ico"},
                      Look{"morrik", 0xFAFAFA, 0xFAB932, 0xCD853F, 0xFAFAFA, ":/Res/MORRIK/icon.ico"},
                      Look{"aldane", 0xF5F5F5, 0xFFFFFF, 0x808080, 0xDCDCDC, ":/Res/ALDANE/icon.ico"}),
    [](const ::testing::TestParamInfo<Look> &info) { return std::string(info.param.brand); });

// Every control a keyboard user reaches shows at a glance that it has the focus: a frame in the edition's focus
// colour around it, in a screenshot of the focused control and not in one of the same control without the focus.
TEST_P(BrandLook, TheFocusedControlWearsAFrameInTheFocusColour)
{
    const Look &look = GetParam();
    WindowHarness h;
    FormMain &w = h.open(std::string("sensorId:1\nbrandId:") + look.brand + "\n");
    w.setGeometry(10, 10, 1416, 1025);
    w.show();
    h.find<QPushButton>("buttonShowLog")->click(); // the log pane takes the focus too
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, Corvane::Testing::kHangGuardMs));
    // At start the focus is on the threshold slider, and it shows.
    ASSERT_EQ(QApplication::focusWidget(), h.find<QWidget>("sliderThresholdLow"));

    const C_BrandTheme theme = C_BrandTheme::current(); // the edition the parameters named
    std::vector<QWidget *> controls;
    for (QWidget *widget : w.findChildren<QWidget *>()) {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) != 0 &&
            widget->focusProxy() == nullptr) {
            controls.push_back(widget);
        }
    }
    ASSERT_GE(controls.size(), 15u);
    const auto marked = [](const QImage &image, const QColor &colour) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += std::max({std::abs(c.red() - colour.red()), std::abs(c.green() - colour.green()),
                                   std::abs(c.blue() - colour.blue())}) <= 40
                             ? 1
                             : 0;
            }
        }
        return count;
    };
    for (QWidget *control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        const bool red = control->objectName() == QLatin1String("buttonCancel") ||
                         control->objectName() == QLatin1String("buttonClose");
        const QColor colour = theme.focusColor(red);
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(control->hasFocus());
        const QImage focused = control->grab().toImage();
        (control == controls.front() ? controls.back() : controls.front())->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage unfocused = control->grab().toImage();
        // A frame of at least two pixels all round, nearly all of it: seen at a glance.
        const int perimeter = 2 * (control->width() + control->height());
        EXPECT_GE(marked(focused, colour), perimeter) << "of " << perimeter;
        EXPECT_LT(marked(unfocused, colour), perimeter / 4);
    }
}

TEST(Translations, EveryLanguageLoadsAndTranslatesTheWindow)
{
    AppTest::ensureApplication();
    const std::pair<const char *, const char *> saveTexts[] = {
        {"fr", "Enregistrer"}, {"es", "Guardar en archivo"}, {"de", "In Datei speichern"}, {"it", "Salva su file"},
        {"zh", "保存到文件"},  {"ja", "ファイルに保存"},     {"en", "Save to file"}};
    for (const auto &[code, text] : saveTexts) {
        SCOPED_TRACE(code);
        QTranslator translator;
        ASSERT_TRUE(translator.load(ns_Startup::translationPath(QLatin1String(code))));
        QApplication::installTranslator(&translator);
        {
            WindowHarness h;
            h.open("sensorId:1\n");
            // As shown: without the marks where a Chinese or Japanese line may break.
            EXPECT_EQ(ns_TextBreaks::withoutMarks(h.find<QPushButton>("buttonSaveToFile")->text()),
                      QString::fromUtf8(text));
            h.find<QPushButton>("buttonStartAcquiring")->click();
            if (std::string(code) == "de") {
                EXPECT_TRUE(h.log().contains(QStringLiteral("Erfassung gestartet")));
                // The charts' titles too.
                EXPECT_EQ(h.find<QFrame>("framePlaceHolderRightTop")->findChild<C_DataRendererInstantRCS *>()->title(),
                          QStringLiteral("RCS-Diagramm"));
                EXPECT_EQ(
                    h.find<QFrame>("framePlaceHolderRightBottom")->findChild<C_DataRendererFilteredChart *>()->title(),
                    QStringLiteral("Gefiltertes Diagramm"));
            }
        }
        QApplication::removeTranslator(&translator);
    }
}

// Qt's own dialogs (the save dialog, its replace prompt) in the chosen language, from the system's Qt translations.
TEST(Translations, QtsOwnDialogsSpeakTheChosenLanguage)
{
    AppTest::ensureApplication();
    const std::pair<const char *, const char *> lookIn[] = {
        {"de", "Suchen in:"}, {"fr", "Voir dans :"}, {"ja", "アドレス:"}, {"zh", "查找范围："}};
    for (const auto &[code, text] : lookIn) {
        SCOPED_TRACE(code);
        QTranslator translator;
        ASSERT_TRUE(ns_Startup::loadQtTranslation(translator, QLatin1String(code)));
        QApplication::installTranslator(&translator);
        {
            QFileDialog dialog;
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            const auto *label = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QString::fromUtf8(text));
        }
        QApplication::removeTranslator(&translator);
    }
    QTranslator english;
    EXPECT_FALSE(ns_Startup::loadQtTranslation(english, QStringLiteral("en")));
}

// Chinese and Japanese captions break between their two words, never inside one, at any window size.
TEST(Translations, ChineseAndJapaneseDistanceCaptionsBreakBetweenWords)
{
    AppTest::ensureApplication();
    for (const char *code : {"zh", "ja"}) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(ns_Startup::translationPath(QLatin1String(code))));
        QApplication::installTranslator(&translator);
        for (const QSize size : {QSize(1200, 1000), QSize(1016, 732)}) {
            SCOPED_TRACE(std::string(code) + " " + std::to_string(size.width()));
            WindowHarness h;
            FormMain &w = h.open("sensorId:1\n");
            w.setGeometry(QRect(QPoint(10, 40), size));
            w.show();
            QApplication::processEvents();
            for (const char *name : {"label_3", "label_2"}) {
                const auto *caption = h.find<QLabel>(name);
                const QStringList lines = caption->text().split(QLatin1Char('\n'));
                EXPECT_EQ(lines.size(), 2) << name;
                for (const QString &line : lines) {
                    EXPECT_LE(caption->fontMetrics().horizontalAdvance(line), caption->contentsRect().width()) << name;
                }
            }
        }
        QApplication::removeTranslator(&translator);
    }
}

// German names the controller one way, "Steuerung", in every message about it.
TEST(Translations, GermanNamesTheControllerOneWay)
{
    AppTest::ensureApplication();
    QTranslator translator;
    ASSERT_TRUE(translator.load(ns_Startup::translationPath(QStringLiteral("de"))));
    for (const char *source : {
             "The controller does not answer: waiting for it (STOP ends the acquisition)",
             "The controller does not answer: check the cable or the address, then press START again",
             "Login refused by the controller: check the user name and password, then press START again",
             "The controller's firmware is not supported by this viewer",
             "No usable connection type: the viewer reads the controller over USB or HTTPS",
         }) {
        const QString german = translator.translate("FormMain", source);
        EXPECT_TRUE(german.contains(QStringLiteral("Steuerung"))) << german.toStdString();
        EXPECT_FALSE(german.contains(QStringLiteral("Controller"))) << german.toStdString();
    }
}

// In Japanese the digits of every text come from one font, beside kana as beside Latin letters: "600 サンプル",
// "最小距離 [cm]: 120" and the log's lines. The other languages keep the window's font.
TEST(Translations, JapaneseTextsTakeTheirDigitsFromOneFont)
{
    AppTest::ensureApplication();
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty()) {
        GTEST_SKIP() << "no font with Japanese glyphs is installed";
    }
    const QFont saved = QApplication::font();
    EXPECT_EQ(ns_Startup::languageFont(QStringLiteral("de"), saved), saved);
    EXPECT_EQ(ns_Startup::languageFont(QStringLiteral("en"), saved), saved);
    QApplication::setFont(ns_Startup::languageFont(QStringLiteral("ja"), saved));
    QTranslator translator;
    ASSERT_TRUE(translator.load(ns_Startup::translationPath(QStringLiteral("ja"))));
    QApplication::installTranslator(&translator);
    {
        WindowHarness h;
        FormMain &w = h.open("sensorId:1\nfield1_Distance:4000\n");
        w.show();
        h.find<QPushButton>("buttonStartAcquiring")->click(); // a log line in English among the Japanese ones
        QApplication::processEvents();
        QSet<QString> families;
        const auto addDigitFonts = [&families](const QString &text, const QFont &font) {
            QTextLayout layout(text, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            for (int i = 0; i < text.size(); ++i) {
                if (text[i].isDigit()) {
                    for (const QGlyphRun &run : layout.glyphRuns(i, 1)) {
                        families.insert(run.rawFont().familyName());
                    }
                }
            }
        };
        const auto *persistence = h.find<QLabel>("labelPersistenceValue");
        ASSERT_TRUE(persistence->text().contains(QStringLiteral("サンプル")));
        addDigitFonts(persistence->text(), persistence->font());
        const auto *minimum = h.find<QLabel>("labelMinDistance");
        addDigitFonts(ns_TextBreaks::withoutMarks(QCoreApplication::translate("FormMain", "Min distance [cm]: ")) +
                          QStringLiteral("120"),
                      minimum->font());
        const auto *log = h.find<QPlainTextEdit>("plainTextEditRawData");
        for (const QString &line : h.log().split(QLatin1Char('\n'))) {
            addDigitFonts(line, log->font());
        }
        EXPECT_EQ(families.size(), 1u) << QStringList(families.values()).join(QStringLiteral(", ")).toStdString();
    }
    QApplication::removeTranslator(&translator);
    QApplication::setFont(saved);
}

// A machine where another package brought a fallback font of ideographs alone, listed before the fonts with Latin
// letters: Chinese and Japanese take a family that has both their script and Latin, never the fallback font, whose
// Latin letters (from another font) would pass any measure of their widths.
TEST(Translations, ChineseAndJapaneseTakeAFontWithTheirScriptAndLatinLetters)
{
    AppTest::ensureApplication();
    using WS = QFontDatabase::WritingSystem;
    const QMap<QString, QList<WS>> systems = {
        {QStringLiteral("Droid Sans Fallback"),
         {QFontDatabase::SimplifiedChinese, QFontDatabase::TraditionalChinese, QFontDatabase::Japanese,
          QFontDatabase::Korean}},
        {QStringLiteral("IPAGothic"), {QFontDatabase::Latin, QFontDatabase::Cyrillic, QFontDatabase::Japanese}},
        {QStringLiteral("IPAPGothic"), {QFontDatabase::Latin, QFontDatabase::Cyrillic, QFontDatabase::Japanese}},
        {QStringLiteral("Noto Sans CJK SC"),
         {QFontDatabase::Latin, QFontDatabase::SimplifiedChinese, QFontDatabase::TraditionalChinese,
          QFontDatabase::Japanese, QFontDatabase::Korean}},
    };
    QStringList asked; // the families whose widths were measured
    const auto catalogue = [&](const QStringList &listed) {
        ns_Startup::FontCatalogue fonts;
        fonts.families = [listed](WS) { return listed; };
        fonts.writingSystems = [&systems](const QString &family) { return systems.value(family); };
        // The fallback font measures as proportional: its "i" and "M" come from a Latin font.
        fonts.proportional = [&asked](const QString &family) {
            asked.append(family);
            return family != QLatin1String("IPAGothic");
        };
        return fonts;
    };
    const QString fallback = QStringLiteral("Droid Sans Fallback");
    const struct {
        const char *code;
        QStringList listed;
        const char *chosen; // empty: none qualifies
    } cases[] = {
        {"ja", {fallback, QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic")}, "IPAPGothic"},
        {"ja", {fallback, QStringLiteral("IPAGothic")}, "IPAGothic"},
        {"zh", {fallback, QStringLiteral("Noto Sans CJK SC")}, "Noto Sans CJK SC"},
        {"ja", {fallback}, ""},
        {"zh", {fallback}, ""},
        {"de", {fallback, QStringLiteral("IPAPGothic")}, ""},
    };
    const QFont base(QStringLiteral("DejaVu Sans"), 10);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.code) + ": " + c.listed.join(QStringLiteral(", ")).toStdString());
        asked.clear();
        const ns_Startup::FontCatalogue fonts = catalogue(c.listed);
        EXPECT_EQ(ns_Startup::languageFamily(QLatin1String(c.code), fonts), QLatin1String(c.chosen));
        EXPECT_FALSE(asked.contains(fallback));
        const QFont font = ns_Startup::languageFont(QLatin1String(c.code), base, fonts);
        if (std::string(c.chosen).empty()) {
            EXPECT_EQ(font, base);
        } else {
            EXPECT_EQ(font.families().value(0), QLatin1String(c.chosen));
            EXPECT_EQ(font.families().mid(1), base.families());
            EXPECT_EQ(font.pointSize(), base.pointSize());
        }
    }

    // The installed fonts: whatever family is chosen has both, by the font database's own account.
    for (const auto &[code, script] :
         {std::pair{"ja", QFontDatabase::Japanese}, std::pair{"zh", QFontDatabase::SimplifiedChinese}}) {
        const QString chosen = ns_Startup::languageFamily(QLatin1String(code), ns_Startup::installedFonts());
        SCOPED_TRACE(std::string(code) + ": " + chosen.toStdString());
        if (!chosen.isEmpty()) {
            EXPECT_TRUE(QFontDatabase::writingSystems(chosen).contains(script));
            EXPECT_TRUE(QFontDatabase::writingSystems(chosen).contains(QFontDatabase::Latin));
        }
    }
}

TEST(Translations, ChosenByArgumentInCapitals)
{
    AppTest::ensureApplication();
    QTranslator translator;
    const char *argv[] = {"Vistrel", "DE", nullptr};
    EXPECT_EQ(ns_Startup::selectTranslationFromArgument(translator, 2, argv), QStringLiteral("de"));
    EXPECT_EQ(translator.translate("FormMain", "Stopped acquiring"), QStringLiteral("Erfassung gestoppt"));
}

} // namespace
