#pragma once

// The rules of the QSO round window, apart from its form: the named rounds with their members in the
// log database, and the stations active on the air with the turn passed among them. Rows are numbered
// as the window's grids show them: row 1 is the first station; an empty list is one blank row whose
// call id is -1.

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

struct TRoundMember {
    qint32 CallId = -1;
    QString Call;
    QString Name;
    bool On = false; // in the active list
};

struct TRoundStation {
    qint32 CallId = -1;
    qint32 QSONr = 0; // the station's last QSO, which its turn reopens
    QString Call;
    QString Name;
    QString TimeOn;     // start of its first QSO since it joined
    QString LastActive; // end of its last QSO
};

struct TRoundName {
    qint32 Id = 0;
    QString Name;
};

class TZDQ_ADOConnection;

class TQSORound : public QObject {
    Q_OBJECT
public:
    // Rounds and members are rows of the log.
    explicit TQSORound(TZDQ_ADOConnection &log, QObject *parent = nullptr);

    // ---- rounds and members (log database) ------------------------------------------------------
    std::vector<TRoundName> Rounds;
    int RoundIndex = -1; // the selected round, -1 none
    std::vector<TRoundMember> Members;
    int MemberRow = 1; // the member grid's current row
    QString CurrentRoundName;
    bool RoundListLoading = false;
    bool MembersLoading = false;
    bool MembersChanged = false;

    void LoadRoundList();
    // Selects a round (index into Rounds) and shows its members, unless the operator cancels the
    // question about unsaved member changes.
    void SelectRound(int index);
    // False when nothing was loaded (loading already, or the operator cancelled).
    bool LoadMembers();
    bool ConfirmMemberChanges();
    QString AskRoundName(const QString &defaultName);
    // The id of the round of that name (any case), 0 when there is none.
    qint32 FindRound(const QString &name);
    bool CreateRound(const QString &name);
    // "New Round".
    void NewRound();
    void SaveMembers();
    void AddMember(qint32 callId, const QString &call, const QString &name);
    void DeleteMember(int row);
    // "Delete Round" of the selected round.
    void DeleteRound();

    // ---- active stations (this window only) -----------------------------------------------------
    std::vector<TRoundStation> Active;
    int ActiveRow = 1; // the active grid's current row

    // The active row of a station (from 1), -1 when none or for a call id of 0 or less.
    int ActiveRowOfCall(qint32 callId) const;
    void UpdateOnAirMarks();
    // Saves the QSO entry's QSO when it belongs to an active station.
    void SaveCurrentQSO();
    // The member of the member grid's current row joins and gets the turn.
    void JoinStation();
    // The active grid's current row gets the turn ("On Air").
    void GiveTurn();
    void NextStation();
    void PreviousStation();
    void DeleteAllActive();
    // The operator's order of the net: the station of row `from` goes before row `before` (one past the
    // last row puts it last). The current row stays with the station that had it.
    void MoveActive(int from, int before);
    void DeleteActive(int row);
    void AddActiveToMembers(int row);
    void AddAllActiveToMembers();
    // A QSO was saved or deleted (kind as the QSO-changed message's wParam).
    void HandleQSOChanged(quint32 kind, qint32 qsoNr);
    void RecordActivity(qint32 callId, qint32 qsoNr, quint32 kind, const QString &endTime,
                        const QString &startTime, const QString &call, const QString &name);

    // ---- what the window and the QSO entry supply ------------------------------------------------
    // The input box for a round name; the answer, or empty when cancelled.
    std::function<QString(const QString &caption, const QString &prompt, const QString &defaultName)> AskName;
    // The call id of the QSO entry window's station; 0 or less when no window is open.
    std::function<qint32()> EntryCallId;
    // Saves the QSO entry window's QSO.
    std::function<void()> SaveEntryQSO;
    // Opens the QSO entry window on a new QSO of the call (qsoNr 0) or on the stored QSO.
    std::function<void(const QString &call, qint32 qsoNr)> OpenQSO;

signals:
    void RoundsChanged();
    void MembersShown();
    void ActiveShown();
    void CaptionChanged(const QString &caption);

private:
    TZDQ_ADOConnection &m_log;
    // The last row unless its key is blank, then a new blank row: the row to fill (from 1).
    static int AppendRowIfNeeded(std::vector<TRoundMember> &rows);
    static int AppendRowIfNeeded(std::vector<TRoundStation> &rows);
};
