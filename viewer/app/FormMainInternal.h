// What the main window's layout and its behaviour share. Only the FormMain files include it.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>

namespace ns_FormMain {

// No chart is squeezed below this width, whatever the language of the texts beside it.
constexpr int kChartMinimumWidth = 200;

inline void showPicture(QLabel *label, const QString &path)
{
    label->setPixmap(QPixmap(path));
}

} // namespace ns_FormMain
