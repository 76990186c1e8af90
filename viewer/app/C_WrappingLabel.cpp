/*
 * Wraps the label's text itself instead of through QLabel's word wrap. The painted lines and the
 * height given for a width both come from linesFor, fed with the width inside the margins, so they
 * agree on the line count. No line list is stored: text, font and width are read anew on each
 * call.
 */
#include "C_WrappingLabel.h"

#include "ShownTextAccessibility.h"
#include "TextBreaks.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

// A caption wider than this many average characters is shown on several lines when the layout has the room, as
// a word-wrapping label would prefer.
constexpr int kPreferredCharacters = 20;

} // namespace

C_WrappingLabel::C_WrappingLabel(QWidget *parent) : QLabel(parent)
{
    // A screen reader reads the text as shown, without the break marks.
    ns_ShownTextAccessibility::install();
    setTextFormat(Qt::PlainText);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int C_WrappingLabel::horizontalMargins() const
{
    const QMargins margins = contentsMargins();
    // A negative margin counts as 0, as in paintEvent, or measured and painted widths would
    // differ.
    return margins.left() + margins.right() + 2 * std::max(margin(), 0);
}

int C_WrappingLabel::verticalMargins() const
{
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom() + 2 * std::max(margin(), 0);
}

QStringList C_WrappingLabel::linesFor(int contentsWidth) const
{
    return ns_TextBreaks::wrappedLines(text(), fontMetrics(), contentsWidth);
}

QString C_WrappingLabel::shownText() const
{
    return linesFor(width() - horizontalMargins()).join(QLatin1Char('\n'));
}

int C_WrappingLabel::heightForWidth(int width) const
{
    const int lines = static_cast<int>(linesFor(width - horizontalMargins()).size());
    // At least one line is counted: with a line spacing of 16 and vertical margins of 4, three
    // lines need 52.
    return fontMetrics().lineSpacing() * std::max(lines, 1) + verticalMargins();
}

QSize C_WrappingLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QStringList own = ns_TextBreaks::withoutMarks(text()).split(QLatin1Char('\n'));
    int width = ns_TextBreaks::widestLine(own, metrics);
    // The widest piece raises the limit: 20 characters averaging 7 give 140, but a piece of 170
    // makes it 170.
    const int preferred =
        std::max(metrics.averageCharWidth() * kPreferredCharacters, ns_TextBreaks::widestPiece(text(), metrics));
    if (width > preferred) {
        width = ns_TextBreaks::widestLine(ns_TextBreaks::wrappedLines(text(), metrics, preferred), metrics);
    }
    width += horizontalMargins();
    // The margins are already in the width, because heightForWidth takes them off again.
    return QSize(width, heightForWidth(width));
}

QSize C_WrappingLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // Splitting an empty text still gives one entry, so the minimum is never below one line.
    const auto ownLines = static_cast<int>(text().split(QLatin1Char('\n')).size());
    return QSize(ns_TextBreaks::widestPiece(text(), metrics) + horizontalMargins(),
                 metrics.lineSpacing() * ownLines + verticalMargins());
}

void C_WrappingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    QRect room = contentsRect();
    const int inset = std::max(margin(), 0);
    room.adjust(inset, inset, -inset, -inset);
    // QLabel's own painting would draw text() without these breaks.
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}
