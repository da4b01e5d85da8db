#pragma once

#include "platform/image/Color.h"
#include "platform/plist/PropertyList.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// Keyed archives: the "NSKeyedArchiver" layout of a binary property list
// ("$archiver", "$version", "$top" {"root"}, "$objects" with "$null" first),
// for the object kinds Orrery stores: strings, arrays, dictionaries with
// string keys, and colours.
namespace plist::keyed {

// One archived object as the unarchiver gives it back.
class Object {
public:
    using Array = std::vector<Object>;
    // Keys in archive order.
    using Dictionary = std::vector<std::pair<QString, Object>>;
    enum class Kind { String, Array, Dictionary, Color };

    Object() : m_v(QString()) {}
    Object(QString s) : m_v(std::move(s)) {}
    Object(Array a) : m_v(std::move(a)) {}
    Object(Dictionary d) : m_v(std::move(d)) {}
    Object(image::RGBColor c) : m_v(c) {}

    Kind kind() const { return Kind(m_v.index()); }
    const QString *string() const { return std::get_if<QString>(&m_v); }
    const Array *array() const { return std::get_if<Array>(&m_v); }
    const Dictionary *dictionary() const { return std::get_if<Dictionary>(&m_v); }
    const image::RGBColor *color() const { return std::get_if<image::RGBColor>(&m_v); }
    // The value under a key of a dictionary; nullptr when absent.
    const Object *find(const QString &key) const;

    friend bool operator==(const Object &, const Object &) = default;

private:
    std::variant<QString, Array, Dictionary, image::RGBColor> m_v;
};

// Builds an archive object by object. Equal strings are stored once, and so
// is each class entry. Colours are written in calibrated RGB.
class Archiver {
public:
    Archiver();
    // Room for about this many objects, for big archives.
    void reserve(qsizetype objects);

    plist::Uid string(const QString &text);
    // An "NSArray" of objects already added.
    plist::Uid array(const std::vector<plist::Uid> &items);
    // An "NSDictionary"; `keys` and `values` are parallel.
    plist::Uid dictionary(const std::vector<plist::Uid> &keys, const std::vector<plist::Uid> &values);
    plist::Uid color(const image::RGBColor &color);
    // Adds any decoded object (strings, arrays, dictionaries, colours).
    plist::Uid object(const Object &object);

    // The archive's bytes with `root` as its root object.
    QByteArray finish(plist::Uid root);

private:
    plist::Uid add(plist::Value value);
    plist::Uid classEntry(const QString &name);

    plist::Array m_objects;
    QHash<QString, quint64> m_strings;
    QHash<QString, quint64> m_classes;
};

// Archives one object as the root of a new archive.
QByteArray archive(const Object &root);

// Limits of what `unarchive` accepts.
inline constexpr int maxArchiveNesting = 16;

// Reads an archive in the binary format (an XML list is refused) from any writer (this one, the platform's, Python's
// plistlib in the same layout). Strings may be plain or "NSMutableString"
// objects; arrays and dictionaries mutable or not; colours in colour
// spaces 1 to 6 come back as calibrated RGB. Anything else is refused with a
// reason: another class, a reference outside "$objects", a cycle, nesting
// deeper than `maxArchiveNesting`, or objects shared so often that the
// archive expands beyond its own size. The list may expand to at most
// `maxValues` values, as plist::read counts them.
std::optional<Object> unarchive(const QByteArray &bytes, QString *error = nullptr, qint64 maxValues = 4'000'000);
// The same on a property list already read.
std::optional<Object> unarchive(const plist::Value &archive, QString *error = nullptr);

} // namespace plist::keyed
