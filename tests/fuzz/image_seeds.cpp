// Writes the picture targets' seed corpus with the program's own encoders:
//   image_seeds gif|jpeg2000 FOLDER
// Small pictures of each kind the readers meet: opaque, transparent, grey,
// odd sizes, lossless and lossy, JP2 files and bare code streams, and hand-
// made code streams with tiles, styles per tile and component, precincts,
// layers and a palette for the layout reader's paths.
#include "platform/image/ImageCodecs.h"
#include "support/Jpeg2000Streams.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <cstdio>
#include <cstring>

namespace {

QImage picture(int w, int h, bool alpha, bool grey)
{
    QImage p(w, h, QImage::Format_ARGB32);
    p.fill(alpha ? Qt::transparent : Qt::white);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(grey ? QColor(90, 90, 90) : QColor(200, 120, 40));
    painter.drawEllipse(QPointF(w / 2.0, h / 2.0), w / 3.0, h / 3.0);
    painter.fillRect(QRect(0, h - h / 4, w, h / 4), grey ? QColor(160, 160, 160, 128) : QColor(30, 60, 250, 160));
    return p;
}

// The code stream inside a JP2 file: the contents of its "jp2c" box.
QByteArray codestream(const QByteArray &jp2)
{
    qsizetype at = 0;
    while (at + 8 <= jp2.size()) {
        const quint32 length = qFromBigEndian<quint32>(jp2.constData() + at);
        if (jp2.mid(at + 4, 4) == "jp2c")
            return jp2.mid(at + 8, length ? qsizetype(length) - 8 : -1);
        if (length < 8)
            break;
        at += length;
    }
    return {};
}

bool write(const QString &folder, const QString &name, const QByteArray &data)
{
    QFile f(folder + "/" + name);
    return !data.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "gif") != 0 && std::strcmp(argv[1], "jpeg2000") != 0)) {
        std::fprintf(stderr, "usage: image_seeds gif|jpeg2000 FOLDER\n");
        return 2;
    }
    const bool gif = std::strcmp(argv[1], "gif") == 0;
    const QString folder = QString::fromLocal8Bit(argv[2]);
    struct Seed {
        const char *name;
        int w, h;
        bool alpha, grey;
        double quality;
    };
    const Seed seeds[] = {
        {"one", 1, 1, false, false, 1.0},    {"disc", 61, 37, true, false, 1.0},  {"grey", 16, 24, false, true, 0.5},
        {"lossy", 40, 40, true, false, 0.3}, {"wide", 130, 3, false, false, 0.9},
    };
    bool ok = true;
    for (const Seed &s : seeds) {
        const QByteArray data =
            image::encodeImage(picture(s.w, s.h, s.alpha, s.grey),
                               gif ? image::EncodeFormat::GIF : image::EncodeFormat::JPEG2000, s.quality);
        ok = write(folder, QString::fromLatin1(s.name), data) && ok;
        if (!gif)
            ok = write(folder, QString::fromLatin1(s.name) + ".j2k", codestream(data)) && ok;
    }
    if (gif) {
        // The same picture stored interlaced: the image descriptor's flag.
        QByteArray data = image::encodeImage(picture(20, 19, true, false), image::EncodeFormat::GIF, 1.0);
        const qsizetype desc = data.indexOf(QByteArray("\x2c\x00\x00\x00\x00", 5), 13);
        if (desc > 0 && desc + 9 < data.size())
            data[desc + 9] = char(data[desc + 9] | 0x40);
        ok = write(folder, QStringLiteral("interlaced"), data) && ok;
    }
    if (!gif) {
        using j2kstreams::Stream;
        Stream tiles;
        tiles.width = 100, tiles.height = 70, tiles.tileWidth = tiles.tileHeight = 32, tiles.components = 3;
        Stream styled;
        styled.components = 2, styled.precinctExponent = 4, styled.cocBlockExponent = 4;
        styled.tilePrecinctExponent = 5, styled.layers = 3;
        Stream deep;
        deep.precision = 16, deep.levels = 0;
        ok = write(folder, QStringLiteral("tiles.j2k"), j2kstreams::codestream(tiles)) && ok;
        ok = write(folder, QStringLiteral("styled.j2k"), j2kstreams::codestream(styled)) && ok;
        ok = write(folder, QStringLiteral("deep"), j2kstreams::jp2(deep)) && ok;
        ok = write(folder, QStringLiteral("palette"), j2kstreams::jp2(Stream(), 3)) && ok;
    }
    return ok ? 0 : 1;
}
