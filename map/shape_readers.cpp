#include "map/shape_readers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <shapefil.h>

namespace {

TGlobePoint fromDegrees(double lon, double lat)
{
    return PointFromDegrees(std::clamp(lon, -180.0, 180.0), std::clamp(lat, -90.0, 90.0));
}

// The first text field of the matching ".dbf", for titles; empty when there is none.
QStringList dbfTitles(const QString &shpName, int count)
{
    QStringList titles;
    const QString base = shpName.left(shpName.size() - 4);
    DBFHandle dbf = DBFOpen(QFile::encodeName(base + ".dbf").constData(), "rb");
    if (!dbf)
        return titles;
    int field = -1;
    for (int i = 0; i < DBFGetFieldCount(dbf) && field < 0; ++i) {
        char name[12] = {};
        if (DBFGetFieldInfo(dbf, i, name, nullptr, nullptr) == FTString)
            field = i;
    }
    const int records = DBFGetRecordCount(dbf);
    for (int i = 0; i < count; ++i)
        titles << (field >= 0 && i < records
                       ? QString::fromLatin1(DBFReadStringAttribute(dbf, i, field)).trimmed()
                       : QString());
    DBFClose(dbf);
    return titles;
}

} // namespace

bool TGlobeSHPReader::Open(const QString &fileName)
{
    Clear();
    Filename = fileName;
    Name = QFileInfo(fileName).completeBaseName();
    SHPHandle shp = SHPOpen(QFile::encodeName(fileName).constData(), "rb");
    if (!shp) {
        ErrorString = QStringLiteral("Cannot open %1").arg(fileName);
        return false;
    }
    int count = 0, type = 0;
    SHPGetInfo(shp, &count, &type, nullptr, nullptr);
    const QStringList titles = dbfTitles(fileName, count);
    for (int i = 0; i < count; ++i) {
        SHPObject *s = SHPReadObject(shp, i);
        if (!s)
            continue;
        auto object = std::make_unique<TGeoDataObject>();
        object->Title = titles.value(i);
        object->PresenterID = 1;
        const int t = s->nSHPType;
        object->Closed = t == SHPT_POLYGON || t == SHPT_POLYGONZ || t == SHPT_POLYGONM;
        if (t == SHPT_POINT || t == SHPT_POINTZ || t == SHPT_POINTM) {
            if (s->nVertices > 0)
                object->Location = fromDegrees(s->padfX[0], s->padfY[0]);
        } else {
            const int parts = std::max(1, s->nParts);
            for (int p = 0; p < parts; ++p) {
                const int start = s->nParts > 0 ? s->panPartStart[p] : 0;
                const int end = s->nParts > 0 && p + 1 < s->nParts ? s->panPartStart[p + 1] : s->nVertices;
                TGlobeChain chain;
                for (int v = std::max(0, start); v < std::min(end, s->nVertices); ++v)
                    chain.push_back(fromDegrees(s->padfX[v], s->padfY[v]));
                if (!chain.empty())
                    object->Chains.push_back(std::move(chain));
            }
        }
        SHPDestroyObject(s);
        Add(std::move(object));
    }
    SHPClose(shp);
    return true;
}

bool TGlobeMIFReader::Open(const QString &fileName)
{
    Filename = fileName;
    Name = QFileInfo(fileName).completeBaseName();
    QFile mif(fileName);
    if (!mif.open(QIODevice::ReadOnly)) {
        ErrorString = mif.errorString();
        return false;
    }
    QByteArray midText;
    QFile mid(fileName.left(fileName.size() - 4) +
              (fileName.endsWith(QLatin1String(".MIF")) ? ".MID" : ".mid"));
    if (mid.open(QIODevice::ReadOnly))
        midText = mid.readAll();
    return Parse(mif.readAll(), midText);
}

namespace {

// A line of the MID file split at the delimiter, quotes honoured.
QStringList midColumns(const QString &line, QChar delimiter)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == delimiter && !quoted) {
            out << cur.trimmed();
            cur.clear();
        } else
            cur += c;
    }
    out << cur.trimmed();
    return out;
}

} // namespace

bool TGlobeMIFReader::Parse(const QByteArray &mifBytes, const QByteArray &midBytes)
{
    Clear();
    const QStringList lines = QString::fromLatin1(mifBytes).split(QLatin1Char('\n'));
    const QStringList midLines = QString::fromLatin1(midBytes).split(QLatin1Char('\n'));
    QChar delimiter = u'\t';
    int record = 0;
    int i = 0;
    const auto next = [&]() -> QStringList {
        while (i < lines.size()) {
            const QString l = lines[i++].trimmed();
            if (!l.isEmpty())
                return l.split(QRegularExpression(QStringLiteral("\\s+")));
        }
        return {};
    };
    const auto number = [](const QStringList &words, int k, bool &ok) {
        ok = k < words.size();
        return ok ? words[k].toDouble(&ok) : 0.0;
    };
    // the header up to "Data"
    bool data = false;
    while (i < lines.size() && !data) {
        const QString l = lines[i++].trimmed();
        if (l.startsWith(QLatin1String("Delimiter"), Qt::CaseInsensitive)) {
            const qsizetype q = l.indexOf(QLatin1Char('"'));
            if (q >= 0 && q + 1 < l.size())
                delimiter = l[q + 1];
        }
        data = l.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0;
    }
    if (!data) {
        ErrorString = QStringLiteral("no Data section");
        return false;
    }
    const auto title = [&]() {
        const QString line = record < midLines.size() ? midLines[record] : QString();
        ++record;
        return midColumns(line.trimmed(), delimiter).value(0);
    };
    const auto readPoints = [&](int count, TGlobeChain &chain) {
        for (int k = 0; k < count; ++k) {
            const QStringList w = next();
            bool ok1 = false, ok2 = false;
            const double x = number(w, 0, ok1), y = number(w, 1, ok2);
            if (!ok1 || !ok2)
                return false;
            chain.push_back(fromDegrees(x, y));
        }
        return true;
    };
    while (i < lines.size()) {
        const QStringList w = next();
        if (w.isEmpty())
            break;
        const QString kind = w[0].toLower();
        auto object = std::make_unique<TGeoDataObject>();
        object->PresenterID = 1;
        bool ok = true, ok2 = true;
        if (kind == u"point") {
            const double x = number(w, 1, ok), y = number(w, 2, ok2);
            object->Location = fromDegrees(x, y);
        } else if (kind == u"line") {
            const double x1 = number(w, 1, ok), y1 = number(w, 2, ok2);
            bool ok3 = false, ok4 = false;
            const double x2 = number(w, 3, ok3), y2 = number(w, 4, ok4);
            ok = ok && ok2 && ok3 && ok4;
            object->Chains.push_back({fromDegrees(x1, y1), fromDegrees(x2, y2)});
        } else if (kind == u"pline" || kind == u"region") {
            object->Closed = kind == u"region";
            int parts = 1;
            const bool multiple =
                w.size() > 1 && w[1].compare(QLatin1String("multiple"), Qt::CaseInsensitive) == 0;
            if (object->Closed || multiple) {
                parts = int(number(w, multiple ? 2 : 1, ok));
            }
            for (int p = 0; ok && p < std::clamp(parts, 0, 100000); ++p) {
                int count = 0;
                if (!object->Closed && !multiple)
                    count = int(number(w, 1, ok));
                else {
                    const QStringList c = next();
                    count = int(number(c, 0, ok));
                }
                TGlobeChain chain;
                ok = ok && count >= 0 && count <= 10000000 && readPoints(count, chain);
                object->Chains.push_back(std::move(chain));
            }
        } else {
            // styles and other clauses belong to the object before
            continue;
        }
        if (!ok) {
            ErrorString = QStringLiteral("broken object near line %1").arg(i);
            return false;
        }
        object->Title = title();
        Add(std::move(object));
    }
    return true;
}
