#include "C_ElidingLabel.h"

#include <QPainter>
#include <QStyle>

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
    return QSize(std::min(whole.width(), fewCharacters + margins.left() + margins.right()), whole.height());
}

void C_ElidingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}
