#include "C_SpokenNotice.h"

#include "ShownTextAccessibility.h"

C_SpokenNotice::C_SpokenNotice(QWidget *parent) : QWidget(parent)
{
    ns_ShownTextAccessibility::install();
    // Outside every layout and without a size: the window looks and lays out as without it.
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void C_SpokenNotice::say(const QString &text)
{
    _text = text;
    // A screen reader says a notification as it appears; one already in view would stay silent.
    hide();
    show();
}
