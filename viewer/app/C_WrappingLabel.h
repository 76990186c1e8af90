// A caption that breaks onto further lines where its column is narrower than its text, only between words in every
// language (a Japanese word is never split between two lines), and that never lets its column become narrower than
// its widest word. The text itself stays as given; a screen reader reads it on one line without its break marks
// (ShownTextAccessibility).
#pragma once

#include <QLabel>

class C_WrappingLabel : public QLabel {
    Q_OBJECT

public:
    explicit C_WrappingLabel(QWidget *parent = nullptr);

    // The text as painted at the current width, one line of it a line.
    QString shownText() const;

    QSize sizeHint() const override;
    // As wide as the widest word, as high as the text's own lines.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int contentsWidth) const;
    int horizontalMargins() const;
    int verticalMargins() const;
};
