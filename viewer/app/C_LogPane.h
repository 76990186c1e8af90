// The window's log: read-only lines with a caret that the arrow keys move, line by line, and a screen reader follows.
// A line that comes in never moves the caret, and the caret is at the newest line when the keyboard comes back.
#pragma once

#include <QPlainTextEdit>
#include <QString>

class C_LogPane : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit C_LogPane(QWidget *parent);

    // Appends a line; the caret, and what it selects, stay where they are.
    void appendLine(const QString &line);

    QSize minimumSizeHint() const override;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Puts the caret at the end if the keyboard's coming back still asks for it.
    void placeCaretAtEnd();

    bool _caretToEnd = false;
};
