#include "platform/image/Canvas.h"

#include "platform/image/Blur.h"
#include "platform/text/Fonts.h"
#include "platform/text/StyledText.h"

#include <algorithm>
#include <cmath>

namespace image {

TextStyle TextStyle::named(const QString &fontName, double size, const QColor &color)
{
    if (const std::optional<QFont> font = text::fontWithName(fontName, size))
        return {*font, color};
    // The platform's default for text without attributes: Helvetica 12, black.
    return {text::defaultFont(), QColor(Qt::black)};
}

namespace {
// Text goes through the one styled-text renderer, so that it measures and
// draws like every other text of the program.
text::StyledText styledIn(const TextStyle &style, const QString &text)
{
    return text::StyledText(
        text, {{text::StyledText::FontAttribute, style.font},
               {text::StyledText::ForegroundColorAttribute, QVariant::fromValue(RGBColor::fromQColor(style.color))}});
}
} // namespace

QSizeF TextStyle::measure(const QString &text) const
{
    if (text.isEmpty())
        return {0, 0};
    return text::size(styledIn(*this, text));
}

namespace {

// Maps a rectangle onto itself upside down: drawing in y-down coordinates
// through it shows upright in the canvas's y-up points.
QTransform flipWithin(const QRectF &r)
{
    return QTransform(1, 0, 0, -1, 0, 2 * r.y() + r.height());
}

bool positive(const QRectF &r)
{
    return r.width() > 0 && r.height() > 0 && std::isfinite(r.width()) && std::isfinite(r.height()) &&
           std::isfinite(r.x()) && std::isfinite(r.y());
}

} // namespace

Canvas::Canvas(Image target, std::optional<qreal> density) : m_target(std::move(target))
{
    if (m_target.isNull())
        return;
    QImage best = m_target.bestRepresentation();
    const QSizeF size = m_target.size();
    std::optional<QSize> px;
    if (!density && !best.isNull()) {
        // The image's own density: its best bitmap is drawn on as it is.
        if (!(size.width() > 0) || !(size.height() > 0) || !std::isfinite(size.width()) ||
            !std::isfinite(size.height()))
            return;
        px = best.size();
        m_density = best.width() / size.width();
    } else {
        m_density = density.value_or(1.0);
        if (!(m_density > 0) || !std::isfinite(m_density))
            m_density = 1.0;
        px = pixelSizeFor(size, m_density);
    }
    if (!px)
        return;
    QImage redraw; // the picture, when it is redrawn at another density
    if (!best.isNull() && best.size() == *px) {
        // Drawn in place: let go of the image's own reference first, so the
        // bitmap is not copied when the painter starts.
        m_target.setRepresentations({});
        m_bitmap = std::move(best);
        if (m_bitmap.format() != QImage::Format_ARGB32_Premultiplied)
            m_bitmap.convertTo(QImage::Format_ARGB32_Premultiplied);
    } else {
        redraw = std::move(best);
        m_bitmap = QImage(*px, QImage::Format_ARGB32_Premultiplied);
        if (m_bitmap.isNull())
            return;
        m_bitmap.fill(Qt::transparent);
    }
    const double dy = density ? m_density : px->height() / size.height();
    m_flip = QTransform(m_density, 0, 0, -dy, 0, px->height());
    if (!m_painter.begin(&m_bitmap))
        return;
    m_painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (!redraw.isNull()) {
        // Another density: the picture is redrawn across the new bitmap.
        m_painter.setCompositionMode(QPainter::CompositionMode_Source);
        m_painter.drawImage(QRectF(m_bitmap.rect()), redraw, QRectF(redraw.rect()));
    }
    m_painter.setTransform(deviceTransform());
}

Canvas::~Canvas()
{
    end();
}

void Canvas::end()
{
    if (m_painter.isActive())
        m_painter.end();
    if (!m_bitmap.isNull() && m_target) {
        m_target.setRepresentations({std::move(m_bitmap)});
        m_bitmap = QImage();
    }
}

void Canvas::setHighInterpolation(bool on)
{
    m_high = on;
}

void Canvas::save()
{
    m_states.push_back({m_user, m_shadow, m_high, m_broken});
    if (isValid())
        m_painter.save();
}

void Canvas::restore()
{
    if (m_states.empty())
        return;
    m_user = m_states.back().user;
    m_broken = m_states.back().broken;
    m_shadow = m_states.back().shadow;
    m_high = m_states.back().high;
    m_states.pop_back();
    if (isValid())
        m_painter.restore();
}

void Canvas::concat(const QTransform &t)
{
    m_user = t * m_user;
    // A transform that is not finite would send the rasteriser wild: what
    // is drawn through it is dropped instead.
    const qreal m[] = {m_user.m11(), m_user.m12(), m_user.m13(), m_user.m21(), m_user.m22(),
                       m_user.m23(), m_user.m31(), m_user.m32(), m_user.m33()};
    m_broken = !std::all_of(std::begin(m), std::end(m), [](qreal v) { return std::isfinite(v); });
}

void Canvas::clip(const QPainterPath &path)
{
    if (!isValid() || m_broken)
        return;
    m_painter.setTransform(deviceTransform());
    m_painter.setClipPath(path, m_painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void Canvas::setShadow(std::optional<Shadow> shadow)
{
    m_shadow = shadow;
}

void Canvas::applyComposite(QPainter &p, Composite op) const
{
    switch (op) {
    case Composite::Copy:
        p.setCompositionMode(QPainter::CompositionMode_Source);
        break;
    case Composite::SourceOver:
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case Composite::Clear:
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        break;
    }
}

void Canvas::fillRect(const QRectF &rect, const QColor &color, Composite op)
{
    if (!isValid() || m_broken || !positive(rect))
        return;
    m_painter.setTransform(deviceTransform());
    applyComposite(m_painter, op);
    m_painter.fillRect(rect, op == Composite::Clear ? QColor(Qt::transparent) : color);
}

void Canvas::drawImage(const Image &image, const QRectF &dest, Composite op, qreal fraction)
{
    drawImage(image, dest, QRectF(QPointF(0, 0), image.size()), op, fraction);
}

void Canvas::drawImage(const Image &image, QPointF at, const QRectF &source, Composite op, qreal fraction)
{
    drawImage(image, QRectF(at, source.size()), source, op, fraction);
}

void Canvas::drawImage(const Image &image, const QRectF &dest, const QRectF &source, Composite op, qreal fraction)
{
    if (!isValid() || m_broken || !positive(dest) || !positive(source))
        return;
    const QImage rep = image.bestRepresentation();
    const QSizeF size = image.size();
    if (rep.isNull() || !(size.width() > 0) || !(size.height() > 0))
        return;
    // The source in the representation's pixels, y down from its top row.
    const double sx = rep.width() / size.width();
    const double sy = rep.height() / size.height();
    const QRectF srcPx(source.x() * sx, (size.height() - source.y() - source.height()) * sy, source.width() * sx,
                       source.height() * sy);
    // Only the part of the source inside the bitmap is drawn, at the place
    // it has in the destination.
    const QRectF inside = srcPx & QRectF(rep.rect());
    if (!positive(inside))
        return;
    const double rx = dest.width() / srcPx.width();
    const double ry = dest.height() / srcPx.height();
    const QRectF d(dest.x() + (inside.x() - srcPx.x()) * rx, dest.y() + (srcPx.bottom() - inside.bottom()) * ry,
                   inside.width() * rx, inside.height() * ry);
    const QTransform local = flipWithin(d);

    m_painter.setOpacity(fraction);
    if (m_shadow && std::isfinite(m_shadow->blurRadius) && m_shadow->color.alpha() > 0) {
        // The drawing goes to a layer first; its coverage, blurred and
        // tinted, is laid under it at the offset.
        QImage layer(m_bitmap.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            lp.setRenderHints(m_painter.renderHints());
            lp.setOpacity(fraction);
            drawBitmap(lp, local, rep, d, inside);
        }
        QImage mask = layer.convertToFormat(QImage::Format_Alpha8);
        gaussianBlur(mask, std::max(0.0, m_shadow->blurRadius) * m_density / 2);
        QImage shadow(layer.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(m_shadow->color);
        {
            QPainter sp(&shadow);
            sp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            sp.drawImage(0, 0, mask);
        }
        m_painter.setOpacity(1.0);
        m_painter.setTransform(QTransform());
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_painter.drawImage(QPointF(m_shadow->offset.x() * m_density, -m_shadow->offset.y() * m_density), shadow);
        // Only where the image lands, so a copy does not wipe its own shadow.
        const QRectF drawn((local * deviceTransform()).mapRect(d).toAlignedRect() & layer.rect());
        applyComposite(m_painter, op);
        m_painter.drawImage(drawn, layer, drawn);
        m_painter.setTransform(deviceTransform());
        return;
    }
    applyComposite(m_painter, op);
    drawBitmap(m_painter, local, rep, d, inside);
    m_painter.setOpacity(1.0);
    m_painter.setTransform(deviceTransform());
}

void Canvas::drawBitmap(QPainter &p, const QTransform &local, const QImage &rep, QRectF dest, QRectF sourcePx)
{
    const QTransform t = local * deviceTransform();
    if (m_high && t.type() <= QTransform::TxScale) {
        // Reduction by more than a little: the painter's bilinear sampling
        // would skip pixels, so the part is first scaled down by area.
        const QRectF device = t.mapRect(dest);
        const QSize target(int(std::lround(device.width())), int(std::lround(device.height())));
        if (target.width() >= 1 && target.height() >= 1 &&
            (target.width() < sourcePx.width() * 0.75 || target.height() < sourcePx.height() * 0.75)) {
            const QRect aligned = sourcePx.toAlignedRect() & rep.rect();
            const QImage part = aligned == rep.rect() ? rep : rep.copy(aligned);
            QImage scaled = part.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (t.m11() < 0 || t.m22() < 0)
                scaled = scaled.mirrored(t.m11() < 0, t.m22() < 0);
            p.setTransform(QTransform());
            p.drawImage(device, scaled, QRectF(scaled.rect()));
            return;
        }
    }
    p.setTransform(t);
    p.drawImage(dest, rep, sourcePx);
}

void Canvas::paintDownward(const QRectF &box, const std::function<void(QPainter &)> &paint)
{
    if (!isValid() || m_broken || !paint || !positive(box))
        return;
    m_painter.save();
    m_painter.setTransform(flipWithin(box) * deviceTransform());
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paint(m_painter);
    m_painter.restore();
    m_painter.setTransform(deviceTransform());
}

void Canvas::drawText(const QString &text, const TextStyle &style, QPointF at)
{
    if (text.isEmpty())
        return;
    const QRectF box(at, style.measure(text));
    paintDownward(box, [&](QPainter &p) { text::draw(p, styledIn(style, text), box.topLeft()); });
}

} // namespace image
