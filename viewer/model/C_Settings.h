// The viewer's persistent settings: chart scales, RCS threshold, persistence, serial port name and the positions
// of the two windows, kept in an INI file. The window thread changes them while the device thread reads the
// accepted distance, so the numbers are atomics.
#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <atomic>

class C_Settings {
public:
    static constexpr const char *kFileName = "Corvane Vistrel";

    // Defaults, and the ranges of the window's sliders that every loaded value is held to.
    static constexpr int kDefaultMaxDistanceDisplayed = 100;
    static constexpr int kDefaultMaxDistanceAccepted = 800;
    static constexpr int kMinDistance = 100;
    static constexpr int kMaxDistance = 900;
    static constexpr int kMaxThreshold = 70;
    static constexpr int kMaxPersistence = 600;

    // Loads `filePath` (defaults where it is missing or unreadable) and holds the window positions to `screens`,
    // the geometries of the desktop's screens.
    explicit C_Settings(QString filePath = QString::fromLatin1(kFileName), QList<QRect> screens = {});
    // Saves.
    ~C_Settings();
    C_Settings(const C_Settings &) = delete;
    C_Settings &operator=(const C_Settings &) = delete;

    void load();
    // Writes the file atomically; false when it could not be written.
    bool save() const;

    // A window whose left or top edge lies outside every screen goes back to 0 with a default width or height.
    static void clampWindow(std::atomic<int> &left, std::atomic<int> &top, std::atomic<int> &width,
                            std::atomic<int> &height, const QList<QRect> &screens);

    // The settings of the main window, reached by the store, the charts and the comparison window.
    static C_Settings *current();
    static void setCurrent(C_Settings *settings);
    // The accepted distance of the current settings, or its default when there are none.
    static int acceptedDistance();

    QString serialPortName;
    std::atomic<int> maxDistanceDisplayed{kDefaultMaxDistanceDisplayed};
    std::atomic<int> maxDistanceAccepted{kDefaultMaxDistanceAccepted};
    std::atomic<int> rcsThreshold{0};
    std::atomic<int> samplesPersistence{0};
    std::atomic<int> formMainLeft{10};
    std::atomic<int> formMainTop{10};
    std::atomic<int> formMainWidth{1200};
    std::atomic<int> formMainHeight{1000};
    std::atomic<int> formComparisonLeft{10};
    std::atomic<int> formComparisonTop{10};
    std::atomic<int> formComparisonWidth{1200};
    std::atomic<int> formComparisonHeight{1000};

private:
    QString _filePath;
    QList<QRect> _screens;
};
