#include "platform/image/PictureHeaders.h"

#include "platform/image/ImageCodecs.h"

#include <QtEndian>

#include <algorithm>

namespace image {
namespace {

// The file seen through a window that moves to where the headers are
// read: a walk over many boxes or blocks reads the file once, in pieces.
class Window {
public:
    // Offsets count from `base`; nothing is read at or past `end` (-1: the
    // file's end).
    explicit Window(QIODevice *file, qint64 base = 0, qint64 end = -1)
        : m_file(file), m_base(base), m_end(end < 0 ? file->size() : end)
    {
    }
    qint64 size() const { return m_end - m_base; }
    // `n` bytes (a few) at `offset`, valid until the next call; null past
    // the end.
    const uchar *at(qint64 offset, int n)
    {
        if (offset < 0 || offset + n > size())
            return nullptr;
        if (offset < m_start || offset + n > m_start + m_bytes.size()) {
            if (!m_file->seek(m_base + offset))
                return nullptr;
            m_bytes = m_file->read(std::min(kSpan, size() - offset));
            m_start = offset;
        }
        if (offset + n > m_start + m_bytes.size())
            return nullptr;
        return reinterpret_cast<const uchar *>(m_bytes.constData()) + (offset - m_start);
    }

private:
    static constexpr qint64 kSpan = qint64(64) * 1024;
    QIODevice *m_file;
    qint64 m_base, m_end;
    QByteArray m_bytes;
    qint64 m_start = 0;
};

quint16 le16(const uchar *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 be32(const uchar *p)
{
    return qFromBigEndian<quint32>(p);
}

std::optional<QSize> capped(qint64 w, qint64 h)
{
    if (w < 1 || h < 1 || w > kMaxDecodePixels || h > kMaxDecodePixels || w * h > kMaxDecodePixels)
        return std::nullopt;
    return QSize(int(w), int(h));
}

// The screen, when the first record that is not an extension is a frame of
// a size the decoder takes, with colours of its own or the screen's.
std::optional<QSize> gifSize(Window &w)
{
    const uchar *screen = w.at(6, 7);
    if (!screen)
        return std::nullopt;
    const int screenW = le16(screen), screenH = le16(screen + 2);
    const quint8 screenFlags = screen[4];
    const bool screenColours = screenFlags & 0x80;
    qint64 at = 13 + (screenColours ? 3 << ((screenFlags & 7) + 1) : 0);
    for (;;) {
        const uchar *next = w.at(at, 1);
        if (!next)
            return std::nullopt;
        const quint8 record = *next;
        ++at;
        if (record == 0x21) { // an extension: its label, then sub-blocks up to an empty one
            ++at;
            for (const uchar *length = w.at(at, 1); length && *length != 0; length = w.at(at, 1))
                at += 1 + *length;
            if (!w.at(at, 1))
                return std::nullopt;
            ++at;
            continue;
        }
        const uchar *frame = w.at(at, 9);
        if (record != 0x2c || !frame)
            return std::nullopt;
        const int frameW = le16(frame + 4), frameH = le16(frame + 6);
        const qint64 colours = frame[8] & 0x80 ? 3 << ((frame[8] & 7) + 1) : 0;
        if (!capped(frameW, frameH) || (colours == 0 && !screenColours) ||
            (colours > 0 && !w.at(at + 9 + colours - 1, 1)))
            return std::nullopt;
        return capped(screenW, screenH);
    }
}

// The image header box (height, then width) is the first box inside the
// header box; metadata, profiles or any other boxes may come before it.
std::optional<QSize> jp2Size(Window &w)
{
    constexpr quint32 kHeaderBox = 0x6a703268;      // jp2h
    constexpr quint32 kImageHeaderBox = 0x69686472; // ihdr
    constexpr quint32 kCodestreamBox = 0x6a703263;  // jp2c
    qint64 at = 0, end = w.size();
    while (at + 8 <= end) {
        const uchar *box = w.at(at, 8);
        if (!box)
            return std::nullopt;
        quint64 length = be32(box);
        const quint32 type = be32(box + 4);
        qint64 header = 8;
        if (length == 1) { // the length in 64 bits
            const uchar *large = w.at(at + 8, 8);
            if (!large)
                return std::nullopt;
            length = qFromBigEndian<quint64>(large);
            header = 16;
        } else if (length == 0) { // runs to the end
            length = quint64(end - at);
        }
        if (length < quint64(header) || length > quint64(end - at))
            return std::nullopt;
        if (type == kHeaderBox) {
            end = at + qint64(length);
            at += header;
            continue;
        }
        if (type == kImageHeaderBox) {
            const uchar *size = w.at(at + header, 8);
            if (qint64(length) < header + 8 || !size)
                return std::nullopt;
            return capped(be32(size + 4), be32(size));
        }
        if (type == kCodestreamBox) // a code stream with no header before it
            return std::nullopt;
        at += qint64(length);
    }
    return std::nullopt;
}

// The SIZ segment follows the start of the code stream at once.
std::optional<QSize> codestreamSize(Window &w)
{
    const uchar *b = w.at(0, 24);
    if (!b)
        return std::nullopt;
    return capped(qint64(be32(b + 8)) - be32(b + 16), qint64(be32(b + 12)) - be32(b + 20));
}

// MNG: the frame size of its header chunk.
std::optional<QSize> mngSize(QIODevice *file)
{
    static const QByteArray signature("\x8aMNG\r\n\x1a\n", 8);
    Window w(file);
    const uchar *b = w.at(0, 24);
    if (!b || QByteArray::fromRawData(reinterpret_cast<const char *>(b), 8) != signature ||
        be32(b + 12) != 0x4d484452) // MHDR
        return std::nullopt;
    return capped(be32(b + 16), be32(b + 20));
}

constexpr quint32 fourcc(const char (&name)[5])
{
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 | quint32(quint8(name[2])) << 8 |
           quint8(name[3]);
}

// An ICNS icon: the PNG or JPEG 2000 picture it holds tells its size, and
// otherwise its type does. Masks and other blocks have none.
std::optional<QSize> icnsIconSize(QIODevice *file, quint32 type, qint64 offset, qint64 length)
{
    Window w(file, offset, offset + length);
    if (const uchar *magic = w.at(0, 12)) {
        const QByteArray head(reinterpret_cast<const char *>(magic), 12);
        if (head.startsWith("\x89PNG\r\n\x1a\n")) {
            const uchar *ihdr = w.at(16, 8);
            return ihdr ? capped(be32(ihdr), be32(ihdr + 4)) : std::nullopt;
        }
        if (const OwnFormat own = ownFormatOf(head); own == OwnFormat::Jp2)
            return jp2Size(w);
        else if (own == OwnFormat::Codestream)
            return codestreamSize(w);
    }
    struct Icon {
        quint32 type;
        int width, height;
    };
    static constexpr Icon kIcons[] = {
        {fourcc("icm#"), 16, 12},   {fourcc("icm4"), 16, 12},     {fourcc("icm8"), 16, 12},
        {fourcc("ics#"), 16, 16},   {fourcc("ics4"), 16, 16},     {fourcc("ics8"), 16, 16},
        {fourcc("is32"), 16, 16},   {fourcc("ICON"), 32, 32},     {fourcc("ICN#"), 32, 32},
        {fourcc("icl4"), 32, 32},   {fourcc("icl8"), 32, 32},     {fourcc("il32"), 32, 32},
        {fourcc("ich#"), 48, 48},   {fourcc("ich4"), 48, 48},     {fourcc("ich8"), 48, 48},
        {fourcc("ih32"), 48, 48},   {fourcc("it32"), 128, 128},   {fourcc("icp4"), 16, 16},
        {fourcc("icp5"), 32, 32},   {fourcc("icp6"), 64, 64},     {fourcc("ic04"), 16, 16},
        {fourcc("ic05"), 32, 32},   {fourcc("ic07"), 128, 128},   {fourcc("ic08"), 256, 256},
        {fourcc("ic09"), 512, 512}, {fourcc("ic10"), 1024, 1024}, {fourcc("ic11"), 32, 32},
        {fourcc("ic12"), 64, 64},   {fourcc("ic13"), 256, 256},   {fourcc("ic14"), 512, 512},
    };
    for (const Icon &icon : kIcons)
        if (icon.type == type)
            return QSize(icon.width, icon.height);
    return std::nullopt;
}

// ICNS: the largest width and height of its icons.
std::optional<QSize> icnsSize(QIODevice *file)
{
    Window w(file);
    const uchar *head = w.at(0, 8);
    if (!head || be32(head) != fourcc("icns"))
        return std::nullopt;
    const qint64 end = std::min<qint64>(be32(head + 4), w.size());
    int width = 0, height = 0;
    for (qint64 at = 8; at + 8 <= end;) {
        const uchar *block = w.at(at, 8);
        if (!block)
            break;
        const quint32 type = be32(block);
        const qint64 length = be32(block + 4);
        if (length < 8 || at + length > end)
            break;
        if (const std::optional<QSize> size = icnsIconSize(file, type, at + 8, length - 8)) {
            width = std::max(width, size->width());
            height = std::max(height, size->height());
        }
        at += length;
    }
    return capped(width, height);
}

} // namespace

OwnFormat ownFormatOf(const QByteArray &head)
{
    static const QByteArray jp2Signature("\x00\x00\x00\x0cjP  \r\n\x87\n", 12);
    static const QByteArray codestreamStart("\xff\x4f\xff\x51", 4);
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return OwnFormat::Gif;
    if (head.startsWith(jp2Signature))
        return OwnFormat::Jp2;
    if (head.startsWith(codestreamStart))
        return OwnFormat::Codestream;
    return OwnFormat::None;
}

std::optional<QSize> ownFormatSize(OwnFormat format, QIODevice *file)
{
    Window w(file);
    switch (format) {
    case OwnFormat::Gif:
        return gifSize(w);
    case OwnFormat::Jp2:
        return jp2Size(w);
    case OwnFormat::Codestream:
        return codestreamSize(w);
    case OwnFormat::None:
        break;
    }
    return std::nullopt;
}

std::optional<QSize> sizeFromHeaders(const QByteArray &format, QIODevice *file)
{
    if (format == "mng")
        return mngSize(file);
    if (format == "icns")
        return icnsSize(file);
    return std::nullopt;
}

bool withinPixelCap(QSize size)
{
    return capped(size.width(), size.height()).has_value();
}

} // namespace image
