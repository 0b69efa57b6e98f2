#include "core/base/help_topics.h"

namespace tnk::help {

const QStringList &Pages()
{
    static const QStringList pages = [] {
        QStringList list;
        for (const char *page :
             {Contents,         Introduction,       NewInVersion5,   CreateLogDatabase, SaveRestoreDatabase,
              RoundTableQSO,    CallbookDatabase,   QSOEntryVarStat, QSOEntryOptions,   QSLManager,
              OwnStation,       QSOGroups,          QueryDialog,     DataModel,         PivotTables,
              StatisticViews,   PrintQSLCards,      ImportQSOs,      ExportRows,        TelnetSupport,
              QSOEntryWindow,   LogbookView,        CountryTable,    WorldMap,          CWType,
              InformationTable, DateTimeSimulation, LOTWSupport,     LOTWPreparation,   LOTWDetail})
            list << QString::fromUtf8(page);
        return list;
    }();
    return pages;
}

} // namespace tnk::help
