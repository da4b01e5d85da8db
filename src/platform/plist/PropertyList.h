#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// Property lists in XML and binary ("bplist00") form: XML through libplist,
// binary through our own linear codec (BinaryPlist.h says why).
//
// Input is treated as untrusted: an XML document's nesting and element
// count are checked before libplist parses it; a binary one has every
// offset, length and object reference checked against the file, cycles
// refused and the number of values it expands to bounded before anything
// is built. A document that fails is refused as a whole with a reason.
namespace plist {

// A keyed-archive reference: an index into the archive's "$objects".
struct Uid {
    quint64 value = 0;
    friend bool operator==(const Uid &, const Uid &) = default;
};

// Seconds since 2001-01-01 00:00:00 UTC, as property lists store dates.
struct Date {
    double seconds = 0;
    friend bool operator==(const Date &, const Date &) = default;
};

class Value;
using Array = std::vector<Value>;
// Key order is kept as read or built; keys are unique in what `read` gives.
using Dictionary = std::vector<std::pair<QString, Value>>;

class Value {
public:
    enum class Type { String, Integer, Real, Boolean, Data, Date, Uid, Array, Dictionary };

    Value() : m_v(QString()) {}
    Value(QString s) : m_v(std::move(s)) {}
    Value(const char *s) : m_v(QString::fromUtf8(s)) {}
    Value(qint64 i) : m_v(i) {}
    Value(int i) : m_v(qint64(i)) {}
    Value(double r) : m_v(r) {}
    Value(bool b) : m_v(b) {}
    Value(QByteArray d) : m_v(std::move(d)) {}
    Value(plist::Date d) : m_v(d) {}
    Value(plist::Uid u) : m_v(u) {}
    Value(plist::Array a) : m_v(std::move(a)) {}
    Value(plist::Dictionary d) : m_v(std::move(d)) {}

    Type type() const { return Type(m_v.index()); }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isUid() const { return type() == Type::Uid; }

    // Typed access; nullptr when the value is of another type.
    const QString *string() const { return std::get_if<QString>(&m_v); }
    const qint64 *integer() const { return std::get_if<qint64>(&m_v); }
    const double *real() const { return std::get_if<double>(&m_v); }
    const bool *boolean() const { return std::get_if<bool>(&m_v); }
    const QByteArray *data() const { return std::get_if<QByteArray>(&m_v); }
    const plist::Date *date() const { return std::get_if<plist::Date>(&m_v); }
    const plist::Uid *uid() const { return std::get_if<plist::Uid>(&m_v); }
    const plist::Array *array() const { return std::get_if<plist::Array>(&m_v); }
    const plist::Dictionary *dictionary() const { return std::get_if<plist::Dictionary>(&m_v); }
    plist::Array *array() { return std::get_if<plist::Array>(&m_v); }
    plist::Dictionary *dictionary() { return std::get_if<plist::Dictionary>(&m_v); }

    // The value under a key of a dictionary; nullptr when absent or when
    // this is no dictionary.
    const Value *find(const QString &key) const;

    friend bool operator==(const Value &, const Value &) = default;

private:
    std::variant<QString, qint64, double, bool, QByteArray, plist::Date, plist::Uid, plist::Array, plist::Dictionary>
        m_v;
};

// Text equality for dictionary keys, which big archives compare millions of
// times: the same shared text, or the same UTF-16 units.
inline bool sameText(const QString &a, const QString &b)
{
    return a.size() == b.size() &&
           (a.constData() == b.constData() || std::memcmp(a.constData(), b.constData(), size_t(a.size()) * 2) == 0);
}

// Finds a repeated key while a dictionary is read entry by entry: `entries`
// are those kept so far. Small dictionaries, nearly all of them, are
// searched in place; larger ones are hashed.
class RepeatedKeys {
public:
    template <typename Entries> bool repeats(const Entries &entries, const QString &key)
    {
        if (entries.size() < 16)
            return std::any_of(entries.begin(), entries.end(), [&](const auto &e) { return sameText(e.first, key); });
        if (m_seen.isEmpty())
            for (const auto &e : entries)
                m_seen.insert(e.first);
        const qsizetype before = m_seen.size();
        m_seen.insert(key);
        return m_seen.size() == before;
    }

private:
    QSet<QString> m_seen;
};

// Containers nested deeper than this are refused by `read` and `write`.
inline constexpr int maxNesting = 32;

enum class Format { Xml, Binary };

// Whether XML 1.0 can hold the text: no NUL or other control character but
// tab and line breaks, no U+FFFE or U+FFFF, no lone surrogate. The XML form
// refuses texts that fail, as reading and as writing; the binary form holds
// any text.
bool xmlCanHold(const QString &text);

// The document's bytes; nullopt (with a reason) when the value nests deeper
// than `maxNesting` or libplist cannot write it.
std::optional<QByteArray> write(const Value &root, Format format, QString *error = nullptr);

// Reads an XML or a binary property list (told apart by the "bplist00"
// signature). nullopt with a reason for anything damaged, too deep, cyclic
// or expanding to more than `maxNodes` values (for a binary list also more
// than twice its size in bytes, which only shared containers can reach, or
// to texts and data of more than eight times its size). An XML list must
// close every element it opens, and may not carry a document type with
// declarations of its own.
std::optional<Value> read(const QByteArray &bytes, QString *error = nullptr, qint64 maxNodes = 4'000'000);

} // namespace plist
