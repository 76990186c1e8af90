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
    // Dark on a warm light ground, whatever the brand's palette: read at a glance over the chart's colours.
    setStyleSheet(QStringLiteral("QLabel { background-color: #FFF4CE; color: #4A3200; border: 2px solid #D9A400; "
                                 "border-radius: 4px; padding: 6px; font-size: 14pt; font-weight: bold; }"));
    // The chart under it has no clicks to take, and the notice none to give.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    chartFrame->installEventFilter(this);
}

void C_ChartNotice::showNotice(const QString &text)
{
    if (isVisible() && this->text() == text) {
        return;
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
