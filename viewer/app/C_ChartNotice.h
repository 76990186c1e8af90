// A notice laid over a chart: across the top of the widget it is given as parent, outside every layout, so that it
// is seen where the user is looking and the window's layout does not move when it comes or goes. Its text breaks
// between words like a caption's. A notice of a wait (amber) goes when the wait ends; one of a failure (red) stays
// until the user starts again. A screen reader says each notice as it appears (a notification), wherever the focus
// is.
#pragma once

#include "C_WrappingLabel.h"

class C_ChartNotice : public C_WrappingLabel {
    Q_OBJECT

public:
    enum class Tone { Waiting, Failure };

    explicit C_ChartNotice(QWidget *chartFrame);

    // Shows the text over the chart; `showNotice` again with the same text and tone changes nothing.
    void showNotice(const QString &text, Tone tone = Tone::Waiting);
    void hideNotice();
    Tone tone() const { return _tone; }

    // The place over a chart frame of `frame` size: the frame's width less a margin on each side, as high as the text
    // needs there, near its top.
    QRect placeIn(QSize frame) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void applyTone(Tone tone);

    Tone _tone = Tone::Waiting;
};
