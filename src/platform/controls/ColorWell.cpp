/*
 * A click opens the shared dialog with the well as its owner; each colour sent back goes through
 * chooseColor, which stores it by way of setColor, then emits colorChosen.
 */
#include "platform/controls/ColorWell.h"

#include "platform/controls/ColorPanel.h"

#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>

namespace controls {

ColorWell::ColorWell(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &ColorWell::openPicker);
}

void ColorWell::setColor(const image::RGBColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    controls::follow(this, color.toQColor());
    update();
}

void ColorWell::chooseColor(const image::RGBColor &color)
{
    setColor(color);
    // Emitted even when the colour is unchanged, as when Cancel resends the starting one.
    emit colorChosen(m_color);
}

QSize ColorWell::sizeHint() const
{
    return {44, 24};
}

void ColorWell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
    const QRect swatch = rect().adjusted(5, 5, -5, -5);
    p.fillRect(swatch, m_color.toQColor());
    p.setPen(palette().color(QPalette::Mid));
    // A one-pixel outline reaches one past the given size: in a 44 by 24 well the swatch is 34 by
    // 14, so 33 by 13 stays on it.
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
}

void ColorWell::openPicker()
{
    // The panel keeps the callback after this returns, perhaps beyond the well's life.
    QPointer<ColorWell> self(this);
    controls::open(this, m_color.toQColor(), [self](const QColor &c) {
        if (self)
            self->chooseColor(image::RGBColor::fromQColor(c));
    });
}

} // namespace controls
