/*
 * Looks up a named resource, starts its sound when a regular file is there, and otherwise logs the
 * path, writing (null) in place of an empty one.
 */
#include "toolkit/Sound.h"

#include "platform/bundle/Bundle.h"
#include "platform/log/SystemLog.h"
#include "platform/sound/Sound.h"

#include <QFileInfo>

namespace toolkit {

void playSound(const QString &name, const QString &type)
{
    const QString path = bundle::resourceFilePath(name, type);
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        sound::playFile(path);
        return;
    }
    syslogx::write(QStringLiteral("error, file not found: %1").arg(path.isEmpty() ? QStringLiteral("(null)") : path));
}

} // namespace toolkit
