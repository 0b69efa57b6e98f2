#pragma once

// The primitives of layer files: little-endian integers, "T"/"F" Booleans, length-prefixed ANSI
// strings, rectangles and points.

#include "map/geo_objects.h"
#include "map/globe_style.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

// Reading past the end of the data.
class TGlobeStreamEnd : public std::runtime_error {
public:
    TGlobeStreamEnd() : std::runtime_error("unexpected end of the layer data") {}
};

constexpr qint16 LYR_VERSION = 1029;

class TGlobeStreamWriter {
public:
    void WriteByte(quint8 v) { fData.append(char(v)); }
    void WriteSmallInt(qint16 v);
    void WriteInteger(qint32 v);
    void WriteBoolean(bool v) { WriteByte(v ? 'T' : 'F'); }
    // Longer strings are cut at 255 characters.
    void WriteShortString(const QString &s);
    void WriteRect(const TGlobeRect &r);
    void WritePoint(const TGlobePoint &p, bool heights);
    void WriteCompressedPoint(const TGlobePoint &p, bool heights);
    void WritePen(const TGlobePen &pen);
    void WriteBrush(const TGlobeBrush &brush);
    void WriteFont(const TGlobeFont &font);
    const QByteArray &Data() const { return fData; }

private:
    QByteArray fData;
};

class TGlobeStreamReader {
public:
    explicit TGlobeStreamReader(QByteArray data, qint16 version = LYR_VERSION)
        : Version(version), fData(std::move(data))
    {
    }
    // The version of the file being read; the records depend on it.
    qint16 Version;

    quint8 ReadByte();
    qint8 ReadShortInt() { return qint8(ReadByte()); }
    qint16 ReadSmallInt();
    qint32 ReadInteger();
    bool ReadBoolean() { return ReadByte() == 'T'; }
    QString ReadShortString();
    TGlobeRect ReadRect();
    TGlobePoint ReadPoint(bool heights);
    TGlobePoint ReadCompressedPoint(bool heights);
    TGlobePen ReadPen();
    TGlobeBrush ReadBrush();
    TGlobeFont ReadFont();

    qsizetype Position() const { return fPos; }
    void Seek(qsizetype pos) { fPos = pos; }
    qsizetype Size() const { return fData.size(); }
    bool AtEnd() const { return fPos >= fData.size(); }

private:
    void need(qsizetype n) const;
    // Read only through const access: a shared copy of the file is never detached.
    const QByteArray fData;
    qsizetype fPos = 0;
};
