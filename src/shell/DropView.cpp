/*
 * Takes file drops and passes on the path of a picture. The enter and move handlers accept every
 * drag without looking at its data; the check comes at the drop, where performDragOperation()
 * turns the first URL into a path, rules out folders, measures the image and then emits openImage2
 * or logs.
 */
#include "shell/DropView.h"

#include "platform/image/ImageFiles.h"
#include "platform/log/SystemLog.h"
#include "toolkit/FileHelpers.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace shell {

DropView::DropView(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("dropView"));
    setAccessibleName(QStringLiteral("dropView"));
    setAcceptDrops(true);
    setAlignment(Qt::AlignCenter);
}

QString DropView::convertPath(const QUrl &url)
{
    // Only files on this machine: a web address names no local path.
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

bool DropView::isPathDirectory(const QString &path, bool packages)
{
    return toolkit::isPathDirectory(path, packages);
}

QSizeF DropView::getImageSize(const QString &path)
{
    return QSizeF(image::imageFileSize(path));
}

bool DropView::performDragOperation(const QMimeData *data)
{
    QString path;
    if (data && data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        if (!urls.isEmpty())
            path = convertPath(urls.first());
    }
    // With null data, no URLs or a web address, the path is still empty here and ends in the log
    // line below.
    if (isPathDirectory(path, true))
        return true;
    const QSizeF size = getImageSize(path);
    // Both sides must exceed 1, so a 1 x 500 picture is refused as well.
    if (size.width() > 1 && size.height() > 1)
        emit openImage2(path);
    else
        syslogx::write(QStringLiteral("oh, no..."));
    return true;
}

void DropView::dragEnterEvent(QDragEnterEvent *event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DropView::dragMoveEvent(QDragMoveEvent *event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DropView::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void DropView::dropEvent(QDropEvent *event)
{
    const bool done = performDragOperation(event->mimeData());
    // Reports a copy even if the source proposed a move, so the source has no reason to remove its
    // file.
    event->setDropAction(Qt::CopyAction);
    event->setAccepted(done);
}

} // namespace shell
