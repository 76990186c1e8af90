// A slider whose position counts down the number it stands for: at its minimum it stands for its maximum, and the
// other way round (the persistence slider at its top keeps every sample). A screen reader gets the number it stands
// for, as the caption beside it shows it, not the position (ShownTextAccessibility).
#pragma once

#include <QSlider>
#include <QString>

class C_CountdownSlider : public QSlider {
    Q_OBJECT

public:
    C_CountdownSlider(Qt::Orientation orientation, QWidget *parent);

    // The number the position stands for, from the maximum at the minimum down to the minimum at the maximum.
    int shownValue() const { return maximum() + minimum() - value(); }
    void setShownValue(int shown) { setValue(maximum() + minimum() - shown); }

    // The number as the caption words it ("597 samples"); a screen reader reads it as the slider's value.
    QString valueText() const;
    void setValueText(const QString &text);

private:
    QString _valueText;
};
