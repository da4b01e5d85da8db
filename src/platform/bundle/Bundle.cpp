/*
 * Supplies the built-in resources (info values, texts, images, fonts) from the Qt resource tree
 * under kRoot, and paths of files in a resource folder on disk. The info and text tables are read
 * on first use and kept for the run, so later lookups open no file. Missing things raise no error:
 * a text falls back to its key or a given fallback, a picture to a null image, a font path to an
 * empty string and a font to the default one.
 */
#include "platform/bundle/Bundle.h"

#include "platform/image/ImageCodecs.h"
#include "platform/text/Fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

namespace bundle {
namespace {

const QString kRoot = QStringLiteral(":/bundle/");

QHash<QString, QString> readInfo()
{
    QHash<QString, QString> out;
    QFile f(kRoot + QStringLiteral("Info.plist"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // A flat dictionary of string values is all the information dictionary holds.
    QXmlStreamReader xml(&f);
    QString key;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // A key waits here for the string element that follows it. If its value is of another
        // kind, the next key simply overwrites it.
        if (xml.name() == QLatin1String("key"))
            key = xml.readElementText();
        else if (xml.name() == QLatin1String("string") && !key.isEmpty()) {
            out.insert(key, xml.readElementText());
            key.clear();
        }
    }
    return out;
}

const QHash<QString, QString> &info()
{
    static const QHash<QString, QString> table = readInfo();
    return table;
}

QHash<QString, QString> readTexts()
{
    QHash<QString, QString> out;
    QFile f(kRoot + QStringLiteral("texts/en.json"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QJsonObject obj = QJsonDocument::fromJson(f.readAll()).object();
    // A value that is not a string becomes an empty text, but its key still counts as present.
    for (auto it = obj.begin(); it != obj.end(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

const QHash<QString, QString> &texts()
{
    static const QHash<QString, QString> table = readTexts();
    return table;
}

// The named image from the first of its files (PNG, then JPEG) that `read`
// decodes, in the premultiplied format; null when none does.
template <typename Read> QImage readImage(const QString &name, Read read)
{
    // A slash is refused so that a name cannot lead out of the images folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    for (const char *ext : {".png", ".jpg"}) {
        const QString path = kRoot + QStringLiteral("images/") + name + QLatin1String(ext);
        if (!QFile::exists(path))
            continue;
        const QImage img = read(path);
        if (!img.isNull())
            return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return {};
}

} // namespace

QString infoValue(const QString &key)
{
    return info().value(key);
}

QString localizedString(const QString &key)
{
    return texts().value(key, key);
}

// The fallback serves a missing key only; an entry that exists but is empty is returned as it is.
QString localizedString(const QString &key, const QString &fallback)
{
    const auto &t = texts();
    auto it = t.constFind(key);
    if (it != t.constEnd())
        return *it;
    return fallback.isEmpty() ? key : fallback;
}

bool hasLocalizedString(const QString &key)
{
    return texts().contains(key);
}

QStringList localizedKeys()
{
    return texts().keys();
}

// Replaces each "%@" with the next argument: "%@ of %@" with the single argument "3" gives "3 of
// ". Surplus arguments are ignored, other percent signs are copied, and a "%@" inside an argument
// is not expanded again.
QString fillFormat(const QString &format, const QStringList &args)
{
    QString out;
    out.reserve(format.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size() && format[i + 1] == QLatin1Char('@')) {
            if (next < args.size())
                out += args[next];
            ++next;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

QImage image(const QString &name)
{
    return readImage(name, [](const QString &path) {
        QImageReader reader(path);
        return image::readPicture(reader);
    });
}

QImage image(const QString &name, const QSize &box)
{
    if (box.isEmpty())
        return {};
    return readImage(name, [&box](const QString &path) {
        QImageReader reader(path);
        const QSize full = reader.size();
        if (full.isEmpty())
            return QImage();
        // Fits the picture in the box, enlarging small ones too: 400 by 200 in a box of 100 by 100
        // becomes 100 by 50. A very flat 1000 by 2 would round to a height of 0, which expandedTo
        // raises to 1.
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        return image::readPicture(reader);
    });
}

// Decodes the picture in full, so a file that exists but cannot be read counts as absent.
bool hasImage(const QString &name)
{
    return !image(name).isNull();
}

QString resourcePath(const QString &name, const QString &type)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || type.contains(QLatin1Char('/')))
        return {};
    const QString path = kRoot + QStringLiteral("fonts/") + name + QLatin1Char('.') + type;
    return QFile::exists(path) ? path : QString();
}

namespace {
QString &resourceFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString resourceFolder()
{
    if (!resourceFolderOverride().isEmpty())
        return resourceFolderOverride();
    const QString app = QCoreApplication::applicationDirPath();
    const QString installed = QDir::cleanPath(app + QStringLiteral("/../share/orrery"));
    const QString built = QDir::cleanPath(app + QStringLiteral("/share/orrery"));
    // The built folder is chosen only when it exists and the installed one does not; with neither
    // present the installed path is returned.
    return QFileInfo(installed).isDir() || !QFileInfo(built).isDir() ? installed : built;
}

void setResourceFolder(const QString &folder)
{
    resourceFolderOverride() = folder;
}

// Unlike resourcePath, does not check that the file exists; a non-empty result is just where it
// would be.
QString resourceFilePath(const QString &name, const QString &type)
{
    const QString file = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    if (name.isEmpty() || file.contains(QLatin1Char('/')) || file == QLatin1String("..") || file.contains(QChar(0)))
        return {};
    return resourceFolder() + QLatin1Char('/') + file;
}

std::optional<QFont> fontFromFile(const QString &name, const QString &type, qreal pixelHeight)
{
    static QHash<QString, QString> families;
    const QString id = name + QLatin1Char('.') + type;
    if (!families.contains(id)) {
        QString family;
        const QString path = resourcePath(name, type);
        if (!path.isEmpty()) {
            const int fid = QFontDatabase::addApplicationFont(path);
            const QStringList fams = QFontDatabase::applicationFontFamilies(fid);
            if (!fams.isEmpty())
                family = fams.first();
        }
        // A failure is stored as an empty family, so a missing or unreadable font file is not
        // tried again at the next call.
        families.insert(id, family);
    }
    const QString family = families.value(id);
    if (family.isEmpty())
        return std::nullopt;
    // By the family the file gave, through the one lookup of names.
    return text::fontWithName(family, pixelHeight);
}

QFont font(const QString &name, const QString &type, qreal pixelHeight)
{
    if (std::optional<QFont> f = fontFromFile(name, type, pixelHeight))
        return *f;
    QFont f;
    // A height such as 0.3 rounds to 0, which Qt does not accept as a pixel size, hence the
    // minimum of 1.
    f.setPixelSize(std::max(1, qRound(pixelHeight)));
    return f;
}

} // namespace bundle
