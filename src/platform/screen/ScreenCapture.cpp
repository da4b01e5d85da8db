/*
 * Reads the desktop's picture and the pointer's cursor under X11 and can paint the second onto the
 * first. grabDesktop() and currentCursor() both measure from the top-left corner of the union of
 * all screens in device pixels, which is what makes the cursor's position fit the picture. They
 * are separate reads, so the pointer may move between them.
 */
#include "platform/screen/ScreenCapture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace screen {
namespace {

// A screen's place on the desktop in device pixels.
QRect nativeGeometry(const QScreen *s)
{
    const qreal dpr = s->devicePixelRatio();
    const QRect g = s->geometry();
    return QRect(QPoint(qRound(g.x() * dpr), qRound(g.y() * dpr)),
                 QSize(qRound(g.width() * dpr), qRound(g.height() * dpr)));
}

QRect desktopGeometry()
{
    QRect all;
    for (const QScreen *s : QGuiApplication::screens())
        all |= nativeGeometry(s);
    return all;
}

Display *x11Display()
{
    // Null without an application or on a platform other than X11. The connection belongs to Qt
    // and must not be closed here.
    auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->display() : nullptr;
}

} // namespace

QImage grabDesktop()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    const QRect all = desktopGeometry();
    if (all.isEmpty())
        return {};
    QImage desktop(all.size(), QImage::Format_ARGB32_Premultiplied);
    // Screens of different sizes can leave parts of the bounding rectangle uncovered; those stay
    // black, as does a screen whose grab fails.
    desktop.fill(Qt::black);
    QPainter p(&desktop);
    bool any = false;
    for (QScreen *s : QGuiApplication::screens()) {
        QImage shot = s->grabWindow(0).toImage();
        if (shot.isNull())
            continue;
        shot.setDevicePixelRatio(1.0);
        // Screens may start at negative coordinates: if the leftmost is at x = -1920, it lands at
        // 0 in the picture.
        const QRect place = nativeGeometry(s).translated(-all.topLeft());
        p.drawImage(place, shot);
        any = true;
    }
    p.end();
    return any ? desktop : QImage();
}

std::optional<Cursor> currentCursor()
{
    Display *dpy = x11Display();
    int eventBase = 0, errorBase = 0;
    if (!dpy || !XFixesQueryExtension(dpy, &eventBase, &errorBase))
        return std::nullopt;
    XFixesCursorImage *xc = XFixesGetCursorImage(dpy);
    if (!xc)
        return std::nullopt;
    Cursor cursor;
    if (xc->width > 0 && xc->height > 0) {
        cursor.image = QImage(int(xc->width), int(xc->height), QImage::Format_ARGB32_Premultiplied);
        // XFixes hands premultiplied ARGB in longs, one pixel each.
        for (int y = 0; y < int(xc->height); ++y) {
            // The pixels can't be copied as a block: a long has 64 bits on common 64-bit systems,
            // with the pixel in the lower 32.
            auto *row = reinterpret_cast<quint32 *>(cursor.image.scanLine(y));
            for (int x = 0; x < int(xc->width); ++x)
                row[x] = quint32(xc->pixels[std::size_t(y) * xc->width + std::size_t(x)]);
        }
    }
    cursor.hotSpot = QPoint(int(xc->xhot), int(xc->yhot));
    const QRect desktop = desktopGeometry();
    cursor.position = QPoint(int(xc->x), int(xc->y)) - desktop.topLeft();
    cursor.desktop = desktop.size();
    // Frees the pixels too, so it comes after the last read of xc and before the check that may
    // return early.
    XFree(xc);
    if (cursor.image.isNull())
        return std::nullopt;
    return cursor;
}

QImage withCursor(const QImage &desktop, const std::optional<Cursor> &cursor)
{
    if (desktop.isNull() || !cursor || cursor->image.isNull())
        return desktop;
    QImage out = desktop.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // With a desktop 3840 wide and a picture 1920 wide, sx is 0.5: a pointer at 1000 with its hot
    // spot at 4 puts the cursor's left edge at 498.
    const double sx = cursor->desktop.width() > 0 ? double(out.width()) / cursor->desktop.width() : 1.0;
    const double sy = cursor->desktop.height() > 0 ? double(out.height()) / cursor->desktop.height() : 1.0;
    const QRectF place((cursor->position.x() - cursor->hotSpot.x()) * sx,
                       (cursor->position.y() - cursor->hotSpot.y()) * sy, cursor->image.width() * sx,
                       cursor->image.height() * sy);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(place, cursor->image);
    return out;
}

} // namespace screen
