/*
 * Converts between Qt's window geometry, measured downward from the top left, and frames measured
 * upward from the bottom of the primary screen.
 */
#include "platform/ui/WindowFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace ui {
namespace {

qreal primaryHeight()
{
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

} // namespace

QRectF frameFromGeometry(const QRectF &g, qreal screenHeight)
{
    // On a screen 1080 high, a window at y 100 and 300 high gets the frame y 1080 - 400 = 680;
    // geometryFromFrame() mirrors it back, 1080 - 980 = 100.
    return QRectF(g.x(), screenHeight - (g.y() + g.height()), g.width(), g.height());
}

QRectF geometryFromFrame(const QRectF &f, qreal screenHeight)
{
    return QRectF(f.x(), screenHeight - (f.y() + f.height()), f.width(), f.height());
}

QRectF windowFrame(const QWidget *window)
{
    return frameFromGeometry(QRectF(window->geometry()), primaryHeight());
}

void setWindowFrame(QWidget *window, const QRectF &frame)
{
    const QRectF g = geometryFromFrame(frame, primaryHeight());
    // Rounded rather than truncated, so 99.6 becomes 100.
    window->setGeometry(QRect(int(std::lround(g.x())), int(std::lround(g.y())), int(std::lround(g.width())),
                              int(std::lround(g.height()))));
}

} // namespace ui
