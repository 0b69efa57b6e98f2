/*
 * Writes the parsed country entities into the country tables inside one transaction. A first pass
 * gives each DXCC entity its id, its names and an information row; a second turns the prefixes of
 * all entities, WAE areas included, into search arguments that point at information rows. Writer
 * hands out ids from counters that start at zero, so the tables must exist and be empty. It also
 * remembers the information rows and arguments already written, which is how equal information is
 * shared and repeated prefixes collapse into one argument.
 */
#include "tools/country_db_writer.h"

#include "platform/jet/connection.h"
#include "tools/country_schema.h"

#include <QDate>
#include <QHash>
#include <QPair>
#include <map>
#include <tuple>

namespace tnk::ctygen {

namespace {

struct Continent {
    const char *abbr;
    const char *english;
    const char *german;
};

// The position in this array plus one is the ContinentID, so reordering the rows changes the ids:
// EU, the fourth row, gets 4. The names are decoded as UTF-8.
const Continent continents[] = {
    {"AF", "Africa", "Afrika"},
    {"AN", "Antarctica", "Antarktis"},
    {"AS", "Asia", "Asien"},
    {"EU", "Europe", "Europa"},
    {"NA", "North America", "Nordamerika"},
    {"OC", "Oceania", "Ozeanien"},
    {"SA", "South America", "Südamerika"},
};

struct Info {
    int continentID = 0;
    int itu = 0;
    QString wae;
    int waz = 0;
    double longitude = 0;
    double latitude = 0;
    double timeDiff = 0;

    // Must name each field: one left out would let two different sets of values share a row.
    auto key() const { return std::make_tuple(continentID, itu, wae, waz, longitude, latitude, timeDiff); }
};

class Writer {
public:
    explicit Writer(tnk::jet::Connection &db) : m_db(db) {}

    // Returns 0 for an abbreviation not in the array; nothing is thrown, and the 0 goes into the
    // information row as it is.
    int continentID(const QString &abbr) const
    {
        for (int i = 0; i < int(std::size(continents)); ++i)
            if (abbr == QLatin1String(continents[i].abbr))
                return i + 1;
        return 0;
    }

    // Both languages share one StrID, which callers store in their name columns. The text is cut
    // to the 80 characters of the Str column.
    int addDesignation(const QString &english, const QString &german)
    {
        const int id = ++m_lastStrID;
        const QString sql =
            QStringLiteral("INSERT INTO Ctry_Str_Tab (StrID, LanguageID, Str) VALUES (:id, :l, :s)");
        m_db.execute(sql, {{"id", id}, {"l", EnglishLanguageID}, {"s", english.left(80)}});
        m_db.execute(sql, {{"id", id}, {"l", GermanLanguageID}, {"s", german.left(80)}});
        return id;
    }

    // Information rows are shared between all that carry the same values.
    int infoRow(const Info &info)
    {
        const auto key = info.key();
        if (const auto found = m_infoIds.find(key); found != m_infoIds.end())
            return found->second;
        // Ids run from 1 without gaps, since the map grows by one with each new row. That leaves 0
        // free to mark an argument without information of its own.
        const int id = int(m_infoIds.size()) + 1;
        m_infoIds.emplace(key, id);
        m_db.execute(
            QStringLiteral("INSERT INTO Ctry_Info_Tab (CtryInfoID, ContinentID, ITU, WAE, WAZ, Longitude, "
                           "Latitude, TimeDiff) VALUES (:id, :c, :itu, :wae, :waz, :lon, :lat, :tz)"),
            {{"id", id},
             {"c", info.continentID},
             {"itu", info.itu},
             {"wae", info.wae},
             {"waz", info.waz},
             {"lon", info.longitude},
             {"lat", info.latitude},
             {"tz", info.timeDiff}});
        return id;
    }

    Info infoOf(const CtyEntity &e, const QString &wae) const
    {
        Info info;
        info.continentID = continentID(e.continent);
        info.itu = e.ituZone;
        info.waz = e.cqZone;
        info.longitude = e.longitude;
        info.latitude = e.latitude;
        info.timeDiff = e.timeOffset;
        info.wae = wae;
        return info;
    }

    // Works on a copy, so the base values stay intact for the next prefix. The optionals are
    // tested for presence, not value, so an override of 0 still counts.
    static Info withOverrides(Info info, const CtyOverrides &o, int continentID)
    {
        if (o.cqZone)
            info.waz = *o.cqZone;
        if (o.ituZone)
            info.itu = *o.ituZone;
        if (o.latitude)
            info.latitude = *o.latitude;
        if (o.longitude)
            info.longitude = *o.longitude;
        if (o.continent)
            info.continentID = continentID;
        if (o.timeOffset)
            info.timeDiff = *o.timeOffset;
        return info;
    }

    void addArgument(const CtyPrefix &prefix, int ctryInfoID, int dxccID, bool waeArea)
    {
        const QString mask = MaskOfPrefix(prefix);
        // The WAE areas repeat calls that their DXCC entity lists too: the area's information wins,
        // whichever of the two the file names first.
        const auto key = qMakePair(dxccID, mask);
        if (const auto known = m_argumentOf.constFind(key); known != m_argumentOf.constEnd()) {
            // The stored flag tells who wrote the argument first and is not changed here. That is
            // enough because a dxccID belongs to one ordinary entity, whose prefixes come in one
            // run: either an area was first and the flag blocks the entity, or the entity is
            // through before the area arrives. Between two of the same kind the later one wins.
            if (waeArea || !known->second)
                m_db.execute(
                    QStringLiteral("UPDATE DXCC_Prefix_Tab SET CtryInfoID = :info WHERE DXCCRefID = :id"),
                    {{"info", ctryInfoID}, {"id", known->first}});
            return;
        }
        const int refID = ++m_lastRefID;
        m_argumentOf.insert(key, qMakePair(refID, waeArea));
        // A prefix comes without dates, so each argument gets the same wide span for the two NOT
        // NULL date columns.
        m_db.execute(
            QStringLiteral("INSERT INTO DXCC_Prefix_Tab (DXCCRefID, CtryInfoID, DXCC_Pref_Str, First_Char, "
                           "From_date, To_date) VALUES (:id, :info, :mask, :first, :from, :to)"),
            {{"id", refID},
             {"info", ctryInfoID},
             {"mask", mask},
             {"first", mask.left(1)},
             {"from", QDate(1900, 1, 1)},
             {"to", QDate(2999, 12, 31)}});
        m_db.execute(QStringLiteral("INSERT INTO DXCCREF (DXCCRefID, DXCCID) VALUES (:ref, :dxcc)"),
                     {{"ref", refID}, {"dxcc", dxccID}});
    }

    int arguments() const { return m_lastRefID; }
    int infoRows() const { return int(m_infoIds.size()); }

private:
    tnk::jet::Connection &m_db;
    int m_lastStrID = 0;
    int m_lastRefID = 0;
    QHash<QPair<int, QString>, QPair<int, bool>> m_argumentOf; // argument id, written by a WAE area
    std::map<decltype(Info().key()), int> m_infoIds;
};

} // namespace

// The closing star is added unquoted, so it acts as the wildcard: DL becomes DL*, while the exact
// call DL1ABC stays DL1ABC.
QString MaskOfPrefix(const CtyPrefix &prefix)
{
    // Metacharacters of the mask language are quoted; calls and prefixes hold none in practice.
    static const QString meta = QStringLiteral("\"#$*+<=>?@()\\");
    QString mask;
    for (QChar ch : prefix.text) {
        if (meta.contains(ch))
            mask += QLatin1Char('"');
        mask += ch;
    }
    if (!prefix.exact)
        mask += QLatin1Char('*');
    return mask.left(80);
}

WriteStats WriteCountryData(const QList<CtyEntity> &entities, tnk::jet::Connection &db)
{
    Writer w(db);
    WriteStats stats;
    db.beginTransaction();
    try {
        for (const Continent &c : continents) {
            const int strID = w.addDesignation(QString::fromUtf8(c.english), QString::fromUtf8(c.german));
            db.execute(
                QStringLiteral("INSERT INTO Continent_Tab (ContinentID, Continent_Abbr, Continent_Name) "
                               "VALUES (:id, :abbr, :name)"),
                {{"id", w.continentID(QString::fromLatin1(c.abbr))}, {"abbr", c.abbr}, {"name", strID}});
        }

        // Entities first, so that the WAE-only areas find theirs by ADIF number.
        QHash<int, int> dxccOfAdif;
        QHash<int, QString> waeOfDxcc;
        // Keyed by address: both loops run over the same unchanged list, so &e is the same in
        // each.
        QHash<const CtyEntity *, int> dxccOfEntity;
        int lastDXCCID = 0;
        for (const CtyEntity &e : entities) {
            if (e.waeOnly)
                continue;
            const int dxccID = ++lastDXCCID;
            const int strID = w.addDesignation(e.name, e.name);
            const QString abbr = e.primaryPrefix.left(10);
            // Entities of Europe count for WAE under their own prefix.
            const QString wae = e.continent == QLatin1String("EU") ? abbr.left(8) : QString();
            const int infoID = w.infoRow(w.infoOf(e, wae));
            db.execute(QStringLiteral(
                           "INSERT INTO DXCC_Tab (DXCCID, DXCC_Abbr, DXCC_Name, Country_Name, Deleted, "
                           "CtryInfoID, DXCC_Code) VALUES (:id, :abbr, :name, :cname, 'N', :info, :code)"),
                       {{"id", dxccID},
                        {"abbr", abbr},
                        {"name", strID},
                        {"cname", strID},
                        {"info", infoID},
                        {"code", e.adif}});
            // The first entity with a number keeps it. Entities without one (adif 0) are left out,
            // so a WAE area without a number finds 0 and throws below.
            if (e.adif > 0 && !dxccOfAdif.contains(e.adif))
                dxccOfAdif.insert(e.adif, dxccID);
            waeOfDxcc.insert(dxccID, wae);
            dxccOfEntity.insert(&e, dxccID);
            ++stats.entities;
        }

        for (const CtyEntity &e : entities) {
            int dxccID = 0;
            Info base;
            int baseInfoID = 0; // information of the entity itself: arguments without overrides carry none
            if (e.waeOnly) {
                dxccID = dxccOfAdif.value(e.adif, 0);
                if (dxccID == 0)
                    throw CtyFileError(QStringLiteral("WAE area %1 has no DXCC entity with ADIF number %2")
                                           .arg(e.primaryPrefix)
                                           .arg(e.adif)
                                           .toStdString());
                base = w.infoOf(e, e.primaryPrefix.left(8));
            } else {
                dxccID = dxccOfEntity.value(&e);
                base = w.infoOf(e, waeOfDxcc.value(dxccID));
                baseInfoID = w.infoRow(base);
            }
            for (const CtyPrefix &p : e.prefixes) {
                const Info info = Writer::withOverrides(
                    base, p.overrides, p.overrides.continent ? w.continentID(*p.overrides.continent) : 0);
                int infoID = w.infoRow(info);
                // For an entity in CQ zone 14, a prefix with (14) alone lands on the entity's own
                // row and gets 0, while (15) keeps the id of another row. Row ids start at 1, so a
                // WAE area, whose baseInfoID stays 0, never matches and its arguments keep the
                // area's information.
                if (infoID == baseInfoID)
                    infoID = 0;
                w.addArgument(p, infoID, dxccID, e.waeOnly);
            }
        }
        db.commit();
    } catch (...) {
        // Reached by database errors and by a WAE area without its entity alike; the exception
        // goes on to the caller after the inserts are undone.
        db.rollback();
        throw;
    }
    stats.arguments = w.arguments();
    stats.infoRows = w.infoRows();
    return stats;
}

} // namespace tnk::ctygen
