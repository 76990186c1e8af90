#include "C_ChartNotice.h"

#include <QEvent>

#include <algorithm>

namespace {

constexpr int kMargin = 8;

} // namespace

C_ChartNotice::C_ChartNotice(QWidget *chartFrame) : C_WrappingLabel(chartFrame)
{
    setObjectName(QStringLiteral("labelControllerNotice"));
    setAlignment(Qt::AlignCenter);
    applyTone(Tone::Waiting);
    // The chart under it has no clicks to take, and the notice none to give.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    chartFrame->installEventFilter(this);
}

void C_ChartNotice::applyTone(Tone tone)
{
    // Dark on a light ground, whatever the brand's palette: read at a glance over the chart's colours. Both tones
    // have the same size, so that a failure that follows a wait takes its place.
    static const QString kSheet = QStringLiteral(
        "QLabel { background-color: %1; color: %2; border: 2px solid %3; border-radius: 4px; padding: 6px; "
        "font-size: 14pt; font-weight: bold; }");
    _tone = tone;
    setStyleSheet(tone == Tone::Failure
                      ? kSheet.arg(QStringLiteral("#FDE7E9"), QStringLiteral("#5C0008"), QStringLiteral("#C50F1F"))
                      : kSheet.arg(QStringLiteral("#FFF4CE"), QStringLiteral("#4A3200"), QStringLiteral("#D9A400")));
}

void C_ChartNotice::showNotice(const QString &text, Tone tone)
{
    if (isVisible() && this->text() == text && _tone == tone) {
        return;
    }
    // Another notice in place of the one shown appears anew: a screen reader says a notification as it comes into
    // view, not as its text changes.
    hide();
    if (tone != _tone) {
        applyTone(tone);
    }
    setText(text);
    place();
    show();
    // Above the chart, which its frame made after the notice.
    raise();
}

void C_ChartNotice::hideNotice()
{
    hide();
}

QRect C_ChartNotice::placeIn(QSize frame) const
{
    const int width = std::max(frame.width() - 2 * kMargin, minimumSizeHint().width());
    const int height = std::min(heightForWidth(width), std::max(frame.height() - 2 * kMargin, 0));
    return QRect(std::max((frame.width() - width) / 2, 0), kMargin, width, height);
}

void C_ChartNotice::place()
{
    if (parentWidget() != nullptr) {
        ensurePolished();
        setGeometry(placeIn(parentWidget()->size()));
    }
}

bool C_ChartNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    return C_WrappingLabel::eventFilter(watched, event);
}
