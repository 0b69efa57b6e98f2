#pragma once

// The band and mode groups the report tests build their lists from.

#include "core/db/ado_connection.h"
#include "stats/report_list.h"

#include <QString>
#include <initializer_list>

namespace tnk::test {

// A group of the table rows with these ids, joined by op.
inline TStatGroup Group(const QString &name, std::initializer_list<qint32> ids, QChar op = u'|')
{
    TStatGroup g;
    g.name = name;
    for (qint32 id : ids)
        g.members.push_back({id, op});
    return g;
}

// Builds a list that names no description table: its rows come from its own keys, no log is read.
inline void BuildWithoutLog(TStatReportList &list, const TTextMeasure &measure = {})
{
    TZDQ_ADOConnection noLog;
    list.Build(noLog, measure);
}

} // namespace tnk::test
