#pragma once

#include "platform/bundle/Bundle.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

// A picture like the scene's read-back: textured, shaded planets of many
// sizes over full transparency, premultiplied RGBA, with smooth edges.
inline QImage planetPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double unit = std::min(width, height) / 10.0;
    for (int i = 0; i < 14; ++i) {
        const double r = unit * (0.4 + (i * 37 % 11) / 5.0);
        const QPointF c(width * ((i * 53 % 97) / 97.0), height * ((i * 29 % 61) / 61.0));
        const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
        QPainterPath disc;
        disc.addEllipse(box);
        p.save();
        p.setClipPath(disc);
        const QImage surface = bundle::image(QStringLiteral("Surface%1").arg(1 + i * 7 % 48, 3, 10, QLatin1Char('0')));
        if (!surface.isNull())
            p.drawImage(box, surface);
        else
            p.fillRect(box, QColor::fromHsv(i * 25 % 360, 160, 220));
        // Light from the upper left: bright there, falling to black.
        QRadialGradient shade(c + QPointF(-r * 0.4, -r * 0.4), r * 1.6);
        shade.setColorAt(0, QColor(255, 255, 255, 40));
        shade.setColorAt(0.55, QColor(0, 0, 0, 60));
        shade.setColorAt(1, QColor(0, 0, 0, 255));
        p.fillRect(box, shade);
        p.restore();
    }
    p.end();
    return picture;
}
