#pragma once

#include <QColor>
#include <QString>

namespace tableview {

// What the planet table's cell controls send: one handler per column, each
// given the value the user gave in a cell of the selected row.
class PlanetCellHandlers {
public:
    virtual ~PlanetCellHandlers() = default;
    virtual void textChange1_01(const QString &text) = 0; // name
    virtual void stateChange1_02(int state) = 0;          // shown check box
    virtual void styleChange1_03(int index) = 0;          // style menu item
    virtual void surfaceChange1_04(int index) = 0;        // surface menu item
    virtual void textChange1_05(const QString &text) = 0; // x
    virtual void textChange1_06(const QString &text) = 0; // y
    virtual void textChange1_07(const QString &text) = 0; // z
    virtual void textChange1_08(const QString &text) = 0; // radius
    virtual void colorChange1_09(const QColor &color) = 0;
    // The colour dialog's changes, for the planet it was opened for, which
    // need not be the selected one.
    virtual void colorChangeAt(int row, const QColor &color) = 0;
};

} // namespace tableview
