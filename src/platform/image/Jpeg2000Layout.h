#pragma once

#include <QByteArray>
#include <QString>

// The shape of a JPEG 2000 file, read from its boxes and marker segments
// before OpenJPEG sees it: OpenJPEG sizes its tables from these headers
// alone, so a file of a few hundred bytes can otherwise make it allocate
// gigabytes before it fails.
namespace image {

struct Jpeg2000Layout {
    qint64 width = 0, height = 0;
    // In the code stream, and after a JP2 palette (which makes components
    // of its own).
    int components = 0;
    qint64 tiles = 0;
    // What decoding takes at most, our picture included: OpenJPEG's
    // samples, its per-tile tables, code blocks, precincts and packet
    // bookkeeping, estimated from above.
    qint64 decodeBytes = 0;
};

// Nothing read (`error` set) when the boxes or the main and tile-part
// headers are damaged or cut short. `jp2` tells a JP2 file from a bare
// code stream.
bool readJpeg2000Layout(const QByteArray &data, bool jp2, Jpeg2000Layout *layout, QString *error);

} // namespace image
