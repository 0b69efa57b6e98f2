#pragma once

// The band and mode groups the report tests build their lists from.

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

} // namespace tnk::test
