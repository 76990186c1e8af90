/*
 * Holds the viewer's settings in memory between an INI file read on construction and written back
 * on destruction. Loading forces distances, threshold and persistence into their limits and then
 * brings the window positions back onto the given screens. The numeric values are atomics, so one
 * thread can read a value while another changes it, though a group such as a window's four numbers
 * is not updated as one step. A global pointer names the current settings, through which
 * acceptedDistance serves the sample store.
 */
#include "C_Settings.h"

#include <QSettings>

#include <algorithm>
#include <limits>

namespace {

std::atomic<C_Settings *> g_currentSettings{nullptr};

constexpr int kResetWidth = 1280;
constexpr int kResetHeight = 800;

// The fallback applies only when the key is missing. Text such as "abc" becomes 0, which the
// callers with limits then clamp like any other number.
int readInt(const QSettings &file, const char *key, int fallback)
{
    // A value that is not a number reads as 0.
    return file.value(QLatin1String(key), fallback).toInt();
}

} // namespace

C_Settings::C_Settings(QString filePath, QList<QRect> screens)
    : _filePath(std::move(filePath)), _screens(std::move(screens))
{
    load();
}

C_Settings::~C_Settings()
{
    // The result is dropped here; a caller that must know whether the write worked has to call
    // save itself first.
    save();
}

void C_Settings::load()
{
    const QSettings file(_filePath, QSettings::IniFormat);
    serialPortName = file.value(QStringLiteral("SerialPortName"), QString()).toString();
    // An edited file must not hand a chart a zero scale or a negative count.
    maxDistanceDisplayed =
        std::clamp(readInt(file, "MaxDistanceDisplayed", kDefaultMaxDistanceDisplayed), kMinDistance, kMaxDistance);
    maxDistanceAccepted =
        std::clamp(readInt(file, "MaxDistanceAccepted", kDefaultMaxDistanceAccepted), kMinDistance, kMaxDistance);
    rcsThreshold = std::clamp(readInt(file, "RCSThreshold", 0), 0, kMaxThreshold);
    samplesPersistence = std::clamp(readInt(file, "SamplesPersistence", 0), 0, kMaxPersistence);
    formMainLeft = readInt(file, "FormMainLeft", 10);
    formMainTop = readInt(file, "FormMainTop", 10);
    formMainWidth = readInt(file, "FormMainWidth", 1200);
    formMainHeight = readInt(file, "FormMainHeight", 1000);
    formComparisonLeft = readInt(file, "FormComparisonLeft", 10);
    formComparisonTop = readInt(file, "FormComparisonTop", 10);
    formComparisonWidth = readInt(file, "FormComparisonWidth", 1200);
    formComparisonHeight = readInt(file, "FormComparisonHeight", 1000);
    // Needs all four values loaded, since a position outside the screens replaces the size as
    // well.
    clampWindow(formMainLeft, formMainTop, formMainWidth, formMainHeight, _screens);
    clampWindow(formComparisonLeft, formComparisonTop, formComparisonWidth, formComparisonHeight, _screens);
}

bool C_Settings::save() const
{
    // QSettings writes through a temporary file renamed over the old one.
    QSettings file(_filePath, QSettings::IniFormat);
    file.setAtomicSyncRequired(true);
    file.setValue(QStringLiteral("SerialPortName"), serialPortName);
    file.setValue(QStringLiteral("MaxDistanceDisplayed"), maxDistanceDisplayed.load());
    file.setValue(QStringLiteral("MaxDistanceAccepted"), maxDistanceAccepted.load());
    file.setValue(QStringLiteral("RCSThreshold"), rcsThreshold.load());
    file.setValue(QStringLiteral("SamplesPersistence"), samplesPersistence.load());
    file.setValue(QStringLiteral("FormMainLeft"), formMainLeft.load());
    file.setValue(QStringLiteral("FormMainTop"), formMainTop.load());
    file.setValue(QStringLiteral("FormMainWidth"), formMainWidth.load());
    file.setValue(QStringLiteral("FormMainHeight"), formMainHeight.load());
    file.setValue(QStringLiteral("FormComparisonLeft"), formComparisonLeft.load());
    file.setValue(QStringLiteral("FormComparisonTop"), formComparisonTop.load());
    file.setValue(QStringLiteral("FormComparisonWidth"), formComparisonWidth.load());
    file.setValue(QStringLiteral("FormComparisonHeight"), formComparisonHeight.load());
    // Writes now rather than when the object goes, so that the status below covers the write
    // itself.
    file.sync();
    return file.status() == QSettings::NoError;
}

// Tests the window's top left corner against one box around all screens, each axis on its own.
// With two screens spanning 0 to 3839 across, a left of 5000 becomes 0 with width 1280, while top
// and height stay if top is inside.
void C_Settings::clampWindow(std::atomic<int> &left, std::atomic<int> &top, std::atomic<int> &width,
                             std::atomic<int> &height, const QList<QRect> &screens)
{
    // With no screen every position counts as outside.
    int minLeft = std::numeric_limits<int>::max();
    int minTop = std::numeric_limits<int>::max();
    int maxRight = std::numeric_limits<int>::min();
    int maxBottom = std::numeric_limits<int>::min();
    for (const QRect &screen : screens) {
        minLeft = std::min(minLeft, screen.left());
        minTop = std::min(minTop, screen.top());
        maxRight = std::max(maxRight, screen.right());
        maxBottom = std::max(maxBottom, screen.bottom());
    }
    if (left < minLeft || left > maxRight) {
        left = 0;
        width = kResetWidth;
    }
    if (top < minTop || top > maxBottom) {
        top = 0;
        height = kResetHeight;
    }
}

C_Settings *C_Settings::current()
{
    return g_currentSettings.load();
}

void C_Settings::setCurrent(C_Settings *settings)
{
    // Only the pointer is kept, so the settings must outlive their time as the current ones.
    g_currentSettings.store(settings);
}

int C_Settings::acceptedDistance()
{
    // Loaded once, so the null test and the use see the same pointer even if setCurrent runs in
    // between.
    const C_Settings *settings = g_currentSettings.load();
    return settings != nullptr ? settings->maxDistanceAccepted.load() : kDefaultMaxDistanceAccepted;
}
