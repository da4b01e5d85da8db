/*
 * Converts between binary property list bytes and Value trees. Reading checks the trailer, then
 * walks the object graph to validate and measure it without building anything, and last builds the
 * values recursively from the records the walk left. Writing first numbers the values in a flat
 * entry list and gathers their references, then emits objects, offset table and trailer, because
 * the width of a reference depends on the final object count. Both directions bound nesting by
 * maxNesting, and a failure comes back as an empty optional with a text in the error string, if
 * one was given.
 */
#include "platform/plist/BinaryPlist.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace plist::binary {

namespace {

// Returns false so that a caller can report and leave in one statement; a null `error` just drops
// the text.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A big-endian unsigned integer of 1 to 8 bytes.
quint64 bigEndian(const uchar *p, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Sums of expanded sizes: far below the limit they are checked against.
quint32 addSaturated(quint64 a, quint64 b)
{
    // Clamping lets the sum fit the walk's 32-bit tables, and a clamped sum still exceeds both
    // limits, which are capped at half the quint32 range.
    return quint32(std::min<quint64>(a + b, std::numeric_limits<quint32>::max()));
}

// ---- reading ---------------------------------------------------------------

// First walks the whole object graph reachable from the top object and
// checks the trailer, every offset, every object's extent, every
// reference, key types, nesting, cycles, how many values the document
// expands to and how many bytes of text and data those hold (a shared
// object counts once per reference); only then builds the values. Texts and
// data reached more than once are built once and shared.
class Reader {
public:
    // Every value but the top one is reached through a reference of at
    // least one byte, so a list that shares no container expands to fewer
    // values than it has bytes; more than twice that is amplification.
    // Shared dictionary keys make a real list's texts add up to more than
    // its size, but never to many times it.
    Reader(const QByteArray &bytes, qint64 maxNodes)
        : m_p(reinterpret_cast<const uchar *>(bytes.constData())), m_size(quint64(bytes.size())),
          m_maxNodes(std::min({quint64(std::max<qint64>(maxNodes, 1)), 2 * quint64(bytes.size()) + 64,
                               quint64(std::numeric_limits<quint32>::max() / 2)})),
          m_maxBytes(std::min(8 * quint64(bytes.size()) + 65536, quint64(std::numeric_limits<quint32>::max() / 2)))
    {
    }

    std::optional<Value> run(QString *error)
    {
        if (!readTrailer()) {
            fail(error, QStringLiteral("the binary property list has a damaged trailer"));
            return std::nullopt;
        }
        if (!walk(error))
            return std::nullopt;
        return build(m_top, error);
    }

private:
    // One per object of the file, so kept small; every extent is checked
    // to lie inside the file, which read() caps at 4 GiB.
    struct Object {
        quint32 at = 0;     // where the payload starts
        // For a dictionary this counts pairs: references 0 to length - 1 are the keys, and length
        // to 2 * length - 1 their values.
        quint32 length = 0; // bytes, characters or elements, by kind
        quint32 refs = 0;   // references that follow (arrays: n, dictionaries: 2n)
        uchar marker = 0;
        uchar kind() const { return marker >> 4; }
        // Bytes of text or data the value holds.
        quint64 payload() const
        {
            // UTF-16 lengths count code units, so 10 units weigh 20 bytes. Zero for other kinds
            // and for empty texts, which build() uses to decide what to cache.
            return kind() == 0x4 || kind() == 0x5 ? length : kind() == 0x6 ? 2 * quint64(length) : 0;
        }
    };

    bool readTrailer()
    {
        if (m_size < 8 + 32 || std::memcmp(m_p, "bplist00", 8) != 0)
            return false;
        // The trailer is the last 32 bytes: six bytes not looked at here, the two widths, then
        // three 8-byte numbers.
        const uchar *t = m_p + m_size - 32;
        m_offsetSize = t[6];
        m_refSize = t[7];
        m_objectCount = bigEndian(t + 8, 8);
        m_top = bigEndian(t + 16, 8);
        m_tableAt = bigEndian(t + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return false;
        // These bounds must hold before the unsigned subtractions below, which would otherwise
        // wrap to huge values.
        if (m_objectCount == 0 || m_top >= m_objectCount || m_tableAt < 8 || m_tableAt >= m_size - 32)
            return false;
        // Every object takes at least one byte before the table.
        if (m_objectCount > m_tableAt - 8)
            return false;
        // Dividing avoids the overflow that count times width could cause. With 100 bytes, the
        // table at 50 and 2-byte offsets, (100 - 32 - 50) / 2 allows 9 objects.
        return m_objectCount <= (m_size - 32 - m_tableAt) / m_offsetSize;
    }

    // The object's marker and extent; false when it is of a kind we do not
    // read or does not fit before the offset table.
    bool object(quint64 index, Object *out) const
    {
        // `index` must be below m_objectCount; readTrailer has shown that this many entries fit in
        // the table.
        const quint64 at = bigEndian(m_p + m_tableAt + index * m_offsetSize, int(m_offsetSize));
        if (at < 8 || at >= m_tableAt)
            return false;
        const quint64 end = m_tableAt;
        const uchar marker = m_p[at];
        const uchar low = marker & 0x0f;
        quint64 pos = at + 1;
        // Compares with the room left instead of adding to pos, so a huge n cannot wrap. pos
        // starts at most at `end` and moves only after a successful check, so the difference never
        // goes negative.
        auto fits = [&](quint64 n) { return n <= end - pos; };
        // A low nibble of 0 to 14 is the length itself; 15 means that an integer object holding it
        // follows. The bytes 5F 10 14 start an ASCII string of 20 characters: 0x10 announces a
        // one-byte integer, 0x14 is its value. pos ends up on the payload.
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
        out->marker = marker;
        out->refs = 0;
        quint64 n = 0;
        bool ok = false;
        switch (marker >> 4) {
        case 0x0: // booleans; null and fill are refused
            ok = marker == 0x08 || marker == 0x09;
            break;
        case 0x1: // integers of 1, 2, 4 or 8 bytes
            n = quint64(1) << low;
            ok = low <= 3 && fits(n);
            break;
        case 0x2: // reals of 4 or 8 bytes
            n = quint64(1) << low;
            ok = (low == 2 || low == 3) && fits(n);
            break;
        case 0x3:
            n = 8;
            ok = marker == 0x33 && fits(n);
            break;
        case 0x4: // data
        case 0x5: // ASCII string
            ok = length(&n) && fits(n);
            break;
        case 0x6: // UTF-16 string, n code units
            // The halving test comes first so that n * 2 cannot overflow inside fits().
            ok = length(&n) && n <= std::numeric_limits<quint64>::max() / 2 && fits(n * 2);
            break;
        case 0x8:
            n = quint64(low) + 1;
            ok = fits(n);
            break;
        case 0xA:
        case 0xD:
            if (!length(&n) || n > std::numeric_limits<quint64>::max() / 2)
                return false;
            // A dictionary needs two references per pair. With 12 bytes left and 2-byte references
            // there is room for 6, so 3 pairs pass and 4 do not.
            ok = ((marker >> 4) == 0xD ? n * 2 : n) <= (end - pos) / m_refSize;
            out->refs = ok ? quint32((marker >> 4) == 0xD ? n * 2 : n) : 0;
            break;
        default:
            return false;
        }
        out->at = quint32(pos);
        out->length = quint32(n);
        return ok;
    }

    // Unchecked: `i` must be below o.refs, whose extent object() verified.
    quint64 ref(const Object &o, quint64 i) const { return bigEndian(m_p + o.at + i * m_refSize, int(m_refSize)); }

    // Depth first, with an explicit stack. Each turn either takes the top frame's next reference
    // or, when none is left, closes the frame and adds its totals to its parent. A child already
    // closed adds its stored totals without a second visit, so time follows the file's size while
    // the counts follow the expansion: ten nested arrays that each refer twice to the next, down
    // to one leaf, need 11 visits but count as 2047 values.
    bool walk(QString *error)
    {
        const QString damaged = QStringLiteral("the binary property list is damaged");
        const QString tooLarge = QStringLiteral("the property list is too large");
        const QString tooDeep = QStringLiteral("the property list nests too deeply");
        // Open means on the path from the top object to the current frame, so a reference to an
        // Open object closes a cycle; one to a Done object is mere sharing.
        enum : uchar { Unseen, Open, Done };
        std::vector<uchar> state(m_objectCount, Unseen);
        std::vector<quint32> nodes(m_objectCount, 0); // values it expands to, once Done
        std::vector<quint32> bytes(m_objectCount, 0); // bytes of text and data in those, once Done
        std::vector<uchar> height(m_objectCount, 0);  // containers nested in it, once Done
        struct Frame {
            quint64 index;
            Object obj;
            quint64 next = 0;
            // Starts at 1 because the object counts itself.
            quint64 nodes = 1;
            quint64 bytes = 0;
            int height = 0;
        };
        std::vector<Frame> stack;
        m_parsed.assign(m_objectCount, Object{});
        m_shared.assign(m_objectCount, false);
        // Parses an object, records it for build() and opens its frame. A leaf has no references,
        // so the next turn of the loop closes it.
        auto push = [&](quint64 index) {
            Frame f{index, {}, 0, 1, 0, 0};
            if (!object(index, &f.obj))
                return false;
            f.bytes = f.obj.payload();
            m_parsed[index] = f.obj;
            state[index] = Open;
            stack.push_back(f);
            return true;
        };
        auto tooBig = [&](const Frame &f) { return f.nodes > m_maxNodes || f.bytes > m_maxBytes; };
        if (!push(m_top))
            return fail(error, damaged);
        while (!stack.empty()) {
            Frame &f = stack.back();
            if (f.next < f.obj.refs) {
                const quint64 child = ref(f.obj, f.next);
                const bool isKey = f.obj.kind() == 0xD && f.next < f.obj.length;
                ++f.next;
                // Has to precede the lookups below, which index by `child`.
                if (child >= m_objectCount)
                    return fail(error, damaged);
                // An unseen child has no entry in m_parsed yet, so it is parsed here for its kind
                // and again by push(). A key that cannot be parsed gets this message too, not the
                // one for damage.
                if (isKey && state[child] == Unseen) {
                    Object k;
                    if (!object(child, &k) || (k.kind() != 0x5 && k.kind() != 0x6))
                        return fail(error, QStringLiteral("a dictionary key is not a string"));
                } else if (isKey && (m_parsed[child].kind() != 0x5 && m_parsed[child].kind() != 0x6)) {
                    return fail(error, QStringLiteral("a dictionary key is not a string"));
                }
                if (state[child] == Open)
                    return fail(error, QStringLiteral("the property list refers to itself in a cycle"));
                if (state[child] == Done) {
                    m_shared[child] = true;
                    f.nodes = addSaturated(f.nodes, nodes[child]);
                    f.bytes = addSaturated(f.bytes, bytes[child]);
                    f.height = std::max(f.height, int(height[child]));
                    if (tooBig(f))
                        return fail(error, tooLarge);
                    continue;
                }
                // With maxNesting frames open one more push is allowed, which leaves room for a
                // leaf in the deepest container. If that child is a container as well, the height
                // check below refuses it once the count has passed up to its ancestors.
                if (stack.size() > size_t(maxNesting))
                    return fail(error, tooDeep);
                if (!push(child)) // `f` may dangle from here on
                    return fail(error, damaged);
                continue;
            }
            const bool container = f.obj.kind() == 0xA || f.obj.kind() == 0xD;
            const int h = f.height + (container ? 1 : 0);
            // Copied out because `f` refers to the frame that pop_back removes.
            const quint64 index = f.index;
            const quint64 n = f.nodes;
            const quint64 b = f.bytes;
            if (tooBig(f))
                return fail(error, tooLarge);
            stack.pop_back();
            // Stack depth alone would miss a shared subtree that was closed near the top and is
            // referred to again deeper down; its stored height brings it into this sum.
            if (h > maxNesting)
                return fail(error, tooDeep);
            state[index] = Done;
            nodes[index] = quint32(n);
            bytes[index] = quint32(b);
            height[index] = uchar(h);
            if (!stack.empty()) {
                Frame &parent = stack.back();
                parent.nodes = addSaturated(parent.nodes, n);
                parent.bytes = addSaturated(parent.bytes, b);
                parent.height = std::max(parent.height, h);
                if (tooBig(parent))
                    return fail(error, tooLarge);
            }
        }
        return true;
    }

    QString string(const Object &o) const
    {
        const uchar *p = m_p + o.at;
        // Bytes of 0x80 and above are not refused: Latin-1 maps them to U+0080 to U+00FF.
        if (o.kind() == 0x5)
            return QString::fromLatin1(reinterpret_cast<const char *>(p), qsizetype(o.length));
        QString s(qsizetype(o.length), Qt::Uninitialized);
        QChar *d = s.data();
        // Units are copied unchecked, so a surrogate pair arrives as its two units and a lone
        // surrogate is kept.
        for (quint64 i = 0; i < o.length; ++i)
            d[i] = QChar(char16_t((p[2 * i] << 8) | p[2 * i + 1]));
        return s;
    }

    // Texts and data are implicitly shared: one copy however often the list
    // refers to them.
    Value sharedLeaf(quint64 index)
    {
        // Call this for data and strings alone: whatever is not data is decoded as text.
        const auto it = m_built.constFind(index);
        if (it != m_built.constEnd())
            return *it;
        const Object &o = m_parsed[index];
        Value v = o.kind() == 0x4 ? Value(QByteArray(reinterpret_cast<const char *>(m_p + o.at), qsizetype(o.length)))
                                  : Value(string(o));
        m_built.insert(index, v);
        return v;
    }

    // Keys that several dictionaries refer to come from the cache and share one buffer, which lets
    // Writer::key recognise them by address if the list is written again.
    QString key(quint64 index) { return m_shared[index] ? *sharedLeaf(index).string() : string(m_parsed[index]); }

    // Runs after `walk`, so every object, reference and depth is known good.
    std::optional<Value> build(quint64 index, QString *error)
    {
        const Object &o = m_parsed[index];
        // Shared containers are not cached but built anew for each reference, which is the
        // expansion that the walk's value limit bounds.
        if (m_shared[index] && o.payload() > 0)
            return sharedLeaf(index);
        const uchar *p = m_p + o.at;
        switch (o.kind()) {
        case 0x0:
            return Value(o.marker == 0x09);
        case 0x1: {
            const quint64 v = bigEndian(p, int(o.length));
            return Value(qint64(v)); // 8 bytes are signed, shorter ones never reach the sign bit
        }
        case 0x2:
            // Four-byte reals are widened to double, so their original width is not kept.
            if (o.length == 4)
                return Value(double(std::bit_cast<float>(quint32(bigEndian(p, 4)))));
            return Value(std::bit_cast<double>(bigEndian(p, 8)));
        case 0x3:
            return Value(Date{std::bit_cast<double>(bigEndian(p, 8))});
        case 0x4:
            return Value(QByteArray(reinterpret_cast<const char *>(p), qsizetype(o.length)));
        case 0x5:
        case 0x6:
            return Value(string(o));
        case 0x8:
            return Value(Uid{bigEndian(p, int(o.length))});
        case 0xA: {
            Array items;
            items.reserve(size_t(o.refs));
            for (quint64 i = 0; i < o.refs; ++i) {
                auto v = build(ref(o, i), error);
                // After a successful walk the one failure left is a repeated key in some
                // dictionary further down.
                if (!v)
                    return std::nullopt;
                items.push_back(std::move(*v));
            }
            return Value(std::move(items));
        }
        default: { // 0xD
            Dictionary entries;
            entries.reserve(size_t(o.length));
            RepeatedKeys keys;
            for (quint64 i = 0; i < o.length; ++i) {
                QString key = this->key(ref(o, i));
                // Tested before the key is added and before its value is built, so a duplicate
                // costs no further work.
                if (keys.repeats(entries, key)) {
                    fail(error, QStringLiteral("a dictionary holds the same key twice"));
                    return std::nullopt;
                }
                // Keys and values lie in separate runs: in a dictionary of 3 pairs, pair 1 has its
                // key at reference 1 and its value at reference 4.
                auto v = build(ref(o, o.length + i), error);
                if (!v)
                    return std::nullopt;
                entries.emplace_back(std::move(key), std::move(*v));
            }
            return Value(std::move(entries));
        }
        }
    }

    // Points into the caller's byte array, which must outlive the Reader. Built texts and data are
    // copies, so the result does not depend on it.
    const uchar *m_p;
    quint64 m_size;
    // The smallest of the caller's limit (at least 1), twice the file's size plus 64, and half the
    // quint32 range. A file of 100 bytes may expand to 264 values at most.
    quint64 m_maxNodes;
    // Eight times the file's size plus 65536, under the same cap: 66336 bytes for a file of 100.
    quint64 m_maxBytes;
    quint64 m_offsetSize = 0;
    quint64 m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_top = 0;
    quint64 m_tableAt = 0;
    std::vector<Object> m_parsed; // every object the walk reached
    std::vector<bool> m_shared;   // reached more than once
    QHash<quint64, Value> m_built;
};

// ---- writing ---------------------------------------------------------------

// Objects are numbered parents first; equal strings, integers, booleans and
// UIDs are written once.
class Writer {
public:
    // Without `uniqueTexts` each string value becomes an object of its own and skips the hash;
    // dictionary keys are still merged with one another.
    explicit Writer(bool uniqueTexts) : m_uniqueTexts(uniqueTexts) {}

    // Good for one call: entries pile up in the members and finish() moves the output away.
    std::optional<QByteArray> run(const Value &root, QString *error)
    {
        if (!add(root, 0)) {
            fail(error, QStringLiteral("the value nests too deeply to be written"));
            return std::nullopt;
        }
        return finish();
    }

private:
    // Exactly one pointer is set, and it points into the caller's tree, which must stay unchanged
    // until finish() is done. The references are the slice of m_refs from refsAt on.
    struct Entry {
        const Value *value = nullptr; // or
        const QString *key = nullptr; // a dictionary key
        quint64 refsAt = 0;
        quint64 refCount = 0;
    };

    // Returns the object's number, either new or that of an equal one met before; empty when the
    // depth limit is passed, the root being at depth 0.
    std::optional<quint64> add(const Value &v, int depth)
    {
        if (depth > maxNesting)
            return std::nullopt;
        switch (v.type()) {
        case Value::Type::String:
            return m_uniqueTexts ? unique(m_strings, *v.string(), {&v, nullptr}) : append({&v, nullptr});
        case Value::Type::Integer:
            return unique(m_integers, *v.integer(), {&v, nullptr});
        case Value::Type::Uid: {
            // Archive UIDs are small and dense: a table beats a hash.
            const quint64 u = v.uid()->value;
            if (u >= denseUids)
                return unique(m_uids, u, {&v, nullptr});
            // Grows to reach u, with noEntry in the slots between: a first UID of 500 makes 501
            // slots.
            if (u >= m_denseUids.size())
                m_denseUids.resize(size_t(u) + 1, noEntry);
            if (m_denseUids[size_t(u)] == noEntry)
                m_denseUids[size_t(u)] = append({&v, nullptr});
            return m_denseUids[size_t(u)];
        }
        case Value::Type::Boolean:
            return unique(m_booleans, *v.boolean() ? 1 : 0, {&v, nullptr});
        case Value::Type::Array: {
            // Appended before its children, which is what makes the root object 0.
            const quint64 self = append({&v, nullptr});
            std::vector<quint64> children;
            children.reserve(v.array()->size());
            for (const Value &item : *v.array()) {
                auto c = add(item, depth + 1);
                if (!c)
                    return std::nullopt;
                children.push_back(*c);
            }
            // Stored only now because nested containers append their own references meanwhile;
            // adding them one at a time would break up this array's slice.
            setRefs(self, children);
            return self;
        }
        case Value::Type::Dictionary: {
            const quint64 self = append({&v, nullptr});
            const auto &d = *v.dictionary();
            // Keys fill the first half and values the second, as the format wants: {a: 1, b: 2}
            // gives a, b, 1, 2.
            std::vector<quint64> children(d.size() * 2);
            for (size_t i = 0; i < d.size(); ++i) {
                children[i] = key(d[i].first);
                auto c = add(d[i].second, depth + 1);
                if (!c)
                    return std::nullopt;
                children[d.size() + i] = *c;
            }
            setRefs(self, children);
            return self;
        }
        default:
            // Reals, data and dates are not merged, so equal ones are written repeatedly.
            return append({&v, nullptr});
        }
    }

    // Dictionary keys repeat, usually as copies of one shared text: those
    // are found by their data pointer before any hashing.
    quint64 key(const QString &k)
    {
        const void *data = k.constData();
        // An address can stand for the text because the tree keeps its strings alive throughout,
        // so no buffer is freed and reused for another key.
        for (const auto &[p, size, index] : m_recentKeys)
            if (p == data && size == k.size())
                return index;
        const quint64 index = unique(m_strings, k, {nullptr, &k});
        // Slots are filled in turn, so the ninth key stored replaces the first. A replaced key is
        // still found through m_strings.
        m_recentKeys[m_nextRecent] = {data, k.size(), index};
        m_nextRecent = (m_nextRecent + 1) % m_recentKeys.size();
        return index;
    }

    quint64 append(const Entry &e)
    {
        m_entries.push_back(e);
        return m_entries.size() - 1;
    }

    template <typename Key> quint64 unique(QHash<Key, quint64> &table, const Key &key, const Entry &e)
    {
        const auto it = table.constFind(key);
        if (it != table.constEnd())
            return *it;
        const quint64 index = append(e);
        table.insert(key, index);
        return index;
    }

    void setRefs(quint64 self, const std::vector<quint64> &children)
    {
        m_entries[self].refsAt = m_refs.size();
        m_entries[self].refCount = children.size();
        m_refs.insert(m_refs.end(), children.begin(), children.end());
    }

    // Limited to powers of two, since an integer's marker stores the width as its base-2
    // logarithm: 300 takes 2 bytes and 70000 takes 4, not 3.
    static int bytesFor(quint64 v) { return v <= 0xff ? 1 : v <= 0xffff ? 2 : v <= 0xffffffffu ? 4 : 8; }

    void putBigEndian(quint64 v, int size)
    {
        char b[8] = {};
        for (int i = 0; i < size; ++i)
            b[i] = char((v >> (8 * (size - 1 - i))) & 0xff);
        m_out.append(b, size);
    }

    // Lengths below 15 go in the marker's low nibble, longer ones into an integer after it. An
    // array of 300 elements starts AF 11 01 2C.
    void putHeader(uchar kind, quint64 length)
    {
        if (length < 15) {
            m_out.append(char((kind << 4) | length));
            return;
        }
        m_out.append(char((kind << 4) | 0x0f));
        const int size = bytesFor(length);
        m_out.append(char(0x10 | std::countr_zero(unsigned(size))));
        putBigEndian(length, size);
    }

    void putString(const QString &s)
    {
        // One character outside ASCII puts the whole string in UTF-16: "né" becomes 62 00 6E 00
        // E9, where the 2 in the marker counts units, not bytes.
        const bool ascii = std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            putHeader(0x5, quint64(s.size()));
            m_out.append(s.toLatin1());
            return;
        }
        putHeader(0x6, quint64(s.size()));
        const qsizetype at = m_out.size();
        m_out.resize(at + 2 * s.size());
        char *d = m_out.data() + at;
        for (QChar c : s) {
            *d++ = char(c.unicode() >> 8);
            *d++ = char(c.unicode() & 0xff);
        }
    }

    void putRefs(const Entry &e)
    {
        const qsizetype at = m_out.size();
        // m_refSize must be final by now; finish() sets it before the first object is written.
        m_out.resize(at + qsizetype(e.refCount) * m_refSize);
        uchar *d = reinterpret_cast<uchar *>(m_out.data() + at);
        for (quint64 i = 0; i < e.refCount; ++i) {
            const quint64 r = m_refs[e.refsAt + i];
            for (int b = m_refSize - 1; b >= 0; --b)
                *d++ = uchar(r >> (8 * b));
        }
    }

    void putValue(const Entry &e)
    {
        if (e.key) {
            putString(*e.key);
            return;
        }
        const Value &v = *e.value;
        switch (v.type()) {
        case Value::Type::String:
            putString(*v.string());
            break;
        case Value::Type::Integer: {
            const qint64 i = *v.integer();
            // Negative numbers need all 8 bytes, because shorter integers are read as unsigned:
            // 200 is the single byte C8, while -1 is eight bytes of FF.
            const int size = i < 0 ? 8 : bytesFor(quint64(i));
            m_out.append(char(0x10 | std::countr_zero(unsigned(size))));
            putBigEndian(quint64(i), size);
            break;
        }
        case Value::Type::Real:
            m_out.append(char(0x23));
            putBigEndian(std::bit_cast<quint64>(*v.real()), 8);
            break;
        case Value::Type::Boolean:
            m_out.append(char(*v.boolean() ? 0x09 : 0x08));
            break;
        case Value::Type::Data:
            putHeader(0x4, quint64(v.data()->size()));
            m_out.append(*v.data());
            break;
        case Value::Type::Date:
            m_out.append(char(0x33));
            putBigEndian(std::bit_cast<quint64>(v.date()->seconds), 8);
            break;
        case Value::Type::Uid: {
            const int size = bytesFor(v.uid()->value);
            // The low nibble is the byte count less one, unlike an integer's logarithm: UID 300 is
            // written 81 01 2C.
            m_out.append(char(0x80 | (size - 1)));
            putBigEndian(v.uid()->value, size);
            break;
        }
        case Value::Type::Array:
        case Value::Type::Dictionary:
            // The header counts pairs, and a dictionary holds two references for each.
            putHeader(v.type() == Value::Type::Array ? 0xA : 0xD,
                      v.type() == Value::Type::Array ? e.refCount : e.refCount / 2);
            putRefs(e);
            break;
        }
    }

    QByteArray finish()
    {
        const quint64 count = m_entries.size();
        // The largest number in use is count - 1, so 256 objects still get one-byte references.
        // The root has been added, so count is at least 1.
        m_refSize = bytesFor(count - 1);
        m_out.reserve(qsizetype(count * 8 + m_refs.size() * quint64(m_refSize) + 64));
        m_out.append("bplist00");
        std::vector<quint64> offsets(count);
        for (quint64 i = 0; i < count; ++i) {
            offsets[i] = quint64(m_out.size());
            putValue(m_entries[i]);
        }
        const quint64 tableAt = quint64(m_out.size());
        // Offsets rise with the object number, so the last one decides the width for the table.
        const int offsetSize = bytesFor(offsets.back());
        for (quint64 off : offsets)
            putBigEndian(off, offsetSize);
        // Together with the two widths and the three 8-byte numbers, these six zeros make up the
        // 32 bytes that readTrailer expects.
        m_out.append(QByteArray(6, '\0'));
        m_out.append(char(offsetSize));
        m_out.append(char(m_refSize));
        putBigEndian(count, 8);
        putBigEndian(0, 8); // the root is the first object
        putBigEndian(tableAt, 8);
        return std::move(m_out);
    }

    std::vector<Entry> m_entries;
    std::vector<quint64> m_refs;
    QHash<QString, quint64> m_strings;
    QHash<qint64, quint64> m_integers;
    QHash<quint64, quint64> m_uids;
    // Bounds the table at 4194304 slots of 8 bytes, 32 MiB; larger UIDs go to the m_uids hash, so
    // one huge value cannot inflate it.
    static constexpr quint64 denseUids = 1 << 22;
    static constexpr quint64 noEntry = std::numeric_limits<quint64>::max();
    std::vector<quint64> m_denseUids;
    struct RecentKey {
        const void *data = nullptr;
        qsizetype size = 0;
        quint64 index = 0;
    };
    std::array<RecentKey, 8> m_recentKeys{};
    size_t m_nextRecent = 0;
    QHash<int, quint64> m_booleans;
    int m_refSize = 1;
    bool m_uniqueTexts = true;
    QByteArray m_out;
};

} // namespace

std::optional<Value> read(const QByteArray &bytes, qint64 maxNodes, QString *error)
{
    return Reader(bytes, maxNodes).run(error);
}

std::optional<QByteArray> write(const Value &root, QString *error, bool uniqueTexts)
{
    return Writer(uniqueTexts).run(root, error);
}

} // namespace plist::binary
