#pragma once

#include "gradients/GradientStop.h"

#include <QtGlobal>

namespace gradients {

// The planet styles: 85 built-in gradients addressed by style index. Each
// call builds the requested gradient afresh from the constant table; an
// index without a gradient gives an empty stop list and an empty gradient.
class gradientLibrary {
public:
    static constexpr int kSlotCount = 140;    // slots 0..139, 85..139 empty
    static constexpr int kGradientCount = 85; // slots 0..84 hold gradients
    static constexpr int kFirstMenuStyle = 1; // the style menu offers 1..82
    static constexpr int kLastMenuStyle = 82;

    gradientLibrary() = default;

    // The gradient of a style index; leaves its stops in colorArray().
    image::Gradient getGradient(qint64 index);

    // The stops of the gradient asked for last, and the stop built last.
    const gradients::colorArray &colorArray() const { return m_colorArray; }
    void setColorArray(const gradients::colorArray &stops) { m_colorArray = stops; }
    const gradientStop &dict() const { return m_dict; }
    void setDict(const gradientStop &stop) { m_dict = stop; }
    // The names of a stop's values; empty until the first getGradient().
    const QString &key1a() const { return m_keys.red; }
    const QString &key1b() const { return m_keys.green; }
    const QString &key1c() const { return m_keys.blue; }
    const QString &key1d() const { return m_keys.alpha; }
    const QString &key1e() const { return m_keys.position; }
    void setKey1a(const QString &k) { m_keys.red = k; }
    void setKey1b(const QString &k) { m_keys.green = k; }
    void setKey1c(const QString &k) { m_keys.blue = k; }
    void setKey1d(const QString &k) { m_keys.alpha = k; }
    void setKey1e(const QString &k) { m_keys.position = k; }

private:
    gradients::colorArray m_colorArray;
    gradientStop m_dict;
    StopKeys m_keys;
};

// The stop list of a style index, empty for one without a gradient.
colorArray styleStops(qint64 index);

// One stop of the built-in table, as constant texts.
struct TableStop {
    const char *red, *green, *blue, *alpha, *position;
};
struct TableGradient {
    const TableStop *stops;
    int count;
};
// The built-in gradient of a slot; null for an index without one.
const TableGradient *builtInGradient(qint64 index);

} // namespace gradients
