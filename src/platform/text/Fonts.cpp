#include "platform/text/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <cmath>

namespace fonts {

std::optional<QFont> fontWithName(const QString &name, double pointSize)
{
    if (!fontExists(name))
        return std::nullopt;
    QFont font(name);
    font.setPixelSize(pixelSizeFor(std::isfinite(pointSize) && pointSize > 0 ? pointSize : 12));
    return font;
}

int pixelSizeFor(double pointSize)
{
    if (!std::isfinite(pointSize) || pointSize < 1)
        return 1;
    return int(std::lround(std::min(pointSize, 4096.0)));
}

bool fontExists(const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    if (QFontDatabase::hasFamily(name))
        return true;
    // fontconfig answers every name with something: only a match other than
    // what an unknown name gets is a real alias.
    static const QString fallback = QFontInfo(QFont(QStringLiteral("\x01no such family"))).family();
    const QString matched = QFontInfo(QFont(name)).family();
    return !matched.isEmpty() && matched != fallback;
}

} // namespace fonts
