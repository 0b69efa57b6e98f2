#pragma once

// The conversion service every import path shares: the dictionary of field names, the assignments of
// a field-assignment file (*.Fld), the end of a record (store it or list why not), and the storing of
// a converted QSO into CALLBOOK, PQTH and LOGBOOK.
//
// Storing runs inside one transaction of the log connection that is committed after 100 records, then
// after batches that grow to 25600 records; a failing record leaves nothing behind: the rows it wrote
// before are taken back, and the rest of the batch stays.

#include "convert/conv_data.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class TTNKINI;
class TSpecialINI;
class TNativeStatement;
class TZDQ_ADOConnection;
struct TLogDBState;

// The country defaults of the current call.
struct TP_QTHRec {
    QString WAE; // 10
    qint32 WAZ = 0;
    qint32 ITU = 0;
    double TimeDiff = 0;
    double Latitude = 0;
    double Longitude = 0;
    QString Continent; // 10
    QString DXCC;      // 10
    QString Region;    // 30
    void Clear() { *this = TP_QTHRec(); }
    // From the country engine's current entity; the region only when it has exactly one.
    void FillFromCountry();
};

// The type of a column's value, read without a call: the import asks it for every column of every
// row it compares. 0 for a null value.
inline int ColumnTypeId(const QVariant &value)
{
    return value.data_ptr().typeInterface() ? value.data_ptr().typeId() : 0;
}

// A column's text: a null value is an empty text, a number its digits.
inline QString ColumnText(const QVariant &value)
{
    const int type = ColumnTypeId(value);
    if (type == QMetaType::QString)
        return *static_cast<const QString *>(value.constData());
    return type == 0 || value.isNull() ? QString() : value.toString();
}

// A column's text against a text, without a copy of a stored text.
inline bool ColumnTextIs(const QVariant &value, const QString &text)
{
    const int type = ColumnTypeId(value);
    if (type == QMetaType::QString)
        return *static_cast<const QString *>(value.constData()) == text;
    if (type == 0)
        return text.isEmpty();
    return ColumnText(value) == text;
}

inline bool ColumnTextEmpty(const QVariant &value)
{
    const int type = ColumnTypeId(value);
    if (type == QMetaType::QString)
        return static_cast<const QString *>(value.constData())->isEmpty();
    return type == 0 || ColumnText(value).isEmpty();
}

// A column's number: 0 for a null value.
inline double ColumnNumber(const QVariant &value)
{
    const int type = ColumnTypeId(value);
    if (type == QMetaType::Double)
        return *static_cast<const double *>(value.constData());
    if (type == QMetaType::LongLong)
        return double(*static_cast<const qlonglong *>(value.constData()));
    return type == 0 ? 0 : value.toDouble();
}

// The values of a row's columns, of which only those that hold a value take room: a run keeps the
// rows of every call it meets, and most of their columns (the specials, the awards) stay null.
template <int N> class TColumnValues {
    static_assert(N <= 64);

public:
    static constexpr int size() { return N; }
    const QVariant &operator[](int column) const
    {
        static const QVariant null;
        const quint64 bit = quint64(1) << column;
        return (m_held & bit) ? m_values[Slot(bit)] : null;
    }
    // An invalid value empties the column.
    void Set(int column, const QVariant &value)
    {
        const quint64 bit = quint64(1) << column;
        const auto at = m_values.begin() + qsizetype(Slot(bit));
        if (m_held & bit) {
            if (value.isValid()) {
                *at = value;
            } else {
                m_values.erase(at);
                m_held &= ~bit;
            }
        } else if (value.isValid()) {
            m_values.insert(at, value);
            m_held |= bit;
        }
    }
    void Clear()
    {
        m_values.clear();
        m_held = 0;
    }
    // No room beyond the values: for a row the run keeps.
    void Compact()
    {
        if (m_values.capacity() > m_values.size())
            m_values.shrink_to_fit();
    }

private:
    // The columns with a value before the bit's, counted in place (the built-in count is a library
    // call on the processors the program is built for).
    size_t Slot(quint64 bit) const
    {
        quint64 v = m_held & (bit - 1);
        v -= (v >> 1) & 0x5555555555555555ULL;
        v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
        v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return size_t((v * 0x0101010101010101ULL) >> 56);
    }
    quint64 m_held = 0; // bit per column with a value
    std::vector<QVariant> m_values;
};

// Sets a column of a row and marks it changed; the first change of a column keeps the value before
// in the row's SaveTo, when it has one.
template <typename Row> void SetColumn(Row &row, int column, const QVariant &value)
{
    const quint64 bit = quint64(1) << column;
    if (row.SaveTo && (row.Changed & bit) == 0) {
        row.SaveTo->Values.Set(column, row.Values[column]);
        row.SaveTo->Changed |= bit;
    }
    row.Values.Set(column, value);
    row.Changed |= bit;
}

// One PQTH row as read or as it will be inserted: the columns of Column, the import's reads in that
// order.
struct TQTHRow {
    enum Column : int {
        QTHID,
        QTHName,
        CallID,
        Region,
        Continent,
        DXCC,
        WPX,
        WAE,
        WAZ,
        ITU,
        TimeDiff,
        Latitude,
        Longitude,
        Locator,
        SubRegion,
        IOTA,
        QTH,
        Award1,
        SourceInd = Award1 + 15, // written, never read
        ColumnCount
    };
    static const QString &Name(int column);
    TColumnValues<ColumnCount> Values;
    quint64 Changed = 0; // bit per column
    bool IsNew = false;
    TQTHRow *SaveTo = nullptr; // keeps the values before the first change of each column
    const QVariant &Value(int column) const { return Values[column]; }
    QString Text(int column) const { return ColumnText(Value(column)); }
    double Number(int column) const { return ColumnNumber(Value(column)); }
    void Set(int column, const QVariant &value) { SetColumn(*this, column, value); }
};

// The CALLBOOK row of a QSO: the columns of Column, the import's read in that order.
struct TCallRow {
    enum Column : int { CallID, OpName, QTHID, Note, DXCC, PrefixNr, Special1, ColumnCount = Special1 + 15 };
    static const QString &Name(int column);
    TColumnValues<ColumnCount> Values;
    quint64 Changed = 0;
    TCallRow *SaveTo = nullptr; // keeps the values before the first change of each column
    const QVariant &Value(int column) const { return Values[column]; }
    QString Text(int column) const { return ColumnText(Value(column)); }
    void Set(int column, const QVariant &value) { SetColumn(*this, column, value); }
};

// The CALLBOOK and PQTH rows a run read or wrote, and the QSOs of the calls it created, kept while
// nothing but the run writes to the log (the connection's count of changed rows and the file's data
// version tell). One entry per worked station holds all of it, so that a record finds it at once.
struct TRunCall {
    struct QSOKey {
        double Date = 0;
        double Time = 0;
        qint32 Band = 0;
        qint32 Mode = 0;
    };
    TCallRow Row; // as stored, while ValuesOf is current; a record changes it in place
    quint64 ValuesOf = 0;
    bool QTHsKnown = false;
    std::vector<TQTHRow> QTHs; // in name order
    bool Created = false;      // the run created the call: QSOs are all of its QSOs
    std::vector<QSOKey> QSOs;
};

struct TRunCache {
    std::deque<TRunCall> Entries;
    QHash<QString, TRunCall *> Calls; // by upper-case base call
    // Raised when the entries are dropped; entries stamped with an older one are gone.
    quint64 Generation = 1;
    // Raised when call-book rows may have changed behind the entries' values.
    quint64 ValuesGeneration = 1;
    qint64 Changes = -1;
    qint64 DataVersion = -1;
    TRunCall *Find(const QString &callKey) const { return Calls.value(callKey); }
    TRunCall &Add(const QString &callKey)
    {
        TRunCall &entry = Entries.emplace_back();
        Calls.insert(callKey, &entry);
        return entry;
    }
    void Clear()
    {
        Calls.clear();
        Entries.clear();
        ++Generation;
        ++ValuesGeneration;
        Changes = -1;
    }
};

// An IOTA reference as "EU-005": the first two characters, "-", the digits that end it.
QString FormatIOTARef(const QString &reference);

// Where each key of an assignment list stands, so that a run meeting many new values does not search
// the whole list for every one. Trusted while the list keeps the buffer and length it last saw; a hit
// is checked against the line itself. Whoever changes the list another way calls Invalidate.
class TEntryIndex {
public:
    // The line of the key (matched without regard to case, the first one wins); -1 when none.
    qsizetype Find(const QStringList &list, const QString &key);
    // The list's last line was just appended as "key=value".
    void Appended(const QStringList &list, const QString &key);
    void Invalidate() { m_size = -1; }

private:
    static QString KeyOf(const QString &line, qsizetype eq);
    void Build(const QStringList &list);
    QHash<QString, qsizetype> m_at;
    const QString *m_data = nullptr;
    qsizetype m_size = -1;
};

class TTNKConvUtil {
public:
    // Works on the log and its state: stores into the log, keeps the state's transaction mark.
    TTNKConvUtil(TZDQ_ADOConnection &log, TLogDBState &state);
    TZDQ_ADOConnection &Log() const { return m_log; }
    TLogDBState &State() const { return m_state; }
    ~TTNKConvUtil();
    TTNKConvUtil(const TTNKConvUtil &) = delete;
    TTNKConvUtil &operator=(const TTNKConvUtil &) = delete;

    // ---- names and codes ----------------------------------------------------------------------
    // A new dictionary with every base field name. Returns false.
    bool RegisterFieldNames();
    void AddKeyword(const QString &name, ConvFieldCode code);
    TDictionary &Dictionary() { return *m_dictionary; }
    // The base field names with their codes, in registration order.
    void ForEachFieldName(const std::function<void(const QString &name, ConvFieldCode code)> &callback) const;
    // The base field names, sorted (what the assignment dialog offers).
    QStringList FieldNames;

    // ---- the field-assignment file ------------------------------------------------------------
    QString AssignmentFileName() const;
    void OpenAssignmentFile(const QString &name);
    void LoadAssignment(const QString &name);
    void SaveAssignment(const QString &name);
    void SetTimeFormat(const QString &format);
    void SetDateFormat(const QString &format);
    QString TimeFormat;
    QString DateFormat;
    // "key=value" lines in file order.
    QStringList Fields, Bands, Modes, QSL;
    // The value of a key (matched without regard to case) as it stands; null when there is no line.
    static QString EntryOf(const QStringList &list, const QString &key);
    static void SetEntry(QStringList &list, const QString &key, const QString &value);

    // Raised whenever the operator is asked about assignments or a file is loaded: what was assigned
    // before may have changed.
    quint64 AssignmentStamp = 0;
    // The base field name assigned to an input field (asks once for a field met the first time).
    QString AssignField(const QString &inputName);
    ConvFieldCode FieldCodeOf(const QString &inputName);
    // Band and mode ids of an input text; -1 when not assigned.
    qint32 AssignBand(const QString &bandText);
    qint32 AssignMode(const QString &modeText);
    // The status character of an input QSL value ('0' for an empty one) and its action.
    QChar AssignQSL(const QString &value, QString &action, const QString &label);
    // A QSL column's value into the record's sent or received flag; its action too when the column
    // is the one the actions follow.
    void ApplyQSLColumn(TConvRecord &rec, const QString &value, bool received, bool actionOfThisColumn);

    // ---- records ------------------------------------------------------------------------------
    void AttachConverter(TConvData *converter) { m_converter = converter; }
    void DetachConverter(TConvData *converter);
    TConvData *Converter() const { return m_converter; }

    // Starts a run: counters to 0, the transaction opened. FinishRun commits what is stored.
    void BeginRun();
    void FinishRun();
    // A database error left the run: the failing record is already rolled back; commits the rest.
    void AbortRun();

    // The record is finished: stored when valid, else listed; then cleared.
    void EndRecord();
    // Marks the record as not to be stored, with its reason.
    void InvalidateRecord(const QString &reason);
    bool RecordValid = true;
    QString RecordError; // 40
    bool Cancel = false;
    bool ApplyQSLRules = false; // [QSL] "$QSLRule" of the assignment file: the rules propose QSL actions

    // Lists "message: call, date, time, band, mode"; past kMaxErrorLines lines only counts them.
    void AddRecordError(const QString &message);
    // Lists the record as rejected for the reason and counts it.
    void Reject(const QString &reason);
    QStringList ErrorLines;
    static constexpr int kMaxErrorLines = 10000;
    qint32 UnlistedLines = 0;
    // Rejections of the run by reason; the fields of stored QSOs the log has no place for, by tag name.
    QMap<QString, qint32> RejectReasons;
    QMap<QString, qint32> UnstoredFields() const;
    void NoteUnstoredField(const QString &tagName);
    // Something the run did to values it stored (a value cut to its field's width, a date in the
    // future), counted by its summary line.
    void NoteRunEvent(const QString &line);
    QMap<QString, qint32> RunEvents;
    // What the run's summary adds to its counts: the rejections by reason, the fields not stored.
    QStringList SummaryLines() const;
    std::function<void(const QString &line)> OnErrorLine;
    // Called with the record counter and the converter for every QSO about to be stored.
    std::function<void(qint32 counter, TConvData &converter)> RecordEvent;

    // Stores the current converter's record; false when it was not stored.
    bool StoreQSO();

    qint32 RecordCounter = 1;
    // Counts of the run: read = stored + duplicates + rejected.
    qint32 ReadCount = 0;
    qint32 StoredCount = 0;
    qint32 DuplicateCount = 0;
    qint32 RejectedCount = 0;
    // The counts as the operator reads them after a run: stored, duplicates skipped, rejected.
    QString CountsText() const;

    // QTH rows of the record's call.
    bool QTHMatches(const TQTHRow &row) const;

    // The band list's QRGFitsBand, with each band's edges read once a run: the lists do not change
    // during a run, and every record asks.
    bool QRGFitsBand(qint32 bandId, qint64 qrg);
    // The run's calls and their analyses kept at most, some 1.3 KB each: a file of that many distinct
    // calls is read without looking a call up twice. Beyond it they are dropped and read again.
    qsizetype RunCallsKept = 327680;

private:
    // A confirmation completes a worked QTH by the import's rules of fitting and copying.
    friend class TConfirmationMatcher;
    // The analysis of a call and its country defaults, kept for the QSO dates that give the same.
    struct TCallAnalysis {
        QString BaseCall; // 15
        bool BaseCallCountry = false;
        qint32 PrefixNumber = 0;
        QString WPX;     // 6
        QString QTHName; // 20
        bool CountryKnown = false;
        double SameFrom = 0;
        double SameTo = 0;
        bool OneEntity = false;
        TP_QTHRec Defaults;
        int HasCountryToday = -1; // of the base call: today's country does not change during a run
        // The run's entry of the base call, while its generation is the run cache's.
        TRunCall *Run = nullptr;
        quint64 RunGeneration = 0;
    };
    void CreateStatements();
    void ResetStatements();
    bool StoreQSOInner();
    // What a record wrote before its QSO row, to be taken back when a later write fails; a savepoint
    // covers what follows the QSO row.
    struct TRecordUndo {
        qint32 InsertedCall = 0;
        qint32 InsertedQTH = 0;
        qint32 UpdatedCall = 0;
        TCallRow CallBefore; // the changed columns' values before
        qint32 UpdatedQTH = 0;
        TQTHRow QTHBefore;
        bool Savepoint = false;
        // The rows before are read only under their ids and their changed columns.
        void Clear()
        {
            InsertedCall = InsertedQTH = UpdatedCall = UpdatedQTH = 0;
            CallBefore.Changed = QTHBefore.Changed = 0;
            Savepoint = false;
        }
        bool Empty() const
        {
            return InsertedCall == 0 && InsertedQTH == 0 && UpdatedCall == 0 && UpdatedQTH == 0 && !Savepoint;
        }
    };
    TRecordUndo m_undo;
    // Takes back the writes of a record that did not finish.
    void RollBackRecord();
    bool CallbookDXCCFound(const QVariant &homeQTH, const TQTHRow &qth, TCallAnalysis &analysis);
    QDate Today();
    QDate m_today;
    // The matching QTH row of the record's call, changed in place, or `fresh` filled as a new one;
    // `index` is its place among the call's rows (-1 for a new one).
    TQTHRow &FindOrCreateQTH(TRunCall &entry, TQTHRow &fresh, int &index);
    TQTHRow m_newQTH; // the record's new QTH row, kept between records for its storage
    // The record's locator, trimmed, and its IOTA reference in the form a QTH row keeps it.
    struct TQTHForms {
        QString Locator;
        QString IOTA;
    };
    TQTHForms StoredForms() const;
    bool QTHMatches(const TQTHRow &row, const TQTHForms &forms) const;
    bool CopyQTHFields(TQTHRow &row, const TQTHForms &forms) const;
    void CommitBatch();
    void UseWriteAheadLog(bool on);
    void RefreshPlannerStatistics();
    void UseRunPageCache(bool on);
    qint64 m_pageCache = -2000;

    TZDQ_ADOConnection &m_log;
    TLogDBState &m_state;
    std::unique_ptr<TDictionary> m_dictionary;
    std::unique_ptr<TSpecialINI> m_assignmentIni;
    // The band, mode and QSL lists grow by one line for every value met the first time.
    TEntryIndex m_bandIndex, m_modeIndex, m_qslIndex;
    QString IndexedEntry(TEntryIndex &index, const QStringList &list, const QString &key);
    void AppendIndexed(TEntryIndex &index, QStringList &list, const QString &key, const QString &value);
    // The operator may have changed any list.
    void AskedOperator();
    TConvData *m_converter = nullptr;
    bool m_ownTransaction = false;
    bool m_inRun = false;
    QHash<QString, qint32> m_unstoredFields; // counted once a field, sorted once a run
    qint32 m_sinceCommit = 0;
    static constexpr qint32 kFirstBatch = 100;
    static constexpr qint32 kLastBatch = 25600;
    qint32 m_batchSize = kFirstBatch;
    // The reads and writes of every record, prepared once a run.
    std::unique_ptr<TNativeStatement> m_callbookByCall, m_qthsOfCall, m_qthPlace, m_duplicateTest,
        m_dxccOfQTH;
    std::unique_ptr<TNativeStatement> m_insertQSO, m_savepoint, m_release, m_rollbackTo;
    std::unique_ptr<TNativeStatement> m_deleteCall, m_deleteQTH, m_dataVersion, m_managerRow, m_markManager;
    // Gives the manager of the record's QSL its call-book row, or completes that row.
    void EnsureManager(const QString &manager);
    // Inserts and updates of the changed columns of a row, by kind and the bits of those columns.
    std::map<std::pair<int, quint64>, std::unique_ptr<TNativeStatement>> m_rowWrites;
    template <typename Row>
    void InsertRow(int kind, const QString &table, const Row &row, const QString *call = nullptr);
    template <typename Row>
    void UpdateRow(int kind, const QString &table, const QString &keyColumn, const QVariant &key,
                   const Row &row);
    // One copy of each text the run's rows and analyses keep (names, places, locators, prefixes):
    // the rows of a long run repeat a few thousand texts.
    QString Shared(const QString &text) const;
    mutable QSet<QString> m_texts;
    static constexpr qsizetype kSharedTexts = 65536;
    std::deque<TCallAnalysis> m_analysisStore;
    QHash<QString, TCallAnalysis *> m_analyses; // by the call as written
    QHash<qint32, qint32> m_bandLowFreq;        // the bands of the run's QSOs and their lowest kHz
    struct TBandEdges {
        qint64 Low = 1, High = 0;         // of the band list, kHz inclusive
        qint64 AdifLow = 1, AdifHigh = 0; // of the format's band of that name
    };
    QHash<qint32, TBandEdges> m_bandEdges;
    QSet<qint32> m_knownModes;
    TCallAnalysis &AnalyseCall(const QString &call);
    // Fills m_defaults for the record's call and date.
    void CountryDefaults(TCallAnalysis &analysis, const QString &call, double qsoDate);
    TRunCache m_run;
    void CheckRunCache();
    void NoteOwnChanges();
    QElapsedTimer m_sinceEvents;
};

// The log and state the service made on first use works on: the program's, handed in by the
// conversion's registration; a test's fixture hands in its own. Unset, the first use throws.
struct TConvUtilTarget {
    std::function<TZDQ_ADOConnection &()> Log;
    std::function<TLogDBState &()> State;
};
TConvUtilTarget &ConvUtilTarget();

// The single service, created on first use over ConvUtilTarget (anew when the target's log or state is
// another object than the service's); FreeConvUtil drops it (the next use creates a new one).
TTNKConvUtil &GetConvUtil();
bool ConvUtilExists();
void FreeConvUtil();
