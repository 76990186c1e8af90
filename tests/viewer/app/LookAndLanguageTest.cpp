// The look of the main window per edition and mode, probed at pixels of an offscreen screenshot, and the seven
// translations in the resource tree.
#include "AppTestSupport.h"

#include "C_BrandTheme.h"
#include "C_DataRendererFilteredChart.h"
#include "C_DataRendererInstantRCS.h"
#include "ViewerStartup.h"

#include <QFileDialog>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using AppTest::WindowHarness;

::testing::AssertionResult near(const QImage &image, QPoint at, QColor expected, int tolerance = 8)
{
    const QColor actual = image.pixelColor(at);
    const int difference = std::max({std::abs(actual.red() - expected.red()),
                                     std::abs(actual.green() - expected.green()),
                                     std::abs(actual.blue() - expected.blue())});
    if (difference <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << at.x() << ", " << at.y() << ") is "
                                         << actual.name().toStdString() << ", expected "
                                         << expected.name().toStdString();
}

struct Look {
    const char *brand;  // the "brandId" value
    QRgb frame;         // frames and the window
    QRgb button;        // push button face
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
            h.find<QPushButton>("buttonShowLog")->click();  // hidden bar: the log frame is shown directly
            h.find<QFrame>("frameLogArea")->show();
            QApplication::processEvents();
            const QImage withLog = w.grab().toImage();
            const auto *close = h.find<QPushButton>("buttonClose");
            EXPECT_TRUE(near(withLog, at("buttonClose", QPoint(14, close->height() / 2)), QColor(Qt::red)));
            EXPECT_FALSE(h.find<QFrame>("frameDialogButtons")->isVisible());
        }
        const QString expectedIcon = parameterMode ? QString::fromLatin1(look.icon) : QStringLiteral(":/Res/Res/icon.ico");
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

TEST(Translations, EveryLanguageLoadsAndTranslatesTheWindow)
{
    AppTest::ensureApplication();
    const std::pair<const char *, const char *> saveTexts[] = {
        {"fr", "Enregistrer"}, {"es", "Guardar en archivo"}, {"de", "In Datei speichern"}, {"it", "Salva su file"},
        {"zh", "保存到文件"}, {"ja", "ファイルに保存"}, {"en", "Save to file"}};
    for (const auto &[code, text] : saveTexts) {
        SCOPED_TRACE(code);
        QTranslator translator;
        ASSERT_TRUE(translator.load(ns_Startup::translationPath(QLatin1String(code))));
        QApplication::installTranslator(&translator);
        {
            WindowHarness h;
            h.open("sensorId:1\n");
            EXPECT_EQ(h.find<QPushButton>("buttonSaveToFile")->text(), QString::fromUtf8(text));
            h.find<QPushButton>("buttonStartAcquiring")->click();
            if (std::string(code) == "de") {
                EXPECT_TRUE(h.log().contains(QStringLiteral("Erfassung gestartet")));
                // The charts' titles too.
                EXPECT_EQ(h.find<QFrame>("framePlaceHolderRightTop")->findChild<C_DataRendererInstantRCS *>()->title(),
                          QStringLiteral("RCS-Diagramm"));
                EXPECT_EQ(h.find<QFrame>("framePlaceHolderRightBottom")
                              ->findChild<C_DataRendererFilteredChart *>()
                              ->title(),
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

TEST(Translations, ChosenByArgumentInCapitals)
{
    AppTest::ensureApplication();
    QTranslator translator;
    const char *argv[] = {"Vistrel", "DE", nullptr};
    EXPECT_EQ(ns_Startup::selectTranslationFromArgument(translator, 2, argv), QStringLiteral("de"));
    EXPECT_EQ(translator.translate("FormMain", "Stopped acquiring"), QStringLiteral("Erfassung gestoppt"));
}

} // namespace
