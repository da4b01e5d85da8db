/*
 * Finds the file of the desktop picture by asking the settings of GNOME or KDE Plasma, chosen from
 * the session's environment. The GNOME way runs the gsettings program once per key; the KDE way
 * parses a configuration file into groups and picks one desktop from them. Both turn the value
 * into a local path and return it only if a file is there. An empty string means "none" at every
 * step. Nothing is cached, so each call does the work again and blocks meanwhile.
 */
#include "platform/screen/DesktopPicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>
#include <limits>
#include <utility>

namespace screen {
namespace {

// A picture setting's value as a local file: a file URL or a plain path.
QString localFile(const QString &value)
{
    if (value.isEmpty())
        return {};
    const QUrl url(value);
    if (url.scheme().isEmpty())
        return QDir::isAbsolutePath(value) ? value : QString();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// One gsettings key; empty when gsettings is missing, slow or has no such key.
QString gsetting(const QString &schema, const QString &key)
{
    QProcess p;
    p.start(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key});
    // Also false when the program could not be started. The short wait after kill() lets the
    // process end before its QProcess is destroyed.
    if (!p.waitForFinished(2000)) {
        p.kill();
        p.waitForFinished(500);
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    // Trimming removes the newline after the value, which would otherwise hide the closing quote
    // from the test below.
    QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    // A GVariant string: 'text', with \' and \\ escaped.
    if (out.size() >= 2 && out.startsWith(QLatin1Char('\'')) && out.endsWith(QLatin1Char('\''))) {
        out = out.mid(1, out.size() - 2);
        out.replace(QStringLiteral("\\'"), QStringLiteral("'"));
        out.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    }
    return out;
}

// Makes up to four gsettings calls in turn, so with each one timing out it can block for about 10
// seconds.
QString gnomePicture()
{
    const QString background = QStringLiteral("org.gnome.desktop.background");
    // The picture key can still name a file while no picture is shown, so this is asked first. A
    // failed query gives an empty string and the search goes on.
    if (gsetting(background, QStringLiteral("picture-options")) == QLatin1String("none"))
        return {};
    QStringList keys = {QStringLiteral("picture-uri")};
    if (gsetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme")) ==
        QLatin1String("prefer-dark"))
        keys.prepend(QStringLiteral("picture-uri-dark"));
    // In dark mode the dark picture comes first, and the ordinary one still serves when the dark
    // one names no existing file.
    for (const QString &key : keys) {
        QString file = localFile(gsetting(background, key));
        if (!file.isEmpty() && QFileInfo(file).isFile())
            return file;
    }
    return {};
}

// A wallpaper package (a folder with contents/images/1920x1080.png ...):
// its largest picture.
QString largestPackageImage(const QString &folder)
{
    static const QRegularExpression size(QStringLiteral("^(\\d+)x(\\d+)\\."));
    QString best;
    qint64 bestArea = -1;
    const QDir images(QDir::cleanPath(folder + QStringLiteral("/contents/images")));
    for (const QFileInfo &fi : images.entryInfoList(QDir::Files, QDir::Name)) {
        const auto m = size.match(fi.fileName());
        // 1920x1080.png counts as 2073600. A name without a size counts as 0, which still beats
        // the initial -1, so a folder of such names yields its first by name; equal areas also
        // keep the earlier name.
        const qint64 area = m.hasMatch() ? m.captured(1).toLongLong() * m.captured(2).toLongLong() : 0;
        if (area > bestArea) {
            bestArea = area;
            best = fi.filePath();
        }
    }
    return best;
}

QString kdePicture()
{
    const QString path = QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                                QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc"));
    QFile f(path);
    // A file above 4 MiB is not parsed.
    if (path.isEmpty() || f.size() > qint64(4) * 1024 * 1024 || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Groups are written as [Containments][1][Wallpaper][org.kde.image][General].
    QHash<QString, QHash<QString, QString>> groups;
    QString group;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line;
            continue;
        }
        // Splits at the first equals sign, so a value may contain more of them. Lines with no key,
        // or ahead of the first group, are dropped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !group.isEmpty())
            groups[group].insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    // The desktop of the main screen (screen 0; failing that, the lowest),
    // among the containments that show a picture: panels have none.
    static const QRegularExpression containment(QStringLiteral("^\\[Containments\\]\\[(\\d+)\\]$"));
    QString image;
    std::pair<int, int> chosen(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        const auto m = containment.match(it.key());
        if (!m.hasMatch() || it->value(QStringLiteral("wallpaperplugin")) != QLatin1String("org.kde.image") ||
            it->value(QStringLiteral("plugin")) == QLatin1String("org.kde.panel"))
            continue;
        bool ok = false;
        // A missing or non-numeric lastScreen leaves `ok` false, and a negative one fails the test
        // below; neither containment is considered.
        const int screen = it->value(QStringLiteral("lastScreen")).toInt(&ok);
        const QString picture = groups.value(it.key() + QStringLiteral("[Wallpaper][org.kde.image][General]"))
                                    .value(QStringLiteral("Image"));
        // Pairs compare by screen first, then by containment number: (0, 25) beats (1, 3), and (0,
        // 3) beats both. The second part keeps the choice independent of the hash's iteration
        // order.
        const std::pair<int, int> rank(screen, m.captured(1).toInt());
        if (ok && screen >= 0 && !picture.isEmpty() && rank < chosen) {
            chosen = rank;
            image = picture;
        }
    }
    QString file = localFile(image);
    if (file.isEmpty())
        return {};
    const QFileInfo fi(file);
    // The setting may name a wallpaper package's folder instead of a picture; a package without
    // images leaves the path empty.
    if (fi.isDir())
        file = largestPackageImage(file);
    return !file.isEmpty() && QFileInfo(file).isFile() ? QFileInfo(file).filePath() : QString();
}

} // namespace

QString desktopPicturePath()
{
    const QString current = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower();
    // The variable may list several names, so "ubuntu:GNOME" becomes "ubuntu" and "gnome" and
    // matches below.
    const QStringList desktops = current.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (desktops.contains(QLatin1String("kde")))
        return kdePicture();
    if (desktops.contains(QLatin1String("gnome")) || desktops.contains(QLatin1String("unity")))
        return gnomePicture();
    if (!desktops.isEmpty())
        return {}; // a desktop that keeps its picture elsewhere
    const QString gnome = gnomePicture();
    return gnome.isEmpty() ? kdePicture() : gnome;
}

} // namespace screen
