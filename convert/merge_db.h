#pragma once

// Importing the QSOs of another log database of this program into the open one. The operator picks
// the source, restricts its QSOs by date and time, bands, modes and own QTHs, and imports: bands,
// modes, own QTHs, working conditions and events the log lacks are added first, then each QSO row,
// joined with its worked-QTH and call-book rows, becomes a converted QSO that the conversion service
// stores like every other import.

#include "convert/jet_log_reader.h"
#include "platform/jet/connection.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <memory>
#include <vector>

class QTemporaryDir;
class TZDQ_ADOConnection;
struct TLogDBState;

struct TMergeItem {
    QString Name;
    qint32 Id = 0;
    bool Checked = true;
};

// What the operator chose; an unset date or time does not restrict, an empty list of checked items
// takes every item.
struct TMergeSelection {
    QDate From, To;
    QTime FromTime, ToTime;
    std::vector<TMergeItem> Bands, Modes, OwnQTHs;
};

class TMergeDB {
public:
    TMergeDB(TZDQ_ADOConnection &log, TLogDBState &state);
    ~TMergeDB();

    // Opens the source; false after the operator was told why (an older version, or a file that is
    // no log database). Fills the lists of the selection, every item checked. A log kept in a Jet
    // file is read into a copy in a temporary folder first, which lives while the source is open.
    bool OpenSource(const QString &fileName);
    // How the tables of a Jet file are read; by default by the log's own names.
    TJetLogMapping JetMapping;
    void CloseSource();
    bool SourceOpen() const { return m_source != nullptr; }
    tnk::jet::Connection *Source() const { return m_source.get(); }

    TMergeSelection Selection;

    // The condition lines of the selection ("And ..." each, then the order), with their parameters.
    QString ConditionText(tnk::jet::Params &params,
                          const QString &order = QStringLiteral(" order by L_Date,L_Time")) const;
    // The display query of the selection on the source.
    QString DisplaySQL(tnk::jet::Params &params) const;
    // The same selection on the log: its bands, modes and own QTHs taken by name, as the import stores
    // them, since the ids of the two databases differ.
    QString LogDisplaySQL(tnk::jet::Params &params) const;

    // Runs the import; true when the loop ended. Progress in per cent.
    bool Import();
    std::function<void(int percent)> OnProgress;
    std::function<void(const QString &line)> OnErrorLine;

    // Source id to log id, by table, after an import.
    QHash<qint32, qint32> QTHMap, CondMap, EventMap;

private:
    static QString ConditionTextOf(const TMergeSelection &selection, tnk::jet::Params &params,
                                   const QString &order);
    static QString DisplaySQLOf(const TMergeSelection &selection, tnk::jet::Params &params);
    void AddMissingBandsAndModes();
    void MapOwnTable(const QString &table, const QString &idColumn, const QString &nameColumn,
                     qint32 (*nextId)(), QHash<qint32, qint32> &map);

    TZDQ_ADOConnection &m_log;
    TLogDBState &m_state;
    std::unique_ptr<tnk::jet::Connection> m_source;
    std::unique_ptr<QTemporaryDir> m_jetCopy;
    QHash<qint32, QString> m_sourceBands, m_sourceModes, m_sourceStations;
};

// The oldest version of a log database that can be merged.
inline constexpr const char *MergeMinVersion = "0501";
