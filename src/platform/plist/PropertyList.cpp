#include "platform/plist/PropertyList.h"

#include <QSet>
#include <plist/plist.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace plist {

const Value *Value::find(const QString &key) const
{
    const Dictionary *d = dictionary();
    if (!d)
        return nullptr;
    for (const auto &entry : *d)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

struct NodeDeleter {
    void operator()(void *node) const { plist_free(plist_t(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

// ---- checks before libplist parses ------------------------------------

// Reads a big-endian unsigned integer of 1 to 8 bytes.
quint64 bigEndian(const uchar *p, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Walks the object table of a binary list and checks everything libplist
// will rely on: the trailer, every offset, every object's extent, every
// reference, key types, nesting, cycles and how many nodes the document
// expands to (a shared container is parsed once per reference).
class BinaryCheck {
public:
    BinaryCheck(const QByteArray &bytes, qint64 maxNodes)
        : m_p(reinterpret_cast<const uchar *>(bytes.constData())), m_size(quint64(bytes.size())),
          m_maxNodes(quint64(maxNodes))
    {
    }

    bool run(QString *error)
    {
        if (!readTrailer())
            return fail(error, QStringLiteral("the binary property list has a damaged trailer"));
        return walk(error);
    }

private:
    struct Object {
        uchar kind = 0;           // high nibble of the marker
        quint64 count = 0;        // references that follow (arrays: n, dictionaries: 2n)
        quint64 refsAt = 0;       // where the references start
        quint64 keyCount = 0;     // dictionaries: the first n references are keys
    };

    static bool fail(QString *error, const QString &text)
    {
        setError(error, text);
        return false;
    }

    bool readTrailer()
    {
        if (m_size < 8 + 32 || std::memcmp(m_p, "bplist00", 8) != 0)
            return false;
        const uchar *t = m_p + m_size - 32;
        m_offsetSize = t[6];
        m_refSize = t[7];
        m_objectCount = bigEndian(t + 8, 8);
        m_top = bigEndian(t + 16, 8);
        m_tableAt = bigEndian(t + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return false;
        if (m_objectCount == 0 || m_top >= m_objectCount || m_tableAt < 8 || m_tableAt >= m_size - 32)
            return false;
        const quint64 room = m_size - 32 - m_tableAt;
        if (m_objectCount > room / m_offsetSize)
            return false;
        return true;
    }

    // Parses the object's marker and extent; false when it is of a kind we
    // do not hand to libplist or does not fit before the offset table.
    bool object(quint64 index, Object *out)
    {
        const quint64 at = bigEndian(m_p + m_tableAt + index * m_offsetSize, int(m_offsetSize));
        if (at < 8 || at >= m_tableAt)
            return false;
        const quint64 end = m_tableAt;
        const uchar marker = m_p[at];
        const uchar kind = marker >> 4;
        const uchar low = marker & 0x0f;
        quint64 pos = at + 1;
        auto fits = [&](quint64 n) { return n <= end - pos; };
        auto length = [&](quint64 *n) {
            if (low != 0x0f) {
                *n = low;
                return true;
            }
            if (!fits(1))
                return false;
            const uchar intMarker = m_p[pos];
            if ((intMarker >> 4) != 0x1 || (intMarker & 0x0f) > 3)
                return false;
            const int bytes = 1 << (intMarker & 0x0f);
            ++pos;
            if (!fits(quint64(bytes)))
                return false;
            *n = bigEndian(m_p + pos, bytes);
            pos += quint64(bytes);
            return true;
        };
        out->kind = kind;
        out->count = 0;
        out->keyCount = 0;
        quint64 n = 0;
        switch (kind) {
        case 0x0: // booleans only; null and fill are not written by anyone we read
            return marker == 0x08 || marker == 0x09;
        case 0x1:
            return low <= 3 && fits(quint64(1) << low);
        case 0x2:
            return (low == 2 || low == 3) && fits(quint64(1) << low);
        case 0x3:
            return marker == 0x33 && fits(8);
        case 0x4: // data
        case 0x5: // ASCII string
            return length(&n) && fits(n);
        case 0x6: // UTF-16 string
            return length(&n) && n <= (std::numeric_limits<quint64>::max() / 2) && fits(n * 2);
        case 0x8:
            return fits(quint64(low) + 1);
        case 0xA:
        case 0xD: {
            if (!length(&n))
                return false;
            const quint64 refs = kind == 0xD ? n * 2 : n;
            if ((kind == 0xD && n > std::numeric_limits<quint64>::max() / 2) || refs > (end - pos) / m_refSize)
                return false;
            out->count = refs;
            out->keyCount = kind == 0xD ? n : 0;
            out->refsAt = pos;
            return true;
        }
        default:
            return false;
        }
    }

    quint64 ref(const Object &o, quint64 i) const
    {
        return bigEndian(m_p + o.refsAt + i * m_refSize, int(m_refSize));
    }

    bool walk(QString *error)
    {
        const QString damaged = QStringLiteral("the binary property list is damaged");
        enum : uchar { Unseen, Open, Done };
        std::vector<uchar> state(m_objectCount, Unseen);
        std::vector<quint64> nodes(m_objectCount, 0); // expanded node count, once Done
        std::vector<uchar> height(m_objectCount, 0);  // container nesting below, once Done
        struct Frame {
            quint64 index;
            Object obj;
            quint64 next = 0;
            quint64 nodes = 1;
            int height = 0;
        };
        std::vector<Frame> stack;
        auto push = [&](quint64 index) {
            Frame f{index, {}, 0, 1, 0};
            if (!object(index, &f.obj))
                return false;
            state[index] = Open;
            stack.push_back(f);
            return true;
        };
        if (!push(m_top))
            return fail(error, damaged);
        while (!stack.empty()) {
            Frame &f = stack.back();
            if (f.next < f.obj.count) {
                const quint64 child = ref(f.obj, f.next);
                const bool isKey = f.next < f.obj.keyCount;
                ++f.next;
                if (child >= m_objectCount)
                    return fail(error, damaged);
                if (isKey) {
                    Object k;
                    if (!object(child, &k) || (k.kind != 0x5 && k.kind != 0x6))
                        return fail(error, QStringLiteral("a dictionary key is not a string"));
                }
                if (state[child] == Open)
                    return fail(error, QStringLiteral("the property list refers to itself in a cycle"));
                if (state[child] == Done) {
                    f.nodes = addSaturated(f.nodes, nodes[child]);
                    f.height = std::max(f.height, int(height[child]));
                    if (f.nodes > m_maxNodes)
                        return fail(error, QStringLiteral("the property list is too large"));
                    continue;
                }
                if (stack.size() > size_t(maxNesting))
                    return fail(error, QStringLiteral("the property list nests too deeply"));
                if (!push(child))
                    return fail(error, damaged);
                continue;
            }
            const bool container = f.obj.kind == 0xA || f.obj.kind == 0xD;
            const int h = f.height + (container ? 1 : 0);
            if (h > maxNesting)
                return fail(error, QStringLiteral("the property list nests too deeply"));
            const quint64 idx = f.index;
            const quint64 n = f.nodes;
            state[idx] = Done;
            nodes[idx] = n;
            height[idx] = uchar(h);
            stack.pop_back();
            if (n > m_maxNodes)
                return fail(error, QStringLiteral("the property list is too large"));
            if (!stack.empty()) {
                Frame &parent = stack.back();
                parent.nodes = addSaturated(parent.nodes, n);
                parent.height = std::max(parent.height, h);
                if (parent.nodes > m_maxNodes)
                    return fail(error, QStringLiteral("the property list is too large"));
            }
        }
        return true;
    }

    static quint64 addSaturated(quint64 a, quint64 b)
    {
        return a > std::numeric_limits<quint64>::max() - b ? std::numeric_limits<quint64>::max() : a + b;
    }

    const uchar *m_p;
    quint64 m_size;
    quint64 m_maxNodes;
    quint64 m_offsetSize = 0;
    quint64 m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_top = 0;
    quint64 m_tableAt = 0;
};

bool startsWith(const char *p, const char *end, const char *text)
{
    const size_t n = std::strlen(text);
    return size_t(end - p) >= n && std::memcmp(p, text, n) == 0;
}

const char *skipPast(const char *p, const char *end, const char *text)
{
    const size_t n = std::strlen(text);
    for (; size_t(end - p) >= n; ++p)
        if (std::memcmp(p, text, n) == 0)
            return p + n;
    return nullptr;
}

// A lexical pass over an XML list: element nesting and element count,
// skipping comments, CDATA, processing instructions and declarations. It
// errs on the side of refusing.
bool checkXml(const QByteArray &bytes, qint64 maxNodes, QString *error)
{
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    int depth = 0;
    qint64 elements = 0;
    // The <plist> wrapper and a leaf element sit around the containers.
    const int limit = maxNesting + 2;
    while (p < end) {
        const char *lt = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
        if (!lt)
            break;
        p = lt;
        const char *next = nullptr;
        if (startsWith(p, end, "<!--"))
            next = skipPast(p + 4, end, "-->");
        else if (startsWith(p, end, "<![CDATA["))
            next = skipPast(p + 9, end, "]]>");
        else if (startsWith(p, end, "<?"))
            next = skipPast(p + 2, end, "?>");
        else if (startsWith(p, end, "<!"))
            next = skipPast(p + 2, end, ">");
        else if (startsWith(p, end, "</")) {
            next = skipPast(p + 2, end, ">");
            --depth;
        } else {
            next = skipPast(p + 1, end, ">");
            if (next && next[-2] != '/') {
                if (++depth > limit) {
                    setError(error, QStringLiteral("the property list nests too deeply"));
                    return false;
                }
            }
            if (++elements > maxNodes) {
                setError(error, QStringLiteral("the property list is too large"));
                return false;
            }
        }
        if (!next) {
            setError(error, QStringLiteral("the XML property list is damaged"));
            return false;
        }
        p = next;
    }
    return true;
}

// ---- libplist nodes and values ----------------------------------------

QString stringOf(plist_t node)
{
    uint64_t length = 0;
    const char *s = plist_get_string_ptr(node, &length);
    return s ? QString::fromUtf8(s, qsizetype(length)) : QString();
}

std::optional<Value> fromNode(plist_t node, int depth, QString *error)
{
    if (depth > maxNesting) {
        setError(error, QStringLiteral("the property list nests too deeply"));
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return Value(qint64(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return Value(v);
    }
    case PLIST_STRING:
    case PLIST_KEY:
        return Value(stringOf(node));
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *d = plist_get_data_ptr(node, &length);
        return Value(d ? QByteArray(d, qsizetype(length)) : QByteArray());
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return Value(Date{double(sec) + double(usec) / 1e6});
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        return Value(Uid{v});
    }
    case PLIST_ARRAY: {
        Array items;
        items.reserve(plist_array_get_size(node));
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, it, &item);
            if (!item)
                break;
            auto v = fromNode(item, depth + 1, error);
            if (!v) {
                std::free(it);
                return std::nullopt;
            }
            items.push_back(std::move(*v));
        }
        std::free(it);
        return Value(std::move(items));
    }
    case PLIST_DICT: {
        Dictionary entries;
        entries.reserve(plist_dict_get_size(node));
        QSet<QString> seen;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char *key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            QString k = QString::fromUtf8(key ? key : "");
            std::free(key);
            if (seen.contains(k)) {
                std::free(it);
                setError(error, QStringLiteral("a dictionary holds the same key twice"));
                return std::nullopt;
            }
            seen.insert(k);
            auto v = fromNode(item, depth + 1, error);
            if (!v) {
                std::free(it);
                return std::nullopt;
            }
            entries.emplace_back(std::move(k), std::move(*v));
        }
        std::free(it);
        return Value(std::move(entries));
    }
    default:
        setError(error, QStringLiteral("the property list holds a value of an unknown type"));
        return std::nullopt;
    }
}

plist_t toNode(const Value &value, int depth)
{
    if (depth > maxNesting)
        return nullptr;
    switch (value.type()) {
    case Value::Type::String:
        return plist_new_string(value.string()->toUtf8().constData());
    case Value::Type::Integer:
        return plist_new_uint(uint64_t(*value.integer()));
    case Value::Type::Real:
        return plist_new_real(*value.real());
    case Value::Type::Boolean:
        return plist_new_bool(*value.boolean() ? 1 : 0);
    case Value::Type::Data:
        return plist_new_data(value.data()->constData(), uint64_t(value.data()->size()));
    case Value::Type::Date: {
        const double s = value.date()->seconds;
        const double whole = std::floor(s);
        if (!std::isfinite(s) || whole < std::numeric_limits<int32_t>::min() ||
            whole > std::numeric_limits<int32_t>::max())
            return nullptr;
        return plist_new_date(int32_t(whole), int32_t(std::lround((s - whole) * 1e6)));
    }
    case Value::Type::Uid:
        return plist_new_uid(value.uid()->value);
    case Value::Type::Array: {
        Node array(plist_new_array());
        for (const Value &item : *value.array()) {
            plist_t n = toNode(item, depth + 1);
            if (!n)
                return nullptr;
            plist_array_append_item(array.get(), n);
        }
        return array.release();
    }
    case Value::Type::Dictionary: {
        Node dict(plist_new_dict());
        for (const auto &[key, item] : *value.dictionary()) {
            plist_t n = toNode(item, depth + 1);
            if (!n)
                return nullptr;
            plist_dict_set_item(dict.get(), key.toUtf8().constData(), n);
        }
        return dict.release();
    }
    }
    return nullptr;
}

} // namespace

std::optional<QByteArray> write(const Value &root, Format format, QString *error)
{
    Node node(toNode(root, 0));
    if (!node) {
        setError(error, QStringLiteral("the value cannot be written as a property list"));
        return std::nullopt;
    }
    char *out = nullptr;
    uint32_t length = 0;
    if (format == Format::Xml)
        plist_to_xml(node.get(), &out, &length);
    else
        plist_to_bin(node.get(), &out, &length);
    if (!out) {
        setError(error, QStringLiteral("libplist could not write the property list"));
        return std::nullopt;
    }
    QByteArray bytes(out, qsizetype(length));
    if (format == Format::Xml)
        plist_to_xml_free(out);
    else
        plist_to_bin_free(out);
    return bytes;
}

std::optional<Value> read(const QByteArray &bytes, QString *error, qint64 maxNodes)
{
    if (bytes.isEmpty() || quint64(bytes.size()) > std::numeric_limits<uint32_t>::max()) {
        setError(error, QStringLiteral("the file is empty or too large"));
        return std::nullopt;
    }
    const bool binary = bytes.startsWith("bplist");
    if (binary) {
        BinaryCheck check(bytes, maxNodes);
        if (!check.run(error))
            return std::nullopt;
    } else if (!checkXml(bytes, maxNodes, error)) {
        return std::nullopt;
    }
    plist_t raw = nullptr;
    if (binary)
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &raw);
    else
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &raw);
    Node node(raw);
    if (!node) {
        setError(error, binary ? QStringLiteral("the binary property list is damaged")
                               : QStringLiteral("the XML property list is damaged"));
        return std::nullopt;
    }
    return fromNode(node.get(), 0, error);
}

} // namespace plist
