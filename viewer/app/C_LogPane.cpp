#include "C_LogPane.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

namespace {

// The pane shows at least this many lines; the charts take the rest of the height.
constexpr int kLinesShown = 6;

} // namespace

C_LogPane::C_LogPane(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // A caret that the arrow keys move, line by line, and a screen reader follows: read-only, the pane has none.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

// Never lower than a few lines of its font (the style sheet's), so that the charts, which take the height the panes
// leave, never squeeze it to a slit.
QSize C_LogPane::minimumSizeHint() const
{
    const QSize least = QPlainTextEdit::minimumSizeHint();
    const QMargins margins = contentsMargins();
    const int lines = fontMetrics().lineSpacing() * kLinesShown + 2 * static_cast<int>(document()->documentMargin()) +
                      2 * frameWidth() + margins.top() + margins.bottom();
    return QSize(least.width(), std::max(least.height(), lines));
}

// A new line leaves the caret where it is, with the focus here or not. Here, a caret moved to the new end would be
// read out at once: the empty end of the text ("blank") or the new line a second time. Elsewhere, a caret that moves
// in a pane without the focus is taken by a screen reader (Orca) for the focus itself, silently, so that the focus
// arriving a moment later, as a fast typist's Shift+Tab brings it, is never said.
void C_LogPane::appendLine(const QString &line)
{
    // Handing a caret over scrolls to it, and the user may have scrolled elsewhere: the view stays where it is.
    const auto setCaretInPlace = [this](const QTextCursor &caret) {
        const int top = verticalScrollBar()->value();
        const int left = horizontalScrollBar()->value();
        setTextCursor(caret);
        verticalScrollBar()->setValue(top);
        horizontalScrollBar()->setValue(left);
    };
    QTextCursor caret = textCursor();
    if (!caret.keepPositionOnInsert()) {
        caret.setKeepPositionOnInsert(true);
        setCaretInPlace(caret);
    }
    const int anchor = caret.anchor();
    appendPlainText(line);
    // The caret's anchor moves with text put in at it whatever the caret does, which would select the new line.
    caret = textCursor();
    if (caret.anchor() != anchor) {
        const int position = caret.position();
        caret.setPosition(anchor);
        caret.setPosition(position, QTextCursor::KeepAnchor);
        setCaretInPlace(caret);
    }
}

// The keyboard back in the log (Tab, Shift+Tab, the window made active again) finds the caret at the end, on the
// newest line, wherever the keys had left it. It goes there once the screen reader has been told of the focus, which
// Qt does after this event: a caret moved first would again be taken for the focus, and the arrival not said. A key
// that comes sooner acts from there. A click puts the caret where it clicks, and the pane's own menu (Copy, Select
// All) leaves it with what it selects.
void C_LogPane::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    if (event->reason() == Qt::MouseFocusReason || event->reason() == Qt::PopupFocusReason) {
        return;
    }
    _caretToEnd = true;
    QTimer::singleShot(0, this, [this] { placeCaretAtEnd(); });
}

void C_LogPane::focusOutEvent(QFocusEvent *event)
{
    _caretToEnd = false;
    QPlainTextEdit::focusOutEvent(event);
}

void C_LogPane::keyPressEvent(QKeyEvent *event)
{
    placeCaretAtEnd();
    QPlainTextEdit::keyPressEvent(event);
}

void C_LogPane::placeCaretAtEnd()
{
    if (_caretToEnd && hasFocus()) {
        moveCursor(QTextCursor::End);
    }
    _caretToEnd = false;
}
