#pragma once

#include <QImage>

namespace image {

// A Gaussian blur of standard deviation `sigma` pixels, in place, separable
// (rows, then columns); pixels beyond the edges count as transparent black.
// From sigma 2 on it is the usual three box passes per direction, whose cost
// does not grow with sigma; below, a sampled Gaussian kernel. Alpha8 and
// premultiplied ARGB32 images are blurred as they are; other formats are
// converted to premultiplied ARGB32 first. A sigma that is not positive or
// not finite changes nothing.
void gaussianBlur(QImage &image, double sigma);

// The same blur as a new image, `image` left as it is; null if the memory
// for it cannot be had.
QImage gaussianBlurred(const QImage &image, double sigma);

} // namespace image
