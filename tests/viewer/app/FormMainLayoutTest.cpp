// What the main window's captions tell a screen reader: each slider's name and value, and what each step button steps.
#include "AppTestSupport.h"

#include "ViewerStartup.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTranslator>

#include <gtest/gtest.h>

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
        EXPECT_EQ(accessible->valueInterface()->currentValue().toInt(), h.find<QSlider>(slider.slider)->value());
    }
    // The persistence slider shows how many samples the charts keep.
    auto *value = h.find<QLabel>("labelPersistenceValue");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), QStringLiteral("600 samples"));
    h.find<QSlider>("sliderPersistence")->setValue(100);
    EXPECT_EQ(value->text(), QStringLiteral("500 samples"));
    h.find<QSlider>("sliderPersistence")->setValue(600);
    EXPECT_EQ(value->text(), QStringLiteral("0 samples"));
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

} // namespace
