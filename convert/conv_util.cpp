#include "convert/conv_util.h"

#include "convert/logging.h"
#include "convert/native_statement.h"
#include "core/base/exceptions.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "platform/jet/connection.h"
#include "platform/jet/jet_types.h"

#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>

#include <sqlite3.h>

namespace {

struct TNamedCode {
    const char *Name;
    ConvFieldCode Code;
};

// The base field names in registration order.
std::vector<TNamedCode> BaseFieldNames()
{
    std::vector<TNamedCode> names = {{"C_NOTE", 6},     {"BAND", 9},   {"CALL", 10}, {"SUB_REGION", 11},
                                     {"CONTINENT", 13}, {"WAZ", 15},   {"NAME", 50}, {"C_SP1", 51},
                                     {"C_SP2", 52},     {"C_SP3", 53}, {"C_SP4", 54}};
    static const char *const special[] = {"C_SP5",  "C_SP6",  "C_SP7",  "C_SP8",  "C_SP9", "C_SP10",
                                          "C_SP11", "C_SP12", "C_SP13", "C_SP14", "C_SP15"};
    for (int i = 0; i < 11; ++i)
        names.push_back({special[i], ConvFieldCode(94 + i)});
    for (const TNamedCode &n : std::initializer_list<TNamedCode>{{"DXCC", 16},
                                                                 {"QRG", 17},
                                                                 {"QTHLOCATOR", 18},
                                                                 {"IOTA", 47},
                                                                 {"ITU", 19},
                                                                 {"AZIMUTH", 66},
                                                                 {"QSL_ACTION", 55},
                                                                 {"SPEZ", 56},
                                                                 {"MODE", 20},
                                                                 {"OPERATOR", 23},
                                                                 {"L_NOTE", 22},
                                                                 {"WPX", 24}})
        names.push_back(n);
    static const char *const award[] = {"P_DIPL_1",  "P_DIPL_2",  "P_DIPL_3",  "P_DIPL_4",  "P_DIPL_5",
                                        "P_DIPL_6",  "P_DIPL_7",  "P_DIPL_8",  "P_DIPL_9",  "P_DIPL_10",
                                        "P_DIPL_11", "P_DIPL_12", "P_DIPL_13", "P_DIPL_14", "P_DIPL_15"};
    for (int i = 0; i < 15; ++i)
        names.push_back({award[i], ConvFieldCode(i < 5 ? 61 + i : 84 + i - 5)});
    for (const TNamedCode &n : std::initializer_list<TNamedCode>{{"LATITUDE", 59},
                                                                 {"LONGITUDE", 60},
                                                                 {"WAE", 57},
                                                                 {"QSL_RCVD", 29},
                                                                 {"QSL_SENT", 30},
                                                                 {"QSL_MGR", 31},
                                                                 {"QSO_DATE", 32},
                                                                 {"QTH", 33},
                                                                 {"RST_RCVD", 34},
                                                                 {"RST_SENT", 35},
                                                                 {"RSTR_NR", 39},
                                                                 {"REGION", 40},
                                                                 {"RSTS_NR", 41},
                                                                 {"START_TIME", 44},
                                                                 {"END_TIME", 43},
                                                                 {"SAT_MODE", 37},
                                                                 {"SAT_NAME", 38},
                                                                 {"QSOSEQNr", 68},
                                                                 {"INCOMPLETE", 69},
                                                                 {"L_LOTW_Status", 71},
                                                                 {"L_eQSL_Status", 72},
                                                                 {"L_eQSL_RECEIVED", 73},
                                                                 {"L_LOTW_RECEIVED", 74},
                                                                 {"L_QSL_Send_date", 75},
                                                                 {"L_QSL_RECEIVED_date", 76},
                                                                 {"L_LOTW_Send_date", 77},
                                                                 {"L_LOTW_RECEIVED_date", 78},
                                                                 {"L_eQSL_Send_date", 79},
                                                                 {"L_eQSL_RECEIVED_date", 80},
                                                                 {"L_QSL_CardNr", 81}})
        names.push_back(n);
    return names;
}

std::unique_ptr<TTNKConvUtil> &Service()
{
    static std::unique_ptr<TTNKConvUtil> service;
    return service;
}

QString DateText(double jetDate)
{
    if (jetDate <= 0)
        return {};
    return QLocale().toString(tnk::jet::jetDateToDate(jetDate), QLocale::ShortFormat);
}

QString TimeText(double jetTime)
{
    return QLocale().toString(tnk::jet::jetDateToTime(jetTime), QLocale::ShortFormat);
}

} // namespace

// ---------------------------------------------------------------------------

QString FormatIOTARef(const QString &reference)
{
    const QString head = reference.left(2);
    int start = reference.size();
    while (start > 2 && reference.at(start - 1).isDigit())
        --start;
    return (head + QLatin1Char('-') + reference.mid(start)).toUpper();
}

TConvUtilTarget &ConvUtilTarget()
{
    static TConvUtilTarget target;
    return target;
}

TTNKConvUtil &GetConvUtil()
{
    std::unique_ptr<TTNKConvUtil> &service = Service();
    const TConvUtilTarget &target = ConvUtilTarget();
    if (!target.Log || !target.State)
        throw TNKException(TranslateText(QStringLiteral("Import: diese Funktion ist nicht verfügbar.")));
    TZDQ_ADOConnection &log = target.Log();
    TLogDBState &state = target.State();
    if (!service || &service->Log() != &log || &service->State() != &state)
        service = std::make_unique<TTNKConvUtil>(log, state);
    return *service;
}

bool ConvUtilExists()
{
    return Service() != nullptr;
}

void FreeConvUtil()
{
    Service().reset();
}

TTNKConvUtil::TTNKConvUtil(TZDQ_ADOConnection &log, TLogDBState &state) : m_log(log), m_state(state)
{
    CreateStatements();
    for (const TNamedCode &n : BaseFieldNames()) {
        const QString name = QString::fromLatin1(n.Name);
        if (!FieldNames.contains(name, Qt::CaseInsensitive))
            FieldNames.append(name);
    }
    FieldNames.sort(Qt::CaseInsensitive);
    RegisterFieldNames();
    SetTimeFormat({});
    SetDateFormat({});
}

TTNKConvUtil::~TTNKConvUtil()
{
    if (m_inRun) {
        try {
            FinishRun();
        } catch (const std::exception &error) {
            qCWarning(lcConvert) << "closing the import's transaction failed:" << error.what();
        }
    }
}

bool TTNKConvUtil::RegisterFieldNames()
{
    m_dictionary = std::make_unique<TDictionary>(15, 1, false);
    for (const TNamedCode &n : BaseFieldNames())
        AddKeyword(QString::fromLatin1(n.Name), n.Code);
    return false;
}

void TTNKConvUtil::AddKeyword(const QString &name, ConvFieldCode code)
{
    m_dictionary->Add(name.trimmed().left(40), code);
}

void TTNKConvUtil::ForEachFieldName(
    const std::function<void(const QString &name, ConvFieldCode code)> &callback) const
{
    for (const TNamedCode &n : BaseFieldNames())
        callback(QString::fromLatin1(n.Name), n.Code);
}

void TTNKConvUtil::DetachConverter(TConvData *converter)
{
    if (m_converter == converter)
        m_converter = nullptr;
}

// ---------------------------------------------------------------------------
// The field-assignment file

QString TTNKConvUtil::AssignmentFileName() const
{
    return m_assignmentIni ? m_assignmentIni->GetFileName() : QString();
}

void TTNKConvUtil::OpenAssignmentFile(const QString &name)
{
    QString file = name.left(100);
    // Names are told apart by case here: an extension "fld" in any case is kept as it is.
    const QFileInfo info(file);
    if (info.suffix().compare(QLatin1String("fld"), Qt::CaseInsensitive) != 0)
        file = (info.suffix().isEmpty() ? file : file.left(file.size() - info.suffix().size() - 1)) +
               QStringLiteral(".FLD");
    if (m_assignmentIni && m_assignmentIni->GetFileName() == file)
        return;
    m_assignmentIni = std::make_unique<TSpecialINI>(file);
}

void TTNKConvUtil::LoadAssignment(const QString &name)
{
    ++AssignmentStamp;
    AskedOperator();
    OpenAssignmentFile(name);
    if (m_converter)
        m_converter->ReadOptions(*m_assignmentIni);
    m_assignmentIni->ReadSectionValues(QStringLiteral("Fields"), &Fields);
    m_assignmentIni->ReadSectionValues(QStringLiteral("Bands"), &Bands);
    m_assignmentIni->ReadSectionValues(QStringLiteral("Modes"), &Modes);
    m_assignmentIni->ReadSectionValues(QStringLiteral("QSL"), &QSL);
    ApplyQSLRules = false;
    for (const QString &entry : std::as_const(QSL)) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq > 0 && entry.left(eq).trimmed().compare(QLatin1String("$QSLRule"), Qt::CaseInsensitive) == 0)
            ApplyQSLRules = entry.mid(eq + 1).trimmed() == QLatin1String("1");
    }
    SetTimeFormat(m_assignmentIni->ReadString(QStringLiteral("Formats"), QStringLiteral("Time")));
    SetDateFormat(m_assignmentIni->ReadString(QStringLiteral("Formats"), QStringLiteral("Date")));
}

void TTNKConvUtil::SaveAssignment(const QString &name)
{
    OpenAssignmentFile(name);
    const auto write = [this](const QString &section, const QStringList &lines) {
        m_assignmentIni->ReplaceSection(section, lines);
    };
    write(QStringLiteral("Fields"), Fields);
    write(QStringLiteral("Bands"), Bands);
    write(QStringLiteral("Modes"), Modes);
    write(QStringLiteral("QSL"), QSL);
    if (!TimeFormat.isEmpty())
        m_assignmentIni->WriteString(QStringLiteral("Formats"), QStringLiteral("Time"), TimeFormat);
    if (!DateFormat.isEmpty())
        m_assignmentIni->WriteString(QStringLiteral("Formats"), QStringLiteral("Date"), DateFormat);
    if (m_converter)
        m_converter->WriteOptions(*m_assignmentIni);
}

void TTNKConvUtil::SetTimeFormat(const QString &format)
{
    TimeFormat = format.isEmpty() ? QLocale().timeFormat(QLocale::ShortFormat) : format.left(20);
}

void TTNKConvUtil::SetDateFormat(const QString &format)
{
    DateFormat = format.isEmpty() ? QLocale().dateFormat(QLocale::ShortFormat) : format.left(20);
}

QString TTNKConvUtil::EntryOf(const QStringList &list, const QString &key)
{
    const QString wanted = key.trimmed();
    for (const QString &line : list) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString(); // null: no line
}

void TTNKConvUtil::SetEntry(QStringList &list, const QString &key, const QString &value)
{
    const QString wanted = key.trimmed();
    for (QString &line : list) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            line = line.left(eq + 1) + value;
            return;
        }
    }
    list.append(wanted + QLatin1Char('=') + value);
}

QString TEntryIndex::KeyOf(const QString &line, qsizetype eq)
{
    return line.left(eq).trimmed().toCaseFolded();
}

void TEntryIndex::Build(const QStringList &list)
{
    m_at.clear();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const qsizetype eq = list.at(i).indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = KeyOf(list.at(i), eq);
        if (!m_at.contains(key))
            m_at.insert(key, i);
    }
    m_data = list.constData();
    m_size = list.size();
}

qsizetype TEntryIndex::Find(const QStringList &list, const QString &key)
{
    if (list.constData() != m_data || list.size() != m_size)
        Build(list);
    const QString wanted = key.trimmed();
    const auto at = m_at.constFind(wanted.toCaseFolded());
    if (at != m_at.constEnd() && *at < list.size()) {
        const QString &line = list.at(*at);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return *at;
    }
    if (at == m_at.constEnd())
        return -1;
    // The line moved under the index: asked of the list itself.
    Build(list);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const qsizetype eq = list.at(i).indexOf(QLatin1Char('='));
        if (eq >= 0 && list.at(i).left(eq).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TEntryIndex::Appended(const QStringList &list, const QString &key)
{
    if (m_size + 1 != list.size()) {
        Build(list);
        return;
    }
    const QString folded = key.trimmed().toCaseFolded();
    if (!m_at.contains(folded))
        m_at.insert(folded, list.size() - 1);
    m_data = list.constData();
    m_size = list.size();
}

QString TTNKConvUtil::IndexedEntry(TEntryIndex &index, const QStringList &list, const QString &key)
{
    const qsizetype at = index.Find(list, key);
    if (at < 0)
        return QString();
    const QString &line = list.at(at);
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

void TTNKConvUtil::AppendIndexed(TEntryIndex &index, QStringList &list, const QString &key,
                                 const QString &value)
{
    list.append(key.trimmed() + QLatin1Char('=') + value);
    index.Appended(list, key);
}

void TTNKConvUtil::AskedOperator()
{
    m_bandIndex.Invalidate();
    m_modeIndex.Invalidate();
    m_qslIndex.Invalidate();
}

QString TTNKConvUtil::AssignField(const QString &inputName)
{
    QString entry = EntryOf(Fields, inputName);
    // "@" asks; the "= @" stored when asking reads back as " @", so each name is asked about once.
    if (entry.isEmpty() || entry == QLatin1String("@")) {
        if (entry.isNull())
            Fields.append(inputName.trimmed() + QStringLiteral("= @"));
        ++AssignmentStamp;
        // Once the operator cancelled, the rest of the record is not asked about again.
        if (m_converter && !Cancel) {
            m_converter->ShowFieldAssignment(0);
            AskedOperator();
        }
        entry = EntryOf(Fields, inputName);
    }
    return entry.left(40);
}

ConvFieldCode TTNKConvUtil::FieldCodeOf(const QString &inputName)
{
    qint32 code = 0;
    if (m_dictionary->Lookup(EntryOf(Fields, inputName).trimmed(), code))
        return ConvFieldCode(code);
    if (m_dictionary->Lookup(AssignField(inputName).trimmed(), code))
        return ConvFieldCode(code);
    return ConvCode::NotAssigned;
}

qint32 TTNKConvUtil::AssignBand(const QString &bandText)
{
    const QString key = bandText.left(40);
    QString entry = IndexedEntry(m_bandIndex, Bands, key);
    if (entry.isNull()) {
        AppendIndexed(m_bandIndex, Bands, key, QStringLiteral("@"));
        ++AssignmentStamp;
        if (m_converter && FieldAssignmentHook()) {
            m_converter->ShowFieldAssignment(2);
            AskedOperator();
        }
        entry = IndexedEntry(m_bandIndex, Bands, key);
    }
    return GetBandList().BandIDOfName(entry.trimmed());
}

qint32 TTNKConvUtil::AssignMode(const QString &modeText)
{
    const QString key = modeText.left(40);
    QString entry = IndexedEntry(m_modeIndex, Modes, key);
    if (entry.isNull()) {
        AppendIndexed(m_modeIndex, Modes, key, QStringLiteral("@"));
        ++AssignmentStamp;
        if (m_converter && FieldAssignmentHook()) {
            m_converter->ShowFieldAssignment(3);
            AskedOperator();
        }
        entry = IndexedEntry(m_modeIndex, Modes, key);
    }
    return GetModeList().IDOfName(entry.trimmed());
}

void TTNKConvUtil::ApplyQSLColumn(TConvRecord &rec, const QString &value, bool received,
                                  bool actionOfThisColumn)
{
    QString action;
    const QChar status =
        AssignQSL(value, action, received ? QStringLiteral("QSL erh.") : QStringLiteral("QSL gesch."));
    qint32 &flag = received ? rec.QSLReceived : rec.QSLSent;
    if (status == u'0' || status == u'3')
        flag = 0;
    else if (status == u'1')
        flag = 1;
    else if (status == u'2')
        rec.QSLReceived = rec.QSLSent = 1;
    if (actionOfThisColumn)
        TConvRecord::Set(rec.QSLAction, action, 10);
}

QChar TTNKConvUtil::AssignQSL(const QString &value, QString &action, const QString &label)
{
    action.clear();
    const QString key = value.trimmed().left(20);
    if (key.isEmpty())
        return QLatin1Char('0');
    QString entry = IndexedEntry(m_qslIndex, QSL, key);
    if (entry.isNull()) {
        AppendIndexed(m_qslIndex, QSL, key, (QStringLiteral("@, ,") + label).left(45));
        ++AssignmentStamp;
        if (m_converter && FieldAssignmentHook()) {
            m_converter->ShowFieldAssignment(4);
            AskedOperator();
        }
        entry = IndexedEntry(m_qslIndex, QSL, key);
    }
    const QStringList parts = entry.split(QLatin1Char(','));
    const QString status = parts.value(0).trimmed().left(20);
    action = parts.value(1).trimmed().left(20);
    return status.isEmpty() ? QChar() : status.at(0);
}

// ---------------------------------------------------------------------------
// Records

void TTNKConvUtil::BeginRun()
{
    ReadCount = StoredCount = DuplicateCount = RejectedCount = 0;
    UnlistedLines = 0;
    RejectReasons.clear();
    m_unstoredFields.clear();
    RunEvents.clear();
    m_sinceCommit = 0;
    m_batchSize = kFirstBatch;
    Cancel = false;
    RecordValid = true;
    RecordError.clear();
    m_ownTransaction = !m_state.InTransaction;
    if (m_ownTransaction) {
        UseWriteAheadLog(true);
        UseRunPageCache(true);
        DBBeginTrans(m_log, m_state);
    }
    m_inRun = true;
}

void TTNKConvUtil::FinishRun()
{
    m_inRun = false;
    if (UnlistedLines > 0) {
        const QString line = TranslateText(QStringLiteral("... und %1 weitere Zeilen")).arg(UnlistedLines);
        ErrorLines.append(line);
        if (OnErrorLine)
            OnErrorLine(line);
        UnlistedLines = 0;
    }
    ResetStatements();
    // The status line's count and the open views follow the stored QSOs, whatever way the run ends.
    const auto announce = qScopeGuard([this] {
        emit DatabaseNotifier().HintChanged();
        if (StoredCount > 0)
            emit DatabaseNotifier().QSOsChanged(QSOsImported, 0);
    });
    if (!m_ownTransaction)
        return;
    m_ownTransaction = false;
    try {
        DBCommitTrans(m_log, m_state);
    } catch (...) {
        // A commit the disk refused, or a batch the engine rolled back itself: the batch is given up,
        // the batches before it stay committed.
        try {
            DBRollbackTrans(m_log, m_state);
        } catch (const std::exception &error) {
            qCWarning(lcConvert) << "the import's open batch was already rolled back:" << error.what();
        }
        m_state.InTransaction = m_log.Jet().inTransaction();
        UseRunPageCache(false);
        UseWriteAheadLog(false);
        throw;
    }
    RefreshPlannerStatistics();
    UseRunPageCache(false);
    UseWriteAheadLog(false);
}

QString TTNKConvUtil::CountsText() const
{
    return TranslateText(QStringLiteral("%1 QSOs gespeichert, %2 Duplikate übersprungen, %3 abgewiesen"))
        .arg(StoredCount)
        .arg(DuplicateCount)
        .arg(RejectedCount);
}

void TTNKConvUtil::RefreshPlannerStatistics()
{
    // Without fresh statistics the planner reads a grown log through the mode or band index, and
    // the statistics and awards take twice as long until the program is closed. Making them reads
    // every index, half a second on a million QSOs: a few QSOs imported into a long log leave its
    // statistics standing.
    if (StoredCount <= 0)
        return;
    try {
        tnk::jet::Connection &jet = m_log.Jet();
        const TdbformP &module = DBForm();
        // The first number of an index's statistics is its table's row count; -1 when there are none.
        const auto counted = [db = jet.handle()](const char *table) {
            qint64 rows = -1;
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(db,
                                   "SELECT max(CAST(stat AS INTEGER)) FROM main.sqlite_stat1 "
                                   "WHERE tbl = ?1 COLLATE NOCASE AND idx IS NOT NULL",
                                   -1, &stmt, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
                if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
                    rows = sqlite3_column_int64(stmt, 0);
            }
            sqlite3_finalize(stmt);
            return rows;
        };
        // Statistics within a tenth of the rows there are still stand.
        const auto standing = [](qint64 counted, qint64 rows) {
            return counted >= 0 && rows * 10 <= counted * 11 && rows * 11 >= counted * 10;
        };
        if (standing(counted("LOGBOOK"), module.QSORowCount) &&
            standing(counted("CALLBOOK"), module.CallBookRowCount))
            return;
        jet.optimize();
    } catch (const std::exception &error) {
        qCWarning(lcConvert) << "refreshing the planner's statistics after the import failed:"
                             << error.what();
    }
}

void TTNKConvUtil::UseRunPageCache(bool on)
{
    // A run writes three tables and their indexes: with the engine's 2 MB of pages it reads and writes
    // the same index pages again and again. 32 MB hold them for a long log; the log's setting returns
    // after the run.
    try {
        tnk::jet::Connection &jet = m_log.Jet();
        if (on) {
            m_pageCache = jet.scalar(QStringLiteral("PRAGMA main.cache_size")).toLongLong();
            jet.executeNative(QStringLiteral("PRAGMA main.cache_size = -32768"));
        } else {
            jet.executeNative(QStringLiteral("PRAGMA main.cache_size = %1").arg(m_pageCache));
        }
    } catch (const std::exception &error) {
        qCWarning(lcConvert) << "setting the page cache of the log failed:" << error.what();
    }
}

void TTNKConvUtil::UseWriteAheadLog(bool on)
{
    // A run commits in batches. On the write-ahead log a commit is one append to the log file,
    // where the rollback journal creates, flushes and deletes a file and flushes the database too.
    // During the run the appends are not flushed one by one: a power cut can take back the batches
    // since the last checkpoint, never more and never a row from before the run (that was flushed
    // under the journal), and the log stays whole. What it takes back is still in the file being
    // read, and reading it again adds exactly those QSOs (the others are duplicates). The end of every
    // run (finished, cancelled or failed) moves the pages into the database file with flushes, before
    // the summary is shown; the progress window keeps the operator from logging QSOs meanwhile.
    // Outside a run the log keeps its rollback journal and full flushes, so that the one database file
    // is the whole log for its copies. The pages go back into the file every 64 MB, not every 4 MB:
    // each batch rewrites the same index pages. temp_store stays as the log opened: changing it drops
    // the temporary views that hold the stored queries.
    try {
        m_log.Open();
        tnk::jet::Connection &jet = m_log.Jet();
        if (on) {
            // SQLite changes the journal only outside every transaction, and a statement still reading
            // (a log view that loads its rows as they are scrolled to) holds one: such a run stays on the
            // rollback journal, slower but as safe, and says nothing: it is a normal case.
            bool reading = jet.inTransaction();
            for (sqlite3_stmt *s = sqlite3_next_stmt(jet.handle(), nullptr); s && !reading;
                 s = sqlite3_next_stmt(jet.handle(), s))
                reading = sqlite3_stmt_busy(s) != 0;
            if (reading)
                return;
            jet.executeNative(QStringLiteral("PRAGMA main.journal_mode = WAL"));
            jet.executeNative(QStringLiteral("PRAGMA main.synchronous = NORMAL"));
            jet.executeNative(QStringLiteral("PRAGMA main.wal_autocheckpoint = 16000"));
            return;
        }
        jet.executeNative(QStringLiteral("PRAGMA main.synchronous = FULL"));
        jet.executeNative(QStringLiteral("PRAGMA main.wal_autocheckpoint = 1000"));
        try {
            jet.executeNative(QStringLiteral("PRAGMA main.journal_mode = DELETE"));
        } catch (const std::exception &error) {
            // Another program holds the file: the log stays on the write-ahead log, flushed now.
            qCWarning(lcConvert) << "the log stays on the write-ahead log:" << error.what();
            jet.executeNative(QStringLiteral("PRAGMA main.wal_checkpoint(FULL)"));
        }
    } catch (const std::exception &error) {
        qCWarning(lcConvert) << "switching the journal of the log failed:" << error.what();
    }
}

void TTNKConvUtil::AbortRun()
{
    // The failing record was rolled back to its savepoint; what was stored before it stays.
    try {
        FinishRun();
    } catch (const std::exception &error) {
        qCWarning(lcConvert) << "ending the import after its error failed:" << error.what();
    }
}

void TTNKConvUtil::CommitBatch()
{
    // The first batch is committed after 100 QSOs; each next one is four times as long, up to 25600
    // QSOs: a commit writes every index page the batch changed, and a batch of a few thousand QSOs
    // changes most of them, so that shorter batches of a long run would write the same pages over and
    // over.
    if (!m_ownTransaction || ++m_sinceCommit < m_batchSize)
        return;
    m_sinceCommit = 0;
    m_batchSize = std::min(m_batchSize * 4, kLastBatch);
    DBCommitTrans(m_log, m_state);
    DBBeginTrans(m_log, m_state);
    // Between two batches another program may have written to the file.
    qint64 version = -1;
    m_dataVersion->Run({}, [&version](sqlite3_stmt *stmt) {
        version = sqlite3_column_int64(stmt, 0);
        return false;
    });
    if (version != m_run.DataVersion)
        m_run.Clear();
    m_run.DataVersion = version;
}

void TTNKConvUtil::InvalidateRecord(const QString &reason)
{
    RecordValid = false;
    RecordError = reason.left(40);
}

void TTNKConvUtil::EndRecord()
{
    if (Cancel)
        return;
    ++ReadCount;
    if (RecordValid)
        StoreQSO();
    else
        Reject(RecordError);
    if (m_converter)
        m_converter->Fields().Clear();
    RecordValid = true;
    RecordError.clear();
}

void TTNKConvUtil::Reject(const QString &reason)
{
    ++RejectedCount;
    // The reasons of a run are few; a database's messages may differ from record to record.
    if (RejectReasons.size() < 100 || RejectReasons.contains(reason))
        ++RejectReasons[reason];
    AddRecordError(reason);
}

void TTNKConvUtil::NoteUnstoredField(const QString &tagName)
{
    const auto known = m_unstoredFields.find(tagName);
    if (known != m_unstoredFields.end())
        ++*known;
    else if (m_unstoredFields.size() < 500)
        m_unstoredFields.insert(tagName, 1);
}

void TTNKConvUtil::NoteRunEvent(const QString &line)
{
    if (RunEvents.size() < 100 || RunEvents.contains(line))
        ++RunEvents[line];
}

QMap<QString, qint32> TTNKConvUtil::UnstoredFields() const
{
    QMap<QString, qint32> sorted;
    // Counted as the file writes the names; named in upper case.
    for (auto field = m_unstoredFields.cbegin(); field != m_unstoredFields.cend(); ++field)
        sorted[field.key().toUpper()] += field.value();
    return sorted;
}

QStringList TTNKConvUtil::SummaryLines() const
{
    QStringList lines;
    for (auto reason = RejectReasons.cbegin(); reason != RejectReasons.cend(); ++reason)
        lines.append(
            TranslateText(QStringLiteral("Abgewiesen (%1): %2")).arg(reason.key()).arg(reason.value()));
    const QMap<QString, qint32> unstored = UnstoredFields();
    for (auto field = unstored.cbegin(); field != unstored.cend(); ++field)
        lines.append(TranslateText(QStringLiteral("Gelesen, nicht gespeichert: %1 (%2)"))
                         .arg(field.key())
                         .arg(field.value()));
    for (auto event = RunEvents.cbegin(); event != RunEvents.cend(); ++event)
        lines.append(QStringLiteral("%1 (%2)").arg(event.key()).arg(event.value()));
    return lines;
}

void TTNKConvUtil::AddRecordError(const QString &message)
{
    // A file of many bad records would fill memory with its list.
    if (ErrorLines.size() >= kMaxErrorLines) {
        ++UnlistedLines;
        return;
    }
    QString line = message;
    if (m_converter) {
        const TConvRecord &r = m_converter->Fields().Rec;
        line += QStringLiteral(": ") + r.Call + QStringLiteral(", ") + DateText(r.QSODate) +
                QStringLiteral(", ") + TimeText(r.StartTime) + QStringLiteral(", ") + r.BandText +
                QStringLiteral(", ") + r.ModeText;
    }
    ErrorLines.append(line);
    if (OnErrorLine)
        OnErrorLine(line);
}
