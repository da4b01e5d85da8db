/*
 * Draws a ring of spokes whose brightness rotates: a timer advances the step and requests a
 * repaint, and painting sets each spoke's opacity by how far it trails that step.
 */
#include "platform/ui/ProgressIndicator.h"

#include <QPainter>

#include <algorithm>

namespace ui {

namespace {
constexpr int kSpokes = 12;
}

ProgressIndicator::ProgressIndicator(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Integer division gives 83 ms a step, so a full turn takes about 996 ms.
    m_timer.setInterval(1000 / kSpokes);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void ProgressIndicator::startAnimation()
{
    // The step is not reset, so the rotation resumes where it stopped.
    m_timer.start();
    update();
}

void ProgressIndicator::stopAnimation()
{
    m_timer.stop();
    // No further tick will repaint, so this draws the dim idle state.
    update();
}

void ProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    const QColor ink = palette().color(QPalette::WindowText);
    QPen pen(ink, std::max<qreal>(1.5, side / 10.0), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the present step is the brightest; the others fade behind it.
        const int age = (m_step - i + kSpokes) % kSpokes;
        QColor c = ink;
        // At step 0, spoke 11 has age 1 and alpha of about 0.93; spoke 1 has age 11 and alpha
        // 0.25.
        c.setAlphaF(isAnimating() ? float(1.0 - 0.75 * age / (kSpokes - 1)) : 0.25f);
        pen.setColor(c);
        p.setPen(pen);
        p.save();
        p.rotate(360.0 * i / kSpokes);
        p.drawLine(QPointF(0, -side * 0.25), QPointF(0, -side * 0.45));
        p.restore();
    }
}

} // namespace ui
