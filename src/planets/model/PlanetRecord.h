#pragma once

#include "platform/image/Color.h"

#include <QList>
#include <QString>
#include <array>

namespace planets {

// One planet: fifteen keyed values, every one a text but "color". A record
// is never changed after it is built; an edit builds a new one (`with`).
class planetRecord {
public:
    enum Key {
        Tsecs,
        Name,
        State,
        StyleIndex,
        SurfaceIndex,
        XValue,
        YValue,
        ZValue,
        Radius,
        Color,
        Value1,
        Value2,
        Value3,
        Value4,
        Value5,
        KeyCount
    };
    // The keys in their fixed order, as stored in project packages.
    static const std::array<QString, KeyCount> &keys();
    // The key's index, or -1 for a text that is no key.
    static int keyIndex(const QString &key);

    planetRecord() = default;
    // A record with the ten first values; "value1" to "value5" are "0".
    planetRecord(QString tsecs, QString name, QString state, QString styleindex, QString surfaceindex, QString xvalue,
                 QString yvalue, QString zvalue, QString radius, image::RGBColor color);
    // A new planet: shown, no style, no surface, at the origin, radius 24, blue.
    static planetRecord newPlanet(const QString &tsecs, const QString &name);

    // The text under a key ("" for "color" and for unknown keys).
    const QString &text(Key key) const;
    QString text(const QString &key) const;
    const image::RGBColor &color() const { return m_color; }

    const QString &tsecs() const { return m_texts[Tsecs]; }
    const QString &name() const { return m_texts[Name]; }
    const QString &state() const { return m_texts[State]; }
    const QString &styleindex() const { return m_texts[StyleIndex]; }
    const QString &surfaceindex() const { return m_texts[SurfaceIndex]; }
    const QString &xvalue() const { return m_texts[XValue]; }
    const QString &yvalue() const { return m_texts[YValue]; }
    const QString &zvalue() const { return m_texts[ZValue]; }
    const QString &radius() const { return m_texts[Radius]; }
    bool isShown() const { return m_texts[State] == QLatin1String("1"); }

    // A new record with one text replaced; the reserved values are written
    // as "0" afresh, everything else is copied. `key` must not be Color.
    planetRecord with(Key key, const QString &value) const;
    planetRecord withColor(const image::RGBColor &color) const;
    // A drag moves x and y and rewrites z.
    planetRecord withPosition(const QString &x, const QString &y, const QString &z) const;

    friend bool operator==(const planetRecord &, const planetRecord &) = default;

private:
    std::array<QString, KeyCount> m_texts; // m_texts[Color] stays empty
    image::RGBColor m_color;
};

// Planet records in table row order; planets::PlanetList is the one live list.
using PlanetRecords = QList<planetRecord>;

} // namespace planets
