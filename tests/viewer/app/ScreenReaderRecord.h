// What a screen reader is told while a test drives the window, as its accessible interfaces give it: each widget
// that takes the keyboard focus, and each watched widget (a notice) that comes into view, with its role, name and
// state at that moment. Qt sends its accessibility events only while a screen reader listens, which no offscreen
// test has; the focus changes and showings recorded here are the moments it sends them at (QWidget::setFocus and
// QWidget::show), so the record is what a screen reader would get, in its order.
#pragma once

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace AppTest {

class ScreenReaderRecord : public QObject {
public:
    enum class Kind { Focus, Shown };

    struct Entry {
        Kind kind;
        QObject *object;
        QAccessible::Role role;
        QString name;
        QAccessible::State state;
    };

    ScreenReaderRecord()
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now != nullptr) {
                add(Kind::Focus, now);
            }
        });
    }

    // Records each time `widget` comes into view.
    void watch(QWidget *widget) { widget->installEventFilter(this); }

    void clear() { entries.clear(); }

    std::vector<Entry> of(Kind kind) const
    {
        std::vector<Entry> chosen;
        for (const Entry &entry : entries) {
            if (entry.kind == kind) {
                chosen.push_back(entry);
            }
        }
        return chosen;
    }

    std::vector<Entry> entries;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            add(Kind::Shown, watched);
        }
        return false;
    }

private:
    void add(Kind kind, QObject *object)
    {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
        if (accessible == nullptr) {
            entries.push_back({kind, object, QAccessible::NoRole, QString(), QAccessible::State()});
            return;
        }
        entries.push_back({kind, object, accessible->role(), accessible->text(QAccessible::Name), accessible->state()});
    }
};

} // namespace AppTest
