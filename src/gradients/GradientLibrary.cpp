/*
 * Turns rows of the constant gradient table into stop lists of texts and, for getGradient, on into
 * a gradient. Both entry points go through appendTableStops; getGradient leaves its keys and stops
 * in the object, while styleStops touches no object at all.
 */
#include "gradients/GradientLibrary.h"

namespace gradients {

namespace {

void appendTableStops(qint64 index, const StopKeys &keys, colorArray &out, gradientStop *last)
{
    const gradients::TableGradient *g = gradients::builtInGradient(index);
    if (!g)
        return;
    out.reserve(out.size() + g->count);
    for (int i = 0; i < g->count; ++i) {
        const gradients::TableStop &t = g->stops[i];
        gradientStop stop;
        stop.insert(keys.red, QString::fromLatin1(t.red));
        stop.insert(keys.green, QString::fromLatin1(t.green));
        stop.insert(keys.blue, QString::fromLatin1(t.blue));
        stop.insert(keys.alpha, QString::fromLatin1(t.alpha));
        stop.insert(keys.position, QString::fromLatin1(t.position));
        out.append(stop);
        // Not reached for an index without a gradient, so dict() then keeps the stop of an earlier
        // call although colorArray() is empty.
        if (last)
            *last = stop;
    }
}

} // namespace

image::Gradient gradientLibrary::getGradient(qint64 index)
{
    m_colorArray.clear();
    // Replaces names set through the setters, so writing and reading the stops use the same keys.
    m_keys = StopKeys::standard();
    appendTableStops(index, m_keys, m_colorArray, &m_dict);
    return gradientFromStops(m_colorArray, m_keys);
}

colorArray styleStops(qint64 index)
{
    colorArray stops;
    appendTableStops(index, StopKeys::standard(), stops, nullptr);
    return stops;
}

} // namespace gradients
