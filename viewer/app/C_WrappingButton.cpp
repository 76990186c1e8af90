#include "C_WrappingButton.h"

#include "ShownTextAccessibility.h"
#include "TextBreaks.h"

#include <QEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <limits>

namespace {

// Air between the text and the button's border, which the brand styles give no padding: a text as wide as a
// button's minimum ("キャンセル" in a Cancel button) would otherwise touch both sides.
constexpr int kTextMargin = 6;

// The text on two lines at the break between words that makes the wider line narrowest; the text unchanged when it
// has no such break or holds its own line breaks. Without break marks either way.
QString balancedTwoLines(const QString &marked, const QFontMetrics &metrics)
{
    const QString text = ns_TextBreaks::withoutMarks(marked);
    if (text.contains(QLatin1Char('\n'))) {
        return text;
    }
    QString best = text;
    int bestWidth = std::numeric_limits<int>::max();
    for (const qsizetype at : ns_TextBreaks::breakPositions(marked)) {
        const QString first = text.left(at).trimmed();
        const QString second = text.mid(at).trimmed();
        if (first.isEmpty() || second.isEmpty()) {
            continue;
        }
        const int width = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        if (width < bestWidth) {
            bestWidth = width;
            best = first + QLatin1Char('\n') + second;
        }
    }
    return best;
}

} // namespace

C_WrappingButton::C_WrappingButton(QWidget *parent) : QPushButton(parent)
{
    // A screen reader reads the text as shown, without the break marks.
    ns_ShownTextAccessibility::install();
    // A plain push button never gets narrower than its one-line text; this one may, down to two lines.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int C_WrappingButton::padding() const
{
    // Measured around a wide text, so that a style's minimum width does not count as padding.
    constexpr int kWide = 10000;
    QStyleOptionButton option;
    initStyleOption(&option);
    const QSize around = style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(kWide, 10), this);
    return std::max(around.width() - kWide, 0) + 2 * kTextMargin;
}

int C_WrappingButton::textRoom() const
{
    return std::max(width() - padding(), 0);
}

QString C_WrappingButton::shownText() const
{
    const QString whole = ns_TextBreaks::withoutMarks(text());
    const QFontMetrics metrics = fontMetrics();
    if (metrics.size(Qt::TextShowMnemonic, whole).width() <= textRoom()) {
        return whole;
    }
    return balancedTwoLines(text(), metrics);
}

QSize C_WrappingButton::sizeForText(const QString &shown) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const QSize contents = fontMetrics().size(Qt::TextShowMnemonic, shown) + QSize(2 * kTextMargin, 0);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, this);
}

QSize C_WrappingButton::minimumSizeHint() const
{
    return sizeForText(balancedTwoLines(text(), fontMetrics())).expandedTo(_styleMinimum);
}

QSize C_WrappingButton::sizeHint() const
{
    // Tall enough for two lines, which the button shows whenever the layout gives it less than the hint's width.
    QSize hint = QPushButton::sizeHint();
    hint.setWidth(std::max(hint.width(), sizeForText(ns_TextBreaks::withoutMarks(text())).width()));
    return hint.expandedTo(QSize(0, minimumSizeHint().height())).expandedTo(_styleMinimum);
}

bool C_WrappingButton::event(QEvent *event)
{
    const bool handled = QPushButton::event(event);
    if ((event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) && !minimumSize().isNull()) {
        // A style sheet's min-width and min-height arrive as a fixed minimum size, which a layout takes instead of
        // the hints: kept as a floor of the hints, so that a text that needs more still gets it.
        _styleMinimum = minimumSize();
        setMinimumSize(0, 0);
    }
    return handled;
}

void C_WrappingButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_PushButton, option);
}
