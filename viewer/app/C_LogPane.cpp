#include "C_LogPane.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScrollBar>
#include <QTextBlock>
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

// The keyboard back in the log (Tab, Shift+Tab, the window made active again) finds the caret at the start of the
// newest line, wherever the keys had left it: at the end of the text a screen reader that reads the character at the
// caret says "blank". It goes there once the screen reader has been told of the focus, which Qt does after this event:
// a caret moved first would again be taken for the focus, and the arrival not said. A key that comes sooner acts from
// there. A click puts the caret where it clicks, and the pane's own menu (Copy, Select All) leaves it with what it
// selects.
//
// The window made active again, a screen reader whose focus never left the log says nothing of the keyboard coming
// back: Orca keeps its focus on the log while a window it does not follow is active, and reads only where the caret
// moves, as the last key before asks (nothing after Tab, "blank" after End at the end of the text). The newest line is
// told then, as a notice; one who follows the other window hears it a second time, after the log's name.
void C_LogPane::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    if (event->reason() == Qt::MouseFocusReason || event->reason() == Qt::PopupFocusReason) {
        return;
    }
    if (event->reason() == Qt::ActiveWindowFocusReason) {
        tellNewestLine();
    }
    _caretToNewestLine = true;
    QTimer::singleShot(0, this, [this] { placeCaretOnNewestLine(); });
}

void C_LogPane::focusOutEvent(QFocusEvent *event)
{
    _caretToNewestLine = false;
    QPlainTextEdit::focusOutEvent(event);
}

// Ctrl+End goes to the start of the newest line, not past it, and Page Down stops there: Orca may take Ctrl+End for
// End (it reads the modifiers of the last key event it has, often the release of Ctrl), and reads then the character
// at the caret, "blank" at the end of the text. A key that moves nothing there tells the newest line again.
void C_LogPane::keyPressEvent(QKeyEvent *event)
{
    placeCaretOnNewestLine();
    if (event->matches(QKeySequence::MoveToEndOfDocument)) {
        goToNewestLine();
        return;
    }
    if (event->matches(QKeySequence::MoveToNextPage)) {
        const QTextBlock newest = document()->lastBlock();
        if (textCursor().block() == newest) {
            goToNewestLine();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
        // A screen reader reads the caret where it is when it asks, once: the two moves are heard as one.
        const QTextCursor start = newestLineStart();
        if (textCursor().block() == newest && textCursor().position() != start.position()) {
            setTextCursor(start);
        }
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void C_LogPane::placeCaretOnNewestLine()
{
    if (_caretToNewestLine && hasFocus()) {
        const QTextCursor caret = textCursor();
        const QTextCursor newest = newestLineStart();
        if (caret.hasSelection() || caret.position() != newest.position()) {
            setTextCursor(newest);
        }
    }
    _caretToNewestLine = false;
}

void C_LogPane::goToNewestLine()
{
    const QTextCursor caret = textCursor();
    const QTextCursor newest = newestLineStart();
    if (!caret.hasSelection() && caret.position() == newest.position()) {
        tellNewestLine();
        return;
    }
    setTextCursor(newest);
    ensureCursorVisible();
}

void C_LogPane::tellNewestLine()
{
    const QString line = document()->lastBlock().text();
    if (!line.isEmpty()) {
        emit newestLineTold(line);
    }
}

QTextCursor C_LogPane::newestLineStart() const
{
    return QTextCursor(document()->lastBlock());
}
