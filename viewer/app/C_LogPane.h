// The window's log: read-only lines with a caret that the arrow keys move, line by line, and a screen reader follows.
// A line that comes in never moves the caret, and the caret is at the start of the newest line when the keyboard comes
// back, and after Ctrl+End.
#pragma once

#include "Clock.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>

#include <chrono>

class C_LogPane : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit C_LogPane(QWidget *parent);

    // Appends a line; the caret, and what it selects, stay where they are.
    void appendLine(const QString &line);

    QSize minimumSizeHint() const override;

    // The focus back in the log from another control within this time tells the newest line, as a notice.
    static constexpr std::chrono::milliseconds kBackAtOnce{400};

signals:
    // The newest line, for a screen reader to be told where it may hear nothing else: the window made active again, the
    // focus back from another control at once, and Ctrl+End or Page Down that moves nothing.
    void newestLineTold(const QString &line);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Puts the caret at the start of the newest line if the keyboard's coming back still asks for it.
    void placeCaretOnNewestLine();
    // Puts the caret at the start of the newest line, as a key asks; where it is there already, tells the newest line.
    void goToNewestLine();
    // Tells a screen reader the newest line (newestLineTold).
    void tellNewestLine();
    QTextCursor newestLineStart() const;
    // Whether the focus comes back from another control of the window within kBackAtOnce of leaving the log.
    bool backAtOnce() const;

    bool _caretToNewestLine = false;
    bool _leftForAControl = false;
    Corvane::IClock::TimePoint _leftAt{};
};
