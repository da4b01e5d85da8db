#include "platform/image/Jpeg2000Layout.h"

#include "platform/image/ImageCodecs.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace image {
namespace {

// Costs per object in OpenJPEG 2.5, measured on hostile streams and rounded
// up: a tile's coding parameters, and each component's share of them; a code
// block with its segment table and tag-tree nodes; a precinct of one band;
// an entry of a tile's index of parts.
constexpr qint64 kTileBytes = 12288;
constexpr qint64 kTileComponentBytes = 1536;
constexpr qint64 kCodeBlockBytes = 512;
constexpr qint64 kPrecinctBytes = 256;
constexpr qint64 kTilePartBytes = 32;
constexpr int kMaxLevels = 32;

// The coding style of a component: COD or COC's SPcod part.
struct Coding {
    int levels = 5;
    int blockWidth = 6, blockHeight = 6; // exponents
    std::array<quint8, kMaxLevels + 1> precinctWidth{}, precinctHeight{};
    Coding() { precinctWidth.fill(15), precinctHeight.fill(15); }
};

struct Component {
    int dx = 1, dy = 1;
};

class Reader {
public:
    Reader(const uchar *data, qint64 size) : m_data(data), m_size(size) {}
    bool has(qint64 n) const { return n >= 0 && m_pos + n <= m_size; }
    qint64 pos() const { return m_pos; }
    qint64 size() const { return m_size; }
    void seek(qint64 to) { m_pos = to; }
    quint8 u8() { return m_data[m_pos++]; }
    quint16 u16()
    {
        const quint16 v = qFromBigEndian<quint16>(m_data + m_pos);
        m_pos += 2;
        return v;
    }
    quint32 u32()
    {
        const quint32 v = qFromBigEndian<quint32>(m_data + m_pos);
        m_pos += 4;
        return v;
    }
    quint64 u64()
    {
        const quint64 v = qFromBigEndian<quint64>(m_data + m_pos);
        m_pos += 8;
        return v;
    }

private:
    const uchar *m_data;
    qint64 m_size, m_pos = 0;
};

qint64 ceilDiv(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

// SPcod / SPcoc; `precincts` when Scod/Scoc says the sizes follow.
bool readCoding(Reader &r, qint64 end, bool precincts, Coding *c)
{
    if (r.pos() + 5 > end)
        return false;
    c->levels = r.u8();
    c->blockWidth = (r.u8() & 0x0f) + 2;
    c->blockHeight = (r.u8() & 0x0f) + 2;
    r.u8(); // code-block style
    r.u8(); // wavelet
    if (c->levels > kMaxLevels || c->blockWidth > 10 || c->blockHeight > 10 || c->blockWidth + c->blockHeight > 12)
        return false;
    c->precinctWidth.fill(15), c->precinctHeight.fill(15);
    if (precincts) {
        if (r.pos() + c->levels + 1 > end)
            return false;
        for (int i = 0; i <= c->levels; ++i) {
            const quint8 v = r.u8();
            c->precinctWidth[size_t(i)] = v & 0x0f;
            c->precinctHeight[size_t(i)] = v >> 4;
        }
    }
    return true;
}

// The coding styles a COD or COC segment sets, in a header whose styles
// are `all` (with their layer count) and `each` per component.
bool readStyleSegment(Reader &r, quint16 marker, qint64 end, int componentCount, Coding *all, int *layers,
                      std::vector<std::optional<Coding>> *each)
{
    if (marker == 0xff52) { // COD
        if (r.pos() + 5 > end)
            return false;
        const bool precincts = r.u8() & 1;
        r.u8(); // progression order
        *layers = r.u16();
        r.u8(); // colour transform
        return *layers >= 1 && readCoding(r, end, precincts, all);
    }
    const int indexBytes = componentCount < 257 ? 1 : 2; // COC
    if (r.pos() + indexBytes + 1 > end)
        return false;
    const int index = indexBytes == 1 ? r.u8() : r.u16();
    const bool precincts = r.u8() & 1;
    if (index >= componentCount)
        return false;
    Coding c;
    if (!readCoding(r, end, precincts, &c))
        return false;
    (*each)[size_t(index)] = c;
    return true;
}

// What OpenJPEG builds to decode one component of a tile tw x th (in
// component samples): code blocks and precincts of every band, and the
// largest precinct count of a resolution (for the packet iterator).
qint64 tileComponentBytes(qint64 tw, qint64 th, const Coding &c, qint64 *maxPrecincts)
{
    qint64 bytes = 0;
    for (int r = 0; r <= c.levels; ++r) {
        const int level = c.levels - r;
        const qint64 rw = ceilDiv(tw, qint64(1) << level) + 1, rh = ceilDiv(th, qint64(1) << level) + 1;
        const int px = c.precinctWidth[size_t(r)], py = c.precinctHeight[size_t(r)];
        const qint64 pw = ceilDiv(rw, qint64(1) << px) + 1, ph = ceilDiv(rh, qint64(1) << py) + 1;
        *maxPrecincts = std::max(*maxPrecincts, pw * ph);
        const int bands = r == 0 ? 1 : 3;
        // Code blocks shrink to fit the precinct's share of a band; their
        // grid nests in the precincts', so a band has one more across and
        // down at most than its size holds.
        const int bx = std::min(c.blockWidth, r == 0 ? px : std::max(px - 1, 0));
        const int by = std::min(c.blockHeight, r == 0 ? py : std::max(py - 1, 0));
        const qint64 bw = r == 0 ? rw : ceilDiv(rw, 2), bh = r == 0 ? rh : ceilDiv(rh, 2);
        const qint64 blocks = (ceilDiv(bw, qint64(1) << bx) + 1) * (ceilDiv(bh, qint64(1) << by) + 1);
        bytes += bands * (blocks * kCodeBlockBytes + pw * ph * kPrecinctBytes);
    }
    return bytes;
}

struct HeaderStyles {
    bool cod = false, coc = false;
};

enum class Header { Read, Cut, Damaged };

// Reads a main or tile-part header's marker segments up to `stop` (SOT or
// SOD), taking the coding styles of its COD and COC segments. A segment's
// length counts itself but not its marker.
Header readHeader(Reader &r, quint16 stop, int componentCount, Coding *all, int *layers,
                  std::vector<std::optional<Coding>> *each, HeaderStyles *seen)
{
    while (r.has(2)) {
        const quint16 marker = r.u16();
        if (marker == stop)
            return Header::Read;
        if ((marker >> 8) != 0xff)
            return Header::Damaged;
        if (!r.has(2))
            break;
        const qint64 at = r.pos();
        const qint64 end = at + r.u16();
        if (end < at + 2)
            return Header::Damaged;
        if (end > r.size())
            break;
        if (marker == 0xff52 || marker == 0xff53) {
            if (!readStyleSegment(r, marker, end, componentCount, all, layers, each))
                return Header::Damaged;
            (marker == 0xff52 ? seen->cod : seen->coc) = true;
        }
        r.seek(end);
    }
    return Header::Cut;
}

// Where the code stream of a JP2 file starts and ends, and the channels its
// palette makes (0 without one).
bool readBoxes(const QByteArray &data, qint64 *start, qint64 *end, int *paletteChannels)
{
    Reader r(reinterpret_cast<const uchar *>(data.constData()), data.size());
    std::vector<qint64> ends{data.size()};
    while (r.has(8)) {
        const qint64 at = r.pos();
        quint64 length = r.u32();
        const quint32 type = r.u32();
        if (length == 1) {
            if (!r.has(8))
                return false;
            length = r.u64();
        } else if (length == 0) {
            length = quint64(ends.back() - at);
        }
        const qint64 header = r.pos() - at;
        if (length < quint64(header) || length > quint64(ends.back() - at))
            return false;
        const qint64 boxEnd = at + qint64(length);
        if (type == 0x6a703263) { // jp2c
            *start = r.pos();
            *end = boxEnd;
            return true;
        }
        if (type == 0x6a703268) { // jp2h: its boxes follow
            ends.push_back(boxEnd);
            continue;
        }
        if (type == 0x70636c72) { // pclr: entries, then channels
            if (!r.has(3))
                return false;
            r.u16();
            *paletteChannels = r.u8();
        }
        r.seek(boxEnd);
        while (ends.size() > 1 && r.pos() >= ends.back())
            ends.pop_back();
    }
    return false;
}

} // namespace

bool readJpeg2000Layout(const QByteArray &data, bool jp2, Jpeg2000Layout *layout, QString *error)
{
    const auto damaged = [&] {
        if (error)
            *error = QStringLiteral("damaged JPEG 2000 file");
        return false;
    };
    qint64 start = 0, end = data.size();
    int paletteChannels = 0;
    if (jp2 && !readBoxes(data, &start, &end, &paletteChannels))
        return damaged();
    Reader r(reinterpret_cast<const uchar *>(data.constData()) + start, end - start);

    // SOC, then SIZ.
    if (!r.has(4 + 2 + 38) || r.u16() != 0xff4f || r.u16() != 0xff51)
        return damaged();
    const int sizLength = r.u16();
    r.u16(); // capabilities
    const qint64 xsiz = r.u32(), ysiz = r.u32(), x0 = r.u32(), y0 = r.u32();
    const qint64 tileW = r.u32(), tileH = r.u32(), tileX0 = r.u32(), tileY0 = r.u32();
    const int count = r.u16();
    if (count > 4 || paletteChannels > 4) {
        if (error)
            *error = QStringLiteral("the JPEG 2000 picture has an unusual number of components");
        return false;
    }
    if (count < 1 || sizLength != 38 + 3 * count || !r.has(3 * qint64(count)) || x0 >= xsiz || y0 >= ysiz ||
        tileW < 1 || tileH < 1 || tileX0 > x0 || tileY0 > y0 || tileX0 + tileW <= x0 || tileY0 + tileH <= y0)
        return damaged();
    std::vector<Component> comps(static_cast<size_t>(count));
    for (Component &c : comps) {
        r.u8(); // precision and sign
        c.dx = r.u8();
        c.dy = r.u8();
        if (c.dx < 1 || c.dy < 1)
            return damaged();
    }
    layout->width = xsiz - x0;
    layout->height = ysiz - y0;
    layout->components = paletteChannels > 0 ? paletteChannels : count;
    if (layout->width > kMaxDecodePixels || layout->height > kMaxDecodePixels ||
        layout->width * layout->height > kMaxDecodePixels) {
        if (error)
            *error = QStringLiteral("the picture has no size or is too large");
        return false;
    }
    // A code stream has at most 65535 tiles.
    const qint64 tilesAcross = ceilDiv(xsiz - tileX0, tileW), tilesDown = ceilDiv(ysiz - tileY0, tileH);
    if (tilesAcross > 65535 || tilesDown > 65535 || tilesAcross * tilesDown > 65535)
        return damaged();
    layout->tiles = tilesAcross * tilesDown;

    // The main header's coding styles, then each tile-part header's.
    Coding mainAll;
    int mainLayers = 1;
    std::vector<std::optional<Coding>> mainEach(comps.size());
    HeaderStyles mainStyles;
    if (readHeader(r, 0xff90, count, &mainAll, &mainLayers, &mainEach, &mainStyles) != Header::Read || !mainStyles.cod)
        return damaged();

    // One tile is decoded at a time, in tables sized by its largest style.
    qint64 tileBytes = 0;
    const qint64 tw = std::min(tileW, layout->width), th = std::min(tileH, layout->height);
    const auto styleBytes = [&](const Coding &all, int layers, const std::vector<std::optional<Coding>> &each,
                                const std::vector<std::optional<Coding>> &under) {
        qint64 bytes = 0, maxPrecincts = 1;
        int maxLevels = 0;
        for (size_t c = 0; c < comps.size(); ++c) {
            const Coding &coding = each[c] ? *each[c] : under[c] ? *under[c] : all;
            maxLevels = std::max(maxLevels, coding.levels);
            bytes +=
                tileComponentBytes(ceilDiv(tw, comps[c].dx) + 1, ceilDiv(th, comps[c].dy) + 1, coding, &maxPrecincts);
            if (layout->tiles > 1) // a single tile's samples become the picture's
                bytes += (ceilDiv(tw, comps[c].dx) + 1) * (ceilDiv(th, comps[c].dy) + 1) * 4;
        }
        // The packet iterator marks each packet it has seen.
        return bytes + (qint64(layers) + 1) * (maxLevels + 1) * qint64(comps.size()) * maxPrecincts * 2;
    };
    tileBytes = styleBytes(mainAll, mainLayers, mainEach, std::vector<std::optional<Coding>>(comps.size()));
    qint64 indexBytes = 0;
    r.seek(r.pos() - 2);
    while (r.has(12) && r.u16() == 0xff90) {
        const qint64 at = r.pos() - 2;
        if (r.u16() != 10)
            return damaged();
        const int tile = r.u16();
        const qint64 partLength = r.u32();
        r.u8();                                // this part's number
        indexBytes += r.u8() * kTilePartBytes; // the tile's part count, from which its index is sized
        if (tile >= layout->tiles)
            return damaged();
        Coding tileAll = mainAll;
        int tileLayers = mainLayers;
        std::vector<std::optional<Coding>> tileEach(comps.size());
        HeaderStyles styles;
        const Header header = readHeader(r, 0xff93, count, &tileAll, &tileLayers, &tileEach, &styles);
        if (header == Header::Damaged)
            return damaged();
        if (header == Header::Cut) // the tiles before it may still decode
            break;
        if (styles.cod || styles.coc)
            tileBytes = std::max(tileBytes,
                                 styleBytes(tileAll, tileLayers, tileEach,
                                            styles.cod ? std::vector<std::optional<Coding>>(comps.size()) : mainEach));
        // A length of 0 runs to the end of the stream; past the end it is cut.
        if (partLength == 0 || at + partLength > r.size())
            break;
        r.seek(at + partLength);
    }

    qint64 samples = 0;
    for (const Component &c : comps)
        samples += (ceilDiv(xsiz, c.dx) - ceilDiv(x0, c.dx)) * (ceilDiv(ysiz, c.dy) - ceilDiv(y0, c.dy));
    if (paletteChannels > 0)
        samples += qint64(paletteChannels) * ceilDiv(xsiz - x0, comps[0].dx) * ceilDiv(ysiz - y0, comps[0].dy);
    layout->decodeBytes = layout->tiles * (kTileBytes + kTileComponentBytes * count) + samples * 4 + tileBytes +
                          indexBytes + layout->width * layout->height * 4;
    return true;
}

} // namespace image
