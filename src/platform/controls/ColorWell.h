#pragma once

#include "platform/image/Color.h"

#include <QAbstractButton>

namespace controls {

// A colour well: a swatch button that shows one colour and, when pressed,
// lets the user pick another. `colorChosen` fires for the user's choices
// only, never for setColor.
class ColorWell : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColorWell(QWidget *parent = nullptr);

    image::RGBColor color() const { return m_color; }
    void setColor(const image::RGBColor &color);

    // The user picked a colour: set it and report it, as the picker does.
    void chooseColor(const image::RGBColor &color);

    QSize sizeHint() const override;

signals:
    void colorChosen(const image::RGBColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openPicker();

    image::RGBColor m_color = image::RGBColor::white();
};

} // namespace controls
