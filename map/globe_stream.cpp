#include "map/globe_stream.h"

#include <QtEndian>

#include <algorithm>
#include <limits>

void TGlobeStreamWriter::WriteSmallInt(qint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    fData.append(b, 2);
}

void TGlobeStreamWriter::WriteInteger(qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    fData.append(b, 4);
}

void TGlobeStreamWriter::WriteShortString(const QString &s)
{
    const QByteArray bytes = s.toLatin1().left(255);
    WriteByte(quint8(bytes.size()));
    fData.append(bytes);
}

void TGlobeStreamWriter::WriteRect(const TGlobeRect &r)
{
    WriteInteger(qint32(r.X));
    WriteInteger(qint32(r.Y));
    WriteInteger(qint32(std::min<qint64>(r.Width, std::numeric_limits<qint32>::max())));
    WriteInteger(qint32(std::min<qint64>(r.Height, std::numeric_limits<qint32>::max())));
}

void TGlobeStreamWriter::WritePoint(const TGlobePoint &p, bool heights)
{
    WriteInteger(p.Lon);
    WriteInteger(p.Lat);
    if (heights)
        WriteInteger(p.Height);
}

void TGlobeStreamWriter::WriteCompressedPoint(const TGlobePoint &p, bool heights)
{
    WriteSmallInt(qint16(p.Lon / qint32(GU_MINUTE)));
    WriteSmallInt(qint16(p.Lat / qint32(GU_MINUTE)));
    if (heights)
        WriteSmallInt(qint16(p.Height / qint32(GU_MINUTE)));
}

void TGlobeStreamWriter::WritePen(const TGlobePen &pen)
{
    WriteInteger(qint32(pen.Color));
    WriteByte(pen.Style);
    WriteInteger(pen.Width);
    WriteByte(quint8(pen.Unit));
}

void TGlobeStreamWriter::WriteBrush(const TGlobeBrush &brush)
{
    WriteInteger(qint32(brush.Color));
    WriteInteger(qint32(brush.BkColor));
    WriteByte(brush.Style);
}

void TGlobeStreamWriter::WriteFont(const TGlobeFont &font)
{
    WriteInteger(qint32(font.Color));
    WriteByte(quint8(font.Unit));
    WriteSmallInt(font.Size);
    WriteSmallInt(font.Angle);
    WriteByte(font.Style);
    WriteShortString(font.Name);
}

void TGlobeStreamReader::need(qsizetype n) const
{
    if (fPos < 0 || n > fData.size() - fPos)
        throw TGlobeStreamEnd();
}

quint8 TGlobeStreamReader::ReadByte()
{
    need(1);
    return quint8(fData.constData()[fPos++]);
}

qint16 TGlobeStreamReader::ReadSmallInt()
{
    need(2);
    const qint16 v = qFromLittleEndian<qint16>(fData.constData() + fPos);
    fPos += 2;
    return v;
}

qint32 TGlobeStreamReader::ReadInteger()
{
    need(4);
    const qint32 v = qFromLittleEndian<qint32>(fData.constData() + fPos);
    fPos += 4;
    return v;
}

QString TGlobeStreamReader::ReadShortString()
{
    const int n = ReadByte();
    need(n);
    const QString s = QString::fromLatin1(fData.constData() + fPos, n);
    fPos += n;
    return s;
}

TGlobeRect TGlobeStreamReader::ReadRect()
{
    TGlobeRect r;
    r.X = ReadInteger();
    r.Y = ReadInteger();
    r.Width = ReadInteger();
    r.Height = ReadInteger();
    return r;
}

TGlobePoint TGlobeStreamReader::ReadPoint(bool heights)
{
    TGlobePoint p;
    p.Lon = ReadInteger();
    p.Lat = ReadInteger();
    if (heights)
        p.Height = ReadInteger();
    return p;
}

namespace {

// Arc-minutes to globe units; the largest counts lie beyond the earth and beyond 32 bits: they stop
// at the edge of the range.
qint32 fromMinutes(qint16 minutes)
{
    return qint32(std::clamp<qint64>(qint64(minutes) * GU_MINUTE, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

} // namespace

TGlobePoint TGlobeStreamReader::ReadCompressedPoint(bool heights)
{
    TGlobePoint p;
    p.Lon = fromMinutes(ReadSmallInt());
    p.Lat = fromMinutes(ReadSmallInt());
    if (heights)
        p.Height = fromMinutes(ReadSmallInt());
    return p;
}

TGlobePen TGlobeStreamReader::ReadPen()
{
    TGlobePen pen;
    pen.Color = TColorValue(ReadInteger());
    pen.Style = ReadByte();
    if (Version >= 1024) {
        pen.Width = ReadInteger();
        pen.Unit = UnitFromOrdinal(ReadByte());
    } else {
        pen.Width = ReadByte();
        pen.Unit = TGlobeUnitTypes::Pixel;
    }
    return pen;
}

TGlobeBrush TGlobeStreamReader::ReadBrush()
{
    TGlobeBrush brush;
    brush.Color = TColorValue(ReadInteger());
    brush.BkColor = Version >= 1029 ? TColorValue(ReadInteger()) : brush.Color;
    brush.Style = ReadByte();
    return brush;
}

TGlobeFont TGlobeStreamReader::ReadFont()
{
    TGlobeFont font;
    font.Color = TColorValue(ReadInteger());
    font.Unit = UnitFromOrdinal(ReadByte());
    font.Size = ReadSmallInt();
    font.Angle = ReadSmallInt();
    font.Style = ReadByte();
    font.Name = ReadShortString();
    return font;
}
