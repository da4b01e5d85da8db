#pragma once

#include <QPalette>
#include <QRect>

class QApplication;
class QPainter;
class QWidget;

// The dark look of the program's windows, sheets and popovers.
namespace ui {

QPalette darkPalette();

// Fusion with the dark palette for the whole application, so that windows
// of their own (sheets, popovers, file dialogs, menus) match the main
// window. Text fields stay light with dark text, so that the black and red
// text that marks their values reads well. Applied once; later calls do
// nothing.
void applyDarkAppearance();

// The background of a sheet: a dark panel with a light rim.
void paintSheetBackground(QPainter &p, const QRect &rect, const QPalette &palette);

} // namespace ui
