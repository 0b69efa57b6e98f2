#pragma once

// A small log database written in Jet DDL and Jet inserts: four QSOs, their call-book and QTH rows,
// bands, modes, sort rules and report band groups.

#include "platform/jet/connection.h"

#include <QString>
#include <QVariant>

namespace tnk::jet::test {

// Creates the fixture tables and rows on an open connection.
void createLogFixture(Connection &db);

// Rows of a query as text: values joined by ",", rows by " / ", NULL as "<null>".
QString rowsText(Query &q);
QString rowsText(Connection &db, const QString &jetSql, const Params &params = {});
QString valueText(const QVariant &v);

} // namespace tnk::jet::test
