/*
 * Encodes pictures into six file formats and decodes them again, with everything held in memory.
 * encodeImage() checks the picture and hands it to one encoder; all but the JPEG one cut the rows
 * into stripes that forEach() runs on several threads, each stripe writing to its own part of the
 * output so that no lock is needed. decodeImage() looks at the leading data to choose between the
 * GIF and JPEG 2000 readers here and Qt's reader for the rest. A failure gives an empty result
 * and, where the caller passed a string, a message in it.
 */
#include "platform/image/ImageCodecs.h"

#include "platform/files/Files.h"
#include "platform/image/Jpeg2000Layout.h"
#include "platform/image/PictureHeaders.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <gif_lib.h>
#include <libimagequant.h>
#include <openjpeg.h>
#include <png.h>
#include <zlib.h>

namespace image {
namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// A library object freed by its library's function.
template <class T, void (*Free)(T *)> struct Owned {
    // Open to direct assignment and to out-parameters such as &result.p. Set it only while it is
    // null, because an object already held would not be freed.
    T *p = nullptr;
    Owned() = default;
    explicit Owned(T *object) : p(object) {}
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    ~Owned()
    {
        if (p)
            Free(p);
    }
};

int workerCount()
{
    // At least 1, because encodeGif() divides by this number.
    return std::max(1, QThread::idealThreadCount());
}

// Runs fn(i) for i in 0..count-1 on all cores; returns false when any call did.
template <class F> bool forEach(int count, F &&fn)
{
    // Items are handed out by this shared counter, not in fixed blocks, so a slow one does not
    // hold up the rest. They run at the same time and finish in any order: fn may write only to
    // what belongs to its index.
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    auto work = [&] {
        // The flag is tested before an index is taken, so after a failure no new item starts,
        // while those already running finish. Seeing the flag late costs one more item at worst,
        // hence the relaxed load.
        for (int i; ok.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;) {
            try {
                if (!fn(i))
                    ok = false;
            } catch (const std::bad_alloc &) {
                // An exception that leaves a thread's function ends the program, so running out of
                // memory becomes a false result here.
                ok = false;
            }
        }
    };
    const int threads = std::min(count, workerCount());
    std::vector<std::thread> pool;
    try {
        // Starts at 1 because the calling thread works too; a single item starts no thread.
        for (int t = 1; t < threads; ++t)
            pool.emplace_back(work);
    } catch (const std::system_error &) {
        // Fewer threads: the ones running, and this one, share the rest.
    }
    work();
    for (std::thread &t : pool)
        t.join();
    return ok;
}

// Rows [y, y + rows) of `src` in `format`, converted without copying the
// rest of the picture (a plain view when the format is already right).
QImage rowsAs(const QImage &src, int y, int rows, QImage::Format format)
{
    // Wraps the source's own rows with its stride. When no conversion is needed the result may
    // still point into `src`, so it must not outlive it.
    QImage view(src.constScanLine(y), src.width(), rows, src.bytesPerLine(), src.format());
    // The wrapped bytes hold bare indexes; without the table they could not be turned into
    // colours.
    if (src.format() == QImage::Format_Indexed8 || src.format() == QImage::Format_Mono ||
        src.format() == QImage::Format_MonoLSB)
        view.setColorTable(src.colorTable());
    return view.convertToFormat(format);
}

// Horizontal stripes of about a megabyte of 32-bit pixels each, the unit
// of work that the encoders share out over the cores.
struct Stripes {
    // A reference: the picture must outlive this object.
    const QImage &src;
    int count = 1;
    int rows = 1;
    explicit Stripes(const QImage &picture) : src(picture)
    {
        const qint64 rowBytes = qint64(src.width()) * 4;
        // A picture of 1000 x 1000 has 4000 bytes a row, so 262 rows to a stripe and 4 stripes,
        // the last of 214. A row longer than a megabyte is a stripe of its own. The height must be
        // at least 1, or the clamp's bounds would cross.
        rows = int(std::clamp<qint64>((qint64(1) << 20) / std::max<qint64>(rowBytes, 1), 1, src.height()));
        count = (src.height() + rows - 1) / rows;
    }
    // fn(index, first row, the stripe's rows in `format`) for each stripe.
    template <class F> bool convert(QImage::Format format, F &&fn) const
    {
        return forEach(count, [&](int i) {
            const int y0 = i * rows;
            const QImage part = rowsAs(src, y0, std::min(rows, src.height() - y0), format);
            return !part.isNull() && fn(i, y0, part);
        });
    }
};

bool checkPicture(const QImage &picture, QString *error)
{
    // The encoders count on this test: Stripes clamps between 1 and the height, and the GIF
    // palette reads the first pixel.
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) {
        setError(error, QStringLiteral("the picture is empty"));
        return false;
    }
    return true;
}

// --- BMP ------------------------------------------------------------------

void putLE16(uchar *&p, quint16 v)
{
    // The pointer is taken by reference and moves past the value, so a run of calls lays out a
    // header in order. The room must be there already.
    qToLittleEndian(v, p);
    p += 2;
}
void putLE32(uchar *&p, quint32 v)
{
    qToLittleEndian(v, p);
    p += 4;
}

QByteArray encodeBmp(const QImage &src, QString *error)
{
    constexpr int kFileHeader = 14, kInfoHeader = 124; // BITMAPV5HEADER
    const qint64 w = src.width(), h = src.height();
    const qint64 imageBytes = w * h * 4;
    // The file is made with an int length, so header and pixels together must stay within 2^31 - 1
    // bytes.
    if (kFileHeader + kInfoHeader + imageBytes > qint64(0x7fffffff) || w > 0x7fffffff || h > 0x7fffffff) {
        setError(error, QStringLiteral("the picture is too large for a BMP file"));
        return {};
    }
    // The final size is known before any pixel is converted, so the stripes can write straight
    // into the file at the same time.
    QByteArray file(int(kFileHeader + kInfoHeader + imageBytes), Qt::Uninitialized);
    uchar *p = reinterpret_cast<uchar *>(file.data());
    *p++ = 'B';
    *p++ = 'M';
    putLE32(p, quint32(file.size()));
    putLE32(p, 0);
    putLE32(p, kFileHeader + kInfoHeader);
    putLE32(p, kInfoHeader);
    putLE32(p, quint32(w));
    putLE32(p, quint32(h)); // bottom-up rows
    putLE16(p, 1);
    putLE16(p, 32);
    putLE32(p, 3); // BI_BITFIELDS
    putLE32(p, quint32(imageBytes));
    putLE32(p, 2835); // 72 dpi
    putLE32(p, 2835);
    putLE32(p, 0);
    putLE32(p, 0);
    // The masks for red, green, blue and alpha tell a reader where each lies in the 32-bit pixel.
    // They match Qt's 0xAARRGGBB, so the pixels need no shuffling below.
    putLE32(p, 0x00ff0000u);
    putLE32(p, 0x0000ff00u);
    putLE32(p, 0x000000ffu);
    putLE32(p, 0xff000000u);
    putLE32(p, 0x73524742u);    // 'sRGB'
    std::memset(p, 0, 36 + 12); // end points and gamma, unused with sRGB
    p += 48;
    putLE32(p, 4); // LCS_GM_IMAGES
    putLE32(p, 0);
    putLE32(p, 0);
    putLE32(p, 0);
    uchar *pixels = p;

    const bool ok = Stripes(src).convert(QImage::Format_ARGB32, [&](int, int y0, const QImage &part) {
        for (int r = 0; r < part.height(); ++r) {
            const auto *in = reinterpret_cast<const quint32 *>(part.constScanLine(r));
            // Rows are stored from the bottom: with a height of 3, row 0 goes to place 2 and row 2
            // to place 0. Four-byte pixels already meet the format's row alignment, so there is no
            // padding.
            uchar *out = pixels + (h - 1 - (y0 + r)) * w * 4;
            for (qint64 x = 0; x < w; ++x)
                qToLittleEndian(in[x], out + x * 4); // B, G, R, A
        }
        return true;
    });
    if (!ok) {
        setError(error, QStringLiteral("not enough memory"));
        return {};
    }
    return file;
}

// --- PNG ------------------------------------------------------------------

struct PngChunkWriter {
    QByteArray *out;
    bool failed = false;
};

void pngWrite(png_structp png, png_bytep data, size_t length)
{
    auto *w = static_cast<PngChunkWriter *>(png_get_io_ptr(png));
    // png_error() does not return: it goes through pngError() to the setjmp in
    // writePngContainer(), so the append below is not reached.
    if (w->out->size() + qint64(length) > qint64(0x7fffffff)) {
        w->failed = true;
        png_error(png, "too large");
    }
    w->out->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void pngFlush(png_structp) {}

// Replaces libpng's own handler, which prints warnings to stderr.
void pngSilentWarning(png_structp, png_const_charp) {}

void pngError(png_structp png, png_const_charp)
{
    // libpng requires that an error handler never returns, so this jumps.
    png_longjmp(png, 1);
}

// libpng frames the file (signature, IHDR, chunk lengths and CRCs); the
// zlib stream inside the IDAT chunks is ours. Kept free of C++ objects
// with destructors, as libpng reports errors with longjmp.
bool writePngContainer(QByteArray *out, int width, int height, const std::vector<std::vector<uchar>> &idat)
{
    PngChunkWriter writer{out};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngSilentWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 the first time; an error in any later libpng call comes back to this line
    // with a non-zero value. It must therefore stand before the first call that writes, and one
    // branch frees both structures for either kind of failure.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &writer, pngWrite, pngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // png_write_chunk() adds the length and CRC around the ready-made data.
    for (const std::vector<uchar> &chunk : idat)
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), chunk.data(), chunk.size());
    // Written by hand because png_write_end() reports an error when libpng has not compressed the
    // image data itself.
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return !writer.failed;
}

// Each stripe of rows is filtered ("up") and deflated on its own, with a
// fresh dictionary, ending on a sync flush so that the pieces join into one
// deflate stream; the last one ends the stream. The zlib header goes before
// the first piece, the Adler-32 of the whole, combined from the stripes',
// after the last. Each piece is one IDAT chunk.
QByteArray encodePng(const QImage &src, QString *error)
{
    const int w = src.width(), h = src.height();
    // Keeps a row, four bytes per pixel and one filter byte, within 31 bits, so the casts to
    // zlib's uInt below hold even for a stripe of a single wide row.
    if (w > 0x7fffffff / 4 - 1) {
        setError(error, QStringLiteral("the picture is too large for a PNG file"));
        return {};
    }
    const size_t rowBytes = size_t(w) * 4 + 1;
    const Stripes stripes(src);
    // Sized before the threads start: a stripe fills its own elements and nothing resizes these
    // arrays meanwhile.
    std::vector<std::vector<uchar>> pieces(size_t(stripes.count));
    std::vector<uLong> adlers(size_t(stripes.count));
    std::vector<size_t> rawLengths(size_t(stripes.count));

    const bool ok = stripes.convert(QImage::Format_RGBA8888, [&](int i, int y0, const QImage &part) {
        const int rows = part.height();
        const bool last = i == stripes.count - 1;
        // The filter looks at the row above the stripe too (none above the first).
        const QImage above = y0 > 0 ? rowsAs(src, y0 - 1, 1, QImage::Format_RGBA8888) : QImage();
        const std::vector<uchar> zeros(y0 > 0 ? 0 : size_t(w) * 4, 0);
        if (y0 > 0 && above.isNull())
            return false;
        std::vector<uchar> raw(rowBytes * size_t(rows));
        for (int r = 0; r < rows; ++r) {
            const uchar *cur = part.constScanLine(r);
            // The row above lies in the same stripe, except for the stripe's first row, which uses
            // `above`, and the picture's first row, which PNG filters against zeros.
            const uchar *prev = r > 0 ? part.constScanLine(r - 1) : y0 > 0 ? above.constScanLine(0) : zeros.data();
            uchar *out = raw.data() + size_t(r) * rowBytes;
            out[0] = 2; // up
            // The difference wraps at 256 and the reader's sum wraps back: 10 under 20 is stored
            // as 246, and 246 + 20 gives 10 again.
            for (size_t x = 0; x < size_t(w) * 4; ++x)
                out[x + 1] = uchar(cur[x] - prev[x]);
        }
        rawLengths[size_t(i)] = raw.size();
        // The inner call returns the checksum's starting value. The sum covers the filtered bytes
        // before compression, filter bytes included.
        adlers[size_t(i)] = adler32(adler32(0, nullptr, 0), raw.data(), uInt(raw.size()));

        z_stream zs{};
        // Negative window bits ask for bare deflate data without header or checksum. The joined
        // pieces form one zlib stream, which may carry these just once.
        if (deflateInit2(&zs, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        // Room is kept for two header bytes in the first piece and four checksum bytes in the
        // last; with one stripe, the same piece gets both. The 16 spare bytes below leave space
        // for the sync flush marker.
        const size_t head = i == 0 ? 2 : 0, tail = last ? 4 : 0;
        std::vector<uchar> &piece = pieces[size_t(i)];
        piece.resize(head + deflateBound(&zs, uLong(raw.size())) + 16 + tail);
        zs.next_in = raw.data();
        zs.avail_in = uInt(raw.size());
        zs.next_out = piece.data() + head;
        zs.avail_out = uInt(piece.size() - head - tail);
        const int rc = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
        // A sync flush is complete only if output space was left over; a full buffer would mean
        // that more is pending.
        const bool done = last ? rc == Z_STREAM_END : (rc == Z_OK && zs.avail_in == 0 && zs.avail_out > 0);
        // Cut to what deflate produced, which leaves the checksum's four bytes at the very end of
        // the last piece.
        piece.resize(head + zs.total_out + tail);
        deflateEnd(&zs);
        return done;
    });
    if (!ok) {
        setError(error, QStringLiteral("not enough memory"));
        return {};
    }
    uLong adler = adlers[0];
    // The pieces must be combined in picture order, and each step needs the uncompressed length of
    // the part being added.
    for (size_t i = 1; i < adlers.size(); ++i)
        adler = adler32_combine(adler, adlers[i], z_off_t(rawLengths[i]));
    // The two bytes read as one big-endian number, 0x7801 or 30721, must divide by 31 for a valid
    // zlib header: 31 x 991.
    pieces.front()[0] = 0x78; // deflate, 32K window
    pieces.front()[1] = 0x01; // fastest, no dictionary
    // The zlib trailer is big-endian, unlike the other values stored by hand here.
    qToBigEndian(quint32(adler), pieces.back().data() + pieces.back().size() - 4);

    QByteArray out;
    if (!writePngContainer(&out, w, h, pieces)) {
        setError(error, QStringLiteral("the picture is too large for a PNG file"));
        return {};
    }
    return out;
}

// --- TIFF ------------------------------------------------------------------

// TIFF's LZW: a clear code first, codes of 9 to 12 bits written most
// significant bit first, the width growing as the table reaches each power
// of two, a clear code when it is full, and an end code last.
class LzwEncoder {
public:
    void encode(const uchar *data, size_t size, std::vector<uchar> &out)
    {
        // The state is set up anew, so one encoder can code several strips, each starting with its
        // own clear code. Output is appended to whatever `out` holds.
        m_out = &out;
        m_bits = 0;
        m_acc = 0;
        reset();
        put(kClear);
        if (size == 0) {
            put(kEnd);
            flush();
            return;
        }
        // `prefix` is the code of the longest string matched so far. A single byte is its own
        // code, so the first byte can start it without a lookup.
        unsigned prefix = data[0];
        for (size_t i = 1; i < size; ++i) {
            // A prefix has at most 12 bits, so prefix and byte fit in 20 bits and no two pairs
            // share a key: 65 followed by 66 gives 65 x 256 + 66 = 16706.
            const unsigned key = (prefix << 8) | data[i];
            unsigned slot = (key * 2654435761u) >> (32 - kHashBits);
            // Linear probing from the hashed slot. A slot counts as taken only if its stamp is of
            // the current generation. The table is cleared after 3836 entries (codes 258 to 4093),
            // under half of the 8192 slots, so a free one turns up and the search ends.
            for (; m_stamp[slot] == m_generation; slot = (slot + 1) & (kHashSize - 1)) {
                if (m_key[slot] == key)
                    break;
            }
            // The longer string is known: carry on from its code and write nothing yet.
            if (m_stamp[slot] == m_generation) {
                prefix = m_code[slot];
                continue;
            }
            // The longer string is new: write the code for the known part, store the longer string
            // under the next code, and start again from the current byte. The entry is stored
            // before grow(), which moves m_next and may clear the table.
            put(prefix);
            m_stamp[slot] = m_generation;
            m_key[slot] = key;
            m_code[slot] = quint16(m_next);
            grow();
            prefix = data[i];
        }
        put(prefix);
        // A reader counts an entry for this code too. Without this call the end code could be
        // written at a width the reader does not expect.
        grow();
        put(kEnd);
        flush();
    }

private:
    // Codes below 256 are the bytes themselves, so new strings begin after the two control codes.
    // The clear at 4094 comes before 12-bit codes run out.
    static constexpr unsigned kClear = 256, kEnd = 257, kFirst = 258, kFull = 4094;
    static constexpr int kHashBits = 13;
    static constexpr unsigned kHashSize = 1u << kHashBits;

    void reset()
    {
        // A new generation empties the hash table without touching its slots. Only when the
        // counter wraps to 0 are the stamps wiped, since old ones could then match again.
        if (++m_generation == 0) {
            std::fill(std::begin(m_stamp), std::end(m_stamp), 0u);
            m_generation = 1;
        }
        m_next = kFirst;
        m_width = 9;
    }
    // One more code in the table (the reader adds it one code later).
    void grow()
    {
        if (++m_next == kFull) {
            // Written while the width is still 12 bits; reset() then returns to 9 for the codes
            // that follow.
            put(kClear);
            reset();
        } else if (m_next > (1u << m_width) - 1) {
            // Once code 511 has been stored m_next is 512, above 2^9 - 1, so the next code takes
            // 10 bits.
            ++m_width;
        }
    }
    void put(unsigned code)
    {
        // At most 7 bits wait here between calls, so with a 12-bit code the accumulator holds no
        // more than 19 of its 32 bits.
        m_acc = (m_acc << m_width) | code;
        m_bits += int(m_width);
        while (m_bits >= 8) {
            m_bits -= 8;
            m_out->push_back(uchar(m_acc >> m_bits));
        }
        // Drops the bits already written, so they cannot shift into later codes.
        m_acc &= (1u << m_bits) - 1;
    }
    void flush()
    {
        // The last bits go to the top of the byte, with zeros below them.
        if (m_bits > 0)
            m_out->push_back(uchar(m_acc << (8 - m_bits)));
        m_bits = 0;
    }

    std::vector<uchar> *m_out = nullptr;
    quint32 m_acc = 0;
    int m_bits = 0;
    unsigned m_width = 9;
    unsigned m_next = kFirst;
    quint32 m_generation = 0;
    // For each slot, the generation that filled it; m_key and m_code mean something only where
    // this equals m_generation.
    quint32 m_stamp[kHashSize] = {};
    quint32 m_key[kHashSize] = {};
    quint16 m_code[kHashSize] = {};
};

// A baseline little-endian TIFF: 8-bit RGBA with unassociated alpha, in
// strips of rows compressed with LZW, each on its own core.
QByteArray encodeTiff(const QImage &src, QString *error)
{
    const int w = src.width(), h = src.height();
    const Stripes strips(src);
    std::vector<std::vector<uchar>> coded(size_t(strips.count));
    const bool ok = strips.convert(QImage::Format_RGBA8888, [&](int i, int, const QImage &part) {
        const int rows = part.height();
        const size_t rowBytes = size_t(w) * 4;
        std::vector<uchar> raw;
        const uchar *data = part.constBits();
        // The strip coder needs the rows end to end. A converted stripe usually has them so, but a
        // view keeps the source's stride, and padding bytes would otherwise be coded as pixels.
        if (size_t(part.bytesPerLine()) != rowBytes) {
            raw.resize(rowBytes * size_t(rows));
            for (int r = 0; r < rows; ++r)
                std::memcpy(raw.data() + size_t(r) * rowBytes, part.constScanLine(r), rowBytes);
            data = raw.data();
        }
        // Its tables take about 80 KiB, so it lives on the heap and not on a worker's stack.
        auto encoder = std::make_unique<LzwEncoder>();
        // Half the raw size is a guess that saves regrowth; the vector still grows beyond it when
        // the strip compresses badly.
        coded[size_t(i)].reserve(rowBytes * size_t(rows) / 2);
        encoder->encode(data, rowBytes * size_t(rows), coded[size_t(i)]);
        return true;
    });
    if (!ok) {
        setError(error, QStringLiteral("not enough memory"));
        return {};
    }

    // Every position is worked out before anything is written: the 8-byte header, the strips, the
    // directory, then the values too long for a directory entry.
    qint64 dataEnd = 8;
    for (const std::vector<uchar> &c : coded)
        dataEnd += qint64(c.size());
    dataEnd += dataEnd & 1; // the directory starts on a word boundary
    constexpr int kEntries = 14;
    const qint64 directory = dataEnd, extra = directory + 2 + qint64(kEntries) * 12 + 4;
    const qint64 bitsAt = extra, xresAt = bitsAt + 8, yresAt = xresAt + 8, offsetsAt = yresAt + 8;
    const qint64 countsAt = offsetsAt + 4 * qint64(strips.count), end = countsAt + 4 * qint64(strips.count);
    if (end > qint64(0x7fffffff)) {
        setError(error, QStringLiteral("the picture is too large for a TIFF file"));
        return {};
    }
    // Filled with zeros, so the byte that may pad the strips to an even offset is defined.
    QByteArray file(int(end), '\0');
    uchar *base = reinterpret_cast<uchar *>(file.data());
    uchar *p = base;
    *p++ = 'I';
    *p++ = 'I';
    putLE16(p, 42);
    putLE32(p, quint32(directory));
    std::vector<quint32> offsets, counts;
    for (const std::vector<uchar> &c : coded) {
        // p stands right after the header at first, so the first strip's offset is 8, as dataEnd
        // assumed.
        offsets.push_back(quint32(p - base));
        counts.push_back(quint32(c.size()));
        std::memcpy(p, c.data(), c.size());
        p += c.size();
    }
    p = base + directory;
    putLE16(p, kEntries);
    enum Type : quint16 { Short = 3, Long = 4, Rational = 5 };
    auto entry = [&p](quint16 tag, quint16 type, quint32 count, quint32 value) {
        putLE16(p, tag);
        putLE16(p, type);
        putLE32(p, count);
        // A single short sits in the first two bytes of the four-byte value field. With a count of
        // 4, as for BitsPerSample, the field holds an offset instead.
        if (type == Short && count == 1) {
            putLE16(p, quint16(value));
            putLE16(p, 0);
        } else {
            putLE32(p, value);
        }
    };
    // TIFF keeps a value that fits in four bytes in the entry itself, so a single strip has its
    // offset and length there and no arrays.
    const bool oneStrip = strips.count == 1;
    // Tags must ascend, and the number of calls must equal kEntries, because the positions after
    // the directory are computed from it.
    entry(256, Long, 1, quint32(w));       // ImageWidth
    entry(257, Long, 1, quint32(h));       // ImageLength
    entry(258, Short, 4, quint32(bitsAt)); // BitsPerSample
    entry(259, Short, 1, 5);               // Compression: LZW
    entry(262, Short, 1, 2);               // PhotometricInterpretation: RGB
    entry(273, Long, quint32(strips.count), oneStrip ? offsets[0] : quint32(offsetsAt)); // StripOffsets
    entry(277, Short, 1, 4);                                                             // SamplesPerPixel
    entry(278, Long, 1, quint32(strips.rows));                                           // RowsPerStrip
    entry(279, Long, quint32(strips.count), oneStrip ? counts[0] : quint32(countsAt));   // StripByteCounts
    entry(282, Rational, 1, quint32(xresAt));                                            // XResolution
    entry(283, Rational, 1, quint32(yresAt));                                            // YResolution
    entry(284, Short, 1, 1);                                                             // PlanarConfiguration: chunky
    entry(296, Short, 1, 2);                                                             // ResolutionUnit: inch
    entry(338, Short, 1, 2); // ExtraSamples: unassociated alpha
    putLE32(p, 0);           // no further directory
    // p has now reached bitsAt. The values follow in the order in which the positions were
    // computed: bit depths, both resolutions, strip offsets, strip lengths.
    for (int i = 0; i < 4; ++i)
        putLE16(p, 8);
    for (int i = 0; i < 2; ++i) {
        putLE32(p, 72);
        putLE32(p, 1);
    }
    if (!oneStrip) {
        for (quint32 o : offsets)
            putLE32(p, o);
        for (quint32 c : counts)
            putLE32(p, c);
    }
    return file;
}

// --- JPEG -------------------------------------------------------------------

QByteArray encodeJpeg(const QImage &src, int percent, QString *error)
{
    // Premultiplied colour with the alpha byte ignored is the picture laid
    // over black. The read-back's bytes are read as they stand (RGBX).
    const bool rgba = src.format() == QImage::Format_RGBA8888_Premultiplied;
    const QImage premultiplied = rgba ? src : src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (premultiplied.isNull()) {
        setError(error, QStringLiteral("not enough memory"));
        return {};
    }
    // Only relabels the same memory, so `premultiplied` must live until the write is done. White
    // at alpha 128 is stored as 128, 128, 128, which is how it looks over black.
    const QImage opaque(premultiplied.constBits(), premultiplied.width(), premultiplied.height(),
                        premultiplied.bytesPerLine(), rgba ? QImage::Format_RGBX8888 : QImage::Format_RGB32);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(percent);
    if (!writer.write(opaque)) {
        setError(error, writer.errorString());
        return {};
    }
    return data;
}

// --- GIF ------------------------------------------------------------------

int gifWrite(GifFileType *gif, const GifByteType *data, int length)
{
    auto *out = static_cast<QByteArray *>(gif->UserData);
    // A count smaller than asked for tells giflib that the write failed.
    if (out->size() + qint64(length) > qint64(0x7fffffff))
        return 0;
    out->append(reinterpret_cast<const char *>(data), length);
    return length;
}

using LiqAttr = Owned<liq_attr, liq_attr_destroy>;
using LiqImage = Owned<liq_image, liq_image_destroy>;
using LiqHistogram = Owned<liq_histogram, liq_histogram_destroy>;
using LiqResult = Owned<liq_result, liq_result_destroy>;

QByteArray encodeGif(const QImage &src, QString *error)
{
    const int w = src.width(), h = src.height();
    // GIF stores its sides in 16 bits.
    if (w > 65535 || h > 65535) {
        setError(error, QStringLiteral("the picture is too large for a GIF file"));
        return {};
    }
    // Opaque colours and fully transparent pixels: GIF has one transparent
    // index and no partial alpha.
    std::vector<uchar> rgba(size_t(w) * size_t(h) * 4);
    std::atomic<bool> anyTransparent{false};
    if (!Stripes(src).convert(QImage::Format_RGBA8888, [&](int, int y0, const QImage &part) {
            // Gathered per stripe, so the threads touch the shared flag at most once each time
            // instead of once per pixel.
            bool transparent = false;
            for (int r = 0; r < part.height(); ++r) {
                const uchar *in = part.constScanLine(r);
                uchar *out = rgba.data() + (size_t(y0 + r) * size_t(w)) * 4;
                for (int x = 0; x < w; ++x, in += 4, out += 4) {
                    // After this step alpha is either 0 or 255, and transparent pixels are all
                    // zero. The tests for 0 further down rely on it.
                    if (in[3] < 128) {
                        std::memset(out, 0, 4);
                        transparent = true;
                    } else {
                        out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
                    }
                }
            }
            if (transparent)
                anyTransparent = true;
            return true;
        })) {
        setError(error, QStringLiteral("not enough memory"));
        return {};
    }

    // The palette comes from a sample of about a quarter million pixels (as
    // good as the whole, and many times faster); the whole
    // picture is then mapped to it in bands on all cores.
    LiqAttr attr(liq_attr_create());
    LiqHistogram histogram;
    histogram.p = attr.p ? liq_histogram_create(attr.p) : nullptr;
    if (!histogram.p) {
        setError(error, QStringLiteral("the colour quantiser could not start"));
        return {};
    }
    // One slot stays free for the transparent index.
    liq_set_max_colors(attr.p, anyTransparent ? 255 : 256);
    liq_set_speed(attr.p, 10);
    // For 4000 x 3000, 12,000,000 / 250,000 is 48 and its root 6.93, so every 7th pixel of every
    // 7th row is taken: a sample of 572 x 429. Up to 250,000 pixels the step is 1 and the sample
    // is the whole picture.
    const int step = std::max(1, int(std::ceil(std::sqrt(double(w) * double(h) / 2.5e5))));
    const int sw = (w + step - 1) / step, sh = (h + step - 1) / step;
    std::vector<uchar> sample(size_t(sw) * size_t(sh) * 4);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            std::memcpy(&sample[(size_t(y) * size_t(sw) + size_t(x)) * 4],
                        &rgba[(size_t(y) * size_t(step) * size_t(w) + size_t(x) * size_t(step)) * 4], 4);
    LiqImage sampleImage;
    // The image refers to `sample` without copying it. Being declared first, the buffer is also
    // destroyed last.
    sampleImage.p = liq_image_create_rgba(attr.p, sample.data(), sw, sh, 0);
    LiqResult result;
    if (!sampleImage.p || liq_histogram_add_image(histogram.p, attr.p, sampleImage.p) != LIQ_OK ||
        liq_histogram_quantize(histogram.p, attr.p, &result.p) != LIQ_OK) {
        setError(error, QStringLiteral("the colours could not be reduced"));
        return {};
    }
    // The palette belongs to `result`, which must stay alive until the colour map has been filled.
    // The bands only read it.
    const liq_palette *palette = liq_get_palette(result.p);

    // Palette entries under half opacity all stand for the one transparent
    // index; opaque pixels never land on it.
    int count = int(palette->count);
    int transparentIndex = -1;
    for (int i = 0; i < count && transparentIndex < 0; ++i)
        if (palette->entries[i].a < 128)
            transparentIndex = i;
    // The sample may have missed every transparent pixel, leaving no such entry in the palette.
    // The slot kept free above then serves: at most 255 colours are in use, so the index fits in a
    // byte.
    if (anyTransparent && transparentIndex < 0)
        transparentIndex = count++;
    // The least squared distance over all four channels; the lowest index wins a tie. It searches
    // the palette's own entries, so it never returns a transparent slot added after them.
    auto nearest = [&](const liq_color &c, bool opaqueOnly) {
        int best = 0;
        long bestDistance = -1;
        for (int i = 0; i < int(palette->count); ++i) {
            const liq_color &e = palette->entries[i];
            if (opaqueOnly && e.a < 128)
                continue;
            const long d = long(e.r - c.r) * (e.r - c.r) + long(e.g - c.g) * (e.g - c.g) +
                           long(e.b - c.b) * (e.b - c.b) + long(e.a - c.a) * (e.a - c.a);
            if (bestDistance < 0 || d < bestDistance)
                best = i, bestDistance = d;
        }
        return best;
    };

    // Each band maps with a quantiser result of its own that holds exactly
    // the palette (a result serves one mapping at a time).
    std::vector<uchar> indices(size_t(w) * size_t(h));
    // 1000 rows on 8 cores make 8 bands of 125. The floor of 16 rows keeps small pictures from
    // being cut too finely: 40 rows make bands of 16, 16 and 8.
    const int bandRows = std::max(16, (h + workerCount() - 1) / workerCount());
    const int bands = (h + bandRows - 1) / bandRows;
    const bool mapped = forEach(bands, [&](int band) {
        const int y0 = band * bandRows, rows = std::min(bandRows, h - y0);
        LiqAttr bandAttr(liq_attr_create());
        LiqHistogram fixed;
        fixed.p = bandAttr.p ? liq_histogram_create(bandAttr.p) : nullptr;
        if (!fixed.p)
            return false;
        liq_set_max_colors(bandAttr.p, int(palette->count));
        liq_set_speed(bandAttr.p, 10);
        // Fixed colours are taken over unchanged, so the bands share the same colours and differ
        // only in how they order them.
        for (unsigned i = 0; i < palette->count; ++i)
            liq_histogram_add_fixed_color(fixed.p, palette->entries[i], 0);
        // The quantiser wants one colour of its own besides the fixed ones.
        liq_histogram_entry seed{palette->entries[0], 1};
        LiqResult bandResult;
        if (liq_histogram_add_colors(fixed.p, bandAttr.p, &seed, 1, 0) != LIQ_OK ||
            liq_histogram_quantize(fixed.p, bandAttr.p, &bandResult.p) != LIQ_OK)
            return false;
        // Full dithering: the error of each mapped pixel is spread to its neighbours to hide the
        // steps between palette colours.
        liq_set_dithering_level(bandResult.p, 1.0f);
        std::vector<void *> in(size_t(rows), nullptr);
        std::vector<uchar *> out(size_t(rows), nullptr);
        for (int r = 0; r < rows; ++r) {
            // The pointers lead straight into the shared buffers, and a band lists only its own
            // rows, so bands do not overwrite each other.
            in[size_t(r)] = &rgba[size_t(y0 + r) * size_t(w) * 4];
            out[size_t(r)] = &indices[size_t(y0 + r) * size_t(w)];
        }
        LiqImage bandImage;
        bandImage.p = liq_image_create_rgba_rows(bandAttr.p, in.data(), w, rows, 0);
        if (!bandImage.p || liq_write_remapped_image_rows(bandResult.p, bandImage.p, out.data()) != LIQ_OK)
            return false;
        // Read after the remapping, which may still adjust the palette. Its order can differ from
        // the shared one, so the table below translates each index.
        const liq_palette *own = liq_get_palette(bandResult.p);
        uchar toShared[256] = {};
        for (unsigned i = 0; i < own->count; ++i)
            toShared[i] = uchar(nearest(own->entries[i], false));
        for (size_t k = size_t(y0) * size_t(w), end = k + size_t(rows) * size_t(w); k < end; ++k) {
            const uchar *px = &rgba[k * 4];
            // The band's index is replaced in place by the shared one. Two cases override it: a
            // transparent pixel takes the transparent index whatever the quantiser chose, and an
            // opaque pixel that landed on a see-through entry moves to the nearest opaque colour.
            // A pixel with alpha 0 implies anyTransparent, so transparentIndex is set by then.
            int index = toShared[indices[k]];
            if (px[3] == 0)
                index = transparentIndex;
            else if (palette->entries[index].a < 128)
                index = nearest(liq_color{px[0], px[1], px[2], 255}, true);
            indices[k] = uchar(index);
        }
        return true;
    });
    if (!mapped) {
        setError(error, QStringLiteral("the colours could not be reduced"));
        return {};
    }

    // Colour maps have a power of two as their size. All 256 places are made, and those beyond the
    // palette, an added transparent slot included, are filled with black.
    ColorMapObject *map = GifMakeMapObject(256, nullptr);
    if (!map) {
        setError(error, QStringLiteral("not enough memory"));
        return {};
    }
    for (int i = 0; i < 256; ++i) {
        const liq_color c = i < int(palette->count) ? palette->entries[i] : liq_color{0, 0, 0, 0};
        map->Colors[i] = GifColorType{c.r, c.g, c.b};
    }

    QByteArray out;
    int gifError = 0;
    GifFileType *gif = EGifOpen(&out, gifWrite, &gifError);
    bool ok = gif != nullptr;
    if (ok) {
        // Transparency needs the newer GIF version, so it is chosen before the screen descriptor
        // goes out.
        EGifSetGifVersion(gif, true);
        ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK;
        // Without transparency the index is still -1, giflib's value for none.
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, transparentIndex};
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&gcb, extension);
        // The control block applies to the image that follows it, so it must precede the image
        // descriptor.
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
        ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < h; ++y)
            ok = EGifPutLine(gif, indices.data() + size_t(y) * size_t(w), w) == GIF_OK;
        // Closing writes the trailer and frees the encoder, so it runs after a failure too, and
        // its own failure makes the file invalid.
        if (EGifCloseFile(gif, &gifError) != GIF_OK)
            ok = false;
    }
    GifFreeMapObject(map);
    if (!ok) {
        setError(
            error,
            QStringLiteral("the GIF file could not be written: %1").arg(QString::fromUtf8(GifErrorString(gifError))));
        return {};
    }
    return out;
}

// --- JPEG 2000 --------------------------------------------------------------

struct MemoryStream {
    QByteArray *data;
    qint64 pos = 0;
};

OPJ_SIZE_T streamWrite(void *buffer, OPJ_SIZE_T size, void *user)
{
    auto *s = static_cast<MemoryStream *>(user);
    const qint64 end = s->pos + qint64(size);
    // OpenJPEG takes -1 as a failed write.
    if (end > qint64(0x7fffffff))
        return OPJ_SIZE_T(-1);
    // Grows only when writing past the end: the encoder also seeks back to overwrite lengths it
    // could not know earlier, and those writes must keep what follows.
    if (end > s->data->size())
        s->data->resize(end);
    std::memcpy(s->data->data() + s->pos, buffer, size);
    s->pos = end;
    return size;
}

OPJ_SIZE_T streamRead(void *buffer, OPJ_SIZE_T size, void *user)
{
    auto *s = static_cast<MemoryStream *>(user);
    const qint64 left = s->data->size() - s->pos;
    // OpenJPEG expects -1, not 0, at the end of the data.
    if (left <= 0)
        return OPJ_SIZE_T(-1);
    const qint64 n = std::min<qint64>(left, qint64(size));
    std::memcpy(buffer, s->data->constData() + s->pos, size_t(n));
    s->pos += n;
    return OPJ_SIZE_T(n);
}

OPJ_OFF_T streamSkip(OPJ_OFF_T bytes, void *user)
{
    auto *s = static_cast<MemoryStream *>(user);
    // A forward skip may pass the end, since the upper bound reaches as far as the target. A
    // backward one stops at the start: from 10, a skip of -15 moves by -10.
    const qint64 to = std::clamp<qint64>(s->pos + bytes, 0, std::max<qint64>(s->data->size(), s->pos + bytes));
    const OPJ_OFF_T moved = OPJ_OFF_T(to - s->pos);
    s->pos = to;
    return moved;
}

OPJ_BOOL streamSeek(OPJ_OFF_T to, void *user)
{
    auto *s = static_cast<MemoryStream *>(user);
    if (to < 0)
        return OPJ_FALSE;
    s->pos = to;
    return OPJ_TRUE;
}

void opjQuiet(const char *, void *) {}

using OpjCodec = Owned<opj_codec_t, opj_destroy_codec>;
using OpjStream = Owned<opj_stream_t, opj_stream_destroy>;
using OpjImage = Owned<opj_image_t, opj_image_destroy>;

opj_stream_t *memoryStream(MemoryStream *s, bool input)
{
    opj_stream_t *stream = opj_stream_create(1 << 20, input ? OPJ_TRUE : OPJ_FALSE);
    if (!stream)
        return nullptr;
    // No free function is given, so the MemoryStream stays the caller's and must outlive the
    // stream.
    opj_stream_set_user_data(stream, s, nullptr);
    if (input) {
        opj_stream_set_user_data_length(stream, OPJ_UINT64(s->data->size()));
        opj_stream_set_read_function(stream, streamRead);
    } else {
        opj_stream_set_write_function(stream, streamWrite);
    }
    opj_stream_set_skip_function(stream, streamSkip);
    opj_stream_set_seek_function(stream, streamSeek);
    return stream;
}

// A codec that keeps its messages to itself (failures are reported by result).
opj_codec_t *quiet(opj_codec_t *codec)
{
    // A null codec passes through, so the create call can be nested here and tested later together
    // with the stream.
    if (codec) {
        opj_set_info_handler(codec, opjQuiet, nullptr);
        opj_set_warning_handler(codec, opjQuiet, nullptr);
        opj_set_error_handler(codec, opjQuiet, nullptr);
    }
    return codec;
}

QByteArray encodeJpeg2000(const QImage &src, int percent, QString *error)
{
    const int w = src.width(), h = src.height();
    opj_image_cmptparm_t parts[4];
    std::memset(parts, 0, sizeof parts);
    // Components are laid out at full resolution, 8 bits unsigned, one sample per pixel.
    for (opj_image_cmptparm_t &c : parts) {
        c.dx = c.dy = 1;
        c.w = OPJ_UINT32(w);
        c.h = OPJ_UINT32(h);
        c.prec = 8;
        c.sgnd = 0;
    }
    OpjImage img;
    img.p = opj_image_create(4, parts, OPJ_CLRSPC_SRGB);
    if (!img.p) {
        setError(error, QStringLiteral("not enough memory"));
        return {};
    }
    img.p->x0 = img.p->y0 = 0;
    img.p->x1 = OPJ_UINT32(w);
    img.p->y1 = OPJ_UINT32(h);
    img.p->comps[3].alpha = 1;
    if (!Stripes(src).convert(QImage::Format_RGBA8888, [&](int, int y0, const QImage &part) {
            for (int r = 0; r < part.height(); ++r) {
                const uchar *in = part.constScanLine(r);
                // OpenJPEG keeps one array per component, so the interleaved bytes are spread over
                // four of them at the same pixel position.
                const size_t at = size_t(y0 + r) * size_t(w);
                for (int x = 0; x < w; ++x, in += 4)
                    for (int c = 0; c < 4; ++c)
                        img.p->comps[c].data[at + size_t(x)] = in[c];
            }
            return true;
        })) {
        setError(error, QStringLiteral("not enough memory"));
        return {};
    }

    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    params.cp_disto_alloc = 1;
    params.tcp_mct = 1; // colour transform on the first three components
    if (percent >= 100) {
        params.irreversible = 0;
        params.tcp_rates[0] = 0; // lossless
    } else {
        params.irreversible = 1;
        // OpenJPEG takes a compression ratio here, not a quality: 60 percent gives 32, a file of
        // about a thirty-second of the raw size.
        params.tcp_rates[0] = float(jpeg2000Ratio(percent));
    }
    // Small pictures cannot take the default six resolution levels.
    int levels = 6;
    // Each further level halves both sides, and the smallest must keep at least one pixel each
    // way. For 20 x 5 the count drops from 6 to 3, since 5 >> 2 is 1 but 5 >> 3 is 0.
    while (levels > 1 && ((w >> (levels - 1)) < 1 || (h >> (levels - 1)) < 1))
        --levels;
    params.numresolution = levels;

    QByteArray out;
    MemoryStream sink{&out};
    OpjCodec codec(quiet(opj_create_compress(OPJ_CODEC_JP2)));
    OpjStream stream(memoryStream(&sink, false));
    // Each step runs only if the ones before it worked, so a codec or stream that could not be
    // made is never used.
    bool ok = codec.p && stream.p && opj_setup_encoder(codec.p, &params, img.p);
    ok = ok && opj_codec_set_threads(codec.p, workerCount());
    ok = ok && opj_start_compress(codec.p, img.p, stream.p) && opj_encode(codec.p, stream.p) &&
         opj_end_compress(codec.p, stream.p);
    if (!ok) {
        setError(error, QStringLiteral("the JPEG 2000 encoder failed"));
        return {};
    }
    // Read after opj_end_compress() has flushed the buffered output into the sink.
    out.resize(sink.pos);
    return out;
}

// --- readers ----------------------------------------------------------------

// A decoder's picture, refused before anything is decoded when its size is
// out of bounds.
QImage canvas(qint64 w, qint64 h, QString *error)
{
    if (w < 1 || h < 1 || w * h > kMaxDecodePixels) {
        setError(error, QStringLiteral("the picture has no size or is too large"));
        return {};
    }
    // Unpremultiplied, with pixels laid out as QRgb, so the readers can store values directly. The
    // contents are undefined until a reader fills them.
    QImage picture(int(w), int(h), QImage::Format_ARGB32);
    if (picture.isNull())
        setError(error, QStringLiteral("not enough memory"));
    return picture;
}

struct GifSource {
    const QByteArray *data;
    qint64 pos = 0;
};

int gifRead(GifFileType *gif, GifByteType *buffer, int length)
{
    auto *s = static_cast<GifSource *>(gif->UserData);
    // Gives fewer bytes at the end of the data, which giflib treats as a read error; the clamp
    // also keeps the copy inside the array.
    const int n = int(std::clamp<qint64>(s->data->size() - s->pos, 0, length));
    std::memcpy(buffer, s->data->constData() + s->pos, size_t(n));
    s->pos += n;
    return n;
}

// The first frame on its canvas; the canvas is transparent elsewhere.
QImage decodeGif(const QByteArray &data, QString *error)
{
    GifSource source{&data};
    int gifError = 0;
    GifFileType *gif = DGifOpen(&source, gifRead, &gifError);
    if (!gif) {
        setError(error, QStringLiteral("damaged GIF file"));
        return {};
    }
    struct Closer {
        // Closes the decoder on every return below, those in the middle of a frame included.
        GifFileType *gif;
        ~Closer() { DGifCloseFile(gif, nullptr); }
    } closer{gif};
    const qint64 w = gif->SWidth, h = gif->SHeight;
    QImage picture = canvas(w, h, error);
    if (picture.isNull())
        return {};
    picture.fill(Qt::transparent);
    // Kept outside the loop because the control block that names the index is a record of its own
    // ahead of the image.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                break;
            // The first byte of a block is its length, and the control data after it takes four
            // bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            // The remaining sub-blocks must be read to their end, marked by a null block, before
            // the next record can be found.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                    break;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            break;
        if (DGifGetImageDesc(gif) != GIF_OK)
            break;
        const GifImageDesc &d = gif->Image;
        // A frame's own colour table comes before the file's shared one.
        const ColorMapObject *map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        if (d.Width < 1 || d.Height < 1 || qint64(d.Width) * d.Height > kMaxDecodePixels || !map)
            break;
        std::vector<GifPixelType> line(size_t(d.Width));
        // Interlaced frames come in four passes.
        const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
        const int passes = d.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            // A frame of 10 rows arrives as rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7
            // and 9.
            const int start = d.Interlace ? starts[pass] : 0, step = d.Interlace ? steps[pass] : 1;
            for (int y = start; y < d.Height; y += step) {
                if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) {
                    setError(error, QStringLiteral("damaged GIF file"));
                    return {};
                }
                // The line is read even if it falls outside the canvas, because the compressed
                // data can only be decoded in sequence.
                const int py = d.Top + y;
                if (py < 0 || py >= h)
                    continue;
                auto *row = reinterpret_cast<QRgb *>(picture.scanLine(py));
                for (int x = 0; x < d.Width; ++x) {
                    const int px = d.Left + x;
                    const int index = line[size_t(x)];
                    // Skipped pixels keep the canvas's transparency: those outside it, those of
                    // the transparent index, and those with no entry in the colour table.
                    if (px < 0 || px >= w || index == transparent || index >= map->ColorCount)
                        continue;
                    const GifColorType &c = map->Colors[index];
                    row[px] = qRgb(c.Red, c.Green, c.Blue);
                }
            }
        }
        return picture;
    }
    // Every break out of the record loop ends here, before any frame was drawn; a decoded frame
    // has returned already.
    setError(error, QStringLiteral("damaged GIF file"));
    return {};
}

int sample(const opj_image_comp_t &c, int x, int y)
{
    // A component may have fewer samples than the picture has pixels: with dx of 2, pixel 5 reads
    // sample 2. The limit to the last sample needs c.w and c.h of at least 1, which
    // decodeJpeg2000() checks first.
    const OPJ_UINT32 cx = std::min(OPJ_UINT32(x) / std::max<OPJ_UINT32>(c.dx, 1), c.w - 1);
    const OPJ_UINT32 cy = std::min(OPJ_UINT32(y) / std::max<OPJ_UINT32>(c.dy, 1), c.h - 1);
    // 64 bits: a damaged file's samples may lie anywhere in 32 bits.
    qint64 v = c.data[size_t(cy) * c.w + cx];
    const int prec = int(c.prec);
    // Signed samples are moved up to start at 0: at 8 bits, -128 becomes 0.
    if (c.sgnd)
        v += qint64(1) << (prec - 1);
    // Deeper samples lose their low bits, 4095 at 12 bits giving 255. Shallower ones are stretched
    // to the full range: at 4 bits, 15 gives 255 and 8 gives 136.
    if (prec > 8)
        v >>= (prec - 8);
    else if (prec < 8)
        v = v * 255 / ((qint64(1) << prec) - 1);
    return int(std::clamp<qint64>(v, 0, 255));
}

QImage decodeJpeg2000(const QByteArray &data, OPJ_CODEC_FORMAT format, QString *error)
{
    // OpenJPEG sizes its tables from the headers alone: they are weighed
    // before it reads them.
    Jpeg2000Layout layout;
    if (!readJpeg2000Layout(data, format == OPJ_CODEC_JP2, &layout, error))
        return {};
    if (layout.decodeBytes > kMaxJpeg2000DecodeBytes) {
        setError(error, QStringLiteral("the picture has no size or is too large"));
        return {};
    }
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    // MemoryStream wants a pointer it could write through. streamRead() uses constData(), so the
    // bytes stay shared and are not duplicated.
    QByteArray copy = data; // shared, never written
    MemoryStream source{&copy};
    OpjCodec codec(quiet(opj_create_decompress(format)));
    OpjStream stream(memoryStream(&source, true));
    OpjImage img;
    // The order matters: the thread count is set after the decoder's set-up and before the header
    // is read.
    if (!codec.p || !stream.p || !opj_setup_decoder(codec.p, &params) ||
        !opj_codec_set_threads(codec.p, workerCount()) || !opj_read_header(stream.p, codec.p, &img.p) || !img.p) {
        setError(error, QStringLiteral("damaged JPEG 2000 file"));
        return {};
    }
    // Widened before subtracting, as both edges are unsigned 32-bit values.
    const qint64 w = qint64(img.p->x1) - img.p->x0, h = qint64(img.p->y1) - img.p->y0;
    if (img.p->numcomps < 1 || img.p->numcomps > 4) {
        setError(error, QStringLiteral("the JPEG 2000 picture has an unusual number of components"));
        return {};
    }
    // Made before opj_decode(), so a picture over the cap is refused before its pixels are
    // decoded.
    QImage picture = canvas(w, h, error);
    if (picture.isNull())
        return {};
    if (!opj_decode(codec.p, stream.p, img.p) || !opj_end_decompress(codec.p, stream.p)) {
        setError(error, QStringLiteral("damaged JPEG 2000 file"));
        return {};
    }
    // sample() depends on these checks: it subtracts 1 from the unsigned sides, shifts by prec - 1
    // and reads the data without further tests.
    for (OPJ_UINT32 c = 0; c < img.p->numcomps; ++c) {
        const opj_image_comp_t &comp = img.p->comps[c];
        if (!comp.data || comp.w < 1 || comp.h < 1 || comp.prec < 1 || comp.prec > 31) {
            setError(error, QStringLiteral("damaged JPEG 2000 file"));
            return {};
        }
    }
    const opj_image_comp_t *comps = img.p->comps;
    const int n = int(img.p->numcomps);
    const bool ycc = img.p->color_space == OPJ_CLRSPC_SYCC && n >= 3;
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int r, g, b, a = 255;
            // One or two components are grey, the second being alpha; three or four are colour,
            // the fourth being alpha.
            if (n < 3) {
                r = g = b = sample(comps[0], x, y);
                if (n == 2)
                    a = sample(comps[1], x, y);
            } else {
                r = sample(comps[0], x, y), g = sample(comps[1], x, y), b = sample(comps[2], x, y);
                if (n == 4)
                    a = sample(comps[3], x, y);
                if (ycc) {
                    // The chroma values are centred on 128. With 100 for luma, 128 for cb and 228
                    // for cr, red is 240, green 29 and blue 100; the clamps catch sums outside a
                    // byte.
                    const double yy = r, cb = g - 128.0, cr = b - 128.0;
                    r = std::clamp(int(std::lround(yy + 1.402 * cr)), 0, 255);
                    g = std::clamp(int(std::lround(yy - 0.344136 * cb - 0.714136 * cr)), 0, 255);
                    b = std::clamp(int(std::lround(yy + 1.772 * cb)), 0, 255);
                }
            }
            row[x] = qRgba(r, g, b, a);
        }
    }
    return picture;
}

} // namespace

std::optional<EncodeFormat> encodeFormatFromCode(int code)
{
    // The cast needs the enumerators to run from 1 to 6, so a further format must widen this test
    // as well.
    if (code < 1 || code > 6)
        return std::nullopt;
    return EncodeFormat(code);
}

QString fileExtension(EncodeFormat format)
{
    // The first name in each list is the one used for new files, so the order there matters; an
    // empty list gives an empty string.
    return fileExtensions(format).value(0);
}

QStringList fileExtensions(EncodeFormat format)
{
    // Only names of the container written: a JPEG 2000 code stream (.j2k,
    // .j2c) or a JPX file (.jpx, .jpf) is another type.
    switch (format) {
    case EncodeFormat::BMP:
        return {QStringLiteral("bmp"), QStringLiteral("dib")};
    case EncodeFormat::GIF:
        return {QStringLiteral("gif")};
    case EncodeFormat::JPEG:
        return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe")};
    case EncodeFormat::JPEG2000:
        return {QStringLiteral("jp2"), QStringLiteral("jpg2")};
    case EncodeFormat::PNG:
        return {QStringLiteral("png")};
    case EncodeFormat::TIFF:
        return {QStringLiteral("tif"), QStringLiteral("tiff")};
    }
    return {};
}

int qualityPercent(double quality)
{
    // NaN and infinities count as full quality. Otherwise 0.85 gives 85, 0 is raised to 1 and 1.5
    // is held at 100.
    if (!std::isfinite(quality))
        return 100;
    return int(std::clamp<long>(std::lround(quality * 100.0), 1, 100));
}

double jpeg2000Ratio(int percent)
{
    // Every 8 points below 100 double the ratio: 100 gives 1, 92 gives 2 and 60 gives 32.
    return std::exp2((100 - std::clamp(percent, 1, 100)) / 8.0);
}

QByteArray encodeImage(const QImage &picture, EncodeFormat format, double quality, QString *error)
{
    if (!checkPicture(picture, error))
        return {};
    // Catches failed allocations on the calling thread, such as the output buffers; those inside a
    // stripe have already become a false result in forEach(). Quality matters to the two JPEG
    // formats alone.
    try {
        switch (format) {
        case EncodeFormat::BMP:
            return encodeBmp(picture, error);
        case EncodeFormat::GIF:
            return encodeGif(picture, error);
        case EncodeFormat::JPEG:
            return encodeJpeg(picture, qualityPercent(quality), error);
        case EncodeFormat::JPEG2000:
            return encodeJpeg2000(picture, qualityPercent(quality), error);
        case EncodeFormat::PNG:
            return encodePng(picture, error);
        case EncodeFormat::TIFF:
            return encodeTiff(picture, error);
        }
    } catch (const std::bad_alloc &) {
        setError(error, QStringLiteral("not enough memory"));
        return {};
    }
    setError(error, QStringLiteral("unknown picture format"));
    return {};
}

QImage readPicture(QImageReader &reader, QString *error)
{
    // Qt's own limit (128 MiB) would refuse pictures well within the cap;
    // the cap, checked from the header below, bounds what a read takes.
    static const bool raised = [] {
        // The limit counts mebibytes and holds for the whole process, so a local static sets it
        // once, even if several threads arrive together.
        QImageReader::setAllocationLimit(int(kMaxDecodeBytes / (qint64(1024) * 1024)));
        return true;
    }();
    (void)raised;
    // Taken from the header, before pixels are decoded. A format that cannot tell its size gives
    // an invalid one and goes on to the read, where the allocation limit still applies.
    const QSize size = reader.size();
    if (size.isValid() && !withinPixelCap(size)) {
        setError(error, QStringLiteral("the picture is too large"));
        return {};
    }
    try {
        QImage picture = reader.read();
        if (picture.isNull())
            setError(error, reader.errorString());
        return picture;
    } catch (const std::bad_alloc &) {
        setError(error, QStringLiteral("not enough memory"));
        return {};
    }
}

QImage decodeImage(const QByteArray &data, QString *error)
{
    try {
        // The content decides, not a name. A picture recognised here is not tried again with Qt if
        // its decoding fails.
        switch (ownFormatOf(data)) {
        case OwnFormat::Gif:
            return decodeGif(data, error);
        case OwnFormat::Jp2:
            return decodeJpeg2000(data, OPJ_CODEC_JP2, error);
        case OwnFormat::Codestream:
            return decodeJpeg2000(data, OPJ_CODEC_J2K, error);
        case OwnFormat::None:
            break;
        }
    } catch (const std::bad_alloc &) {
        setError(error, QStringLiteral("not enough memory"));
        return {};
    }
    // Declared before the reader, which keeps a pointer to it.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readPicture(reader, error);
}

QImage readImageFile(const QString &path, QString *error)
{
    QByteArray data;
    // The whole file is loaded first, up to kMaxFileBytes, because decodeImage() works on bytes in
    // memory.
    if (!files::readRegularFile(path, kMaxFileBytes, &data, error))
        return {};
    return decodeImage(data, error);
}

} // namespace image
