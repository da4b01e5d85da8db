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
    const double size = std::isfinite(pointSize) && pointSize > 0 ? pointSize : 12;
    font.setPixelSize(std::max(1, int(std::lround(std::min(size, 32767.0)))));
    return font;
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
