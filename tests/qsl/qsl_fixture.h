#pragma once

// A log database for the QSL tests, with fresh QSL information, actions and band and mode lists.

#include "core/fixtures/log_db_fixture.h"

#include <QString>

namespace tnk::test {

struct QslQso {
    int nr = 0;
    int callId = 1;
    int band = 5; // 20m
    int mode = 3; // CW
    int myQth = 1;
    int qthId = 0; // 0: the QSO number
    int sent = 0;
    int card = 0;
    int lotw = 0;
    QString action;
    QString dxcc;

    // Chained setters: QslQso(1).Band(7).Sent().
    explicit QslQso(int number) : nr(number) {}
    QslQso &Call(int id) { return callId = id, *this; }
    QslQso &Band(int id) { return band = id, *this; }
    QslQso &Mode(int id) { return mode = id, *this; }
    QslQso &MyQth(int id) { return myQth = id, *this; }
    QslQso &Qth(int id) { return qthId = id, *this; }
    QslQso &Sent() { return sent = 1, *this; }
    QslQso &Card(int value = 1) { return card = value, *this; }
    QslQso &Lotw() { return lotw = 1, *this; }
    QslQso &Action(const QString &a) { return action = a, *this; }
    QslQso &Dxcc(const QString &d) { return dxcc = d, *this; }
};

class QslTest : public DataModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // One QSO with its own worked-QTH row (unless that row exists).
    void AddQso(const QslQso &q);
    // A call-book row.
    void AddCall(int callId, const QString &call, const QString &dxcc, int prefixNr = 0,
                 const QString &manager = QString());
};

} // namespace tnk::test
