// The steps of the upgrade that turn a version-4 or early version-5 log database into the current
// schema: the copies made before, the version-5 tables, the own-station split and the report table.

#include "core/base/logging.h"
#include "core/db/db_upgrade.h"

#include "core/base/dialog_hooks.h"
#include "core/base/file_operations.h"
#include "core/base/process_exit.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "core/db/sql_script.h"
#include "core/db/stored_queries.h"
#include "core/seams/country_seam.h"
#include "core/seams/stats_seam.h"
#include "platform/files/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <map>

namespace {

// Abort ends the program; OK and Ignore go on.
void AbortOnRequest(TMsgBox::StandardButton answer)
{
    // Both failure dialogs offer Abort as the default button, so a plain Enter ends the program
    // instead of migrating without a copy. Every other answer returns to the caller, which then
    // goes on.
    if (answer != TMsgBox::Abort)
        return;
    // The throw after ProcessExit keeps control from falling back into the migration should that
    // call return.
    ProcessExit(999);
    throw TFatalExit(999);
}

// Text of a field cut to the width of its new column. Trimming comes before the cut, so outer
// blanks use up none of the length: "  ABCDE " with length 4 gives "ABCD", with trim off "  AB". A
// NULL field gives an empty string, and text shorter than the limit stays whole.
QString Cut(const QVariant &value, int length, bool trim = true)
{
    const QString text = value.toString();
    return (trim ? text.trimmed() : text).left(length);
}

} // namespace

// Builds a free name next to the log, so no earlier copy is overwritten. For "My.Log.mdb" and the
// suffix "_V5" it tries "My.Log_V5.MDB", then "My.Log_V5-1.MDB", "My.Log_V5-2.MDB" and so on. Only
// the last extension is dropped, so dots inside the name survive.
QString TUpdateDBVersion::CopyTargetName(const QString &suffix) const
{
    const QFileInfo info(m_log.Database());
    const QString stem = QDir(info.path()).filePath(info.completeBaseName() + suffix);
    QString target = stem + QStringLiteral(".MDB");
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = stem + u'-' + QString::number(n) + QStringLiteral(".MDB");
    return target;
}

// Copies the version 4 file and moves the program over to the copy, which leaves the old file
// untouched for the old program. If copying fails and the user does not abort, the log is not
// switched and the upgrade goes on in the original file.
void TUpdateDBVersion::MigrateV4ToV5()
{
    // Taken before the switch to the copy, because the OrigDB entry at the end must name the file
    // the log came from.
    const QString oldName = m_log.Database();
    const QFileInfo info(oldName);
    // Folder and prefix come from the old name and stay the same after the switch.
    // ExportPrivateStatistics and TellStatisticKeysWait both build the path of the export file
    // from them.
    UpgradeState().V5MigrationFolder = info.path();
    UpgradeState().V5TextDriverPrefix =
        QStringLiteral("[Text;Database=") + UpgradeState().V5MigrationFolder + QStringLiteral(";HDR=YES].");
    // For "Log.mdb" the prefix is "LogV5Mig_". TellStatisticKeysWait takes an empty prefix as the
    // sign that there is no export to report.
    UpgradeState().V5MigrationPrefix = info.completeBaseName() + QStringLiteral("V5Mig_");

    const QString newName = CopyTargetName(QStringLiteral("_V5"));
    // Zero means the copy succeeded; any other result leads to the question whether to go on
    // without one.
    if (ShellCopyFile(oldName, newName) != 0) {
        const QString text = FormatWithTexts(
            TranslateText(QStringLiteral("Your Version 4 DB:")) + QStringLiteral("\r\n\r\n   %s\r\n\r\n") +
                TranslateText(QStringLiteral("could not be saved !")) + QStringLiteral("\r\n\r\n") +
                TranslateText(QStringLiteral("Please save it manually !")) +
                QStringLiteral("\r\n\r\nIf you have already made a save copy of your "
                               "DB\r\npress IGNORE \r\n") +
                TranslateText(QStringLiteral("else press ABORT")),
            {oldName});
        AbortOnRequest(ShowMessageBox(m_module.Values().MainWindowHandle,
                                      {TMsgBox::Critical, QString(), text,
                                       TMsgBox::Ok | TMsgBox::Abort | TMsgBox::Ignore, TMsgBox::Abort}));
    } else {
        const QString text = FormatWithTexts(
            TranslateText(QStringLiteral("Your Version 4 DB:")) + QStringLiteral("\r\n\r\n  %s\r\n\r\n") +
                TranslateText(QStringLiteral("was copied to :")) + QStringLiteral("\r\n\r\n  %s\r\n\r\n") +
                TranslateText(QStringLiteral(
                    "for use with Version 5. Please do not open the DB %s with Tarnwick Version 4.")),
            {oldName, newName, newName});
        ShowMessageBox(m_module.Values().MainWindowHandle,
                       {TMsgBox::Warning, QString(), text, TMsgBox::Ok, TMsgBox::Ok});
        // The connection is closed before its file name changes and opened again only when the
        // program state and the settings name the copy too. With the LOGDB entry left out, the
        // settings would still point to the version 4 file. Only LogDBFileName is limited to 80
        // characters; the settings get the full path.
        m_log.Close();
        m_log.SetDatabase(newName);
        m_module.LogState().LogDBConnectionString = m_log.ConnectionString();
        m_module.LogState().LogDBFileName = newName.left(80);
        m_ini.WriteString(QStringLiteral("COMMON"), QStringLiteral("LOGDB"), newName);
        m_log.Open();
        // The version is read again from the reopened log, ahead of the test that follows.
        ReadVersion();
    }
    // The origin is recorded only in a log still below 0500. If the insert throws, the OrigDB row
    // is taken to exist and its Info is overwritten; a second failure is just logged, since the
    // upgrade can go on without this entry.
    if (VersionBelow(UpgradeState().LogDBVersion, "0500")) {
        const tnk::jet::Params params{{QStringLiteral("I"), oldName}};
        try {
            m_log.Execute(QStringLiteral("Insert into Version (ID,Info) values (\"OrigDB\", :I)"), params);
        } catch (const std::exception &e) {
            qCWarning(lcCoreDb) << "TUpdateDBVersion::MigrateV4ToV5:" << e.what();
            try {
                m_log.Execute(QStringLiteral("Update Version set Info = :I where ID = \"OrigDB\""), params);
            } catch (const std::exception &e) {
                qCWarning(lcCoreDb) << "TUpdateDBVersion::MigrateV4ToV5:" << e.what();
            }
        }
    }
}

// Unlike MigrateV4ToV5, this leaves the program on the original file: the upgrade changes the log
// in place and the "_BAK" file keeps the former state.
void TUpdateDBVersion::MakeSafetyCopy()
{
    const QString name = m_log.Database();
    const QString copy = CopyTargetName(QStringLiteral("_BAK"));
    if (ShellCopyFile(name, copy) != 0) {
        const QString text =
            FormatWithTexts(TranslateText(QStringLiteral(
                                "Your Version 4 DB:\r\n\r\n   %s\r\n\r\ncould not be saved !\r\n\r\nPlease "
                                "save it manually !\r\n\r\nIf you have already made a save copy of your "
                                "DB\r\npress IGNORE \r\nelse press ABORT")),
                            {name});
        AbortOnRequest(ShowMessageBox(m_module.Values().MainWindowHandle,
                                      {TMsgBox::Critical, QString(), text,
                                       TMsgBox::Ok | TMsgBox::Abort | TMsgBox::Ignore, TMsgBox::Abort}));
        // Reached with OK or Ignore: the upgrade continues without a copy, and the message
        // announcing one is left out.
        return;
    }
    ShowMessageBox(m_module.Values().MainWindowHandle,
                   {TMsgBox::Warning, QString(),
                    TranslateText(QStringLiteral(
                        "TARNWICK erstellt eine Sicherheitskopie der existierenden Datenbank.")) +
                        QStringLiteral("\r\n\r\n") + copy,
                    TMsgBox::Ok, TMsgBox::Ok});
}

// ---------------------------------------------------------------------------
// Step group A: version 5 tables and columns

void TUpdateDBVersion::ExportPrivateStatistics()
{
    // What the text driver would write for "SELECT ... INTO [Text;...]": a header and one quoted
    // line per statistic, read back by the statistic conflict resolution.
    const QString file = QDir(UpgradeState().V5MigrationFolder)
                             .filePath(UpgradeState().V5MigrationPrefix + QStringLiteral("Stat_Fields.TXT"));
    // An export left by an earlier run goes first. If the query or the write fails below, there is
    // then no file at all, rather than an old one that would be taken for the statistics of this
    // log.
    QFile::remove(file);
    try {
        tnk::jet::Query query =
            m_log.OpenQuery(QStringLiteral("SELECT StatID,Name,Field,DBTable,Stattable FROM Priv_Stat"));
        QString lines;
        // The lines are gathered in memory and written in one go after the last row, so a query
        // that breaks off halfway leaves no partial file.
        QTextStream stream(&lines);
        stream << "\"StatID\",\"Name\",\"Field\",\"DBTable\",\"Stattable\"\n";
        // NULL becomes an empty field without quotes, while an empty string becomes a pair of
        // quotes, so the two remain distinct. Quotes inside the text are doubled: a"b is written
        // as "a""b".
        const auto text = [](const QVariant &value) {
            return value.isNull() ? QString()
                                  : u'"' + value.toString().replace(u'"', QStringLiteral("\"\"")) + u'"';
        };
        // StatID is written bare and the four text columns quoted. A row with ID 12, Name A, Field
        // B, a NULL DBTable and Stattable C becomes 12,"A","B",,"C".
        while (query.next())
            stream << query.value(0).toString() << ',' << text(query.value(1)) << ',' << text(query.value(2))
                   << ',' << text(query.value(3)) << ',' << text(query.value(4)) << '\n';
        stream.flush();
        QString error;
        // A failed write is logged and not thrown, so the upgrade goes on without the export.
        if (!tnk::files::WriteFileWhole(file, lines.toUtf8(), &error))
            qCWarning(lcCoreDb) << "statistics not exported to" << file << error;
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "TUpdateDBVersion::ExportPrivateStatistics:" << e.what();
    }
}

// Deletes by Name alone, so any row of Priv_Stat that bears one of the listed names goes, whoever
// made it.
void TUpdateDBVersion::RemoveOldStatistics()
{
    const QStringList &names = UpgradeScripts::OldStatistics();
    QStringList marks;
    QVariantList values;
    // One placeholder per name, with the values in the same order: three names give "IN (?,?,?)".
    // Bound this way, names with quotes in them need no escaping.
    for (const QString &name : names) {
        marks.append(QStringLiteral("?"));
        values.append(name);
    }
    try {
        m_log.Execute(QStringLiteral("Delete From Priv_Stat where Name IN (") + marks.join(u',') + u')',
                      tnk::jet::Params::positional(values));
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "TUpdateDBVersion::RemoveOldStatistics:" << e.what();
    }
}

// The order matters in two places: the group test must see row -1 before it is deleted, and the
// export must read Priv_Stat before the version script runs and RemoveOldStatistics takes rows out
// of it.
void TUpdateDBVersion::UpgradeToVersion5()
{
    // Missing address ids become 0, the same value that MigrateMyConds later gets from a NULL
    // through toInt.
    RunLogged(QStringLiteral("Update MyCondsO set My_AddrID = 0 where My_AddrID is NULL"));
    const QString group = QStringLiteral("select GrpID from GrpName where GrpID = %1");
    // Three cases: with row -3 the groups are current and nothing runs; without -3 but with -1 the
    // older set is updated; with neither, the script for the full set runs.
    if (!HasRow(group.arg(-3))) {
        if (!HasRow(group.arg(-1)))
            RunScriptLogged(UpgradeScripts::TNKGroups());
        else
            RunScriptLogged(UpgradeScripts::UpdtGroup());
    }
    // Only now may row -1 go, as its presence chose the script above. The delete also runs when
    // neither script was needed.
    RunLogged(QStringLiteral("Delete from GrpName where GrpID = %1").arg(-1));
    ExportPrivateStatistics();
    ReconnectLog();
    RunScriptLogged(UpgradeScripts::Version500());
    ReloadStatistics();
    RemoveOldStatistics();
}

// ---------------------------------------------------------------------------
// Step group B: own stations

namespace {

// Case does not count, so rows that differ only in upper and lower case fall into one group. The
// spelling of the first row is the one that gets stored.
int CompareText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

// Needs only operator< of the type. Numbers are compared exactly, without tolerance: two latitudes
// that differ in the last digit make two groups.
template <class T> int CompareValue(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A missing date sorts before every valid one. Validity is settled first, so the values are
// compared only when both dates are valid or both are missing.
int CompareDate(const QDateTime &a, const QDateTime &b)
{
    if (a.isValid() != b.isValid())
        return a.isValid() ? 1 : -1;
    return CompareValue(a, b);
}

// The first key that differs decides.
int FirstDifference(std::initializer_list<int> results)
{
    // The callers list their keys in order of rank. Results 0, 0, -1, 1 give -1, and 0 comes back
    // only when all keys agree, which is what GroupItems takes as "same group".
    for (const int result : results)
        if (result != 0)
            return result;
    return 0;
}

// Station is not among the keys: rows that differ only there become one own station, stored with
// the Station of the first row.
int CompareQTH(const TMyCondItem &a, const TMyCondItem &b)
{
    return FirstDifference({CompareText(a.Call, b.Call), CompareText(a.Operator, b.Operator),
                            CompareText(a.QTH, b.QTH), CompareValue(a.TimeDiff, b.TimeDiff),
                            CompareValue(a.Latitude, b.Latitude), CompareValue(a.Longitude, b.Longitude),
                            CompareText(a.Locator, b.Locator), CompareText(a.LotwStation, b.LotwStation),
                            CompareValue(a.AddrID, b.AddrID)});
}

// Station is left out here as well, although it fills MY_Conditions; a merged group keeps the text
// of its first row.
int CompareConditions(const TMyCondItem &a, const TMyCondItem &b)
{
    return FirstDifference({CompareText(a.Antenna, b.Antenna), CompareText(a.Equipment, b.Equipment),
                            CompareText(a.Rig, b.Rig), CompareValue(a.Power, b.Power)});
}

// Both dates belong to the key, so the same event held at two times stays two events. Contest is
// not compared; the group keeps that of its first row.
int CompareEvent(const TMyCondItem &a, const TMyCondItem &b)
{
    return FirstDifference({CompareText(a.Station, b.Station), CompareText(a.Remark, b.Remark),
                            CompareDate(a.Start, b.Start), CompareDate(a.End, b.End)});
}

// Sorts the items by their keys, gives equal neighbours one group and numbers the groups densely.
void GroupItems(std::vector<TMyCondItem> &items, int (*compare)(const TMyCondItem &, const TMyCondItem &))
{
    // The sort must be stable: equal rows keep the order in which they were read, so the row that
    // represents a group is the one read first.
    std::stable_sort(items.begin(), items.end(),
                     [compare](const TMyCondItem &a, const TMyCondItem &b) { return compare(a, b) < 0; });
    // Each item arrives with a group number of its own. Going forward, the first number of a run
    // is handed down from neighbour to neighbour: sorted groups 2, 4, 1 with the first two rows
    // equal become 2, 2, 1.
    for (size_t i = 1; i < items.size(); ++i)
        if (compare(items[i - 1], items[i]) == 0)
            items[i].Group = items[i - 1].Group;
    // Maps the remaining numbers to 1, 2, 3 in order of first appearance, so 2, 2, 1 becomes 1, 1,
    // 2.
    std::map<qint32, qint32> dense;
    for (TMyCondItem &item : items) {
        const auto found = dense.find(item.Group);
        // Since C++17 the right side of an assignment is evaluated first, so the size is taken
        // before the new key enters the map. The first group therefore gets 0 + 1 = 1.
        item.Group = found != dense.end() ? found->second : dense[item.Group] = qint32(dense.size()) + 1;
    }
}

// Walks the sorted items: the first of each group gets a new id and is inserted, the others share it.
void InsertGroups(std::vector<TMyCondItem> &items, const std::function<qint32()> &nextId,
                  const std::function<void(const TMyCondItem &)> &insert)
{
    // Relies on GroupItems having put the members of a group side by side, since only the previous
    // item is looked at. Groups 1, 1, 2 cause two inserts, and the second item takes over the id
    // of the first.
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && items[i].Group == items[i - 1].Group) {
            items[i].NewID = items[i - 1].NewID;
            continue;
        }
        // The id must be set before the insert, which reads it from the item.
        items[i].NewID = nextId();
        insert(items[i]);
    }
}

// Finds the new id that replaces an old condition id. It is meaningful only after InsertGroups has
// run over the same list; an old id that is not in the list gives -1.
qint32 NewIdOf(const std::vector<TMyCondItem> &items, qint32 oldId)
{
    for (const TMyCondItem &item : items)
        if (item.OldCondID == oldId)
            return item.NewID;
    return -1;
}

} // namespace

// Splits each row of MYCONDSO into station, conditions and event, stores equal parts once and
// points the contacts at the new ids. Errors are not caught here, so a failing statement ends the
// step and passes to the caller.
void TUpdateDBVersion::MigrateMyConds()
{
    // The lists are members and would otherwise still hold the rows of an earlier run.
    m_qthItems.clear();
    m_condItems.clear();
    m_eventItems.clear();
    {
        // The enclosing block ends the query before the inserts and updates start on the same
        // connection.
        tnk::jet::Query query = m_log.OpenQuery(QStringLiteral("select * from MYCONDSO"));
        // A column the old table lacks reads as NULL, which turns into an empty text or 0 below,
        // so tables with fewer columns migrate too.
        const auto field = [&query](const char *name) {
            const int column = query.columnIndex(QLatin1String(name));
            return column < 0 ? QVariant() : query.value(column);
        };
        const auto date = [&query](const char *name) {
            const int column = query.columnIndex(QLatin1String(name));
            return column < 0 ? QDateTime() : query.dateTime(column);
        };
        qint32 position = 0;
        while (query.next()) {
            TMyCondItem row;
            row.OldCondID = field("MY_CONDID").toInt();
            // Starts every row as a group of its own, numbered from 1; GroupItems merges from
            // there. The three copies made next also share OldCondID, the only link between them
            // once each list is sorted its own way.
            row.Group = ++position;
            TMyCondItem qth = row, cond = row, event = row;
            qth.Call = Cut(field("MY_CALL"), 20);
            qth.Station = Cut(field("MY_STATION"), 20);
            qth.Operator = Cut(field("MY_OPERATOR"), 30);
            qth.QTH = Cut(field("MY_QTH"), 40);
            // The time difference keeps its fraction: half-hour zones exist.
            qth.TimeDiff = field("MY_TIMEDIFF").toDouble();
            qth.Latitude = field("MY_LATITUDE").toDouble();
            qth.Longitude = field("MY_LONGITUDE").toDouble();
            // Longer locators lose their finer digits: "JO62QM12" is stored as "JO62QM".
            qth.Locator = Cut(field("MY_QTHLOCATOR"), 6);
            qth.AddrID = field("MY_ADDRID").toInt();
            qth.LotwStation = Cut(field("MY_LOTWSTATION"), 40);
            // MY_STATION feeds all three parts: the station name here cut to 20 characters, the
            // name of the conditions and that of the event to 40.
            cond.Station = Cut(field("MY_STATION"), 40);
            cond.Rig = Cut(field("MY_RIG"), 40);
            cond.Antenna = Cut(field("MY_ANTENNA"), 40);
            // The only text taken untrimmed: leading blanks stay, count towards the 80 characters
            // and make a difference in CompareConditions.
            cond.Equipment = Cut(field("MY_EQUIPMENT"), 80, false);
            cond.Power = field("MY_POWER").toInt();
            event.Station = Cut(field("MY_STATION"), 40);
            event.Contest = Cut(field("MY_CONTEST"), 80);
            event.Remark = Cut(field("MY_REMARK"), 240);
            event.Start = date("MY_START");
            event.End = date("MY_END");
            m_qthItems.push_back(qth);
            m_condItems.push_back(cond);
            m_eventItems.push_back(event);
        }
    }
    GroupItems(m_qthItems, CompareQTH);
    GroupItems(m_condItems, CompareConditions);
    GroupItems(m_eventItems, CompareEvent);

    // An invalid date is bound as NULL, so an event without a start or an end keeps that field
    // empty.
    const auto dateValue = [](const QDateTime &value) {
        return value.isValid() ? QVariant(value) : QVariant();
    };
    // Conditions and events are inserted before the stations, because each MYQTH row stores the
    // new ids of both as its defaults.
    InsertGroups(
        m_condItems, [this] { return m_module.NextWCondID(); },
        [this](const TMyCondItem &item) {
            m_log.Execute(
                QStringLiteral("INSERT INTO WCONDS (MY_WCONDID, MY_Conditions, MY_RIG, MY_ANTENNA, "
                               "MY_EQUIPMENT, MY_COND_DESCRIPTION, MY_POWER) Values (:ID, :C, :R, :A, "
                               ":E, :D, :P)"),
                {{QStringLiteral("ID"), item.NewID},
                 {QStringLiteral("C"), item.Station},
                 {QStringLiteral("R"), item.Rig},
                 {QStringLiteral("A"), item.Antenna},
                 {QStringLiteral("E"), item.Equipment},
                 {QStringLiteral("D"), QString()},
                 {QStringLiteral("P"), item.Power}});
        });
    InsertGroups(
        m_eventItems, [this] { return m_module.NextEventID(); },
        [this, &dateValue](const TMyCondItem &item) {
            // The old station name becomes the name of the event and the old contest its
            // description.
            m_log.Execute(
                QStringLiteral("INSERT INTO Events (MY_EVENTID, MY_EVENT, MY_EVENT_DESCRIPTION, "
                               "MY_EVENT_REMARK, MY_START, MY_END) Values (:ID, :E, :D, :R, :S, :T)"),
                {{QStringLiteral("ID"), item.NewID},
                 {QStringLiteral("E"), item.Station},
                 {QStringLiteral("D"), item.Contest},
                 {QStringLiteral("R"), item.Remark},
                 {QStringLiteral("S"), dateValue(item.Start)},
                 {QStringLiteral("T"), dateValue(item.End)}});
        });
    InsertGroups(
        m_qthItems, [this] { return m_module.NextMyQTHID(); },
        [this](const TMyCondItem &item) {
            // Called for the first row of each group only, so the default conditions and event of
            // a station are those that belonged to that first row, found through its OldCondID.
            m_log.Execute(
                QStringLiteral("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_OPERATOR, MY_QTH, "
                               "MY_TIMEDIFF, MY_LATITUDE, MY_LONGITUDE, MY_QTHLOCATOR, MY_ADDRID, "
                               "MY_LOTWSTATION, My_DefaultCondID, My_DefaultEventID) Values (:ID, :S, "
                               ":c, :O, :QTH, :T, :B, :L, :Q, :A, :LOT, :CID, :EID)"),
                {{QStringLiteral("ID"), item.NewID},
                 {QStringLiteral("S"), item.Station},
                 {QStringLiteral("c"), item.Call},
                 {QStringLiteral("O"), item.Operator},
                 {QStringLiteral("QTH"), item.QTH},
                 {QStringLiteral("T"), item.TimeDiff},
                 {QStringLiteral("B"), item.Latitude},
                 {QStringLiteral("L"), item.Longitude},
                 {QStringLiteral("Q"), item.Locator},
                 {QStringLiteral("A"), item.AddrID},
                 {QStringLiteral("LOT"), item.LotwStation},
                 {QStringLiteral("CID"), NewIdOf(m_condItems, item.OldCondID)},
                 {QStringLiteral("EID"), NewIdOf(m_eventItems, item.OldCondID)}});
        });
    // Runs over every old row, not just the first of each group. If old rows 5 and 9 share a
    // station but differ in the rig, contacts of both get the same L_MyQTHID but different
    // L_MyCondIDs. Contacts whose L_CondID matches no old row are left alone.
    for (const TMyCondItem &item : m_qthItems)
        m_log.Execute(QStringLiteral("update Logbook set L_MyQTHID = :a,L_MyCondID = :B,L_MyEventID = :C \n"
                                     " where L_CondID = :D"),
                      {{QStringLiteral("a"), item.NewID},
                       {QStringLiteral("B"), NewIdOf(m_condItems, item.OldCondID)},
                       {QStringLiteral("C"), NewIdOf(m_eventItems, item.OldCondID)},
                       {QStringLiteral("D"), item.OldCondID}});
}

// The scripts run before MigrateMyConds, which fills WCONDS, Events and MYQTH and the new id
// columns of the logbook.
void TUpdateDBVersion::MigrateToOwnStations()
{
    RunScriptLogged(UpgradeScripts::SetDatesToNull());
    RunScriptLogged(UpgradeScripts::Version510());
    MigrateMyConds();
    // A log that stood at exactly 0500 has its standard statistic tables moved; any other version
    // goes by the exported file. When the chosen step returns false, the user is told that the
    // keys stay where they are.
    const bool from0500 = UpgradeState().LogDBVersion == QLatin1String("0500");
    if (!(from0500 ? StatsSeam().MoveStandardStatisticTables() : StatsSeam().ResolveStatConflictsFromFile()))
        TellStatisticKeysWait(from0500);
}

void TUpdateDBVersion::TellStatisticKeysWait(bool fromVersion0500)
{
    QString text;
    if (fromVersion0500) {
        QStringList kept;
        // Only tables present in this log are named; with none of them there is nothing to wait
        // for and no message appears.
        for (const QString &table : FormerStatisticKeyTables())
            if (m_log.TableOrViewExists(table))
                kept.append(table);
        if (kept.isEmpty())
            return;
        text = TranslateText(QStringLiteral("Die Schlüssel der Statistiken in %1 werden noch nicht in ihre "
                                            "neuen Felder übertragen; die Tabellen bleiben unverändert."))
                   .arg(kept.join(QStringLiteral(", ")));
    } else {
        // Must give the same path as ExportPrivateStatistics, or the message would never appear.
        const QString file =
            QDir(UpgradeState().V5MigrationFolder)
                .filePath(UpgradeState().V5MigrationPrefix + QStringLiteral("Stat_Fields.TXT"));
        // The prefix is empty when MigrateV4ToV5 has not run, and the file is missing when the
        // export failed. In both cases there are no conflicts to report.
        if (UpgradeState().V5MigrationPrefix.isEmpty() || !QFileInfo::exists(file))
            return;
        text =
            TranslateText(QStringLiteral("Die Feldkonflikte der eigenen Statistiken (%1) werden noch nicht "
                                         "aufgelöst; ihre Schlüssel bleiben in ihren Feldern."))
                .arg(QDir::toNativeSeparators(file));
    }
    qCWarning(lcCoreDb) << text;
    ShowMessageBox(m_module.Values().MainWindowHandle,
                   {TMsgBox::Information, QString(), text, TMsgBox::Ok, TMsgBox::Ok});
}

// The list is built at the first call and lives until the program ends, so callers may keep the
// reference.
const QStringList &FormerStatisticKeyTables()
{
    static const QStringList tables = {QStringLiteral("CastValStat"), QStringLiteral("DCCSTAT"),
                                       QStringLiteral("DEFASTAT"),    QStringLiteral("ERMITASSTAT"),
                                       QStringLiteral("STAHERMANDA"), QStringLiteral("MOLINOSSTAT"),
                                       QStringLiteral("FOCSTAT"),     QStringLiteral("HSCSTAT")};
    return tables;
}

// ---------------------------------------------------------------------------
// Step group C: awards, report table, sort rules

void TUpdateDBVersion::UpdateStatRepColumns(const QString &table)
{
    // STD_STATREP lives in the statistics database, every other report table in the log. All
    // statements below must go through this connection.
    TZDQ_ADOConnection &connection =
        table.compare(QLatin1String("STD_STATREP"), Qt::CaseInsensitive) == 0 ? *m_module.MyStatDB : m_log;
    // StatID is the last of the three columns added below, so a table that has it is taken as done
    // and left alone.
    if (connection.ColumnExists(table, QStringLiteral("StatID")))
        return;
    const auto script = [&table](std::initializer_list<const char *> statements) {
        QStringList lines;
        for (const char *statement : statements)
            lines.append(QString::fromLatin1(statement).arg(table));
        return lines;
    };
    ExecuteSQLScript(
        m_module.LogState(), m_module.Values(),
        script({"Alter TABLE %1 Add COLUMN   Events Varchar;", "Alter TABLE %1 Add COLUMN   RepType char(1);",
                "Alter TABLE %1 Add COLUMN   StatID Integer;"}),
        connection);
    RefreshJetCache(&connection);

    struct Report {
        QVariant id;
        QString bands, modes;
    };
    // The old values are read into memory first, because the columns that hold them are dropped
    // before the converted text can be written.
    std::vector<Report> reports;
    {
        tnk::jet::Query query =
            connection.OpenQuery(QStringLiteral("select RepID, BANDS, MODES from %1").arg(table));
        while (query.next()) {
            Report report{query.value(0), query.value(1).toString(), query.value(2).toString()};
            // Names in double quotes: converted before.
            if (report.bands.startsWith(u'"'))
                return;
            reports.push_back(report);
        }
    }
    // Dropping and adding again gives both columns the type Varchar, with room for lists of names.
    // Until the updates at the end the old contents exist only in the reports read above.
    ExecuteSQLScript(
        m_module.LogState(), m_module.Values(),
        script({"Alter TABLE %1 Drop COLUMN  Bands;", "Alter TABLE %1 Drop COLUMN  Modes;",
                "Alter TABLE %1 Add COLUMN   Bands Varchar;", "Alter TABLE %1 Add COLUMN   Modes Varchar;"}),
        connection);
    // In the old form each character is one id, given by its character code. A text of the
    // characters with codes 1 and 3 becomes "X","Y" if these ids have the names X and Y. Ids
    // without a name are skipped, and an empty text stays empty.
    const auto names = [](const QString &ids, const std::function<QString(int)> &nameOf) {
        QStringList list;
        for (const QChar id : ids) {
            const QString name = nameOf(id.unicode());
            if (!name.isEmpty())
                list.append(u'"' + name + u'"');
        }
        return list.join(u',');
    };
    for (const Report &report : reports)
        connection.Execute(QStringLiteral("update %1 set BANDS = :B, MODES = :M where RepID = :I").arg(table),
                           {{QStringLiteral("B"), names(report.bands, CountrySeam().BandGroupNameOfRepID)},
                            {QStringLiteral("M"), names(report.modes, CountrySeam().ModeGroupNameOfRepID)},
                            {QStringLiteral("I"), report.id}});
}

void TUpdateDBVersion::UpdateAwardsAndSortRules()
{
    // The same test as in UpgradeToVersion5, repeated for logs that did not pass through that
    // step.
    if (!HasRow(QStringLiteral("select GrpID from GrpName where GrpID = %1").arg(-3)))
        RunScriptLogged(UpgradeScripts::TNKGroups());
    try {
        m_log.Execute(QStringLiteral("Drop TABLE AWARD_CTRL"));
    } catch (const std::exception &) {
        // no such table yet: it is created next
    }
    UpdateStatRepColumns(QStringLiteral("STATREP"));
    RunScriptLogged(UpgradeScripts::CreateAwardTable());
    // A CallBook without C_STREET marks a log whose sort rules and callbook entries are still to
    // be renewed. The old SORTRULE is removed before the script that brings the new rules.
    if (!m_log.ColumnExists(QStringLiteral("CallBook"), QStringLiteral("C_STREET"))) {
        m_log.DeleteCatalogObject(QStringLiteral("SORTRULE"));
        RunScriptLogged(UpgradeScripts::V5SortRules());
        RefreshJetCache(&m_log);
        // Both hooks are optional: one that is not set is passed over, and the upgrade goes on
        // without its entries.
        if (const auto &managers = CallbookUpkeepHooks().AddQSLManagerEntries)
            managers(m_log);
        if (const auto &entities = CallbookUpkeepHooks().AddDXCCToCallbook)
            entities(m_log);
    }
    RunScriptLogged(QueryDefinitionScript());
    // The new version is written last, so an exception in an earlier step leaves the old number
    // and the steps run again at the next connect. An update that finds no row is no error, hence
    // the check that follows.
    RunLogged(QStringLiteral("Update Version set Info = \"0503\" where ID =\"VERSION\""));
    // A file without a version row would climb the whole ladder again at every connect.
    if (!HasRow(QStringLiteral("select Info from Version where ID = \"VERSION\"")))
        RunLogged(QStringLiteral("Insert into Version (ID,Info) values(\"VERSION\",\"0503\")"));
}
