#pragma once

#include <QLabel>
#include <QSizeF>
#include <QString>
#include <QUrl>

class QMimeData;

namespace shell {

// A well a picture file may be dropped on. Whatever is dragged over it is
// offered the copy operation; a drop hands the path of the first file on
// to openImage2 when it is a picture of more than 1 pixel each way, skips
// folders and packages without a word and logs "oh, no..." for anything
// else. The view never takes the dropped picture as its own image.
class DropView : public QLabel {
    Q_OBJECT
public:
    explicit DropView(QWidget *parent = nullptr);

    // The drop itself, for the drop event and tests; always true.
    bool performDragOperation(const QMimeData *data);

    // The local path of a file URL; empty for any other URL.
    static QString convertPath(const QUrl &url);
    static bool isPathDirectory(const QString &path, bool packages);
    // The largest pixel width and height of the file's images, read from
    // the headers; (0, 0) when the path holds no picture or is not a
    // regular file.
    static QSizeF getImageSize(const QString &path);

signals:
    void openImage2(const QString &path);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

} // namespace shell
