/*
 * Reads and writes property lists as trees of Value. Binary lists go straight to the codec in
 * plist::binary, while XML lists pass through libplist's node trees. An XML read runs in three
 * steps whose order matters: checkXml() bounds nesting and size on the raw text, libplist parses
 * it, and fromNode() copies the nodes into values while checking texts and repeated keys. An XML
 * write goes the other way through toNode(), which refuses values that libplist's nodes or XML
 * cannot take.
 */
#include "platform/plist/PropertyList.h"

#include "platform/plist/BinaryPlist.h"

#include <plist/plist.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace plist {

// The first matching entry wins, found by a linear search. Any value that is not a dictionary
// gives nullptr, so lookups can be chained after a single null test for each step.
const Value *Value::find(const QString &key) const
{
    const Dictionary *d = dictionary();
    if (!d)
        return nullptr;
    for (const auto &entry : *d)
        if (sameText(entry.first, key))
            return &entry.second;
    return nullptr;
}

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// plist_t is a plain void pointer, hence unique_ptr<void>. plist_free releases a node with
// everything below it, so one Node at the root owns the whole tree, and it must not hold a node
// that already has a parent.
struct NodeDeleter {
    void operator()(void *node) const { plist_free(plist_t(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

// ---- checks before libplist parses XML -------------------------------------

bool startsWith(const char *p, const char *end, const char *text)
{
    // The length is compared first, so memcmp never reads beyond `end`. `p` must not lie past
    // `end`, or the difference would wrap to a huge size.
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

// Where markup that began before `p` ends, read as libplist reads it: the
// first `terminator`, or one of `stops`, outside a value in double quotes
// (the only quotes it knows). A ">" or "<!--" inside a quoted value is
// part of the value. Null when the input or a quoted value runs out first.
const char *markupEnd(const char *p, const char *end, const char *terminator, const char *stops = "")
{
    const size_t n = std::strlen(terminator);
    for (; size_t(end - p) >= n; ++p) {
        // strchr also finds the NUL that ends `stops`, so without the test for '\0' a NUL byte in
        // the input would count as a stop character.
        if (std::memcmp(p, terminator, n) == 0 || (*p != '\0' && std::strchr(stops, *p)))
            return p;
        if (*p == '"') {
            // Jumps to the closing quote, and the loop's ++p then steps over it. In `a=">">` the
            // search thus passes the quoted ">" and ends at the last one.
            p = static_cast<const char *>(std::memchr(p + 1, '"', size_t(end - p - 1)));
            if (!p)
                return nullptr;
        }
    }
    return nullptr;
}

bool isNameEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>';
}

// The element name that starts at `p`, up to a blank, "/" or ">".
std::string_view elementName(const char *p, const char *end)
{
    const char *q = p;
    while (q < end && !isNameEnd(*q))
        ++q;
    return std::string_view(p, size_t(q - p));
}

// Just past the ">" that ends a tag whose name starts at `p`; null when a
// "<" comes first (the library refuses that tag) or the input ends.
const char *tagEnd(const char *p, const char *end)
{
    const char *q = markupEnd(p, end, ">", "<");
    return q && *q == '>' ? q + 1 : nullptr;
}

// A lexical pass over an XML list before libplist sees it: every close tag
// must close the element open at that point, nesting and element count are
// bounded, the one root element must be closed by the end, and a document
// type may only name its DTD (an internal subset could declare entities and
// hides markup from this pass). Comments, CDATA and processing instructions
// are skipped. It errs on the side of refusing.
bool checkXml(const QByteArray &bytes, qint64 maxNodes, QString *error)
{
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    const QString damaged = QStringLiteral("the XML property list is damaged");
    // The <plist> wrapper and a leaf element sit around the containers.
    constexpr int limit = maxNesting + 2;
    // The names are views into `bytes`, not copies, and stay valid because the input does not
    // change during the pass. The fixed size is enough, since depth is compared with `limit`
    // before each push.
    std::string_view open[limit];
    int depth = 0;
    bool rootClosed = false;
    qint64 elements = 0;
    while (p < end) {
        // Only "<" can begin markup, so the text between tags is skipped in one step. The longer
        // prefixes are tested first below, because "<!--", "<![CDATA[" and "<!DOCTYPE" would all
        // match the plain "<!" that is refused.
        const char *lt = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
        if (!lt)
            break;
        p = lt;
        const char *next = nullptr;
        if (startsWith(p, end, "<!--")) {
            // The search starts behind the opening four characters, so "<!-->" does not count as a
            // complete comment.
            next = skipPast(p + 4, end, "-->");
        } else if (startsWith(p, end, "<![CDATA[")) {
            next = skipPast(p + 9, end, "]]>");
        } else if (startsWith(p, end, "<?")) {
            next = markupEnd(p + 2, end, "?>");
            if (next)
                next += 2;
        } else if (startsWith(p, end, "<!DOCTYPE")) {
            next = markupEnd(p + 9, end, ">", "[");
            if (next && *next == '[') {
                setError(error, QStringLiteral("the XML property list declares a document type of its own"));
                return false;
            }
            if (next)
                ++next;
            // A document type is accepted only ahead of the first element; anywhere later it
            // counts as damage.
            if (elements > 0) {
                setError(error, damaged);
                return false;
            }
        } else if (startsWith(p, end, "<!")) {
            setError(error, damaged);
            return false;
        } else if (startsWith(p, end, "</")) {
            next = tagEnd(p + 2, end);
            // A close tag must close the innermost open element: a stray one
            // must not let deeper nesting through unseen.
            if (!next || depth == 0 || elementName(p + 2, end) != open[depth - 1]) {
                // In "<plist><dict></plist>" the innermost open name is "dict" when "</plist>"
                // arrives, so the list is refused here.
                setError(error, damaged);
                return false;
            }
            if (--depth == 0)
                rootClosed = true;
        } else {
            next = tagEnd(p + 1, end);
            const std::string_view name = elementName(p + 1, end);
            // Once the root has been closed, another start tag would begin a second root. The
            // empty-name test refuses "<>" and also guarantees that the character before ">" can
            // be read below.
            if (!next || name.empty() || rootClosed) {
                setError(error, damaged);
                return false;
            }
            // Every start tag counts, including <plist>, <key> and self-closing ones. With
            // maxNodes at 3 the fourth tag is refused.
            if (++elements > maxNodes) {
                setError(error, QStringLiteral("the property list is too large"));
                return false;
            }
            // `next` is just past the ">", so next[-2] is the character before it. A "/" there, as
            // in "<true/>", closes the element at once, and nothing is pushed.
            if (next[-2] != '/') {
                if (depth == limit) {
                    setError(error, QStringLiteral("the property list nests too deeply"));
                    return false;
                }
                open[depth++] = name;
            }
        }
        // Shared by the branches that do not test `next` themselves: a comment, CDATA section,
        // instruction or document type that never ends.
        if (!next) {
            setError(error, damaged);
            return false;
        }
        p = next;
    }
    // rootClosed is set only by a close tag that brings the depth back to 0. Text without any
    // element therefore fails here, and so does a lone "<plist/>".
    if (!rootClosed || depth != 0) {
        setError(error,
                 depth != 0 ? QStringLiteral("the XML property list ends before its last element is closed") : damaged);
        return false;
    }
    return true;
}

// ---- libplist nodes and values ----------------------------------------

} // namespace

// Works on UTF-16 units. Tab, line feed and carriage return are the only control characters let
// through, and U+FFFE and U+FFFF are refused. Surrogates must come as a high one followed by a low
// one: D83D DE00 passes, while D83D alone or DE00 first does not.
bool xmlCanHold(const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == 0xfffe || c == 0xffff)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 == n || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            // Steps over the low half, which would otherwise be refused as a stray one on the next
            // round.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

namespace {

// The pointer belongs to the node, so the text is copied out and nothing is freed. A null pointer
// becomes an empty string.
QString stringOf(plist_t node)
{
    uint64_t length = 0;
    const char *s = plist_get_string_ptr(node, &length);
    return s ? QString::fromUtf8(s, qsizetype(length)) : QString();
}

// Copies a node and all below it; the nodes stay with the caller. The root has depth 0 and each
// container adds one. The first failure sets the error and ends the conversion, so a partial list
// is never returned.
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
        // The node holds integers as unsigned 64-bit numbers, and the cast brings negative ones
        // back: 2^64 - 1 becomes -1. toNode() casts in the other direction.
        return Value(qint64(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return Value(v);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        QString text = stringOf(node);
        if (!xmlCanHold(text)) {
            setError(error, QStringLiteral("a text holds a character that XML cannot hold"));
            return std::nullopt;
        }
        return Value(std::move(text));
    }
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
        // The iterator is allocated by libplist and has to be freed on each way out of the loop.
        // The items still belong to the array and must not be freed. A null item marks the end.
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
        RepeatedKeys keys;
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
            // Unlike the item, the key is a copy that the caller owns. It is turned into a QString
            // before it is freed, and freed before any of the checks can return.
            QString k = QString::fromUtf8(key ? key : "");
            std::free(key);
            if (!xmlCanHold(k)) {
                std::free(it);
                setError(error, QStringLiteral("a text holds a character that XML cannot hold"));
                return std::nullopt;
            }
            // Asked before the entry is added, since `entries` holds the keys seen so far, and
            // before the value is converted, so a repeated key ends the read early.
            if (keys.repeats(entries, k)) {
                std::free(it);
                setError(error, QStringLiteral("a dictionary holds the same key twice"));
                return std::nullopt;
            }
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

// Builds a node tree that the caller then owns, or returns null when any value in it cannot be
// stored. No reason is given; write() reports one general message for every case.
plist_t toNode(const Value &value, int depth)
{
    if (depth > maxNesting)
        return nullptr;
    switch (value.type()) {
    case Value::Type::String:
        // This also keeps out NUL characters. libplist takes a C string here, so a NUL inside the
        // text would cut it short without notice.
        if (!xmlCanHold(*value.string()))
            return nullptr;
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
        // Rounding down keeps the microseconds from being negative: -1.5 becomes -2 seconds and
        // 500000 microseconds. The range test is needed because converting a double that does not
        // fit into int32_t is undefined.
        const double whole = std::floor(s);
        if (!std::isfinite(s) || whole < std::numeric_limits<int32_t>::min() ||
            whole > std::numeric_limits<int32_t>::max())
            return nullptr;
        return plist_new_date(int32_t(whole), int32_t(std::lround((s - whole) * 1e6)));
    }
    case Value::Type::Uid:
        return plist_new_uid(value.uid()->value);
    case Value::Type::Array: {
        // Held in a Node so that an early return frees the container with the items added so far.
        // An appended item belongs to the array, and release() hands the finished tree to the
        // caller.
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
            if (!xmlCanHold(key)) {
                // At this point `n` is not in the dictionary yet, so the Node would not free it.
                plist_free(n);
                return nullptr;
            }
            plist_dict_set_item(dict.get(), key.toUtf8().constData(), n);
        }
        return dict.release();
    }
    }
    return nullptr;
}

} // namespace

// Gives the bytes or nothing, with the reason in `error` if that is not null. Only the XML format
// builds libplist nodes.
std::optional<QByteArray> write(const Value &root, Format format, QString *error)
{
    if (format == Format::Binary)
        return binary::write(root, error);
    Node node(toNode(root, 0));
    if (!node) {
        setError(error, QStringLiteral("the value cannot be written as a property list"));
        return std::nullopt;
    }
    char *out = nullptr;
    uint32_t length = 0;
    plist_to_xml(node.get(), &out, &length);
    if (!out) {
        setError(error, QStringLiteral("libplist could not write the property list"));
        return std::nullopt;
    }
    // The buffer was allocated by libplist, so its bytes are copied first and it is then returned
    // to libplist's own free function.
    QByteArray bytes(out, qsizetype(length));
    plist_to_xml_free(out);
    return bytes;
}

std::optional<Value> read(const QByteArray &bytes, QString *error, qint64 maxNodes)
{
    if (bytes.isEmpty()) {
        setError(error, QStringLiteral("the file is empty"));
        return std::nullopt;
    }
    // libplist takes the length as a uint32_t. A larger size would be cut by the cast below, and
    // only part of the input would be parsed.
    if (quint64(bytes.size()) > std::numeric_limits<uint32_t>::max()) {
        setError(error, QStringLiteral("the file is too large"));
        return std::nullopt;
    }
    // The test leaves out the version digits, so any list with the binary mark goes to the binary
    // reader and is never tried as XML.
    if (bytes.startsWith("bplist"))
        return binary::read(bytes, maxNodes, error);
    if (!checkXml(bytes, maxNodes, error))
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &raw);
    // Takes ownership before anything can return, so the tree is freed on every path after
    // fromNode() has copied it. A null `raw` means that libplist did not accept the text although
    // the lexical pass did.
    Node node(raw);
    if (!node) {
        setError(error, QStringLiteral("the XML property list is damaged"));
        return std::nullopt;
    }
    return fromNode(node.get(), 0, error);
}

} // namespace plist
