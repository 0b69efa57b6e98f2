#pragma once

// The values a column's filter list offers, read from the log: each value once, dates as the grid
// shows and compares them, band names in band order.

#include <QString>
#include <QVariantList>

namespace tnk::jet {
class Connection;
}

// Empty when the table or stored query or its column is unknown (the names come from definition
// files) or the statement cannot be read; where is a condition of the caller's own making or empty.
QVariantList ColumnFilterValues(tnk::jet::Connection &db, const QString &table, const QString &field,
                                const QString &where = QString());
// Puts a list of band names in the order of the log's bands; any other list stays as it is.
void SortBandsInBandOrder(QVariantList &values);
