/*
 * Encodes a list of images as one multi-page TIFF held in memory. encodeTiffPages drops undrawable
 * images, opens a libtiff handle over a local Memory and has writePage add one directory per
 * image; the callbacks turn libtiff's file calls into moves and copies on that buffer. The first
 * page that fails stops the loop and discards the result.
 */
#include "platform/image/TiffPages.h"

#include <cstring>
#include <tiffio.h>

namespace image {
namespace {

// libtiff writes through these into a growing byte array.
struct Memory {
    QByteArray data;
    qint64 pos = 0;
};

tsize_t readProc(thandle_t h, tdata_t buf, tsize_t size)
{
    auto *m = static_cast<Memory *>(h);
    // A seek may leave pos past the end, making the difference negative; the clamp turns that into
    // a read of 0 bytes.
    const qint64 n = std::max<qint64>(0, std::min<qint64>(size, m->data.size() - m->pos));
    if (n > 0)
        std::memcpy(buf, m->data.constData() + m->pos, size_t(n));
    m->pos += n;
    return tsize_t(n);
}

tsize_t writeProc(thandle_t h, tdata_t buf, tsize_t size)
{
    auto *m = static_cast<Memory *>(h);
    if (size < 0)
        return 0;
    // Grows only when the write passes the end, so libtiff can seek back and overwrite offsets it
    // wrote earlier without losing what follows.
    if (m->pos + size > m->data.size())
        m->data.resize(m->pos + size);
    std::memcpy(m->data.data() + m->pos, buf, size_t(size));
    m->pos += size;
    return size;
}

toff_t seekProc(thandle_t h, toff_t off, int whence)
{
    auto *m = static_cast<Memory *>(h);
    qint64 base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->data.size() : 0;
    const qint64 to = base + qint64(off);
    if (to < 0)
        return toff_t(-1);
    m->pos = to;
    return toff_t(to);
}

int closeProc(thandle_t)
{
    return 0;
}

toff_t sizeProc(thandle_t h)
{
    return toff_t(static_cast<Memory *>(h)->data.size());
}

int mapProc(thandle_t, tdata_t *, toff_t *)
{
    // Zero tells libtiff that mapping is unavailable, so it uses readProc instead.
    return 0;
}

void unmapProc(thandle_t, tdata_t, toff_t) {}

bool writePage(TIFF *tif, const QImage &page, int index, int count)
{
    const QImage rgba = page.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (rgba.isNull())
        return false;
    const uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(rgba.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(rgba.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    // Must follow the compression tag: libtiff knows the predictor tag only once the LZW codec is
    // set.
    TIFFSetField(tif, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    // The default strip size is worked out from the width and sample layout, so those tags come
    // first.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (count > 1) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(index), uint16_t(count));
    }
    for (int y = 0; y < rgba.height(); ++y)
        if (TIFFWriteScanline(tif, const_cast<uchar *>(rgba.constScanLine(y)), uint32_t(y), 0) < 0)
            return false;
    return TIFFWriteDirectory(tif) == 1;
}

} // namespace

QByteArray encodeTiffPages(const QList<QImage> &pages)
{
    QList<QImage> drawable;
    for (const QImage &page : pages)
        if (!page.isNull() && page.width() > 0 && page.height() > 0)
            drawable.append(page);
    if (drawable.isEmpty())
        return {};
    Memory memory;
    TIFF *tif =
        TIFFClientOpen("memory", "w", &memory, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc, unmapProc);
    if (!tif)
        return {};
    bool ok = true;
    for (int i = 0; i < drawable.size() && ok; ++i)
        ok = writePage(tif, drawable[i], i, int(drawable.size()));
    // Closed on failure too, and before the bytes are taken, since closing may still write into
    // memory.
    TIFFClose(tif);
    return ok ? memory.data : QByteArray();
}

} // namespace image
