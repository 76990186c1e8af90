// A one-line label that shows as much of its text as fits and ends it with an ellipsis, so that a long text (a
// file name) never widens the window. The text itself stays whole: a screen reader reads it, and the mouse shows it
// as a tool tip while it is cut.
#pragma once

#include <QLabel>

class C_ElidingLabel : public QLabel {
    Q_OBJECT

public:
    explicit C_ElidingLabel(QWidget *parent = nullptr);

    // The text as painted at the current width.
    QString shownText() const;

    // A few characters wide: the layout gives the label what is left.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
