/*
 * Writes a small log table and opens a data set on it, for tests to share. CreateGridLog comes
 * first, and OpenGridLog then reads through the same connection.
 */
#include "grid_fixture.h"

namespace tnk::test {

void CreateGridLog(jet::Connection &db, const QString &file, const QStringList &rows)
{
    db.open(file, jet::OpenMode::CreateNew);
    db.execute("CREATE TABLE LOG (NR INTEGER NOT NULL PRIMARY KEY, CALL TEXT(15), BAND TEXT(10), "
               "MODE TEXT(10), QSL TEXT(1))");
    db.beginTransaction();
    for (const QString &row : rows) {
        // split keeps empty parts, so "6,ON4FF,20M,,1" still gives five fields and its mode
        // becomes NULL; a row needs all five.
        const QStringList v = row.split(u',');
        db.execute(
            "INSERT INTO LOG (NR, CALL, BAND, MODE, QSL) VALUES (?, ?, ?, ?, ?)",
            jet::Params::positional({v[0].toInt(), v[1], v[2], v[3].isEmpty() ? QVariant() : v[3], v[4]}));
    }
    db.commit();
}

QStringList SixGridQSOs()
{
    return {"1,DL1AA,20M,CW,1", "2,G3BB,40M,SSB,0", "3,F5CC,20M,SSB,0",
            "4,OK1DD,20M,CW,1", "5,I2EE,40M,CW,0",  "6,ON4FF,20M,,1"};
}

void OpenGridLog(dataset::TDataSet &ds, jet::Connection &db, int batchSize)
{
    ds.SetConnection(&db);
    ds.SetSQL("SELECT * FROM LOG ORDER BY NR");
    ds.SetBatchSize(batchSize);
    ds.Open();
}

} // namespace tnk::test
