#include "platform/text/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <cmath>

namespace fonts {

int pixelSizeFor(double size)
{
    if (!std::isfinite(size) || size < 1)
        return 1;
    return int(std::lround(std::min(size, 4096.0)));
}

std::optional<QFont> fontNamed(const QString &name, double size)
{
    if (name.trimmed().isEmpty())
        return std::nullopt;
    QFont font(name);
    font.setPixelSize(pixelSizeFor(size));
    if (QFontDatabase::hasFamily(name))
        return font;
    // fontconfig answers every name with something: only a match other than
    // what an unknown name gets is a real alias.
    static const QString fallback = QFontInfo(QFont(QStringLiteral("\x01no such family"))).family();
    const QString matched = QFontInfo(font).family();
    if (matched.isEmpty() || matched == fallback)
        return std::nullopt;
    return font;
}

QFont defaultFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    return font;
}

} // namespace fonts
