#include "ShownTextAccessibility.h"

#include "C_ChartNotice.h"
#include "C_CountdownSlider.h"
#include "C_SpokenNotice.h"
#include "C_WrappingButton.h"
#include "C_WrappingLabel.h"
#include "TextBreaks.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QFrame>
#include <QKeySequence>
#include <QList>
#include <QPair>

namespace ns_ShownTextAccessibility {

namespace {

// A push button as Qt's own interface presents one without a menu (the window's buttons have none): pressed by its
// action, named by its text. A checkable one is one of a set of views of which one is in force (Qt presents such a
// set as radio buttons): a screen reader says "selected" or "not selected" for a radio button, and nothing of a push
// button's checked state.
class AccessibleButton : public QAccessibleWidget {
public:
    explicit AccessibleButton(C_WrappingButton *button) : QAccessibleWidget(button, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QAccessible::Role role() const override
    {
        return button()->isCheckable() ? QAccessible::RadioButton : QAccessible::Button;
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text;
        if (kind == QAccessible::Name) {
            text = widget()->accessibleName();
            if (text.isEmpty()) {
                text = readableText(button()->text());
            }
        } else if (kind == QAccessible::Accelerator) {
            text = QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
        }
        return text.isEmpty() ? QAccessibleWidget::text(kind) : text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = button()->isCheckable();
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        state.defaultButton = button()->isDefault();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled()) {
            names.append(button()->isCheckable() ? toggleAction() : pressAction());
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (!widget()->isEnabled()) {
            return;
        }
        if (action == pressAction()) {
            button()->animateClick();
        } else if (action == toggleAction()) {
            // A click, not a bare toggle: the window acts on the click, and in a group of which one is checked a
            // click on the checked one leaves it checked.
            button()->setFocus();
            button()->click();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == pressAction() && !button()->shortcut().isEmpty()) {
            return {button()->shortcut().toString(QKeySequence::NativeText)};
        }
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    C_WrappingButton *button() const { return static_cast<C_WrappingButton *>(widget()); }
};

// A label of text as Qt's own interface presents one: named by its text, and the label of its buddy. A notice over a
// chart is a notification: a screen reader says it when it appears, wherever the focus is (the focus goes back to
// START when an acquisition fails, and START alone would not say why).
class AccessibleLabel : public QAccessibleWidget {
public:
    AccessibleLabel(C_WrappingLabel *label, QAccessible::Role role) : QAccessibleWidget(label, role) {}

    QString text(QAccessible::Text kind) const override
    {
        QString text;
        if (kind == QAccessible::Name) {
            text = widget()->accessibleName();
            if (text.isEmpty()) {
                // Only a label with a buddy takes its "&" for a mnemonic.
                text = label()->buddy() != nullptr ? readableText(label()->text())
                                                   : ns_TextBreaks::asOneLine(label()->text());
            }
        }
        return text.isEmpty() ? QAccessibleWidget::text(kind) : text;
    }

    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        QList<QPair<QAccessibleInterface *, QAccessible::Relation>> related = QAccessibleWidget::relations(match);
        if (match.testFlag(QAccessible::Labelled)) {
            if (QAccessibleInterface *buddy = QAccessible::queryAccessibleInterface(label()->buddy())) {
                related.append({buddy, QAccessible::Labelled});
            }
        }
        return related;
    }

private:
    C_WrappingLabel *label() const { return static_cast<C_WrappingLabel *>(widget()); }
};

// A slider as Qt's own interface presents one, with the number its position stands for as its value: the value a
// screen reader reads and sets is the one the caption beside it shows.
class AccessibleCountdownSlider : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleCountdownSlider(C_CountdownSlider *slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface *>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) {
            return slider()->valueText();
        }
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return slider()->shownValue(); }
    void setCurrentValue(const QVariant &value) override { slider()->setShownValue(value.toInt()); }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    C_CountdownSlider *slider() const { return static_cast<C_CountdownSlider *>(widget()); }
};

// A notice that only a screen reader meets: named by its text, said when it appears.
class AccessibleSpokenNotice : public QAccessibleWidget {
public:
    explicit AccessibleSpokenNotice(C_SpokenNotice *notice) : QAccessibleWidget(notice, QAccessible::Notification) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            return static_cast<C_SpokenNotice *>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

// Qt asks the factories with the object's class name first, then its base classes': these answer at the wrapping
// classes, the notice (a wrapping label) and the countdown slider, before Qt's own factory answers at QPushButton,
// QLabel or QSlider. A plain frame, which holds a row or a column of the window, is a panel: Qt's own role for it is
// the one of a window ("frame"), and a screen reader takes each such frame for the whole window, its review reading
// no further than the frame around the focus. Frames of a kind of their own (a label) keep Qt's interfaces.
QAccessibleInterface *interfaceFor(const QString &, QObject *object)
{
    if (object != nullptr && object->metaObject() == &QFrame::staticMetaObject) {
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Grouping);
    }
    if (auto *notice = qobject_cast<C_SpokenNotice *>(object)) {
        return new AccessibleSpokenNotice(notice);
    }
    if (auto *button = qobject_cast<C_WrappingButton *>(object)) {
        return new AccessibleButton(button);
    }
    if (auto *notice = qobject_cast<C_ChartNotice *>(object)) {
        return new AccessibleLabel(notice, QAccessible::Notification);
    }
    if (auto *label = qobject_cast<C_WrappingLabel *>(object)) {
        return new AccessibleLabel(label, QAccessible::StaticText);
    }
    if (auto *slider = qobject_cast<C_CountdownSlider *>(object)) {
        return new AccessibleCountdownSlider(slider);
    }
    return nullptr;
}

} // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    (void)installed;
}

QString readableText(const QString &text)
{
    const QString shown = ns_TextBreaks::asOneLine(text);
    QString readable;
    readable.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] == QLatin1Char('&') && i + 1 < shown.size()) {
            ++i; // "&x" reads "x", "&&" reads "&"
        }
        readable.append(shown[i]);
    }
    return readable;
}

} // namespace ns_ShownTextAccessibility
