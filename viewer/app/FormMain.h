// The viewer's main window: a tool bar, the bubble chart and the two bar charts between their sliders, the log
// pane and, when the configuration application started the viewer, a dialog bar with the sensor id and OK and
// Cancel. It starts the parameter and device threads, decides its mode one second later, and closes itself when
// no parameters have arrived by its first watchdog tick.
#pragma once

#include "C_RcsFile.h"
#include "C_ThreadZANConnection.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QMargins>
#include <QMessageBox>
#include <QRect>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class C_ChartNotice;
class C_CountdownSlider;
class C_DataRendererBubbles;
class C_DataRendererFilteredChart;
class C_DataRendererInstantRCS;
class C_LogPane;
class C_RangesStatistics;
class C_SampleStore;
class C_Settings;
class C_SpokenNotice;
class FormFileComparison;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QVBoxLayout;

namespace ns_XUNConnection {
class C_ThreadXUNConnection;
class C_XUNParameters;
} // namespace ns_XUNConnection

class FormMain : public QMainWindow {
    Q_OBJECT

public:
    static constexpr const char *kVersion = "01.09.00";

    // What the window is connected to. The program uses the defaults; tests hand in their own parameters,
    // settings file and dialogs, and leave out the threads they do not exercise.
    struct Wiring {
        ns_XUNConnection::C_XUNParameters *parameters = nullptr; // the process-wide object when null
        C_RangesStatistics *statistics = nullptr;                // the process-wide record when null
        bool readStandardInput = true;
        bool startDeviceThread = true;
        // How long closing waits for the device thread before the result lines go out regardless; the thread
        // is still waited for, it ends after its current exchange.
        // Short: an answering controller ends an exchange in milliseconds, and OK or Cancel has already paused
        // half a second for it; closing stays under a second.
        std::chrono::milliseconds deviceStopWait{250};
        // How long closing then still waits before it leaves the thread to the end of the process (a
        // controller that takes connections and never answers holds a connection attempt for many seconds);
        // none: until it ends, for a thread whose parameters and statistics the window does not outlive.
        std::optional<std::chrono::milliseconds> deviceExitWait{std::chrono::milliseconds{100}};
        QString settingsPath; // the settings file of the working folder when empty
        // The area of the screen the window may take; the available area of the screen it opens on when none.
        std::optional<QRect> screenArea;
        // A chosen file name, or empty when the user chose none.
        std::function<QString(QWidget *parent, const QString &title, const QString &filter)> askSaveFile;
        std::function<QString(QWidget *parent, const QString &title, const QString &filter)> askOpenFile;
        // What puts a saved file in place; the file system's own writer when empty.
        C_RcsFile::Writer writeFile;
        // A box with an OK button.
        std::function<void(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)>
            showMessage;
    };

    explicit FormMain(QWidget *parent = nullptr);
    FormMain(QWidget *parent, Wiring wiring);
    ~FormMain() override;

    void appendLog(const QString &text);
    void appendLogValue(const QString &label, std::int32_t value);
    void initSerialPort();

    bool parameterMode() const { return _parameterMode; }
    // `wanted` moved and shrunk into `area` with room for the window's `frame` around it, never below `minimum`.
    static QRect fittedGeometry(const QRect &wanted, const QRect &area, const QMargins &frame, const QSize &minimum);
    // The name a saved file gets: ".rcs" added unless it ends in ".rcs" (in any case), so that Open lists it.
    static QString withRcsExtension(const QString &path);
    // A window closed while its device thread was still in an exchange has left the thread running, with the
    // sample store and the settings it uses; the process must then end without waiting for it.
    static bool deviceThreadLeftRunning();

    // The two resets as separate actions. No widget carries their names (Start performs both), so they are plain
    // functions: as slots named on_..., binding by name would look for the widgets and warn at every start.
    void on_buttonResetRanges_clicked();
    void on_buttonResetCharts_clicked();

public slots:
    void onRepaintTimer();
    void onStatisticsTimer();
    void onParametersWatchdog();

    void on_buttonOpenFile_clicked();
    void on_buttonSaveToFile_clicked();
    void on_buttonFilesCompare_clicked();
    void on_pushButtonClearLog_clicked();
    void on_buttonStartAcquiring_clicked();
    void on_buttonStopAcquiring_clicked();
    void on_buttonClose_clicked();
    void on_buttonIncrementThreshold_clicked();
    void on_buttonDecrementThreshold_clicked();
    void on_buttonIncrementDistanceVisualized_clicked();
    void on_buttonDecrementDistanceVisualized_clicked();
    void on_sliderThresholdLow_valueChanged(int value);
    void on_sliderPersistence_valueChanged(int value);
    void on_sliderMaxDistanceVisualized_valueChanged(int value);
    void on_sliderMaxDistanceAccepted_valueChanged(int value);
    void on_buttonXAxisBySample_clicked();
    void on_buttonXAxisByTime_clicked();
    void on_buttonSamplesAbove_clicked();
    void on_buttonSamplesBelow_clicked();
    void onSerialPortError(QSerialPort::SerialPortError error);
    void on_buttonShowAdvancedInfo_clicked();
    void on_buttonCancel_clicked();
    void on_buttonOk_clicked();
    void on_buttonShowLog_clicked();
    void on_buttonHideLog_clicked();

    void onDeviceFailed(ns_ZANConnection::C_ThreadZANConnection::Failure failure, quint32 start);
    void onControllerSilent(quint32 start);
    void onControllerAnswering(quint32 start);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    // The window's regions, top to bottom; each adds its row to `rows`.
    void setupToolbar(QWidget *central, QVBoxLayout *rows);
    void setupChartsRow(QWidget *central, QVBoxLayout *rows);
    void setupLogPane(QWidget *central, QVBoxLayout *rows);
    void setupDialogBar(QWidget *central, QVBoxLayout *rows);
    void setupStatusBar();
    // The charts row's columns from the left; each answers its layout, not yet placed.
    QVBoxLayout *setupDistanceAcceptedColumn(QWidget *central);
    QVBoxLayout *setupDistanceShownColumn(QWidget *central);
    QVBoxLayout *setupBubbleColumn(QWidget *central);
    void setupThresholdColumn(QWidget *central); // builds frameRCSSetting, which the row places
    QVBoxLayout *setupPersistenceColumn(QWidget *central);
    QVBoxLayout *setupRcsChartsColumn(QWidget *central);
    void retranslateUi();
    void retranslateAccessibleNames();
    // The constructor's steps after the widget tree, in their order.
    void startThreads();
    void reportReceivedParameters();
    void createChartsAndStores();
    void createTimers();
    void setControlsFromSettings();
    void placeWindow();
    // The window's minimum height: what the layout needs at the present width with its captions wrapped.
    void keepMinimumHeightForWrappedCaptions();
    void fitDistanceSliders();
    void applyBrandTheme();
    void applyParameters();
    void repaintCharts();
    void resetCharts();
    void resetRanges();
    void resetSuggestedRange();
    void message(QMessageBox::Icon icon, const QString &title, const QString &text);
    // A log line and how a screen reader hears it: said while the focus is in the log, or said by a notice that
    // shows the same words wherever the focus is.
    enum class LogLine { Said, SaidByItsNotice };
    void addLogLine(const QString &text, LogLine voice);
    QString fileNameOnly(const QString &path) const;
    // Shows the name of the file saved or opened, and says it to a screen reader, whose focus is elsewhere.
    void showFileName(const QString &path);
    // Says the caption of the slider that a plus or minus button has just stepped.
    void sayStepped(const QLabel *caption);
    // The file dialog's chosen file, or empty.
    QString askFile(const QString &title, const QString &filter, QFileDialog::AcceptMode mode);
    // Runs one of the window's dialogs (a file dialog, a message box) and gives the keyboard back to the control
    // that opened it, in the window made active again, however the dialog was closed.
    int runDialog(QDialog &dialog);
    // "Reading error" or "Writing error", the file and the reason, one a line.
    static QString fileErrorText(const QString &what, const C_RcsFile &file);
    static QString failureText(ns_ZANConnection::C_ThreadZANConnection::Failure failure);
    static QString silenceText();
    static QString answeringAgainText();
    QRect screenArea(const QRect &wanted) const;
    // Shows one of a pair of buttons in place of the other, passing the focus on.
    void swapButtons(QPushButton *shown, QPushButton *hidden);
    // The number of samples the persistence slider stands for, in its caption and as its spoken value.
    void showPersistence();
    // Ends the acquisition flag, closes the serial port if open, and closes the window.
    void closeWindow();

    Wiring _wiring;
    ns_XUNConnection::C_XUNParameters &_parameters;
    C_RangesStatistics &_statistics;
    bool _parameterMode = false;
    bool _advancedCharts = false;
    bool _fitted = false; // the first show has fitted the window into its screen
    int _repaintCounter = 0;
    QSerialPort _serialPort;
    QStringList _unsaidLogLines; // new lines of the log, said at the next turn of the event loop

    ns_ZANConnection::C_ThreadZANConnection *_deviceThread = nullptr;
    C_Settings *_settings = nullptr;
    C_SampleStore *_store = nullptr;
    QTimer *_repaintTimer = nullptr;
    QTimer *_statisticsTimer = nullptr;
    QTimer *_watchdog = nullptr;

    C_DataRendererBubbles *_bubbles = nullptr;
    C_DataRendererInstantRCS *_rcsChart = nullptr;
    C_DataRendererFilteredChart *_filteredChart = nullptr;

    // The widgets whose object names bind the slots (tests find them by these names too).
    QFrame *frameToolbar = nullptr;
    QLabel *labelAppLogo = nullptr;
    QPushButton *buttonSaveToFile = nullptr;
    QPushButton *buttonOpenFile = nullptr;
    QLabel *labelFileNameCaption = nullptr;
    QLabel *labelFileName = nullptr;
    C_SpokenNotice *noticeSpoken = nullptr; // in the file name's label, outside the layout: heard, never seen
    QPushButton *buttonFilesCompare = nullptr;
    QPushButton *buttonStartAcquiring = nullptr;
    QPushButton *buttonStopAcquiring = nullptr;
    QPushButton *buttonShowAdvancedInfo = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *labelMaxDistanceAccepted = nullptr;
    QSlider *sliderMaxDistanceAccepted = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *labelMaxDistanceVisualized = nullptr;
    QPushButton *buttonIncrementDistanceVisualized = nullptr;
    QSlider *sliderMaxDistanceVisualized = nullptr;
    QPushButton *buttonDecrementDistanceVisualized = nullptr;
    QLabel *labelMinDistance = nullptr;
    QLabel *labelMaxDistance = nullptr;
    QLabel *labelMinAngle = nullptr;
    QLabel *labelMaxAngle = nullptr;
    QFrame *framePlaceHolderLeft = nullptr;
    C_ChartNotice *labelControllerNotice = nullptr; // over the bubble chart, outside the layout
    QPushButton *buttonSamplesAbove = nullptr;
    QLabel *labelBubbleShowingMode = nullptr;
    QPushButton *buttonSamplesBelow = nullptr;
    QFrame *frameRCSSetting = nullptr;
    QLabel *labelRCSCaption = nullptr;
    QLabel *labelRCSThreshold = nullptr;
    QPushButton *buttonIncrementThreshold = nullptr;
    QSlider *sliderThresholdLow = nullptr;
    QPushButton *buttonDecrementThreshold = nullptr;
    QLabel *labelSuggestedRange = nullptr;
    QLabel *labelSuggestedRangeMin = nullptr;
    QLabel *labelSuggestedRangeMax = nullptr;
    QLabel *labelPersistence = nullptr;
    QLabel *labelPersistenceValue = nullptr;
    QLabel *label_5 = nullptr;
    C_CountdownSlider *sliderPersistence = nullptr;
    QLabel *label_6 = nullptr;
    QLabel *labelMinRCSNormalized = nullptr;
    QLabel *labelMaxRCSNormalized = nullptr;
    QFrame *framePlaceHolderRightTop = nullptr;
    QPushButton *buttonXAxisBySample = nullptr;
    QPushButton *buttonXAxisType = nullptr;
    QPushButton *buttonXAxisByTime = nullptr;
    QFrame *framePlaceHolderRightBottom = nullptr;
    QFrame *frameLogArea = nullptr;
    QLabel *labelActionsLog = nullptr;
    C_LogPane *plainTextEditRawData = nullptr;
    QPushButton *pushButtonClearLog = nullptr;
    QPushButton *buttonClose = nullptr;
    QFrame *frameDialogButtons = nullptr;
    QLabel *label_4 = nullptr;
    QLabel *labelCommunicationChannel = nullptr;
    QLabel *labelSensorIdCaption = nullptr;
    QLabel *labelSensorId = nullptr;
    QPushButton *buttonShowLog = nullptr;
    QPushButton *buttonHideLog = nullptr;
    QPushButton *buttonCancel = nullptr;
    QPushButton *buttonOk = nullptr;

public:
    QTimer *repaintTimer() const { return _repaintTimer; }
    QTimer *statisticsTimer() const { return _statisticsTimer; }
    // None unless the wiring starts it.
    ns_ZANConnection::C_ThreadZANConnection *deviceThread() const { return _deviceThread; }
};
