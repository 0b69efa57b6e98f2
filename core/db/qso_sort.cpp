#include "core/db/qso_sort.h"
#include "core/base/logging.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/progress.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/db_catalogue.h"
#include "core/db/maintenance_texts.h"

namespace {

bool g_sortHintGiven = false;

const QString kSortCountId = QStringLiteral("Sortcount");
const QString kCopyBack =
    QStringLiteral("Insert Into Logbook SELECT *  FROM LogbookTemp ORDER BY L_Date, L_Time");

TMsgBox::StandardButton Box(QWidget *parent, TMsgBox::Icon icon, const QString &text,
                            TMsgBox::StandardButtons buttons)
{
    const TMsgBox::StandardButton defaultButton =
        (buttons & TMsgBox::Yes) ? TMsgBox::Yes : ((buttons & TMsgBox::Ok) ? TMsgBox::Ok : TMsgBox::No);
    return ShowMessageBox(parent, {icon, QString(), text, buttons, defaultButton});
}

const QString kWriteTestTable = QStringLiteral("TNK_WriteTest");

// A replica (or a file we may not change) refuses schema changes. A scratch table, not a column of
// Version: the engine re-checks every view when a column is dropped, and a view over a table that is
// not linked yet would leave the column behind. The test runs inside a savepoint that a failure takes
// back, so that the table never stays in the log; one an earlier run left there goes first.
bool LogIsWritable(TZDQ_ADOConnection &connection)
{
    tnk::jet::Connection &jet = connection.Jet();
    try {
        if (jet.tableExists(kWriteTestTable))
            connection.Execute(QStringLiteral("DROP TABLE ") + kWriteTestTable);
        jet.executeNative(QStringLiteral("SAVEPOINT tnk_write_test"));
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "LogIsWritable:" << e.what();
        return false;
    }
    try {
        connection.Execute(QStringLiteral("CREATE TABLE ") + kWriteTestTable +
                           QStringLiteral(" (Test SmallInt)"));
        connection.Execute(QStringLiteral("DROP TABLE ") + kWriteTestTable);
        jet.executeNative(QStringLiteral("RELEASE tnk_write_test"));
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "LogIsWritable:" << e.what();
    }
    try {
        jet.executeNative(QStringLiteral("ROLLBACK TO tnk_write_test"));
        jet.executeNative(QStringLiteral("RELEASE tnk_write_test"));
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "LogIsWritable: the test could not be taken back:" << e.what();
    }
    return false;
}

// The count of the last sort; inserts the row ("0") when missing. -1 when unknown.
qint32 StoredSortCount(TZDQ_ADOConnection &connection)
{
    try {
        tnk::jet::Query query =
            connection.OpenQuery(QStringLiteral("select Info from Version where ID = :id"),
                                 {{QStringLiteral("id"), kSortCountId}});
        if (query.next()) {
            bool ok = false;
            const qint32 count = query.value(0).toString().trimmed().toInt(&ok);
            return ok ? count : -1;
        }
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "StoredSortCount:" << e.what();
        return -1;
    }
    try {
        connection.Execute(QStringLiteral("Insert into Version (ID, Info) values (:id, '0')"),
                           {{QStringLiteral("id"), kSortCountId}});
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "StoredSortCount:" << e.what();
    }
    return -1;
}

// A transaction of the log connection opened here; one the caller already holds is the caller's to
// end.
class OwnTransaction {
public:
    OwnTransaction(TZDQ_ADOConnection &log, TLogDBState &state) : m_log(log), m_state(state)
    {
        if (m_state.InTransaction)
            return;
        try {
            DBBeginTrans(m_log, m_state);
            m_own = true;
        } catch (const std::exception &e) {
            qCWarning(lcCoreDb) << "OwnTransaction:" << e.what();
        }
    }
    ~OwnTransaction() { Rollback(); }
    OwnTransaction(const OwnTransaction &) = delete;
    OwnTransaction &operator=(const OwnTransaction &) = delete;

    void Commit()
    {
        if (!m_own)
            return;
        DBCommitTrans(m_log, m_state);
        m_own = false;
    }
    void Rollback() noexcept
    {
        if (!m_own)
            return;
        m_own = false;
        try {
            DBRollbackTrans(m_log, m_state);
        } catch (const std::exception &e) {
            qCWarning(lcCoreDb) << "OwnTransaction:" << e.what();
            m_state.InTransaction = false;
        }
    }

private:
    TZDQ_ADOConnection &m_log;
    TLogDBState &m_state;
    bool m_own = false;
};

// Rewrites LogBook in date/time order. Everything runs in one transaction: whatever fails (or ends
// the process) on the way, the log stays as it was and no LogbookTemp is left behind.
TSortResult RewriteInDateTimeOrder(TdbformP &module, qint32 count)
{
    TZDQ_ADOConnection &connection = *module.MTNKDB;
    QWidget *parent = module.Values().MainWindowHandle;
    OwnTransaction transaction(connection, module.LogState());
    try {
        if (!module.LogState().InTransaction)
            throw std::runtime_error("no transaction");
        connection.Execute(QStringLiteral(" SELECT * INTO LogbookTemp FROM Logbook ORDER BY L_Date, L_Time"));
    } catch (const std::exception &) {
        transaction.Rollback();
        Box(parent, TMsgBox::Critical, MaintenanceText(QStringLiteral("LogbookSort02")), TMsgBox::No);
        return TSortResult::Failed;
    }
    if (CountTableRows(connection, QStringLiteral("LogbookTemp")) != count) {
        transaction.Rollback();
        Box(parent, TMsgBox::Critical, MaintenanceText(QStringLiteral("LogbookSort02")), TMsgBox::No);
        return TSortResult::Failed;
    }
    try {
        connection.Execute(QStringLiteral("Delete * from Logbook"));
        connection.Execute(kCopyBack);
        if (CountTableRows(connection, QStringLiteral("Logbook")) != count)
            throw std::runtime_error("the copied log holds another number of QSOs");
        connection.Execute(QStringLiteral("Drop Table LogbookTemp"));
        connection.Execute(
            QStringLiteral("Update Version set Info = :count where ID = :id"),
            {{QStringLiteral("count"), QString::number(count)}, {QStringLiteral("id"), kSortCountId}});
        transaction.Commit();
    } catch (const std::exception &) {
        transaction.Rollback();
        module.CompactCounter = 26;
        Box(parent, TMsgBox::Critical, MaintenanceText(QStringLiteral("LogbookSort04")), TMsgBox::Ok);
        return TSortResult::Failed;
    }
    // Rewriting every row leaves the file full of free pages.
    module.CompactCounter = 26;
    Box(parent, TMsgBox::Information, MaintenanceText(QStringLiteral("LogbookSort05")), TMsgBox::Ok);
    return TSortResult::Sorted;
}

} // namespace

qint32 CountTableRows(TZDQ_ADOConnection &connection, const QString &tableName)
{
    try {
        const QVariant value = connection.Scalar(QStringLiteral("SELECT count(*) from ") + tableName);
        return value.isNull() ? 0 : value.toInt();
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "CountTableRows:" << e.what();
        return 0;
    }
}

bool SortHintGiven()
{
    return g_sortHintGiven;
}

void ResetSortHint()
{
    g_sortHintGiven = false;
}

void EnsureQSOsSorted(TdbformP &module)
{
    if (!g_sortHintGiven)
        SortLogbookByDateTime(module, true);
}

TSortResult SortLogbookByDateTime(TdbformP &module, bool automatic)
{
    TZDQ_ADOConnection &connection = *module.MTNKDB;
    QWidget *parent = module.Values().MainWindowHandle;
    if (!LogIsWritable(connection)) {
        Box(parent, TMsgBox::Information,
            TranslateText(QStringLiteral("This is a Replicate of the original Log Database")) +
                QStringLiteral(", ") + TranslateText(QStringLiteral("it can not be sorted")) +
                QStringLiteral("\n\r\n\r") +
                TranslateText(QStringLiteral(
                    "You should never use a replicate because it can not be updated to a new version")),
            TMsgBox::Ok);
        return TSortResult::NotSorted;
    }
    const qint32 count = CountTableRows(connection, QStringLiteral("Logbook"));
    if (count == 0)
        return TSortResult::NotSorted;
    if (StoredSortCount(connection) == count) {
        if (automatic)
            return TSortResult::NotSorted;
        if (Box(parent, TMsgBox::Information,
                TranslateText(QStringLiteral("The QSO's are alreready sorted correctly!")),
                TMsgBox::Yes | TMsgBox::No) != TMsgBox::Yes)
            return TSortResult::NotSorted;
    }
    if (automatic) {
        Box(parent, TMsgBox::Information, MaintenanceText(QStringLiteral("LogbookSort08")), TMsgBox::Ok);
        g_sortHintGiven = true;
        return TSortResult::NotSorted;
    }
    if (Box(parent, TMsgBox::Warning, MaintenanceText(QStringLiteral("LogbookSort01")),
            TMsgBox::Yes | TMsgBox::No) != TMsgBox::Yes)
        return TSortResult::NotSorted;
    return RewriteInDateTimeOrder(module, count);
}

bool RecoverInterruptedSort(TZDQ_ADOConnection &connection, QWidget *parent)
{
    try {
        if (!connection.Jet().isOpen() || !connection.TableOrViewExists(QStringLiteral("LogbookTemp")))
            return false;
        const QVariant copied = connection.Scalar(QStringLiteral("SELECT count(*) from LogbookTemp"));
        const QVariant logged = connection.Scalar(QStringLiteral("SELECT count(*) from Logbook"));
        if (logged.toLongLong() < copied.toLongLong()) {
            if (Box(parent, TMsgBox::Question, MaintenanceText(QStringLiteral("LogbookSort06")),
                    TMsgBox::Yes | TMsgBox::No) != TMsgBox::Yes) {
                // The current log stays. The copy may be the only full set of QSOs: it goes aside
                // under a name this check does not look for, replacing an older one kept so.
                connection.Jet().beginTransaction();
                try {
                    if (connection.Jet().tableExists(SortCopyKeptName))
                        connection.Execute(QStringLiteral("Drop Table ") + SortCopyKeptName);
                    RenameLocalTable(connection, QStringLiteral("LogbookTemp"), SortCopyKeptName);
                    connection.Jet().commit();
                } catch (const std::exception &e) {
                    connection.Jet().rollback();
                    qCWarning(lcCoreDb) << "RecoverInterruptedSort: the copy could not go aside:" << e.what();
                }
                return false;
            }
            connection.Jet().beginTransaction();
            try {
                connection.Execute(QStringLiteral("Delete * from Logbook"));
                connection.Execute(kCopyBack);
                connection.Execute(QStringLiteral("Drop Table LogbookTemp"));
                connection.Jet().commit();
            } catch (const std::exception &) {
                connection.Jet().rollback();
                Box(parent, TMsgBox::Critical, MaintenanceText(QStringLiteral("LogbookSort07")), TMsgBox::Ok);
                return false;
            }
            return true;
        }
        connection.Execute(QStringLiteral("Drop Table LogbookTemp"));
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "RecoverInterruptedSort:" << e.what();
        return false;
    }
}

void ResequenceQSOs(TdbformP &module)
{
    TZDQ_ADOConnection &connection = *module.MTNKDB;
    std::vector<qint32> numbers;
    try {
        tnk::jet::Query rows =
            connection.OpenQuery(QStringLiteral("SELECT L_qsonR FROM Logbook order by L_Date,L_Time"));
        while (rows.next())
            numbers.push_back(rows.value(0).toInt());
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "ResequenceQSOs:" << e.what();
    }

    const QString caption = TranslateText(QStringLiteral("Resequencing QSOs"));
    TProgress progress(caption, int(numbers.size()));

    // One transaction: a commit per row would wait for the disk every time.
    OwnTransaction transaction(connection, module.LogState());
    qint32 seq = 1;
    for (const qint32 number : numbers) {
        try {
            connection.Execute(
                QStringLiteral("Update Logbook set L_QSOSeqNr = :SEQNR where L_qsonR = :QSONr"),
                {{QStringLiteral("SEQNR"), seq}, {QStringLiteral("QSONr"), number}});
        } catch (const std::exception &e) {
            qCWarning(lcCoreDb) << "ResequenceQSOs:" << e.what();
        }
        ++seq;
        if (seq % 10 == 1)
            progress.SetValue(seq);
    }
    try {
        connection.Execute(QStringLiteral(
            "Update Logbook set L_Incomplete = 0 where L_Incomplete is NULL or L_Incomplete  < 1"));
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "ResequenceQSOs:" << e.what();
    }
    try {
        transaction.Commit();
    } catch (const std::exception &) {
        transaction.Rollback();
    }

    module.LoadLogBookCounters();
    emit DatabaseNotifier().HintChanged();
    // QSOs left without a completeness mark now count as complete.
    emit DatabaseNotifier().QSOsChanged(QSOsChangedTogether, 0);
}
