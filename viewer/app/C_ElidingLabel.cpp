/*
 * Paints the label's text cut in the middle, so that its beginning and end stay readable. Painting
 * and the tool tip both ask shownText(), so they agree on whether the text is cut.
 */
#include "C_ElidingLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

C_ElidingLabel::C_ElidingLabel(QWidget *parent) : QLabel(parent) {}

QString C_ElidingLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

QSize C_ElidingLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    const int fewCharacters = fontMetrics().horizontalAdvance(QStringLiteral("MMMMM"));
    const QMargins margins = contentsMargins();
    // A text shorter than five wide letters asks only for its own width.
    return QSize(std::min(whole.width(), fewCharacters + margins.left() + margins.right()), whole.height());
}

bool C_ElidingLabel::event(QEvent *event)
{
    // The whole text while the label cuts it; a label that shows it whole has nothing to add.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (shownText() != text()) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        } else {
            // Removes a tip left from before the label grew; ignoring the event lets Qt offer it
            // to the parent widget.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QLabel::event(event);
}

void C_ElidingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}
