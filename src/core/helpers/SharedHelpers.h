#pragma once

#include "platform/image/Color.h"
#include "platform/image/PointImage.h"

#include <QSizeF>
#include <QString>
#include <QUrl>
#include <cstdint>

// Small stateless helpers of the application: the application folder and
// the paths in it, file tests and operations, parts of file names, screen
// size, the number-text tests, trimming, solid-colour images and the time.
// Paths are built afresh from the application name on every call.
namespace core {

QString filePathA(const QString &appName); // the application folder
QString filePath0(const QString &appName); // Data0.data: Windows
QString filePath1(const QString &appName); // Data1.data: Preferences
QString filePath2(const QString &appName); // Data2.data: General
QString filePath3(const QString &appName); // Data3.data: unused
QString filePath5(const QString &appName); // package: the project writer's staging folder
QString filePathB(const QString &appName); // Presets: unused
// The per-user data folder with the bundle identifier appended; an empty
// URL when there is no such folder.
QUrl applicationDataDirectory();

void createFolder(const QString &path);
bool fileExists(const QString &path);
void fileDelete(const QString &path);
// Moves an item; fails when something is at the destination. A failure is
// written to the system log as "Unable to move file: <reason>".
void renameFiles(const QString &source, const QString &destination);

QString getExtension(const QString &path);
QString getfilename(const QString &path);
QString getfilenameonly(const QString &path);
QString getlastpath(const QString &path);
QString Right(const QString &text, qint64 n);

// The frame (YES) or the available area (NO) of the last screen; (0, 0)
// when there is no screen.
QSizeF getScreensize(bool frame);

bool isNumber(const QString &text);
bool isInteger(const QString &text, bool allowZero);
// Trims tabs and Unicode space separators at both ends; line breaks stay.
QString RemoveSpace(const QString &text);

image::PointImage createColorImage(QSizeF size, const image::RGBColor &color);

// The present Unix time in whole seconds.
std::uint64_t Totalsecs();

} // namespace core
