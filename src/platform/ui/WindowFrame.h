#pragma once

#include <QRectF>

class QWidget;

// A window's frame as the settings store keeps it: in screen coordinates
// with the origin at the bottom left of the primary screen and y upward, so
// a frame's y is the height of the window's bottom edge.
namespace ui {

QRectF windowFrame(const QWidget *window);
// Sets the frame (Qt places windows by their top left; this converts).
void setWindowFrame(QWidget *window, const QRectF &frame);

// The conversions alone, for a primary screen `screenHeight` high.
QRectF frameFromGeometry(const QRectF &geometry, qreal screenHeight);
QRectF geometryFromFrame(const QRectF &frame, qreal screenHeight);

} // namespace ui
