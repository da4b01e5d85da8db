#pragma once

// Small JPEG 2000 files written by hand, for the tests and the fuzzers'
// seeds: any layout of tiles, components, resolution levels, code blocks,
// precincts and layers, with empty packets, so a file of a few hundred bytes
// can describe a picture of any size and still decode.
#include <QByteArray>

#include <algorithm>

namespace j2kstreams {

inline void be16(QByteArray &s, quint32 v)
{
    s += char(v >> 8);
    s += char(v);
}

inline void be32(QByteArray &s, quint32 v)
{
    be16(s, v >> 16);
    be16(s, v & 0xffff);
}

// A code stream with a tile-part of empty packets for each tile: small, and
// decodable as it stands, however large a picture its headers describe.
struct Stream {
    quint32 width = 64, height = 64, tileWidth = 0, tileHeight = 0; // 0: one tile
    int components = 1, precision = 8, levels = 5, blockExponent = 6;
    int precinctExponent = -1; // -1: the largest precincts
    int layers = 1;
    // A COD in each tile-part header, with these precincts (-1: none).
    int tilePrecinctExponent = -1;
    // A COC for component 0 in the main header, with these code blocks.
    int cocBlockExponent = -1;
};

inline QByteArray coding(int levels, int blockExponent, int precinctExponent)
{
    QByteArray s;
    s += char(levels);
    s += char(blockExponent - 2);
    s += char(blockExponent - 2);
    s += char(0);
    s += char(1); // reversible 5/3
    if (precinctExponent >= 0)
        for (int r = 0; r <= levels; ++r)
            s += char(precinctExponent | precinctExponent << 4);
    return s;
}

inline QByteArray codSegment(const Stream &j, int precinctExponent)
{
    const QByteArray spcod = coding(j.levels, j.blockExponent, precinctExponent);
    QByteArray s("\xff\x52", 2);
    be16(s, quint32(2 + 1 + 4 + spcod.size()));
    s += char(precinctExponent >= 0 ? 1 : 0);
    s += char(0); // progression order
    be16(s, quint32(j.layers));
    s += char(0); // no colour transform
    return s + spcod;
}

inline QByteArray codestream(const Stream &j)
{
    QByteArray s("\xff\x4f\xff\x51", 4);
    be16(s, quint32(38 + 3 * j.components));
    be16(s, 0);
    for (quint32 v : {j.width, j.height, 0u, 0u, j.tileWidth ? j.tileWidth : j.width,
                      j.tileHeight ? j.tileHeight : j.height, 0u, 0u})
        be32(s, v);
    be16(s, quint32(j.components));
    for (int c = 0; c < j.components; ++c) {
        s += char(j.precision - 1);
        s += char(1);
        s += char(1);
    }
    s += codSegment(j, j.precinctExponent);
    if (j.cocBlockExponent > 0) {
        const QByteArray spcoc = coding(j.levels, j.cocBlockExponent, -1);
        s += QByteArray("\xff\x53", 2);
        be16(s, quint32(2 + 2 + spcoc.size()));
        s += char(0); // component 0
        s += char(0);
        s += spcoc;
    }
    const int bands = 3 * j.levels + 1;
    s += QByteArray("\xff\x5c", 2);
    be16(s, quint32(3 + bands));
    s += char(0x40); // no quantisation, two guard bits
    for (int b = 0; b < bands; ++b)
        s += char(0x48);
    const QByteArray tileHeader = j.tilePrecinctExponent >= 0 ? codSegment(j, j.tilePrecinctExponent) : QByteArray();
    const int data = 64;
    const quint32 tileW = j.tileWidth ? j.tileWidth : j.width, tileH = j.tileHeight ? j.tileHeight : j.height;
    const quint32 tiles = std::min<quint32>(((j.width + tileW - 1) / tileW) * ((j.height + tileH - 1) / tileH), 4096);
    for (quint32 t = 0; t < tiles; ++t) {
        s += QByteArray("\xff\x90", 2);
        be16(s, 10);
        be16(s, t);
        be32(s, quint32(12 + tileHeader.size() + 2 + data));
        s += char(0);
        s += char(1);
        s += tileHeader;
        s += QByteArray("\xff\x93", 2);
        s += QByteArray(data, '\0');
    }
    s += QByteArray("\xff\xd9", 2);
    return s;
}

inline QByteArray box(const char *type, const QByteArray &contents)
{
    QByteArray s;
    be32(s, quint32(8 + contents.size()));
    return s + type + contents;
}

// The stream in a JP2 file; `paletteChannels` adds a palette of one entry.
inline QByteArray jp2(const Stream &j, int paletteChannels = 0)
{
    QByteArray ihdr;
    be32(ihdr, j.height);
    be32(ihdr, j.width);
    be16(ihdr, quint32(j.components));
    ihdr += char(j.precision - 1);
    ihdr += QByteArray("\x07\x00\x00", 3);
    QByteArray header = box("ihdr", ihdr) + box("colr", QByteArray("\x01\x00\x00\x00\x00\x00\x11", 7));
    if (paletteChannels > 0) {
        QByteArray pclr;
        be16(pclr, 1);
        pclr += char(paletteChannels);
        pclr += QByteArray(paletteChannels, '\x07') + QByteArray(paletteChannels, '\x80');
        QByteArray cmap;
        for (int c = 0; c < paletteChannels; ++c) {
            be16(cmap, 0);
            cmap += char(1);
            cmap += char(c);
        }
        header += box("pclr", pclr) + box("cmap", cmap);
    }
    return QByteArray("\x00\x00\x00\x0cjP  \r\n\x87\n", 12) + box("ftyp", QByteArray("jp2 \0\0\0\0jp2 ", 12)) +
           box("jp2h", header) + box("jp2c", codestream(j));
}

} // namespace j2kstreams
