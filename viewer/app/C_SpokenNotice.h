// A notice for a screen reader alone: it shows nothing (no size, no paint), and a screen reader says its text each
// time it is given one, wherever the focus is. It tells what a sighted user sees happen and a screen reader would
// not say: a file name that a save or an open puts in the tool bar away from the focus, a button's text changed in
// place.
#pragma once

#include <QString>
#include <QWidget>

class C_SpokenNotice : public QWidget {
    Q_OBJECT

public:
    explicit C_SpokenNotice(QWidget *parent);

    // Says `text`: the notice comes into view again, which a screen reader answers by saying it.
    void say(const QString &text);
    QString text() const { return _text; }

private:
    QString _text;
};
