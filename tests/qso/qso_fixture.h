#pragma once

// A log database with own stations, QSOs and the linked temporary tables, on the data module's log
// connection; the message boxes are answered and recorded by the data module's fixture.

#include "core/fixtures/log_db_fixture.h"

class QsoTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A QSO with the own ids.
    void AddQSO(int nr, int myQth = 1, int myCond = 0, int myEvent = 0);
    QString Text(const QString &sql) { return Scalar(sql).toString(); }
    int Int(const QString &sql) { return Scalar(sql).toInt(); }
    QString DBIDS() { return Text("SELECT INFO FROM VERSION WHERE ID = \"DBIDS\""); }
};
