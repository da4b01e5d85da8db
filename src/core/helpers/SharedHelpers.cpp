/*
 * Builds the paths of the application's data files and wraps file, text, screen, image and clock
 * calls so that missing input comes back as a plain value: an empty string, an empty URL, a zero
 * size. The paths made by inAppFolder start from filePathA, so a missing home folder empties them
 * too, and fileExists, createFolder and getfilename accept such an empty path. getExtension relies
 * on Right to turn out-of-range lengths into an empty string.
 */
#include "core/helpers/SharedHelpers.h"

#include "platform/bundle/Bundle.h"
#include "platform/files/Files.h"
#include "platform/log/SystemLog.h"
#include "platform/text/NumberText.h"
#include "platform/text/Strings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace core {
namespace {

QString inAppFolder(const QString &appName, const char *component)
{
    const QString folder = filePathA(appName);
    // The empty path has to be passed on: appending to it would give "/Data0.data", a file at the
    // root of the disk.
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(component);
}

bool isTrimmable(QChar c)
{
    // To Unicode the tab is a control character, not a space separator, so it needs its own test;
    // a no-break space is caught by the category.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

QString filePathA(const QString &appName)
{
    // No home folder: no application folder either, rather than one at "/".
    const QString base = files::applicationSupportFolder();
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + appName;
}

QString filePath0(const QString &appName)
{
    return inAppFolder(appName, "Data0.data");
}
QString filePath1(const QString &appName)
{
    return inAppFolder(appName, "Data1.data");
}
QString filePath2(const QString &appName)
{
    return inAppFolder(appName, "Data2.data");
}
QString filePath3(const QString &appName)
{
    return inAppFolder(appName, "Data3.data");
}
QString filePath5(const QString &appName)
{
    return inAppFolder(appName, "package");
}
QString filePathB(const QString &appName)
{
    return inAppFolder(appName, "Presets");
}

QUrl applicationDataDirectory()
{
    const QString base = files::applicationSupportFolder();
    if (base.isEmpty())
        return {};
    return QUrl::fromLocalFile(base + QLatin1Char('/') + bundle::infoValue(QStringLiteral("CFBundleIdentifier")));
}

void createFolder(const QString &path)
{
    if (path.isEmpty() || files::exists(path))
        return;
    files::createFolder(path);
}

bool fileExists(const QString &path)
{
    // Links are followed: a dangling link is no file.
    return !path.isEmpty() && QFileInfo::exists(path);
}

void fileDelete(const QString &path)
{
    // The test follows links, so a dangling link is left where it is.
    if (fileExists(path))
        files::removeItem(path);
}

void renameFiles(const QString &source, const QString &destination)
{
    QString error;
    if (!files::moveItem(source, destination, &error))
        syslogx::write(bundle::fillFormat(QStringLiteral("Unable to move file: %@"), {error}));
}

QString getlastpath(const QString &path)
{
    return files::lastPathComponent(path);
}

QString getfilename(const QString &path)
{
    return path.isEmpty() ? QString() : getlastpath(path);
}

QString getfilenameonly(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString last = getlastpath(path);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // Only the last suffix goes: "a.tar.gz" gives "a.tar", while ".profile", whose dot is at 0,
    // gives an empty name.
    return dot < 0 ? last : last.left(dot);
}

QString Right(const QString &text, qint64 n)
{
    // n is compared as unsigned: a negative n is larger than any length.
    if (n < 1 || quint64(n) > quint64(text.size()))
        return {};
    return text.right(qsizetype(n));
}

QString getExtension(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString component = getlastpath(path);
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    const qint64 withoutExtension = dot < 0 ? component.size() : dot;
    // For "photo.png" this is 9 - 5 - 1 = 3, giving "png". Without a dot it is -1 and after a
    // trailing dot 0, and Right answers both with an empty string.
    return Right(component, qint64(component.size()) - withoutExtension - 1);
}

QSizeF getScreensize(bool frame)
{
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return {0, 0};
    const QScreen *s = screens.last();
    return frame ? QSizeF(s->geometry().size()) : QSizeF(s->availableGeometry().size());
}

bool isNumber(const QString &text)
{
    return text::isNumberText(text);
}

bool isInteger(const QString &text, bool allowZero)
{
    if (text::isPositiveIntegerText(text))
        return true;
    return allowZero && text == QLatin1String("0");
}

QString RemoveSpace(const QString &text)
{
    return text::trimmedBy(text, isTrimmable);
}

image::PointImage createColorImage(QSizeF size, const image::RGBColor &color)
{
    // Filled once with the colour (not cleared first): the main view makes
    // one of these at the window's size on every relayout.
    const QSize px = image::PointImage::pixelSizeFor(size);
    // Stays null when the size covers no pixel or the allocation fails; the point size is still
    // handed on with it.
    QImage bitmap;
    if (!px.isEmpty()) {
        bitmap = QImage(px, QImage::Format_ARGB32_Premultiplied);
        if (!bitmap.isNull())
            bitmap.fill(color.toQColor());
    }
    return image::PointImage(std::move(bitmap), size);
}

std::uint64_t Totalsecs()
{
    const qint64 s = QDateTime::currentSecsSinceEpoch();
    // A clock set before 1970 gives a negative count, which would wrap to a huge unsigned value.
    return s < 0 ? 0 : std::uint64_t(s);
}

} // namespace core
