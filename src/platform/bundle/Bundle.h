#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

// The program's resources, looked up by name the way the rest of the code
// expects: the information dictionary, the localised text table, named
// images and the bundle font. Everything is compiled in under ":/bundle".
namespace bundle {

// An entry of the information dictionary ("CFBundleExecutable" ...);
// an empty text when the key is missing.
QString infoValue(const QString &key);

// The localised text of a key. A key missing from the table gives
// `fallback` when one is given, else the key itself.
QString localizedString(const QString &key);
QString localizedString(const QString &key, const QString &fallback);
bool hasLocalizedString(const QString &key);
QStringList localizedKeys();

// Fills each "%@" of a format, in order, with the next argument. Nothing
// else in the format is interpreted, so texts from outside are safe in it.
QString fillFormat(const QString &format, const QStringList &args);

// A named image ("close-active-color", "Surface001"...); a null image when
// there is no such resource.
QImage image(const QString &name);
// The named image decoded straight at the largest pixel size that fits the
// box, keeping its shape (a scaled JPEG decodes several times faster than
// the whole picture); null when missing.
QImage image(const QString &name, const QSize &box);
bool hasImage(const QString &name);

// The resource path of a named file ("Univercity", "otf"); empty when none.
QString resourcePath(const QString &name, const QString &type);

// The folder of resources that ship as real files beside the program
// (sounds): share/orrery beside the program's bin folder once installed,
// share/orrery beside the executable in the build tree.
QString resourceFolder();
// Tests point it at a folder of their own; an empty path restores the default.
void setResourceFolder(const QString &folder);
// Where the file name.type (or name alone for an empty type) lies in that
// folder, whether or not it is there; empty for a name that is not a plain
// file name.
QString resourceFilePath(const QString &name, const QString &type);

// The bundle font at a pixel height; falls back to the application font
// when the font file is missing or unreadable.
QFont font(const QString &name, const QString &type, qreal pixelHeight);
// The same, or none when the font file is missing or unreadable.
std::optional<QFont> fontFromFile(const QString &name, const QString &type, qreal pixelHeight);

} // namespace bundle
