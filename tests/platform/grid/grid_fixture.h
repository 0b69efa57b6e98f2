#pragma once

// A small log of QSOs (number, call, band, mode, QSL flag) in a fresh database for the grid's tests.

#include "platform/dataset/dataset.h"

#include <QTemporaryDir>

namespace tnk::test {

// LOG(NR, CALL, BAND, MODE, QSL): rows given as "nr,call,band,mode,qsl"; an empty mode is NULL.
void CreateGridLog(jet::Connection &db, const QString &file, const QStringList &rows);
// Six QSOs on 20M and 40M in CW and SSB, one without a mode.
QStringList SixGridQSOs();
// Opens "SELECT * FROM LOG ORDER BY NR" on the data set.
void OpenGridLog(dataset::TDataSet &ds, jet::Connection &db, int batchSize = 100);

} // namespace tnk::test
