/*
 * Offers several routes to one painter, image::gradientImage, which differ in where the gradient
 * comes from: the caller, a stop list or a library style. GradientStopFields gathers stops under
 * its own names and reads them back under the same names. Its setStopKeys must come before
 * appendStop, since five equal names would make a stop's values replace one another in the map.
 */
#include "gradients/GradientRenderer.h"

#include "gradients/GradientLibrary.h"

namespace gradients {

image::PointImage makeGradientImage(const image::Gradient *gradient, QSizeF size, double angle)
{
    return image::gradientImage(gradient, size, angle);
}

image::PointImage makeGradientImage(const colorArray &stops, QSizeF size, double angle)
{
    return createGradientImage(stops, StopKeys::standard(), size, angle);
}

image::PointImage createGradientImage(const colorArray &stops, const StopKeys &keys, QSizeF size, double angle)
{
    const image::Gradient gradient = gradientFromStops(stops, keys);
    return image::gradientImage(&gradient, size, angle);
}

image::PointImage makeStyleImage(qint64 styleIndex, QSizeF size, double angle)
{
    // Lives for this call only, so its stored stops and keys never carry over to the next style.
    gradientLibrary library;
    const image::Gradient gradient = library.getGradient(styleIndex);
    return image::gradientImage(&gradient, size, angle);
}

void GradientStopFields::setStopKeys()
{
    const StopKeys &k = StopKeys::standard();
    key1a = k.red;
    key1b = k.green;
    key1c = k.blue;
    key1d = k.alpha;
    key1e = k.position;
}

void GradientStopFields::appendStop(int red, int green, int blue, int alpha, double position)
{
    dict = makeStop(StopKeys{key1a, key1b, key1c, key1d, key1e}, red, green, blue, alpha, position);
    colorArray.append(dict);
}

image::PointImage GradientStopFields::createGradientImage(QSizeF size, double angle) const
{
    // The qualifier is needed because the member of the same name hides the free function.
    return gradients::createGradientImage(colorArray, StopKeys{key1a, key1b, key1c, key1d, key1e}, size, angle);
}

} // namespace gradients
