/*
 * Turns a local file's URL into a small versioned record, its absolute path plus the device and
 * inode found there, and back again. Resolving goes by the path alone; device and inode only tell
 * whether another item stands there now. Both directions must keep the same field order and stream
 * version.
 */
#include "platform/files/Bookmarks.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace files {
namespace {

constexpr quint32 kMagic = 0x4f52424b; // "ORBK"
constexpr quint8 kVersion = 1;
constexpr quint32 kMaxPathBytes = 64 * 1024;

} // namespace

std::optional<QByteArray> bookmarkData(const QUrl &url, unsigned creationOptions)
{
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    const QByteArray encoded = QFile::encodeName(path);
    // Links are followed, so device and inode are the target's while the path stays the link's
    // own.
    struct stat st;
    if (path.isEmpty() || encoded.size() > qsizetype(kMaxPathBytes) || ::stat(encoded.constData(), &st) != 0)
        return std::nullopt;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << kVersion << quint32(creationOptions & WithSecurityScope) << quint64(st.st_dev)
        << quint64(st.st_ino) << quint32(encoded.size());
    out.writeRawData(encoded.constData(), int(encoded.size()));
    return data;
}

std::optional<QUrl> resolveBookmark(const QByteArray &data, unsigned resolutionOptions, bool *stale)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint8 version = 0;
    quint32 scope = 0;
    quint64 device = 0;
    quint64 inode = 0;
    quint32 length = 0;
    in >> magic >> version >> scope >> device >> inode >> length;
    // The fields before the path take 29 bytes, so a 4-byte path needs exactly 33; cut or padded
    // data is refused before the length sizes a buffer.
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || length == 0 ||
        length > kMaxPathBytes || qint64(length) != data.size() - in.device()->pos())
        return std::nullopt;
    // No sandbox to grant access: the scope is kept in the data but opens nothing.
    Q_UNUSED(resolutionOptions);
    QByteArray encoded(qsizetype(length), '\0');
    // A NUL inside would make stat check a shorter path than the URL returned.
    if (in.readRawData(encoded.data(), int(length)) != int(length) || encoded.contains('\0') ||
        !encoded.startsWith('/'))
        return std::nullopt;
    struct stat st;
    if (::stat(encoded.constData(), &st) != 0)
        return std::nullopt;
    // Set on success alone; after a failure the caller's value is untouched.
    if (stale)
        *stale = quint64(st.st_dev) != device || quint64(st.st_ino) != inode;
    return QUrl::fromLocalFile(QFile::decodeName(encoded));
}

} // namespace files
