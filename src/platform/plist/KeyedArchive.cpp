/*
 * Turns a tree of strings, arrays, dictionaries and colours into a flat list of entries that refer
 * to each other by index, and turns such a list back into a tree. Writing goes bottom-up: a
 * container needs the indices of its items, so they are added first, and finish() wraps the list
 * in its header and passes it to the binary writer. Reading checks the header, lets scan() refuse
 * unread classes and set a work budget, then follows references from the root with decode(). That
 * budget, the marks on open entries and the memo of decoded strings and colours are shared by the
 * whole decode.
 */
#include "platform/plist/KeyedArchive.h"

#include "platform/plist/BinaryPlist.h"

#include <charconv>
#include <cmath>

namespace plist::keyed {

using plist::Uid;
using plist::Value;

// A linear search that gives the first match in archive order. An object that is not a dictionary
// gives nullptr too, so a caller can look up a key without testing the kind first.
const Object *Object::find(const QString &key) const
{
    if (const Dictionary *d = dictionary())
        for (const auto &entry : *d)
            if (plist::sameText(entry.first, key))
                return &entry.second;
    return nullptr;
}

// ---- writing ---------------------------------------------------------------

namespace {
const QString kClass = QStringLiteral("$class");
const QString kObjects = QStringLiteral("NS.objects");
const QString kKeys = QStringLiteral("NS.keys");
const QString kClassName = QStringLiteral("$classname");

// Wraps each index as a Uid value, so that the reader takes it as a reference; decode() refuses a
// plain integer in its place.
plist::Array uidArray(const std::vector<Uid> &uids)
{
    plist::Array a;
    a.reserve(uids.size());
    for (const Uid &u : uids)
        a.emplace_back(u);
    return a;
}
} // namespace

// Index 0 is taken by "$null" before anything else is added, so the first real object gets index 1
// and a reference to 0 can mean "nothing".
Archiver::Archiver()
{
    m_objects.emplace_back(QStringLiteral("$null"));
}

void Archiver::reserve(qsizetype objects)
{
    m_objects.reserve(size_t(objects));
    m_strings.reserve(objects);
}

// The index of an entry is its position in m_objects. Entries are only appended until finish(), so
// a Uid once given out stays right for that archive.
Uid Archiver::add(Value value)
{
    m_objects.push_back(std::move(value));
    return Uid{quint64(m_objects.size() - 1)};
}

// The name is remembered with its index, so all arrays of one archive point to a single "NSArray"
// entry. A new entry is appended at once, which is why the builders below ask for the class before
// they add their own object.
Uid Archiver::classEntry(const QString &name)
{
    const auto it = m_classes.constFind(name);
    if (it != m_classes.constEnd())
        return Uid{*it};
    const Uid uid = add(plist::Dictionary{
        {QStringLiteral("$classes"), plist::Array{Value(name), Value(QStringLiteral("NSObject"))}},
        {QStringLiteral("$classname"), Value(name)},
    });
    m_classes.insert(name, uid.value);
    return uid;
}

// Equal texts get the same Uid, whether they serve as keys or as values. The binary writer is told
// in finish() that texts are already unique, and this lookup is what makes that true for the
// strings added here.
Uid Archiver::string(const QString &text)
{
    const auto it = m_strings.constFind(text);
    if (it != m_strings.constEnd())
        return Uid{*it};
    const Uid uid = add(Value(text));
    m_strings.insert(text, uid.value);
    return uid;
}

// The items must already be in this archiver, since their indices are stored unchecked. On a fresh
// archiver string("a") gives 1; array({1}) then puts the class entry at 2 and the array itself at
// 3, and returns 3.
Uid Archiver::array(const std::vector<Uid> &items)
{
    const Uid cls = classEntry(QStringLiteral("NSArray"));
    plist::Dictionary d;
    d.reserve(2);
    d.emplace_back(kObjects, uidArray(items));
    d.emplace_back(kClass, cls);
    return add(std::move(d));
}

// The value of keys[i] is values[i], so both lists need the same length and the keys should be
// Uids from string(). Neither is checked here, but decodeEntry() refuses lists of unequal length,
// keys that are not strings and repeated keys.
Uid Archiver::dictionary(const std::vector<Uid> &keys, const std::vector<Uid> &values)
{
    const Uid cls = classEntry(QStringLiteral("NSDictionary"));
    plist::Dictionary d;
    d.reserve(3);
    d.emplace_back(kKeys, uidArray(keys));
    d.emplace_back(kObjects, uidArray(values));
    d.emplace_back(kClass, cls);
    return add(std::move(d));
}

Uid Archiver::color(const image::RGBColor &c)
{
    // "r g b", with alpha only when it is not 1, ending in a NUL as the
    // platform's archiver writes it.
    // Nine significant digits give back the same float; to_chars is
    // locale-independent and, unlike printf, cheap enough for big lists.
    char buffer[96];
    // The buffer is large enough for the longest case: a component such as "-1.17549435e-38" takes
    // 15 characters, so four of them with three blanks and the NUL need 64 of the 96 bytes. The
    // end passed to to_chars keeps one byte back for the NUL.
    char *p = buffer;
    const float components[] = {c.red, c.green, c.blue, c.alpha};
    const int count = c.alpha != 1.f ? 4 : 3;
    for (int i = 0; i < count; ++i) {
        if (i)
            *p++ = ' ';
        p = std::to_chars(p, buffer + sizeof buffer - 1, components[i], std::chars_format::general, 9).ptr;
    }
    *p++ = '\0';
    // The explicit length keeps the final NUL inside the data. Red 1, green 0.5, blue 0 and alpha
    // 1 give "1 0.5 0" and a NUL, 8 bytes in all; parseComponents() stops at that NUL.
    QByteArray text(buffer, p - buffer);
    const Uid cls = classEntry(QStringLiteral("NSColor"));
    plist::Dictionary d;
    d.reserve(3);
    d.emplace_back(QStringLiteral("NSColorSpace"), Value(qint64(1)));
    d.emplace_back(QStringLiteral("NSRGB"), Value(std::move(text)));
    d.emplace_back(kClass, cls);
    return add(std::move(d));
}

// Recurses depth first, so the children of a container are in the list before the container that
// names them. Equal strings collapse into one entry through string(), while arrays, dictionaries
// and colours are written again each time they occur.
Uid Archiver::object(const Object &o)
{
    switch (o.kind()) {
    case Object::Kind::String:
        return string(*o.string());
    case Object::Kind::Array: {
        std::vector<Uid> items;
        for (const Object &item : *o.array())
            items.push_back(object(item));
        return array(items);
    }
    case Object::Kind::Dictionary: {
        std::vector<Uid> keys, values;
        for (const auto &[k, v] : *o.dictionary()) {
            keys.push_back(string(k));
            values.push_back(object(v));
        }
        return dictionary(keys, values);
    }
    case Object::Kind::Color:
        return color(*o.color());
    }
    // Every kind returns inside the switch; this line only gives the function a result on all
    // paths, and index 0 is "$null".
    return Uid{0};
}

QByteArray Archiver::finish(Uid root)
{
    // Built by moves: an initializer list would copy every object.
    plist::Dictionary d;
    d.reserve(4);
    d.emplace_back(QStringLiteral("$version"), Value(qint64(100000)));
    d.emplace_back(QStringLiteral("$archiver"), Value(QStringLiteral("NSKeyedArchiver")));
    d.emplace_back(QStringLiteral("$top"), plist::Dictionary{{QStringLiteral("root"), Value(root)}});
    d.emplace_back(QStringLiteral("$objects"), std::move(m_objects));
    // The whole list now belongs to `top`, and m_objects is left moved-from. It gets its "$null"
    // back and both lookup tables are emptied, because their indices point into the old list. The
    // archiver can then start a new archive, but Uids handed out before this call no longer fit
    // it.
    const Value top(std::move(d));
    m_objects = plist::Array{Value(QStringLiteral("$null"))};
    m_strings.clear();
    m_classes.clear();
    // A write that fails comes back as an empty array without a reason, so callers have to test
    // for emptiness.
    return plist::binary::write(top, nullptr, false).value_or(QByteArray());
}

QByteArray archive(const Object &root)
{
    Archiver a;
    const Uid uid = a.object(root);
    return a.finish(uid);
}

// ---- reading ---------------------------------------------------------------

namespace {

// ColorSpace is known only so that scan() accepts its class entry and a colour may refer to it;
// decodeEntry() refuses it as an object in its own right.
enum class ClassKind { String, Array, Dictionary, Color, ColorSpace, Unknown };

ClassKind classKind(const QString &name)
{
    if (name == QLatin1String("NSString") || name == QLatin1String("NSMutableString"))
        return ClassKind::String;
    if (name == QLatin1String("NSArray") || name == QLatin1String("NSMutableArray"))
        return ClassKind::Array;
    if (name == QLatin1String("NSDictionary") || name == QLatin1String("NSMutableDictionary"))
        return ClassKind::Dictionary;
    if (name == QLatin1String("NSColor"))
        return ClassKind::Color;
    if (name == QLatin1String("NSColorSpace"))
        return ClassKind::ColorSpace;
    return ClassKind::Unknown;
}

// Blank-separated decimal components, up to the first NUL.
bool parseComponents(const QByteArray &data, std::vector<float> *out)
{
    // Tokens are parsed between two pointers, and the first NUL, if there is one, moves the end
    // forward. Data without any token succeeds with an empty `out`; decodeColor() then refuses it
    // by its component count.
    const char *p = data.constData();
    const char *end = p + data.size();
    if (const void *nul = std::memchr(p, '\0', data.size()))
        end = static_cast<const char *>(nul);
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (p < end) {
        while (p < end && blank(*p))
            ++p;
        if (p == end)
            break;
        const char *tokenEnd = p;
        while (tokenEnd < end && !blank(*tokenEnd))
            ++tokenEnd;
        float v = 0;
        const auto r = std::from_chars(p, tokenEnd, v, std::chars_format::general);
        // The token has to be a number to its last character, so "0.5x" is refused, as are
        // infinities and NaN. A ninth component is refused too, which bounds the vector however
        // long the data is.
        if (r.ec != std::errc() || r.ptr != tokenEnd || !std::isfinite(v) || out->size() >= 8)
            return false;
        out->push_back(v);
        p = tokenEnd;
    }
    return true;
}

// Decodes references into one object list. It keeps a reference to that list, which must outlive
// it. scan() has to succeed before decode() is called: until then the budget is 0 and the first
// entry decoded would be refused.
class Unarchiver {
public:
    explicit Unarchiver(const plist::Array &objects)
        : m_objects(objects), m_open(objects.size(), false), m_memo(objects.size()), m_memoized(objects.size(), false)
    {
    }

    // One pass over the entries: every class entry must name a class we
    // read, referenced or not; and the budget of decoding work is set to
    // what the archive itself holds, so that shared objects are fine but
    // amplification through them is not.
    bool scan()
    {
        // One unit for each entry and one for each reference in its lists. An archive of "$null",
        // one string, the NSArray class and an array naming that string twice gets 4 + 2 = 6.
        // Decoding spends 1 on the array, 2 on its list and 1 on the string, and the second
        // mention comes from the memo for nothing.
        m_budget = qint64(m_objects.size());
        for (const Value &v : m_objects) {
            const plist::Dictionary *d = v.dictionary();
            if (!d)
                continue;
            for (const auto &[key, value] : *d) {
                if (plist::sameText(key, kObjects) || plist::sameText(key, kKeys)) {
                    if (const plist::Array *list = value.array())
                        m_budget += qint64(list->size());
                } else if (plist::sameText(key, kClassName)) {
                    if (!value.string())
                        return fail(QStringLiteral("a class entry has no name"));
                    if (classKind(*value.string()) == ClassKind::Unknown)
                        return fail(QStringLiteral("it holds an object of class \"%1\", which Orrery does not read")
                                        .arg(value.string()->left(80)));
                }
            }
        }
        return true;
    }

    // Follows one reference. The index is checked before it is used, and the memo comes before the
    // other tests because a finished string or colour can neither be part of a cycle nor cost more
    // work. `depth` is 0 for the root and grows by one with each reference followed.
    std::optional<Object> decode(const Value &ref, int depth)
    {
        const Uid *uid = ref.uid();
        if (!uid)
            return failed(QStringLiteral("an object reference is missing"));
        if (uid->value == 0)
            return failed(QStringLiteral("an object refers to nothing"));
        if (uid->value >= m_objects.size())
            return failed(QStringLiteral("an object reference points outside the archive"));
        const size_t index = size_t(uid->value);
        if (m_memoized[index])
            return m_memo[index];
        if (m_open[index])
            return failed(QStringLiteral("its objects refer to each other in a cycle"));
        if (depth > maxArchiveNesting)
            return failed(QStringLiteral("its objects nest too deeply"));
        if (--m_budget < 0)
            return failed(QStringLiteral("its objects are shared too often"));
        m_open[index] = true;
        auto result = decodeEntry(m_objects[index], depth);
        // Only the entries between the root and the current one are marked open. Clearing the mark
        // lets siblings share an object, while a reference back to an ancestor still counts as a
        // cycle.
        m_open[index] = false;
        // Containers are left out on purpose: copying a remembered one would yield its whole
        // subtree without charging the budget. They are decoded and paid for again at each
        // mention, which is what limits expansion.
        if (result && (result->kind() == Object::Kind::String || result->kind() == Object::Kind::Color)) {
            m_memo[index] = *result;
            m_memoized[index] = true;
        }
        return result;
    }

    QString error;

private:
    bool fail(const QString &text)
    {
        error = text;
        return false;
    }
    std::optional<Object> failed(const QString &text)
    {
        error = text;
        return std::nullopt;
    }

    // Follows "$class" to the class entry and maps its name. Any break on the way, such as a
    // missing or out-of-range reference, gives Unknown with `name` untouched, so an empty name
    // tells decodeEntry() that the class itself was unusable.
    ClassKind classOf(const Value &entry, QString *name = nullptr)
    {
        const Value *cls = entry.find(kClass);
        if (!cls || !cls->uid() || cls->uid()->value == 0 || cls->uid()->value >= m_objects.size())
            return ClassKind::Unknown;
        const Value *className = m_objects[size_t(cls->uid()->value)].find(kClassName);
        if (!className || !className->string())
            return ClassKind::Unknown;
        if (name)
            *name = *className->string();
        return classKind(*className->string());
    }

    // Returns null for two reasons: the list is missing or not an array, and then no error is set,
    // or the budget ran out, and then it is. Callers tell them apart by the sign of m_budget.
    const plist::Array *uidList(const Value &entry, const QString &key)
    {
        const Value *list = entry.find(key);
        if (!list || !list->array())
            return nullptr;
        // The full length is charged before any item is decoded, so a long list that is shared
        // many times is stopped before its items are reserved or copied again.
        m_budget -= qint64(list->array()->size());
        if (m_budget < 0) {
            error = QStringLiteral("its objects are shared too often");
            return nullptr;
        }
        return list->array();
    }

    // A plain string entry is an object by itself; everything else must be a dictionary with a
    // class. Each failure ends the whole decode, so no partly filled container ever reaches the
    // caller.
    std::optional<Object> decodeEntry(const Value &entry, int depth)
    {
        if (const QString *s = entry.string())
            return Object(*s);
        if (!entry.isDictionary())
            return failed(QStringLiteral("it holds a value that is not an object Orrery reads"));
        QString name;
        switch (classOf(entry, &name)) {
        case ClassKind::String: {
            const Value *s = entry.find(QStringLiteral("NS.string"));
            if (!s || !s->string())
                return failed(QStringLiteral("a string object has no text"));
            return Object(*s->string());
        }
        case ClassKind::Array: {
            const plist::Array *items = uidList(entry, kObjects);
            // With the budget spent, uidList() has already set the error, and failed() would
            // replace it with a misleading one about damage.
            if (!items)
                return m_budget < 0 ? std::nullopt : failed(QStringLiteral("an array object is damaged"));
            Object::Array out;
            out.reserve(items->size());
            for (const Value &item : *items) {
                auto o = decode(item, depth + 1);
                if (!o)
                    return std::nullopt;
                out.push_back(std::move(*o));
            }
            return Object(std::move(out));
        }
        case ClassKind::Dictionary: {
            const plist::Array *keys = uidList(entry, kKeys);
            const plist::Array *values = keys ? uidList(entry, kObjects) : nullptr;
            if (m_budget < 0)
                return std::nullopt;
            if (!keys || !values || keys->size() != values->size())
                return failed(QStringLiteral("a dictionary object is damaged"));
            Object::Dictionary out;
            out.reserve(keys->size());
            plist::RepeatedKeys seen;
            for (size_t i = 0; i < keys->size(); ++i) {
                auto k = decode((*keys)[i], depth + 1);
                if (!k)
                    return std::nullopt;
                if (!k->string())
                    return failed(QStringLiteral("a dictionary key is not a string"));
                // `out` holds the keys accepted so far, so the test has to come before the new
                // entry is added. It also comes before the value is decoded, so a repeated key
                // costs no further work.
                if (seen.repeats(out, *k->string()))
                    return failed(QStringLiteral("a dictionary holds the same key twice"));
                auto v = decode((*values)[i], depth + 1);
                if (!v)
                    return std::nullopt;
                out.emplace_back(*k->string(), std::move(*v));
            }
            return Object(std::move(out));
        }
        case ClassKind::Color: {
            auto c = decodeColor(entry, depth);
            if (!c)
                return std::nullopt;
            return Object(*c);
        }
        case ClassKind::ColorSpace:
            return failed(QStringLiteral("a colour space stands where an object is expected"));
        case ClassKind::Unknown:
            break;
        }
        return failed(
            name.isEmpty()
                ? QStringLiteral("an object has no valid class")
                : QStringLiteral("it holds an object of class \"%1\", which Orrery does not read").arg(name.left(80)));
    }

    // Brings the stored colour spaces to RGB with alpha, where a missing alpha counts as 1. The
    // value of "NSColorSpace" picks both the key that holds the components and how many of them
    // are allowed.
    std::optional<image::RGBColor> decodeColor(const Value &entry, int depth)
    {
        // The custom space is only checked to be a real colour space entry. Its contents are not
        // used; the components are read by the plain number in "NSColorSpace".
        if (const Value *custom = entry.find(QStringLiteral("NSCustomColorSpace"))) {
            const Uid *u = custom->uid();
            if (!u || u->value == 0 || u->value >= m_objects.size() ||
                classOf(m_objects[size_t(u->value)]) != ClassKind::ColorSpace)
                return failedColor(QStringLiteral("a colour has a damaged colour space"));
        }
        const Value *spaceValue = entry.find(QStringLiteral("NSColorSpace"));
        if (!spaceValue || !spaceValue->integer())
            return failedColor(QStringLiteral("a colour has no colour space"));
        const qint64 space = *spaceValue->integer();
        // The colour to show is a reference of its own, so it goes through decode(), where the
        // cycle, depth and budget checks also hold for a chain of named colours. What comes back
        // must be a colour and not, say, a string.
        if (space == 6) {
            const Value *fallback = entry.find(QStringLiteral("NSColor"));
            if (!fallback)
                return failedColor(QStringLiteral("a named colour has no colour to show"));
            auto o = decode(*fallback, depth + 1);
            if (!o)
                return std::nullopt;
            if (!o->color())
                return failedColor(QStringLiteral("a named colour has no colour to show"));
            return *o->color();
        }
        // Numbers outside 1 to 5 also land on "NSCMYK" here, but the next test refuses them before
        // the key is used.
        const char *key = space == 1 || space == 2 ? "NSRGB" : space == 3 || space == 4 ? "NSWhite" : "NSCMYK";
        if (space < 1 || space > 5)
            return failedColor(QStringLiteral("a colour is in an unknown colour space"));
        const Value *data = entry.find(QString::fromLatin1(key));
        std::vector<float> c;
        if (!data || !data->data() || !parseComponents(*data->data(), &c))
            return failedColor(QStringLiteral("a colour has damaged components"));
        switch (space) {
        case 1:
        case 2:
            if (c.size() == 3 || c.size() == 4)
                return image::RGBColor{c[0], c[1], c[2], c.size() == 4 ? c[3] : 1.f};
            break;
        case 3:
        case 4:
            if (c.size() == 1 || c.size() == 2)
                return image::RGBColor{c[0], c[0], c[0], c.size() == 2 ? c[1] : 1.f};
            break;
        default:
            if (c.size() == 4 || c.size() == 5) {
                // The fourth component darkens all three channels. Components 0, 0.5, 1 and 0.2
                // give k = 0.8, so red is 1 * 0.8 = 0.8, green 0.5 * 0.8 = 0.4 and blue 0. A fifth
                // component is the alpha.
                const float k = 1.f - c[3];
                return image::RGBColor{(1.f - c[0]) * k, (1.f - c[1]) * k, (1.f - c[2]) * k,
                                       c.size() == 5 ? c[4] : 1.f};
            }
            break;
        }
        return failedColor(QStringLiteral("a colour has the wrong number of components"));
    }

    std::optional<image::RGBColor> failedColor(const QString &text)
    {
        error = text;
        return std::nullopt;
    }

    const plist::Array &m_objects;
    std::vector<bool> m_open;
    // Strings and colours, decoded once however often they are shared.
    std::vector<Object> m_memo;
    // Needed beside m_memo, whose unused slots hold empty strings that look just like a decoded
    // empty string.
    std::vector<bool> m_memoized;
    qint64 m_budget = 0;
};

} // namespace

// Checks the frame before any object is decoded. The version must be an integer, but its value is
// not compared. `error` may be null, and the result is either the complete tree or nothing.
std::optional<Object> unarchive(const Value &archive, QString *error)
{
    auto fail = [&](const QString &text) -> std::optional<Object> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    const Value *archiver = archive.find(QStringLiteral("$archiver"));
    const Value *version = archive.find(QStringLiteral("$version"));
    const Value *top = archive.find(QStringLiteral("$top"));
    const Value *objects = archive.find(QStringLiteral("$objects"));
    if (!archiver || !archiver->string() || *archiver->string() != QLatin1String("NSKeyedArchiver") || !version ||
        !version->integer() || !top || !objects || !objects->array())
        return fail(QStringLiteral("it is not a keyed archive"));
    const plist::Array &list = *objects->array();
    // The reader treats index 0 as "nothing", which only holds when "$null" really stands there.
    if (list.empty() || !list[0].string() || *list[0].string() != QLatin1String("$null"))
        return fail(QStringLiteral("its object list is damaged"));
    const Value *root = top->find(QStringLiteral("root"));
    if (!root)
        return fail(QStringLiteral("it has no root object"));
    Unarchiver u(list);
    if (!u.scan())
        return fail(u.error);
    auto result = u.decode(*root, 0);
    if (!result)
        return fail(u.error);
    return result;
}

std::optional<Object> unarchive(const QByteArray &bytes, QString *error, qint64 maxValues)
{
    // Archives are binary lists; XML would bring a second parser to every
    // archive read, for nothing any writer of ours or the platform's makes.
    if (!bytes.startsWith("bplist00")) {
        if (error)
            *error = bytes.isEmpty() ? QStringLiteral("the file is empty")
                                     : QStringLiteral("it is not a keyed archive in the binary format");
        return std::nullopt;
    }
    // The limit on values applies while the list is parsed, before the object references are
    // followed; the budget of the Unarchiver then bounds the second stage. A parse failure is
    // passed on with whatever read() put in `error`.
    auto value = plist::read(bytes, error, maxValues);
    if (!value)
        return std::nullopt;
    return unarchive(*value, error);
}

} // namespace plist::keyed
