/*
 * Implements a planet as an array of texts indexed by Key, with the colour kept apart as a real
 * colour value. Edits go through with(), which copies the record, changes the copy and returns it,
 * so a changed record takes effect once it is put back in the list.
 */
#include "planets/model/PlanetRecord.h"

namespace planets {

// The order must match the Key enum, because keyIndex returns a position here and text() casts it
// to a Key.
const std::array<QString, planetRecord::KeyCount> &planetRecord::keys()
{
    static const std::array<QString, KeyCount> k = {
        QStringLiteral("tsecs"),      QStringLiteral("name"),         QStringLiteral("state"),
        QStringLiteral("styleindex"), QStringLiteral("surfaceindex"), QStringLiteral("xvalue"),
        QStringLiteral("yvalue"),     QStringLiteral("zvalue"),       QStringLiteral("radius"),
        QStringLiteral("color"),      QStringLiteral("value1"),       QStringLiteral("value2"),
        QStringLiteral("value3"),     QStringLiteral("value4"),       QStringLiteral("value5"),
    };
    return k;
}

int planetRecord::keyIndex(const QString &key)
{
    const auto &k = keys();
    for (int i = 0; i < KeyCount; ++i)
        if (k[i] == key)
            return i;
    return -1;
}

planetRecord::planetRecord(QString tsecs, QString name, QString state, QString styleindex, QString surfaceindex,
                           QString xvalue, QString yvalue, QString zvalue, QString radius, image::RGBColor color)
    : m_color(color)
{
    m_texts[Tsecs] = std::move(tsecs);
    m_texts[Name] = std::move(name);
    m_texts[State] = std::move(state);
    m_texts[StyleIndex] = std::move(styleindex);
    m_texts[SurfaceIndex] = std::move(surfaceindex);
    m_texts[XValue] = std::move(xvalue);
    m_texts[YValue] = std::move(yvalue);
    m_texts[ZValue] = std::move(zvalue);
    m_texts[Radius] = std::move(radius);
    for (int k = Value1; k <= Value5; ++k)
        m_texts[k] = QStringLiteral("0");
}

planetRecord planetRecord::newPlanet(const QString &tsecs, const QString &name)
{
    const QString zero = QStringLiteral("0");
    return planetRecord(tsecs, name, QStringLiteral("1"), zero, zero, zero, zero, zero, QStringLiteral("24"),
                        image::RGBColor{0.f, 0.f, 1.f, 1.f});
}

// Returns a reference, so the empty answer has to be a static object that outlives the call.
const QString &planetRecord::text(Key key) const
{
    static const QString empty;
    if (key < 0 || key >= KeyCount || key == Color)
        return empty;
    return m_texts[key];
}

// "color" is a known key with index 9, yet its answer is empty too, through the other overload.
QString planetRecord::text(const QString &key) const
{
    const int i = keyIndex(key);
    return i < 0 ? QString() : text(Key(i));
}

planetRecord planetRecord::with(Key key, const QString &value) const
{
    planetRecord r = *this;
    if (key >= 0 && key < KeyCount && key != Color)
        r.m_texts[key] = value;
    // Runs after the assignment, so a value passed for Value1 to Value5 also ends up as "0".
    for (int k = Value1; k <= Value5; ++k)
        r.m_texts[k] = QStringLiteral("0");
    return r;
}

planetRecord planetRecord::withColor(const image::RGBColor &color) const
{
    // Writing "0" to a reserved value changes nothing else, which makes this call a plain copy
    // with the reserved values reset.
    planetRecord r = with(Value1, QStringLiteral("0"));
    r.m_color = color;
    return r;
}

planetRecord planetRecord::withPosition(const QString &x, const QString &y, const QString &z) const
{
    planetRecord r = with(XValue, x);
    r.m_texts[YValue] = y;
    r.m_texts[ZValue] = z;
    return r;
}

} // namespace planets
