#include "logview/ui/filter_values.h"

#include "country/band_list.h"
#include "logview/logging.h"
#include "logview/report_query.h"
#include "platform/jet/connection.h"
#include "platform/jet/jet_types.h"

#include <QDateTime>

#include <algorithm>
#include <vector>

QVariantList ColumnFilterValues(tnk::jet::Connection &db, const QString &table, const QString &field,
                                const QString &where)
{
    QVariantList values;
    if (table.isEmpty() || field.isEmpty() || !db.tableOrViewExists(table))
        return values;
    bool known = false, isDate = false;
    for (const tnk::jet::ColumnInfo &c : db.columns(table))
        if (c.name.compare(field, Qt::CaseInsensitive) == 0) {
            known = true;
            isDate = c.type == tnk::jet::JetType::DateTime;
        }
    if (!known)
        return values;
    const QString column = tnk::jet::quotedName(table) + u'.' + tnk::jet::quotedName(field);
    QString sql =
        QStringLiteral("SELECT DISTINCT ") + column + QStringLiteral(" FROM ") + tnk::jet::quotedName(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY ") + column;
    try {
        if (!tnk::logview::IsReadOnlyStatement(db, sql))
            return values;
        tnk::jet::Query q = db.query(sql);
        while (q.next()) {
            // Dates are kept as day numbers; the list offers them as the grid's rows hold them.
            const QVariant v = q.value(0);
            if (v.typeId() == QMetaType::QDateTime) {
                values << QVariant(tnk::jet::fromJetDate(tnk::jet::toJetDate(v.toDateTime())));
            } else if (isDate && !v.isNull() && v.canConvert<double>()) {
                values << QVariant(tnk::jet::fromJetDate(v.toDouble()));
            } else {
                values << v;
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcLogview) << "filter values not read:" << e.what();
    }
    SortBandsInBandOrder(values);
    return values;
}

void SortBandsInBandOrder(QVariantList &values)
{
    TTKBand &bands = GetBandList();
    std::vector<std::pair<int, QVariant>> keyed;
    keyed.reserve(size_t(values.size()));
    for (const QVariant &v : std::as_const(values)) {
        if (v.isNull())
            continue;
        if (v.typeId() != QMetaType::QString)
            return;
        const int index = bands.IndexOfName(v.toString().trimmed());
        if (index < 0)
            return;
        keyed.emplace_back(index, v);
    }
    if (keyed.empty())
        return;
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QVariantList sorted;
    for (const QVariant &v : std::as_const(values))
        if (v.isNull())
            sorted << v; // blanks lead, as the statement gave them
    for (const auto &entry : keyed)
        sorted << entry.second;
    values = sorted;
}
