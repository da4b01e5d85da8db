#include "platform/controls/ColorWell.h"

#include <QColorDialog>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>

ColorWell::ColorWell(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &ColorWell::openPicker);
}

void ColorWell::setColor(const RGBColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void ColorWell::chooseColor(const RGBColor &color)
{
    setColor(color);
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
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
}

void ColorWell::openPicker()
{
    // Non-modal, so the rest of the window stays in use; live changes apply.
    auto *dialog = new QColorDialog(m_color.toQColor(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    QPointer<ColorWell> self(this);
    connect(dialog, &QColorDialog::currentColorChanged, this, [self](const QColor &c) {
        if (self && c.isValid())
            self->chooseColor(RGBColor::fromQColor(c));
    });
    const RGBColor before = m_color;
    connect(dialog, &QDialog::rejected, this, [self, before] {
        if (self && self->m_color != before)
            self->chooseColor(before);
    });
    dialog->show();
}
