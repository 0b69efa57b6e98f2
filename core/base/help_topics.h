#pragma once

#include <QString>
#include <QStringList>

// Every help page the program opens. A window names its page through one of these, so that the list
// below is the whole set and every page of it is delivered in each language.
namespace tnk::help {

inline constexpr char Introduction[] = "Overview/Introduction.htm";
inline constexpr char NewInVersion5[] = "Overview/Readme Text V5.htm";
inline constexpr char CreateLogDatabase[] = "Database/Create a new Logbook Database.htm";
inline constexpr char SaveRestoreDatabase[] = "Database/Save Restore Tarnwick Database.htm";
inline constexpr char RoundTableQSO[] = "Features/Round Table QSO Support.htm";
inline constexpr char CallbookDatabase[] = "Callbook DB Support.htm";
inline constexpr char QSOEntryVarStat[] = "QSO Entry/Frame QSO Entry Var Stat.htm";
inline constexpr char QSOEntryOptions[] = "QSO Entry/Option Edit QSO.htm";
inline constexpr char QSLManager[] = "QSO Entry/QSL Manager.htm";
inline constexpr char OwnStation[] = "My_QTH.htm";
inline constexpr char QSOGroups[] = "Qso Groups/QSO Groups Text.htm";
inline constexpr char QueryDialog[] = "Logbook/Query Dialog.htm";
inline constexpr char DataModel[] = "Tools/Data Model.htm";
inline constexpr char PivotTables[] = "Pivot Tables.htm";
inline constexpr char StatisticViews[] = "Statistics/Statistic Views.htm";
inline constexpr char PrintQSLCards[] = "Printing/Print QSL Cards.htm";
inline constexpr char ImportQSOs[] = "Import QSOs.htm";
inline constexpr char ExportRows[] = "Export.htm";
inline constexpr char TelnetSupport[] = "Internet and Telnet/Telnet Support.htm";
inline constexpr char QSOEntryWindow[] = "QSO Entry/Frame of QSO Entry Window.htm";
inline constexpr char LogbookView[] = "Logbook/Logbook View.htm";
inline constexpr char CountryTable[] = "Country Table.htm";
inline constexpr char WorldMap[] = "Features/Mapnew.htm";
inline constexpr char CWType[] = "Features/CW Type.htm";
inline constexpr char InformationTable[] = "Features/InormationTable.htm";
inline constexpr char DateTimeSimulation[] = "Features/Date and Time Simulation.htm";
inline constexpr char LOTWSupport[] = "LOTW Support/LOTW Support.htm";
inline constexpr char LOTWPreparation[] = "LOTW Support/LOTW Preparation.htm";
inline constexpr char LOTWDetail[] = "LOTW Support/LOTW Detail.htm";

// The table of contents of a help folder.
inline constexpr char Contents[] = "contents.htm";

// Every page above, the table of contents first.
const QStringList &Pages();

// A topic with an anchor inside its page.
inline QString At(const char *page, const char *anchor)
{
    return QString::fromUtf8(page) + QLatin1Char('#') + QString::fromUtf8(anchor);
}

} // namespace tnk::help
