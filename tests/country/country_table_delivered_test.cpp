// Deleting an entity of the delivered country database touches nothing of the others, and the edit
// survives a restart on the same program folder.

#include "country/country_table.h"

#include "core/base/delivered_files.h"
#include "core/base/settings_file.h"
#include "core/db/ado_connection.h"
#include "country/country_db.h"
#include "support/test_support.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The comparison below covers these tables and allows deletions in some of them; a table that is
// not listed goes unchecked.
const char *const tables[] = {"Language_Tab",    "Ctry_Str_Tab", "Continent_Tab",   "DXCC_Tab",
                              "DXCC_Prefix_Tab", "DXCCREF",      "Region_Info_Tab", "Ctry_Prefix_Tab",
                              "RegionREF",       "Ctry_Info_Tab"};

// Every row of every table, each as one line of its values.
QMap<QString, QSet<QString>> snapshot()
{
    // Rows are kept as sets, so their order does not matter and set differences show what came or
    // went. Identical rows fold into one.
    QMap<QString, QSet<QString>> all;
    for (const char *table : tables) {
        tnk::jet::Query q = GetCtryDBConnection().OpenQuery(QStringLiteral("select * from ") + table);
        QSet<QString> rows;
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < q.columnCount(); ++c)
                values << q.value(c).toString();
            // The test splits these lines again and reads the first two columns, which hold ids
            // there, so a bar inside a later text cannot shift them.
            rows.insert(values.join(u'|'));
        }
        all.insert(QString::fromLatin1(table), rows);
    }
    return all;
}

// Collects the first column of the result, so the statement has to select the id first; repeated
// ids count once.
QSet<int> ids(const QString &sql)
{
    QSet<int> result;
    tnk::jet::Query q = GetCtryDBConnection().OpenQuery(sql);
    while (q.next())
        result.insert(q.value(0).toInt());
    return result;
}

// Counts information rows that no entity, argument or region points to.
int unreferencedInfoRows()
{
    return GetCtryDBConnection()
        .Scalar("select count(*) from Ctry_Info_Tab I where "
                "not exists (select 1 from DXCC_Tab where CtryInfoID = I.CtryInfoID) and "
                "not exists (select 1 from DXCC_Prefix_Tab where CtryInfoID = I.CtryInfoID) and "
                "not exists (select 1 from Region_Info_Tab where CtryInfoID = I.CtryInfoID)")
        .toInt();
}

} // namespace

// Uses a copy of the delivered database, where ids and row counts are not fixed. It therefore
// compares complete snapshots before and after the deletion instead of expecting literal numbers.
TEST(DeliveredCountryTable, DeletingKChangesOnlyKsOwnRowsAndSurvivesARestart)
{
    tnk::test::TempHome home;
    ResetSettingsIni();
    const QString copy = home.file("VORAVI.VOZ");
    ASSERT_TRUE(QFile::copy(TNK_COUNTRY_DB, copy));
    // QFile::copy takes over the source's permissions, and a read-only original would make the
    // deletion fail.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    CtryLanguageID() = 2;
    ASSERT_TRUE(GetCtryDBForm().OpenCTRYDB(SettingsIni(), copy, false));

    // A missing K gives a null value, which toInt turns into 0; the next check stops the test
    // then.
    const int k = GetCtryDBConnection().Scalar("select DXCCID from DXCC_Tab where DXCC_Abbr = 'K'").toInt();
    ASSERT_GT(k, 0);
    const int unreferencedBefore = unreferencedInfoRows();
    // K's own rows: the arguments that stand for K alone and every link of K
    const QSet<int> ownArgs =
        ids(QStringLiteral("select R.DXCCRefID from DXCCREF R where R.DXCCID = %1 and "
                           "(select count(*) from DXCCREF R1 where R1.DXCCRefID = R.DXCCRefID) = 1")
                .arg(k));
    // Keeps the later loop over these ids from passing on an empty or tiny set.
    ASSERT_GT(ownArgs.size(), 1000);
    const auto before = snapshot();

    DeleteEntityRows(k);

    const auto after = snapshot();
    const QSet<int> argsAfter = ids("select DXCCRefID from DXCC_Prefix_Tab");
    for (const char *table : tables) {
        const QString name = QString::fromLatin1(table);
        // nothing written or changed, only rows gone
        EXPECT_TRUE((after[name] - before[name]).isEmpty()) << table;
        // For the three tables keyed here, a vanished row must belong to K. Rows of the
        // information and region tables may go, while a lost language, text or continent row is a
        // failure.
        for (const QString &gone : before[name] - after[name]) {
            const QStringList v = gone.split(u'|');
            if (name == "DXCC_Tab")
                EXPECT_EQ(v[0].toInt(), k);
            else if (name == "DXCCREF")
                EXPECT_EQ(v[1].toInt(), k) << gone.toStdString();
            else if (name == "DXCC_Prefix_Tab")
                EXPECT_TRUE(ownArgs.contains(v[0].toInt())) << gone.toStdString();
            else if (name != "Ctry_Info_Tab" && name != "Region_Info_Tab" && name != "Ctry_Prefix_Tab" &&
                     name != "RegionREF")
                ADD_FAILURE() << "row of " << table << " deleted: " << gone.toStdString();
        }
    }
    // The loop above shows that no foreign argument went; this one shows that K's own really did.
    for (int arg : ownArgs)
        EXPECT_FALSE(argsAfter.contains(arg));
    // The delivered data may already hold unused rows, so the check is that the deletion adds
    // none, not that there are none.
    EXPECT_LE(unreferencedInfoRows(), unreferencedBefore);

    // a restart on the same folder keeps the edited copy
    DestroyCtryDBForm();
    // The edited copy is already present in the program folder and has to be left as it is.
    CopyMissingDeliveredFiles({QFileInfo(QString(TNK_COUNTRY_DB)).absolutePath()});
    ASSERT_TRUE(GetCtryDBForm().OpenCTRYDB(SettingsIni(), copy, false));
    // Null means that the query found no row: K has not come back with the restart.
    EXPECT_TRUE(GetCtryDBConnection().Scalar("select DXCCID from DXCC_Tab where DXCC_Abbr = 'K'").isNull());
    DestroyCtryDBForm();
    ResetSettingsIni();
}
