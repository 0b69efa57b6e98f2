// The exact calls of the country file resolve to what their own entry says, on the delivered database
// built from that file; and the call forms around them that the file does not list.

#include "core/base/settings_file.h"
#include "country/callsign_analyser.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country/prefix_scanners.h"
#include "delivered_db_fixture.h"
#include "support/test_support.h"
#include "tools/cty_file.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

using tnk::ctygen::CtyEntity;

class ListedCalls : public DeliveredCountryDBTest {
protected:
    const QDate qsoDate{2023, 6, 1};
};

struct Listed {
    QString entity; // abbreviation of the DXCC entity
    int cqZone = 0;
    QString wae;
    bool inArea = false;
};

// Every exact call of the file with what its entry says. A call that a WAE area and its entity both
// list belongs to the area.
QHash<QString, Listed> listedCalls()
{
    const QList<CtyEntity> entities = tnk::ctygen::readCountryFiles(QStringLiteral(TNK_CTY_DIR "/cty.dat"),
                                                                    QStringLiteral(TNK_CTY_DIR "/cty.csv"));
    QHash<int, QString> entityOfAdif;
    for (const CtyEntity &e : entities)
        if (!e.waeOnly && !entityOfAdif.contains(e.adif))
            entityOfAdif.insert(e.adif, e.primaryPrefix);
    QHash<QString, Listed> calls;
    for (const CtyEntity &e : entities) {
        Listed entry;
        entry.inArea = e.waeOnly;
        entry.entity = e.waeOnly ? entityOfAdif.value(e.adif) : e.primaryPrefix;
        // An area counts under its own prefix; an entity of Europe under its prefix.
        entry.wae = e.waeOnly || e.continent == QLatin1String("EU") ? e.primaryPrefix : QString();
        for (const auto &p : e.prefixes) {
            if (!p.exact)
                continue;
            const auto known = calls.constFind(p.text);
            if (known != calls.constEnd() && (known->inArea || !entry.inArea))
                continue;
            entry.cqZone = p.overrides.cqZone.value_or(e.cqZone);
            calls.insert(p.text, entry);
        }
    }
    return calls;
}

// Resolves each call and returns one line per call that is not taken by its own entry, or whose entity,
// CQ zone or WAE area differs from it.
QStringList misses(const QHash<QString, Listed> &calls, const QDate &date)
{
    TTKCtryInfo &info = GetCtryInfo();
    QStringList lines;
    for (auto it = calls.constBegin(); it != calls.constEnd(); ++it) {
        info.SetCall(it.key(), date);
        const QString entity = info.GetDXCCAbbr();
        const int zone = info.GetWAZ();
        const QString wae = info.GetWAE();
        const QString argument = info.DXScanner()->BestMask();
        const Listed &want = it.value();
        if (argument != it.key() || entity != want.entity || zone != want.cqZone || wae != want.wae)
            lines << QStringLiteral("%1: %2 zone %3 WAE '%4' by '%5', listed %6 zone %7 WAE '%8'")
                         .arg(it.key(), entity)
                         .arg(zone)
                         .arg(wae, argument, want.entity)
                         .arg(want.cqZone)
                         .arg(want.wae);
    }
    lines.sort();
    return lines;
}

TEST_F(ListedCalls, ExactCallsWithSlashResolveAsTheirEntrySays)
{
    const QHash<QString, Listed> all = listedCalls();
    QHash<QString, Listed> withSlash;
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
        if (it.key().contains(QLatin1Char('/')))
            withSlash.insert(it.key(), it.value());
    ASSERT_GT(withSlash.size(), 1000) << "the country file lists too few calls with '/'";

    const QStringList failed = misses(withSlash, qsoDate);
    EXPECT_TRUE(failed.isEmpty()) << failed.size() << " of " << withSlash.size()
                                  << " listed calls with '/' resolve otherwise:\n"
                                  << failed.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListedCalls, ExactCallsWithoutSlashResolveAsTheirEntrySays)
{
    const QHash<QString, Listed> all = listedCalls();
    QHash<QString, Listed> plain;
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
        if (!it.key().contains(QLatin1Char('/')))
            plain.insert(it.key(), it.value());
    ASSERT_GT(plain.size(), 1000);

    const QStringList failed = misses(plain, qsoDate);
    EXPECT_TRUE(failed.isEmpty()) << failed.size() << " of " << plain.size()
                                  << " listed calls resolve otherwise:\n"
                                  << failed.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListedCalls, UnlistedFormsResolveByTheirParts)
{
    const struct {
        const char *call;
        const char *entity; // "" for none
    } cases[] = {
        // Fiji's island designators: the island only where the file lists the station.
        {"3D2ABC/R", "3D2"},
        {"3D2ABC/C", "3D2"},
        {"3D2CR/C", "3D2/C"},
        // A single letter before the call is the country's prefix.
        {"K/DL1ABC", "K"},
        {"W/DL1ABC", "K"},
        {"R/DL1ABC", "UA"},
        {"U/DL1ABC/P", "UA"},
        // A maritime or aeronautical mobile that the file does not list has no country.
        {"DL1ABC/AM", ""},
    };
    TTKCtryInfo &info = GetCtryInfo();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(info.SetCall(QString::fromLatin1(c.call), qsoDate), *c.entity ? 1 : 0);
        EXPECT_EQ(info.GetDXCCAbbr().toStdString(), c.entity);
    }
}

TEST_F(ListedCalls, LighthouseSuffixKeepsTheBaseCallsEntityAndPrefix)
{
    const struct {
        const char *call, *entity, *wpx;
    } cases[] = {
        {"DL1ABC/LH", "DL", "DL1"},
        {"G4ABC/LH", "G", "G4"},
        {"K1ABC/LH", "K", "K1"},
        {"EA8/DL1ABC/LH", "EA8", "EA8"},
        // only the lighthouse: other two letters behind the call, and LH before it, stay prefixes
        {"DL1ABC/LX", "LX", "LX0"},
        {"LH/DL1ABC", "LA", "LH0"},
    };
    TTKCtryInfo &info = GetCtryInfo();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(info.SetCall(QString::fromLatin1(c.call), qsoDate), 1);
        EXPECT_EQ(info.GetDXCCAbbr().toStdString(), c.entity);
        EXPECT_EQ(LogKey().WPXPrefix.toStdString(), c.wpx);
    }
}

} // namespace
