#pragma once

// Variable statistics: definitions of type "V" whose key the operator gives each QSO, kept in a key
// table of their own (S_Key, S_QSONR), one row per QSO. The registry answers and writes the keys of one
// QSO; the QSO entry fills one with the statistics that apply to its QSO, the statistic check keeps one
// of every active variable statistic for its S_KEY field.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TZDQ_ADOConnection;
struct TStatisticRecord;

class TVarStatList {
public:
    struct TEntry {
        QString Name;
        QString StatTable;
        QString DescTable;
        QString DescKey;
        bool CallBased = false; // keys found through the call sign (STATSTATUS bit 0)
        QString DescCall;
    };

    // Makes the key table of every variable statistic of the definition list that the log lacks.
    explicit TVarStatList(TZDQ_ADOConnection &db);
    virtual ~TVarStatList() = default;
    TVarStatList(const TVarStatList &) = delete;
    TVarStatList &operator=(const TVarStatList &) = delete;

    void Clear() { m_entries.clear(); }
    // Kept sorted by name; a name already held is replaced.
    void AddStatistic(const TStatisticRecord &definition);
    int Count() const { return int(m_entries.size()); }
    const TEntry &At(int index) const { return m_entries.at(size_t(index)); }
    int IndexOfName(const QString &name) const;
    QStringList Names() const;

    // The stored key of a QSO; none when the QSO has no row, the statistic no key table or a read fails.
    std::optional<QString> KeyOfQSO(qint32 qsoNr, int index);
    // Writes the key as given; an empty (blank) key removes the row; the stored key again writes nothing.
    void SetKey(qint32 qsoNr, int index, const QString &value);
    QString KeyByName(qint32 qsoNr, const QString &name);
    // The key the statistic's description table gives the call; empty unless the statistic is call-based.
    QString KeyByCall(const QString &call, const QString &name);
    // The key the QSO page proposes for a new QSO: of the description table's first row whose call
    // column starts with the call (without regard to case); empty unless the statistic is call-based.
    QString ProposedKey(const QString &call, const QString &name);
    // Removes the QSO's key from every key table of the list; a table that fails does not stop the others.
    void DeleteQSO(qint32 qsoNr);

    // Statements that changed a key table, for the checks of the write rules.
    int Writes() const { return m_writes; }

private:
    // The description table's key of the call: its call column equal to the call, or starting with it.
    QString DescriptionKeyOfCall(const QString &call, const QString &name, bool callStartsWith);

    TZDQ_ADOConnection &m_db;
    std::vector<TEntry> m_entries;
    int m_writes = 0;
};

// The list of the statistics that apply to the QSO shown in the QSO entry.
TVarStatList &GetVarStatList(TZDQ_ADOConnection &db);
// Every active variable statistic in the order of the definition list; made again after the list was
// reloaded.
TVarStatList &GetVarStatListforStat(TZDQ_ADOConnection &db);
void FreeVarStatLists();

// Fills the QSO entry's services of the variable-statistics page.
void RegisterVarStatServices();
