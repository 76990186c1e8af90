// The window's log: read-only lines with a caret that the arrow keys move, line by line, and a screen reader follows.
// A line that comes in never moves the caret, and the caret is at the start of the newest line when the keyboard comes
// back, and after Ctrl+End.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>

class C_LogPane : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit C_LogPane(QWidget *parent);

    // Appends a line; the caret, and what it selects, stay where they are.
    void appendLine(const QString &line);

    QSize minimumSizeHint() const override;

signals:
    // The newest line, for a screen reader to be told where it may hear nothing else: the window made active again, and
    // Ctrl+End or Page Down that moves nothing.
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

    bool _caretToNewestLine = false;
};
