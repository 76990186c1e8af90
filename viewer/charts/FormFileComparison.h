// Up to four .rcs files of the working folder side by side: in each row a file picked from a list is shown as a
// bubble chart and a bar chart of its target 0, with its RCS and distance ranges and the average of its highest
// values.
#pragma once

#include "C_DataRendererBubbles.h"

#include <QMainWindow>

#include <array>

class C_DataRendererComparisonChart;
class QFrame;
class QLabel;
class QListWidget;

class FormFileComparison : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kRows = 4;
    static constexpr int kHighestCount = 10;

    explicit FormFileComparison(QWidget *parent = nullptr, C_DataRendererBubbles::FieldSource fields = {});

    // Lists the .rcs files of the working folder in every row.
    void fillFileList();
    // Shows a file in a row; a file that cannot be read shows as empty.
    void loadColumn(int row, const QString &fileName);

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Row {
        QListWidget *list = nullptr;
        QFrame *bubbleFrame = nullptr;
        QFrame *chartFrame = nullptr;
        C_DataRendererBubbles *bubbles = nullptr;
        C_DataRendererComparisonChart *chart = nullptr;
        QLabel *minRcs = nullptr;
        QLabel *maxRcs = nullptr;
        QLabel *averageHighest = nullptr;
        QLabel *minDistance = nullptr;
        QLabel *maxDistance = nullptr;
    };

    std::array<Row, kRows> _rows;
};
