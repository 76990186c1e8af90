// The main window's widgets: building them, their sizes and fonts, their captions in the current language.
#include "FormMain.h"
#include "FormMainInternal.h"

#include "C_BrandTheme.h"
#include "C_ChartNotice.h"
#include "C_CountdownSlider.h"
#include "C_ElidingLabel.h"
#include "C_LogPane.h"
#include "C_RangesStatistics.h"
#include "C_Settings.h"
#include "C_SpokenNotice.h"
#include "C_WrappingButton.h"
#include "C_WrappingLabel.h"
#include "TextBreaks.h"
#include "C_XUNParameters.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QVBoxLayout>

#include <initializer_list>

using ns_FormMain::kChartMinimumWidth;
using ns_FormMain::showPicture;

namespace {

// The threshold column stays narrow: its captions wrap instead of taking the charts' room.
constexpr int kThresholdColumnMaximumWidth = 130;
// The rows' margins above and below: on a 1024 x 768 screen every pixel of height goes to the charts and the log.
constexpr int kRowMargin = 3;

void setRowMargins(QLayout *layout)
{
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(margins.left(), kRowMargin, margins.right(), kRowMargin);
}

QLabel *makeLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// A label whose text breaks between words where the column is narrower than the text; the column is never narrower
// than its widest word.
QLabel *makeWrappingLabel(QWidget *parent, const char *name)
{
    auto *label = new C_WrappingLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Every button breaks its text onto two lines rather than widen the window for a long translation.
QPushButton *makeButton(QWidget *parent, const char *name)
{
    auto *button = new C_WrappingButton(parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QFrame *makeFrame(QWidget *parent, const char *name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    return frame;
}

template <typename Slider = QSlider>
Slider *makeSlider(QWidget *parent, const char *name)
{
    auto *slider = new Slider(Qt::Vertical, parent);
    slider->setObjectName(QLatin1String(name));
    slider->setMinimumHeight(ns_FormMain::kSliderMinimumLength);
    return slider;
}

// One of a set of views of which one is always in force: pressing it puts it in force, pressing it again leaves it so.
// The window takes the others out of force. A screen reader presents the views as radio buttons, and the arrow keys go
// from one to the next as among radio buttons, putting it in force as it takes the focus: Left or Up to the view
// before, Right or Down to the view after, nothing at either end. Not in a button group: an exclusive group keeps only
// the checked button in the Tab cycle, and every view stays a Tab stop like the window's other buttons.
class ViewButton : public C_WrappingButton {
public:
    using C_WrappingButton::C_WrappingButton;

    void setNeighbours(QPushButton *before, QPushButton *after)
    {
        _before = before;
        _after = after;
    }

protected:
    void nextCheckState() override { setChecked(true); }

    void keyPressEvent(QKeyEvent *event) override
    {
        QPushButton *to = nullptr;
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up: to = _before; break;
        case Qt::Key_Right:
        case Qt::Key_Down: to = _after; break;
        default: C_WrappingButton::keyPressEvent(event); return;
        }
        // In force before it takes the focus: a screen reader names the view with the state it has then, and takes
        // no notice of a state that changes away from its focus.
        if (to != nullptr && to->isVisible() && to->isEnabled()) {
            to->click();
            to->setFocus(Qt::TabFocusReason);
        }
    }

private:
    QPushButton *_before = nullptr;
    QPushButton *_after = nullptr;
};

ViewButton *makeViewButton(QWidget *parent, const char *name)
{
    auto *button = new ViewButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setCheckable(true);
    return button;
}

// The plus and minus buttons hold one character: the brand style's button width would widen their column.
QPushButton *makeStepButton(QWidget *parent, const char *name)
{
    QPushButton *button = makeButton(parent, name);
    button->setStyleSheet(QStringLiteral("QPushButton { min-width: 36px; }"));
    return button;
}

} // namespace

void FormMain::setupUi()
{
    setObjectName(QStringLiteral("FormMain"));
    resize(1416, 1025);
    setWindowIcon(QIcon(QStringLiteral(":/Res/Res/icon.ico")));
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto *rows = new QVBoxLayout(central);
    setRowMargins(rows);

    setupToolbar(central, rows);
    setupChartsRow(central, rows);
    setupLogPane(central, rows);
    setupDialogBar(central, rows);

    setCentralWidget(central);
    setupStatusBar();
    retranslateUi();
    QMetaObject::connectSlotsByName(this);
}

void FormMain::setupToolbar(QWidget *central, QVBoxLayout *rows)
{
    frameToolbar = makeFrame(central, "frameToolbar");
    auto *toolbar = new QHBoxLayout(frameToolbar);
    setRowMargins(toolbar);
    labelAppLogo = makeLabel(frameToolbar, "labelAppLogo");
    labelAppLogo->setMaximumSize(200, 50);
    labelAppLogo->setScaledContents(true);
    showPicture(labelAppLogo, QStringLiteral(":/Res/Res/LogoCorvaneBlack.png"));
    buttonSaveToFile = makeButton(frameToolbar, "buttonSaveToFile");
    buttonOpenFile = makeButton(frameToolbar, "buttonOpenFile");
    auto *fileFrame = makeFrame(frameToolbar, "frameFileName");
    auto *fileColumn = new QVBoxLayout(fileFrame);
    fileColumn->setContentsMargins(0, 0, 0, 0);
    labelFileNameCaption = makeWrappingLabel(fileFrame, "labelFileNameCaption");
    labelFileName = new C_ElidingLabel(fileFrame);
    labelFileName->setObjectName(QStringLiteral("labelFileName"));
    fileColumn->addWidget(labelFileNameCaption);
    fileColumn->addWidget(labelFileName);
    // In a widget that holds no layout: a notice that comes into view below a layout would have every layout up to
    // the window's done again, which may settle the wrapping captions at another height.
    noticeSpoken = new C_SpokenNotice(labelFileName);
    noticeSpoken->setObjectName(QStringLiteral("noticeSpoken"));
    buttonFilesCompare = makeButton(frameToolbar, "buttonFilesCompare");
    buttonStartAcquiring = makeButton(frameToolbar, "buttonStartAcquiring");
    buttonStopAcquiring = makeButton(frameToolbar, "buttonStopAcquiring");
    buttonShowAdvancedInfo = makeButton(frameToolbar, "buttonShowAdvancedInfo");
    for (QWidget *widget :
         std::initializer_list<QWidget *>{labelAppLogo, buttonSaveToFile, buttonOpenFile, fileFrame, buttonFilesCompare,
                                          buttonStartAcquiring, buttonStopAcquiring, buttonShowAdvancedInfo}) {
        toolbar->addWidget(widget);
    }
    rows->addWidget(frameToolbar, 0);
}

// The charts between their sliders, one column after the other from the left.
void FormMain::setupChartsRow(QWidget *central, QVBoxLayout *rows)
{
    auto *chartsRow = new QHBoxLayout;
    QVBoxLayout *acceptedColumn = setupDistanceAcceptedColumn(central);
    QVBoxLayout *shownColumn = setupDistanceShownColumn(central);
    QVBoxLayout *bubbleColumn = setupBubbleColumn(central);
    setupThresholdColumn(central);
    QVBoxLayout *persistenceColumn = setupPersistenceColumn(central);
    QVBoxLayout *timeColumn = setupRcsChartsColumn(central);

    chartsRow->addLayout(acceptedColumn, 2);
    chartsRow->addLayout(shownColumn, 2);
    chartsRow->addLayout(bubbleColumn, 10);
    chartsRow->addWidget(frameRCSSetting, 0);
    chartsRow->addLayout(persistenceColumn, 2);
    chartsRow->addLayout(timeColumn, 8);
    rows->addLayout(chartsRow, 8);
}

QVBoxLayout *FormMain::setupDistanceAcceptedColumn(QWidget *central)
{
    auto *acceptedColumn = new QVBoxLayout;
    label_3 = makeWrappingLabel(central, "label_3");
    labelMaxDistanceAccepted = makeLabel(central, "labelMaxDistanceAccepted");
    sliderMaxDistanceAccepted = makeSlider(central, "sliderMaxDistanceAccepted");
    sliderMaxDistanceAccepted->setRange(C_Settings::kMinDistance, C_Settings::kMaxDistance);
    sliderMaxDistanceAccepted->setTickInterval(10);
    acceptedColumn->addWidget(label_3);
    acceptedColumn->addWidget(labelMaxDistanceAccepted);
    acceptedColumn->addWidget(sliderMaxDistanceAccepted, 1);
    return acceptedColumn;
}

QVBoxLayout *FormMain::setupDistanceShownColumn(QWidget *central)
{
    auto *shownColumn = new QVBoxLayout;
    label_2 = makeWrappingLabel(central, "label_2");
    labelMaxDistanceVisualized = makeLabel(central, "labelMaxDistanceVisualized");
    buttonIncrementDistanceVisualized = makeStepButton(central, "buttonIncrementDistanceVisualized");
    sliderMaxDistanceVisualized = makeSlider(central, "sliderMaxDistanceVisualized");
    sliderMaxDistanceVisualized->setRange(C_Settings::kMinDistance, C_Settings::kMaxDistance);
    sliderMaxDistanceVisualized->setSingleStep(1);
    buttonDecrementDistanceVisualized = makeStepButton(central, "buttonDecrementDistanceVisualized");
    shownColumn->addWidget(label_2);
    shownColumn->addWidget(labelMaxDistanceVisualized);
    shownColumn->addWidget(buttonIncrementDistanceVisualized);
    shownColumn->addWidget(sliderMaxDistanceVisualized, 1);
    shownColumn->addWidget(buttonDecrementDistanceVisualized);
    return shownColumn;
}

// The bubble chart with its ranges above and its two mode buttons below.
QVBoxLayout *FormMain::setupBubbleColumn(QWidget *central)
{
    auto *bubbleColumn = new QVBoxLayout;
    // Two by two: in one row the four ranges with their values would be wider than the chart.
    auto *rangesGrid = new QGridLayout;
    labelMinDistance = makeWrappingLabel(central, "labelMinDistance");
    labelMaxDistance = makeWrappingLabel(central, "labelMaxDistance");
    labelMinAngle = makeWrappingLabel(central, "labelMinAngle");
    labelMaxAngle = makeWrappingLabel(central, "labelMaxAngle");
    rangesGrid->addWidget(labelMinDistance, 0, 0);
    rangesGrid->addWidget(labelMaxDistance, 0, 1);
    rangesGrid->addWidget(labelMinAngle, 1, 0);
    rangesGrid->addWidget(labelMaxAngle, 1, 1);
    framePlaceHolderLeft = makeFrame(central, "framePlaceHolderLeft");
    framePlaceHolderLeft->setMinimumSize(kChartMinimumWidth, ns_FormMain::kChartMinimumHeight);
    // What keeps the charts still is told over the chart the user watches, without moving the layout.
    labelControllerNotice = new C_ChartNotice(framePlaceHolderLeft);
    auto *bubbleModeRow = new QHBoxLayout;
    // The two mode buttons share the chart's width: narrower than the brand's buttons, their texts on two lines.
    ViewButton *above = makeViewButton(central, "buttonSamplesAbove");
    buttonSamplesAbove = above;
    buttonSamplesAbove->setStyleSheet(QStringLiteral("QPushButton { min-width: 100px; }"));
    labelBubbleShowingMode = makeLabel(central, "labelBubbleShowingMode");
    labelBubbleShowingMode->setMaximumSize(40, 40);
    labelBubbleShowingMode->setScaledContents(true);
    showPicture(labelBubbleShowingMode, QStringLiteral(":/Res/Res/AboveThreshold.png"));
    ViewButton *below = makeViewButton(central, "buttonSamplesBelow");
    buttonSamplesBelow = below;
    buttonSamplesBelow->setStyleSheet(QStringLiteral("QPushButton { min-width: 100px; }"));
    above->setNeighbours(nullptr, below);
    below->setNeighbours(above, nullptr);
    // One of the two is in force, and says so to a screen reader: the picture between them is all a sighted user
    // needs, so the checked one looks as before.
    buttonSamplesAbove->setChecked(_statistics.showSamplesAbove.load());
    buttonSamplesBelow->setChecked(!_statistics.showSamplesAbove.load());
    bubbleModeRow->addWidget(buttonSamplesAbove);
    bubbleModeRow->addWidget(labelBubbleShowingMode);
    bubbleModeRow->addWidget(buttonSamplesBelow);
    bubbleColumn->addLayout(rangesGrid);
    bubbleColumn->addWidget(framePlaceHolderLeft, 1);
    bubbleColumn->addLayout(bubbleModeRow);
    return bubbleColumn;
}

// The RCS threshold in its own frame, frameRCSSetting.
void FormMain::setupThresholdColumn(QWidget *central)
{
    frameRCSSetting = makeFrame(central, "frameRCSSetting");
    // At least 50 wide through its contents (a fixed minimum would let the layout squeeze its captions).
    frameRCSSetting->setMaximumWidth(kThresholdColumnMaximumWidth);
    auto *thresholdColumn = new QVBoxLayout(frameRCSSetting);
    thresholdColumn->setContentsMargins(2, 0, 2, 0);
    // Eight widgets above and below the slider: tight, so that the slider keeps its length on a low screen.
    thresholdColumn->setSpacing(3);
    labelRCSCaption = makeWrappingLabel(frameRCSSetting, "labelRCSCaption");
    labelRCSThreshold = makeLabel(frameRCSSetting, "labelRCSThreshold");
    QFont big = labelRCSThreshold->font();
    big.setPointSize(18);
    labelRCSThreshold->setFont(big);
    // The brand style sheet gives every label 12 points; the label's own sheet comes first.
    labelRCSThreshold->setStyleSheet(QStringLiteral("QLabel { font-size: 18pt; }"));
    buttonIncrementThreshold = makeStepButton(frameRCSSetting, "buttonIncrementThreshold");
    sliderThresholdLow = makeSlider(frameRCSSetting, "sliderThresholdLow");
    sliderThresholdLow->setPageStep(1);
    sliderThresholdLow->setTickInterval(1);
    buttonDecrementThreshold = makeStepButton(frameRCSSetting, "buttonDecrementThreshold");
    labelSuggestedRange = makeWrappingLabel(frameRCSSetting, "labelSuggestedRange");
    labelSuggestedRangeMin = makeWrappingLabel(frameRCSSetting, "labelSuggestedRangeMin");
    labelSuggestedRangeMax = makeWrappingLabel(frameRCSSetting, "labelSuggestedRangeMax");
    thresholdColumn->addWidget(labelRCSCaption);
    thresholdColumn->addWidget(labelRCSThreshold);
    thresholdColumn->addWidget(buttonIncrementThreshold);
    thresholdColumn->addWidget(sliderThresholdLow, 1);
    thresholdColumn->addWidget(buttonDecrementThreshold);
    thresholdColumn->addWidget(labelSuggestedRange);
    thresholdColumn->addWidget(labelSuggestedRangeMin);
    thresholdColumn->addWidget(labelSuggestedRangeMax);
}

QVBoxLayout *FormMain::setupPersistenceColumn(QWidget *central)
{
    auto *persistenceColumn = new QVBoxLayout;
    labelPersistence = makeWrappingLabel(central, "labelPersistence");
    labelPersistenceValue = makeLabel(central, "labelPersistenceValue");
    label_5 = makeWrappingLabel(central, "label_5");
    // At its top it keeps every sample: what a screen reader reads is the number of samples, as the caption says.
    sliderPersistence = makeSlider<C_CountdownSlider>(central, "sliderPersistence");
    label_6 = makeWrappingLabel(central, "label_6");
    persistenceColumn->addWidget(labelPersistence);
    persistenceColumn->addWidget(labelPersistenceValue);
    persistenceColumn->addWidget(label_5);
    persistenceColumn->addWidget(sliderPersistence, 1);
    persistenceColumn->addWidget(label_6);
    return persistenceColumn;
}

// The RCS chart with its range above and its axis buttons below, and the filtered chart under it.
QVBoxLayout *FormMain::setupRcsChartsColumn(QWidget *central)
{
    auto *timeColumn = new QVBoxLayout;
    auto *rcsRangeRow = new QHBoxLayout;
    labelMinRCSNormalized = makeWrappingLabel(central, "labelMinRCSNormalized");
    labelMaxRCSNormalized = makeWrappingLabel(central, "labelMaxRCSNormalized");
    rcsRangeRow->addWidget(labelMinRCSNormalized);
    rcsRangeRow->addWidget(labelMaxRCSNormalized);
    framePlaceHolderRightTop = makeFrame(central, "framePlaceHolderRightTop");
    framePlaceHolderRightTop->setMinimumWidth(kChartMinimumWidth);
    auto *axisRow = new QHBoxLayout;
    buttonXAxisBySample = makeButton(central, "buttonXAxisBySample");
    buttonXAxisType = makeButton(central, "buttonXAxisType");
    buttonXAxisByTime = makeButton(central, "buttonXAxisByTime");
    axisRow->addWidget(buttonXAxisBySample);
    axisRow->addWidget(buttonXAxisType);
    axisRow->addWidget(buttonXAxisByTime);
    framePlaceHolderRightBottom = makeFrame(central, "framePlaceHolderRightBottom");
    framePlaceHolderRightBottom->setMinimumWidth(kChartMinimumWidth);
    auto *topPart = new QVBoxLayout;
    topPart->addLayout(rcsRangeRow);
    topPart->addWidget(framePlaceHolderRightTop, 1);
    topPart->addLayout(axisRow);
    timeColumn->addLayout(topPart, 15);
    timeColumn->addWidget(framePlaceHolderRightBottom, 10);
    return timeColumn;
}

void FormMain::setupLogPane(QWidget *central, QVBoxLayout *rows)
{
    frameLogArea = makeFrame(central, "frameLogArea");
    auto *logColumn = new QVBoxLayout(frameLogArea);
    setRowMargins(logColumn);
    labelActionsLog = makeLabel(frameLogArea, "labelActionsLog");
    plainTextEditRawData = new C_LogPane(frameLogArea);
    plainTextEditRawData->setObjectName(QStringLiteral("plainTextEditRawData"));
    connect(plainTextEditRawData, &C_LogPane::newestLineTold, noticeSpoken, &C_SpokenNotice::say);
    // The caption and the buttons share one row above the pane: the lines below them are what the pane is for.
    auto *logHeader = new QHBoxLayout;
    pushButtonClearLog = makeButton(frameLogArea, "pushButtonClearLog");
    buttonClose = makeButton(frameLogArea, "buttonClose");
    buttonClose->setMinimumHeight(50);
    logHeader->addWidget(labelActionsLog);
    logHeader->addStretch(1);
    logHeader->addWidget(pushButtonClearLog);
    logHeader->addWidget(buttonClose);
    logColumn->addLayout(logHeader);
    logColumn->addWidget(plainTextEditRawData, 1);
    rows->addWidget(frameLogArea, 2);
}

// The connection type, the sensor id, and the log, Cancel and OK buttons.
void FormMain::setupDialogBar(QWidget *central, QVBoxLayout *rows)
{
    frameDialogButtons = makeFrame(central, "frameDialogButtons");
    auto *dialogRow = new QHBoxLayout(frameDialogButtons);
    setRowMargins(dialogRow);
    label_4 = makeLabel(frameDialogButtons, "label_4");
    labelCommunicationChannel = makeLabel(frameDialogButtons, "labelCommunicationChannel");
    labelCommunicationChannel->setMinimumSize(50, 50);
    showPicture(labelCommunicationChannel, QStringLiteral(":/Res/Res/USB_logo.png"));
    labelSensorIdCaption = makeLabel(frameDialogButtons, "labelSensorIdCaption");
    labelSensorId = makeLabel(frameDialogButtons, "labelSensorId");
    QFont bold = labelSensorId->font();
    bold.setPointSize(12);
    bold.setBold(true);
    labelSensorId->setFont(bold);
    labelSensorId->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    buttonShowLog = makeButton(frameDialogButtons, "buttonShowLog");
    buttonHideLog = makeButton(frameDialogButtons, "buttonHideLog");
    buttonCancel = makeButton(frameDialogButtons, "buttonCancel");
    buttonOk = makeButton(frameDialogButtons, "buttonOk");
    for (QWidget *widget :
         std::initializer_list<QWidget *>{label_4, labelCommunicationChannel, labelSensorIdCaption, labelSensorId}) {
        dialogRow->addWidget(widget);
    }
    dialogRow->addStretch(1);
    for (QWidget *widget : std::initializer_list<QWidget *>{buttonShowLog, buttonHideLog, buttonCancel, buttonOk}) {
        dialogRow->addWidget(widget);
    }
    rows->addWidget(frameDialogButtons, 0);
}

void FormMain::setupStatusBar()
{
    // Made hidden here and never shown: what the window has to say stands over the bubble chart, where showing it
    // moves nothing. Made on the way (QMainWindow::statusBar makes one), a status bar would show, take the window's
    // width at that moment as its minimum and move the rows above it.
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusBar"));
    status->setSizeGripEnabled(false);
    status->setMinimumWidth(0);
    status->setSizePolicy(QSizePolicy::Ignored, status->sizePolicy().verticalPolicy());
    setStatusBar(status);
    status->hide();
}

void FormMain::retranslateUi()
{
    setWindowTitle(tr("Vistrel"));
    buttonSaveToFile->setText(tr("Save to file"));
    buttonOpenFile->setText(tr("Open file"));
    labelFileNameCaption->setText(tr("File name:"));
    buttonFilesCompare->setText(tr("Files compare"));
    buttonStartAcquiring->setText(tr("START acquiring"));
    buttonStopAcquiring->setText(tr("STOP acquiring"));
    buttonShowAdvancedInfo->setText(tr("Show advanced charts"));
    label_3->setText(tr("Distance accepted"));
    label_3->setToolTip(
        tr("Set the maximum accepted distance, allows to discard unwanted fake target due to reflexions"));
    label_2->setText(tr("Distance shown"));
    label_2->setToolTip(tr("Max distance shown in the bubble chart"));
    buttonIncrementDistanceVisualized->setText(tr("+"));
    buttonDecrementDistanceVisualized->setText(tr("-"));
    labelMinDistance->setText(tr("Min distance"));
    labelMaxDistance->setText(tr("Max distance"));
    labelMinAngle->setText(tr("Min angle"));
    labelMaxAngle->setText(tr("Max angle"));
    buttonSamplesAbove->setText(tr("Show samples above threshold"));
    buttonSamplesBelow->setText(tr("Show samples below threshold"));
    labelRCSCaption->setText(tr("RCS Value for Xun App"));
    labelRCSThreshold->setText(tr("--"));
    buttonIncrementThreshold->setText(tr("+"));
    buttonDecrementThreshold->setText(tr("-"));
    labelSuggestedRange->setText(tr("RCS Suggested range"));
    labelSuggestedRangeMin->setText(tr("Min"));
    labelSuggestedRangeMax->setText(tr("Max"));
    labelPersistence->setText(tr("Data persistence"));
    label_5->setText(tr("Show only\nlatest samples"));
    label_6->setText(tr("Show also\noldest samples"));
    labelMinRCSNormalized->setText(tr("Min RCS"));
    labelMaxRCSNormalized->setText(tr("Max RCS"));
    labelMinRCSNormalized->setToolTip(tr("Pure RCS normalized by range and azimuth then converted in dB"));
    labelMaxRCSNormalized->setToolTip(tr("Pure RCS normalized by range and azimuth then converted in dB"));
    buttonXAxisBySample->setText(tr("X axis by Sample"));
    buttonXAxisType->setText(tr("by Sample"));
    buttonXAxisByTime->setText(tr("X axis by Time"));
    labelActionsLog->setText(tr("Actions log"));
    pushButtonClearLog->setText(tr("Clear log"));
    buttonClose->setText(tr("Close"));
    label_4->setText(tr("Connection type: "));
    labelSensorIdCaption->setText(tr("Selected Sensor Id:"));
    labelSensorId->setText(tr("XXX"));
    buttonShowLog->setText(tr("Show Log"));
    buttonHideLog->setText(tr("Hide Log"));
    buttonCancel->setText(tr("Cancel"));
    buttonOk->setText(tr("OK"));
    retranslateAccessibleNames();
}

void FormMain::retranslateAccessibleNames()
{
    // A screen reader names each slider as the caption above it reads (ShownTextAccessibility): on one line, without
    // the caption's marks.
    sliderMaxDistanceAccepted->setAccessibleName(ns_TextBreaks::asOneLine(tr("Distance accepted")));
    sliderMaxDistanceVisualized->setAccessibleName(ns_TextBreaks::asOneLine(tr("Distance shown")));
    sliderThresholdLow->setAccessibleName(ns_TextBreaks::asOneLine(tr("RCS Value for Xun App")));
    sliderPersistence->setAccessibleName(ns_TextBreaks::asOneLine(tr("Data persistence")));
    // The step buttons show only "+" or "-": their names say what they step.
    buttonIncrementDistanceVisualized->setAccessibleName(tr("Increase the distance shown"));
    buttonDecrementDistanceVisualized->setAccessibleName(tr("Decrease the distance shown"));
    buttonIncrementThreshold->setAccessibleName(tr("Raise the RCS threshold"));
    buttonDecrementThreshold->setAccessibleName(tr("Lower the RCS threshold"));
    // Pictures say nothing to a screen reader unless named; these follow the state they show, so the window names
    // them again whenever it changes them.
    labelAppLogo->setAccessibleName(tr("%1 logo").arg(C_BrandTheme::current().name()));
    labelBubbleShowingMode->setAccessibleName(_statistics.showSamplesAbove.load()
                                                  ? tr("Samples above the threshold shown")
                                                  : tr("Samples below the threshold shown"));
    // The caption reads before the picture: "Connection type: USB".
    label_4->setBuddy(labelCommunicationChannel);
    labelCommunicationChannel->setAccessibleName(
        _parameters.protocol() == ns_XUNConnection::C_XUNParameters::ProtocolUsb ? QStringLiteral("USB")
                                                                                 : QStringLiteral("HTTPS"));
    plainTextEditRawData->setAccessibleName(tr("Actions log"));
}

void FormMain::applyBrandTheme()
{
    C_BrandTheme::setCurrent(_parameters.brand());
    const C_BrandTheme theme = C_BrandTheme::current();
    theme.applyStyleSheet(this);
    showPicture(labelAppLogo, theme.appLogoPath());
    setWindowIcon(QIcon(theme.windowIconPath()));
}
