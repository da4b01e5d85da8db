#pragma once

// Picture files written for the tests and benchmarks: bytes as they stand,
// and multi-page TIFFs that are small on disk however many pixels they hold.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <tiffio.h>
#include <vector>

namespace picturefiles {

inline QString writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// `pages` black grey pages of side x side, each one deflated strip: a few
// kilobytes a page. Empty when it cannot be written.
inline QString writeBlankTiffPages(const QString &path, int pages, quint32 side)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return {};
    const std::vector<uchar> row(side, 0);
    bool ok = true;
    for (int page = 0; page < pages && ok; ++page) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, side);
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
        for (quint32 y = 0; y < side && ok; ++y)
            ok = TIFFWriteScanline(tif, const_cast<uchar *>(row.data()), y, 0) >= 0;
        ok = ok && TIFFWriteDirectory(tif) == 1;
    }
    TIFFClose(tif);
    return ok ? path : QString();
}

} // namespace picturefiles
