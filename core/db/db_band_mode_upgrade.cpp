// Brings the bands and modes of a log made before they followed the ADIF enumeration up to it, once:
// missing bands and modes are added under new ids, and delivered edges that were never edited are
// widened. Ids never change, and what the operator edited or added stays as it is.

#include "core/base/logging.h"
#include "core/db/db_upgrade.h"

#include "core/db/adif_enumerations.h"
#include "core/db/ado_connection.h"
#include "core/db/lookup_domain.h"
#include "platform/jet/connection.h"

#include <QHash>
#include <QSet>

namespace {

struct TStoredRange {
    qint32 ID = 0;
    qint32 Low = 0;
    qint32 High = 0;
};

} // namespace

bool TUpdateDBVersion::CompleteBandsAndModes()
{
    const tnk::jet::Params marker = {{QStringLiteral("ID"), QLatin1String(kBandModeVersionID)}};
    const QVariant done = m_log.Scalar(QStringLiteral("select Info from Version where ID = :ID"), marker);
    if (done.isValid() && !VersionBelow(done.toString(), kBandModeVersion))
        return false;

    bool added = false;
    tnk::jet::Connection &jet = m_log.Jet();
    jet.beginTransaction();
    try {
        // Bands by name; a band of another name may hold the same frequencies: it stays beside.
        QHash<QString, TStoredRange> bands;
        qint32 highestBand = 0;
        {
            tnk::jet::Query rows =
                m_log.OpenQuery(QStringLiteral("select BandID, Band, Low_Freq, High_Freq from Bands"));
            while (rows.next()) {
                const qint32 id = rows.value(0).toInt();
                highestBand = std::max(highestBand, id);
                bands.insert(rows.value(1).toString().trimmed().toUpper(),
                             {id, rows.value(2).toInt(), rows.value(3).toInt()});
            }
        }
        for (const TDeliveredRange &band : DeliveredBands()) {
            const auto stored = bands.constFind(QString::fromLatin1(band.Name).toUpper());
            if (stored == bands.constEnd()) {
                if (highestBand >= kMaxBandID)
                    continue;
                m_log.Execute(QStringLiteral("INSERT INTO Bands (BandID, Band, Low_Freq, High_Freq) "
                                             "VALUES (:ID, :Name, :Low, :High)"),
                              {{QStringLiteral("ID"), ++highestBand},
                               {QStringLiteral("Name"), QLatin1String(band.Name)},
                               {QStringLiteral("Low"), band.Low},
                               {QStringLiteral("High"), band.High}});
                added = true;
            } else if (band.FormerHigh != 0 && stored->Low == band.FormerLow &&
                       stored->High == band.FormerHigh) {
                m_log.Execute(
                    QStringLiteral("UPDATE Bands SET Low_Freq = :Low, High_Freq = :High WHERE BandID = :ID"),
                    {{QStringLiteral("Low"), band.Low},
                     {QStringLiteral("High"), band.High},
                     {QStringLiteral("ID"), stored->ID}});
            }
        }
        // Band-plan ranges are widened with their bands where they are as delivered.
        for (const TDeliveredRange &range : DeliveredBandPlan()) {
            if (range.FormerHigh == 0)
                continue;
            m_log.Execute(
                QStringLiteral("UPDATE BandPlan SET Low_Freq = :Low, High_Freq = :High WHERE BandPlanID = "
                               ":ID AND Mode = :Mode AND Low_Freq = :FormerLow AND High_Freq = :FormerHigh"),
                {{QStringLiteral("Low"), range.Low},
                 {QStringLiteral("High"), range.High},
                 {QStringLiteral("ID"), range.ID},
                 {QStringLiteral("Mode"), QLatin1String(range.Name)},
                 {QStringLiteral("FormerLow"), range.FormerLow},
                 {QStringLiteral("FormerHigh"), range.FormerHigh}});
        }

        // Modes by name and by what they stand for in the enumeration (PACKET is PKT).
        QSet<QString> modeNames;
        QSet<QString> modeForms;
        qint32 highestMode = 0;
        const auto formOf = [](const QString &name) {
            QString mode;
            QString submode;
            AdifFormOfLogMode(name, mode, submode);
            return mode.isEmpty() ? QString() : mode + u'/' + submode;
        };
        {
            tnk::jet::Query rows = m_log.OpenQuery(QStringLiteral("select ModeID, Mode from Modes"));
            while (rows.next()) {
                highestMode = std::max(highestMode, rows.value(0).toInt());
                const QString name = rows.value(1).toString().trimmed();
                modeNames.insert(name.toUpper());
                modeForms.insert(formOf(name));
            }
        }
        for (const TDeliveredMode &mode : DeliveredModes()) {
            const QString name = QString::fromLatin1(mode.Name);
            if (modeNames.contains(name.toUpper()) || modeForms.contains(formOf(name)) ||
                highestMode >= kMaxModeID)
                continue;
            m_log.Execute(QStringLiteral("INSERT INTO Modes (ModeID, Mode) VALUES (:ID, :Name)"),
                          {{QStringLiteral("ID"), ++highestMode}, {QStringLiteral("Name"), name}});
            added = true;
        }

        if (done.isValid())
            m_log.Execute(QStringLiteral("UPDATE Version SET Info = :Info WHERE ID = :ID"),
                          {{QStringLiteral("Info"), QLatin1String(kBandModeVersion)},
                           {QStringLiteral("ID"), QLatin1String(kBandModeVersionID)}});
        else
            m_log.Execute(QStringLiteral("INSERT INTO Version (ID, Info) VALUES (:ID, :Info)"),
                          {{QStringLiteral("ID"), QLatin1String(kBandModeVersionID)},
                           {QStringLiteral("Info"), QLatin1String(kBandModeVersion)}});
        jet.commit();
    } catch (...) {
        jet.rollback();
        throw;
    }
    // The cross tables have a row per band and mode: made anew by the preparation that follows.
    if (added) {
        for (const char *table : {"BandXREF", "ModeXREF"}) {
            if (jet.tableExists(QLatin1String(table)))
                RunLogged(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
        }
    }
    return added;
}
