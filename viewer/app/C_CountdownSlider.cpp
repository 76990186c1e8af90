/*
 * Words the slider's value for a screen reader: the caption's text, kept as one line, or the plain
 * shown number while that text is empty.
 */
#include "C_CountdownSlider.h"

#include "ShownTextAccessibility.h"
#include "TextBreaks.h"

C_CountdownSlider::C_CountdownSlider(Qt::Orientation orientation, QWidget *parent) : QSlider(orientation, parent)
{
    ns_ShownTextAccessibility::install();
}

QString C_CountdownSlider::valueText() const
{
    return _valueText.isEmpty() ? QString::number(shownValue()) : _valueText;
}

void C_CountdownSlider::setValueText(const QString &text)
{
    _valueText = ns_TextBreaks::asOneLine(text);
}
