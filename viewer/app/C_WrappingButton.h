// A push button whose text breaks onto a second line where the layout gives it less room than one line needs, so
// that a long translation neither widens the window nor loses its ends. The text itself stays whole; a screen reader
// reads it on one line without its break marks (ShownTextAccessibility).
#pragma once

#include <QPushButton>

class C_WrappingButton : public QPushButton {
    Q_OBJECT

public:
    explicit C_WrappingButton(QWidget *parent = nullptr);

    // The text as painted at the current width: on one line when it fits, otherwise on two.
    QString shownText() const;
    // The width the text may take inside the button's border, padding and a margin that keeps it off the border.
    int textRoom() const;

    // Wide enough for the text on two balanced lines, and at least the style sheet's minimum.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QSize sizeForText(const QString &text) const;
    int padding() const;

    QSize _styleMinimum;
};
