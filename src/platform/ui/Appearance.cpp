/*
 * Gives the application a dark look: one palette for widgets in general, a light variant for text
 * entry fields, and a matching background painter for sheets. applyDarkAppearance() installs style
 * and palettes once per process, building both palettes from darkPalette().
 */
#include "platform/ui/Appearance.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>

namespace ui {

QPalette darkPalette()
{
    QPalette p;
    const QColor window(44, 44, 46);
    const QColor base(30, 30, 32);
    const QColor text(230, 230, 230);
    const QColor disabled(120, 120, 124);
    const QColor accent(56, 117, 215);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(38, 38, 40));
    p.setColor(QPalette::ToolTipBase, QColor(60, 60, 62));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(62, 62, 66));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 90, 90));
    p.setColor(QPalette::Light, QColor(90, 90, 94));
    p.setColor(QPalette::Midlight, QColor(74, 74, 78));
    p.setColor(QPalette::Mid, QColor(50, 50, 54));
    p.setColor(QPalette::Dark, QColor(24, 24, 26));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(110, 160, 240));
    // setColor() without a group writes the active, inactive and disabled colours alike, so the
    // disabled ones must be set after the general ones.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 74));
    return p;
}

void applyDarkAppearance()
{
    static bool applied = false;
    // A call before the application object exists leaves the flag unset, so a later call can still
    // do the work.
    if (applied || !qApp)
        return;
    applied = true;
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // A palette set without a class name overrides earlier class palettes, so this has to come
    // before the loop over the field classes.
    QApplication::setPalette(darkPalette());
    QPalette field = darkPalette();
    field.setColor(QPalette::Base, QColor(250, 250, 250));
    field.setColor(QPalette::Text, Qt::black);
    field.setColor(QPalette::Disabled, QPalette::Base, QColor(170, 170, 170));
    field.setColor(QPalette::Disabled, QPalette::Text, QColor(90, 90, 90));
    field.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    field.setColor(QPalette::Highlight, QColor(150, 190, 250));
    field.setColor(QPalette::HighlightedText, Qt::black);
    // Class palettes also reach subclasses, so QAbstractSpinBox covers QSpinBox and QDoubleSpinBox
    // too.
    for (const char *cls : {"QLineEdit", "QAbstractSpinBox"})
        QApplication::setPalette(field, cls);
}

void paintSheetBackground(QPainter &p, const QRect &rect, const QPalette &palette)
{
    p.fillRect(rect, palette.color(QPalette::Window));
    p.setPen(QColor(255, 255, 255, 40));
    // A one-pixel outline extends one pixel past the rectangle's size: for a width of 100, drawing
    // 99 keeps the right edge on pixel 99, inside the fill. The painter's current brush also
    // applies here, and the pen stays changed afterwards.
    p.drawRect(rect.adjusted(0, 0, -1, -1));
}

} // namespace ui
