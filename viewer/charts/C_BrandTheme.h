// The look of one of the four editions: logos, window icon and the colours of the window and the charts.
#pragma once

#include <QColor>
#include <QString>

class QWidget;

class C_BrandTheme {
public:
    enum Brand { Corvane = 0, Teskel = 1, Morrik = 2, Aldane = 3 };

    // Any id other than 1, 2 or 3 is the default edition.
    explicit C_BrandTheme(int brandId = Corvane);

    int brandId() const { return _brandId; }
    // The edition's name, as a screen reader names its logo.
    QString name() const;
    QString appLogoPath() const;
    QString windowIconPath() const;
    QColor backgroundColor() const;
    QColor accentColor() const;
    // Colours of the four detection fields; any other index gives the default field colour.
    QColor chartColor(int index) const;

    // The frame of the control with the keyboard focus; the red buttons (Close, Cancel) have their own.
    QColor focusColor(bool redButton = false) const;

    // The brand's style sheet, set on the main window over the application's own.
    QString styleSheet() const;
    void applyStyleSheet(QWidget *widget) const;
    // The style sheet of the whole application, set before any window exists.
    static QString applicationStyleSheet();

    // The theme of the process, chosen once the parameters have arrived; the default edition until then.
    static C_BrandTheme current();
    static void setCurrent(int brandId);

private:
    int _brandId;
};
