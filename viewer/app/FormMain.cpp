// The main window's behaviour: start-up and closing, the threads and timers, the slots, files, dialogs and status.
#include "FormMain.h"
#include "FormMainInternal.h"

#include "C_ChartNotice.h"
#include "C_CountdownSlider.h"
#include "C_DataRendererBubbles.h"
#include "C_DataRendererFilteredChart.h"
#include "C_DataRendererInstantRCS.h"
#include "C_LogPane.h"
#include "C_RangesStatistics.h"
#include "C_RcsFile.h"
#include "C_SampleStore.h"
#include "C_Settings.h"
#include "C_SpokenNotice.h"
#include "C_ThreadXUNConnection.h"
#include "C_ThreadZANConnection.h"
#include "C_XUNParameters.h"
#include "Clock.h"
#include "FormFileComparison.h"
#include "ShownTextAccessibility.h"
#include "TextBreaks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <atomic>

using ns_FormMain::kChartMinimumWidth;
using ns_FormMain::showPicture;

namespace {

constexpr int kRepaintIntervalMs = 15;
constexpr int kStatisticsIntervalMs = 200;
constexpr int kWatchdogIntervalMs = 1000;
constexpr std::chrono::milliseconds kParameterWait{1000};
constexpr std::chrono::milliseconds kStopPause{500};
// The window's frame around the place it is given, before the window manager has told its size: the title bar
// above the window stays on the screen.
constexpr QMargins kFrameAllowance(4, 32, 4, 4);

// The parameter thread of the process: standard input may never close, so it is never waited for; it is started
// once (the input is read once) and never deleted.
ns_XUNConnection::C_ThreadXUNConnection *g_parameterThread = nullptr;

std::atomic<bool> g_deviceThreadLeftRunning{false};

// A list open over a modal dialog is one of the dialog's own (its name completer's). Return on a typed name reaches
// the name field (a screen reader hands keys on later, past the list) and accepts the dialog while the list stays
// open: Qt then takes no notice of the window manager giving the keyboard back to the main window, which is left
// without a focused control. The list is closed first, as Escape closes it.
void closeOpenList()
{
    if (QWidget *list = QApplication::activePopupWidget(); list != nullptr) {
        list->hide();
    }
}

// The window's file dialog, to open or to save. Saving, it gives the chosen name its ".rcs" before it accepts it,
// so that it asks before replacing the file that gets written, not the one typed. Opening, a name that names no file
// stands for the file that Save gave that name, with ".rcs", when there is one. When the dialog stays open (the
// replace prompt answered No) the name field holds again what the user typed.
class RcsFileDialog : public QFileDialog {
public:
    RcsFileDialog(QWidget *parent, const QString &title, const QString &filter, QFileDialog::AcceptMode mode)
        : QFileDialog(parent, title, QStringLiteral("."), filter)
    {
        setAcceptMode(mode);
        if (mode == QFileDialog::AcceptSave) {
            setOption(QFileDialog::DontUseNativeDialog);
        } else {
            setFileMode(QFileDialog::ExistingFile);
        }
    }

    void accept() override
    {
        // Before the replace prompt too, which would open under the list.
        closeOpenList();
        auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QString named = nameMeant();
        if (name == nullptr || named.isEmpty()) {
            QFileDialog::accept();
            return;
        }
        const QString typed = name->text();
        const QString folder = directory().absolutePath();
        selectFile(named);
        // selectFile leaves alone a name field that has the focus, as it has while the user types.
        name->setText(named);
        QFileDialog::accept();
        if (isVisible()) {
            // The typed name may hold a folder, from which selectFile went into it.
            if (directory().absolutePath() != folder) {
                setDirectory(folder);
            }
            name->setText(typed);
        }
    }

private:
    // The file the chosen name stands for when it is not the name itself, or empty.
    QString nameMeant() const
    {
        const QStringList chosen = selectedFiles();
        if (chosen.isEmpty()) {
            return {};
        }
        const QFileInfo info(chosen.constFirst());
        const QString named = FormMain::withRcsExtension(chosen.constFirst());
        if (named == chosen.constFirst() || info.isDir()) {
            return {};
        }
        if (acceptMode() == QFileDialog::AcceptSave) {
            return named;
        }
        return !info.exists() && QFileInfo(named).isFile() ? named : QString();
    }
};

QList<QRect> screenGeometries()
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens()) {
        screens.append(screen->geometry());
    }
    return screens;
}

} // namespace

FormMain::FormMain(QWidget *parent) : FormMain(parent, Wiring{}) {}

FormMain::FormMain(QWidget *parent, Wiring wiring)
    : QMainWindow(parent), _wiring(std::move(wiring)),
      _parameters(_wiring.parameters != nullptr ? *_wiring.parameters : ns_XUNConnection::C_XUNParameters::instance()),
      _statistics(_wiring.statistics != nullptr ? *_wiring.statistics : C_RangesStatistics::instance())
{
    setupUi(); // the widget tree and the slots bound by name
    startThreads();

    // The configuration application has a second to send the parameters.
    Corvane::processClock().sleepFor(kParameterWait);
    _parameterMode = _parameters.isReceived();

    applyBrandTheme();
    if (_parameterMode) {
        reportReceivedParameters();
    }
    setWindowTitle(QStringLiteral("Vistrel Tool (ver. %1)").arg(QLatin1String(kVersion)));
    createChartsAndStores();
    createTimers();
    setControlsFromSettings();

    if (!_parameterMode) {
        initSerialPort();
    }
    frameDialogButtons->setVisible(_parameterMode);
    buttonClose->setVisible(!_parameterMode);
    if (_parameterMode) {
        applyParameters();
    }
    placeWindow();
    fitDistanceSliders();
    // The focus starts on what the user comes to set, not on a tool bar button that a stray key would press.
    sliderThresholdLow->setFocus(Qt::OtherFocusReason);
    // The edition and the connection are known now.
    retranslateAccessibleNames();
}

// The parameter reader (when the parameters come on standard input) and the device thread.
void FormMain::startThreads()
{
    if (_wiring.readStandardInput && g_parameterThread == nullptr) {
        g_parameterThread = new ns_XUNConnection::C_ThreadXUNConnection(_parameters);
        g_parameterThread->start();
    }
    if (_wiring.startDeviceThread) {
        _deviceThread = new ns_ZANConnection::C_ThreadZANConnection(_parameters, _statistics);
        connect(_deviceThread, &ns_ZANConnection::C_ThreadZANConnection::deviceFailed, this, &FormMain::onDeviceFailed,
                Qt::QueuedConnection);
        connect(_deviceThread, &ns_ZANConnection::C_ThreadZANConnection::controllerSilent, this,
                &FormMain::onControllerSilent, Qt::QueuedConnection);
        connect(_deviceThread, &ns_ZANConnection::C_ThreadZANConnection::controllerAnswering, this,
                &FormMain::onControllerAnswering, Qt::QueuedConnection);
        _deviceThread->start();
    }
}

// The channel's picture, and the sensor model and power mode in the log.
void FormMain::reportReceivedParameters()
{
    showPicture(labelCommunicationChannel, _parameters.protocol() == ns_XUNConnection::C_XUNParameters::ProtocolUsb
                                               ? QStringLiteral(":/Res/Res/USB_logo.png")
                                               : QStringLiteral(":/Res/Res/HTTPS_logo.png"));
    const int device = _parameters.device();
    appendLog(QStringLiteral("Sensor model ") + QLatin1String(device == 1 ? "R610" : device == 2 ? "R630" : "UNKNOWN"));
    static const char *const kPowerModes[] = {"UNKNOWN", "Full", "Reduced", "WorldWide"};
    const int mode = _parameters.powerMode();
    appendLog(QStringLiteral("Sensor power mode ") + QLatin1String(kPowerModes[mode >= 1 && mode <= 3 ? mode : 0]));
}

void FormMain::createChartsAndStores()
{
    _bubbles = new C_DataRendererBubbles(framePlaceHolderLeft, false);
    _bubbles->setFieldSource([parameters = &_parameters] { return parameters->fieldSet(); });
    _rcsChart = new C_DataRendererInstantRCS(framePlaceHolderRightTop, tr("RCS chart"));
    _filteredChart = new C_DataRendererFilteredChart(framePlaceHolderRightBottom);
    // Their titles, in the window's language, stay whole however small the window gets.
    framePlaceHolderRightTop->setMinimumHeight(
        std::max(ns_FormMain::kChartMinimumHeight, _rcsChart->usableHeight(kChartMinimumWidth)));
    framePlaceHolderRightBottom->setMinimumHeight(
        std::max(ns_FormMain::kChartMinimumHeight, _filteredChart->usableHeight(kChartMinimumWidth)));
    _settings = new C_Settings(_wiring.settingsPath.isEmpty() ? QString::fromLatin1(C_Settings::kFileName)
                                                              : _wiring.settingsPath,
                               screenGeometries());
    C_Settings::setCurrent(_settings);
    _store = new C_SampleStore;
    C_SampleStore::setCurrent(_store);
}

// The repaint and statistics timers wait for the acquisition; the parameters' watchdog runs from now on.
void FormMain::createTimers()
{
    _repaintTimer = new QTimer(this);
    connect(_repaintTimer, &QTimer::timeout, this, &FormMain::onRepaintTimer);
    _statisticsTimer = new QTimer(this);
    connect(_statisticsTimer, &QTimer::timeout, this, &FormMain::onStatisticsTimer);
    _watchdog = new QTimer(this);
    connect(_watchdog, &QTimer::timeout, this, &FormMain::onParametersWatchdog);
    _watchdog->start(kWatchdogIntervalMs);
}

// Labels and sliders from the settings (a changed value runs the slider's slot), then the tool tips and the
// buttons that start hidden.
void FormMain::setControlsFromSettings()
{
    labelRCSThreshold->clear();
    labelMaxDistanceVisualized->clear();
    labelMaxDistanceAccepted->clear();
    sliderThresholdLow->setMaximum(C_Settings::kMaxThreshold);
    sliderThresholdLow->setValue(_settings->rcsThreshold);
    sliderPersistence->setMaximum(C_Settings::kMaxPersistence);
    sliderPersistence->setValue(_settings->samplesPersistence);
    sliderMaxDistanceVisualized->setValue(_settings->maxDistanceDisplayed);
    sliderMaxDistanceAccepted->setValue(_settings->maxDistanceAccepted);
    showPersistence();

    labelPersistence->setToolTip(tr("Select number of samples, starting from latest, shown on the bubble chart"));
    _rcsChart->setToolTip(tr("Raw RCS converted in dBs, then compensated on azimuth and range"));
    _filteredChart->setToolTip(tr("RCS averaged on a small set of samples and only on the highest RCS values.\n"
                                  "   The confidence index refers to the number of samples concurring to the "
                                  "average calculation"));
    labelFileName->clear();
    buttonXAxisBySample->hide();
    buttonXAxisByTime->hide();
    buttonXAxisType->hide();
}

// The stored place (the first show fits it into the screen) and the panels that start hidden.
void FormMain::placeWindow()
{
    setGeometry(_settings->formMainLeft, _settings->formMainTop, _settings->formMainWidth, _settings->formMainHeight);
    labelMinRCSNormalized->hide();
    labelMaxRCSNormalized->hide();
    buttonFilesCompare->hide();
    frameLogArea->hide();
    buttonHideLog->hide();
    buttonStopAcquiring->hide();
}

// With the parameters given, the distance sliders follow the farthest field end.
void FormMain::fitDistanceSliders()
{
    std::int32_t farthest = 0;
    for (int i = 0; i < 4; ++i) {
        farthest = std::max(farthest, _parameters.fieldAt(i).cumulativeEnd);
    }
    if (_parameterMode && farthest != 0) {
        sliderMaxDistanceAccepted->setValue(farthest);
        sliderMaxDistanceVisualized->setValue(farthest >= 890 ? 900 : farthest + 10);
    }
}

FormMain::~FormMain()
{
    // The device thread writes into the store and reads the settings: it ends first, after its current exchange.
    if (_deviceThread != nullptr) {
        _deviceThread->requestStop();
        if (!_deviceThread->wait(QDeadlineTimer(_wiring.deviceStopWait))) {
            // A controller that is slow to answer (a connection attempt retries for many seconds) must not keep
            // the configuration application from its answer.
            _parameters.writeResult();
            const bool ended = _wiring.deviceExitWait ? _deviceThread->wait(QDeadlineTimer(*_wiring.deviceExitWait))
                                                      : _deviceThread->wait();
            if (!ended) {
                // Nor from the end of the process: the thread keeps what it uses, the settings are saved now,
                // and the process ends without it.
                g_deviceThreadLeftRunning.store(true);
                (void)_settings->save();
                _deviceThread = nullptr;
                _store = nullptr;
                _settings = nullptr;
            }
        }
        delete _deviceThread;
        _deviceThread = nullptr;
    }
    delete _statisticsTimer;
    delete _repaintTimer;
    delete _watchdog;
    if (_store != nullptr) {
        C_SampleStore::setCurrent(nullptr);
        delete _store;
    }
    if (_settings != nullptr) {
        C_Settings::setCurrent(nullptr);
        delete _settings; // saves
    }
}

QRect FormMain::fittedGeometry(const QRect &wanted, const QRect &area, const QMargins &frame, const QSize &minimum)
{
    const QRect room = area.marginsRemoved(frame);
    const QSize size = wanted.size().boundedTo(room.size()).expandedTo(minimum);
    const int x = std::clamp(wanted.x(), room.left(), std::max(room.left() + room.width() - size.width(), room.left()));
    const int y = std::clamp(wanted.y(), room.top(), std::max(room.top() + room.height() - size.height(), room.top()));
    return QRect(QPoint(x, y), size);
}

QRect FormMain::screenArea(const QRect &wanted) const
{
    if (_wiring.screenArea) {
        return *_wiring.screenArea;
    }
    const QScreen *screen = QGuiApplication::screenAt(wanted.topLeft());
    if (screen == nullptr) {
        screen = QGuiApplication::screenAt(wanted.center());
    }
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : wanted;
}

bool FormMain::deviceThreadLeftRunning()
{
    return g_deviceThreadLeftRunning.load();
}

void FormMain::applyParameters()
{
    const std::int32_t sensorId = _parameters.getSensorId();
    appendLogValue(QStringLiteral("Sensor Id: "), sensorId);
    labelSensorId->setText(QString::number(sensorId));
    sliderThresholdLow->setValue(_parameters.getRcs());
    for (int i = 0; i < 4; ++i) {
        const C_FieldGeometry field = _parameters.fieldAt(i);
        const QString n = QString::number(i + 1);
        appendLogValue(tr("Field %1 length [cm]: ").arg(n), field.length);
        appendLogValue(tr("Field %1 left angle [deg]: ").arg(n), field.fovLeft);
        appendLogValue(tr("Field %1 right angle [deg]: ").arg(n), field.fovRight);
    }
}

void FormMain::appendLog(const QString &text)
{
    addLogLine(text, LogLine::Said);
}

void FormMain::addLogLine(const QString &text, LogLine voice)
{
    // A notice's text comes with the marks of its line breaks, which the log does not break at.
    const QString line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(":   ") +
                         ns_TextBreaks::withoutMarks(text);
    plainTextEditRawData->appendLine(line);
    // A screen reader does not read out text that comes into the pane by itself: while its focus is in the log, each
    // new line is said as a notice, as a sighted user sees it come. The lines of one moment are said together. A
    // warning's own notice says its line.
    if (voice == LogLine::Said && plainTextEditRawData->hasFocus()) {
        _unsaidLogLines.append(line);
        if (_unsaidLogLines.size() == 1) {
            QTimer::singleShot(0, this, [this] {
                noticeSpoken->say(_unsaidLogLines.join(QLatin1Char('\n')));
                _unsaidLogLines.clear();
            });
        }
    }
}

void FormMain::appendLogValue(const QString &label, std::int32_t value)
{
    appendLog(label + QLatin1Char(' ') + QString::number(value));
}

void FormMain::initSerialPort()
{
    const QString name = _settings->serialPortName;
    appendLog(QStringLiteral("Initialising COM port ") + name + QStringLiteral(", wait please"));
    connect(&_serialPort, &QSerialPort::errorOccurred, this, &FormMain::onSerialPortError, Qt::UniqueConnection);
    if (_serialPort.isOpen()) {
        _serialPort.close();
    }
    _serialPort.setPortName(name);
    _serialPort.setBaudRate(115200, QSerialPort::AllDirections);
    _serialPort.setDataBits(QSerialPort::Data8);
    _serialPort.setStopBits(QSerialPort::OneStop);
    _serialPort.setParity(QSerialPort::NoParity);
    _serialPort.setFlowControl(QSerialPort::NoFlowControl);
    if (_serialPort.open(QIODevice::ReadOnly)) {
        appendLog(name + QStringLiteral(" init OK"));
        _serialPort.flush();
    } else {
        appendLog(name + QStringLiteral(" init failed"));
    }
}

void FormMain::onSerialPortError(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::NoError) {
        appendLogValue(QStringLiteral("Serial port error:"), static_cast<std::int32_t>(error));
    }
}

void FormMain::onRepaintTimer()
{
    switch (_repaintCounter) {
    case 0: _bubbles->update(); break;
    case 1: _rcsChart->update(); break;
    default: _filteredChart->update(); break;
    }
    _repaintCounter = (_repaintCounter + 1) % 3;
}

void FormMain::onStatisticsTimer()
{
    const C_Ranges ranges = _statistics.ranges();
    const auto showMin = [](QLabel *label, const QString &prefix, std::int32_t value) {
        if (value != C_Ranges::kEmptyMin) {
            label->setText(prefix + QString::number(value));
        }
    };
    const auto showMax = [](QLabel *label, const QString &prefix, std::int32_t value) {
        if (value != C_Ranges::kEmptyMax) {
            label->setText(prefix + QString::number(value));
        }
    };
    showMin(labelMinAngle, tr("Min angle [deg]: "), ranges.minAzimuth);
    showMax(labelMaxAngle, tr("Max angle [deg]: "), ranges.maxAzimuth);
    showMin(labelMinDistance, tr("Min distance [cm]: "), ranges.minDistance);
    showMax(labelMaxDistance, tr("Max distance [cm]: "), ranges.maxDistance);
    showMin(labelMinRCSNormalized, tr("Min RCS: "), ranges.minRcsDb);
    showMax(labelMaxRCSNormalized, tr("Max RCS: "), ranges.maxRcsDb);
    if (!_advancedCharts) {
        _rcsChart->computeAverage();
        _filteredChart->computeFiltered();
        _filteredChart->computeSummary();
    }
    if (_rcsChart->averageDb() != 0) {
        labelSuggestedRangeMin->setText(QStringLiteral("Min: ") +
                                        QString::number(std::max<std::int32_t>(_rcsChart->averageDb(), 1)));
    }
    if (_filteredChart->averageDb() != 0) {
        labelSuggestedRangeMax->setText(QStringLiteral("Max: ") +
                                        QString::number(std::max<std::int32_t>(_filteredChart->averageDb(), 1)));
    }
}

void FormMain::onParametersWatchdog()
{
    if (!_parameters.isReceived()) {
        close();
    }
}

QString FormMain::failureText(ns_ZANConnection::C_ThreadZANConnection::Failure failure)
{
    using Failure = ns_ZANConnection::C_ThreadZANConnection::Failure;
    switch (failure) {
    case Failure::LoginRefused:
        return tr("Login refused by the controller: check the user name and password, then press START again");
    case Failure::NotSupported: return tr("The controller's firmware is not supported by this viewer");
    case Failure::NoProtocol: return tr("No usable connection type: the viewer reads the controller over USB or HTTPS");
    case Failure::NoConnection: break;
    }
    return tr("The controller does not answer: check the cable or the address, then press START again");
}

void FormMain::onDeviceFailed(ns_ZANConnection::C_ThreadZANConnection::Failure failure, quint32 start)
{
    // A report of an acquisition that has ended, or of an earlier Start, is stale.
    if (!_statistics.acquiring.load(std::memory_order_acquire) || _deviceThread == nullptr ||
        start != _deviceThread->startCount()) {
        return;
    }
    _statistics.acquiring.store(false, std::memory_order_release);
    _repaintTimer->stop();
    swapButtons(buttonStartAcquiring, buttonStopAcquiring);
    const QString text = failureText(failure);
    addLogLine(text, LogLine::SaidByItsNotice);
    // Where the notice of a silent controller stands, in its place, until the next Start: seen at a glance, and
    // the window's layout stays as it is.
    labelControllerNotice->showNotice(text, C_ChartNotice::Tone::Failure);
}

QString FormMain::silenceText()
{
    return tr("The controller does not answer: waiting for it (STOP ends the acquisition)");
}

void FormMain::onControllerSilent(quint32 start)
{
    // The acquisition goes on (the thread still waits and tries again): only the user learns why nothing comes.
    if (!_statistics.acquiring.load(std::memory_order_acquire) || _deviceThread == nullptr ||
        start != _deviceThread->startCount()) {
        return;
    }
    addLogLine(silenceText(), LogLine::SaidByItsNotice);
    labelControllerNotice->showNotice(silenceText());
}

void FormMain::onControllerAnswering(quint32)
{
    // A failure's notice stays: only the wait has ended.
    if (labelControllerNotice->tone() != C_ChartNotice::Tone::Waiting) {
        return;
    }
    const bool waited = !labelControllerNotice->isHidden();
    labelControllerNotice->hideNotice();
    // A sighted user sees the notice go; a screen reader, whose last word was that the controller does not answer,
    // is told that it answers again.
    if (waited) {
        noticeSpoken->say(answeringAgainText());
    }
}

QString FormMain::answeringAgainText()
{
    return tr("The controller answers again");
}

void FormMain::swapButtons(QPushButton *shown, QPushButton *hidden)
{
    // The counterpart comes and takes the focus before the pressed button goes: a focused button that is hidden hands
    // the focus to the next one in the chain (Show advanced charts, Cancel), which a screen reader would name, and a
    // hidden button takes no focus. While both are shown the window's own layout holds still: the two side by side
    // would set the window's minimum width, and a window at its minimum width would grow by a button for good. The
    // layouts between the buttons and the window are settled with the one button before the window's layout
    // resumes, so that it never sees the size they had with both.
    const bool focused = hidden->hasFocus();
    QLayout *windowLayout = layout();
    windowLayout->setEnabled(false);
    shown->show();
    if (focused) {
        shown->setFocus(Qt::OtherFocusReason);
    }
    hidden->hide();
    for (QWidget *widget = hidden->parentWidget(); widget != nullptr && widget != this;
         widget = widget->parentWidget()) {
        if (widget->layout() != nullptr) {
            widget->layout()->activate();
        }
    }
    windowLayout->setEnabled(true);
    windowLayout->invalidate();
}

void FormMain::showPersistence()
{
    const QString shown = tr("%1 samples").arg(sliderPersistence->shownValue());
    labelPersistenceValue->setText(shown);
    sliderPersistence->setValueText(shown);
}

void FormMain::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_1) {
        appendLog(QStringLiteral("Key 1 pressed"));
        return;
    }
    // The log is for reading: no other key that it leaves does anything there. One habitual Return while reading would
    // otherwise confirm the threshold and close the window, Escape cancel it.
    if (focusWidget() == plainTextEditRawData) {
        return;
    }
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) {
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on a focused button presses that button, as on every desktop (Cancel cancels, Save opens the save
    // dialog): the window's buttons are no dialog's default buttons, so the key comes here. Held down, it presses
    // once.
    if (auto *button = qobject_cast<QAbstractButton *>(focusWidget()); enter && button != nullptr) {
        if (!event->isAutoRepeat() && button->isVisible() && button->isEnabled()) {
            const bool putsViewInForce =
                (button == buttonSamplesAbove || button == buttonSamplesBelow) && !button->isChecked();
            button->click();
            // A screen reader says a radio button's new state when Space changes it, never when Return does: the
            // view put in force is said as the picture between the views names it.
            if (putsViewInForce) {
                noticeSpoken->say(labelBubbleShowingMode->accessibleName());
            }
        }
        return;
    }
    // The keys of a dialog, while the window is one (parameter mode): Escape cancels wherever the focus is but in the
    // log, and Enter elsewhere than on a button or in the log (on a slider, where the user sets the threshold)
    // confirms. A dialog of the window that is open takes its keys itself.
    if (!_parameterMode) {
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        on_buttonCancel_clicked();
    } else if (enter) {
        on_buttonOk_clicked();
    }
}

bool FormMain::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // A pane shown or hidden, or a text changed: the layout has just set the window's minimum size anew.
    if (event->type() == QEvent::LayoutRequest) {
        keepMinimumHeightForWrappedCaptions();
    }
    return handled;
}

void FormMain::keepMinimumHeightForWrappedCaptions()
{
    // The layout's minimum counts each caption that wraps at its own lines only; the narrower the window, the more
    // lines they take, and at the minimum height the layout would squeeze the buttons, sliders and charts below
    // their minimum to make room for them. The height the layout needs at the window's present width (never below
    // its minimum width) is the window's minimum height, so a narrower window gets a higher minimum.
    QLayout *rows = centralWidget()->layout();
    if (rows == nullptr || !rows->hasHeightForWidth()) {
        return;
    }
    const QSize least = rows->totalMinimumSize();
    const int width = std::max(centralWidget()->width(), least.width());
    const int around = height() - centralWidget()->height(); // what the window shows beside it: nothing so far
    const int needed = std::max(rows->totalMinimumHeightForWidth(width), least.height()) + std::max(around, 0);
    if (minimumHeight() != needed) {
        setMinimumHeight(needed);
    }
}

void FormMain::showEvent(QShowEvent *event)
{
    if (!_fitted) {
        // The stored place may come from a larger screen or another scaling: the window is moved and shrunk into
        // the screen it opens on, with room for its title bar, once its styled minimum size is known.
        _fitted = true;
        ensurePolished();
        const QRect wanted = geometry();
        const QRect fitted = fittedGeometry(wanted, screenArea(wanted), kFrameAllowance, minimumSizeHint());
        if (fitted != wanted) {
            setGeometry(fitted);
        }
    }
    QMainWindow::showEvent(event);
}

void FormMain::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // The same rectangle as the one restored, without the frame: saving the frame's corner and restoring the
    // inner one would move the window by the frame at every start.
    if (_parameters.isReceived() && _settings != nullptr) {
        _settings->formMainLeft = geometry().x();
        _settings->formMainTop = geometry().y();
    }
}

void FormMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) {
        keepMinimumHeightForWrappedCaptions();
    }
    if (_parameters.isReceived() && _settings != nullptr) {
        _settings->formMainWidth = geometry().width();
        _settings->formMainHeight = geometry().height();
    }
}

void FormMain::repaintCharts()
{
    _bubbles->update();
    _rcsChart->update();
    _filteredChart->update();
}

void FormMain::resetCharts()
{
    appendLog(QStringLiteral("Charts reset"));
    _store->reset();
    repaintCharts();
    labelFileName->clear();
    resetSuggestedRange();
}

void FormMain::resetSuggestedRange()
{
    // The statistics update leaves the range alone while the charts hold no value: it is cleared with them.
    labelSuggestedRangeMin->setText(tr("Min"));
    labelSuggestedRangeMax->setText(tr("Max"));
}

void FormMain::resetRanges()
{
    _statistics.reset();
    appendLog(QStringLiteral("Ranges reset"));
}

void FormMain::message(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    if (_wiring.showMessage) {
        _wiring.showMessage(this, icon, title, text);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, this);
    runDialog(box);
}

int FormMain::runDialog(QDialog &dialog)
{
    const QPointer<QWidget> opener = focusWidget();
    const int result = dialog.exec();
    closeOpenList();
    // The control that opened the dialog takes the keyboard again, whatever closed the dialog: given while the
    // window is not yet active, it is the control that the window's activation focuses, and a screen reader names
    // it. Without a focused control a stray Return would confirm the whole window.
    if (opener != nullptr && opener->isVisible() && opener->isEnabled()) {
        opener->setFocus(Qt::OtherFocusReason);
    }
    activateWindow();
    // The window manager may have given the window the keyboard back while a list of the dialog was still open, and
    // Qt took no notice of it then: Qt is told so now, or no control of the window would get the focus.
    if (QGuiApplication::focusWindow() == windowHandle() && QApplication::activeWindow() != this &&
        QApplication::activePopupWidget() == nullptr && QApplication::activeModalWidget() == nullptr) {
        QApplication::setActiveWindow(this);
    }
    return result;
}

QString FormMain::fileNameOnly(const QString &path) const
{
    return QFileInfo(path).fileName();
}

QString FormMain::withRcsExtension(const QString &path)
{
    const QFileInfo info(path);
    if (info.fileName().isEmpty() || info.fileName().endsWith(QLatin1String(".rcs"), Qt::CaseInsensitive)) {
        return path;
    }
    return path + (path.endsWith(QLatin1Char('.')) ? QStringLiteral("rcs") : QStringLiteral(".rcs"));
}

QString FormMain::askFile(const QString &title, const QString &filter, QFileDialog::AcceptMode mode)
{
    RcsFileDialog dialog(this, title, filter, mode);
    if (runDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

QString FormMain::fileErrorText(const QString &what, const C_RcsFile &file)
{
    QString reason;
    switch (file.failure()) {
    case C_RcsFile::Failure::NotAFile: reason = tr("This is not a file."); break;
    case C_RcsFile::Failure::TooLarge: reason = tr("The file is too large to hold RCS data."); break;
    case C_RcsFile::Failure::NotRcsData: reason = tr("The file holds no RCS data."); break;
    case C_RcsFile::Failure::CannotWrite:
        // What the user can mend is said in the window's language; anything else in the system's words.
        switch (file.cause()) {
        case C_RcsFile::Cause::NoSpace: reason = tr("There is no space left on the drive."); break;
        case C_RcsFile::Cause::ReadOnly: reason = tr("The drive is read-only."); break;
        case C_RcsFile::Cause::NoPermission: reason = tr("You have no permission to write there."); break;
        case C_RcsFile::Cause::FolderMissing: reason = tr("The folder does not exist."); break;
        case C_RcsFile::Cause::Other: reason = file.systemError(); break;
        }
        break;
    case C_RcsFile::Failure::CannotOpen:
    case C_RcsFile::Failure::None: reason = file.systemError(); break;
    }
    return what + QLatin1Char('\n') + QDir::toNativeSeparators(QFileInfo(file.fileName()).absoluteFilePath()) +
           (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason);
}

void FormMain::on_buttonOpenFile_clicked()
{
    const QString title = tr("Open logged data file");
    const QString filter = QStringLiteral("RCS data (*.rcs)");
    const QString path = _wiring.askOpenFile ? _wiring.askOpenFile(this, title, filter)
                                             : askFile(title, filter, QFileDialog::AcceptOpen);
    if (path.isEmpty()) {
        return;
    }
    C_RcsFile file(path);
    if (!file.read()) {
        // The store keeps what it holds; the user learns why nothing changed.
        message(QMessageBox::Information, title, fileErrorText(tr("Reading error"), file));
        return;
    }
    _statistics.reset();
    showFileName(path);
    _store->assign(file.image());
    resetSuggestedRange();
    repaintCharts();
    _statistics.widenOver(_store->snapshot());
    onStatisticsTimer();
}

void FormMain::on_buttonSaveToFile_clicked()
{
    const QString boxTitle = tr("Store data to file");
    if (_statistics.acquiring.load()) {
        message(QMessageBox::Information, boxTitle, tr("You must first stop data acquisition"));
        return;
    }
    const QString filter = QStringLiteral("RCS data (*.rcs)");
    const QString title = tr("Save logged data as file");
    const QString chosen = _wiring.askSaveFile ? _wiring.askSaveFile(this, title, filter)
                                               : askFile(title, filter, QFileDialog::AcceptSave);
    if (chosen.isEmpty()) {
        return;
    }
    // The Open dialog lists "*.rcs" only: a name without an extension gets it.
    const QString path = withRcsExtension(chosen);
    const C_RcsFile file(path);
    if (!file.write(*_store, _wiring.writeFile)) {
        message(QMessageBox::Information, boxTitle, fileErrorText(tr("Writing error"), file));
        return;
    }
    appendLog(tr("Data saved to file: ") + QFileInfo(path).absoluteFilePath());
    showFileName(path);
}

void FormMain::showFileName(const QString &path)
{
    labelFileName->setText(fileNameOnly(path));
    noticeSpoken->say(ns_TextBreaks::asOneLine(labelFileNameCaption->text()) + QLatin1Char(' ') +
                      labelFileName->text());
}

void FormMain::on_buttonFilesCompare_clicked()
{
    auto *comparison = new FormFileComparison(this, [parameters = &_parameters] { return parameters->fieldSet(); });
    comparison->setAttribute(Qt::WA_DeleteOnClose);
    comparison->show();
    appendLog(tr("Files compare open"));
}

void FormMain::on_pushButtonClearLog_clicked()
{
    plainTextEditRawData->clear();
    // Nothing in view changes where the focus is: a screen reader is told what the press did.
    noticeSpoken->say(tr("Log cleared"));
}

void FormMain::on_buttonResetRanges_clicked()
{
    resetRanges();
}

void FormMain::on_buttonResetCharts_clicked()
{
    resetCharts();
}

void FormMain::on_buttonStartAcquiring_clicked()
{
    if (!_parameterMode) {
        const QString title = tr("Starting acquisition");
        if (_settings->serialPortName.isEmpty()) {
            message(QMessageBox::Warning, title, tr("Communication port not set"));
            return;
        }
        if (!_serialPort.isOpen()) {
            message(QMessageBox::Warning, title, tr("No ZAN connection, check the cable and the selected serial port"));
            return;
        }
    }
    labelControllerNotice->hideNotice();
    resetCharts();
    resetRanges();
    _repaintTimer->start(kRepaintIntervalMs);
    _statisticsTimer->start(kStatisticsIntervalMs);
    appendLog(tr("Started acquiring"));
    labelFileName->clear();
    _statistics.acquiring.store(true, std::memory_order_release);
    if (_deviceThread != nullptr) {
        _deviceThread->acquisitionStarted();
    }
    swapButtons(buttonStopAcquiring, buttonStartAcquiring);
}

void FormMain::on_buttonStopAcquiring_clicked()
{
    _statistics.acquiring.store(false, std::memory_order_release);
    _repaintTimer->stop();
    // Stopped, nothing waits for the controller any more.
    labelControllerNotice->hideNotice();
    appendLog(tr("Stopped acquiring"));
    // The device thread finishes its current read meanwhile.
    Corvane::processClock().sleepFor(kStopPause);
    swapButtons(buttonStartAcquiring, buttonStopAcquiring);
}

void FormMain::closeWindow()
{
    _statistics.acquiring.store(false, std::memory_order_release);
    if (_serialPort.isOpen()) {
        _serialPort.close();
    }
    close();
}

void FormMain::on_buttonClose_clicked()
{
    closeWindow();
}

void FormMain::on_buttonOk_clicked()
{
    on_buttonStopAcquiring_clicked();
    if (_parameters.isReceived()) {
        _parameters.setRcs(_settings->rcsThreshold);
        _parameters.setDialogResult(ns_XUNConnection::C_XUNParameters::DialogOk);
    }
    closeWindow();
}

void FormMain::on_buttonCancel_clicked()
{
    on_buttonStopAcquiring_clicked();
    closeWindow();
}

void FormMain::on_buttonIncrementThreshold_clicked()
{
    sliderThresholdLow->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    sayStepped(labelRCSThreshold);
}

void FormMain::on_buttonDecrementThreshold_clicked()
{
    sliderThresholdLow->triggerAction(QAbstractSlider::SliderSingleStepSub);
    sayStepped(labelRCSThreshold);
}

void FormMain::on_buttonIncrementDistanceVisualized_clicked()
{
    sliderMaxDistanceVisualized->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    sayStepped(labelMaxDistanceVisualized);
}

void FormMain::on_buttonDecrementDistanceVisualized_clicked()
{
    sliderMaxDistanceVisualized->triggerAction(QAbstractSlider::SliderSingleStepSub);
    sayStepped(labelMaxDistanceVisualized);
}

void FormMain::sayStepped(const QLabel *caption)
{
    // A screen reader says a slider's new value only while the slider has the focus, and the focus stays on the
    // button: the caption's text is said at each press, at the end of the range too, where it stays as it was.
    noticeSpoken->say(caption->text());
}

void FormMain::on_sliderThresholdLow_valueChanged(int value)
{
    _settings->rcsThreshold = value;
    appendLog(tr("Threshold low set to: ") + QString::number(value) + QStringLiteral("dB"));
    labelRCSThreshold->setText(QString::number(value));
    repaintCharts();
}

void FormMain::on_sliderPersistence_valueChanged(int value)
{
    _settings->samplesPersistence = value;
    showPersistence();
    appendLog(tr("Number of samples displayed set to: ") + QString::number(sliderPersistence->shownValue()));
    repaintCharts();
}

void FormMain::on_sliderMaxDistanceVisualized_valueChanged(int value)
{
    _settings->maxDistanceDisplayed = value;
    labelMaxDistanceVisualized->setText(QString::number(value) + QStringLiteral("cm"));
    appendLog(tr("Max distance displayed for bubbles chart set to: ") + QString::number(value));
    _bubbles->update();
}

void FormMain::on_sliderMaxDistanceAccepted_valueChanged(int value)
{
    _settings->maxDistanceAccepted = value;
    labelMaxDistanceAccepted->setText(QString::number(value) + QStringLiteral("cm"));
    appendLog(tr("Max distance accepted for samples set to: ") + QString::number(value));
    _bubbles->update();
    _rcsChart->update();
}

void FormMain::on_buttonXAxisBySample_clicked()
{
    _statistics.xAxisBySample.store(true);
    _filteredChart->update();
    _rcsChart->update();
    buttonXAxisType->setText(QStringLiteral("By Sample"));
}

void FormMain::on_buttonXAxisByTime_clicked()
{
    _statistics.xAxisBySample.store(false);
    _filteredChart->update();
    _rcsChart->update();
    buttonXAxisType->setText(QStringLiteral("By Time"));
}

void FormMain::on_buttonSamplesAbove_clicked()
{
    _statistics.showSamplesAbove.store(true);
    buttonSamplesAbove->setChecked(true);
    buttonSamplesBelow->setChecked(false);
    showPicture(labelBubbleShowingMode, QStringLiteral(":/Res/Res/AboveThreshold.png"));
    retranslateAccessibleNames();
    _bubbles->update();
}

void FormMain::on_buttonSamplesBelow_clicked()
{
    _statistics.showSamplesAbove.store(false);
    buttonSamplesBelow->setChecked(true);
    buttonSamplesAbove->setChecked(false);
    showPicture(labelBubbleShowingMode, QStringLiteral(":/Res/Res/BelowThreshold.png"));
    retranslateAccessibleNames();
    _bubbles->update();
}

void FormMain::on_buttonShowAdvancedInfo_clicked()
{
    _advancedCharts = !_advancedCharts;
    labelMinRCSNormalized->setVisible(_advancedCharts);
    labelMaxRCSNormalized->setVisible(_advancedCharts);
    if (_advancedCharts) {
        // A third of the window, as far as the other columns leave room: the window never outgrows its screen.
        const int spare = std::max(width() - minimumSizeHint().width(), 0);
        framePlaceHolderRightTop->setMinimumWidth(
            std::max(std::min(width() / 3, framePlaceHolderRightTop->minimumWidth() + spare), kChartMinimumWidth));
        buttonShowAdvancedInfo->setText(tr("Hide advanced charts"));
    } else {
        framePlaceHolderRightTop->setMinimumWidth(kChartMinimumWidth);
        buttonShowAdvancedInfo->setText(tr("Show advanced charts"));
    }
    // The button's new text is said: a screen reader says nothing of a name changed in place.
    noticeSpoken->say(ns_ShownTextAccessibility::readableText(buttonShowAdvancedInfo->text()));
}

void FormMain::on_buttonShowLog_clicked()
{
    swapButtons(buttonHideLog, buttonShowLog);
    frameLogArea->show();
}

void FormMain::on_buttonHideLog_clicked()
{
    swapButtons(buttonShowLog, buttonHideLog);
    frameLogArea->hide();
}
