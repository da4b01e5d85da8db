#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace image {

// One TIFF holding every bitmap as a page of its own, in order: 8-bit RGBA
// with associated alpha, LZW with the horizontal predictor, written in
// memory. Empty data when there is no bitmap or one cannot be written.
QByteArray encodeTiffPages(const QList<QImage> &pages);

} // namespace image
