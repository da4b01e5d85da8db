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
// of their own (file dialogs, menus) match the main window.
void applyDarkAppearance(QApplication &app);

// The background of a sheet: a dark panel with a light rim.
void paintSheetBackground(QPainter &p, const QRect &rect, const QPalette &palette);

} // namespace ui
