/*
 * Starts the user's browser as a detached process, trying the $BROWSER commands in order and
 * falling back to the desktop's handler when the list is empty or none starts.
 */
#include "platform/ui/WebBrowser.h"

#include <QDesktopServices>
#include <QProcess>

namespace ui {

bool openInBrowser(const QUrl &url)
{
    const QString address = QString::fromUtf8(url.toEncoded());
    const QStringList commands = qEnvironmentVariable("BROWSER").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &command : commands) {
        // Split into words without a shell, so the address stays one argument.
        QStringList words = QProcess::splitCommand(command);
        if (words.isEmpty())
            continue;
        bool placed = false;
        // Replaced after the splitting: with $BROWSER as "foo --url=%s:bar", foo gets one
        // argument, --url= joined to the address, and bar gets the address appended.
        for (QString &word : words)
            if (word.contains(QLatin1String("%s"))) {
                word.replace(QLatin1String("%s"), address);
                placed = true;
            }
        if (!placed)
            words << address;
        const QString program = words.takeFirst();
        if (QProcess::startDetached(program, words))
            return true;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace ui
