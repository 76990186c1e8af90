// What the main window's layout and its behaviour share. Only the FormMain files include it.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>

namespace ns_FormMain {

// No chart is squeezed below this width, whatever the language of the texts beside it.
constexpr int kChartMinimumWidth = 200;
// Nor below this height: the bubble chart's ten rows of grid a dozen pixels apart; the bar charts keep the height
// their titles need besides (C_DataRendererInstantRCS::usableHeight).
constexpr int kChartMinimumHeight = 120;
// No slider is shorter: a threshold of 0 to 40 dB or a distance set with the mouse, not only with the keys.
constexpr int kSliderMinimumLength = 100;

inline void showPicture(QLabel *label, const QString &path)
{
    label->setPixmap(QPixmap(path));
}

} // namespace ns_FormMain
