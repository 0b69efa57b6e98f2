/*
 * Copies keys from an information table into the log, matching on the call. LoadCallStatistics
 * supplies the definitions and Run takes one of them, branching on its type: one path builds or
 * extends a separate key table with a single SQL join, the other reads calls and row ids into
 * memory and updates call-book or QSO rows one by one in batches. Both check the definition's
 * names before building statements from them and share the log connection and its transaction
 * state. Run announces the change once the chosen path has returned.
 */
#include "country/info_update.h"

#include "core/base/dialog_hooks.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "country/logging.h"

#include <QHash>
#include <QRegularExpression>

using tnk::jet::quotedName;

namespace {

// A Null column becomes an empty string, so the isEmpty tests on a definition cover missing and
// blank values alike.
QString text(const tnk::jet::Query &q, const char *column)
{
    return q.value(QString::fromLatin1(column)).toString().trimmed();
}

// The key table may not exist yet and so cannot be looked up in the catalogue; its name is judged
// by form instead. An empty name fails because at least one character is required.
bool isPlainName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    return re.match(name).hasMatch();
}

// Whole entries of the comma-separated list are compared, so a name that merely contains a
// standard one passes. RunVariable depends on this test before it drops a table.
bool isStandardTable(const QString &name)
{
    return StandardTableNames.split(u',').contains(name, Qt::CaseInsensitive);
}

// The information table and its call and key columns as the catalogue knows them.
bool infoTableUsable(TZDQ_ADOConnection &log, const TInfoStatistic &s)
{
    // Each empty test ends the chain before a blank name reaches the catalogue, and the table is
    // confirmed before its columns are looked up.
    return !s.DescTable.isEmpty() && log.TableOrViewExists(s.DescTable) && !s.DescKey.isEmpty() &&
           log.ColumnExists(s.DescTable, s.DescKey) && !s.DescCall.isEmpty() &&
           log.ColumnExists(s.DescTable, s.DescCall);
}

// Only logs. Whether the user also sees a message is up to the caller: RunVariable shows one,
// RunTableField stays silent.
void refused(const TInfoStatistic &s, const char *why)
{
    qCWarning(lcCountry) << "Statistic" << s.Name << "not updated from its information table:" << why;
}

// Yes clears first, No keeps what is there, and Cancel, the default button, ends the update.
// Callers treat NoButton like Cancel, so an unanswered question changes nothing.
TMsgBox::StandardButton askClear(const TInfoStatistic &s)
{
    return ShowMessageBox(
        nullptr, {TMsgBox::Warning, QString(),
                  FormatPattern(
                      TranslateText(QStringLiteral("Clear current contents of %s ?\r\n\r\nSelect Yes if "
                                                   "the Information Table %s contains all \r\ninformation.")),
                      {s.Field, s.DescTable}),
                  TMsgBox::Yes | TMsgBox::No | TMsgBox::Cancel, TMsgBox::Cancel});
}

} // namespace

std::vector<TInfoStatistic> LoadCallStatistics(TZDQ_ADOConnection &log)
{
    std::vector<TInfoStatistic> list;
    try {
        // The mod test picks odd values: a status of 5 is selected, 4 is not.
        tnk::jet::Query q =
            log.OpenQuery(QStringLiteral("SELECT *\nFROM Stat\nWHERE (Statstatus mod 2) =1 "));
        while (q.next()) {
            TInfoStatistic s;
            s.Name = text(q, "NAME");
            s.Field = text(q, "FIELD");
            s.DBTable = text(q, "DBTABLE");
            s.Prompt = text(q, "PROMPT");
            s.StatTable = text(q, "STATTABLE");
            s.StatType = text(q, "STATTYPE");
            s.DescTable = text(q, "DESCTABLE");
            s.DescKey = text(q, "DESCKEY");
            s.DescCall = text(q, "DESCCALL");
            list.push_back(s);
        }
    } catch (const std::exception &e) {
        // A failure midway through the rows still returns the definitions read up to then.
        qCWarning(lcCountry) << "Call-based statistics not read:" << e.what();
    }
    return list;
}

int TInfoStatisticUpdate::Run(const TInfoStatistic &statistic)
{
    // Any type other than "V", an empty one included, takes the table-field path.
    const int written = statistic.StatType.compare(QLatin1String("V"), Qt::CaseInsensitive) == 0
                            ? RunVariable(statistic)
                            : RunTableField(statistic);
    // The keys of many QSOs changed at once (a field may have been emptied even when none was written).
    emit DatabaseNotifier().QSOsChanged(QSOsChangedTogether, 0);
    return written;
}

// Fills the key table by joining QSOs to the information table on the call, all within one
// transaction, so a failing statement leaves the earlier keys in place.
int TInfoStatisticUpdate::RunVariable(const TInfoStatistic &s)
{
    TZDQ_ADOConnection &log = m_log;
    const auto failed = [] {
        ShowMessageBox(nullptr,
                       {TMsgBox::Information, QString(),
                        TranslateText(QStringLiteral("Updated failed!\r\nPlease insure that the information "
                                                     "Table contains only one entry per Call")),
                        TMsgBox::Ok, TMsgBox::Ok});
        return 0;
    };
    const TMsgBox::StandardButton answer = askClear(s);
    if (answer == TMsgBox::Cancel || answer == TMsgBox::NoButton)
        return 0;
    if (!isPlainName(s.StatTable) || isStandardTable(s.StatTable) || !infoTableUsable(log, s)) {
        refused(s, "the key table or the information table is not usable");
        return failed();
    }
    const QString info = quotedName(s.DescTable);
    const QString keyColumn = info + u'.' + quotedName(s.DescKey);
    // Must end inside its WHERE clause: the insert below appends a further "and" condition to it,
    // while the rebuild wraps it whole as a subquery.
    const QString source = QStringLiteral("SELECT ") + keyColumn +
                           QStringLiteral(" as S_Key, L_QSOnr as S_QSOnr from QSO,") + info +
                           QStringLiteral(" WHERE QSO.C_Call = ") + info + u'.' + quotedName(s.DescCall) +
                           QStringLiteral(" and ") + keyColumn + QStringLiteral("<>\"\"");
    int rows = 0;
    try {
        DBBeginTrans(log, m_state);
        if (answer == TMsgBox::Yes) {
            // Dropped and made anew in one transaction: a statement that fails leaves the old keys.
            if (log.Jet().tableExists(s.StatTable))
                log.Execute(QStringLiteral("drop Table ") + quotedName(s.StatTable));
            rows = log.Execute(QStringLiteral("Select   S_Key, S_QSONR   INTO ") + quotedName(s.StatTable) +
                               QStringLiteral(" from (") + source + u')');
        } else {
            const QString keys = quotedName(s.StatTable);
            // Adds only QSOs that have no key row yet. With rows for QSOs 10 and 11 and a join
            // giving 10, 11 and 12, just 12 is inserted; 10 and 11 keep their old keys even if the
            // information table now differs.
            rows = log.Execute(QStringLiteral("INSERT INTO ") + keys +
                               QStringLiteral(" ( S_Key, S_QSONR ) ") + source +
                               QStringLiteral(" and  not L_QSONr in ( select S_QSONR from ") + keys + u')');
        }
        DBCommitTrans(log, m_state);
    } catch (const std::exception &e) {
        DBRollbackTrans(log, m_state);
        qCWarning(lcCountry) << "Variable statistic" << s.Name << "not synchronised:" << e.what();
        return failed();
    }
    ShowMessageBox(nullptr, {TMsgBox::Information, QString(),
                             s.Name + TranslateText(QStringLiteral(" was successfully synchronized!")),
                             TMsgBox::Ok, TMsgBox::Ok});
    return rows;
}

// Looks up each matching row's key in memory and writes it by row id. Errors are logged, not
// shown, and the count reached so far is returned.
int TInfoStatisticUpdate::RunTableField(const TInfoStatistic &s)
{
    TZDQ_ADOConnection &log = m_log;
    QString table, callColumn, keyColumn;
    const bool callbook = s.DBTable.compare(QLatin1String("Callbook"), Qt::CaseInsensitive) == 0;
    if (callbook) {
        table = QStringLiteral("CALLBOOK");
        callColumn = QStringLiteral("C_Call");
        keyColumn = QStringLiteral("C_CallID");
    } else if (s.DBTable.compare(QLatin1String("Logbook"), Qt::CaseInsensitive) == 0) {
        table = QStringLiteral("LOGBOOK");
        callColumn = QStringLiteral("L_Call");
        keyColumn = QStringLiteral("L_QSONR");
    } else {
        ShowMessageBox(
            nullptr,
            {TMsgBox::Critical, QString(),
             TranslateText(QStringLiteral("This Statistic is not based on a field which can be updated")),
             TMsgBox::Ok, TMsgBox::Ok});
        return 0;
    }
    // A definition that names what the log lacks ends the update silently, as a failing statement
    // would; the log says why.
    if (s.Field.isEmpty() || !log.ColumnExists(table, s.Field) || !infoTableUsable(log, s)) {
        refused(s, "a field or table of its definition does not exist");
        return 0;
    }
    // Only the call book offers clearing; for QSOs the existing values stay unless their call is
    // listed.
    if (callbook) {
        const TMsgBox::StandardButton answer = askClear(s);
        if (answer == TMsgBox::Cancel || answer == TMsgBox::NoButton)
            return 0;
        if (answer == TMsgBox::Yes) {
            try {
                // Empties the field in every call-book row, also for calls the information table
                // lacks. It has to run before the updates, or it would wipe the new keys.
                log.Execute(QStringLiteral("Update CALLBOOK set ") + quotedName(s.Field) +
                            QStringLiteral("= NULL"));
            } catch (const std::exception &e) {
                qCWarning(lcCountry) << "Statistic field not emptied:" << e.what();
                return 0;
            }
        }
    }

    const QString info = quotedName(s.DescTable);
    int written = 0;
    try {
        // The first key the table lists for a call counts, as a look-up by call would find it.
        QHash<QString, QVariant> keyOfCall;
        {
            tnk::jet::Query q =
                log.OpenQuery(QStringLiteral("SELECT ") + quotedName(s.DescCall) + QStringLiteral(", ") +
                              quotedName(s.DescKey) + QStringLiteral(" FROM ") + info);
            while (q.next()) {
                // Upper case here and in the work list makes the hash look-up independent of how
                // either table spells the call.
                const QString call = q.value(0).toString().toUpper();
                if (!keyOfCall.contains(call))
                    keyOfCall.insert(call, q.value(1));
            }
        }
        std::vector<std::pair<QString, QVariant>> work;
        {
            tnk::jet::Query q = log.OpenQuery(
                QStringLiteral(" SELECT %1, %2 FROM %3 WHERE %1 In (select %4 From %5 )")
                    .arg(quotedName(callColumn), quotedName(keyColumn), table, quotedName(s.DescCall), info));
            while (q.next())
                work.emplace_back(q.value(0).toString().toUpper(), q.value(1));
        }
        if (OnMaximum)
            OnMaximum(int(work.size()));
        const QString update = QStringLiteral(" Update  %1  set %2  =  :c where  %3 = :c1")
                                   .arg(table, quotedName(s.Field), quotedName(keyColumn));
        size_t done = 0;
        while (done < work.size()) {
            // With 12000 rows and a BatchSize of 5000 the batches end at 5000, 10000 and 12000.
            // The lower bound of 1 keeps the loop advancing when BatchSize is zero or negative.
            const size_t end = std::min(work.size(), done + size_t(std::max(1, BatchSize)));
            DBBeginTrans(log, m_state);
            try {
                for (; done < end; ++done) {
                    const auto found = keyOfCall.constFind(work[done].first);
                    if (found != keyOfCall.constEnd()) {
                        log.Execute(update, {{QStringLiteral("c"), *found},
                                             {QStringLiteral("c1"), work[done].second}});
                        ++written;
                    }
                    // Rows without a key count as progress too, so the value reaches the announced
                    // maximum although fewer rows may be written.
                    if (OnProgress)
                        OnProgress(int(done + 1));
                }
            } catch (...) {
                // What was updated before the failing row stays updated.
                DBCommitTrans(log, m_state);
                // Passed on to the outer handler, which ends the whole update; later batches are
                // not started.
                throw;
            }
            DBCommitTrans(log, m_state);
        }
    } catch (const std::exception &e) {
        qCWarning(lcCountry) << "Statistic" << s.Name << "update ended:" << e.what();
    }
    return written;
}
