/*
 * Builds a window of four rows and keeps each row's file list, bubble chart, bar chart and range
 * labels in step. The constructor makes the widgets first, then fills the lists, then restores the
 * stored geometry. A click on a list entry carries its row index and text to loadColumn, which
 * reads the file, hands one image to both charts and writes the figures of statisticsOf into the
 * labels. Move and resize events copy the geometry back to the current C_Settings, from which the
 * constructor reads it.
 */
#include "FormFileComparison.h"

#include "C_DataRendererComparisonChart.h"
#include "C_RcsFile.h"
#include "C_Settings.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// The minima start at the largest int32 and the maxima at the smallest, so the first record
// replaces both. If no record is visited, the caller gets these start values.
struct FileStatistics {
    std::int32_t minRcs = std::numeric_limits<std::int32_t>::max();
    std::int32_t maxRcs = std::numeric_limits<std::int32_t>::min();
    std::int32_t minDistance = std::numeric_limits<std::int32_t>::max();
    std::int32_t maxDistance = std::numeric_limits<std::int32_t>::min();
    std::int32_t averageHighest = 0;
};

// Over all records of the file, empty ones included.
FileStatistics statisticsOf(const C_SampleImage &image)
{
    FileStatistics statistics;
    for (const auto &target : image.records) {
        for (const C_SampleRecord &record : target) {
            statistics.minRcs = std::min(statistics.minRcs, record.rcsDb);
            statistics.maxRcs = std::max(statistics.maxRcs, record.rcsDb);
            statistics.minDistance = std::min(statistics.minDistance, record.distanceCm);
            statistics.maxDistance = std::max(statistics.maxDistance, record.distanceCm);
        }
    }
    // The highest distinct values, each the largest below the one before. A file with fewer distinct values
    // averages those it has rather than counting the missing places as the smallest int32.
    std::int64_t bound = std::numeric_limits<std::int32_t>::max();
    float sum = 0;
    int found = 0;
    // Each pass scans all records for the largest value under the bound, so repeated values count
    // once. For 40, 40, 35 and 30 the passes find 40, 35 and 30, the fourth finds nothing, and the
    // average is 105 / 3 = 35.
    for (int i = 0; i < FormFileComparison::kHighestCount; ++i) {
        // This 64-bit start value lies below every int32, so a record holding the smallest int32
        // still counts as found.
        std::int64_t next = std::numeric_limits<std::int64_t>::min();
        for (const auto &target : image.records) {
            for (const C_SampleRecord &record : target) {
                if (record.rcsDb < bound) {
                    next = std::max<std::int64_t>(next, record.rcsDb);
                }
            }
        }
        if (next == std::numeric_limits<std::int64_t>::min()) {
            break;
        }
        bound = next;
        sum += static_cast<float>(next);
        ++found;
    }
    // Testing the count first avoids a division by zero when no value was found. saturatedInt
    // truncates toward zero, so an average of -12.7 becomes -12.
    statistics.averageHighest = found > 0 ? ns_Charts::saturatedInt(sum / static_cast<float>(found)) : 0;
    return statistics;
}

QFrame *placeHolder(const QString &name)
{
    auto *frame = new QFrame;
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

QLabel *rangeLabel(const QString &name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

} // namespace

FormFileComparison::FormFileComparison(QWidget *parent, C_DataRendererBubbles::FieldSource fields) : QMainWindow(parent)
{
    // A window of its own beside the main window, which owns it.
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("FormFileComparison"));
    resize(1800, 1080);
    setWindowIcon(QIcon(QStringLiteral(":/Res/Res/icon.ico")));
    setWindowTitle(tr("Files comparison"));

    auto *menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("menubar"));
    menu->setGeometry(0, 0, 1800, 21);
    setMenuBar(menu);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    auto *rows = new QVBoxLayout(central);
    rows->setObjectName(QStringLiteral("verticalLayout"));

    // horizontalLayout_3 is absent here because the bottom line with the Close button carries that
    // name.
    const QString rowLayoutNames[kRows] = {QStringLiteral("horizontalLayout"), QStringLiteral("horizontalLayout_2"),
                                           QStringLiteral("horizontalLayout_4"), QStringLiteral("horizontalLayout_5")};
    for (int k = 0; k < kRows; ++k) {
        Row &row = _rows[static_cast<std::size_t>(k)];
        const QString n = QString::number(k);
        // Neither the line nor the widgets added to it have a parent until rows->addLayout below,
        // which makes the widgets children of the central widget, so nothing here is deleted by
        // hand.
        auto *line = new QHBoxLayout;
        line->setObjectName(rowLayoutNames[k]);

        row.list = new QListWidget;
        row.list->setObjectName(QStringLiteral("listFiles") + n);
        line->addWidget(row.list, 3);

        row.bubbleFrame = placeHolder(QStringLiteral("framePlaceHolderBubble") + n);
        line->addWidget(row.bubbleFrame, 4);

        auto *ranges = new QVBoxLayout;
        ranges->setObjectName(QStringLiteral("layoutRanges") + n);
        row.minRcs = rangeLabel(QStringLiteral("labelMinRcs") + n, tr("Min RCS [dB]"));
        row.maxRcs = rangeLabel(QStringLiteral("labelMaxRcs") + n, tr("Max RCS [dB]"));
        row.averageHighest = rangeLabel(QStringLiteral("labelAverageHighest") + n, tr("Average highest RCS [dB]"));
        row.averageHighest->setToolTip(tr("Average of the ") + QString::number(kHighestCount) + tr(" highest samples"));
        row.minDistance = rangeLabel(QStringLiteral("labelMinDistance") + n, tr("Min distance [cm]"));
        row.maxDistance = rangeLabel(QStringLiteral("labelMaxDistance") + n, tr("Max distance [cm]"));
        for (QLabel *label : {row.minRcs, row.maxRcs, row.averageHighest, row.minDistance, row.maxDistance}) {
            ranges->addWidget(label);
        }
        line->addLayout(ranges, 2);

        row.chartFrame = placeHolder(QStringLiteral("framePlaceHolder") + n);
        line->addWidget(row.chartFrame, 10);

        // The charts are children of their frames and are put into no layout here; the row's
        // layout sizes the frames. The field source goes to every row in turn, so it must not be
        // moved from.
        row.bubbles = new C_DataRendererBubbles(row.bubbleFrame, true);
        row.bubbles->setFieldSource(fields);
        row.chart = new C_DataRendererComparisonChart(row.chartFrame);

        rows->addLayout(line, 50);
        // The row index is captured by value because k is gone when the click comes. With `this`
        // as context the connection ends with the window.
        connect(row.list, &QListWidget::itemClicked, this,
                [this, k](QListWidgetItem *item) { loadColumn(k, item->text()); });
    }

    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout_3"));
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    bottom->setStretch(0, 10);
    auto *close = new QPushButton(tr("Close"));
    close->setObjectName(QStringLiteral("buttonClose"));
    bottom->addWidget(close, 1);
    rows->addLayout(bottom);
    // QWidget::close hides the window; this constructor does not set WA_DeleteOnClose, so closing
    // alone does not delete the loaded rows.
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    setCentralWidget(central);
    // Needs the lists made in the loop above: fillFileList uses every row's pointer without a null
    // test.
    fillFileList();

    // The rectangle without the frame, as the move and resize events store it: restoring the frame's corner
    // instead would move the window by the frame at every opening.
    if (const C_Settings *settings = C_Settings::current()) {
        setGeometry(settings->formComparisonLeft, settings->formComparisonTop, settings->formComparisonWidth,
                    settings->formComparisonHeight);
    }
}

void FormFileComparison::fillFileList()
{
    // Both patterns are needed because the filter is case sensitive; a name such as a.Rcs matches
    // neither. The names come without a path, relative to the working folder.
    const QStringList names = QDir(QStringLiteral("."))
                                  .entryList({QStringLiteral("*.rcs"), QStringLiteral("*.RCS")},
                                             QDir::Files | QDir::CaseSensitive, QDir::Unsorted);
    for (const QString &name : names) {
        for (Row &row : _rows) {
            row.list->addItem(name);
        }
    }
}

void FormFileComparison::loadColumn(int row, const QString &fileName)
{
    if (row < 0 || row >= kRows) {
        return;
    }
    Row &r = _rows[static_cast<std::size_t>(row)];
    C_RcsFile file(fileName);
    file.read();
    const C_SampleImage &image = file.image();
    r.chart->setSamples(image);
    r.bubbles->setSamples(image);
    r.chart->update();
    r.bubbles->update();

    const FileStatistics statistics = statisticsOf(image);
    r.minRcs->setText(tr("Min RCS: ") + QString::number(statistics.minRcs) + QStringLiteral("dB"));
    r.maxRcs->setText(tr("Max RCS: ") + QString::number(statistics.maxRcs) + QStringLiteral("dB"));
    r.minDistance->setText(tr("Min distance: ") + QString::number(statistics.minDistance) + QStringLiteral("cm"));
    r.maxDistance->setText(tr("Max distance: ") + QString::number(statistics.maxDistance) + QStringLiteral("cm"));
    r.averageHighest->setText(tr("Average highest ") + QString::number(statistics.averageHighest) +
                              QStringLiteral(" db"));
}

// Stores the corner alone, as resizeEvent stores the size alone; together they give the rectangle
// the constructor restores. Without a settings object the move is not recorded.
void FormFileComparison::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (C_Settings *settings = C_Settings::current()) {
        settings->formComparisonLeft = geometry().x();
        settings->formComparisonTop = geometry().y();
    }
}

void FormFileComparison::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (C_Settings *settings = C_Settings::current()) {
        settings->formComparisonWidth = geometry().width();
        settings->formComparisonHeight = geometry().height();
    }
}
